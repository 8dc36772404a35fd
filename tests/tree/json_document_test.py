#!/usr/bin/python3
# The `--dump --json` document as a script reads it: the document of every fixture, of the
# objects the build makes and of damaged files is valid against docs/tree.schema.json
# (python3-jsonschema, Debian's python3), and its raw numbers are those llvm-readobj prints for
# the same fields.
# Usage: json_document_test.py MARROWSCOPE SCHEMA READOBJ FIXTURES_DIR [OBJECT...]
import json
import multiprocessing
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

import jsonschema

BIN, SCHEMA, READOBJ, FIXTURES = sys.argv[1:5]
OBJECTS = sorted(os.path.join(FIXTURES, f) for f in os.listdir(FIXTURES) if f.endswith(".obj")) + sys.argv[5:]


def document(*paths):
    """The document of a file; with several, the array of their documents."""
    run = subprocess.run([BIN, "--dump", "--json", *paths], capture_output=True, check=True)
    return json.loads(run.stdout)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def anonymous(class_id, size_of_data, data):
    """An anonymous header (Sig1 0, Sig2 0xFFFF, version 1) with a class id, then data bytes."""
    return struct.pack("<HHHHI16sI", 0, 0xFFFF, 1, 0x8664, 0, class_id, size_of_data) + b"\x5a" * data


def scrambled(data, start):
    """Every third byte from start on replaced with noise."""
    out, random = bytearray(data), 1
    for i in range(start, len(out), 3):
        random = (random * 1103515245 + 12345) & 0xFFFFFFFF
        out[i] = (random >> 16) & 0xFF
    return bytes(out)


CL_GL = bytes.fromhex("38FEB30CA5D9AB4DAC9BD6B6222653C2")


def damaged():
    """Damaged files by name: their bytes and the kind the document must give them."""
    sample = read(os.path.join(FIXTURES, "sample.obj"))
    return {
        "scrambled.obj": (scrambled(sample, 0x3C0), "coff"),
        "cut_in_sections.obj": (sample[:300], "coff"),
        "cut_in_header.obj": (sample[:11], "coff"),
        "bigobj_cut.obj": (read(os.path.join(FIXTURES, "bigobj.obj"))[:0x150], "bigobj"),
        "import_cut.obj": (read(os.path.join(FIXTURES, "import_short.obj"))[:30], "import"),
        "gl_cut.obj": (anonymous(CL_GL, 100, 20), "cl-gl"),
        "anonymous.obj": (anonymous(bytes(range(1, 17)), 0, 8), "anonymous"),
        "notes.obj": (b"just some notes\n", "notcoff"),
        "empty.obj": (b"", "notcoff"),
    }


def pieces(doc):
    """The document without its nodes, and each node without its children, with where it is: the
    document is valid exactly when each piece is valid against its part of the schema (a node's
    rules do not depend on the nodes around it), and the pieces can be checked side by side."""
    nodes = []

    def walk(items, where):
        for i, node in enumerate(items):
            children = node.get("children")
            nodes.append((f"{where}/{i}", dict(node, children=[]) if isinstance(children, list) else node))
            if isinstance(children, list):
                walk(children, f"{where}/{i}/children")

    walk(doc.get("nodes", []), "nodes")
    return dict(doc, nodes=[]), nodes


def validators():
    with open(SCHEMA) as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    # The node's part: the same schema, its definitions included, held to one node.
    node = {k: v for k, v in schema.items() if k != "anyOf"}
    node["$ref"] = "#/$defs/node"
    return jsonschema.Draft202012Validator(schema), jsonschema.Draft202012Validator(node)


def errors_in(nodes):
    _, node = validators()
    return [f"{where}: {e.message[:200]}" for where, piece in nodes for e in node.iter_errors(piece)][:5]


