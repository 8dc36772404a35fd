#!/usr/bin/env bash
# The command line of marrowscope: exit statuses and where the output goes, and the viewer it
# starts for the window.
# Usage: cli_test.sh MARROWSCOPE FIXTURES_DIR VERSION LARGE_OBJECT (one whose dump is megabytes)
set -u
bin="$1"
fixtures="$2"
version="$3"
large="$4"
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
# In Chinese like the window, option names as they are typed, filling lines of 79 columns (a
# Chinese character takes two).
[ "$(head -1 "$tmp/out")" = "用法：marrowscope [FILE]" ] && grep -qx -- " *marrowscope --dump \[--values | --json\] \[--member MEMBER\] \[--\] FILE\.\.\." "$tmp/out" ||
    { echo "FAIL: --help is not the Chinese usage"; failed=1; }
width="$(LC_ALL=C.UTF-8 wc -L <"$tmp/out")"
[ "$width" -ge 70 ] && [ "$width" -le 79 ] || { echo "FAIL: --help is $width columns wide"; failed=1; }
expect 2 "unknown option" -- --frobnicate
grep -q "frobnicate" "$tmp/err" || { echo "FAIL: unknown option not named on stderr"; failed=1; }
expect 2 "--dump without FILE" -- --dump
expect 1 "--dump with two missing files" -- --dump a b
[ "$(cat "$tmp/err")" = "$(printf 'a：文件不存在\nb：文件不存在')" ] || { echo "FAIL: two missing files: $(cat "$tmp/err")"; failed=1; }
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

# Several files, standard input and "--", as the LLVM tools take them. Each row: the status, the
# file stdout must equal, stderr (printf's escapes), and the command, run in $tmp.
cp "$fixtures/tiny.obj" "$tmp/tiny.obj"
cp "$fixtures/tiny.obj" "$tmp/-x.obj"
llvm_ar="$(command -v llvm-ar || command -v llvm-ar-14)"
(cd "$tmp" && "$llvm_ar" rc lib.a sample.obj tiny.obj) || { echo "FAIL: llvm-ar cannot make a library"; failed=1; }
{ printf '\nFile: sample.obj\n'; cat "$fixtures/sample.dump"; printf '\nFile: tiny.obj\n'; cat "$fixtures/tiny.dump"; } >"$tmp/two.dump"
: >"$tmp/none"
truncate -s 2G "$tmp/huge.obj"
help="\\n用 --help 查看用法"
while IFS='|' read -r want_status want_out want_err command; do
    (cd "$tmp" && M="$bin" AR="$llvm_ar" bash -c "$command") >"$tmp/out" 2>"$tmp/err"
    got=$?
    if [ "$got" -ne "$want_status" ] || ! cmp -s "$tmp/out" "$want_out" || [ "$(cat "$tmp/err")" != "$(printf '%b' "$want_err")" ]; then
        echo "FAIL: $command: exit $got (expected $want_status), stdout: $(cmp "$tmp/out" "$want_out" 2>&1), stderr: $(cat "$tmp/err")"
        failed=1
    fi
done <<EOF
0|$tmp/two.dump||"\$M" --dump sample.obj tiny.obj
0|$tmp/two.dump||"\$M" sample.obj --dump tiny.obj
1|$tmp/two.dump|missing.obj：文件不存在|"\$M" --dump sample.obj missing.obj tiny.obj
0|$fixtures/sample.dump||cat sample.obj | "\$M" --dump -
0|$fixtures/tiny.dump||"\$AR" p lib.a tiny.obj | "\$M" --dump -
0|$fixtures/tiny.dump||"\$M" --dump -- -x.obj
2|$tmp/none|marrowscope: 无法识别的选项 '-x'$help|"\$M" --dump -x.obj
2|$tmp/none|marrowscope: 无法识别的选项 '--frobnicate'$help|"\$M" --dump --frobnicate sample.obj
2|$tmp/none|marrowscope: --dump 需要 FILE$help|"\$M" --dump --values
1|$tmp/none|读取标准输入时出错：文件未打开|"\$M" --dump - <&-
1|$tmp/none|读取标准输入时出错：这是一个文件夹|"\$M" --dump - <.
1|$tmp/none|文件过大，无法打开：只能打开小于 2 GiB 的文件|"\$M" --dump - <huge.obj
EOF
# JSON: one document for standard input, named so; an array of the documents for several files.
(cd "$tmp" && cat sample.obj | "$bin" --dump --json - >stdin.json && "$bin" --dump --json sample.obj >sample.json &&
    "$bin" --dump --json -- sample.obj - -x.obj <tiny.obj >several.json) || { echo "FAIL: --dump --json of standard input"; failed=1; }
