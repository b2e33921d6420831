#!/usr/bin/env bash
# A second game joins a game room by its pasted invitation code, through the menus, each game by
# input script on a lobby service of the test's own. The host makes the second seat online and, once
# the room is open, clicks "Copy" beside its invitation code; the member's game, started then, goes
# to the main menu and presses Ctrl+V: it joins the room from the clipboard (the display's, shared by
# both games), takes a faction and readies; the host readies and the match starts on both.
# Usage: invitation-paste.sh <vellmoor binary> <vellmoor-lobbyd binary>
set -uo pipefail
source "$(dirname "$0")/online-processes.bash"
begin_online "$@"

numbered >"$work/host.script" <<EOF
$(host_room_walk)
pointer clip btnCopyInvitation
$click
wait ready within 600
pointer clip btnStart
$click
wait start within 120
wait screen 1 within 86400
EOF

numbered >"$work/member.script" <<EOF
wait screen 0 within 600
key down Space
key up Space
wait screen 1 within 120
key down LeftControl
key down V
key up V
key up LeftControl
wait room within 120
pointer clip playerSlot2
$click
$(member_ready)
wait start within 120
wait screen 1 within 86400
EOF

start_game host
copied() { grep -q 'the invitation code is on the clipboard' "$work/host/err.log" 2>/dev/null; }
if ! await 900 copied; then
    echo "FAIL: the host's invitation code was not copied"
    report host
    exit 1
fi
echo "the host's invitation code: $(grep -m1 '+connect_lobby ' "$work/host/err.log" | awk '{ print $3 }')"
start_game member

started() {
    grep -q '"event":"MatchStart"' "$work/host/out.log" 2>/dev/null &&
        grep -q '"event":"MatchStart"' "$work/member/out.log" 2>/dev/null
}
if ! await 900 started; then
    echo "FAIL: the member did not join by the pasted code and start the match"
    report host member
    exit 1
fi
if ! grep -q 'joining the room of the pasted invitation code' "$work/member/err.log"; then
    echo "FAIL: the member did not join by the paste"
    report host member
    exit 1
fi
echo "the member joined by the pasted code and both started the match"
