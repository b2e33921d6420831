#!/usr/bin/env bash
# Two game processes meet in a game room on a lobby service of the test's own, each by input script.
# The host chooses a faction, makes the second seat online and waits; its room id, from the
# "+connect_lobby" line on its standard error, goes to the member's running game by a second start.
# The member joins through the invitation, asks for the host's faction (refused, its own stays),
# takes another and readies; the host readies last and the match starts on both. Both print the
# same match-start line (but for the seat and the host flag) and, after two turns ended by the
# scripts, the same board hash for each turn.
# Prints the figure: from the host's start (its Ready completing the room) to both matches
# playing, their levels loaded.
# Usage: game-room-online.sh <vellmoor binary> <vellmoor-lobbyd binary>
set -uo pipefail
source "$(dirname "$0")/online-processes.bash"
begin_online "$@"

# Each machine ends the first turn that is its own, then waits on: the harness stops it.
play="wait start within 60
wait turn within 600
pointer clip btnEndTurn
$click
wait screen 1 within 86400"

numbered >"$work/host.script" <<EOF
$(host_room_walk)
wait ready within 600
pointer clip btnStart
$click
$play
EOF

# The invitation takes the member from wherever its menus are (the splash, most likely).
numbered >"$work/member.script" <<EOF
wait room within 900
pointer clip playerSlot2
$click
pointer clip frmPlayerSlots.playerSlot2.selectCharacter.character1
$click
$(member_ready)
$play
EOF

start_game host
start_game member

invite_member

# Two turns told on each machine: the first turn of each player.
two_turns() {
    [ "$(grep -c '"event":"MatchTranscript"' "$work/host/out.log")" -ge 2 ] &&
        [ "$(grep -c '"event":"MatchTranscript"' "$work/member/out.log")" -ge 2 ]
}
if ! await 900 two_turns; then
    echo "FAIL: the machines did not play two turns"
    report host member
    exit 1
fi

failed=0
for machine in host member; do
    stamp=$(grep -m1 '"event":"MatchStart"' "$work/$machine/out.log" | cut -d' ' -f1)
    line=$(grep -m1 '"event":"MatchStart"' "$work/$machine/out.log" | cut -d' ' -f2-)
    echo "$machine: $line"
    echo "$stamp" >"$work/$machine.stamp"
    sed -e 's/"seat":[0-9]*,"host":[01],//' <<<"$line" >"$work/$machine.start"
    grep '"event":"MatchTranscript"' "$work/$machine/out.log" | head -2 | cut -d' ' -f2- >"$work/$machine.turns"
    cat "$work/$machine.turns"
done
if [ ! -s "$work/host.start" ] || ! cmp -s "$work/host.start" "$work/member.start"; then
    echo "FAIL: the machines did not start one match"
    failed=1
fi
if ! grep -q '"host":1' <<<"$(grep -m1 MatchStart "$work/host/out.log")" ||
    ! grep -q '"host":0' <<<"$(grep -m1 MatchStart "$work/member/out.log")"; then
    echo "FAIL: the host flags are wrong"
    failed=1
fi
if ! cmp -s "$work/host.turns" "$work/member.turns"; then
    echo "FAIL: the board hashes differ"
    failed=1
fi
playing=$(for machine in host member; do
    grep -m1 " vellmoor: online match: playing" "$work/$machine/err.log" | cut -d' ' -f1
done)
if [ -s "$work/host.stamp" ] && [ "$(grep -c . <<<"$playing")" -eq 2 ]; then
    awk -v a="$(cat "$work/host.stamp")" -v b="$(sort -n <<<"$playing" | tail -1)" \
        'BEGIN { printf "figure: the host'"'"'s ready to both matches playing: %.2f s\n", b - a }'
fi
exit $failed
