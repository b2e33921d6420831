#!/usr/bin/env bash
# Runs a test that draws on an X display with that display to itself.
# Usage: with-display.sh <lock folder> <command...>
# scripts/test starts one Xvfb per job and lists them in VELLMOOR_DISPLAYS; a test takes the first
# one no other test holds, and otherwise waits its turn on the first. Without that list the tests
# take turns on $DISPLAY; without a display the command runs as it is (image tests then skip).
set -u
locks=$1
shift
displays=${VELLMOOR_DISPLAYS:-${DISPLAY:-}}
[ -n "$displays" ] || exec "$@"
mkdir -p "$locks"
# The lock is held by the open descriptor, which the test inherits: it ends with the test.
for display in $displays; do
    exec 9>"$locks/display${display//[^0-9]/_}.lock"
    if flock -n 9; then
        export DISPLAY=$display
        exec "$@"
    fi
    exec 9>&-
done
display=${displays%% *}
exec 9>"$locks/display${display//[^0-9]/_}.lock"
flock 9
export DISPLAY=$display
exec "$@"
