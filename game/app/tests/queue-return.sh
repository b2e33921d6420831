#!/usr/bin/env bash
# A queued match's way back into the queue, by a game process and two headless peers on a lobby
# service of the test's own. The game makes a friendly two-seat room in the queue (--room); the
# first peer finds it, both ready and the match starts; the peer leaves with the start, which ends
# the match for the game, whose results offer "Join queue" in place of "Play again". Pressed, it
# takes the game to the main menu with the room back in the queue: the second peer's search finds
# that same room, and a second match starts there. The game then leaves and quits with status 0.
# Usage: queue-return.sh <vellmoor binary> <vellmoor-lobbyd binary> <vellmoor-peer binary>
set -uo pipefail
game=$1
service=$2
peer=$3
source "$(dirname "$0")/online-processes.bash"
require_display
start_service

peer_pids=()
stop_peers() {
    for pid in "${peer_pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${peer_pids[@]}"; do wait "$pid" 2>/dev/null; done
}
trap 'stop_peers; cleanup' EXIT

# Each match: ready once the room is full, then the results once the peer has gone.
match="wait full within 900
pointer clip btnReady
$click
wait start within 300
wait screen 12 within 600"
numbered >"$work/host.script" <<EOF
$match
pointer clip btnPlayAgain
$click
wait screen 1 within 120
$match
pointer clip btnReturn
$click
wait screen 1 within 120
key down Escape
key up Escape
EOF

start_game host --room type=0 level=0 seats=local,online

start_peer() {
    "$peer" --lobby "$address" --lobbykey "$key" --quickmatch type=0 players=2 map=any faction=any \
        >"$work/$1.log" 2>"$work/$1.err" &
    peer_pids+=($!)
}
count() { grep -c "$2" "$work/$1" 2>/dev/null; }
# The room made at the boot goes into the queue as a room from the results does, with the same line.
in_queue() { [ "$(count host/err.log "queue: .*Joined Queue from game room in progress")" -ge "$1" ]; }

if ! await 900 in_queue 1; then
    echo "FAIL: the game made no room"
    report host
    exit 1
fi
start_peer peer1
if ! await 900 in_queue 2; then
    echo "FAIL: the game did not go back into the queue from its results"
    report host
    cat "$work/peer1.log" "$work/peer1.err"
    exit 1
fi
start_peer peer2
two_starts() { [ "$(count host/out.log '"event":"MatchStart"')" -ge 2 ]; }
if ! await 900 two_starts; then
    echo "FAIL: no second match started in the room"
    report host
    cat "$work/peer2.log" "$work/peer2.err"
    exit 1
fi

failed=0
wait "${game_pids[0]}"
status=$?
game_pids=()
if [ "$status" -ne 0 ]; then
    echo "FAIL: the game ended with status $status"
    report host
    failed=1
fi
stop_peers
peer_pids=()

# One room for both matches: the room each peer joined.
rooms=$(cat "$work/peer1.log" "$work/peer2.log" | sed -n 's/.*"event":"RoomJoined","id":\([0-9]*\).*/\1/p')
echo "rooms joined: $(tr '\n' ' ' <<<"$rooms")"
if [ "$(grep -c . <<<"$rooms")" -ne 2 ] || [ "$(sort -u <<<"$rooms" | grep -c .)" -ne 1 ]; then
    echo "FAIL: the peers did not join one room"
    failed=1
fi
# Each match alike on the game and its peer (but for the seat and the host flag).
for match in 1 2; do
    grep '"event":"MatchStart"' "$work/host/out.log" | sed -n "${match}p" | cut -d' ' -f2- |
        sed -e 's/"seat":[0-9]*,"host":[01],//' >"$work/host.start$match"
    grep -m1 '"event":"MatchStart"' "$work/peer$match.log" |
        sed -e 's/"seat":[0-9]*,"host":[01],//' >"$work/peer.start$match"
    echo "match $match: $(cat "$work/host.start$match")"
    if [ ! -s "$work/host.start$match" ] || ! cmp -s "$work/host.start$match" "$work/peer.start$match"; then
        echo "FAIL: the game and peer $match did not start one match"
        failed=1
    fi
done
exit $failed
