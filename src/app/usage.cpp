#include "app/usage.h"

#include <cctype>
#include <cstdint>
#include <ostream>
#include <string_view>

#include "platform/text.h"

#ifndef MARROWSCOPE_VERSION
#error "the build defines MARROWSCOPE_VERSION"
#endif
#ifndef MARROWSCOPE_RELEASE_DATE
#error "the build defines MARROWSCOPE_RELEASE_DATE"
#endif

namespace {

// One entry of a two-column list: the options and the exit statuses.
struct Entry {
    const char* tag;       // as listed: "--dump FILE..."
    const char* synopsis;  // as in the synopsis ("" for none): "--dump [--values | --json] [--] FILE..."
    const char* text;      // one paragraph, plain text
};

// Everything --help and the manual page say about the command line. The texts are Chinese, like
// the window's; option names, placeholders and format names stay as they are typed. A space
// stands between Chinese and them, where the lines may break too.
constexpr Entry kOptions[] = {
    {"FILE", "[FILE]",
     "启动时在主窗口中打开 FILE，与 文件 > 打开 相同；打不开的文件给出同样的消息，"
     "不存在的文件在标准错误上给出一条说明。没有 FILE 时，窗口启动时是空的。"},
    {"--screenshot PNG [FILE [NODE]]", "--screenshot PNG [FILE [NODE]]",
     "把主窗口（打开 FILE 之后）画成图像 PNG，然后退出；不需要显示器（除非 "
     "QT_QPA_PLATFORM 另有指定，使用 Qt 的 offscreen 平台）。NODE 先选中一个树节点，"
     "如同点击它：从顶层往下的各级标签，以 '>' 分隔（\"COFF Header>DWORD NumberOfSymbols\"）。"
     "消息写到标准错误，而不是对话框。PNG 不能是 FILE 本身："
     "查看器从不写入它打开的文件。"},
    {"--dump FILE...", "--dump [--values | --json] [--member MEMBER] [--] FILE...",
     "把每个 FILE 的结构树（COFF 文件头、节表、符号表及其字段）写到标准输出，"
     "按显示顺序每个节点一行：每层深度两个空格，标签，制表符，偏移（0x%08X），"
     "制表符，长度（0x%X）。标签以 UTF-8 显示：文件中的名称是有效的 UTF-8 时按 UTF-8 读出，"
     "否则按代码页 936；反斜杠写成 \\\\，控制字符和读不出的字节写成 \\xNN。这棵树就是整个文件：每条记录、"
     "每条辅助记录的种类、节的数据及其重定位和行号、字符串表、"
     "没有结构认领的字节，以及文件的问题。库（.lib、.a，ar 档案）的树是它的签名、链接器成员、"
     "长名称成员和每个成员：成员头，以及对象成员单独打开时的整棵树（偏移是档案中的偏移）。"
     "即使窗口正占用 FILE，也照样读取。FILE 为 - "
     "时读取标准输入（整个读入，例如管道，名为 <stdin>）；名为 - 的文件写成 ./-。"
     "有多个 FILE 时，每个载入的文件之前先是一个空行和一行 \"File: FILE\"（与 llvm-readobj "
     "相同）；载入失败的文件不写出，其余的照样写出。消息写到标准错误，有多个 FILE "
     "时每行以 \"FILE：\" 开头。"},
    {"--values", "",
     "与 --dump 一起：每行在一个制表符之后加上第四列，即节点的值（机器、"
     "标志和常量的名称、数字、全名），转义方式与标签相同。"},
    {"--json", "",
     "与 --dump 一起：同一棵树写成 JSON，每个 FILE 一个文档，有多个 FILE "
     "时是这些文档组成的一个数组。文档有格式名、版本、路径、大小、种类和问题数；"
     "每个节点有标签、偏移、长度、值（文本与各行相同）、类型和子节点，字段另有"
     "字段名和原始数值（raw），值指向别处的节点另有目标（target）。格式及其中"
     "稳定的部分见 tree.schema.json（安装在 share/doc/marrowscope 下，源码中是 "
     "docs/tree.schema.json）。"},
    {"--member MEMBER", "",
     "与 --dump 一起：只写出库中的一个成员及其子树，偏移与整个档案中的相同。MEMBER 是成员名"
     "（与 llvm-ar t 列出的相同；同名的成员有几个时取第一个），或者 #N：\"Members\" 下的第 N "
     "个成员（从 1 起）。FILE 不是库或者没有这个成员时，这个 FILE 算作载入失败。"},
    {"--", "",
     "结束选项：其后的参数都是 FILE 或 NODE，即使以 - 开头（-x.obj）。选项与 FILE "
     "的次序不限；长选项可以缩写为不致混淆的开头（--val）。"},
    {"--version", "--version", "显示程序名和版本，然后退出。"},
    {"-h, --help", "--help", "显示用法（选项和退出状态），然后退出。"},
};

constexpr Entry kExitStatus[] = {
    {"0", "",
     "窗口已关闭；--dump：每个 FILE 都已载入；--screenshot：FILE（如有）已载入，NODE（如有）"
     "已找到，图像已写入；--help、--version。"},
    {"1", "",
     "--dump 或 --screenshot：有 FILE 无法载入（原因在标准错误上；--dump "
     "照样写出其余的文件），NODE 没有找到，或者图像无法写入（不留下不完整的图像）；"
     "得不到容纳文件的内存；标准输出无法写入。标准输出上的管道关闭时，程序由 "
     "SIGPIPE 安静地结束。"},
    {"2", "",
     "用法错误：无法识别的选项、缺少或多余的参数、PNG 就是 FILE 本身。"
     "标准错误上有一行说明，再一行 \"用 --help 查看用法\"。"},
    {"127", "", "没能启动窗口程序 marrowscope-viewer。"},
};

// The placeholders that the option list names; the manual page sets them in italics.
constexpr std::string_view kPlaceholders[] = {"FILE", "PNG", "NODE"};

constexpr const char* kProgram = "marrowscope";
constexpr int kTagWidth = 13;  // the text column is 2 + 13 characters in
constexpr int kLineWidth = 79;

// The code point at text[i] and its length in bytes (a stray byte counts as one character).
std::uint32_t CodePointAt(std::string_view text, std::size_t i, std::size_t& length) {
    std::uint32_t cp = 0;
    length = platform::Utf8Sequence(text.substr(i), cp);
    if (length == 0) {
        length = 1;
        cp = static_cast<unsigned char>(text[i]);
    }
    return cp;
}

// Whether a terminal gives cp two columns: the CJK characters and the full-width forms.
bool IsWide(std::uint32_t cp) {
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF && cp != 0x303F) ||
           (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) ||
           (cp >= 0xFF00 && cp <= 0xFF60) || (cp >= 0xFFE0 && cp <= 0xFFE6);
}

