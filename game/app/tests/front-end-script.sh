#!/usr/bin/env bash
# Input scripts driving the game's process on a display: the README's walk through the menus ends
# with Escape on the main menu and status 0; a clip no interface has and a script that ends while a
# match waits for its player each end with their line and status 2 (the bounds of waits are the
# script reader's tests').
# Usage: front-end-script.sh <vellmoor binary> walk|unknown-clip
set -uo pipefail
game=$1
part=$2
if [ -z "${DISPLAY:-}" ]; then
    if [ "${VELLMOOR_IMAGE_TESTS:-}" = required ]; then
        echo "a display is required but DISPLAY is not set"
        exit 1
    fi
    echo "no display: skipped"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
# The graphics driver's own allocations, made from code it compiles at run time, read as leaks at
# exit and would change the status under test; the game's leaks are the in-process tests' to find.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
failed=0

# expect STATUS LINE SCRIPT [options]: the script's run ends with that status and prints that line.
expect() {
    local status=$1 line=$2 script=$3
    shift 3
    printf '%b' "$script" >"$work/script"
    timeout 600 "$game" -Fullscreen=0 -ScreenWidth=640 -ScreenHeight=360 --input="$work/script" "$@" >"$work/run.log" 2>&1
    local got=$?
    if [ "$got" -ne "$status" ] || { [ -n "$line" ] && ! grep -qF "$line" "$work/run.log"; }; then
        echo "FAIL: status $got (wanted $status), line \"$line\", script:"
        cat "$work/script"
        grep -v "^ALSA\|^AL lib" "$work/run.log" | tail -20
        failed=1
    fi
}

case "$part" in
walk)
    # The README's example, as written there.
    expect 0 "" "$(sed -n '/^    # menu-walk$/,/^$/s/^    //p' "$(dirname "$0")/../../../README.md")"
    expect 2 "the input script ended with the match unfinished" 'frame 1 wait turn\n' --match level=0 seats=human,ai0
    ;;
unknown-clip)
    expect 2 "script:2: no interface has a clip btnNowhere" 'frame 1 wait screen 0\nframe 2 pointer clip btnNowhere\n'
    ;;
*)
    echo "usage: front-end-script.sh <vellmoor binary> walk|unknown-clip"
    exit 1
    ;;
esac
exit $failed
