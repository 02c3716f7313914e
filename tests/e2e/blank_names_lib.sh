# System names that are empty or hold nothing but blanks (sourced, not run): names like any
# other, on both builds and in every vault. The command trims nothing, so each of them is a
# system of its own, and a name with blanks around it is not the name they surround.
#
#   blank_names_check RUN LOOK
#     RUN ARG...    runs the command, setting RUN_RC, RUN_OUT and RUN_ERR with Unix line ends
#                   (e2e_lib.sh's orv does)
#     LOOK SYSTEM   prints the user ID that the vault's own tool finds for SYSTEM (the name as
#                   stored, upper-cased), or nothing
# Sets a logon for every name, each under a user ID of its own, looks at each, then clears them
# one by one: each clear takes its own name's logon and no other. Needs assert_lib.sh and
# messages_lib.sh.

BLANK_SYSTEM_NAMES=("" " " "  " $'\t' " SYS1 " "SYS1")

blank_names_check() {
    local run=$1 look=$2 i j name shown
    local confirmed_set="0|$MSG_1441"$'\n|' confirmed_clear="0|$MSG_1463"$'\n|'
    for i in "${!BLANK_SYSTEM_NAMES[@]}"; do
        name=${BLANK_SYSTEM_NAMES[i]}
        "$run" "$name" /u "blank$i" /p "Pw-Hyg-blank-$i"
        check "set $(printf '%q' "$name"): exit code|output|errors" "$confirmed_set" \
            "$RUN_RC|$RUN_OUT|$RUN_ERR"
    done
    for i in "${!BLANK_SYSTEM_NAMES[@]}"; do
        name=${BLANK_SYSTEM_NAMES[i]}
        check "the logon of $(printf '%q' "$name")" "BLANK$i" "$("$look" "$name")"
    done
    for i in "${!BLANK_SYSTEM_NAMES[@]}"; do
        name=${BLANK_SYSTEM_NAMES[i]}
        shown=$(printf '%q' "$name")
        "$run" "$name" /c
        check "clear $shown: exit code|output|errors" "$confirmed_clear" "$RUN_RC|$RUN_OUT|$RUN_ERR"
        check "the logon of $shown after its clear" "" "$("$look" "$name")"
        for ((j = i + 1; j < ${#BLANK_SYSTEM_NAMES[@]}; j++)); do
            check "the logon of $(printf '%q' "${BLANK_SYSTEM_NAMES[j]}") after the clear of $shown" \
                "BLANK$j" "$("$look" "${BLANK_SYSTEM_NAMES[j]}")"
        done
    done
}
