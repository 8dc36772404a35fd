// The structure tree of an object file as text: what `marrowscope --dump FILE` prints, and the
// modal seam it (and any other run without a window) answers boxes with.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "platform/modal.h"
#include "tree/structure_nodes.h"

// Where nobody can answer a box: each message box is answered OK and its text, after prefix,
// written to err as one line; the file dialog is cancelled, no menu or dialog runs, beeps are
// silent.
class StreamModalSeam : public platform::ModalSeam {
public:
    explicit StreamModalSeam(std::ostream& err, std::string prefix = {});
    int MessageBox(const platform::MessageBoxRequest& request) override;
    platform::FileDialogResult RunFileDialog(const platform::FileDialogRequest& request) override;
    unsigned TrackPopupMenu(const platform::MenuData&, platform::Point, unsigned, platform::Window&) override;
    int RunModalDialog(platform::Dialog&) override;
    void Beep(unsigned) override;

private:
    std::ostream& err_;
    std::string prefix_;
};

// A label's code page 936 bytes as printable UTF-8: characters as they are, a backslash as
// "\\", control characters (below 0x20, and 0x7F) and bytes that are not part of a valid GBK
// character as "\xNN" (upper-case hex).
std::string EscapeLabel(std::string_view cp936);

// One line per node in display order (a node, then its children): two spaces per depth level,
// the escaped label, a tab, the offset as 0x and 8 upper-case hex digits, a tab, the length as
// 0x and upper-case hex without leading zeros; each line ends with '\n'.
void WriteStructureDump(const std::vector<StructureNode>& nodes, std::ostream& out);

// Loads path with LoadObjectFile and writes its dump to out. The loader's message boxes are
// answered OK and their texts written to err, one line each, as are a missing file, a read
// failure, and a note for each table whose header announces more records than are shown.
// Returns the exit status: 0 when the load succeeded, 1 when it did not.
int RunDump(const std::string& path, std::ostream& out, std::ostream& err);
