#!/usr/bin/env bash
# The libraries of bench/make_bench_archives.py (an import library of 20,000 members, a static
# library of 1 GiB with 100,000 members) opened in the window, each start a fresh process on one
# X server, beside `llvm-readobj --file-headers` of the same library in turns in the same run:
# - "shown" and "painted" as bench/open_vs_peers.sh takes them (the window titled with the file's
#   name mapped; its contents first as they then stay for SETTLE_MS), medians over RUNS;
#   goal: painted <= 0.25 x llvm-readobj;
# - the window's peak resident memory when it has painted (VmHWM), and that of the viewer
#   drawing the library with "Members" open and a member in the middle picked (--screenshot,
#   /usr/bin/time); goal: each <= file + 80 MiB.
# The libraries are made once into BUILD_DIR/bench/archives and kept there.
# Usage: bench/archive_open.sh [BUILD_DIR [RUNS]]   (defaults: build/, 5; SETTLE_MS=250)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
runs="${2:-5}"
readobj="$(command -v llvm-readobj || command -v llvm-readobj-14)"
mapfile -t libraries < <("$here/bench/make_bench_archives.py" "$build/bench/archives")
tmp="$(mktemp -d)"
cleanup() { [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$tmp"; }
trap cleanup EXIT

source "$here/bench/window_clock.sh"
start_xvfb "$tmp"
settle_ms="${SETTLE_MS:-250}"

time_open() { time_window "$(basename "$1")" "$1" "$build/marrowscope"; }

time_readobj() {
    local start end
    start=$(date +%s%N)
    "$readobj" --file-headers "$1" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    echo $(( (end - start) / 1000000 ))
}

median() { tr ' ' '\n' | grep . | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
printf '%-12s %10s %9s %10s %11s %18s %9s %14s %10s\n' library MiB "shown ms" "painted ms" "readobj ms" \
    "ratio (goal<=0.25)" "peak MiB" "member peak MiB" "budget MiB"
for lib in "${libraries[@]}"; do
    cat "$lib" >/dev/null  # in the page cache, for every program alike
    shown="" painted="" theirs="" peaks=""
    for ((r = 0; r < runs; ++r)); do
        read -r s p k < <(time_open "$lib")
        shown+="$s " painted+="$p " peaks+="$k "
        theirs+="$(time_readobj "$lib") "
    done
    # The viewer with the middle member's tree open and picked; "-" when it cannot draw that
    # node (an archive opened as something else has no "Members").
    members="$(llvm-ar t "$lib" 2>/dev/null | wc -l)" || members=0
    middle="$(llvm-ar t "$lib" 2>/dev/null | sed -n "$((members / 2 + 1))p")" || middle=""
    member_peak=-
    if /usr/bin/time -f '%M' -o "$tmp/time" "$build/marrowscope-viewer" --screenshot "$tmp/shot.png" "$lib" \
        "Members>$middle" >/dev/null 2>"$tmp/err"; then
        member_peak=$(awk '{ printf "%.0f", $1 / 1024 }' "$tmp/time")
    fi
    bytes=$(stat -c %s "$lib")
    s=$(echo "$shown" | median) p=$(echo "$painted" | median) t=$(echo "$theirs" | median)
    k=$(echo "$peaks" | tr ' ' '\n' | sort -n | tail -1)
    awk -v name="$(basename "$lib")" -v bytes="$bytes" -v s="$s" -v p="$p" -v t="$t" -v k="$k" -v m="$member_peak" 'BEGIN {
        mib = bytes / 1048576
        printf "%-12s %10.1f %9d %10d %11d %18.3f %9.0f %14s %10.0f\n", name, mib, s, p, t, p / t, k / 1024, m, mib + 80 }'
    echo "  painted (ms): $painted; llvm-readobj (ms): $theirs"
    [ "$member_peak" != - ] || echo "  member peak: --screenshot \"Members>$middle\" failed: $(head -c 200 "$tmp/err" | tr '\n' ' ')"
done
