#!/usr/bin/env bash
# Installs the built game into a temporary prefix (DESTDIR) and checks what lands there: the
# programs, the data without the content build's steps on the way, the desktop entry, icons,
# metainfo and the lobby service's unit; that no installed file names the build or source tree;
# and that the installed programs run from there, the game up to its main menu and out with 0.
# Usage: installed-game.sh <build tree> <source tree>
set -euo pipefail
build=$(cd "$1" && pwd) source=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
DESTDIR=$work/root cmake --install "$build" --prefix /usr >"$work/install.log" || { cat "$work/install.log"; fail "install"; }
root=$work/root/usr

for file in bin/vellmoor bin/vellmoor-sim bin/vellmoor-lobbyd share/vellmoor/KZRGame.OstrinResourcePC_Linux \
    share/vellmoor/Audio/sounds_1d.bank share/vellmoor/Movies/menu/menu.gfx share/vellmoor/Movies/fonts_en/Lato-licence.txt \
    share/applications/org.vellmoor.Vellmoor.desktop share/metainfo/org.vellmoor.Vellmoor.metainfo.xml \
    share/icons/hicolor/scalable/apps/org.vellmoor.Vellmoor.svg lib/systemd/system/vellmoor-lobbyd.service; do
    [ -s "$root/$file" ] || fail "$file is not installed"
done
# Each icon is a PNG of its folder's size (the width and height of its header).
for size in 16 24 32 48 64 128 256 512; do
    icon=$root/share/icons/hicolor/${size}x${size}/apps/org.vellmoor.Vellmoor.png
    [ -s "$icon" ] || fail "no ${size}x${size} icon"
    read -r width height < <(od -An -tu1 -j16 -N8 "$icon" | awk '{ print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }')
    [ "$width $height" = "$size $size" ] || fail "the ${size}x${size} icon is ${width}x${height}"
done
[ ! -e "$root/share/vellmoor/sources" ] && [ ! -e "$root/share/vellmoor/sounds" ] || fail "the content build's intermediate files are installed"
if found=$(grep -rlF -e "$build" -e "$source" "$work/root"); then
    fail "installed files name the build or source tree: $found"
fi
grep -qx "ExecStart=/usr/bin/vellmoor-lobbyd .*" "$root/lib/systemd/system/vellmoor-lobbyd.service" || fail "the unit does not start the installed service"

# The programs run from the prefix, with a home of their own and nothing of the build tree on their way.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
cd "$work"
timeout 120 "$root/bin/vellmoor-sim" --level 0 --ai 0,0 --max-turns 2 >"$work/sim.out" 2>"$work/sim.err" || { cat "$work/sim.err"; fail "the installed match runner"; }
grep -q '"winner":' "$work/sim.out" || fail "the installed match runner played no match"

if [ -z "${DISPLAY:-}" ]; then
    [ "${VELLMOOR_IMAGE_TESTS:-}" != required ] || fail "no display to start the installed game on"
    echo "skipped the installed game's start: no display"
    exit 0
fi
# Space past the splash once it reads keys, Escape on the main menu.
# The command line turns every "-" into a blank, so the script's name has none.
cat >"$work/tomenu.txt" <<'SCRIPT'
frame 1 wait screen 0
frame 6 key down Space
frame 7 key up Space
frame 8 wait screen 1
frame 9 key down Escape
frame 10 key up Escape
SCRIPT
status=0
timeout 120 "$root/bin/vellmoor" --input="$work/tomenu.txt" >"$work/game.out" 2>"$work/game.err" || status=$?
[ "$status" -eq 0 ] || { tail -20 "$work/game.err"; fail "the installed game ended with $status"; }
echo "ok"
