#!/usr/bin/env bash
# A --match value that does not read ends the game at once with the usage on standard error and
# status 2, before a window or the instance guard. Usage: match-option.sh <vellmoor binary>
# The cases run side by side and each is waited for until it ends: a sanitised start is slow on a
# busy machine, and a case that never ended would still be stopped by ctest's own limit.
set -uo pipefail
game=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
cases=("--match level=x seats=ai1,ai1" "--match level=1 seats=ai3,ai1" "--match level=1" "level=2 seats=ai1,ai1"
    "--match level=1 seats=ai1,ai1 fixed=2")
pids=()
for i in "${!cases[@]}"; do
    # shellcheck disable=SC2086
    "$game" ${cases[$i]} >"$work/out$i" 2>"$work/err$i" &
    pids+=($!)
done
failed=0
for i in "${!cases[@]}"; do
    wait "${pids[$i]}"
    status=$?
    if [ "$status" -ne 2 ] || ! grep -q '^usage: vellmoor' "$work/err$i"; then
        echo "FAIL: '${cases[$i]}' ended with $status"
        cat "$work/err$i"
        failed=1
    fi
done
[ "$failed" -eq 0 ] && echo "ok"
exit "$failed"
