#!/usr/bin/env bash
# A test whose tool is missing fails, and says which tool and package: each script that the
# packages' own tests run, with readelf taken out of PATH (every other command stays reachable).
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/e2e_lib.sh"
bin=$E2E_RUNS/bin
mkdir -p "$bin"
IFS=: read -r -a folders <<<"$PATH"
for folder in "${folders[@]}"; do
    for tool in "$folder"/*; do
        name=${tool##*/}
        [[ -x $tool && ! -e $bin/$name && $name != readelf ]] && ln -s "$tool" "$bin/$name"
    done
done
for script in usage_e2e.sh installed_e2e.sh example_e2e.sh; do
    case_name "$script without readelf"
    out=$(PATH=$bin timeout -k 5 120 bash "$here/$script" 2>&1)
    rc=$?
    check "failed" yes "$( ((rc != 0 && rc != 124)) && echo yes || echo "no (exit $rc)")"
    check_contains "says what is missing" "missing tools: readelf" "$out"
done
e2e_finish
