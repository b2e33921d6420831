#!/usr/bin/env bash
# Every level of the level list, two computers of each computer level: each must reach a winner
# within the turn cap. Plans depend only on the position, so a match whose position repeats goes
# round in a circle for ever; such a match (the runner reports "repeat") is played again with the
# next seed, at most three seeds in all. A match that reaches the cap without repeating fails
# (when it repeats later, it counts as circling).
# Usage: all-levels.sh <vellmoor-sim> [levels] [turn cap]
set -uo pipefail
tool=$1
levels=${2:-36}
cap=${3:-400}
# Levels 0-11 are for two players, 12-23 for three, 24-35 for four.
run() {
    local level=$1 ai=$2
    local last seats=$ai,$ai seed cycles=""
    [ "$level" -ge 12 ] && seats=$seats,$ai
    [ "$level" -ge 24 ] && seats=$seats,$ai
    for attempt in 0 1 2; do
        seed=$((level + 1 + 1000 * attempt))
        last=$("$tool" --level "$level" --ai "$seats" --seed "$seed" --online --max-turns "$cap" 2>/dev/null | tail -1)
        if [[ $last == *'"winner":'[0-9]* ]]; then
            echo "ok level $level computer level $ai seed $seed${cycles:+ (circles: $cycles)}: $last"
            return 0
        fi
        if [[ $last != *'"repeat":'* ]]; then
            # Some circles are long in coming: play on to ten times the cap to find the repeat.
            last=$("$tool" --level "$level" --ai "$seats" --seed "$seed" --online --max-turns "$((cap * 10))" 2>/dev/null | tail -1)
            if [[ $last == *'"winner":'[0-9]* || $last != *'"repeat":'* ]]; then
                echo "FAIL level $level computer level $ai seed $seed, no winner and no repeat within $cap turns: $last"
                return 1
            fi
        fi
        last=${last#*\"repeat\":}
        cycles="${cycles:+$cycles, }seed $seed ${last%%,\"seconds\"*}"
    done
    echo "FAIL level $level computer level $ai: every seed went round in a circle:$cycles"
    return 1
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
circled=$(grep -c 'circles:' "${TMPDIR:-/tmp}/all-levels.$$")
failures=$(grep -c '^FAIL' "${TMPDIR:-/tmp}/all-levels.$$")
rm -f "${TMPDIR:-/tmp}/all-levels.$$"
echo "$passed passed ($circled after a circling seed), $failures failed"
[ "$failed" -eq 0 ] && [ "$failures" -eq 0 ]
