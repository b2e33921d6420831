#!/usr/bin/env bash
# The game's process on a display: the first start opens its window and presents; a second start
# (with an option it does not know, too) raises it and ends with 0; "+connect_lobby 42" reaches
# the first; closing ends with 0; a killed first copy blocks nothing; a --match level that does not
# exist is refused. Usage: game-process.sh <vellmoor binary>
set -uo pipefail
game=$1
if [ -z "${DISPLAY:-}" ]; then
    if [ "${VELLMOOR_IMAGE_TESTS:-}" = required ]; then
        echo "a display is required but DISPLAY is not set"
        exit 1
    fi
    echo "no display: skipped"
    exit 77
fi

work=$(mktemp -d)
first_pid=""
cleanup() {
    [ -n "$first_pid" ] && kill -KILL "$first_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
mkdir -m 700 -p "$XDG_RUNTIME_DIR"

fail() {
    echo "FAIL: $*"
    for log in "$work"/*.log; do
        echo "--- $log"
        cat "$log"
    done
    exit 1
}

# Waits up to 60 s for a line in a log.
wait_for() {
    local log=$1 text=$2
    for _ in $(seq 600); do
        grep -qF "$text" "$log" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# Starts a first copy in a small window; returns once it has drawn.
start_first() {
    local log=$1
    "$game" -Fullscreen=0 -ScreenWidth=320 -ScreenHeight=240 >"$log" 2>&1 &
    first_pid=$!
    wait_for "$log" "First frame presented." || fail "the first copy drew no frame"
}

# A later start: its status, within 60 s.
start_again() {
    local log=$1
    shift
    timeout 60 "$game" "$@" >"$log" 2>&1
}

# Alone, an unknown option is a usage error, and it leaves nothing behind for the next start.
start_again "$work/usage.log" -NoSuchOption=1
status=$?
[ "$status" -eq 2 ] || fail "a first start with an unknown option ended with $status"

# A --match level or seat count the root package does not have is refused with status 2 and its
# line; the sound device's absence, where there is none, is said once.
for bad in "level=99 seats=ai1,ai1" "level=0 seats=ai1,ai1,ai1"; do
    # shellcheck disable=SC2086
    start_again "$work/bad-match.log" --match $bad -Fullscreen=0 -ScreenWidth=320 -ScreenHeight=240
    status=$?
    [ "$status" -eq 2 ] || fail "--match $bad ended with $status"
    grep -qE "vellmoor: level [0-9]+ is (not a level|for [0-9] players)" "$work/bad-match.log" ||
        fail "--match $bad was not refused by its line"
    [ "$(grep -c "no sound device" "$work/bad-match.log")" -le 1 ] || fail "sound off said more than once"
done
rm -f "$work/bad-match.log"

start_first "$work/first.log"

start_again "$work/second.log"
status=$?
[ "$status" -eq 0 ] || fail "a second start ended with $status"
wait_for "$work/first.log" "Another start asked for the window." || fail "the first copy was not asked to raise"
grep -q "First frame" "$work/second.log" && fail "the second start drew"

# A later start hands over whatever else its command line holds.
start_again "$work/unknown.log" -NoSuchOption=1
status=$?
[ "$status" -eq 0 ] || fail "a second start with an unknown option ended with $status"
for _ in $(seq 600); do
    [ "$(grep -cF "Another start asked for the window." "$work/first.log")" -ge 2 ] && break
    sleep 0.1
done
[ "$(grep -cF "Another start asked for the window." "$work/first.log")" -ge 2 ] ||
    fail "a second start with an unknown option did not raise the first"

start_again "$work/third.log" +connect_lobby 42
status=$?
[ "$status" -eq 0 ] || fail "a start with +connect_lobby 42 ended with $status"
wait_for "$work/first.log" "Another start asked to join room 42." || fail "room 42 did not reach the first copy"

# Closing (the system's request to end) ends the first copy with 0.
kill -TERM "$first_pid"
wait "$first_pid"
status=$?
first_pid=""
[ "$status" -eq 0 ] || fail "closing ended the first copy with $status"

# A killed first copy leaves its lock and socket behind; the next start is first all the same.
start_first "$work/killed.log"
kill -KILL "$first_pid"
wait "$first_pid" 2>/dev/null
first_pid=""
start_first "$work/after.log"
grep -q "Another start" "$work/killed.log" && fail "the killed copy was asked for anything"
kill -TERM "$first_pid"
wait "$first_pid"
status=$?
first_pid=""
[ "$status" -eq 0 ] || fail "the copy after a killed one ended with $status"
echo "game process: passed"
