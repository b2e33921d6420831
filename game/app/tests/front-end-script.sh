#!/usr/bin/env bash
# Input scripts driving the game's process on a display: the README's walk through the menus ends
# with Escape on the main menu and status 0; a clip no interface has and a script that ends while a
# match waits for its player each end with their line and status 2 (the bounds of waits are the
# script reader's tests').
# Usage: front-end-script.sh <vellmoor binary> walk|campaign|unknown-clip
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
campaign)
    # A new profile wins the first campaign map (the debug menu's "Kill all other players", the
    # sixth item shown), reads the outro and the results and comes back to the campaign with the
    # second map open; then leaves.
    downs=""
    for frame in 26 28 30 32 34; do
        downs+="frame $frame key down Down\nframe $((frame + 1)) key up Down\n"
    done
    expect 0 "" "frame 1 wait screen 0\nframe 2 pointer clip btnRight\nframe 3 button down left\nframe 4 button up left
frame 6 key down Space\nframe 7 key up Space\nframe 8 wait screen 1
frame 9 pointer clip btnSinglePlayer\nframe 10 button down left\nframe 11 button up left\nframe 12 wait screen 14
frame 13 pointer clip btnLeft\nframe 14 button down left\nframe 15 button up left
frame 16 pointer clip map1\nframe 17 button down left\nframe 18 button up left\nframe 19 wait screen 15
frame 20 pointer clip btnContinue\nframe 21 button down left\nframe 22 button up left\nframe 23 wait turn
frame 24 key down F11\nframe 25 key up F11\n${downs}frame 42 key down Enter\nframe 43 key up Enter
frame 44 wait screen 15\nframe 45 pointer clip btnContinue\nframe 46 button down left\nframe 47 button up left
frame 48 pointer clip btnContinue\nframe 49 button down left\nframe 50 button up left\nframe 51 wait screen 14
frame 52 pointer clip map2\nframe 53 key down Escape\nframe 54 key up Escape\nframe 55 wait screen 1
frame 56 key down Escape\n" --debug
    ;;
unknown-clip)
    expect 2 "script:2: no interface has a clip btnNowhere" 'frame 1 wait screen 0\nframe 2 pointer clip btnNowhere\n'
    ;;
*)
    echo "usage: front-end-script.sh <vellmoor binary> walk|campaign|unknown-clip"
    exit 1
    ;;
esac
exit $failed
