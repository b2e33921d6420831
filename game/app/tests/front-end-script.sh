#!/usr/bin/env bash
# Input scripts driving the game's process on a display: the README's walk through the menus ends
# with Escape on the main menu and status 0; a clip no interface has and a script that ends while a
# match waits for its player each end with their line and status 2 (the bounds of waits are the
# script reader's tests'). In French, German and Spanish (LANG): the settings, a step of the first
# lesson and the first campaign map in one run, and a local match from the command line, each match
# left through the pause menu, each run 0.
# A new profile's first campaign map won, its story and results read, and back to the campaign: 0.
# A profile with every campaign map open: the first Pirate map opens on its own intro and, lost,
# shows only its results; winning the last map ends on the credits; and a win whose results show
# each set of notices in turn: 0.
# A key pressed as soon as the splash shows opens the main menu, in each of several new profiles'
# first starts (VELLMOOR_SPLASH_STARTS, 3 by default): 0.
# Usage: front-end-script.sh <vellmoor binary> walk|unknown-clip|languages|campaign|campaign-unlocked|splash-key
#        [vellmoor-campaign-progress binary]
set -uo pipefail
game=$1
part=$2
progress=${3:-}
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

# Script lines without their frame numbers, numbered here: the walks are long.
numbered() { awk '{ print "frame " NR " " $0 }'; }
# The debug menu over the board. With the pointer on the HUD no tile has the focus and the tile
# items are passed over: "Kill player: 0" (the player himself) is two steps down, "Kill all other
# players" three.
debug_kill() {
    printf 'pointer clip btnEndTurn\nkey down F11\nkey up F11\nwait idle\n'
    printf 'key down Down\nkey up Down\n%.0s' $(seq "$1")
    printf 'key down Enter\nkey up Enter'
}
kill_self=$(debug_kill 2)
kill_others=$(debug_kill 3)
# The campaign walks: from the splash to the campaign's maps, back from a page to the main menu
# and out, and (won FACTION MAP) a won map's outro and results, read and left.
to_campaign='wait screen 0
key down Space
key up Space
wait screen 1
pointer clip btnSinglePlayer
button down left
button up left
wait screen 14'
quit='key down Escape
key up Escape
wait screen 1
key down Escape'
won() {
    cat <<SCRIPT
wait screen 15 within 60
wait frame storyPopup $1Outtro
wait text storyPopup.txtStory "Campaign_$1Outro_$2"
pointer clip btnContinue
button down left
button up left
wait text campaignResults.txtNow "\$6/6  (+6)" within 10
pointer clip btnContinue
button down left
button up left
SCRIPT
}

case "$part" in
splash-key)
    # A new player presses a key as soon as the splash shows, while the progress is still being
    # read and written: that key opens the main menu, start after start.
    press='wait frame _root Splash within 120\nkey down Space\nkey up Space\nwait screen 1 within 30\n'
    press+='key down Escape\nkey up Escape\n'
    for ((start = 1; start <= ${VELLMOOR_SPLASH_STARTS:-3}; start++)); do
        rm -rf "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
        expect 0 "" "$(printf '%b' "$press" | numbered)\n"
    done
    ;;
walk)
    # The README's example, as written there.
    expect 0 "" "$(sed -n '/^    # menu-walk$/,/^$/s/^    //p' "$(dirname "$0")/../../../README.md")"
    expect 2 "the input script ended with the match unfinished" 'frame 1 wait turn\n' --match level=0 seats=human,ai0
    ;;
languages)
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
    # A new profile wins the first campaign map. Its one notice (a first win earns no achievement
    # or title) shows over the results and has gone before the outro; the results page counts the
    # win, and the campaign comes back with the second map open, which waits for the match's save
    # before it reads the Escape that leaves it.
    expect 0 "" "$(numbered <<SCRIPT
$to_campaign
pointer clip btnLeft
button down left
button up left
pointer clip map1
button down left
button up left
wait screen 15
wait frame storyPopup FreemenIntro
wait text storyPopup.txtStory "Campaign_FreemenIntro_1"
pointer clip btnContinue
button down left
button up left
wait turn
$kill_others
wait text frmLargeCustomDialog.txt "\$New map unlocked!\\\\n\\\\nHourglass" within 180
$(won Freemen 1)
wait screen 14
wait frame maps.map2.tooltip Unlocked
wait frame maps.map3.tooltip Locked
pointer clip map2
$quit
SCRIPT
)\n" --debug
    ;;
