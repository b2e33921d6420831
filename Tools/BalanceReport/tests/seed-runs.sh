#!/usr/bin/env bash
# The tool splits each setup's seeds over several runs of the match runner: with a stand-in runner
# that logs its seeds and lets odd seeds win for seat 1, every seed must be played exactly once
# and counted in its own setup's row.
# Usage: seed-runs.sh <vellmoor-balance>
set -euo pipefail
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/runner" <<'RUNNER'
#!/usr/bin/env bash
# --level L --ai A --seed S --games N --spread ...
seed=$6 games=$8
[ "$9" = --spread ] || { echo "seeds played as they are" >&2; exit 1; }
echo "$2 $4 $seed $games" >>"$SEED_LOG"
for ((g = 0; g < games; g++)); do
    s=$((seed + g))
    printf '{"game":%d,"turn":1,"player":0,"hash":"%016x"}\n' "$g" "$s"
    printf '{"game":%d,"winner":%d,"placings":[0,1],"turns":1,"seconds":0.001,"ai_seconds_max":0.001}\n' "$g" $((s % 2))
done
printf '{"games":%d,"wins":[0,0]}\n' "$games"
RUNNER
chmod +x "$work/runner"
export SEED_LOG=$work/seeds
"$tool" --sim "$work/runner" --levels 3 --pairings 1,2v1 --seeds 25 --seed 100 --jobs 3 >"$work/out" 2>/dev/null
fail() { echo "FAIL: $*"; cat "$work/seeds" "$work/out"; exit 1; }
# Seeds 100 to 124 once per setup (one for "1", one per strong seat for "2v1"), in runs of ten at most.
for ai in 1,1 2,1 1,2; do
    played=$(awk -v ai="$ai" '$2 == ai { for (s = $3; s < $3 + $4; ++s) print s }' "$work/seeds" | sort -n | tr '\n' ' ')
    [ "$played" = "$(seq -s ' ' 100 124) " ] || fail "--ai $ai played seeds: $played"
    awk -v ai="$ai" '$2 == ai && $4 > 10 { bad = 1 } END { exit bad }' "$work/seeds" || fail "a run of more than ten seeds"
done
# Seeds 100 to 124: 12 odd (seat 1 wins), 13 even; the pooled row has both setups.
grep -q '"pairing":"1","matches":25,"wins":\[13,12\],"no_winner":0,"distinct":25' "$work/out" || fail "row 1"
grep -q '"pairing":"2v1","matches":50,"wins":\[26,24\],"no_winner":0,"distinct":50' "$work/out" || fail "row 2v1"
# The same seeds as a range: the same rows, and the table names the range.
"$tool" --sim "$work/runner" --levels 3 --pairings 1,2v1 --seeds 100-124 --jobs 3 --table "$work/table" >"$work/range" 2>/dev/null
cmp -s "$work/out" "$work/range" || fail "--seeds 100-124 differs from --seeds 25 --seed 100"
head -n 1 "$work/table" | grep -qx 'seeds 100-124 spread' || fail "the table does not name its seeds"
# A range and a first seed together are refused, as is a range that runs backwards.
for bad in "--seeds 100-124 --seed 5" "--seed 5 --seeds 100-124" "--seeds 124-100"; do
    if "$tool" --sim "$work/runner" --levels 3 $bad >/dev/null 2>&1; then fail "accepted $bad"; fi
done
echo "ok"
