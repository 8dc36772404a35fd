#!/usr/bin/env bash
# Whole-process time of `marrowscope --dump` beside `llvm-readobj --file-headers --sections
# --symbols --relocations` on the libraries of bench/make_bench_archives.py (an import library of
# 20,000 members, a static library of 1 GiB with 100,000 members), in one run (hyperfine,
# medians; output to /dev/null), and each one's peak resident memory (/usr/bin/time). The ratio
# is marrowscope over llvm-readobj; goals: ratio <= 0.5, the dump's peak <= file + 80 MiB.
# The libraries are made once into BUILD_DIR/bench/archives and kept there.
# Usage: bench/archive_dump_vs_readobj.sh [BUILD_DIR [RUNS]]   (defaults: build/, 5)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
runs="${2:-5}"
readobj="$(command -v llvm-readobj || command -v llvm-readobj-14)"
mapfile -t libraries < <("$here/bench/make_bench_archives.py" "$build/bench/archives")
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

peak_mib() {  # COMMAND...: its peak resident memory in MiB
    /usr/bin/time -f '%M' -o "$tmp/time" "$@" >/dev/null 2>&1 || true
    awk '{ printf "%.0f", $1 / 1024 }' "$tmp/time"
}

printf '%-12s %8s %14s %10s %19s %13s %11s %10s\n' library MiB "marrowscope ms" "readobj ms" "ratio (goal<=0.5)" \
    "dump peak MiB" "readobj MiB" "budget MiB"
for lib in "${libraries[@]}"; do
    cat "$lib" >/dev/null
    hyperfine -N --style none --warmup 1 --runs "$runs" --export-csv "$tmp/r.csv" \
        "$build/marrowscope --dump $lib" \
        "$readobj --file-headers --sections --symbols --relocations $lib" >/dev/null 2>&1
    ours=$(peak_mib "$build/marrowscope" --dump "$lib")
    theirs=$(peak_mib "$readobj" --file-headers --sections --symbols --relocations "$lib")
    # CSV columns: command,mean,stddev,median,...; rows in the order above.
    awk -F, -v name="$(basename "$lib")" -v bytes="$(stat -c %s "$lib")" -v ours="$ours" -v theirs="$theirs" '
        NR > 1 { median[NR - 1] = $4 * 1000 }
        END { mib = bytes / 1048576
              printf "%-12s %8.1f %14.0f %10.0f %19.3f %13d %11d %10.0f\n", name, mib, median[1], median[2],
                     median[1] / median[2], ours, theirs, mib + 80 }' "$tmp/r.csv"
done