class Schema(unittest.TestCase):
    def setUp(self):
        self.validator, _ = validators()

    def valid(self, docs):
        """Asserts that each document of docs (by name) is valid, checking their nodes in parallel."""
        chunks = []
        for name, doc in docs.items():
            head, nodes = pieces(doc)
            with self.subTest(document=name):
                self.assertEqual([e.message[:200] for e in self.validator.iter_errors(head)], [])
            chunks += [(name, nodes[i:i + 5000]) for i in range(0, len(nodes), 5000)]
        with multiprocessing.Pool() as pool:
            for (name, _), errors in zip(chunks, pool.map(errors_in, [nodes for _, nodes in chunks])):
                with self.subTest(document=name):
                    self.assertEqual(errors, [])

    def test_every_object_and_damaged_file_validates(self):
        self.assertGreater(len(OBJECTS), 12)
        docs = {path: document(path) for path in OBJECTS}
        for path, doc in docs.items():
            self.assertEqual(doc["file"], path)
        tmp = tempfile.mkdtemp()
        try:
            for name, (data, kind) in damaged().items():
                path = os.path.join(tmp, name)
                with open(path, "wb") as f:
                    f.write(data)
                docs[name] = document(path)
                self.assertEqual((name, docs[name]["kind"], docs[name]["size"]), (name, kind, len(data)))
        finally:
            shutil.rmtree(tmp)
        self.valid(docs)

    def test_libraries_validate(self):
        """Every fixture library, and one member of one alone (--member), as the schema says."""
        archives = os.path.join(os.path.dirname(sys.argv[5]), "archives")
        with open(os.path.join(archives, "archives.list")) as f:
            names = f.read().split()
        self.assertGreater(len(names), 8)
        docs = {name: document(os.path.join(archives, name)) for name in names}
        for name, doc in docs.items():
            self.assertEqual((name, doc["kind"]), (name, "thin-archive" if name.startswith("thin.") else "archive"))
        run = subprocess.run([BIN, "--dump", "--json", "--member", "#2", os.path.join(archives, "msvc.lib")],
                             capture_output=True, check=True)
        member = json.loads(run.stdout)
        self.assertEqual([n["label"] for n in member["nodes"]], ["tiny.obj"])
        docs["msvc.lib --member #2"] = member
        self.valid(docs)

    def test_faults_are_caught(self):
        """The schema holds the document to its rules: each of these changes makes it invalid, as a
        whole and in its pieces."""
        tiny = os.path.join(FIXTURES, "tiny.obj")
        faults = {  # each changes the document, its header node, its Machine field or a section's Name
            "no version": lambda doc, header, machine, name: doc.pop("version"),
            "another format": lambda doc, header, machine, name: doc.update(format="tree"),
            "an unknown kind": lambda doc, header, machine, name: doc.update(kind="elf"),
            "a key of no meaning": lambda doc, header, machine, name: machine.update(extra=1),
            "a number field without raw": lambda doc, header, machine, name: machine.pop("raw"),
            "a number field without its name": lambda doc, header, machine, name: machine.pop("field"),
            "raw as a string": lambda doc, header, machine, name: machine.update(raw="0x8664"),
            "raw past its type": lambda doc, header, machine, name: machine.update(raw=0x10000),
            "a field name on a record": lambda doc, header, machine, name: header.update(field="Header"),
            "raw on a text field": lambda doc, header, machine, name: name.update(raw=0),
            "an unknown type": lambda doc, header, machine, name: machine.update(type="word"),
            "a target without its path": lambda doc, header, machine, name: name.update(target={"offset": 0}),
            "a negative offset": lambda doc, header, machine, name: header.update(offset=-1),
            "no children": lambda doc, header, machine, name: machine.pop("children"),
        }
        for what, fault in faults.items():
            with self.subTest(fault=what):
                doc = document(tiny)
                fault(doc, doc["nodes"][0], doc["nodes"][0]["children"][0], doc["nodes"][1]["children"][0]["children"][0])
                self.assertFalse(self.validator.is_valid(doc))
                head, nodes = pieces(doc)
                self.assertFalse(self.validator.is_valid(head) and not errors_in(nodes))
        several = document(tiny, os.path.join(FIXTURES, "bigobj.obj"))
        self.assertEqual(len(several), 2)
        self.assertTrue(self.validator.is_valid(several))


