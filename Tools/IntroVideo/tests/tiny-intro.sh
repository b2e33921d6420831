#!/usr/bin/env bash
# The whole tool on a display: a few small frames of the fly-over from the built root package, made
# twice; both runs must write the same bytes, and a stills request must leave its picture.
# Usage: tiny-intro.sh <vellmoor-intro> <root package> <source folder>
set -uo pipefail
tool=$1
package=$2
source=$3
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
run() {
    "$tool" --package "$package" --theme "$source/content/intro/intro_theme.jsonc" \
        --loudness "$source/content/sounds/loudness.jsonc" --out "$work/$1.ogv" \
        --width 160 --height 96 --frames 4 --stills "$work" --still-frames 3 >"$work/$1.log" 2>&1
}
for name in first second; do
    if ! run "$name"; then
        echo "FAIL: the $name run failed"
        cat "$work/$name.log"
        exit 1
    fi
done
if [ ! -s "$work/first.ogv" ] || [ ! -s "$work/intro_0003.png" ]; then
    echo "FAIL: no video or no still written"
    exit 1
fi
if ! cmp "$work/first.ogv" "$work/second.ogv"; then
    echo "FAIL: two runs wrote different bytes"
    exit 1
fi
echo "two runs, $(stat -c %s "$work/first.ogv") identical bytes"
