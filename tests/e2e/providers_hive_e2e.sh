#!/usr/bin/env bash
# "orvlogon /d" over hives that test the reader where users meet it: text beyond ASCII at the
# registry's limits, and a system.reg that is cut short or rewritten while the listing reads it.
# Every hive lives in a prefix folder of this test's own; the command only reads it.
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/e2e_lib.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/orvlogon-hive.XXXXXX")
on_exit 'rm -rf "$work"'
export WINEPREFIX=$work/prefix
mkdir -p "$WINEPREFIX"

heading=$MSG_1462
order_key='System\\CurrentControlSet\\Control\\NetworkProvider\\Order'
services='System\\CurrentControlSet\\Services'

rep() { local s="" i; for ((i = 0; i < $2; i++)); do s+=$1; done; printf '%s' "$s"; }  # rep TEXT N

# The registry's limits count characters as Windows counts them, not bytes of UTF-8: a value name
# of 63 characters fits its 64-character buffer, a text of 255 characters fits the 256 of data
# with its NUL, a service name of 63 characters is opened, and a line holds 255 characters. Wine
# writes "é" as the escape \x00e9; an editor may write it as raw UTF-8. Each é is one character
# there and two bytes of the listing's UTF-8.
case_name "limits count characters, not bytes of UTF-8"
e=$'\xc3\xa9'
esc='\x00e9'
{
    echo 'WINE REGISTRY Version 2'
    echo ';; All keys relative to REGISTRY\\Machine'
    echo
    echo "[$order_key] 1798604114"
    echo "\"$(rep "$esc" 32)\"=\"$(rep "$esc" 63),$(rep "$esc" 64),Lengths\""
    echo "\"$(rep "$e" 63)\"=\"Cut\""
    echo "\"$(rep "$esc" 64)\"=\"Lengths\""
    echo
    echo "[$services\\\\$(rep "$esc" 63)\\\\NetworkProvider] 1798604115"
    echo "\"Name\"=\"$(rep "$esc" 130)\""
    echo "\"ProviderPath\"=\"x$(rep "$e" 130)\""
    echo
    echo "[$services\\\\$(rep "$e" 64)\\\\NetworkProvider] 1798604115"
    echo '"Name"="a service name of 64 characters is not opened"'
    echo
    echo "[$services\\\\$(rep "$e" 63)\\\\NetworkProvider] 1798604115"
    echo '"Name"="the name cut to 63 characters is not opened either"'
    echo
    echo "[$services\\\\Lengths\\\\NetworkProvider] 1798604115"
    echo "\"$(rep "$esc" 64)\"=\"a value name of 64 characters\""
    echo "\"Name\"=\"$(rep "$esc" 255)\""
    echo "\"ProviderPath\"=\"$(rep "$e" 256)\""
    echo
    echo "[$services\\\\Cut\\\\NetworkProvider] 1798604115"
    # 8 + 246 + 1 characters: the line's 255 exactly, so the é is its last character.
    echo "\"Name\"=\"$(rep a 246)${e}b\""
    # A character beyond U+FFFF counts two: 16 + 238 + 2 is one too many, and it is left out
    # whole rather than cut in half.
    echo "\"ProviderPath\"=\"$(rep a 238)"$'\xf0\x9f\x98\x80'"\""
} >"$WINEPREFIX/system.reg"
orv /d
expect_run 0 "$heading

  Name: $(rep "$e" 130)
  ProviderPath: x$(rep "$e" 130)

  Name: $(rep "$e" 247)

  Name: $(rep a 246)$e
  ProviderPath: $(rep a 238)
" ""

# Key names compare as the registry compares them, letters beyond ASCII included: the Order
# entries über and Über both open the key written as über.
case_name "a provider key in another case beyond ASCII"
{
    echo 'WINE REGISTRY Version 2'
    echo "[$order_key] 1"
    echo '"ProviderOrder"="\x00fcber,\x00dcber,PLAIN"'
    echo "[$services\\\\\x00fcber\\\\NetworkProvider] 1"
    echo '"Name"="lower umlaut key"'
    echo "[$services\\\\plain\\\\NetworkProvider] 1"
    echo '"Name"="plain"'
} >"$WINEPREFIX/system.reg"
orv /d
expect_run 0 "$heading

  Name: lower umlaut key

  Name: lower umlaut key

  Name: plain
" ""

