#!/usr/bin/env python3
"""Makes the archive benchmarks' libraries in SCRATCH, once: later runs find them there.

- imports.lib: an import library of 20,000 members (llvm-dlltool -d of a generated .def): the
  import descriptor objects and one short import object per exported name;
- static.lib: a static library of 1 GiB with 100,000 members (llvm-lib), objects of about
  10 KiB each. llvm-mc assembles five objects whose sizes step by 2 KiB round 10.4 KiB, with a
  placeholder in every symbol name; each member is one of them with its number written over the
  placeholder, so the members' names and symbols all differ and the symbol map has 300,000
  names. Every object has a .drectve as compilers write one, code with relocations, and data.

Prints the two paths. The files are made again when this script changes.
Usage: make_bench_archives.py SCRATCH
"""
import hashlib
import os
import shutil
import subprocess
import sys

IMPORTS = 20000
MEMBERS = 100000
PLACEHOLDER = b"QQQQQQQ"  # seven digits of the member's number go here
SIZES = [10600 + 2048 * (k - 2) for k in range(5)]  # an object's bytes: 6.2 KiB to 14.4 KiB


def tool(name):
    for d in ("/usr/bin", "/usr/lib/llvm-14/bin"):
        for n in (name, name + "-14"):
            path = os.path.join(d, n)
            if os.access(path, os.X_OK):
                return path
    sys.exit(f"make_bench_archives: {name} is not installed")


def assembly(bulk):
    p = PLACEHOLDER.decode()
    return f"""\
.section .drectve,"yn"
.ascii " /DEFAULTLIB:\\"LIBCMT\\" /DEFAULTLIB:\\"OLDNAMES\\" /FAILIFMISMATCH:\\"RuntimeLibrary=MT_StaticRelease\\""
.text
.globl bench_function_{p}
bench_function_{p}:
    call bench_helper_{p}
    leaq bench_table_{p}(%rip), %rax
    ret
.globl bench_helper_{p}
bench_helper_{p}:
    movl bench_counter_{p}(%rip), %eax
    ret
.data
.globl bench_counter_{p}
bench_counter_{p}:
    .long 1
.section .rdata,"dr"
.globl bench_table_{p}
bench_table_{p}:
    .quad bench_function_{p}
    .fill {bulk}, 1, 0x5a
"""


def assemble(mc, folder, name, bulk):
    source = os.path.join(folder, name + ".s")
    out = os.path.join(folder, name + ".obj")
    with open(source, "w") as f:
        f.write(assembly(bulk))
    subprocess.run([mc, "-filetype=obj", "-triple=x86_64-pc-windows-msvc", source, "-o", out], check=True)
    with open(out, "rb") as f:
        return f.read()


def make_static(path, work):
    mc, lib = tool("llvm-mc"), tool("llvm-lib")
    bare = len(assemble(mc, work, "bare", 0))
    templates = [assemble(mc, work, f"t{k}", max(0, size - bare)) for k, size in enumerate(SIZES)]
    members = os.path.join(work, "members")
    os.makedirs(members)
    names = []
    for i in range(MEMBERS):
        name = f"member_{i:07d}.obj"  # longer than 15 bytes: the longnames member holds it
        with open(os.path.join(members, name), "wb") as f:
            f.write(templates[i % len(templates)].replace(PLACEHOLDER, b"%07d" % i))
        names.append(name)
    with open(os.path.join(members, "members.rsp"), "w") as f:
        f.write("\n".join(names) + "\n")
    # Written beside the members: llvm-lib names each member by its path from the library's folder.
    subprocess.run([lib, "/out:static.lib", "@members.rsp"], cwd=members, check=True)
    os.replace(os.path.join(members, "static.lib"), path)


def make_imports(path, work):
    definition = os.path.join(work, "imports.def")
    with open(definition, "w") as f:
        f.write("LIBRARY bench_imports.dll\nEXPORTS\n")
        for i in range(IMPORTS):
            # Every tenth a data export, as a DLL's globals are.
            f.write(f"BenchImport_{i:05d}{' DATA' if i % 10 == 9 else ''}\n")
    subprocess.run([tool("llvm-dlltool"), "-m", "i386:x86-64", "-d", definition, "-l", path + ".part"], check=True)
    os.replace(path + ".part", path)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1])
    scratch = os.path.abspath(sys.argv[1])
    os.makedirs(scratch, exist_ok=True)
    with open(__file__, "rb") as f:
        stamp = hashlib.sha256(f.read()).hexdigest()
    stamp_path = os.path.join(scratch, "made_by")
    made = open(stamp_path).read().strip() if os.path.exists(stamp_path) else ""
    outputs = [("imports.lib", make_imports), ("static.lib", make_static)]
    for name, make in outputs:
        path = os.path.join(scratch, name)
        if made == stamp and os.path.exists(path):
            continue
        work = os.path.join(scratch, "work")
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        make(path, work)
        shutil.rmtree(work)
    with open(stamp_path, "w") as f:
        f.write(stamp + "\n")
    for name, _ in outputs:
        print(os.path.join(scratch, name))


if __name__ == "__main__":
    main()
