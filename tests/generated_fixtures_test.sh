#!/usr/bin/env bash
# The generated many_relocs.obj must really take the relocation-overflow form, or the tests over
# it would only see an ordinary section: .data's header holds 0xFFFF with IMAGE_SCN_LNK_NRELOC_OVFL,
# the first relocation record holds the real count (70,000 plus itself), and llvm-readobj, as an
# independent reader, lists all 70,000 relocations.
set -euo pipefail
readobj=$1 obj=$2
fail() { echo "many_relocs.obj: $*" >&2; exit 1; }
out=$("$readobj" --sections --relocations "$obj")
data=$(awk '/Name: \.data /,/^  }/' <<<"$out")
grep -q 'RelocationCount: 65535$' <<<"$data" || fail "header count is not 0xFFFF"
grep -q 'IMAGE_SCN_LNK_NRELOC_OVFL' <<<"$data" || fail "no IMAGE_SCN_LNK_NRELOC_OVFL"
ptr=$(sed -n 's/.*PointerToRelocations: //p' <<<"$data")
first=$(od -An -t u4 -N 4 -j "$((ptr))" "$obj" | tr -d ' ')
[ "$first" -eq 70001 ] || fail "first relocation record holds $first, not 70001"
n=$(grep -c 'IMAGE_REL_AMD64_ADDR64 pointer_target' <<<"$out" || true)
[ "$n" -eq 70000 ] || fail "llvm-readobj lists $n relocations, not 70000"
