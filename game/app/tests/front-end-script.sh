#!/usr/bin/env bash
# Input scripts driving the game's process on a display: the README's walk through the menus ends
# with Escape on the main menu and status 0; a clip no interface has and a script that ends while a
# match waits for its player each end with their line and status 2 (the bounds of waits are the
# script reader's tests'). In French, German and Spanish (LANG), the menus to the settings and the
# tutorial's lessons and back, then a local match left through the pause menu, each ending with 0.
# Usage: front-end-script.sh <vellmoor binary> walk|unknown-clip|languages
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
languages)
    menus='frame 1 wait screen 0\nframe 2 pointer clip btnRight\nframe 3 button down left\nframe 4 button up left\n'
    menus+='frame 6 key down Space\nframe 7 key up Space\nframe 8 wait screen 1\nframe 9 pointer clip btnSettings\n'
    menus+='frame 10 button down left\nframe 11 button up left\nframe 12 wait screen 9\nframe 13 key down Escape\n'
    menus+='frame 14 key up Escape\nframe 15 wait screen 1\nframe 16 pointer clip btnTutorial\n'
    menus+='frame 17 button down left\nframe 18 button up left\nframe 19 wait screen 17\nframe 20 key down Escape\n'
    menus+='frame 21 key up Escape\nframe 22 wait screen 1\nframe 23 key down Escape\nframe 24 key up Escape\n'
    leave='frame 1 wait turn\nframe 2 key down Escape\nframe 3 key up Escape\nframe 4 wait screen 13\n'
    leave+='frame 5 pointer clip btnLeave\nframe 6 button down left\nframe 7 button up left\n'
    leave+='frame 8 pointer clip btnRight\nframe 9 button down left\nframe 10 button up left\n'
    for language in fr_FR de_DE es_ES; do
        rm -rf "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
        LANG=$language.UTF-8 expect 0 "" "$menus"
        LANG=$language.UTF-8 expect 0 "" "$leave" --match level=0 seats=human,ai0
    done
    ;;
unknown-clip)
    expect 2 "script:2: no interface has a clip btnNowhere" 'frame 1 wait screen 0\nframe 2 pointer clip btnNowhere\n'
    ;;
*)
    echo "usage: front-end-script.sh <vellmoor binary> walk|unknown-clip|languages"
    exit 1
    ;;
esac
exit $failed
