/*
 * Walks an ar archive header by header from the signature on and describes it as views into the
 * file's bytes, so those bytes must outlive the result. ReadArchive appends members in file order
 * and resolves each name on the way, which means a long name is found only through a longnames
 * member already passed. The linker members are decoded after the walk, because their offsets are
 * looked up in the finished member list. Damage is appended to the problem list: a broken header
 * or a cut member ends the walk, while a bad name or table entry does not.
 */
#include "model/archive.h"

#include <algorithm>

namespace {

constexpr std::string_view kEnd = "`\n";

std::string_view Text(std::span<const unsigned char> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string_view TrimSpaces(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Whether a Name field is word followed by spaces only.
bool NameIs(std::string_view field, std::string_view word) {
    // The rest of the field must be blank, so the words cannot be confused: "//" is not taken for
    // "/", and "/12" is neither.
    return field.substr(0, word.size()) == word && TrimSpaces(field.substr(word.size())).empty();
}

MemberNameForm FormOf(std::string_view field) {
    if (NameIs(field, "/SYM64/")) return MemberNameForm::SymbolTable64;
    if (NameIs(field, "//")) return MemberNameForm::Longnames;
    if (NameIs(field, "/")) return MemberNameForm::SymbolTable;
    // One digit after the slash is enough here; ResolveName checks the whole number. A slash
    // followed by other text, such as "/abc", falls through to Plain, where the cut at the first
    // slash leaves an empty name.
    if (field.size() > 1 && field[0] == '/' && field[1] >= '0' && field[1] <= '9') return MemberNameForm::Longname;
    if (field.substr(0, 3) == "#1/") return MemberNameForm::Bsd;
    return MemberNameForm::Plain;
}

// The caller must have checked that at + n lies within d, and n may be at most 8. The bytes 00 00
// 01 02 give 1 * 256 + 2 = 258.
std::uint64_t BigEndian(std::span<const unsigned char> d, std::uint64_t at, unsigned n) {
    std::uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i) v = v << 8 | d[at + i];
    return v;
}
std::uint64_t LittleEndian(std::span<const unsigned char> d, std::uint64_t at, unsigned n) {
    std::uint64_t v = 0;
    // Goes from the last byte to the first, so the most significant is shifted in first. The test
    // comes before the decrement, which lets the unsigned i reach 0 without wrapping.
    for (unsigned i = n; i-- > 0;) v = v << 8 | d[at + i];
    return v;
}

// Reads the zero-terminated names that follow a linker member's table into its symbols, in
// order, from names on; the symbols the names run out for are dropped.
void ReadNames(Archive& a, LinkerMember& lm, std::span<const unsigned char> d, std::uint64_t base,
               std::uint64_t names) {
    std::uint64_t p = names;
    for (std::size_t i = 0; i < lm.symbols.size(); ++i) {
        if (p >= d.size()) {
            // Past the end by one where the last name lacks its zero.
            a.problems.push_back({ArchiveProblemKind::SymbolNamesCut, base + std::min<std::uint64_t>(p, d.size())});
            // Keeps the i symbols that already have names. The count field stays as claimed, so it
            // may be larger than the list.
            lm.symbols.resize(i);
            return;
        }
        const auto rest = Text(d.subspan(p));
        // Without a zero, find returns npos, which is larger than any size, so the name takes all
        // the remaining bytes.
        const std::size_t n = std::min(rest.find('\0'), rest.size());
        lm.symbols[i].name = rest.substr(0, n);
        lm.symbols[i].nameAt = base + p;
        p += n + 1;
    }
}

void CheckMember(Archive& a, ArchiveSymbol& s, std::uint64_t problemAt) {
    s.memberIndex = a.MemberAt(s.member);
    if (!s.memberIndex) a.problems.push_back({ArchiveProblemKind::OffsetNotAMember, problemAt});
}

// The first linker member and GNU's "/SYM64/": a big-endian count, that many offsets of width
// bytes, then the names.
LinkerMember ReadFirstLinker(Archive& a, std::span<const unsigned char> file, std::size_t index, unsigned width) {
    const ArchiveMember& m = a.members[index];
    const auto d = file.subspan(m.data, m.size);
    LinkerMember lm;
    lm.member = index;
    // Too short even for the count: the linker member is still returned, with count 0 and no
    // symbols.
    if (d.size() < width) {
        a.problems.push_back({ArchiveProblemKind::SymbolCountTooLarge, m.data});
        return lm;
    }
    lm.count = BigEndian(d, 0, width);
    std::uint64_t fit = lm.count;
    // Dividing the room avoids count * width, which could wrap for a huge count. With 20 bytes and
    // width 4 there is room for (20 - 4) / 4 = 4 entries, so a count of 10 is lowered to 4 while
    // lm.count keeps the 10. The resize below is thereby bounded by the file's own size.
    if (fit > (d.size() - width) / width) {
        a.problems.push_back({ArchiveProblemKind::SymbolCountTooLarge, m.data});
        fit = (d.size() - width) / width;
    }
    lm.symbols.resize(fit);
    for (std::uint64_t i = 0; i < fit; ++i) {
        ArchiveSymbol& s = lm.symbols[i];
        // An offset in the file, not in the member: with data at 68 and width 4, entry 2 lies at
        // 68 + 4 + 8 = 80.
        s.entryAt = m.data + width + i * width;
        s.member = BigEndian(d, width + i * width, width);
    }
    ReadNames(a, lm, d, m.data, width + fit * width);
    // Comes after ReadNames, which may shorten the list, so entries without a name are not
    // reported a second time for their offsets.
    for (ArchiveSymbol& s : lm.symbols) CheckMember(a, s, s.entryAt);
    return lm;
}

// MSVC's second linker member: little-endian, a member count and its offsets, a symbol count and
// its u16 1-based indices into the offsets, then the names.
LinkerMember ReadSecondLinker(Archive& a, std::span<const unsigned char> file, std::size_t index) {
    const ArchiveMember& m = a.members[index];
    const auto d = file.subspan(m.data, m.size);
    LinkerMember lm;
    lm.member = index;
    if (d.size() < 4) {
        a.problems.push_back({ArchiveProblemKind::SymbolCountTooLarge, m.data});
        return lm;
    }
    lm.memberCount = LittleEndian(d, 0, 4);
    std::uint64_t members = lm.memberCount;
    if (members > (d.size() - 4) / 4) {
        a.problems.push_back({ArchiveProblemKind::SymbolCountTooLarge, m.data});
        members = (d.size() - 4) / 4;
    }
    lm.memberOffsets.resize(members);
    for (std::uint64_t i = 0; i < members; ++i) {
        lm.memberOffsets[i] = LittleEndian(d, 4 + i * 4, 4);
        // Each table entry is checked once here, however many symbols refer to it later.
        if (!a.MemberAt(lm.memberOffsets[i]))
            a.problems.push_back({ArchiveProblemKind::OffsetNotAMember, m.data + 4 + i * 4});
    }
    const std::uint64_t countAt = 4 + members * 4;
    // With a lowered member count the place of the symbol count is unknown, so only the offsets
    // are returned. The subtraction cannot wrap, since the clamp above keeps countAt within d.
    if (members < lm.memberCount || d.size() - countAt < 4) {
        // A lowered member count was reported above; only a missing symbol count is new at this
        // point.
        if (members == lm.memberCount)
            a.problems.push_back({ArchiveProblemKind::SymbolCountTooLarge, m.data + countAt});
        return lm;
    }
    lm.count = LittleEndian(d, countAt, 4);
    std::uint64_t fit = lm.count;
    if (fit > (d.size() - countAt - 4) / 2) {
        a.problems.push_back({ArchiveProblemKind::SymbolCountTooLarge, m.data + countAt});
        fit = (d.size() - countAt - 4) / 2;
    }
    lm.symbols.resize(fit);
    for (std::uint64_t i = 0; i < fit; ++i) {
        ArchiveSymbol& s = lm.symbols[i];
        s.entryAt = m.data + countAt + 4 + i * 2;
        s.index = static_cast<std::uint32_t>(LittleEndian(d, countAt + 4 + i * 2, 2));
    }
    ReadNames(a, lm, d, m.data, countAt + 4 + fit * 2);
    for (ArchiveSymbol& s : lm.symbols) {
        // Index 1 means memberOffsets[0], so 0 would reach before the table. A symbol with a bad
        // index stays in the list with its name, but with no member.
        if (s.index == 0 || s.index > members) {
            a.problems.push_back({ArchiveProblemKind::MemberIndexOutOfRange, s.entryAt});
            continue;
        }
        s.member = lm.memberOffsets[s.index - 1];
        // No problem is added when this finds nothing, because the offset was already reported
        // while the table was read.
        s.memberIndex = a.MemberAt(s.member);
    }
    return lm;
}

// Resolves a member's name from its Name field; a BSD name moves the data's start past it.
void ResolveName(Archive& a, std::span<const unsigned char> file, ArchiveMember& m, std::string_view field) {
    // The fallback for names that stand in the header itself and for those that cannot be
    // resolved; the latter keep an empty name.
    m.nameAt = m.header;
    switch (m.form) {
    case MemberNameForm::Plain: {
        // "foo.obj/" padded with spaces gives "foo.obj"; without a slash only the padding is
        // dropped, so spaces inside the name survive.
        const std::size_t slash = field.find('/');
        m.name = slash == std::string_view::npos ? TrimSpaces(field) : field.substr(0, slash);
        return;
    }
    case MemberNameForm::Longname: {
        const auto n = ArchiveNumber(field.substr(1));
        const ArchiveMember* table = a.longnames ? &a.members[*a.longnames] : nullptr;
        // n must lie strictly inside the table: with a 17-byte table "/16" is the last that
        // resolves.
        if (!n || !table || *n >= table->size) {
            a.problems.push_back({ArchiveProblemKind::LongnameOutOfRange, m.header});
            return;
        }
        // GNU ends a long name with "/\n", MSVC with a zero.
        std::string_view rest = Text(file.subspan(table->data + *n, table->size - *n));
        // The length 2 is needed because a view built from the literal alone would stop at its
        // zero. Only one slash at the very end is removed afterwards, so the slashes within a path
        // stay.
        rest = rest.substr(0, std::min(rest.find_first_of(std::string_view("\n\0", 2)), rest.size()));
        if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
        m.name = rest;
        m.nameAt = table->data + *n;
        return;
    }
    case MemberNameForm::Bsd: {
        const auto n = ArchiveNumber(field.substr(3));
        if (!n || *n > m.size) {
            a.problems.push_back({ArchiveProblemKind::BsdNameTooLong, m.header});
            return;
        }
        std::string_view name = Text(file.subspan(m.data, *n));
        // BSD pads the name with zeros to keep the data aligned.
        while (!name.empty() && name.back() == '\0') name.remove_suffix(1);
        m.name = name;
        m.nameAt = m.data;
        // Start and size move by the same amount, so data + size still marks the member's end and
        // the walk finds the next header. For "#1/20" with data at 68 and Size 100, data becomes
        // 88 and size 80, and the end stays 168. declaredSize is at least size, so it cannot wrap.
        m.data += *n;
        m.size -= *n;
        m.declaredSize -= *n;
        return;
    }
    default:
        // The symbol tables and the longnames member keep their marker, such as "/" or "//", as
        // their name.
        m.name = TrimSpaces(field);
        return;
    }
}

}  // namespace

ArchiveKind ArchiveKindOf(std::span<const unsigned char> file) {
    if (file.size() < kArchiveSignatureSize) return ArchiveKind::None;
    const std::string_view sig = Text(file.first(kArchiveSignatureSize));
    if (sig == "!<arch>\n") return ArchiveKind::Regular;
    if (sig == "!<thin>\n") return ArchiveKind::Thin;
    return ArchiveKind::None;
}

std::string_view ArchiveProblemText(ArchiveProblemKind kind) {
    switch (kind) {
    case ArchiveProblemKind::HeaderCut:
        return "成员头超出文件末尾";
    case ArchiveProblemKind::BadEnd:
        return "成员头的 End 不是 \"`\\n\"";
    case ArchiveProblemKind::SizeNotANumber:
        return "成员头的 Size 不是十进制数";
    case ArchiveProblemKind::SizePastEnd:
        return "成员的 Size 超出文件末尾";
    case ArchiveProblemKind::LongnameOutOfRange:
        return "长名称的偏移超出 Longnames Member";
    case ArchiveProblemKind::BsdNameTooLong:
        return "BSD 名称的长度超出成员数据";
    case ArchiveProblemKind::SymbolCountTooLarge:
        return "链接器成员的计数超出其数据所能容纳的数量";
    case ArchiveProblemKind::SymbolNamesCut:
        return "链接器成员的名称少于其计数";
    case ArchiveProblemKind::OffsetNotAMember:
        return "链接器成员的偏移不指向任何成员头";
    case ArchiveProblemKind::MemberIndexOutOfRange:
        return "链接器成员的索引超出成员数";
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return "档案结构有误";
}

std::optional<std::uint64_t> ArchiveNumber(std::string_view field, unsigned base) {
    std::size_t i = 0;
    std::uint64_t v = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] < static_cast<char>('0' + base); ++i) {
        // Tested before the multiplication, so v * base plus a digit of at most 9 stays within 64
        // bits. The digit test above works for bases up to 10.
        if (v > (UINT64_MAX - 9) / base) return std::nullopt;
        v = v * base + static_cast<unsigned>(field[i] - '0');
    }
    // At least one digit is required and only spaces may follow: "12  " gives 12, while a blank
    // field, " 12" and "1 2" give nullopt.
    if (i == 0 || !TrimSpaces(field.substr(i)).empty()) return std::nullopt;
    return v;
}