# ---- llvm-readobj's numbers -------------------------------------------------------------------

class Block:
    """A block of readobj's output: "Name {" or "Name [ (0x60)" opens one, "Key: value" is a field."""

    def __init__(self, name, head=""):
        self.name, self.head, self.fields, self.children = name, head, {}, []


def readobj(path):
    text = subprocess.run([READOBJ, "--file-headers", "--sections", "--symbols", "--relocations", "--expand-relocs",
                           path], capture_output=True, check=True).stdout.decode("utf-8", "replace")
    root = Block("")
    stack = [root]
    for line in text.splitlines():
        line = line.strip()
        if line in ("}", "]"):
            stack.pop()
        elif line.endswith("{") or re.search(r"\[( \(.*\))?$", line):
            name, _, head = line.rstrip("{").partition("[")
            block = Block(name.strip(), head.strip())
            stack[-1].children.append(block)
            stack.append(block)
        elif ": " in line:
            key, _, value = line.partition(": ")
            stack[-1].fields[key] = value
    return root


def child(block, name):
    return next(b for b in block.children if b.name == name)


def number(text):
    """The number of "0x3C", "12", "AMD64 (0x8664)" or "[ (0x60500020)"."""
    found = re.findall(r"\((-?(?:0x[0-9A-Fa-f]+|\d+))\)", text)
    return int(found[-1] if found else text, 0)


def fields(node):
    return {c["field"]: c["raw"] for c in node["children"] if "raw" in c}


def top(doc, label):
    return next(n for n in doc["nodes"] if n["label"] == label)


