#!/usr/bin/env bash
# Every relative link of README.md and docs/*.md resolves: the file or folder it names exists,
# and a #fragment names a heading of that file (as the heading's anchor is made: lower case,
# punctuation dropped, blanks to hyphens). Given DOCs (relative to the folder), those instead:
# the docs as a package installs them.
#   links.sh FOLDER [DOC...]
set -uo pipefail
top=${1:?name the source folder}
shift
cd "$top" || exit 2
docs=("$@")
[ ${#docs[@]} -gt 0 ] || docs=(README.md docs/*.md)
failed=0 checked=0
# anchors FILE: the anchor of every heading of FILE, one a line.
anchors() {
    sed -n '/^```/,/^```/!p' "$1" | sed -n 's/^#\{1,6\} \(.*\)$/\1/p' |
        tr '[:upper:]' '[:lower:]' | sed 's/[^a-z0-9 _-]//g; s/ /-/g'
}
for doc in "${docs[@]}"; do
    # Links outside code blocks and code spans: [text](target)
    while IFS= read -r target; do
        case $target in http://* | https://* | mailto:*) continue ;; esac
        checked=$((checked + 1))
        path=${target%%#*} fragment=
        [[ $target == *"#"* ]] && fragment=${target#*#}
        if [[ -z $path ]]; then file=$doc; else file=$(dirname "$doc")/$path; fi
        if [[ ! -e $file ]]; then
            echo "FAIL $doc: the link ($target) names $file, which is not there"; failed=1; continue
        fi
        if [[ -n $fragment ]] && ! anchors "$file" | grep -qxF -- "$fragment"; then
            echo "FAIL $doc: the link ($target) names no heading of $file"; failed=1
        fi
    done < <(sed '/^```/,/^```/d' "$doc" | sed 's/`[^`]*`//g' | grep -o '\]([^)]*)' | sed 's/^](//; s/)$//')
done
((checked > 0)) || { echo "FAIL no link found at all"; failed=1; }
[ "$failed" -eq 0 ] && echo "all $checked relative links of ${docs[*]} resolve"
exit "$failed"
