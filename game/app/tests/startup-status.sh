#!/usr/bin/env bash
# Start-up cases that end before a window, with the game's own statuses: a malformed --lobby or
# --lobbykey (2, the error and the usage line), an input script that is a pipe (2, never waited on), a
# first copy that does not answer (0, naming it), no home folder that can be written (3, naming the
# folders). Each says one line, or the fatal error's four. Usage:
# startup-status.sh <vellmoor binary>
set -uo pipefail
game=$1
work=$(mktemp -d)
holder=""
cleanup() {
    [ -n "$holder" ] && kill "$holder" 2>/dev/null && wait "$holder" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
# The fatal error's box would wait for a person to close it.
unset DISPLAY WAYLAND_DISPLAY

fail() {
    echo "FAIL: $*"
    cat "$work/err"
    exit 1
}

# Runs the game (a minute at most: it must not hang) and checks its status and what it said.
expect() {
    local status=$1 text=$2 lines=$3
    shift 3
    timeout 60 "$game" "$@" >"$work/out" 2>"$work/err"
    local got=$?
    [ "$got" -eq "$status" ] || fail "'$*' ended with $got, not $status"
    grep -qF -- "$text" "$work/err" || fail "'$*' did not say \"$text\""
    [ "$(wc -l <"$work/err")" -eq "$lines" ] || fail "'$*' said $(wc -l <"$work/err") lines"
}

expect 2 "--lobby wants <host>:<port>" 2 --lobby=127.0.0.1:port
expect 2 "--lobbykey wants 64 hexadecimal digits" 2 --lobbykey=abc

mkfifo "$work/script"
expect 2 "script:0: not a regular file" 1 --input="$work/script"

# A first copy that holds the lock and has no socket (say, a path too long for one).
lock=$XDG_RUNTIME_DIR/vellmoor-$(id -u).lock
# It says on a pipe when it has the lock; opened both ways, the pipe never blocks the open.
mkfifo "$work/ready"
exec 8<>"$work/ready"
(
    exec 9>"$lock"
    flock -x 9
    echo "$BASHPID" >&9
    echo locked >&8
    exec sleep 600 8>&-
) &
holder=$!
read -r -t 60 -u 8 _ || fail "the holder did not take the lock"
exec 8>&-
expect 0 "another copy (process $holder) holds" 1
kill "$holder"
wait "$holder" 2>/dev/null
holder=""

echo "a file where the homes should be" >"$work/blocked"
XDG_CONFIG_HOME=$work/blocked/config XDG_DATA_HOME=$work/blocked/data \
    expect 3 "$work/blocked/data/vellmoor: Not a directory" 4
grep -qF "E2000: " "$work/err" || fail "no E2000"
echo "ok"