class Readobj(unittest.TestCase):
    def setUp(self):
        self.compared = 0

    def same(self, ours, theirs, what):
        self.assertEqual(ours, theirs, what)
        self.compared += 1

    def test_raw_numbers_are_readobjs(self):
        for path in OBJECTS:
            doc = document(path)
            if doc["kind"] == "import":
                continue  # readobj shows an import object's names only
            with self.subTest(path=path):
                self.check(doc, readobj(path))
        self.assertGreater(self.compared, 2000)

    def check(self, doc, theirs):
        header = fields(doc["nodes"][0])
        h = child(theirs, "ImageFileHeader")
        pairs = [("Machine", "Machine"), ("NumberOfSections", "SectionCount"), ("TimeDateStamp", "TimeDateStamp"),
                 ("PointerToSymbolTable", "PointerToSymbolTable"), ("NumberOfSymbols", "SymbolCount"),
                 ("SizeOfOptionalHeader", "OptionalHeaderSize")]
        for ours, key in pairs:
            if ours in header:
                self.same(header[ours], number(h.fields[key]), ours)
        if "Characteristics" in header:
            self.same(header["Characteristics"], number(child(h, "Characteristics").head), "Characteristics")

        table = top(doc, "Section Table")["children"]
        sections = child(theirs, "Sections").children
        self.assertEqual(len(table), len(sections))
        pairs = [("Misc", "VirtualSize"), ("VirtualAddress", "VirtualAddress"), ("SizeOfRawData", "RawDataSize"),
                 ("PointerToRawData", "PointerToRawData"), ("PointerToRelocations", "PointerToRelocations"),
                 ("PointerToLinenumbers", "PointerToLineNumbers"), ("NumberOfRelocations", "RelocationCount"),
                 ("NumberOfLinenumbers", "LineNumberCount")]
        for ours, s in zip(table, sections):
            raw = fields(ours)
            for field, key in pairs:
                self.same(raw[field], number(s.fields[key]), s.fields["Name"] + " " + field)
            self.same(raw["Characteristics"], number(child(s, "Characteristics").head), "Characteristics")

        symbols = top(doc, "Symbol Table")["children"]
        theirs_symbols = child(theirs, "Symbols").children
        self.assertEqual(len(symbols), len(theirs_symbols))
        for ours, s in zip(symbols, theirs_symbols):
            raw, name = fields(ours), s.fields["Name"]
            self.same(raw["Value"], number(s.fields["Value"]), name + " Value")
            self.same(raw["SectionNumber"], number(s.fields["Section"]), name + " SectionNumber")
            self.same(raw["Type"], number(s.fields["ComplexType"]) << 4 | number(s.fields["BaseType"]), name + " Type")
            self.same(raw["StorageClass"], number(s.fields["StorageClass"]), name + " StorageClass")
            self.same(raw["NumberOfAuxSymbols"], number(s.fields["AuxSymbolCount"]), name + " NumberOfAuxSymbols")
            records = [c for c in ours["children"] if "field" not in c]
            for record, aux in zip(records, s.children):
                kind = next((c for c in record["children"] if c["type"] == "record"), None)
                if kind:
                    self.check_aux(kind, aux, name)

        data = top(doc, "Section Data")["children"] if any(n["label"] == "Section Data" for n in doc["nodes"]) else []
        for s in child(theirs, "Relocations").children:
            # "Section (4) .text": its node under Section Data is the one that links to that header.
            header_offset = table[int(re.match(r"Section \((\d+)\)", s.name).group(1)) - 1]["offset"]
            section = next(d for d in data if d["target"]["offset"] == header_offset)
            relocations = next(c for c in section["children"] if c["label"] == "Relocations")["children"]
            # A count past 65,535 is a first record of its own, which readobj does not list.
            relocations = [r for r in relocations if r["label"] != "Relocation Count"]
            self.assertEqual(len(relocations), len(s.children))
            for ours, r in zip(relocations, s.children):
                raw = fields(ours)
                self.same(raw["VirtualAddress"], number(r.fields["Offset"]), "Offset")
                self.same(raw["Type"], number(r.fields["Type"]), "Type")
                self.same(raw["SymbolTableIndex"], number(r.fields["SymbolIndex"]), "SymbolIndex")

    def check_aux(self, kind, aux, name):
        raw = fields(kind)
        # GNU as writes a function definition for a static function, which readobj reads as a
        # section definition: only records both read alike are compared.
        if aux.name == "AuxSectionDef" and kind["label"] == "Section Definition":
            number_of_section = number(aux.fields["Number"])
            self.same(raw["Length"], number(aux.fields["Length"]), name + " Length")
            self.same(raw["NumberOfRelocations"], number(aux.fields["RelocationCount"]), name + " RelocationCount")
            self.same(raw["NumberOfLinenumbers"], number(aux.fields["LineNumberCount"]), name + " LineNumberCount")
            self.same(raw["CheckSum"], number(aux.fields["Checksum"]), name + " CheckSum")
            self.same(raw["Number"], number_of_section & 0xFFFF, name + " Number")
            self.same(raw.get("HighNumber", 0), number_of_section >> 16, name + " HighNumber")
            self.same(raw["Selection"], number(aux.fields["Selection"]), name + " Selection")
        elif aux.name == "AuxWeakExternal":
            self.assertEqual(kind["label"], "Weak External")
            self.same(raw["TagIndex"], number(aux.fields["Linked"]), name + " TagIndex")
            self.same(raw["Characteristics"], number(aux.fields["Search"]), name + " Search")
        elif aux.name == "AuxFunctionDef" and kind["label"] == "Function Definition":
            for field, key in [("TagIndex", "TagIndex"), ("TotalSize", "TotalSize"),
                               ("PointerToLinenumber", "PointerToLineNumber"),
                               ("PointerToNextFunction", "PointerToNextFunction")]:
                self.same(raw[field], number(aux.fields[key]), name + " " + field)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
