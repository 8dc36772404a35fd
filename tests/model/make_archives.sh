#!/usr/bin/env bash
# Makes the fixture archives from the committed objects, each with what llvm-ar t (its members
# in order) and llvm-nm --print-armap (its symbol map) say of it, for the archive reader's tests.
# Usage: make_archives.sh FIXTURES OUT LLVM_AR LLVM_LIB LLVM_DLLTOOL LLVM_NM [MINGW_AR]
set -euo pipefail
fixtures="$1" out="$2" ar="$3" lib="$4" dlltool="$5" nm="$6" mingw_ar="${7:-}"
mkdir -p "$out"
cd "$out"
rm -f ./*.a ./*.lib
# Relative paths keep the names (and the thin archive's paths) short; a name of 16 characters or
# more goes to the longnames member.
cp "$fixtures"/sample.obj "$fixtures"/tiny.obj "$fixtures"/comdat_x64.obj .
cp "$fixtures"/sample_mingw.obj "$fixtures"/mingw_funcs.obj .
cp tiny.obj a_member_with_a_long_name.obj
cp "$fixtures"/sample_i686.obj "$fixtures"/comdat_i686.obj "$fixtures"/sample_arm64.obj "$fixtures"/comdat_arm64.obj .
cp "$fixtures"/bigobj.obj "$fixtures"/resource_x64.obj "$fixtures"/import_mangled.obj "$fixtures"/names_msvc.obj .
printf 'not an object\n' >notes.txt
cp "$fixtures"/build_facts/runtime_mt.obj "$fixtures"/build_facts/runtime_guard.obj "$fixtures"/build_facts/runtime_md.obj .
objects=(sample.obj tiny.obj a_member_with_a_long_name.obj comdat_x64.obj)
"$ar" rcs gnu.a "${objects[@]}"
"$ar" rcsT thin.a "${objects[@]}"
SYM64_THRESHOLD=0 "$ar" rcs sym64.a "${objects[@]}"
"$ar" --format=bsd rcS bsd.a "${objects[@]}"
"$lib" /out:msvc.lib "${objects[@]}"
"$lib" /llvmlibthin /out:thin.lib "${objects[@]}"
"$dlltool" -m i386:x86-64 -d "$fixtures"/import_short.def -l import.lib
# Libraries of the other machines, and one of every kind of member: big-obj, resource, import,
# and data that is no object.
"$lib" /out:i686.lib sample_i686.obj comdat_i686.obj
"$lib" /out:arm64.lib sample_arm64.obj comdat_arm64.obj
"$ar" rcs mixed.a bigobj.obj resource_x64.obj import_mangled.obj names_msvc.obj notes.txt
# Members that disagree: the runtime library (and /guard:cf), the machine, a name given twice.
"$lib" /out:mismatch.lib runtime_mt.obj runtime_guard.obj runtime_md.obj
"$ar" rcs machines.a sample.obj sample_arm64.obj
"$ar" qc twice.a tiny.obj tiny.obj
made=(gnu.a thin.a sym64.a bsd.a msvc.lib thin.lib import.lib i686.lib arm64.lib mixed.a mismatch.lib machines.a twice.a)
if [ -n "$mingw_ar" ]; then
  "$mingw_ar" rcs mingw.a sample_mingw.obj mingw_funcs.obj a_member_with_a_long_name.obj
  made+=(mingw.a)
fi
for a in "${made[@]}"; do
  "$ar" t "$a" >"$a.members"
  "$nm" --print-armap "$a" >"$a.armap" 2>/dev/null || true
done
printf '%s\n' "${made[@]}" >archives.list
