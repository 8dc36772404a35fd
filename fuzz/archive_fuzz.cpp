// Feeds arbitrary bytes to the archive reader, as they are and behind each signature (so that
// the seed objects become members' bytes). Every range it gives must lie inside the bytes,
// every name inside them, every member index inside the members, and every text be UTF-8.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "check.h"
#include "model/archive.h"
#include "utf8.h"

namespace {

using fuzz_check::Check;

// An empty name passes wherever it points, as there is no byte of it to read; any other must begin
// and end within the file, and may end exactly at its last byte.
bool Inside(std::span<const unsigned char> file, std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    return s.empty() || (p >= file.data() && p + s.size() <= file.data() + file.size());
}

void Read(std::span<const unsigned char> file) {
    const Archive a = ReadArchive(file);
    if (a.kind == ArchiveKind::None) Check(a.members.empty() && a.problems.empty(), "no archive, no parts");
    // One past the previous header, so headers must strictly rise: after a member at 8 the next
    // must be at 9 or later, and two members at one offset fail.
    std::uint64_t last = 0;
    for (const ArchiveMember& m : a.members) {
        Check(m.header >= last, "members in file order");
        last = m.header + 1;
        Check(m.header + ArchiveMemberHeader::kSize <= file.size(), "a whole header");
        // The start is tested first so that the subtraction cannot wrap below zero; adding the two
        // instead could overflow and let a huge size through.
        Check(m.data <= file.size() && m.size <= file.size() - m.data, "data inside the file");
        Check(!m.padding || *m.padding < file.size(), "padding inside the file");
        Check(Inside(file, m.name), "name inside the file");
        Check(!m.external || m.size == 0, "a thin member holds no data");
    }
    for (const ArchiveProblem& p : a.problems) {
        Check(p.at <= file.size(), "a problem inside the file");
        Check(fuzz_text::IsUtf8(std::string(ArchiveProblemText(p.kind))), "problem text");
    }
    // Either linker member may be absent; a null pointer then stands for it and is skipped, so
    // both go through the same checks.
    for (const auto* lm : {a.firstLinker ? &*a.firstLinker : nullptr, a.secondLinker ? &*a.secondLinker : nullptr}) {
        if (!lm) continue;
        Check(lm->member < a.members.size(), "linker member is a member");
        for (const ArchiveSymbol& s : lm->symbols) {
            Check(Inside(file, s.name), "symbol name inside the file");
            // A symbol without an index passes; with one, the member it picks must have its header
            // at the very offset the symbol gives.
            Check(!s.memberIndex || a.members[*s.memberIndex].header == s.member, "symbol's member");
        }
    }
    if (a.longnames) Check(*a.longnames < a.members.size(), "longnames is a member");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const unsigned char> bytes(data, size);
    Read(bytes);
    // Each signature takes 8 bytes, so the input's first byte lands at offset 8, where the first
    // member header is expected. The string has to outlive the call, since the names read are
    // checked as views into it.
    for (std::string_view sig : {std::string_view("!<arch>\n"), std::string_view("!<thin>\n")}) {
        std::string file(sig);
        file.append(reinterpret_cast<const char*>(data), size);
        Read({reinterpret_cast<const unsigned char*>(file.data()), file.size()});
    }
    return 0;
}
