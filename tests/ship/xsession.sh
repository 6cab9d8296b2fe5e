# Sourced by the tests that need an X display: starts Xvfb on a free display and stops it, and
# every process started with `background`, when the test ends.
children=""
stop_all() {
    for pid in $children; do kill "$pid" 2>/dev/null || true; done
    [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
    [ -z "${xvfb_log:-}" ] || rm -f "$xvfb_log"
}
trap stop_all EXIT

fail() {
    echo "FAIL: $*" >&2
    # A display that went away is told with what its server last said.
    if [ -n "${xvfb_pid:-}" ] && ! kill -0 "$xvfb_pid" 2>/dev/null; then
        echo "The X server (process $xvfb_pid) has ended; its last words:" >&2
        tail -n 20 "$xvfb_log" >&2 || true
    fi
    exit 1
}

start_x() {
    local fifo
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    xvfb_log=$(mktemp -p /tmp tarvelle-xvfb.XXXXXX) # not in a TMPDIR the test watches
    # -noreset: a server left without clients resets, and refuses whoever connects meanwhile
    # (a program started right after the last one ended could not reach the display).
    Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp -noreset 3>"$fifo" >"$xvfb_log" 2>&1 &
    xvfb_pid=$!
    read -r display <"$fifo" || fail "Xvfb did not start"
    rm -f "$fifo"
    export DISPLAY=":$display"
}

# The id of the visible window whose title is exactly $1, waiting up to 20 s for it.
window_titled() {
    local tries=0 id
    while [ $tries -lt 100 ]; do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.2
        tries=$((tries + 1))
    done
    return 1
}

# Waits up to 20 s until no visible window has the title $1.
window_gone() {
    local tries=0
    while xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; do
        [ $tries -lt 100 ] || return 1
        sleep 0.2
        tries=$((tries + 1))
    done
}
