#!/usr/bin/env bash
# A rematch between two game processes in one game room on a lobby service of the test's own. The
# host makes a two-seat room on a small level through its menus and invites the member by a second
# start; both ready by input script and a computer plays each seat (--ai) to the match's end. Both
# press "Play again" on their results: the member as soon as it can, the host once the member's
# mark has come (so the host is back in the room before the member readies there). Both are then
# seated in the same room again, with nobody ready; they ready and a second match starts there.
# Both print the same match-start line (but for the seat and the host flag) for each match.
# Prints the figure: from the first match's start to the second's on both, and the first's turns.
# Usage: game-room-rematch.sh <vellmoor binary> <vellmoor-lobbyd binary>
set -uo pipefail
source "$(dirname "$0")/online-processes.bash"
begin_online "$@"

# The stronger computer plays the host, so the host wins most often: a winner's notices come
# before its countdown, so the waiting host reaches its results last more often than not.
host_ai=(--ai=2)
member_ai=(--ai=0)

# Frame numbers go on past a gap: the lines after it wait that many frames once the wait before
# them has ended.
numbered_from() { awk -v base="$1" 'NF { print "frame " base + NR " " $0 }'; }

numbered >"$work/host.script" <<EOF
$(host_room_walk)
pointer clip map12 within 30
$click
wait ready within 600
pointer clip btnStart
$click
wait start within 120
wait screen 12 within 1800
wait rematch within 120
pointer clip btnPlayAgain
$click
wait screen 2 within 120
wait ready within 300
pointer clip btnStart
$click
wait start within 120
wait screen 1 within 86400
EOF

# The invitation takes the member from wherever its menus are (the splash, most likely). Back in
# the room it waits 60 frames before it readies: the host left its results first and is listening.
numbered >"$work/member.script" <<EOF
wait room within 900
pointer clip playerSlot2
$click
$(member_ready)
wait start within 120
wait screen 12 within 1800
pointer clip btnPlayAgain
$click
wait screen 2 within 120
wait room within 120
EOF
numbered_from $(($(grep -c . "$work/member.script") + 60)) >>"$work/member.script" <<EOF
pointer clip btnStart
$click
wait start within 120
wait screen 1 within 86400
EOF

start_game host "${host_ai[@]}"
start_game member "${member_ai[@]}"

invite_member

starts() { grep -c '"event":"MatchStart"' "$work/$1/out.log" 2>/dev/null; }
two_starts() { [ "$(starts host)" -ge 2 ] && [ "$(starts member)" -ge 2 ]; }
if ! await 2400 two_starts; then
    echo "FAIL: no second match started in the room (match starts: host $(starts host), member $(starts member))"
    report host member
    exit 1
fi

failed=0
for match in 1 2; do
    for machine in host member; do
        grep '"event":"MatchStart"' "$work/$machine/out.log" | sed -n "${match}p" | cut -d' ' -f2- |
            sed -e 's/"seat":[0-9]*,"host":[01],//' >"$work/$machine.start$match"
    done
    echo "match $match: $(cat "$work/host.start$match")"
    if [ ! -s "$work/host.start$match" ] || ! cmp -s "$work/host.start$match" "$work/member.start$match"; then
        echo "FAIL: the machines did not start match $match as one"
        failed=1
    fi
done
# From the first match's start on the host to the second's on both: the match played to its end,
# the results, the rematch and the room's ready.
first=$(grep -m1 '"event":"MatchStart"' "$work/host/out.log" | cut -d' ' -f1)
second=$(for machine in host member; do
    grep '"event":"MatchStart"' "$work/$machine/out.log" | sed -n 2p | cut -d' ' -f1
done | sort -n | tail -1)
turns=$(awk -v b="$second" '$1 < b && /"event":"MatchTranscript"/' "$work/host/out.log" | grep -c .)
awk -v a="$first" -v b="$second" -v t="$turns" \
    'BEGIN { printf "figure: first start to the second start on both: %.2f s (%d turns told by the host)\n", b - a, t }'
[ "$failed" -ne 0 ] && report host member
exit $failed
