#include "tree/dump.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <ostream>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

#include "model/coff_image.h"
#include "model/loader.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "platform/text.h"
#include "tree/structure_model.h"

namespace {

using Id = platform::TreeSource::Id;

// The two number columns: a tab, the offset as 0x and 8 upper-case hex digits, a tab, the
// length as 0x and as few digits as it needs.
void AppendRangeColumns(std::string& out, platform::ByteRange range) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char buf[32] = "\t0x";
    int n = 3;
    for (int shift = 28; shift >= 0; shift -= 4) buf[n++] = kDigits[(range.first >> shift) & 0xF];
    buf[n++] = '\t';
    buf[n++] = '0';
    buf[n++] = 'x';
    int digits = 1;
    while (digits < 8 && (range.length >> (4 * digits))) ++digits;
    for (int d = digits - 1; d >= 0; --d) buf[n++] = kDigits[(range.length >> (4 * d)) & 0xF];
    out.append(buf, static_cast<std::size_t>(n));
}

// A value's text (or a file name) for the dump: UTF-8, but a control character would break the
// line or the columns, and a byte that is not part of a UTF-8 character has no text.
void AppendEscapedValue(std::string& out, std::string_view value) {
    for (std::size_t i = 0; i < value.size();) {
        std::uint32_t cp;
        const std::size_t n = platform::Utf8Sequence(value.substr(i), cp);
        if (n == 0 || cp < 0x20 || cp == 0x7F) {
            platform::AppendEscapedByte(out, static_cast<unsigned char>(value[i]));
            ++i;
        } else {
            out.append(value.substr(i, n));
            i += n;
        }
    }
}

}  // namespace

