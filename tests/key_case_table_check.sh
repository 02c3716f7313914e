#!/bin/sh
# The hive reader's table of letter case in key names is what make_key_case_table.py writes from
# Debian's UnicodeData.txt (package unicode-data); where Wine is installed, the script also
# checks it against the l_intl.nls that Wine's registry folds key names with.
#   key_case_table_check.sh SOURCE_DIR
set -u
providers=$1/providers
data=/usr/share/unicode/UnicodeData.txt
nls=/usr/share/wine/nls/l_intl.nls
[ -f "$data" ] || { echo "FAIL no $data: install unicode-data"; exit 1; }
if [ -f "$nls" ]; then
    echo "checking against $nls too"
else
    echo "no $nls (Wine is not installed): the table is checked against UnicodeData.txt only"
    nls=
fi
out=$(mktemp "${TMPDIR:-/tmp}/key_case_table.XXXXXX") || exit 1
trap 'rm -f "$out"' EXIT
python3 "$providers/make_key_case_table.py" "$data" $nls >"$out" || { echo "FAIL the generator"; exit 1; }
if ! cmp -s "$out" "$providers/key_case_table.inc"; then
    echo "FAIL providers/key_case_table.inc is not what make_key_case_table.py writes:"
    diff "$out" "$providers/key_case_table.inc" | head -n 20
    exit 1
fi
echo "ok   providers/key_case_table.inc is what make_key_case_table.py writes"
