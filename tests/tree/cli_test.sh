#!/usr/bin/env bash
# The command line of marrowscope: exit statuses and where the output goes.
# Usage: cli_test.sh MARROWSCOPE FIXTURES_DIR
set -u
bin="$1"
fixtures="$2"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failed=0
expect() {  # expect STATUS DESCRIPTION -- ARGS...
    local want="$1" what="$2"
    shift 3
    "$bin" "$@" >"$tmp/out" 2>"$tmp/err"
    local got=$?
    if [ "$got" -ne "$want" ]; then
        echo "FAIL: $what: exit $got, expected $want"; cat "$tmp/err"; failed=1
    fi
}
expect 0 "--help" -- --help
grep -q -- "--dump FILE" "$tmp/out" || { echo "FAIL: --help does not explain --dump"; failed=1; }
expect 2 "unknown option" -- --frobnicate
grep -q "frobnicate" "$tmp/err" || { echo "FAIL: unknown option not named on stderr"; failed=1; }
expect 2 "--dump without FILE" -- --dump
expect 2 "--dump with two files" -- --dump a b
expect 1 "--dump missing file" -- --dump "$tmp/missing.obj"
[ -s "$tmp/out" ] && { echo "FAIL: a failed dump wrote to stdout"; failed=1; }
grep -q "文件不存在" "$tmp/err" || { echo "FAIL: missing file not reported"; failed=1; }
mkfifo "$tmp/fifo"
expect 1 "--dump FIFO" -- --dump "$tmp/fifo"
# A copy: the loader locks what it opens, and a viewer may be showing the shared sample.
cp "$fixtures/sample.obj" "$tmp/sample.obj"
expect 0 "--dump sample.obj" -- --dump "$tmp/sample.obj"
cmp -s "$tmp/out" "$fixtures/sample.dump" || { echo "FAIL: sample.obj dump differs from sample.dump"; failed=1; }
[ -s "$tmp/err" ] && { echo "FAIL: a clean dump wrote to stderr"; failed=1; }
exit $failed
