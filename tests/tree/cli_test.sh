#!/usr/bin/env bash
# The command line of marrowscope: exit statuses and where the output goes, and the viewer it
# starts for the window.
# Usage: cli_test.sh MARROWSCOPE FIXTURES_DIR VERSION
set -u
bin="$1"
fixtures="$2"
version="$3"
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

expect 0 "--version" -- --version
[ "$(cat "$tmp/out")" = "marrowscope $version" ] || { echo "FAIL: --version printed '$(cat "$tmp/out")'"; failed=1; }
expect 2 "--version with an argument" -- --version x

# The command line loads no window system; the viewer beside it does the window.
if readelf -d "$bin" | grep -q 'NEEDED.*libQt'; then echo "FAIL: marrowscope links Qt"; failed=1; fi
export QT_QPA_PLATFORM=offscreen
expect 0 "--screenshot through the viewer" -- --screenshot "$tmp/shot.png" "$tmp/sample.obj" "COFF Header"
[ -s "$tmp/shot.png" ] || { echo "FAIL: --screenshot wrote no image"; failed=1; }
expect 1 "--screenshot of a missing file (the viewer's status)" -- --screenshot "$tmp/shot2.png" "$tmp/missing.obj"
grep -q "文件不存在" "$tmp/err" || { echo "FAIL: the viewer's message did not reach stderr"; failed=1; }

# Alone, without the viewer: the command line still works; the window says what is missing.
mkdir "$tmp/alone"
cp "$bin" "$tmp/alone/marrowscope"
bin="$tmp/alone/marrowscope"
expect 0 "--dump without the viewer" -- --dump "$tmp/sample.obj"
cmp -s "$tmp/out" "$fixtures/sample.dump" || { echo "FAIL: the dump without the viewer differs"; failed=1; }
expect 127 "the window without the viewer" -- "$tmp/sample.obj"
grep -q "marrowscope-viewer" "$tmp/err" || { echo "FAIL: the missing viewer is not named"; failed=1; }
# Found beside the program's own file, not on PATH nor beside a symbolic link to it.
ln -s "$tmp/alone/marrowscope" "$tmp/link"
mkdir "$tmp/path" && printf '#!/bin/sh\nexit 42\n' >"$tmp/path/marrowscope-viewer" && chmod +x "$tmp/path/marrowscope-viewer"
cp "$tmp/path/marrowscope-viewer" "$tmp/marrowscope-viewer"
bin="$tmp/link"
PATH="$tmp/path:$PATH" expect 127 "the viewer is looked for beside the program's file only" -- "$tmp/sample.obj"
exit $failed