python3 - "$tmp" <<'EOF' || failed=1
import json, sys
load = lambda name: json.load(open(f"{sys.argv[1]}/{name}"))
stdin, sample, several = load("stdin.json"), load("sample.json"), load("several.json")
unnamed = lambda doc: {**doc, "file": None}
if stdin["file"] != "<stdin>" or unnamed(stdin) != unnamed(sample):
    sys.exit("FAIL: the JSON of standard input is not the file's, named <stdin>")
if [doc["file"] for doc in several] != ["sample.obj", "<stdin>", "-x.obj"] or several[0] != sample or \
        unnamed(several[1]) != unnamed(several[2]):
    sys.exit("FAIL: the JSON of several files is not the array of their documents")
EOF

# The dump only reads: a file that a window holds locked (here another program's flock, the
# lock the window takes) dumps all the same.
cp "$tmp/sample.obj" "$tmp/held.obj"
# -o: the lock stays with flock itself, so ending it (and its sleep) releases the file.
flock -x -o "$tmp/held.obj" sleep 30 >/dev/null 2>&1 &
holder=$!
for _ in $(seq 50); do flock -n "$tmp/held.obj" true 2>/dev/null || break; sleep 0.1; done
expect 0 "--dump of a file another program holds locked" -- --dump "$tmp/held.obj"
cmp -s "$tmp/out" "$fixtures/sample.dump" || { echo "FAIL: the dump of a held file differs"; failed=1; }
# The viewer, which locks what it opens, says why it cannot.
QT_QPA_PLATFORM=offscreen expect 1 "--screenshot of a held file" -- --screenshot "$tmp/held.png" "$tmp/held.obj"
grep -q "文件打开失败：正被另一个程序使用" "$tmp/err" || { echo "FAIL: the held file's cause is not said"; cat "$tmp/err"; failed=1; }
kill $(pgrep -P "$holder") "$holder" 2>/dev/null
wait "$holder" 2>/dev/null
# Each failure to open says why.
ln -s loop "$tmp/loop"
for row in "$tmp|这是一个文件夹" "$tmp/fifo|这是一个命名管道（FIFO），不是普通文件" "/dev/null|这是一个设备，不是普通文件" \
           "$tmp/loop|符号链接的层数过多" "$tmp/$(printf 'n%.0s' $(seq 300))|路径或文件名过长"; do
    expect 1 "--dump ${row%%|*}" -- --dump "${row%%|*}"
    [ "$(cat "$tmp/err")" = "文件打开失败：${row#*|}" ] || { echo "FAIL: ${row%%|*}: $(cat "$tmp/err")"; failed=1; }
done

# Output that cannot be written is an error; a reader that went away ends the dump quietly by
# SIGPIPE (status 141 in the shell), also where SIGPIPE was left ignored.
for target in /dev/full closed; do
    if [ "$target" = closed ]; then "$bin" --dump "$tmp/sample.obj" >&- 2>"$tmp/err"; else "$bin" --dump "$tmp/sample.obj" >/dev/full 2>"$tmp/err"; fi
    got=$?
    [ "$got" -eq 1 ] || { echo "FAIL: --dump to $target: exit $got, expected 1"; failed=1; }
    grep -q "^写入输出时出错：" "$tmp/err" || { echo "FAIL: --dump to $target: not reported: $(cat "$tmp/err")"; failed=1; }
