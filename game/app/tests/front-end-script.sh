#!/usr/bin/env bash
# Input scripts driving the game's process on a display: the README's walk through the menus ends
# with Escape on the main menu and status 0; a clip no interface has and a script that ends while a
# match waits for its player each end with their line and status 2 (the bounds of waits are the
# script reader's tests'). In French, German and Spanish (LANG), the menus to the settings and the
# tutorial's lessons and back, then a local match left through the pause menu, each ending with 0.
# A new profile's first campaign map won, its story and results read, and back to the campaign: 0.
# Usage: front-end-script.sh <vellmoor binary> walk|unknown-clip|languages|campaign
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
    menus='frame 1 wait screen 0\n'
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
campaign)
    # A new profile wins the first campaign map (the debug menu's "Kill all other players", six
    # steps down: five reach "Kill player: 0", the player himself), reads the outro and the results
    # and comes back to the campaign with the second map open, which waits for the match's save
    # before it reads the Escape that leaves it.
    expect 0 "" "frame 1 wait screen 0
frame 6 key down Space
frame 7 key up Space
frame 8 wait screen 1
frame 9 pointer clip btnSinglePlayer
frame 10 button down left
frame 11 button up left
frame 12 wait screen 14
frame 13 pointer clip btnLeft
frame 14 button down left
frame 15 button up left
frame 16 pointer clip map1
frame 17 button down left
frame 18 button up left
frame 19 wait screen 15
frame 20 pointer clip btnContinue
frame 21 button down left
frame 22 button up left
frame 23 wait turn
frame 24 key down F11
frame 25 key up F11
frame 26 wait idle
frame 27 key down Down
frame 28 key up Down
frame 29 key down Down
frame 30 key up Down
frame 31 key down Down
frame 32 key up Down
frame 33 key down Down
frame 34 key up Down
frame 35 key down Down
frame 36 key up Down
frame 37 key down Down
frame 38 key up Down
frame 39 key down Enter
frame 40 key up Enter
frame 41 wait screen 12 within 60
frame 42 wait screen 15 within 120
frame 43 pointer clip btnContinue
frame 44 button down left
frame 45 button up left
frame 46 pointer clip btnContinue
frame 47 button down left
frame 48 button up left
frame 49 wait screen 14
frame 50 pointer clip map2
frame 51 key down Escape
frame 52 key up Escape
frame 53 wait screen 1
frame 54 key down Escape
" --debug
    ;;
unknown-clip)
    expect 2 "script:2: no interface has a clip btnNowhere" 'frame 1 wait screen 0\nframe 2 pointer clip btnNowhere\n'
    ;;
*)
    echo "usage: front-end-script.sh <vellmoor binary> walk|unknown-clip|languages|campaign"
    exit 1
    ;;
esac
exit $failed
