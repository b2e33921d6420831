#!/usr/bin/env bash
# Three game processes quick-match on a lobby service of the test's own: each, by input script,
# leaves the splash, opens "Quick match", asks for three players and presses "Start", waits for the
# full room, presses Ready, and once the match plays leaves it through the pause menu and quits
# from the main menu with status 0. The three print one match-start line each: seed, turn order
# and set-up must be equal.
# The first game starts alone and the others once it has made its room: started together, two
# searches can find no room and both make one, and each waits out its room's minute alone.
# Prints the figure: the last "Start" to the room full on every machine, in seconds.
# Usage: quick-match.sh <vellmoor binary> <vellmoor-lobbyd binary>
set -uo pipefail
source "$(dirname "$0")/online-processes.bash"
begin_online "$@"

cat >"$work/script" <<'EOF'
frame 1 wait screen 0 within 600
frame 6 key down Space
frame 7 key up Space
frame 8 wait screen 1 within 60
frame 9 pointer clip btnJoinGame
frame 10 button down left
frame 11 button up left
frame 12 wait screen 3
frame 13 pointer clip btnPlayerAmount
frame 14 button down left
frame 15 button up left
frame 16 pointer clip frmRoomBrowserPopups.popupPlayerAmount.btnThree
frame 17 button down left
frame 18 button up left
frame 19 pointer clip btnStart
frame 20 button down left
frame 21 button up left
frame 22 wait full within 600
frame 23 pointer clip btnReady
frame 24 button down left
frame 25 button up left
frame 26 wait idle within 600
frame 27 key down Escape
frame 28 key up Escape
frame 29 wait screen 13
frame 30 pointer clip btnLeave
frame 31 button down left
frame 32 button up left
frame 33 pointer clip btnRight
frame 34 button down left
frame 35 button up left
frame 36 wait screen 1 within 600
frame 37 key down Escape
frame 38 key up Escape
EOF

# Each line of the game's standard error with the seconds it arrived at.
stamp() {
    local line
    while IFS= read -r line; do
        printf '%s %s\n' "$EPOCHREALTIME" "$line"
    done
}

start_machine() {
    local home=$work/machine$1
    mkdir -m 700 -p "$home/run"
    XDG_RUNTIME_DIR=$home/run XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data \
        timeout 900 "$game" -Fullscreen=0 -ScreenWidth=320 -ScreenHeight=240 --input="$work/script" \
        --lobby="$address" --lobbykey="$key" >"$home/out.log" 2> >(stamp >"$home/err.log") &
    game_pids+=($!)
}

start_machine 1
waited=0
until grep -q "queue: .*Game room created" "$work/machine1/err.log" 2>/dev/null; do
    if ! kill -0 "${game_pids[0]}" 2>/dev/null || [ "$waited" -ge 3000 ]; then
        echo "FAIL: the first machine made no room"
        grep -v "ALSA\|AL lib" "$work/machine1/err.log" | tail -20
        exit 1
    fi
    sleep 0.2
    waited=$((waited + 1))
done
start_machine 2
start_machine 3

failed=0
for machine in 1 2 3; do
    wait "${game_pids[$((machine - 1))]}"
    status=$?
    if [ "$status" -ne 0 ]; then
        echo "FAIL: machine $machine ended with status $status"
        grep -v "ALSA\|AL lib" "$work/machine$machine/err.log" | tail -20
        failed=1
    fi
done
game_pids=()

# Equal but for the seat and the host flag.
for machine in 1 2 3; do
    line=$(grep -m1 '"event":"MatchStart"' "$work/machine$machine/out.log")
    echo "machine $machine: $line"
    sed -e 's/"seat":[0-9]*,"host":[01],//' <<<"$line" >"$work/start$machine"
    seats+=" $(sed -n 's/.*"seat":\([0-9]*\).*/\1/p' <<<"$line")"
done
if [ ! -s "$work/start1" ] || ! cmp -s "$work/start1" "$work/start2" || ! cmp -s "$work/start1" "$work/start3"; then
    echo "FAIL: the machines did not start one match"
    failed=1
fi
if [ "$(tr ' ' '\n' <<<"$seats" | sort -u | grep -c .)" -ne 3 ]; then
    echo "FAIL: the machines did not take three seats:$seats"
    failed=1
fi
# The figure: from the last search's start ("Start" pressed) to the last machine seeing its room full.
searched=$(cat "$work"/machine*/err.log | grep "queue: .*Searching for game rooms" | cut -d' ' -f1 | sort -n | tail -1)
# The ready countdown starts on each machine as it sees the room full.
full=$(for machine in 1 2 3; do grep -m1 "queue: .*Time left for ready" "$work/machine$machine/err.log" | cut -d' ' -f1; done)
if [ -n "$searched" ] && [ "$(grep -c . <<<"$full")" -eq 3 ]; then
    echo "figure: Start to a full room on every machine: $(sort -n <<<"$full" | tail -1 | awk -v s="$searched" '{printf "%.2f", $1 - s}') s"
fi
exit $failed
