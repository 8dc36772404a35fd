#include "tree/dump.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <ostream>

#include "model/coff_image.h"
#include "model/loader.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "platform/modal.h"
#include "platform/text.h"

namespace {

void AppendHexByte(std::string& out, unsigned char b) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02X", b);
    out += buf;
}

// what: the records with their measure word ("个节头"); unit: the measure word alone.
void NoteCapped(std::ostream& err, const char* what, const char* unit, unsigned long long announced, int shown) {
    if (announced > static_cast<unsigned long long>(shown))
        err << "注意：文件头声明了 " << announced << ' ' << what << "，只显示前 " << shown << ' ' << unit << '\n';
}

void AppendAscii(std::string& out, unsigned char c) {
    if (c < 0x20 || c == 0x7F) AppendHexByte(out, c);
    else if (c == '\\') out += "\\\\";
    else out += static_cast<char>(c);
}

}  // namespace

std::string EscapeLabel(std::string_view cp936) {
    std::string out;
    out.reserve(cp936.size());
    // Nearly every label is ASCII; only bytes from 0x80 on need the code page.
    if (std::all_of(cp936.begin(), cp936.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        for (char c : cp936) AppendAscii(out, static_cast<unsigned char>(c));
        return out;
    }
    for (const platform::Cp936Piece& piece : platform::DecodeCp936(cp936)) {
        if (!piece.valid) {
            AppendHexByte(out, piece.byte);
        } else if (piece.utf8.size() == 1) {
            AppendAscii(out, static_cast<unsigned char>(piece.utf8[0]));
        } else {
            out += piece.utf8;
        }
    }
    return out;
}

void WriteStructureDump(const std::vector<StructureNode>& nodes, std::ostream& out) {
    std::string line;
    for (const DisplayedNode& shown : DisplayOrder(nodes)) {
        const StructureNode& node = nodes[shown.index];
        line.assign(2 * static_cast<std::size_t>(shown.depth), ' ');
        line += EscapeLabel(node.label);
        char numbers[32];
        std::snprintf(numbers, sizeof numbers, "\t0x%08X\t0x%X\n", static_cast<unsigned>(node.range.first),
                      static_cast<unsigned>(node.range.length));
        line += numbers;
        out << line;
    }
}

int RunDump(const std::string& path, std::ostream& out, std::ostream& err) {
    platform::StreamModalSeam seam(err);
    platform::ScopedModalSeam scoped(seam);
    // The image is large (its records are fixed arrays); keep it off the stack.
    auto image = std::make_unique<CoffImage>();
    try {
        if (!LoadObjectFile(*image, path)) {
            if (!platform::PathFileExists(path))
                err << "文件不存在：'" << platform::EscapeForTerminal(path) << "'\n";
            return 1;
        }
    } catch (const platform::FileException& e) {
        err << (*e.what() ? e.what() : platform::kCommandFailedText) << '\n';
        return 1;
    }
    WriteStructureDump(BuildStructureNodes(*image), out);
    NoteCapped(err, "个节头", "个", image->m_fileHeader.NumberOfSections, SectionCount(*image));
    NoteCapped(err, "条符号记录", "条", image->m_fileHeader.NumberOfSymbols, SymbolCount(*image));
    out.flush();
    return 0;
}
