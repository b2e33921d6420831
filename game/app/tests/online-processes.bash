# Sourced by the process tests that put games on a lobby service of their own: the display check,
# the service on a port the system picks, games with homes of their own, and waits bounded by the
# games' lives. The caller sets game and service (binaries), by begin_online, before anything else.

# Status 77 (skipped) without a display, unless the run requires one.
require_display() {
    if [ -z "${DISPLAY:-}" ]; then
        if [ "${VELLMOOR_IMAGE_TESTS:-}" = required ]; then
            echo "a display is required but DISPLAY is not set"
            exit 1
        fi
        echo "no display: skipped"
        exit 77
    fi
}

work=$(mktemp -d)
service_pid=
game_pids=()
cleanup() {
    for pid in "${game_pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${game_pids[@]}"; do wait "$pid" 2>/dev/null; done
    [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
    [ -n "${KEEP_WORK:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT
# The graphics driver's own allocations read as leaks at exit (see front-end-script.sh).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# Sets address and key; its first line names both.
start_service() {
    mkfifo "$work/ready"
    "$service" --listen 127.0.0.1:0 --data "$work/service" >"$work/ready" 2>"$work/service.log" &
    service_pid=$!
    local word
    read -r word address key <"$work/ready"
    if [ "$word" != ready ] || [ -z "$key" ]; then
        echo "FAIL: the lobby service did not start"
        cat "$work/service.log"
        exit 1
    fi
}

# begin_online GAME SERVICE: the binaries, the display check and the service.
begin_online() {
    game=$1
    service=$2
    require_display
    start_service
}

# Lines without their frame numbers, numbered here.
numbered() { awk 'NF { print "frame " NR " " $0 }'; }
click='button down left
button up left'

# Each line with the time it came.
stamped() { while IFS= read -r line; do printf '%s %s\n' "$EPOCHREALTIME" "$line"; done; }

# start_game NAME [options]: the game in $work/NAME (its own configuration, data and runtime
# folders), its script $work/NAME.script, standard output and error stamped in out.log, err.log.
start_game() {
    local name=$1
    shift
    local home=$work/$name
    mkdir -m 700 -p "$home/run"
    XDG_RUNTIME_DIR=$home/run XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data \
        "$game" -Fullscreen=0 -ScreenWidth=320 -ScreenHeight=240 --input="$work/$name.script" \
        --lobby="$address" --lobbykey="$key" "$@" > >(stamped >"$home/out.log") 2> >(stamped >"$home/err.log") &
    game_pids+=($!)
}

# await SECONDS COMMAND...: until the command holds, while every game runs, for at most SECONDS.
await() {
    local bound=$1
    shift
    local deadline=$((SECONDS + bound))
    until "$@"; do
        for pid in "${game_pids[@]}"; do
            if ! kill -0 "$pid" 2>/dev/null; then
                return 1
            fi
        done
        [ "$SECONDS" -ge "$deadline" ] && return 1
        sleep 0.2
    done
}

# report NAME...: the service's counters and the named games' last lines.
report() {
    if [ -n "$service_pid" ]; then
        kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
        service_pid=
    fi
    tail -1 "$work/service.log"
    local name
    for name in "$@"; do
        echo "--- $name"
        grep -v "ALSA\|AL lib" "$work/$name/err.log" | tail -15
        tail -5 "$work/$name/out.log"
    done
}

# The host's walk from the splash to a two-seat room, its own faction the first and the second seat
# online, up to the room going online: script lines for numbered.
host_room_walk() {
    cat <<EOF
wait screen 0 within 600
key down Space
key up Space
wait screen 1 within 120
pointer clip btnCreateGame
$click
wait screen 2
pointer clip playerSlot1
$click
pointer clip frmPlayerSlots.playerSlot1.selectCharacter.character1
$click
pointer clip playerSlot2
$click
pointer clip frmPlayerSlots.playerSlot2.setPlayerType.btnOnlinePlayer
$click
wait online within 120
EOF
}

# The member takes the second faction and, once the room has it, readies: script lines for numbered.
member_ready() {
    cat <<EOF
pointer clip frmPlayerSlots.playerSlot2.selectCharacter.character2
$click
wait room within 120
pointer clip btnStart
$click
EOF
}

# The host's room id, from the "+connect_lobby" line on its standard error, handed to the member's
# running game by a second start, which ends. Either failing ends the run with both games' reports.
invite_member() {
    room_line() { grep -m1 '^[0-9.]* +connect_lobby ' "$work/host/err.log" >"$work/invite" 2>/dev/null; }
    if ! await 900 room_line; then
        echo "FAIL: the host's room did not go online"
        report host member
        exit 1
    fi
    local room home=$work/member status
    read -r _ _ room <"$work/invite"
    XDG_RUNTIME_DIR=$home/run XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data \
        timeout 120 "$game" +connect_lobby "$room" >"$home/second.log" 2>&1
    status=$?
    if [ "$status" -ne 0 ]; then
        echo "FAIL: the second start ended with status $status"
        cat "$home/second.log"
        report host member
        exit 1
    fi
}
