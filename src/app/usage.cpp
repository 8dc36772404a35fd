#include "app/usage.h"

#include <cctype>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <string_view>
#include <vector>

#ifndef MARROWSCOPE_VERSION
#error "the build defines MARROWSCOPE_VERSION"
#endif
#ifndef MARROWSCOPE_RELEASE_DATE
#error "the build defines MARROWSCOPE_RELEASE_DATE"
#endif

namespace {

// One entry of a two-column list: the options and the exit statuses.
struct Entry {
    const char* tag;       // as listed: "--dump FILE"
    const char* synopsis;  // as in the synopsis ("" for none): "--dump FILE"
    const char* text;      // one paragraph, plain text
};

// Everything --help and the manual page say about the command line.
constexpr Entry kOptions[] = {
    {"FILE", "[FILE]",
     "open FILE in the main window at start-up, as File > Open would; a file that cannot be "
     "opened gets the same messages, a missing one a note on stderr. Without FILE the window "
     "starts empty."},
    {"--screenshot PNG [FILE [NODE]]", "--screenshot PNG [FILE [NODE]]",
     "render the main window (with FILE open) to the image PNG and exit; needs no display "
     "(Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise). NODE picks a tree node "
     "first, as a click would: its labels from the top level down, separated by '>' "
     "(\"COFF Header>DWORD NumberOfSymbols\"). Messages go to stderr instead of boxes. PNG "
     "may not name FILE itself: the viewer never writes the file it opens."},
    {"--dump FILE", "--dump FILE",
     "print FILE's structure tree (COFF header, section table, symbol table and their fields) "
     "to stdout, one node per line in display order: two spaces per depth, the label, a tab, "
     "the offset (0x%08X), a tab, the length (0x%X). Labels are code page 936 shown as UTF-8; "
     "a backslash prints as \\\\, control characters and bytes that are not GBK as \\xNN. "
     "The tree is the whole file: every record, the kind of each auxiliary record, the "
     "section data with relocations and line numbers, the string table, the bytes no "
     "structure claims and what is wrong with the file. FILE is read even while a window "
     "holds it. Messages go to stderr."},
    {"--dump --values FILE", "--dump --values FILE",
     "the same lines with a fourth column after a tab: each node's value (machine, flag and "
     "constant names, numbers, full names), escaped like the labels."},
    {"--dump --json FILE", "--dump --json FILE",
     "the same tree as one JSON document: {\"file\": the file's name, \"children\": [...]}, "
     "each node {\"label\", \"offset\", \"length\", \"value\", \"children\"}, with the "
     "texts of the lines."},
    {"--version", "--version", "print the program's name and version and exit"},
    {"-h, --help", "--help", "print the usage (the options and the exit statuses) and exit"},
};

constexpr Entry kExitStatus[] = {
    {"0", "",
     "the window was closed; --dump: the file was loaded; --screenshot: the file (if any) was "
     "loaded, NODE (if any) was found and the image was written; --help, --version."},
    {"1", "",
     "--dump or --screenshot: the file could not be loaded (the reasons are on stderr), NODE "
     "was not found or the image could not be written (no partial image is left); memory "
     "for the file could not be had; standard output could not be written. A closed pipe on "
     "standard output ends the program by SIGPIPE, quietly."},
    {"2", "",
     "a usage error: an unknown option, a missing or an extra argument, a PNG that is FILE "
     "itself."},
    {"127", "", "the window program marrowscope-viewer could not be started."},
};

// The placeholders that the option list names; the manual page sets them in italics.
constexpr std::string_view kPlaceholders[] = {"FILE", "PNG", "NODE"};

constexpr const char* kProgram = "marrowscope";
constexpr int kTagWidth = 13;  // the text column is 2 + 13 characters in
constexpr int kLineWidth = 79;

// text word-wrapped to kLineWidth with every line but the first indented by indent (the first
// starts at column `column`, already written).
void AppendWrapped(std::string& out, std::string_view text, int indent, int column) {
    bool lineEmpty = true;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t end = std::min(text.find(' ', i), text.size());
        const std::string_view word = text.substr(i, end - i);
        if (!lineEmpty && column + 1 + static_cast<int>(word.size()) > kLineWidth) {
            out += '\n';
            out.append(static_cast<std::size_t>(indent), ' ');
            column = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            out += ' ';
            ++column;
        }
        out += word;
        column += static_cast<int>(word.size());
        lineEmpty = false;
        i = end + 1;
    }
    out += '\n';
}

