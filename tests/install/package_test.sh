#!/usr/bin/env bash
# The Debian package as cpack makes it from this build: lintian accepts it (no error, no
# warning), its programs carry the hardening of dpkg-buildflags and no symbol table, the viewer
# lies in /usr/libexec/marrowscope, and it recommends Qt's translations. A validator that is not
# installed is skipped with a note, except in CI.
# Usage: package_test.sh BUILD_DIR HARDENING LLVM_READOBJ
set -u
build="$1" hardening="$2" llvm_readobj="$3"
. "$(dirname "$0")/checks.sh"
# A build without the hardening (the sanitizers' one) makes no package anyone ships.
if [ "$hardening" != ON ]; then
    echo "note: MARROWSCOPE_HARDENING is off in this build; the package is checked from a hardened one"
    exit 77
fi
have dpkg-shlibdeps || { [ $failed -eq 0 ] && exit 77; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/out" >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log"; fail "cpack -G DEB"; exit 1; }
deb="$(ls "$tmp"/out/marrowscope_*.deb)"
if have lintian; then
    # Every tag of level warning or above fails; an override would need its reason beside it.
    lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$tmp/lintian" 2>&1 ||
        fail "lintian: $(grep -v 'root privileges' "$tmp/lintian")"
fi
dpkg-deb -x "$deb" "$tmp/root" || fail "dpkg-deb -x"
programs=("$tmp/root/usr/bin/marrowscope" "$tmp/root/usr/libexec/marrowscope/marrowscope-viewer")
for f in "${programs[@]}"; do
    [ -x "$f" ] || fail "the package has no ${f#"$tmp/root"}"
    "$llvm_readobj" --sections "$f" | grep -qE 'Name: \.(symtab|debug_[a-z]+) ' && fail "${f#"$tmp/root"} is not stripped"
done
[ ! -e "$tmp/root/usr/bin/marrowscope-viewer" ] || fail "the package puts marrowscope-viewer on PATH"
if have hardening-check; then
    # All that it checks (PIE, stack protector, fortified calls, relro, bindnow), but for
    # control-flow protection where this release's dpkg-buildflags has no such feature.
    features="$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --query-features hardening)"
    skip=()
    grep -qx "Feature: cfprotection" <<<"$features" || skip+=(--nocfprotection)
    hardening-check "${skip[@]}" "${programs[@]}" >"$tmp/hardening" 2>&1 ||
        fail "hardening-check: $(cat "$tmp/hardening")"
fi
dpkg-deb -f "$deb" Recommends | tr -d ' ' | tr ',' '\n' | grep -qx qt6-translations-l10n ||
    fail "the package does not recommend qt6-translations-l10n: $(dpkg-deb -f "$deb" Recommends)"
exit $failed