std::optional<std::size_t> Archive::MemberAt(std::uint64_t offset) const {
    // The binary search relies on members being sorted by header, which holds because the walk
    // appends them at growing offsets. An offset into the middle of a member matches nothing.
    const auto it = std::lower_bound(members.begin(), members.end(), offset,
                                     [](const ArchiveMember& m, std::uint64_t at) { return m.header < at; });
    if (it == members.end() || it->header != offset) return std::nullopt;
    return static_cast<std::size_t>(it - members.begin());
}

Archive ReadArchive(std::span<const unsigned char> file) {
    Archive a;
    a.kind = ArchiveKindOf(file);
    if (a.kind == ArchiveKind::None) return a;
    std::optional<std::size_t> first, second;
    // Each round moves at forward by at least a header's size, even for an empty member, so the
    // loop ends.
    for (std::uint64_t at = kArchiveSignatureSize; at < file.size();) {
        if (file.size() - at < ArchiveMemberHeader::kSize) {
            a.problems.push_back({ArchiveProblemKind::HeaderCut, at});
            break;
        }
        const ArchiveMemberHeaderView h(file, at);
        if (h.End() != kEnd) {
            a.problems.push_back(
                {ArchiveProblemKind::BadEnd, at + ArchiveMemberHeader::kFields[ArchiveMemberHeader::End].offset});
            break;
        }
        const auto size = ArchiveNumber(h.Size());
        if (!size) {
            a.problems.push_back({ArchiveProblemKind::SizeNotANumber,
                                  at + ArchiveMemberHeader::kFields[ArchiveMemberHeader::Size].offset});
            break;
        }
        ArchiveMember m;
        m.header = at;
        m.data = at + ArchiveMemberHeader::kSize;
        m.form = FormOf(h.Name());
        m.declaredSize = *size;
        m.external =
            a.kind == ArchiveKind::Thin && (m.form == MemberNameForm::Plain || m.form == MemberNameForm::Longname);
        bool cut = false;
        if (!m.external) {
            // Cannot wrap, as the check above found the whole header inside the file.
            const std::uint64_t have = file.size() - m.data;
            cut = *size > have;
            m.size = cut ? have : *size;
        }
        ResolveName(a, file, m, h.Name());
        std::uint64_t next = m.data + m.size;
        // Parity is taken from the Size field, because m.size no longer includes a BSD name. Five
        // bytes at 68 end at 73, which is the padding, and the next header starts at 74. If the
        // file ends before the padding byte, none is recorded and the loop stops.
        if (!m.external && *size % 2 == 1 && !cut) {
            if (next < file.size()) m.padding = next;
            ++next;
        }
        const std::size_t index = a.members.size();
        // The positions are strict: a symbol table counts as the first linker member only at index
        // 0 and as the second only at index 1 after a plain "/". Elsewhere it is listed as a
        // member but not decoded.
        if (m.form == MemberNameForm::SymbolTable || m.form == MemberNameForm::SymbolTable64) {
            // MSVC's second "/" follows the first at once.
            if (!first && index == 0) first = index;
            else if (first && !second && index == 1 && m.form == MemberNameForm::SymbolTable &&
                     a.members[0].form == MemberNameForm::SymbolTable)
                second = index;
        }
        if (m.form == MemberNameForm::Longnames && !a.longnames) a.longnames = index;
        // Stored before the cut test, so a member that runs past the end is still listed with the
        // bytes that are there.
        a.members.push_back(m);
        if (cut) {
            a.problems.push_back(
                {ArchiveProblemKind::SizePastEnd, at + ArchiveMemberHeader::kFields[ArchiveMemberHeader::Size].offset});
            break;
        }
        at = next;
    }
    if (first)
        a.firstLinker =
            ReadFirstLinker(a, file, *first, a.members[*first].form == MemberNameForm::SymbolTable64 ? 8 : 4);
    if (second) a.secondLinker = ReadSecondLinker(a, file, *second);
    return a;
}
