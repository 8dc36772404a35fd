#!/usr/bin/env bash
# Installs the build into a temporary prefix (and once more, stripped, through DESTDIR),
# validates the desktop entry, the AppStream metainfo, the MIME package and the manual page with
# the tools the desktop itself uses, asks the MIME database what a few files are, and runs the
# installed programs. A validator that is not installed is skipped with a note, except in CI.
# Usage: install_test.sh SOURCE_DIR BUILD_DIR APP_ID VERSION LLVM_MC LLVM_AR LLVM_AS LLVM_READOBJ
#                        LLVM_DLLTOOL ARCHIVES CC AR
# (ARCHIVES: the fixture archives made at build time; CC and AR make an ELF archive.)
set -u
src="$1" build="$2" id="$3" version="$4" llvm_mc="$5" llvm_ar="$6" llvm_as="$7" llvm_readobj="$8"
llvm_dlltool="$9" archives="${10}" cc="${11}" gnu_ar="${12}"
fixtures="$src/tests/fixtures"
. "$(dirname "$0")/checks.sh"

prefix="$tmp/prefix"
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; fail "cmake --install"; exit 1; }
share="$prefix/share"
viewer="libexec/marrowscope/marrowscope-viewer"
page="$share/man/man1/marrowscope.1.gz"
expected=(bin/marrowscope "$viewer" share/man/man1/marrowscope.1.gz
          share/doc/marrowscope/copyright share/doc/marrowscope/changelog.gz share/doc/marrowscope/tree.schema.json
          "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" "share/mime/packages/$id.xml")
for size in 16 24 32 48 64 128 256 512; do expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png"); done
for f in "${expected[@]}"; do [ -f "$prefix/$f" ] || fail "$f is not installed"; done
# The viewer is no command of its own: nothing of it on PATH, and no manual page to want.
[ ! -e "$prefix/bin/marrowscope-viewer" ] || fail "marrowscope-viewer is installed in bin/"
for size in 16 24 32 48 64 128 256 512; do
    # The PNG header's width and height (big-endian at 16 and 20).
    got="$(od -An -tu1 -j16 -N8 "$share/icons/hicolor/${size}x${size}/apps/$id.png" | awk '{print $3*256+$4 "x" $7*256+$8}')"
    [ "$got" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $got"
done

# Compressed as Debian wants it: gzip's header with no flags (no file name), no time stamp, and
# the mark of its best compression (XFL 2).
for gz in "$page" "$share/doc/marrowscope/changelog.gz"; do
    header="$(od -An -tu1 -N9 "$gz" | tr -s ' ')"
    [ "$header" = " 31 139 8 0 0 0 0 0 2" ] || fail "$(basename "$gz") is not gzip -9n: header$header"
done
cmp -s "$share/doc/marrowscope/tree.schema.json" "$src/docs/tree.schema.json" || fail "tree.schema.json is not docs/tree.schema.json"
zcat "$share/doc/marrowscope/changelog.gz" | cmp -s - "$src/data/changelog" || fail "changelog.gz is not data/changelog"
# The copyright file's licence is LICENSE's own text: its terms, indented, after its copyright line.
holder="$(sed -n 's/^Copyright (c) //p' "$src/LICENSE")"
grep -qxF "Copyright: $holder" "$share/doc/marrowscope/copyright" || fail "the copyright file does not name $holder"
sed -n '/^License: Expat$/,/^$/p' "$share/doc/marrowscope/copyright" | sed '1d; /^$/d; s/^ //; s/^\.$//' >"$tmp/terms"
sed '1,/^Copyright (c)/d' "$src/LICENSE" | sed '1{/^$/d}' | cmp -s - "$tmp/terms" ||
    fail "the copyright file's terms are not LICENSE's: $(diff <(sed '1,/^Copyright (c)/d' "$src/LICENSE" | sed '1{/^$/d}') "$tmp/terms")"

# DESTDIR puts the same tree under it, at the configured prefix; --strip leaves no symbol table
# nor debugging sections in the programs (the plain install above keeps them).
DESTDIR="$tmp/dest" cmake --install "$build" --strip >"$tmp/install.log" 2>&1 || fail "cmake --install --strip with DESTDIR"
configured="$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")"
dest="$tmp/dest$configured"
[ -x "$dest/bin/marrowscope" ] || fail "DESTDIR: no $dest/bin/marrowscope"
[ -f "$dest/share/applications/$id.desktop" ] || fail "DESTDIR: no desktop entry"
symbols() { "$llvm_readobj" --sections "$1" | grep -oE 'Name: \.(symtab|debug_[a-z]+) ' | sort -u | tr -d '\n'; }
for f in bin/marrowscope "$viewer"; do
    [ -n "$(symbols "$prefix/$f")" ] || fail "the unstripped $f has no symbol table: the check below sees nothing"
    [ -z "$(symbols "$dest/$f")" ] || fail "cmake --install --strip left $(symbols "$dest/$f")in $f"
