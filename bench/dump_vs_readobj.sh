#!/usr/bin/env bash
# Whole-process time of `marrowscope --dump` beside `llvm-readobj --file-headers --sections
# --symbols` on the same objects, in one run (hyperfine, medians), and the same dump through the
# viewer, which loads Qt before main. The ratio is marrowscope over llvm-readobj; lower is faster.
# Usage: bench/dump_vs_readobj.sh [BUILD_DIR [OBJECT...]]   (default: build/, the fixtures)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
shift || true
objects=("$@")
[ ${#objects[@]} -gt 0 ] || objects=("$here"/tests/fixtures/*.obj)
readobj="$(command -v llvm-readobj || command -v llvm-readobj-14)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

printf '%-20s %8s %14s %10s %20s %17s\n' object bytes "marrowscope ms" "readobj ms" "ratio (goal <= 0.3)" "viewer --dump ms"
for obj in "${objects[@]}"; do
    # A copy of each: the loader locks what it opens, and a viewer may be showing the fixture.
    copy="$tmp/$(basename "$obj")"
    cp "$obj" "$copy"
    hyperfine -N --style none --warmup 20 --min-runs 200 --export-csv "$tmp/r.csv" \
        "$build/marrowscope --dump $copy" \
        "$readobj --file-headers --sections --symbols $copy" \
        "$build/marrowscope-viewer --dump $copy" >/dev/null 2>&1
    # CSV columns: command,mean,stddev,median,...; rows in the order above.
    awk -F, -v name="$(basename "$obj")" -v bytes="$(stat -c %s "$obj")" '
        NR > 1 { median[NR - 1] = $4 * 1000 }
        END { printf "%-20s %8d %14.2f %10.2f %20.3f %17.2f\n", name, bytes, median[1], median[2],
                     median[1] / median[2], median[3] }' "$tmp/r.csv"
done
