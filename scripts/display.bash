# Sourced by scripts/test and scripts/update-goldens: starts one Xvfb on a free display for the image
# tests, exports DISPLAY and stops the server when the calling script exits.
start_display() {
    local fd_file
    fd_file=$(mktemp)
    # -noreset: the server would otherwise reset whenever its last client leaves, refusing the next
    # test's connection while it does.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fd_file" >/dev/null 2>&1 &
    XVFB_PID=$!
    trap 'kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null || true' EXIT
    local tries=0
    while [ ! -s "$fd_file" ]; do
        tries=$((tries + 1))
        if [ "$tries" -gt 100 ] || ! kill -0 "$XVFB_PID" 2>/dev/null; then
            echo "display: Xvfb did not start" >&2
            exit 1
        fi
        sleep 0.1
    done
    export DISPLAY=":$(head -n 1 "$fd_file")"
    rm -f "$fd_file"
    # Image tests must run here, never be skipped for want of a display.
    export VELLMOOR_IMAGE_TESTS=required
}