done
"$bin" --help >/dev/full 2>"$tmp/err"
[ $? -eq 1 ] && grep -q "写入输出时出错：设备上没有空间" "$tmp/err" || { echo "FAIL: --help to a full disk"; failed=1; }
for ignored in no yes; do
    (
        [ "$ignored" = yes ] && trap '' PIPE
        "$bin" --dump "$large" 2>"$tmp/err" | head -1 >/dev/null
        exit "${PIPESTATUS[0]}"
    )
    got=$?
    [ "$got" -eq 141 ] || { echo "FAIL: --dump into a closed pipe (SIGPIPE ignored: $ignored): exit $got"; failed=1; }
    [ -s "$tmp/err" ] && { echo "FAIL: --dump into a closed pipe said: $(cat "$tmp/err")"; failed=1; }
done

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
# A picture that cannot be written whole leaves no partial file: cut by the file-size limit
# (what a full disk does part way) early on, and within its last KiB (where only the final
# flush fails), and onto a full device.
expect 0 "--screenshot uncut" -- --screenshot "$tmp/whole.png" "$tmp/sample.obj"
for kib in 16 $((($(stat -c %s "$tmp/whole.png") - 1) / 1024)); do
    (
        trap '' XFSZ
        ulimit -f "$kib"
        "$bin" --screenshot "$tmp/cut.png" "$tmp/sample.obj" >"$tmp/out" 2>"$tmp/err"
    )
    got=$?
    [ "$got" -eq 1 ] || { echo "FAIL: --screenshot cut at $kib KiB: exit $got, expected 1"; failed=1; }
    [ -e "$tmp/cut.png" ] && { echo "FAIL: --screenshot cut at $kib KiB left $(stat -c %s "$tmp/cut.png") bytes"; failed=1; }
    grep -q "无法写入图像：.*cut.png：文件过大" "$tmp/err" || { echo "FAIL: the cut picture is not reported: $(cat "$tmp/err")"; failed=1; }
    rm -f "$tmp/cut.png"
done
expect 1 "--screenshot onto a full device" -- --screenshot /dev/full "$tmp/sample.obj"
[ -c /dev/full ] || { echo "FAIL: /dev/full is gone"; failed=1; }
grep -q "设备上没有空间" "$tmp/err" || { echo "FAIL: the full device is not reported: $(cat "$tmp/err")"; failed=1; }
# The viewer never writes the file it opens, by whatever name the picture's path gives it.
cp "$tmp/sample.obj" "$tmp/self.obj"
ln "$tmp/self.obj" "$tmp/hard.png"
ln -s self.obj "$tmp/soft.png"
for png in "$tmp/self.obj" "$tmp/hard.png" "$tmp/soft.png" "$tmp/./self.obj"; do
    expect 2 "--screenshot onto the opened file as $png" -- --screenshot "$png" "$tmp/self.obj"
    cmp -s "$tmp/self.obj" "$tmp/sample.obj" || { echo "FAIL: --screenshot $png wrote the opened file"; failed=1; cp "$tmp/sample.obj" "$tmp/self.obj"; }
done

# --member: one member of a library, its lines as in the whole dump (the same offsets), by name
# or by its place under "Members"; a file with no such member loads as a failure.
lib="$(dirname "$large")/archives/msvc.lib"
expect 0 "--dump of a library" -- --dump "$lib"
awk 'f && /^  [^ ]/ { exit } /^  tiny\.obj\t/ { f = 1 } f' "$tmp/out" | sed 's/^  //' >"$tmp/tiny.lines"
expect 0 "--member by name" -- --dump --member tiny.obj "$lib"
{ [ -s "$tmp/tiny.lines" ] && cmp -s "$tmp/out" "$tmp/tiny.lines"; } ||
    { echo "FAIL: --member tiny.obj is not its part of the whole dump"; failed=1; }
expect 0 "--member by place" -- --dump --member '#2' "$lib"
cmp -s "$tmp/out" "$tmp/tiny.lines" || { echo "FAIL: --member '#2' is not the second member"; failed=1; }
expect 1 "--member that is not there" -- --dump --member nothing.obj "$lib"
grep -q "库中没有这个成员：nothing.obj" "$tmp/err" || { echo "FAIL: a missing member is not named"; failed=1; }
expect 1 "--member of an object" -- --dump --member '#1' "$fixtures/tiny.obj"
grep -q "不是库" "$tmp/err" || { echo "FAIL: --member of an object does not say it is no library"; failed=1; }
expect 2 "--member without --dump" -- --member '#1' "$lib"
expect 2 "--member without its argument" -- --dump "$lib" --member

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
