#!/usr/bin/env bash
# Time from start to the first painted window with the file open, for a 512 MiB object, in one
# run on one X server: marrowscope beside the desktop hex editors okteta and ghex (each only where
# it is installed). Two moments are taken for each start: "shown", when the window titled with the
# file's name is mapped; and "painted", when that window's contents first look as they then stay
# (unchanged for SETTLE_MS), which is when a user sees the file, however early a program maps
# its window. Each program runs RUNS times, in turns, with the file in the page cache; medians.
# Usage: bench/open_vs_peers.sh [BUILD_DIR [MIB [RUNS]]]   (defaults: build/, 512, 5; SETTLE_MS=250)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
mib="${2:-512}"
runs="${3:-5}"
tmp="$(mktemp -d)"
cleanup() { [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$tmp"; }
trap cleanup EXIT

# A real object with the rest of the size as trailing data: every program reads every byte.
obj="$tmp/big$mib.obj"
cp "$here/tests/fixtures/sample.obj" "$obj"
truncate -s "${mib}M" "$obj"
cat "$obj" >/dev/null

display=":$((100 + RANDOM % 800))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY="$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
export HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

programs=("marrowscope:$build/marrowscope")
command -v okteta >/dev/null && programs+=("okteta:okteta")
command -v ghex >/dev/null && programs+=("ghex:ghex")

settle_ms="${SETTLE_MS:-250}"

# "shown painted" milliseconds from exec: the mapped window whose title names the file, and the
# first look at its contents of the run of looks that stayed the same for settle_ms.
time_one() {
    local start now look pid win="" hash last="" since=0 shown=0 painted=0
    start=$(date +%s%N)
    "$@" "$obj" >/dev/null 2>&1 &
    pid=$!
    local deadline=$((start + 60000000000))
    # Polled every few milliseconds (xdotool's own --sync waits half a second between looks).
    while now=$(date +%s%N) && [ "$now" -lt "$deadline" ]; do
        if [ -z "$win" ]; then
            win=$(xdotool search --onlyvisible --name "big$mib" 2>/dev/null | head -1) || true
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
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
    [ "$painted" -gt 0 ] || painted=$now
    [ "$shown" -gt 0 ] || shown=$now
    echo "$(( (shown - start) / 1000000 )) $(( (painted - start) / 1000000 ))"
}

declare -A shown painted
for ((r = 0; r < runs; ++r)); do
    for p in "${programs[@]}"; do
        name="${p%%:*}"
        read -r s t < <(time_one ${p#*:})
        shown[$name]+="$s "
        painted[$name]+="$t "
    done
done
median() { tr ' ' '\n' | grep . | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
printf '%-12s %10s %10s   %s\n' program "shown ms" "painted ms" "runs, painted (ms)"
for p in "${programs[@]}"; do
    name="${p%%:*}"
    printf '%-12s %10s %10s   %s\n' "$name" "$(echo "${shown[$name]}" | median)" "$(echo "${painted[$name]}" | median)" \
        "${painted[$name]}"
done
