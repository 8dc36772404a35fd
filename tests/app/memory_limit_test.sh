#!/usr/bin/env bash
# Both programs under an address-space limit (prlimit --as) with a 200 MiB object: whatever the
# limit, each run ends with its result or with the out-of-memory message and status 1, never a
# crash (a signal), an abort or a hang.
# Usage: memory_limit_test.sh MARROWSCOPE FIXTURES_DIR
set -u
bin="$1"
fixtures="$2"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failed=0
# A real header and tables, then zeros: sparse, so it costs no disk and reads at once.
cp "$fixtures/sample.obj" "$tmp/big.obj"
truncate -s 200M "$tmp/big.obj"
export QT_QPA_PLATFORM=offscreen
oom="内存不足，无法读入文件"

# run LIMIT_MIB WHAT ARGS...: the status, with the output in $tmp/out and $tmp/err.
run() {
    local limit="$1"
    shift 2
    timeout 60 prlimit --as=$((limit << 20)) "$bin" "$@" >"$tmp/out" 2>"$tmp/err"
}

for limit in 64 128 192; do
    run "$limit" dump --dump "$tmp/big.obj"
    got=$?
    if [ "$got" -ne 1 ] || [ "$(cat "$tmp/err")" != "$oom" ] || [ -s "$tmp/out" ]; then
        echo "FAIL: --dump under ${limit} MiB: exit $got, stderr: $(head -c 300 "$tmp/err")"; failed=1
    fi
done
run 512 dump --dump "$tmp/big.obj" || { echo "FAIL: --dump under 512 MiB: exit $?"; failed=1; }
head -1 "$tmp/out" | grep -q "^COFF Header" || { echo "FAIL: --dump under 512 MiB wrote no tree"; failed=1; }
# The same bytes through a pipe, whose block grows as they come.
for limit in 64 128 192 512; do
    cat "$tmp/big.obj" | timeout 60 prlimit --as=$((limit << 20)) "$bin" --dump - >"$tmp/out" 2>"$tmp/err"
    got=$?
    if [ "$limit" -eq 512 ]; then
        [ "$got" -eq 0 ] && head -1 "$tmp/out" | grep -q "^COFF Header" || { echo "FAIL: --dump - under 512 MiB: exit $got"; failed=1; }
    elif [ "$got" -ne 1 ] || [ "$(cat "$tmp/err")" != "$oom" ] || [ -s "$tmp/out" ]; then
        echo "FAIL: --dump - under ${limit} MiB: exit $got, stderr: $(head -c 300 "$tmp/err")"; failed=1
    fi
done

# The window's toolkit needs about 120 MiB before any file; from below that to where the file fits
# with room to spare, the file, its read ahead, the window's own memory and the picture each
# meet the limit somewhere.
for limit in $(seq 96 24 800); do
    rm -f "$tmp/shot.png"
    run "$limit" screenshot --screenshot "$tmp/shot.png" "$tmp/big.obj"
    got=$?
    case "$got" in
        0)
            tail -c 8 "$tmp/shot.png" 2>/dev/null | grep -q "IEND" ||
                { echo "FAIL: --screenshot under ${limit} MiB: exit 0 without a whole PNG"; failed=1; } ;;
        1)
            grep -q "内存不足" "$tmp/err" ||
                { echo "FAIL: --screenshot under ${limit} MiB: exit 1 without the memory message: $(grep -v XDG_RUNTIME "$tmp/err" | head -c 300)"; failed=1; } ;;
        *)
            echo "FAIL: --screenshot under ${limit} MiB: exit $got (124: hung; above 128: a signal)"
            grep -v XDG_RUNTIME "$tmp/err" | tail -3; failed=1 ;;
    esac
done
exit $failed