done

# The installed programs, from their own folder: the launcher starts the viewer from
# libexec/marrowscope, the stripped tree moved under DESTDIR as well.
"$prefix/bin/marrowscope" --version >"$tmp/out" 2>&1 || fail "installed --version"
[ "$(cat "$tmp/out")" = "marrowscope $version" ] || fail "installed --version printed $(cat "$tmp/out")"
cp "$fixtures/sample.obj" "$tmp/sample.obj"
"$prefix/bin/marrowscope" --dump "$tmp/sample.obj" >"$tmp/out" 2>"$tmp/err" || fail "installed --dump"
cmp -s "$tmp/out" "$fixtures/sample.dump" || fail "installed --dump differs from sample.dump"
for root in "$prefix" "$dest"; do
    rm -f "$tmp/shot.png"
    "$root/bin/marrowscope" --screenshot "$tmp/shot.png" "$tmp/sample.obj" 2>"$tmp/err" || { cat "$tmp/err"; fail "$root: installed --screenshot"; }
    [ -s "$tmp/shot.png" ] || fail "$root: installed --screenshot wrote no image"
done
# A viewer that an older install left in bin/ is not the one started.
printf '#!/bin/sh\nexit 42\n' >"$prefix/bin/marrowscope-viewer" && chmod +x "$prefix/bin/marrowscope-viewer"
"$prefix/bin/marrowscope" --screenshot "$tmp/shot.png" "$tmp/sample.obj" 2>"$tmp/err" ||
    fail "with a stale bin/marrowscope-viewer, --screenshot exits $? ($(cat "$tmp/err"))"
rm "$prefix/bin/marrowscope-viewer"

# The manual page: FILES names the viewer under this prefix, and it formats without a warning.
zcat "$page" >"$tmp/marrowscope.1"
grep -qF "$(printf '%s' "$prefix/$viewer" | sed 's|/|/\\:|g; s|-|\\-|g')" "$tmp/marrowscope.1" ||
    fail "the manual page does not name the installed viewer $prefix/$viewer"
if have groff; then
    # -k: preconv first, as man runs it: the page is UTF-8.
    warnings="$(groff -k -man -Tutf8 -ww -z "$tmp/marrowscope.1" 2>&1)"
    [ -z "$warnings" ] || fail "groff warns: $warnings"
fi
if have man; then
    warnings="$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)"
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

