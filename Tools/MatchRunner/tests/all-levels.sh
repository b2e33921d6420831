#!/usr/bin/env bash
# Every level of the level list, two computers of each computer level: each match must reach a
# winner within the turn cap. Usage: all-levels.sh <vellmoor-sim> [levels] [turn cap]
set -uo pipefail
tool=$1
levels=${2:-36}
cap=${3:-400}
# Levels 0-11 are for two players, 12-23 for three, 24-35 for four.
run() {
    local level=$1 ai=$2
    local last seats=$ai,$ai
    [ "$level" -ge 12 ] && seats=$seats,$ai
    [ "$level" -ge 24 ] && seats=$seats,$ai
    last=$("$tool" --level "$level" --ai "$seats" --seed "$((level + 1))" --online --max-turns "$cap" 2>/dev/null | tail -1)
    if [[ $last == *'"winner":-'* || $last != *'"winner":'* ]]; then
        echo "FAIL level $level computer level $ai: $last"
        return 1
    fi
    echo "ok level $level computer level $ai: $last"
}
export -f run
export tool cap
failed=0
for level in $(seq 0 $((levels - 1))); do
    for ai in 0 1 2; do
        echo "$level $ai"
    done
done | xargs -P "$(nproc)" -n 2 bash -c 'run "$0" "$1"' >"${TMPDIR:-/tmp}/all-levels.$$" || failed=1
sort -V "${TMPDIR:-/tmp}/all-levels.$$"
passed=$(grep -c '^ok' "${TMPDIR:-/tmp}/all-levels.$$")
failures=$(grep -c '^FAIL' "${TMPDIR:-/tmp}/all-levels.$$")
rm -f "${TMPDIR:-/tmp}/all-levels.$$"
echo "$passed passed, $failures failed"
[ "$failed" -eq 0 ] && [ "$failures" -eq 0 ]
