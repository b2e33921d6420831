#!/usr/bin/env bash
# A whole online match drawn by three game processes on a lobby service of the test's own: a host
# makes a friendly four-seat room in the queue with a computer seat (--room), two members find it
# by quick-match; each readies by input script and its own seat is played by a computer (--ai), its
# commands sent as a person's would be. Every machine tells the same turns (player and board hash)
# and the same result, and shows the results screen: the result line is told when it opens. Each
# then waits on and the harness stops it, so that no departure reaches a machine still playing.
# Prints the figure: the turns played and the wall time from the start to the last results.
# Usage: online-drawn.sh <vellmoor binary> <vellmoor-lobbyd binary>
set -uo pipefail
source "$(dirname "$0")/online-processes.bash"
begin_online "$@"

for name in host first second; do
    numbered >"$work/$name.script" <<EOF
wait full within 900
pointer clip btnReady
$click
wait start within 300
wait screen 12 within 3000
wait screen 1 within 86400
EOF
done

# Every bound below ends before ctest's timeout (3600 s), so that a stalled run still reports.
bound=3450
# A game the service signed out sits at its notice and would never reach the results: the run is
# lost, and says so at once.
signed_out() { grep -lE "online match: signed out|queue: .*Error: (Signed out|Kicked from game room)" \
    "$work"/*/err.log 2>/dev/null | head -1; }
lost() { [ -n "$(signed_out)" ]; }
fail_signed_out() {
    echo "FAIL: $(basename "$(dirname "$(signed_out)")") was signed out"
    report host first second
    exit 1
}

started=$SECONDS
start_game host --room type=0 level=24 seats=local,online,ai1,online --ai=0
# The members search once the room is in the queue: started together, a search could find no room
# and make one of its own.
in_queue() { grep -q "queue: .*Joined Queue from game room in progress" "$work/host/err.log" 2>/dev/null || lost; }
if ! await 900 in_queue || lost; then
    lost && fail_signed_out
    echo "FAIL: the host made no room"
    report host
    exit 1
fi
start_game first --quickmatch type=0 players=4 map=any faction=any --ai=1
start_game second --quickmatch type=0 players=4 map=any faction=any --ai=2

ended() { grep -q '"event":"MatchEnd"' "$work/$1/out.log" 2>/dev/null; }
all_ended() { { ended host && ended first && ended second; } || lost; }
if ! await $((bound - SECONDS)) all_ended || lost; then
    lost && fail_signed_out
    echo "FAIL: not every machine reached the results"
    report host first second
    exit 1
fi
seconds=$((SECONDS - started))

failed=0
for name in host first second; do
    grep -m1 '"event":"MatchStart"' "$work/$name/out.log" | cut -d' ' -f2- |
        sed -e 's/"seat":[0-9]*,"host":[01],//' >"$work/$name.start"
    grep '"event":"MatchTranscript"\|"event":"MatchEnd"' "$work/$name/out.log" | cut -d' ' -f2- >"$work/$name.turns"
    if [ "$(grep -c '"event":"MatchEnd"' "$work/$name.turns")" -ne 1 ]; then
        echo "FAIL: $name told its result more than once"
        failed=1
    fi
    # Its computer ended each of its seat's turns: none ran out of time. The turn in which the match
    # was decided is its last line and is ended by no one.
    seat=$(grep -m1 '"event":"SeatTurns"' "$work/$name/out.log" | sed -n 's/.*"player":\([0-9]*\).*/\1/p')
    seat_ended=$(grep -m1 '"event":"SeatTurns"' "$work/$name/out.log" | sed -n 's/.*"ended":\([0-9]*\).*/\1/p')
    if [ -z "$seat" ] || [ -z "$seat_ended" ]; then
        echo "FAIL: $name told no turns of its computer seat"
        failed=1
        continue
    fi
    own=$(grep -c "\"event\":\"MatchTranscript\".*\"player\":$seat," "$work/$name.turns")
    last_own=0
    grep '"event":"MatchTranscript"' "$work/$name.turns" | tail -1 | grep -q "\"player\":$seat," && last_own=1
    echo "$name: seat $seat ended $seat_ended of its $own turns"
    if [ "$seat_ended" -ne "$own" ] && { [ "$last_own" -eq 0 ] || [ "$seat_ended" -ne $((own - 1)) ]; }; then
        echo "FAIL: $name's computer did not end every turn of its seat"
        failed=1
    fi
done
echo "start: $(cat "$work/host.start")"
echo "end: $(grep MatchEnd "$work/host.turns")"
for name in first second; do
    if [ ! -s "$work/host.start" ] || ! cmp -s "$work/host.start" "$work/$name.start"; then
        echo "FAIL: the host and $name did not start one match"
        failed=1
    fi
    if ! cmp -s "$work/host.turns" "$work/$name.turns"; then
        echo "FAIL: the host and $name told different turns"
        diff "$work/host.turns" "$work/$name.turns" | head -10
        failed=1
    fi
done
turns=$(grep -c '"event":"MatchTranscript"' "$work/host.turns")
if [ "$turns" -lt 4 ] || grep -q '"winner":-1' "$work/host.turns"; then
    echo "FAIL: the match was not played to a winner"
    failed=1
fi
echo "figure: $turns turns, $seconds s from the start to the last results"
[ "$failed" -ne 0 ] && report host first second
exit $failed
