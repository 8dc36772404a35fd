#!/usr/bin/env bash
# Time from start to the shown window with the file open, for a 512 MiB object, in one run on one
# X server: marrowscope beside the desktop hex editors okteta and ghex (each only where it is
# installed). "Shown" is the moment the window titled with the file's name is mapped, as a user
# sees it; each program runs RUNS times, in turns, with the file in the page cache; medians.
# Usage: bench/open_vs_peers.sh [BUILD_DIR [MIB [RUNS]]]   (defaults: build/, 512, 5)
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

# Milliseconds from exec to the mapped window whose title names the file.
time_one() {
    local start end pid
    start=$(date +%s%N)
    "$@" "$obj" >/dev/null 2>&1 &
    pid=$!
    # Polled every few milliseconds (xdotool's own --sync waits half a second between looks).
    local deadline=$((start + 60000000000))
    until xdotool search --onlyvisible --name "big$mib" >/dev/null 2>&1; do
        [ "$(date +%s%N)" -lt "$deadline" ] || break
        sleep 0.005
    done
    end=$(date +%s%N)
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
    echo $(( (end - start) / 1000000 ))
}

declare -A times
for ((r = 0; r < runs; ++r)); do
    for p in "${programs[@]}"; do
        name="${p%%:*}"
        times[$name]+="$(time_one ${p#*:}) "
    done
done
median() { tr ' ' '\n' | grep . | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
printf '%-12s %10s   %s\n' program "median ms" "runs (ms)"
for p in "${programs[@]}"; do
    name="${p%%:*}"
    printf '%-12s %10s   %s\n' "$name" "$(echo "${times[$name]}" | median)" "${times[$name]}"
done
