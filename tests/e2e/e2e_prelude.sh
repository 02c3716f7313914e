# The start of the end-to-end scripts (sourced): the sandboxes' shared helpers, the checks and
# their tally, and the catalogue's texts; e2e_dir and contract_dir name the folders of these
# scripts and of the vault contract. A script that runs against one vault then sources the
# contract's adapter of it with contract/use_adapter.sh.
e2e_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
contract_dir=$e2e_dir/contract
# shellcheck source=../sandbox/common.sh
. "$e2e_dir/../sandbox/common.sh"
# shellcheck source=assert_lib.sh
. "$e2e_dir/assert_lib.sh"
# shellcheck source=messages_lib.sh
. "$e2e_dir/messages_lib.sh"
