# What an adapter of the vault contract may leave out (sourced before the adapter, which
# redefines what its vault has). See vault_contract.sh for what each one does.

# No case this vault cannot keep.
adapter_cannot() { :; }

# No fault of the vault's own: the contract's wrappers (vault_contract.sh --fault) are used.
adapter_fault() { return 1; }

# The generations an outside item of the command's form is written with, one a line; a vault
# without generations writes it once, with none.
adapter_outside_generations() { printf '\n'; }

# How the vault is made to refuse a set, and let go again: a vault that cannot declares the case
# "refused" in adapter_cannot.
adapter_refuse_start() { return 1; }
adapter_refuse_end() { :; }
# The system the refused set names.
adapter_refused_system() { printf 'REFUSED\n'; }

# Removes another program's entry, as a clear all that goes too far would: the default overwrites
# its secret, which the clear-all case sees as well.
adapter_drop_foreign() { adapter_put_foreign "$1" "Pw-Hyg-Overwritten-by-fault"; }

# How many runs race in each case of runs at once, and in how many rounds (races.sh).
adapter_race_size() {
    case $1 in
        overlap) printf '8 3\n' ;;
        concurrency) printf '32 1\n' ;;
        *) printf '8 2\n' ;;
    esac
}

# Nothing of the vault's own to note when a round of runs at once begins, nor to check when it
# has ended (adapter_round_end CASE RUNS ROUND).
adapter_round_start() { :; }
adapter_round_end() { :; }

# Every run ends as the command ends its runs: none is lost to the platform.
adapter_lost_run() { return 1; }

# With a long bound, no run has a reason to fail, even racing a clear.
adapter_racing_may_fail() { return 1; }

# No checks of the vault's own on a system's entries.
adapter_check_entries() { :; }
