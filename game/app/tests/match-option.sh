#!/usr/bin/env bash
# A --match value that does not read ends the game at once with the usage on standard error and
# status 2, before a window or the instance guard. Usage: match-option.sh <vellmoor binary>
set -uo pipefail
game=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
for args in "--match level=x seats=ai1,ai1" "--match level=1 seats=ai3,ai1" "--match level=1" "level=2 seats=ai1,ai1" \
    "--match level=1 seats=ai1,ai1 fixed=2"; do
    # shellcheck disable=SC2086
    "$game" $args >"$work/out" 2>"$work/err"
    status=$?
    if [ "$status" -ne 2 ] || ! grep -q '^usage: vellmoor' "$work/err"; then
        echo "FAIL: '$args' ended with $status"
        cat "$work/err"
        exit 1
    fi
done
echo "ok"