campaign-unlocked)
    # A profile with every map open: its first start's progress file, given the points of maps 0
    # to 22 but 6 by the game's own save code. The first Pirate map opens on its own intro and, lost,
    # shows only the results page, no outro, back to the campaign on the first Continue; the last
    # map, won with every Empire map held, brings the Emperor title's notice, which has gone before
    # the outro, and ends on the credits.
    expect 0 "" 'frame 1 wait screen 0\nframe 6 key down Space\nframe 7 key up Space\nframe 8 wait screen 1\nframe 9 key down Escape\n'
    # shellcheck disable=SC2046
    "$progress" "$XDG_DATA_HOME"/vellmoor/*/auto.sav 6 $(seq 0 5) $(seq 7 22) || failed=1
    expect 0 "" "$(numbered <<SCRIPT
$to_campaign
wait frame maps.map24.tooltip Unlocked
pointer clip btnPrevious
button down left
button up left
pointer clip btnPrevious
button down left
button up left
pointer clip map7
button down left
button up left
wait screen 15
wait frame storyPopup PirateIntro
wait text storyPopup.txtStory "Campaign_PirateIntro_1"
pointer clip btnContinue
button down left
button up left
wait turn
$kill_self
wait screen 15 within 180
wait text campaignResults.txtNow "\$0/6  (+0)" within 10
pointer clip btnContinue
button down left
button up left
wait screen 14
pointer clip btnNext
button down left
button up left
pointer clip btnNext
button down left
button up left
pointer clip map24
button down left
button up left
wait screen 15
wait frame storyPopup EmpireIntro
pointer clip btnContinue
button down left
button up left
wait turn
$kill_others
wait text frmLargeCustomDialog.txt "\$New title unlocked!\\\\n\\\\nEmperor" within 180
$(won Empire 6)
wait screen 10
$quit
SCRIPT
)\n" --debug
    # The five sets of notices in one results screen. A new profile holding the first five maps,
    # seven titles and every achievement but the one for nine titles, with Ridge's and Lagoon's
    # levels still shut, wins the sixth map: the new maps Long Ridge and Blue Lagoon; no
    # achievement yet; the titles Chief (every first-faction map held) and Navigator (every
    # four-player level open, once the new maps are); the nine titles' achievement, which no notice
    # shows; then Medallist (every achievement). Each text in turn, each set's once the set before
    # has gone; then the outro and results.
    rm -rf "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
    expect 0 "" 'frame 1 wait screen 0\nframe 6 key down Space\nframe 7 key up Space\nframe 8 wait screen 1\nframe 9 key down Escape\n'
    # shellcheck disable=SC2046
    "$progress" "$XDG_DATA_HOME"/vellmoor/*/auto.sav 6 $(seq 0 4) --locked 6 7 --titles $(seq 0 6) \
        --achievements 0 1 2 3 $(seq 5 11) || failed=1
    expect 0 "" "$(numbered <<SCRIPT
$to_campaign
pointer clip btnPrevious
button down left
button up left
pointer clip map6
button down left
button up left
wait screen 15
wait frame storyPopup FreemenIntro
wait text storyPopup.txtStory "Campaign_FreemenIntro_6"
pointer clip btnContinue
button down left
button up left
wait turn
$kill_others
wait text frmLargeCustomDialog.txt "\$New map unlocked!\\\\n\\\\nLong Ridge" within 180
wait text frmLargeCustomDialog.txt "\$New map unlocked!\\\\n\\\\nBlue Lagoon" within 10
wait text frmLargeCustomDialog.txt "\$New title unlocked!\\\\n\\\\nChief" within 10
wait text frmLargeCustomDialog.txt "\$New title unlocked!\\\\n\\\\nNavigator" within 10
wait text frmLargeCustomDialog.txt "\$New title unlocked!\\\\n\\\\nMedallist" within 10
$(won Freemen 6)
wait screen 14
wait frame maps.map7.tooltip Unlocked
$quit
SCRIPT
)\n" --debug
    ;;
unknown-clip)
    expect 2 "script:2: no interface has a clip btnNowhere" 'frame 1 wait screen 0\nframe 2 pointer clip btnNowhere\n'
    ;;
*)
    echo "usage: front-end-script.sh <vellmoor binary> walk|unknown-clip|languages|campaign|campaign-unlocked [progress tool]"
    exit 1
    ;;
esac
exit $failed