void AppendEntries(std::string& out, const Entry* entries, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
        const std::string tag = std::string("  ") + entries[k].tag;
        out += tag;
        int column = static_cast<int>(tag.size());
        if (column > 2 + kTagWidth - 1) {
            out += '\n';
            column = 0;
        }
        out.append(static_cast<std::size_t>(2 + kTagWidth - column), ' ');
        AppendWrapped(out, entries[k].text, 2 + kTagWidth, 2 + kTagWidth);
    }
}

// --- roff ---

bool IsPlaceholder(std::string_view word) {
    for (std::string_view p : kPlaceholders)
        if (word == p) return true;
    return false;
}

// One character of running text, escaped for roff: '\' spelled out, '-' as the minus sign that
// a command line needs where literal says so, everything beyond ASCII as a Unicode escape so
// that the page itself is ASCII.
void AppendRoffChar(std::string& out, std::string_view text, std::size_t& i, bool literal) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\\') out += "\\e";
    else if (c == '-' && literal) out += "\\-";
    else if (c < 0x80) out += static_cast<char>(c);
    else {
        // UTF-8 sequence to its code point.
        const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        unsigned code = c & (0x3F >> (length - 1));
        for (int k = 1; k < length && i + 1 < text.size(); ++k) code = (code << 6) | (text[++i] & 0x3F);
        char buf[16];
        std::snprintf(buf, sizeof buf, "\\[u%04X]", code);
        out += buf;
    }
    ++i;
}

// Running text in roff: options ("-h", "--dump") and program names in bold, the placeholders
// in italics.
std::string RoffInline(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    const auto wordChar = [&](std::size_t k) {
        return k < text.size() && (std::isalnum(static_cast<unsigned char>(text[k])) || text[k] == '-' || text[k] == '_');
    };
    while (i < text.size()) {
        if ((i == 0 || !wordChar(i - 1)) && wordChar(i)) {
            std::size_t end = i;
            while (wordChar(end)) ++end;
            const std::string_view word = text.substr(i, end - i);
            const bool option = word.size() >= 2 && word[0] == '-' && std::isalpha(static_cast<unsigned char>(word.back()));
            const bool program = word.rfind("marrowscope-", 0) == 0;
            // Bold words are typed as they are: "\\%" keeps them from being hyphenated.
            const char* font = option || program ? "\\%\\fB" : IsPlaceholder(word) ? "\\fI" : nullptr;
            if (font) out += font;
            while (i < end) AppendRoffChar(out, text, i, option || program);
            if (font) out += "\\fR";
            continue;
        }
        AppendRoffChar(out, text, i, false);
    }
    // A line may not start with a control character.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

// pathTags: the tags are file names, set in italics as a whole.
void RoffEntries(std::ostream& out, const Entry* entries, std::size_t count, bool pathTags = false) {
    for (std::size_t k = 0; k < count; ++k) {
        out << ".TP\n";
        if (pathTags) {
            std::string tag = "\\%\\fI";
            const std::string_view path = entries[k].tag;
            for (std::size_t i = 0; i < path.size();) {
                const bool slash = path[i] == '/';
                AppendRoffChar(tag, path, i, true);
                if (slash) tag += "\\:";  // a long path may break after a slash
            }
            out << tag << "\\fR\n";
        } else {
            out << RoffInline(entries[k].tag) << '\n';
        }
        out << RoffInline(entries[k].text) << '\n';
    }
}

void RoffParagraphs(std::ostream& out, std::initializer_list<std::string_view> paragraphs) {
    for (std::string_view p : paragraphs) out << ".PP\n" << RoffInline(p) << '\n';
}

}  // namespace

