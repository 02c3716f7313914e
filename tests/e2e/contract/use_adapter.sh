# use_adapter.sh ADAPTER (sourced, after e2e_prelude.sh): the vault contract's adapter of one
# vault, over what an adapter may leave out (adapter_defaults.sh).
[[ -f "$contract_dir/adapter_$1.sh" ]] || { echo "no adapter $1" >&2; exit 2; }
# shellcheck source=adapter_defaults.sh
. "$contract_dir/adapter_defaults.sh"
# shellcheck source=/dev/null
. "$contract_dir/adapter_$1.sh"
