#!/usr/bin/env bash
# Input scripts driving the game's process on a display: the README's walk through the menus ends
# with Escape on the main menu and status 0; a clip no interface has and a script that ends while a
# match waits for its player each end with their line and status 2 (the bounds of waits are the
# script reader's tests'). In French, German and Spanish (LANG): the settings, a step of the first
# lesson and the first campaign map in one run, and a local match from the command line, each match
# left through the pause menu, each run 0.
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
    # Lines without their frame numbers, numbered here: the walks are long.
    numbered() { awk '{ print "frame " NR " " $0 }'; }
    to_menu='wait screen 0\nkey down Space\nkey up Space\nwait screen 1\n'
    click='button down left\nbutton up left\n'
    leave_match="key down Escape\nkey up Escape\nwait screen 13\npointer clip btnLeave\n${click}pointer clip btnRight\n$click"
    # The settings, then lesson 0 from the tutorial's list: its two pages, then its task (pointing
    # at each of the learner's four tiles) brings the next page. The first page opens a moment
    # after the learner's turn begins, so the turn is waited for only once the pages are read.
    lesson="${to_menu}pointer clip btnSettings\n${click}wait screen 9\nkey down Escape\nkey up Escape\n"
    lesson+="wait screen 1\npointer clip btnTutorial\n${click}wait screen 17\npointer clip btnIntroduction\n$click"
    lesson+="wait screen 18\npointer clip btnContinue\n${click}wait screen 18\npointer clip btnContinue\n$click"
    lesson+='wait turn\npointer tile 47\nwait idle\npointer tile 48\nwait idle\npointer tile 58\nwait idle\n'
    lesson+="pointer tile 59\nwait screen 18\npointer clip btnContinue\n${click}wait turn\n$leave_match"
    # Back on the main menu (once the save of the match's exit has gone): the first map of the first
    # faction's campaign, from its story page into the match and out.
    campaign="wait screen 1\npointer clip btnSinglePlayer\n${click}wait screen 14\npointer clip btnLeft\n$click"
    campaign+="pointer clip map1\n${click}wait screen 15\npointer clip btnContinue\n${click}wait turn\n$leave_match"
    campaign+='wait screen 1\nkey down Escape\nkey up Escape\n'
    # A match from the command line has no menu to come back to: its own run.
    leave="wait turn\n$leave_match"
    for language in fr_FR de_DE es_ES; do
        rm -rf "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
        LANG=$language.UTF-8 expect 0 "" "$(printf '%b' "$lesson$campaign" | numbered)\n"
        LANG=$language.UTF-8 expect 0 "" "$(printf '%b' "$leave" | numbered)\n" --match level=0 seats=human,ai0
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
frame 42 wait screen 15 within 180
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