int Columns(std::string_view text) {
    int columns = 0;
    for (std::size_t i = 0, n = 0; i < text.size(); i += n) columns += IsWide(CodePointAt(text, i, n)) ? 2 : 1;
    return columns;
}

// Whether a line may break between a and b where no space stands, as Chinese text breaks:
// between two characters where one is wide, but never before a closing mark nor after an opening
// one. A space is a break of its own.
bool BreaksBetween(std::uint32_t a, std::uint32_t b) {
    static constexpr std::u32string_view kClosing = U"，。、；：！？）」』》〉】,.;:!?)]}'\" ";
    static constexpr std::u32string_view kOpening = U"（「『《〈【([{'\" ";
    return (IsWide(a) || IsWide(b)) && kClosing.find(b) == kClosing.npos && kOpening.find(a) == kOpening.npos;
}

// text word-wrapped to kLineWidth columns with every line but the first indented by indent (the
// first starts at column `column`, already written). Lines break at spaces, which they drop,
// and where Chinese text may break.
void AppendWrapped(std::string& out, std::string_view text, int indent, int column) {
    bool lineEmpty = true;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = text.find_first_not_of(' ', i);
        if (start == text.npos) break;
        const bool space = start > i;
        // The run up to the next place the line may break.
        std::size_t end = start, n = 0;
        std::uint32_t previous = CodePointAt(text, end, n);
        int width = IsWide(previous) ? 2 : 1;
        for (end += n; end < text.size() && text[end] != ' '; end += n) {
            const std::uint32_t cp = CodePointAt(text, end, n);
            if (BreaksBetween(previous, cp)) break;
            width += IsWide(cp) ? 2 : 1;
            previous = cp;
        }
        const int gap = !lineEmpty && space ? 1 : 0;
        if (!lineEmpty && column + gap + width > kLineWidth) {
            out += '\n';
            out.append(static_cast<std::size_t>(indent), ' ');
            column = indent;
            lineEmpty = true;
        } else if (gap) {
            out += ' ';
            ++column;
        }
        out += text.substr(start, end - start);
        column += width;
        lineEmpty = false;
        i = end;
    }
    out += '\n';
}