namespace {

// The dump's lines, written to out a MiB at a time.
class LineWriter {
public:
    // Lines go to out a MiB at a time; without out they stay in Text().
    LineWriter(std::ostream* out, bool values) : out_(out), values_(values) {
        buffer_.reserve(out ? 1 << 20 : 1 << 16);
    }
    ~LineWriter() { Flush(); }
    // A node of model whose offsets lie shift bytes further on in the file dumped.
    void Line(const StructureModel& model, Id id, int depth, std::uint64_t shift = 0) {
        buffer_.append(2 * static_cast<std::size_t>(depth), ' ');
        model.AppendEscapedLabel(id, buffer_);
        platform::ByteRange r = model.Range(id);
        r.first = static_cast<std::uint32_t>(r.first + shift);
        AppendRangeColumns(buffer_, r);
        if (values_) {
            buffer_ += '\t';
            value_.clear();
            model.AppendValue(id, value_);
            AppendEscapedValue(buffer_, value_);
        }
        buffer_ += '\n';
        if (out_ && buffer_.size() >= (1 << 20) - 4096) Flush();
    }
    void Append(std::string_view lines) {
        buffer_ += lines;
        if (out_ && buffer_.size() >= (1 << 20) - 4096) Flush();
    }
    bool Values() const { return values_; }
    std::string& Text() { return buffer_; }

private:
    void Flush() {
        if (!out_) return;
        out_->write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        buffer_.clear();
    }
    std::ostream* out_;
    bool values_;
    std::string buffer_, value_;
};

void WalkLines(const StructureModel& model, Id node, int depth, std::uint64_t shift, LineWriter& lines);

// The children of an archive's node that has many (its members, a linker member's entries, the
// summary's rows), written a few at a time by several threads into texts of their own that are
// put out in order; a member's tree is a model of its own, made by the thread that writes it. A
// thread waits rather than run more than a window of pieces ahead of the output.
void WalkChildrenOnThreads(const StructureModel& model, Id parent, int depth, LineWriter& lines) {
    // Children per piece: a few members, or many of the leaves of other nodes.
    const std::uint32_t kChunk = StructureModel::KindOf(parent) == NodeKind::Members ? 16 : 1024;
    const std::uint32_t count = model.ChildCount(parent);
    // A child's line and those below it. A member's model is made for this thread alone: no other
    // thread waits for it.
    const auto row = [&](std::uint32_t r, LineWriter& out) {
        const Id child = model.Child(parent, r);
        std::uint64_t data;
        if (StructureModel::KindOf(child) == NodeKind::Member)
            model.MemberTreeOnThisThread(*model.MemberOf(child), data);
        out.Line(model, child, depth);
        WalkLines(model, child, depth + 1, 0, out);
    };
    const std::uint32_t pieces = (count + kChunk - 1) / kChunk;
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    const std::uint32_t window = 2 * workers;
    struct Shared {
        std::mutex lock;
        std::condition_variable changed;
        std::uint32_t next = 0, written = 0;
        std::vector<std::string> texts;
        std::vector<char> ready;
        std::exception_ptr failure;
    } shared;
    shared.texts.resize(window);
    shared.ready.assign(window, 0);
    const auto work = [&] {
        for (;;) {
            std::uint32_t p;
            {
                std::unique_lock<std::mutex> lock(shared.lock);
                shared.changed.wait(lock, [&] {
                    return shared.failure || shared.next >= pieces || shared.next < shared.written + window;
                });
                if (shared.failure || shared.next >= pieces) return;
                p = shared.next++;
            }
            try {
                LineWriter piece(nullptr, lines.Values());
                const std::uint32_t from = p * kChunk, to = std::min(count, from + kChunk);
                for (std::uint32_t r = from; r < to; ++r) row(r, piece);
                const std::lock_guard<std::mutex> lock(shared.lock);
                shared.texts[p % window] = std::move(piece.Text());
                shared.ready[p % window] = 1;
            } catch (...) {
                const std::lock_guard<std::mutex> lock(shared.lock);
                if (!shared.failure) shared.failure = std::current_exception();
            }
            shared.changed.notify_all();
        }
    };
    const auto worker = [&] {
        work();
        StructureModel::ForgetMemberOnThisThread();
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < std::min<std::uint32_t>(workers, pieces); ++t) {
        try {
            threads.emplace_back(worker);
        } catch (...) {
            break;  // no more threads to be had
        }
    }
    if (threads.empty()) {
        // None at all: this thread writes them one after another.
        for (std::uint32_t r = 0; r < count; ++r) row(r, lines);
        StructureModel::ForgetMemberOnThisThread();
        return;
    }
    std::exception_ptr failure;
    try {
        for (std::uint32_t p = 0; p < pieces && !failure; ++p) {
            std::string text;
            {
                std::unique_lock<std::mutex> lock(shared.lock);
                shared.changed.wait(lock, [&] { return shared.failure || shared.ready[p % window]; });
                failure = shared.failure;
                if (failure) break;
                text = std::move(shared.texts[p % window]);
                shared.ready[p % window] = 0;
                shared.written = p + 1;
            }
            shared.changed.notify_all();
            lines.Append(text);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    {
        const std::lock_guard<std::mutex> lock(shared.lock);
        if (!shared.failure && failure) shared.failure = failure;
        shared.next = pieces;  // the others stop
    }
    shared.changed.notify_all();
    for (std::thread& t : threads) t.join();
    if (failure) std::rethrow_exception(failure);
}

// The nodes below node, depth on: an archive member's tree is walked in the member's own model
// (what the archive's nodes would say of it, without asking it through them).
void WalkLines(const StructureModel& model, Id node, int depth, std::uint64_t shift, LineWriter& lines) {
    // Pieces of work worth a thread's while.
    constexpr std::uint32_t kManyChildren = 1024;
    if (model.IsArchive() && node != platform::TreeSource::kRoot && model.ChildCount(node) >= kManyChildren)
        return WalkChildrenOnThreads(model, node, depth, lines);
    std::shared_ptr<const StructureModel> member;
    std::uint64_t data = 0;
    if (model.IsArchive() && StructureModel::KindOf(node) == NodeKind::Member)
        member = model.MemberTree(*model.MemberOf(node), data);
    for (std::uint32_t row = 0, n = model.ChildCount(node); row < n; ++row) {
        const Id child = model.Child(node, row);
        if (member && StructureModel::KindOf(child) == NodeKind::InMember) {
            const Id top = member->Child(platform::TreeSource::kRoot, row - 1);
            lines.Line(*member, top, depth, data);
            WalkLines(*member, top, depth + 1, data, lines);
            continue;
        }
        lines.Line(model, child, depth, shift);
        WalkLines(model, child, depth + 1, shift, lines);
    }
}

}  // namespace

void WriteModelDump(const StructureModel& model, std::ostream& out, bool values) {
    LineWriter lines(&out, values);
    WalkLines(model, platform::TreeSource::kRoot, 0, 0, lines);
}

void WriteSubtreeDump(const StructureModel& model, Id node, std::ostream& out, bool values) {
    LineWriter lines(&out, values);
    lines.Line(model, node, 0);
    WalkLines(model, node, 1, 0, lines);
}

Id FindMember(const StructureModel& model, std::string_view member) {
    constexpr Id kRoot = platform::TreeSource::kRoot;
    const Archive* archive = model.ArchiveParts();
    if (!archive) return kRoot;
    const Id members = [&] {
        for (std::uint32_t r = 0, n = model.ChildCount(kRoot); r < n; ++r)
            if (StructureModel::KindOf(model.Child(kRoot, r)) == NodeKind::Members) return model.Child(kRoot, r);
        return kRoot;
    }();
    if (members == kRoot) return kRoot;
    const std::uint32_t count = model.ChildCount(members);
    if (member.size() > 1 && member[0] == '#') {
        const auto n = ArchiveNumber(member.substr(1));
        return n && *n >= 1 && *n <= count ? model.Child(members, static_cast<std::uint32_t>(*n - 1)) : kRoot;
    }
    for (std::uint32_t r = 0; r < count; ++r) {
        const Id node = model.Child(members, r);
        if (archive->members[*model.MemberOf(node)].name == member) return node;
    }
    return kRoot;
}

namespace {

// What a dump says on standard error, one line each, after prefix: the loader's notices and the
// dump's own notes.
class DumpMessages final : public LoadNotices {
public:
    DumpMessages(std::ostream& err, std::string prefix) : err_(err), prefix_(std::move(prefix)) {}
    void Say(std::string_view text) { err_ << prefix_ << text << '\n'; }
    void Failed(const std::string& text, const std::string& cause) override {
        Say(cause.empty() ? text : text + "：" + cause);
    }
    void Notice(const std::string& text, const std::string&) override { Say(text); }
    // A prefix names the file already.
    void Missing(const std::string& path) {
        Say(prefix_.empty() ? "文件不存在：'" + platform::EscapeForTerminal(path) + "'" : "文件不存在");
    }
    // what: the records with their measure word ("个节头"); unit: the measure word alone.
    void NoteCapped(const char* what, const char* unit, unsigned long long announced, unsigned long long shown) {
        if (announced > shown)
            Say("注意：文件头声明了 " + std::to_string(announced) + ' ' + what + "，只显示前 " + std::to_string(shown) +
                ' ' + unit);
    }

private:
    std::ostream& err_;
    std::string prefix_;
};

// One dump: heading goes to out before it, once the input has loaded.
int DumpOne(const std::string& path, std::string_view heading, std::ostream& out, DumpMessages& say,
            DumpOptions options) {
    const bool stdinput = path == "-";
    try {
        platform::SharedBytes bytes;
        if (stdinput) {
            // A pipe can be neither mapped nor locked: its bytes are read as they come.
            if (!LoadObjectStream(STDIN_FILENO, bytes, say)) return 1;
        } else {
            // The image is large (its records are fixed arrays); keep it off the stack.
            auto image = std::make_unique<CoffImage>();
            // The dump only reads, so it reads a file the window holds locked too; and it keeps
            // nothing open: the model holds the bytes.
            if (!LoadObjectFile(*image, path, say, {.lock = platform::File::Lock::None})) {
                if (!platform::PathFileExists(path)) say.Missing(path);
                return 1;
            }
            image->m_file.Close();
            bytes = image->Shared();
        }
        const StructureModel model(std::move(bytes));
        if (const std::string_view note = model.NotCoffNote(); !note.empty()) say.Say(note);
        Id member = platform::TreeSource::kRoot;
        if (!options.member.empty()) {
            if (!model.IsArchive()) {
                say.Say("不是库（ar 档案），没有成员：--member " + platform::EscapeForTerminal(options.member));
                return 1;
            }
            member = FindMember(model, options.member);
            if (member == platform::TreeSource::kRoot) {
                say.Say("库中没有这个成员：" + platform::EscapeForTerminal(options.member));
                return 1;
            }
        }
        out << heading;
        if (options.json) {
            WriteModelJson(model, stdinput ? kStdinName : path, out, member);
        } else if (member != platform::TreeSource::kRoot) {
            WriteSubtreeDump(model, member, out, options.values);
        } else {
            WriteModelDump(model, out, options.values);
        }
        say.NoteCapped("个节头", "个", model.AnnouncedSections(), model.SectionCount());
        say.NoteCapped("条符号记录", "条", model.AnnouncedSymbols(), model.SymbolRecordCount());
        out.flush();
        return 0;
    } catch (const platform::FileException& e) {
        say.Say(*e.what() ? e.what() : platform::kCommandFailedText);
    } catch (const std::bad_alloc&) {
        say.Say(kNoMemoryForFileText);
    } catch (const platform::MemoryException&) {
        say.Say(kNoMemoryForFileText);
    }
    return 1;
}

}  // namespace

int RunDump(const std::string& path, std::ostream& out, std::ostream& err, DumpOptions options) {
    DumpMessages say(err, "");
    return DumpOne(path, "", out, say, options);
}

int RunDump(const std::vector<std::string>& paths, std::ostream& out, std::ostream& err, DumpOptions options) {
    if (paths.size() == 1) return RunDump(paths[0], out, err, options);
    int status = 0;
    bool first = true;
    if (options.json) out << '[';
    for (const std::string& path : paths) {
        const std::string name = platform::EscapeForTerminal(path == "-" ? kStdinName : path);
        DumpMessages say(err, name + "：");
        const std::string heading = options.json ? (first ? "" : ",") : "\nFile: " + name + "\n";
        const int one = DumpOne(path, heading, out, say, options);
        first = first && one != 0;
        status = std::max(status, one);
        if (!out) break;
    }
    if (options.json) out << "]\n";
    return status;
}
