# Sourced by the window benchmarks.
#
# start_xvfb SCRATCH: an X server of our own on $DISPLAY (its pid in xvfb_pid, for the caller's
# clean-up), and a home and runtime folder under SCRATCH, so that no desktop setting of the
# user's counts.
start_xvfb() {
    local display=":$((100 + RANDOM % 800))"
    Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY="$display"
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    export HOME="$1/home" XDG_RUNTIME_DIR="$1/run"
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
}

# time_window TITLE FILE COMMAND...: runs COMMAND FILE in the
# background on $DISPLAY and prints "shown painted peak": milliseconds from exec until the
# visible window whose title holds TITLE is mapped ("shown"), and until its contents first look
# as they then stay for settle_ms ("painted", which is when a user sees the file, however early
# a program maps its window); and the process's high-water mark in KiB once painted (VmHWM).
# Polled every few milliseconds (xdotool's own --sync waits half a second between looks).
time_window() {
    local title="$1" file="$2" start now look pid win="" hash last="" since=0 shown=0 painted=0 peak=0
    shift 2
    start=$(date +%s%N)
    "$@" "$file" >/dev/null 2>&1 &
    pid=$!
    local deadline=$((start + 120000000000))
    while now=$(date +%s%N) && [ "$now" -lt "$deadline" ]; do
        if [ -z "$win" ]; then
            win=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -1) || true
            if [ -z "$win" ]; then
                sleep 0.005
                continue
            fi
            shown=$(date +%s%N)
        fi
        look=$(date +%s%N)
        hash=$(xwd -silent -id "$win" 2>/dev/null | md5sum) || true
        now=$(date +%s%N)
        if [ "$hash" != "$last" ]; then
            last=$hash
            since=$look
        elif [ $((now - since)) -ge $((settle_ms * 1000000)) ]; then
            painted=$since
            break
        fi
    done
    peak=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$pid/status" 2>/dev/null || echo 0)
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
    [ "$painted" -gt 0 ] || painted=$now
    [ "$shown" -gt 0 ] || shown=$now
    echo "$(( (shown - start) / 1000000 )) $(( (painted - start) / 1000000 )) ${peak:-0}"
}
