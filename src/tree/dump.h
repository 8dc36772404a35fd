// The structure tree of an object file as text: what `marrowscope --dump FILE` prints.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "model/decode.h"
#include "platform/tree_source.h"
#include "tree/tree_json.h"  // --json: WriteModelJson

class StructureModel;

// One line per node of a model in the order of its walk (a node, then its children): two spaces
// per depth level, the escaped label, a tab, the offset as 0x and 8 upper-case hex digits, a tab,
// the length as 0x and upper-case hex without leading zeros; each line ends with '\n'. With
// values, each line gets a fourth column after another tab: the node's value, escaped like labels
// (control characters as "\xNN"; text from the file in it is escaped already).
void WriteModelDump(const StructureModel& model, std::ostream& out, bool values);
// The same for node and its subtree alone, node at depth 0.
void WriteSubtreeDump(const StructureModel& model, platform::TreeSource::Id node, std::ostream& out, bool values);

// The node of an archive's member named by member (DumpOptions::member); kRoot when the model is
// no archive or has no such member.
platform::TreeSource::Id FindMember(const StructureModel& model, std::string_view member);

struct DumpOptions {
    bool values = false;  // a fourth column with each node's value
    bool json = false;    // one JSON document instead of the lines
    // An archive's member alone, with its subtree: its name, or "#N" for the Nth under "Members"
    // (from 1); "" for the whole file.
    std::string member = {};
};

// The name standard input is shown by: the path "-" names it.
inline constexpr const char* kStdinName = "<stdin>";

// Loads path with LoadObjectFile, without the lock (a window may hold the file), and writes the
// dump of its whole structure model to out; the file is closed before the first line. The path
// "-" is standard input instead, read whole (LoadObjectStream), and named kStdinName. The
// loader's message boxes are answered OK and their texts written to err, one line each (an open
// failure with its cause: "文件打开失败：这是一个文件夹"), as are a missing file, a read failure,
// memory that cannot be had, and a note for each table whose header announces more records than
// the file holds. Returns the exit status: 0 when the load succeeded, 1 when it did not. Whether
// out took every byte is for its owner to find out.
int RunDump(const std::string& path, std::ostream& out, std::ostream& err, DumpOptions options = {});

// Dumps each of paths in turn, as the one-path RunDump does: one path, exactly as that writes it.
// Several: in text each dump that loaded follows a line "File: NAME" after an empty line (as
// llvm-readobj heads each of several files); in JSON one array holds their documents; every line
// on err starts with "NAME：". NAME is the path as given (kStdinName for "-"). A path that does
// not load adds nothing to out, and the others are dumped all the same; the status is the worst
// of them. Stops early once out has failed.
int RunDump(const std::vector<std::string>& paths, std::ostream& out, std::ostream& err, DumpOptions options = {});
