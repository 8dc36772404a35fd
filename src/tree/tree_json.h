// The structure tree of an object file as one JSON document: what `marrowscope --dump --json`
// writes and 复制为 JSON copies. docs/tree.schema.json describes it and says what is stable.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "platform/tree_source.h"

class StructureModel;

// The whole model as one document, ending with '\n' (with node, that node and its subtree as its
// only top-level node, as ModelSubtreeJson has it):
//   {"format":"marrowscope-tree","version":1,"file":path,"size":bytes,"kind":ObjectKindName,
//    "problems":count,"nodes":[...]}
// Each node is {"label","offset","length","value"[,"field"],"type"[,"raw"][,"target"],"children"}:
// the dump's label and value texts, the field's name, TypeName, RawNumber, and where LinkTarget
// leads as {"path":[labels from the top],"offset"}. A byte of the path that is not UTF-8 is
// written as "\xNN", as in the labels. The buffer goes to out a MiB at a time.
void WriteModelJson(const StructureModel& model, std::string_view path, std::ostream& out,
                    platform::TreeSource::Id node = platform::TreeSource::kRoot);

// The same document with one node and its subtree as its only top-level node (for the root,
// the whole document): what 复制为 JSON copies, path being the open file's. No '\n' at the end.
std::string ModelSubtreeJson(const StructureModel& model, std::string_view path, platform::TreeSource::Id node);

// One node and its subtree as a "nodes" entry of the document (for the root, all of the top-level
// nodes, separated by commas), appended to buffer; when out is given, the buffer is written to it
// and emptied each time it passes a MiB.
void AppendModelJson(const StructureModel& model, platform::TreeSource::Id node, std::string& buffer,
                     std::ostream* out = nullptr);

// The document's name for the kind of object: "coff", "bigobj", "import", "cl-gl" (an MSVC /GL
// object), "anonymous" (another header with the anonymous signature), "notcoff" (a file that
// is surely no object, read as COFF all the same), "archive" or "thin-archive" (a library).
std::string_view ObjectKindName(const StructureModel& model);
