#!/usr/bin/env bash
# Installs the build into a temporary prefix (and once more through DESTDIR), validates the
# desktop entry, the AppStream metainfo, the MIME package and the manual page with the tools the
# desktop itself uses, asks the MIME database what a few files are, and runs the installed
# programs. A validator that is not installed is skipped with a note, except in CI.
# Usage: install_test.sh BUILD_DIR FIXTURES_DIR APP_ID VERSION
set -u
build="$1" fixtures="$2" id="$3" version="$4"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
have() {
    command -v "$1" >/dev/null && return 0
    if [ "${CI:-}" = true ]; then fail "$1 is not installed"; else echo "note: $1 is not installed; its check is skipped"; fi
    return 1
}

prefix="$tmp/prefix"
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; fail "cmake --install"; exit 1; }
share="$prefix/share"
expected=(bin/marrowscope bin/marrowscope-viewer share/man/man1/marrowscope.1
          "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" "share/mime/packages/$id.xml")
for size in 16 24 32 48 64 128 256 512; do expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png"); done
for f in "${expected[@]}"; do [ -f "$prefix/$f" ] || fail "$f is not installed"; done
for size in 16 24 32 48 64 128 256 512; do
    # The PNG header's width and height (big-endian at 16 and 20).
    got="$(od -An -tu1 -j16 -N8 "$share/icons/hicolor/${size}x${size}/apps/$id.png" | awk '{print $3*256+$4 "x" $7*256+$8}')"
    [ "$got" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $got"
done

# DESTDIR puts the same tree under it, at the configured prefix.
DESTDIR="$tmp/dest" cmake --install "$build" >"$tmp/install.log" 2>&1 || fail "cmake --install with DESTDIR"
configured="$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")"
[ -x "$tmp/dest$configured/bin/marrowscope" ] || fail "DESTDIR: no $tmp/dest$configured/bin/marrowscope"
[ -f "$tmp/dest$configured/share/applications/$id.desktop" ] || fail "DESTDIR: no desktop entry"

# The installed programs, from their own folder.
"$prefix/bin/marrowscope" --version >"$tmp/out" 2>&1 || fail "installed --version"
[ "$(cat "$tmp/out")" = "marrowscope $version" ] || fail "installed --version printed $(cat "$tmp/out")"
cp "$fixtures/sample.obj" "$tmp/sample.obj"
"$prefix/bin/marrowscope" --dump "$tmp/sample.obj" >"$tmp/out" 2>"$tmp/err" || fail "installed --dump"
cmp -s "$tmp/out" "$fixtures/sample.dump" || fail "installed --dump differs from sample.dump"
"$prefix/bin/marrowscope" --screenshot "$tmp/shot.png" "$tmp/sample.obj" 2>"$tmp/err" || { cat "$tmp/err"; fail "installed --screenshot"; }
[ -s "$tmp/shot.png" ] || fail "installed --screenshot wrote no image"

# The manual page: FILES names this prefix, and it formats without a warning.
grep -qF "$(printf '%s' "$prefix/bin/marrowscope" | sed 's|/|/\\:|g')" "$share/man/man1/marrowscope.1" ||
    fail "the manual page does not name the installed prefix"
if have groff; then
    warnings="$(groff -man -Tutf8 -ww -z "$share/man/man1/marrowscope.1" 2>&1)"
    [ -z "$warnings" ] || fail "groff warns: $warnings"
fi
if have man; then
    warnings="$(MANWIDTH=80 man --warnings -l "$share/man/man1/marrowscope.1" 2>&1 >/dev/null)"
    [ -z "$warnings" ] || fail "man warns: $warnings"
fi

if have desktop-file-validate; then
    out="$(desktop-file-validate "$share/applications/$id.desktop" 2>&1)"
    [ -z "$out" ] || fail "desktop-file-validate: $out"
    grep -qx 'Exec=marrowscope %f' "$share/applications/$id.desktop" || fail "the desktop entry does not start marrowscope %f"
fi
if have appstreamcli; then
    appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml" >"$tmp/out" 2>&1 || { cat "$tmp/out"; fail "appstreamcli validate"; }
fi
have xmllint && { xmllint --noout "$share/mime/packages/$id.xml" || fail "xmllint on the MIME package"; }

# The MIME type, as a file manager asks for it: this package beside the system's own.
if have update-mime-database && have xdg-mime && have mimetype; then
    mkdir -p "$tmp/mime/mime/packages" "$tmp/files"
    cp "$share/mime/packages/$id.xml" "$tmp/mime/mime/packages/"
    update-mime-database "$tmp/mime/mime" >"$tmp/out" 2>&1 || { cat "$tmp/out"; fail "update-mime-database"; }
    cp "$fixtures"/*.obj "$tmp/files/"  # every kind: plain, big-obj, short import
    cp "$fixtures/sample.obj" "$tmp/files/renamed.bin"
    printf 'v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n' >"$tmp/files/model.obj"   # a Wavefront model
    # I386 at 0 but an optional header: an image, not an object.
    printf 'L\1\0\0\0\0\0\0\0\0\0\0\0\0\0\0\340\0\0\0' >"$tmp/files/image.bin"
    query() { XDG_DATA_HOME="$tmp/none" XDG_DATA_DIRS="$tmp/mime:/usr/share" xdg-mime query filetype "$1" 2>/dev/null; }
    for f in "$tmp/files"/*; do
        got="$(query "$f")"
        case "$(basename "$f")" in model.obj | image.bin) want_not=1 ;; *) want_not=0 ;; esac
        if [ $want_not -eq 0 ] && [ "$got" != application/x-coff ]; then fail "$(basename "$f") is $got, not application/x-coff"; fi
        if [ $want_not -eq 1 ] && [ "$got" = application/x-coff ]; then fail "$(basename "$f") is taken for application/x-coff"; fi
    done
fi
exit $failed
