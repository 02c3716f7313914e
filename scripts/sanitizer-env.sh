# Options of the sanitizer runtimes for a sanitized build's tests: sourced, not run. Exported,
# since the end-to-end tests pass them on to the binary. Any finding ends the process with an
# error, leaks included. tests/sanitizers/lsan.supp lists what is left out of the leak check:
# only allocations that the vault's system libraries keep for the life of the process.
orv_top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
export LSAN_OPTIONS=suppressions=$orv_top/tests/sanitizers/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
unset orv_top