# The MIME type, as the desktop asks for it: xdg-mime on a desktop it knows nothing of (it asks
# File::MimeInfo's mimetype) and GIO (what GNOME's file manager asks), with this package in the
# system's database (as the package's trigger makes it) and in a database of its own before the
# system's (a prefix of its own). A COFF object is ours by its bytes, as .obj or .o, and so is a
# library of them; anything else gets what the system's database alone says.
if have update-mime-database && have xdg-mime && have mimetype && have gio; then
    mkdir -p "$tmp/db/system/mime/packages" "$tmp/db/merged/mime/packages" "$tmp/db/own/mime/packages" "$tmp/files"
    for p in /usr/share/mime/packages/*.xml; do
        [ "$(basename "$p")" = "$id.xml" ] && continue  # an installed copy of this package
        cp "$p" "$tmp/db/system/mime/packages/" && cp "$p" "$tmp/db/merged/mime/packages/"
    done
    cp "$share/mime/packages/$id.xml" "$tmp/db/merged/mime/packages/"
    cp "$share/mime/packages/$id.xml" "$tmp/db/own/mime/packages/"
    for db in system merged own; do
        update-mime-database "$tmp/db/$db/mime" >"$tmp/out" 2>&1 || { cat "$tmp/out"; fail "update-mime-database ($db)"; }
    done
    # Ours: every kind of fixture (plain, big-obj, short import), one by another name, and
    # MinGW's .o for each machine, as llvm-mc writes them; a big-obj, an import object and the
    # anonymous header of an MSVC /GL object named .o.
    cp "$fixtures"/*.obj "$tmp/files/"
    cp "$fixtures/sample.obj" "$tmp/files/renamed.bin"
    cp "$fixtures/bigobj.obj" "$tmp/files/bigobj.o"
    cp "$fixtures/import_short.obj" "$tmp/files/import_short.o"
    printf '.data\n.byte 1\n' >"$tmp/data.s"
    for triple in x86_64-w64-mingw32 i686-w64-mingw32 aarch64-w64-mingw32 armv7-w64-mingw32; do
        "$llvm_mc" -filetype=obj -triple=$triple "$tmp/data.s" -o "$tmp/files/mingw-$triple.o" || fail "llvm-mc $triple"
    done
    # Sig1, Sig2, Version 1, AMD64, a time stamp, the /GL class id, SizeOfData.
    printf '\0\0\377\377\1\0\144\206\0\0\0\0\70\376\263\14\245\331\253\115\254\233\326\266\42\46\123\302\0\0\0\0' >"$tmp/files/ltcg.o"
    ours=("$tmp/files"/*)
    # Libraries of COFF objects, ours by their bytes whatever their name (.lib, .a, none of
    # ours): what llvm-lib, llvm-ar (with a GNU symbol map, a /SYM64/ one, or none, when the
    # first member is at 68), MinGW's ar and llvm-dlltool made at build time; an archive of
    # the objects of each machine and one of an import object alone; MSVC's two linker members
    # before any object (lib.exe's layout, which no archiver here writes: empty ones suffice).
    # By name alone: a thin library and an import library whose linker members put its first
    # object past the 4 KiB GIO reads, and a MinGW import library (.dll.a).
    mkdir -p "$tmp/libs"
    for a in msvc.lib gnu.a sym64.a mingw.a import.lib thin.lib; do
        [ -f "$archives/$a" ] || { [ $a = mingw.a ] && continue; fail "no fixture archive $a in $archives"; }
        cp "$archives/$a" "$tmp/libs/"
    done
    cp "$archives/msvc.lib" "$tmp/libs/msvc.a"
    cp "$archives/gnu.a" "$tmp/libs/gnu.bin"
    cp "$archives/import.lib" "$tmp/libs/import.bin"
    cp "$archives/import.lib" "$tmp/libs/import.dll.a"
    "$llvm_ar" rcS "$tmp/libs/nomap.a" "$fixtures/sample.obj" "$fixtures/tiny.obj" || fail "llvm-ar rcS"
    "$llvm_ar" rcS "$tmp/libs/import_only.a" "$fixtures/import_short.obj" || fail "llvm-ar rcS (import object)"
    for o in "$tmp"/files/mingw-*.o; do
        "$llvm_ar" rcs "$tmp/libs/$(basename "$o" .o).a" "$o" || fail "llvm-ar rcs $(basename "$o")"
    done
    {
        printf '!<arch>\n'
        printf '%-16s%-12s%-6s%-6s%-8s%-10s`\n' / 0 '' '' 0 4 && printf '\0\0\0\0'
        printf '%-16s%-12s%-6s%-6s%-8s%-10s`\n' / 0 '' '' 0 8 && printf '\0\0\0\0\0\0\0\0'
    } >"$tmp/libs/lib_exe.a"
    { printf 'LIBRARY many.dll\nEXPORTS\n'; for i in $(seq 300); do echo "exported_function_$i"; done; } >"$tmp/many.def"
    "$llvm_dlltool" -m i386:x86-64 -d "$tmp/many.def" -l "$tmp/libs/many_imports.lib" || fail "llvm-dlltool"
    [ "$(stat -c %s "$tmp/libs/many_imports.lib")" -gt 8192 ] || fail "many_imports.lib is too small to show the name deciding"
    libraries=("$tmp/libs"/*)
    # Not ours: an ELF object and an ELF archive (llvm-mc, llvm-ar), the LLVM bitcode that
    # clang -flto writes as .o (no magic claims it), a Wavefront model, and an image with I386
    # at 0 but an optional header.
    "$llvm_mc" -filetype=obj -triple=x86_64-linux-gnu "$tmp/data.s" -o "$tmp/files/elf.o" || fail "llvm-mc ELF"
    "$llvm_ar" rc "$tmp/files/libelf.a" "$tmp/files/elf.o" || fail "llvm-ar"
    printf 'define void @f() {\n  ret void\n}\n' | "$llvm_as" -o "$tmp/files/bitcode.o" || fail "llvm-as"
    printf 'v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n' >"$tmp/files/model.obj"
    printf 'L\1\0\0\0\0\0\0\0\0\0\0\0\0\0\0\340\0\0\0' >"$tmp/files/image.bin"
    # And an ELF archive as GNU ar makes it of what the C compiler writes, by another name too.
    printf 'int answer(void) { return 42; }\n' >"$tmp/answer.c"
    "$cc" -x c -c "$tmp/answer.c" -o "$tmp/answer.o" || fail "$cc -c"
    "$gnu_ar" rcs "$tmp/files/libanswer.a" "$tmp/answer.o" || fail "$gnu_ar rcs"
    cp "$tmp/files/libanswer.a" "$tmp/files/libanswer.bin"
    others=("$tmp/files/elf.o" "$tmp/files/libelf.a" "$tmp/files/libanswer.a" "$tmp/files/libanswer.bin"
            "$tmp/files/bitcode.o" "$tmp/files/model.obj" "$tmp/files/image.bin")
    clean_env=(env -i "PATH=$PATH" "HOME=$tmp" "XDG_DATA_HOME=$tmp/none")  # no desktop to defer to
    ask() {  # TOOL DIRS FILE
        case "$1" in
        xdg-mime) "${clean_env[@]}" "XDG_DATA_DIRS=$2" xdg-mime query filetype "$3" 2>/dev/null ;;
        gio) "${clean_env[@]}" "XDG_DATA_DIRS=$2" gio info -a standard::content-type "$3" 2>/dev/null |
                 sed -n 's/^ *standard::content-type: //p' ;;
        esac
    }
    for tool in xdg-mime gio; do
        for dirs in "$tmp/db/merged" "$tmp/db/own:$tmp/db/system"; do
            for f in "${ours[@]}"; do
                got="$(ask $tool "$dirs" "$f")"
                [ "$got" = application/x-coff ] || fail "$tool ($dirs): $(basename "$f") is '$got', not application/x-coff"
            done
            for f in "${libraries[@]}"; do
                got="$(ask $tool "$dirs" "$f")"
                [ "$got" = application/x-coff-library ] || fail "$tool ($dirs): $(basename "$f") is '$got', not application/x-coff-library"
            done
            for f in "${others[@]}"; do
                got="$(ask $tool "$dirs" "$f")" want="$(ask $tool "$tmp/db/system" "$f")"
                [ "$got" = "$want" ] || fail "$tool ($dirs): $(basename "$f") is '$got', not the system's '$want'"
            done
        done
        for f in elf.o bitcode.o; do
            [ "$(ask $tool "$tmp/db/system" "$tmp/files/$f")" = application/x-object ] ||
                fail "$tool: the system's database does not say application/x-object for $f"
        done
        for f in libelf.a libanswer.a libanswer.bin; do
            [ "$(ask $tool "$tmp/db/system" "$tmp/files/$f")" = application/x-archive ] ||
                fail "$tool: the system's database does not say application/x-archive for $f"
        done
    done
fi
exit $failed
