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

source "$here/bench/window_clock.sh"
start_xvfb "$tmp"

programs=("marrowscope:$build/marrowscope")
command -v okteta >/dev/null && programs+=("okteta:okteta")
command -v ghex >/dev/null && programs+=("ghex:ghex")

settle_ms="${SETTLE_MS:-250}"

time_one() { time_window "big$mib" "$obj" "$@"; }

declare -A shown painted
for ((r = 0; r < runs; ++r)); do
    for p in "${programs[@]}"; do
        name="${p%%:*}"
        read -r s t _ < <(time_one ${p#*:})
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
