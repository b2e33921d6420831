# Sourced by scripts/test and scripts/update-goldens: starts Xvfb servers on free displays for the
# image tests (one unless a count is given), exports DISPLAY (the first) and VELLMOOR_DISPLAYS (all
# of them, for the tests' launcher cmake/with-display.sh) and stops the servers when the calling
# script exits.
start_display() {
    local count=${1:-1} fd_file pid tries i
    XVFB_PIDS=()
    trap 'kill "${XVFB_PIDS[@]}" 2>/dev/null; wait "${XVFB_PIDS[@]}" 2>/dev/null || true' EXIT
    VELLMOOR_DISPLAYS=""
    for ((i = 0; i < count; i++)); do
        fd_file=$(mktemp)
        # -noreset: the server would otherwise reset whenever its last client leaves, refusing the
        # next test's connection while it does.
        Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fd_file" >/dev/null 2>&1 &
        pid=$!
        XVFB_PIDS+=("$pid")
        tries=0
        while [ ! -s "$fd_file" ]; do
            tries=$((tries + 1))
            if [ "$tries" -gt 100 ] || ! kill -0 "$pid" 2>/dev/null; then
                echo "display: Xvfb did not start" >&2
                exit 1
            fi
            sleep 0.1
        done
        VELLMOOR_DISPLAYS="$VELLMOOR_DISPLAYS${VELLMOOR_DISPLAYS:+ }:$(head -n 1 "$fd_file")"
        rm -f "$fd_file"
    done
    export VELLMOOR_DISPLAYS
    export DISPLAY=${VELLMOOR_DISPLAYS%% *}
    # Image tests must run here, never be skipped for want of a display.
    export VELLMOOR_IMAGE_TESTS=required
}