std::string UsageText() {
    std::string out;
    bool first = true;
    for (const Entry& option : kOptions) {
        out += first ? "Usage: " : "       ";
        out += kProgram;
        out += ' ';
        out += option.synopsis;
        out += '\n';
        first = false;
    }
    out += '\n';
    AppendEntries(out, kOptions, std::size(kOptions));
    out += "\nExit status:\n";
    AppendEntries(out, kExitStatus, std::size(kExitStatus));
    return out;
}

std::string VersionText() { return std::string(kProgram) + ' ' + MARROWSCOPE_VERSION + '\n'; }

void WriteManualPage(std::ostream& out, const ManualPaths& paths) {
    out << ".TH MARROWSCOPE 1 " << MARROWSCOPE_RELEASE_DATE << " \"Marrowscope " << MARROWSCOPE_VERSION
        << "\" \"User Commands\"\n";
    out << ".SH NAME\nmarrowscope \\- viewer for COFF object files\n";
    out << ".SH SYNOPSIS\n";
    for (const Entry& option : kOptions)
        out << ".B " << kProgram << "\n" << RoffInline(option.synopsis) << "\n.br\n";
    out << ".SH DESCRIPTION\n";
    RoffParagraphs(out, {
        "marrowscope is a viewer for Microsoft COFF object files, the .obj files that MSVC, clang "
        "for Windows targets and MinGW write. It shows the file's structures beside its bytes and "
        "never writes to the file.",
        "Without an option it opens its main window, with FILE open when one is given. The left "
        "pane is a tree of the file's structures: the COFF file header, the section table with one "
        "node per section header and the symbol table with one node per symbol record, each broken "
        "into its named, typed fields. The right pane is a hex editor over an in-memory copy of "
        "every byte, with an address column, a hex column and a character column. Picking a node "
        "selects exactly its bytes in the editor, scrolls them into view and shows the range in the "
        "status bar.",
        "The editor moves the caret and selects with the mouse and the keyboard, types in hex or "
        "as characters, inserts and deletes bytes, and cuts, copies and pastes through its context "
        "menu, as text and as raw bytes. Every change stays in memory: there is no save. The file "
        "menu opens another file; a file dropped onto the window from a file manager opens the same "
        "way. The window's texts are Chinese.",
        "--dump, --help and --version need no display and load no window system; for the window "
        "and --screenshot, marrowscope starts marrowscope-viewer in its own place with the same "
        "arguments.",
    });
    out << ".SH OPTIONS\n";
    RoffEntries(out, kOptions, std::size(kOptions));
    out << ".SH EXIT STATUS\n";
    RoffEntries(out, kExitStatus, std::size(kExitStatus));
    out << ".SH ENVIRONMENT\n";
    const Entry environment[] = {
        {"DISPLAY, WAYLAND_DISPLAY", "", "the display the window opens on."},
        {"QT_QPA_PLATFORM", "", "the Qt platform plugin; --screenshot uses offscreen unless it is set."},
    };
    RoffEntries(out, environment, std::size(environment));
    // Left-aligned: a long file name leaves too little of its line to spread out.
    out << ".SH FILES\n.ad l\n";
    const std::string viewer = paths.viewerdir + "/marrowscope-viewer";
    const std::string desktop = paths.datadir + "/applications/" + paths.appId + ".desktop";
    const std::string mime = paths.datadir + "/mime/packages/" + paths.appId + ".xml";
    const Entry files[] = {
        {viewer.c_str(), "", "the window program that marrowscope starts for the window and --screenshot."},
        {desktop.c_str(), "",
         "the desktop entry: the application menu's launcher, and the program that opens COFF objects (.obj, and "
         "MinGW's .o)."},
        {mime.c_str(), "", "the file type of COFF object files (application/x-coff)."},
    };
    RoffEntries(out, files, std::size(files), true);
    RoffParagraphs(out, {"The window program is not meant to be run by hand: it is installed apart from "
                         "marrowscope, which finds it from its own folder (in a build folder, beside it).",
                         "No settings are read or written, and no file is ever written to."});
    out << ".SH SEE ALSO\n.BR llvm\\-readobj (1),\n.BR llvm\\-objdump (1)\n";
}
