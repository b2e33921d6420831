#!/usr/bin/env bash
# What a game tells of a lobby service it cannot sign in to, and its sign-in once one answers. One
# game points at a service that has stopped (its port refuses), another at a running service with
# a key that is not the service's: each must say which on standard error within 10 s of its first
# frame. Then the service starts again on the first game's port, with the same key, and that game signs in
# without a restart.
# Usage: lobby-sign-in.sh <vellmoor binary> <vellmoor-lobbyd binary>
set -uo pipefail
source "$(dirname "$0")/online-processes.bash"
begin_online "$@"

# The first service's address and key, and then nothing listening there.
first_address=$address
first_key=$key
kill "$service_pid" && wait "$service_pid" 2>/dev/null
service_pid=
rm -f "$work/ready"
# A running service for the wrong key; its data folder is its own, so its key is another.
mv "$work/service" "$work/first-service"
start_service

# launch NAME ADDRESS KEY: the game on the splash, its start time in NAME.start.
launch() {
    local name=$1 home=$work/$1
    mkdir -m 700 -p "$home/run"
    printf 'frame 1 wait screen 1 within 86400\n' >"$work/$name.script"
    date +%s.%N >"$work/$name.start"
    XDG_RUNTIME_DIR=$home/run XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data \
        "$game" -Fullscreen=0 -ScreenWidth=320 -ScreenHeight=240 --input="$work/$name.script" \
        --lobby="$2" --lobbykey="$3" > >(stamped >"$home/out.log") 2> >(stamped >"$home/err.log") &
    game_pids+=($!)
}

# said NAME TEXT: the game's first line holding TEXT, stamped; empty when none yet.
said() { grep -m1 -F "$2" "$work/$1/err.log" 2>/dev/null; }

# within_ten NAME TEXT: the line came, and within 10 s of the game's first frame (its log-on
# starts there; the boot before it takes seconds more on a loaded machine).
within_ten() {
    local line stamp start frame
    if ! await 120 said "$1" "$2"; then
        echo "FAIL: $1 never said \"$2\""
        report "$1"
        exit 1
    fi
    line=$(said "$1" "$2")
    stamp=${line%% *}
    start=$(cat "$work/$1.start")
    frame=$(said "$1" "First frame presented.")
    frame=${frame%% *}
    echo "$1: $(awk -v a="$stamp" -v b="$start" -v f="${frame:-$start}" \
        'BEGIN { printf "%.1f s from its start, %.1f s from its first frame", a - b, a - f }'): ${line#* }"
    if ! awk -v a="$stamp" -v f="${frame:-$start}" 'BEGIN { exit !(a - f <= 10) }'; then
        echo "FAIL: $1 took more than 10 s"
        exit 1
    fi
}

launch absent "$first_address" "$first_key"
launch wrongkey "$address" "$first_key"
within_ten absent "cannot be reached"
within_ten wrongkey "does not hold the key"
if [ "$(grep -c 'vellmoor: the lobby service' "$work/absent/err.log")" -ne 1 ]; then
    echo "FAIL: the absent service was reported more than once"
    report absent
    exit 1
fi

# The first service again, on its port and with its key: found by the running game.
"$service" --listen "$first_address" --data "$work/first-service" >/dev/null 2>"$work/first-service.log" &
first_pid=$!
trap 'kill "$first_pid" 2>/dev/null; wait "$first_pid" 2>/dev/null; cleanup' EXIT
if ! await 120 said absent "logged on to the lobby service"; then
    echo "FAIL: the game did not sign in to the service started after it"
    report absent
    exit 1
fi
echo "absent: $(said absent "logged on to the lobby service" | cut -d' ' -f2-)"
echo "PASS"
