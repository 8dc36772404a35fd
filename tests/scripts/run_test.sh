#!/usr/bin/env bash
# scripts/run from a fresh clone's point of view: it configures a new build folder and builds
# the two programs it runs and nothing else, no test and no benchmark (ninja's own list of the
# commands the build runs says which), then writes its screenshot as it does without a display.
# The build is only listed, and the programs are stand-ins, so the check takes seconds.
# Usage: run_test.sh SOURCE_DIR
set -euo pipefail
src="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
real_cmake="$(command -v cmake)"
mkdir "$work/bin"
cat > "$work/bin/cmake" <<STUB
#!/usr/bin/env bash
# Configures for real; a build lists the commands it would run, and its programs are stand-ins.
if [ "\${1:-}" = --build ]; then
  dir="\$2"; shift 2; targets=(); all=true
  while [ \$# -gt 0 ]; do
    case "\$1" in
      --target) shift; all=false; while [ \$# -gt 0 ] && [ "\${1#-}" = "\$1" ]; do targets+=("\$1"); shift; done ;;
      *) shift ;;
    esac
  done
  \$all && targets=(all)
  ninja -C "\$dir" -t commands "\${targets[@]}" > "$work/plan"
  printf '#!/bin/sh\ntouch "\$2"\n' > "\$dir/marrowscope"
  chmod +x "\$dir/marrowscope"
  exit 0
fi
exec "$real_cmake" "\$@"
STUB
chmod +x "$work/bin/cmake"
out="$(env -u DISPLAY -u WAYLAND_DISPLAY PATH="$work/bin:$PATH" BUILD_DIR="$work/build" "$src/scripts/run")"
fail() { echo "FAIL: $*"; echo "--- plan"; cat "$work/plan"; exit 1; }
links() { grep -oE " -o [^ ]+" "$work/plan" | grep -v "\.o$" | sed 's/^ -o //' | sort -u; }
links | grep -qx "marrowscope-viewer" || fail "the viewer is not built"
links | grep -qx "marrowscope" || fail "the command-line program is not built"
if links | grep -E "^(tests|bench|fuzz)/|manual"; then fail "tests, benchmarks or more are built"; fi
if grep -qE "/(tests|bench|fuzz)/[^ ]*\.cpp" "$work/plan"; then fail "the sources of tests or benchmarks are compiled"; fi
[ -f "$work/build/marrowscope-screenshot.png" ] || fail "no screenshot was asked for"
case "$out" in *"No display: the main window with sample.obj open is in $work/build/marrowscope-screenshot.png"*) ;;
  *) fail "unexpected output: $out" ;; esac
echo "ok: scripts/run builds $(links | tr '\n' ' ')"
