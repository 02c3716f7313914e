#!/usr/bin/env bash
# A program that uses the library without opting in to held signals (signal_dispositions.cpp)
# finds every signal's disposition and its thread's mask as it left them, after each call and
# while the call runs, against one vault. Run once with SIGPIPE at its default and once with it
# ignored, as a program may have either.
#
#   ORVLOGON=build/orvlogon LOGONREAD=build/tests/logonread DISPOSITIONS=build/tests/signal_dispositions \
#       library_signals.sh ADAPTER
# shellcheck source=e2e_prelude.sh
. "$(dirname "$0")/e2e_prelude.sh"
: "${DISPOSITIONS:?DISPOSITIONS must name the test program signal_dispositions}"
adapter=${1:?usage: library_signals.sh ADAPTER}
# shellcheck source=contract/use_adapter.sh
. "$contract_dir/use_adapter.sh" "$adapter"
need_tools coreutils env || exit 1
adapter_start || { echo "the sandbox of $adapter did not start"; exit 1; }
on_exit adapter_stop

for pipe in default ignore; do
    case_name "the library's calls with SIGPIPE at $pipe"
    report=$(env "--$pipe-signal=PIPE" timeout -k 10 300 "$DISPOSITIONS" "DISP$pipe" 2>&1)
    check "what changed (exit $?)" "" "$report"
done

assert_finish