void AppendEntries(std::string& out, const Entry* entries, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
        const std::string tag = std::string("  ") + entries[k].tag;
        out += tag;
        int column = Columns(tag);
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
// a command line needs where literal says so, the rest as it is (the page is UTF-8). previous is
// the character before: where Chinese text may break, "\:" tells troff so, which breaks lines at
// spaces only.
void AppendRoffChar(std::string& out, std::string_view text, std::size_t& i, bool literal, std::uint32_t& previous) {
    std::size_t n = 0;
    const std::uint32_t cp = CodePointAt(text, i, n);
    if (BreaksBetween(previous, cp)) out += "\\:";
    if (cp == '\\') {
        out += "\\e";
    } else if (cp == '-' && literal) {
        out += "\\-";
    } else {
        out += text.substr(i, n);
    }
    previous = cp;
    i += n;
}

// Running text in roff: options ("-h", "--dump", "-" itself) and program names in bold, the
// placeholders in italics.
std::string RoffInline(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    std::uint32_t previous = ' ';
    const auto wordChar = [&](std::size_t k) {
        return k < text.size() && (std::isalnum(static_cast<unsigned char>(text[k])) || text[k] == '-' || text[k] == '_');
    };
    while (i < text.size()) {
        if ((i == 0 || !wordChar(i - 1)) && wordChar(i)) {
            std::size_t end = i;
            while (wordChar(end)) ++end;
            const std::string_view word = text.substr(i, end - i);
            const bool option =
                word == "-" || word == "--" ||
                (word.size() >= 2 && word[0] == '-' && std::isalpha(static_cast<unsigned char>(word.back())));
            const bool program = word.starts_with("marrowscope-") || word.starts_with("llvm-");
            const char* font = option || program ? "\\fB" : IsPlaceholder(word) ? "\\fI" : nullptr;
            if (font && BreaksBetween(previous, static_cast<unsigned char>(word[0]))) out += "\\:";
            previous = ' ';
            if (font) out += font;
            while (i < end) AppendRoffChar(out, text, i, option || program, previous);
            if (font) out += "\\fR";
            continue;
        }
        AppendRoffChar(out, text, i, false, previous);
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
            std::uint32_t previous = ' ';
            for (std::size_t i = 0; i < path.size();) {
                const bool slash = path[i] == '/';
                AppendRoffChar(tag, path, i, true, previous);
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
    static constexpr std::string_view kUsage = "用法：";
    std::string out;
    for (const Entry& option : kOptions) {
        if (!*option.synopsis) continue;
        // The first line starts "用法：", the others as far in.
        out += out.empty() ? std::string(kUsage) : std::string(static_cast<std::size_t>(Columns(kUsage)), ' ');
        out += kProgram;
        out += ' ';
        out += option.synopsis;
        out += '\n';
    }
    out += '\n';
    AppendEntries(out, kOptions, std::size(kOptions));
    out += "\n退出状态：\n";
    AppendEntries(out, kExitStatus, std::size(kExitStatus));
    return out;
}

std::string VersionText() { return std::string(kProgram) + ' ' + MARROWSCOPE_VERSION + '\n'; }

void WriteManualPage(std::ostream& out, const ManualPaths& paths) {
    // The page is UTF-8; the first line says so to preconv, which man runs before troff.
    out << ".\\\" -*- coding: UTF-8 -*-\n";
    out << ".TH MARROWSCOPE 1 " << MARROWSCOPE_RELEASE_DATE << " \"Marrowscope " << MARROWSCOPE_VERSION
        << "\" \"用户命令\"\n";
    // Left-aligned and not hyphenated, as Chinese text is set: its lines break between characters
    // and have few spaces to spread out, and options are typed as they are.
    out << ".ad l\n.nh\n";
    // Kept free of break marks: mandb reads the line as it is for whatis.
    out << ".SH 名称\nmarrowscope \\- COFF 目标文件查看器\n";
    out << ".SH 概要\n";
    for (const Entry& option : kOptions)
        if (*option.synopsis) out << ".B " << kProgram << "\n" << RoffInline(option.synopsis) << "\n.br\n";
    out << ".SH 描述\n";
    RoffParagraphs(out, {
                            "marrowscope 是 Microsoft COFF 目标文件的查看器，即 MSVC、面向 Windows 目标的 clang 和 "
                            "MinGW 写出的 .obj 文件。它在文件的字节旁边显示文件的结构，从不写入文件。",
                            "不带选项时，它打开主窗口，给出 FILE 时在其中打开 FILE。"
                            "左窗格是文件结构的树：COFF 文件头，每个节头一个节点的节表，"
                            "每条符号记录一个节点的符号表，每个结构又分成有名称、有类型的字段。"
                            "右窗格是十六进制编辑器，编辑的是每个字节在内存中的副本，有地址列、"
                            "十六进制列和字符列。选中一个节点，就在编辑器中选中恰好它的字节，"
                            "把它们滚动到视野中，并在状态栏中显示其范围。",
                            "编辑器用鼠标和键盘移动光标和选择，按十六进制或字符输入，"
                            "插入和删除字节，并通过上下文菜单剪切、复制和粘贴（文本或原始字节）。"
                            "所有修改都留在内存中：没有保存。文件菜单打开另一个文件；"
                            "从文件管理器拖到窗口上的文件也这样打开。窗口和命令行的文字都是中文。",
                            "--dump、--help 和 --version 不需要显示器，也不载入窗口系统；对于窗口和 "
                            "--screenshot，marrowscope 以同样的参数启动 marrowscope-viewer 来取代自己。",
                        });
    out << ".SH 选项\n";
    RoffEntries(out, kOptions, std::size(kOptions));
    out << ".SH 退出状态\n";
    RoffEntries(out, kExitStatus, std::size(kExitStatus));
    out << ".SH 环境\n";
    const Entry environment[] = {
        {"DISPLAY, WAYLAND_DISPLAY", "", "窗口所在的显示器。"},
        {"QT_QPA_PLATFORM", "", "Qt 平台插件；没有设置时，--screenshot 使用 offscreen。"},
    };
    RoffEntries(out, environment, std::size(environment));
    out << ".SH 文件\n";
    const std::string viewer = paths.viewerdir + "/marrowscope-viewer";
    const std::string desktop = paths.datadir + "/applications/" + paths.appId + ".desktop";
    const std::string mime = paths.datadir + "/mime/packages/" + paths.appId + ".xml";
    const Entry files[] = {
        {viewer.c_str(), "", "marrowscope 为窗口和 --screenshot 启动的窗口程序。"},
        {desktop.c_str(), "",
         "桌面项：应用程序菜单中的启动器，也是打开 COFF 目标文件（.obj，以及 MinGW 的 .o）的程序。"},
        {mime.c_str(), "", "COFF 目标文件的文件类型（application/x-coff）。"},
    };
    RoffEntries(out, files, std::size(files), true);
    RoffParagraphs(out, {"窗口程序不是给人直接运行的：它与 marrowscope 分开安装，marrowscope "
                         "从自己所在的文件夹找到它（在构建文件夹中，就在它旁边）。",
                         "不读写任何设置，也从不写入任何文件。"});
    out << ".SH 参见\n.BR llvm\\-readobj (1),\n.BR llvm\\-objdump (1)\n";
}