# A hive of any size is listed: the reader keeps only the keys the listing opens, so its memory
# does not grow with the file. The hive's 500 MiB (twice what the reader once refused without a
# word) are nearly all a hole after its header (a sparse file: nothing of it is written to disk,
# and reading it costs no disk either); the keys follow it.
case_name "a hive of 500 MiB"
{
    echo 'WINE REGISTRY Version 2'
    echo ';; All keys relative to REGISTRY\\Machine'
} >"$WINEPREFIX/system.reg"
truncate -s 500M "$WINEPREFIX/system.reg"
{
    echo
    echo "[$order_key] 1"
    echo '"ProviderOrder"="Far"'
    echo "[$services\\\\Far\\\\NetworkProvider] 1"
    echo '"Name"="at the end of a large hive"'
} >>"$WINEPREFIX/system.reg"
# A file system without holes has written the whole file: then the case is left out.
if (($(du -k "$WINEPREFIX/system.reg" | cut -f 1) > 65536)); then
    echo "note: $work holds no sparse files; the case of a large hive is skipped"
else
    orv /d
    expect_run 0 "$heading

  Name: at the end of a large hive
" ""
fi
rm -f "$WINEPREFIX/system.reg"

# One reading of the hive per listing, whatever the items: an empty one, and one that ends with a
# backslash, open keys that Wine's registry reaches by joining the backslashes in a row
# (Services\NetworkProvider, Services\Beta\NetworkProvider), which the reading made for the
# listing must hold as well.
if strace -f -qq -o /dev/null true 2>/dev/null; then
    case_name "one reading of the hive for items empty or ending with a backslash"
    {
        echo 'WINE REGISTRY Version 2'
        echo ';; All keys relative to REGISTRY\\Machine'
        echo
        echo "[$order_key] 1"
        echo '"ProviderOrder"="Alpha,,Beta\\"'
        echo "[$services\\\\Alpha\\\\NetworkProvider] 1"
        echo '"Name"="alpha"'
        echo "[$services\\\\NetworkProvider] 1"
        echo '"Name"="for the empty item"'
        echo "[$services\\\\Beta\\\\NetworkProvider] 1"
        echo '"Name"="beta"'
    } >"$WINEPREFIX/system.reg"
    ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
        strace -f -qq -e trace=open,openat -o "$work/trace" "$ORVLOGON" /d \
        >"$work/traced.out" 2>"$work/traced.err" </dev/null
    check "exit code" 0 "$?"
    read_exact traced "$work/traced.out"
    check "standard output" "$heading"$'\n\n  Name: alpha\n\n  Name: for the empty item\n\n  Name: beta\n\n' \
        "$traced"
    check "readings of the hive" 1 "$(grep -cF "$WINEPREFIX/system.reg\"" "$work/trace")"
    rm -f "$WINEPREFIX/system.reg"
else
    echo "note: strace is missing or may not trace here; the readings of the hive are not counted"
fi

# A hive that changes under the listing: cut to 4096 bytes and written anew, in place, over and
# over while runs of /d read it. Each run must end with a listing (exit 0) or exit 20, never by
# a signal. The hive is large, and its Order values name many services, so that a run reads it
# for a while.
case_name "a hive cut short or rewritten in place while it is read"
order_key=$order_key services=$services awk 'BEGIN {
    order_key = ENVIRON["order_key"]; services = ENVIRON["services"]
    print "WINE REGISTRY Version 2"
    print ""
    for (k = 0; k < 30000; k++)
        printf "[Software\\\\Filler\\\\Key%05d] 1798604115\n\"Value\"=\"filler text of the hive %05d\"\n\n", k, k
    printf "[%s] 1798604114\n", order_key
    for (v = 0; v < 200; v++) {
        list = ""
        for (i = 0; i < 42; i++) list = list (i ? "," : "") sprintf("P%d", (v * 42 + i) % 500)
        printf "\"List%03d\"=\"%s\"\n", v, list
    }
    for (s = 0; s < 500; s += 50)
        printf "\n[%s\\\\P%d\\\\NetworkProvider] 1798604115\n\"Name\"=\"Provider %d\"\n", services, s, s
}' >"$work/large.reg"
cp "$work/large.reg" "$WINEPREFIX/system.reg"
orv /d
check "the whole hive lists: exit code and lines" "0 338" "$RUN_RC $(printf %s "$RUN_OUT" | wc -l)"

(
    for ((round = 0; round < 2000; round++)); do
        truncate -s 4096 "$WINEPREFIX/system.reg"
        sleep 0.02
        cat "$work/large.reg" >"$WINEPREFIX/system.reg"
        sleep 0.05
    done
) &
changer=$!
on_exit "stop_pid 10 'the hive changer' $changer"
for ((run = 0; run < 20; run++)); do
    timeout 60 "$ORVLOGON" /d >"$work/out" 2>"$work/err" </dev/null
    rc=$?
    if [[ $rc != 0 && $rc != 20 ]]; then
        fail "run $run ended with exit code $rc (a signal when above 128; 124: still running after 60 s)"
    else
        pass
    fi
    check "run $run: standard error" "" "$(cat "$work/err")"
done
stop_pid 10 "the hive changer" "$changer"

e2e_finish
