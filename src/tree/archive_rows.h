// The rows of an archive's nodes (included by structure_rows.h): the signature, the linker
// members, the longnames member, the members with their headers, the nodes of each member's own
// tree, which that member's model answers for, and the summary of what each member was built with.
#pragma once

// What the archive rows share.
struct ArchiveRows : Rows {
    using State = M::ArchiveState;
    // Valid just for a model that read an archive; archive_ is dereferenced without a test.
    static const State& St(const M& m) { return *m.archive_; }
    static const Archive& Ar(const M& m) { return m.archive_->archive; }
    static const ArchiveMember& MemberAt(const M& m, std::uint32_t member) { return Ar(m).members[member]; }
    // One past the member's last byte. With data at 160, size 7 and padding at 167 the end is 168.
    static std::uint64_t MemberEnd(const ArchiveMember& a) { return a.padding ? *a.padding + 1 : a.data + a.size; }
    static platform::ByteRange MemberRange(const M& m, std::uint32_t member) {
        const ArchiveMember& a = MemberAt(m, member);
        return InFile(m, a.header, MemberEnd(a) - a.header);
    }
    // A linker member by its number: 0 the first (or /SYM64/), 1 MSVC's second.
    static const LinkerMember& Linker(const M& m, std::uint32_t which) {
        // The linker member must exist. Nodes with this number are made just for one that was
        // found, so the optional is not tested.
        return which == 0 ? *Ar(m).firstLinker : *Ar(m).secondLinker;
    }
    // Entries are 8 bytes wide when the first linker member is a /SYM64/ table. The second one's
    // member offsets are 4 bytes.
    static unsigned OffsetWidth(const M& m, std::uint32_t which) {
        return which == 0 && MemberAt(m, static_cast<std::uint32_t>(Linker(m, 0).member)).form ==
                                 MemberNameForm::SymbolTable64
                   ? 8
                   : 4;
    }
    // The node kinds of a linker member's parts, in file order (its header first).
    struct Part {
        NodeKind kind;
        std::uint32_t f;
    };
    // Lists the parts that are really there and returns how many. A member cut short ends the list
    // early without leaving a gap, so a part's place is fixed. The Row methods of LinkerNumber and
    // LinkerTable repeat those places as numbers and must change together with this order.
    static std::uint32_t LinkerParts(const M& m, std::uint32_t which, Part (&parts)[6]) {
        const LinkerMember& lm = Linker(m, which);
        const ArchiveMember& a = MemberAt(m, static_cast<std::uint32_t>(lm.member));
        std::uint32_t n = 0;
        parts[n++] = {NodeKind::MemberHeader, 0};
        if (which == 0) {
            // Too short for even the count, so just the header is shown.
            if (a.size < OffsetWidth(m, 0)) return n;
            parts[n++] = {NodeKind::LinkerNumber, 0};
            parts[n++] = {NodeKind::LinkerTable, 0};
            if (!lm.symbols.empty()) parts[n++] = {NodeKind::LinkerTable, 2};
            return n;
        }
        if (a.size < 4) return n;
        parts[n++] = {NodeKind::LinkerNumber, 1};
        parts[n++] = {NodeKind::LinkerTable, 0};
        // The symbol count comes after all the member offsets, so it needs every offset to be
        // there and 4 more bytes. With 3 members the data must hold at least 4 + 12 + 4 = 20
        // bytes.
        if (lm.memberOffsets.size() < lm.memberCount || a.size - 4 - 4 * lm.memberOffsets.size() < 4) return n;
        parts[n++] = {NodeKind::LinkerNumber, 0};
        parts[n++] = {NodeKind::LinkerTable, 1};
        if (!lm.symbols.empty()) parts[n++] = {NodeKind::LinkerTable, 2};
        return n;
    }
    static Id PartId(const M& m, std::uint32_t which, const Part& part) {
        // A header node is keyed by member number, as for ordinary members. The other parts carry
        // the linker member's number in A and the part in F.
        if (part.kind == NodeKind::MemberHeader) return node_id::Make(NodeKind::MemberHeader, Linker(m, which).member);
        return node_id::Make(part.kind, which, 0, part.f);
    }
    static Id RowAt(const M& m, Id node, std::uint64_t offset) { return m.RowAt(node, offset); }
    static Id LinkerTop(std::uint32_t which) {
        return Top(which == 0 ? NodeKind::FirstLinkerMember : NodeKind::SecondLinkerMember);
    }
    // Where a name of a linker member ends: after its zero, or at the member's end.
    static std::uint64_t NameLength(const M& m, const LinkerMember& lm, const ArchiveSymbol& s) {
        const ArchiveMember& a = MemberAt(m, static_cast<std::uint32_t>(lm.member));
        // Counts the name's closing zero unless the member ends first: a name of 4 characters at
        // 200 in a member ending at 204 gives 4, not 5.
        return std::min<std::uint64_t>(s.name.size() + 1, a.data + a.size - s.nameAt);
    }
    // The member node a symbol's offset or index names; kRoot for none.
    static Id SymbolMember(const M& m, const ArchiveSymbol& s) {
        return s.memberIndex ? m.MemberNode(static_cast<std::uint32_t>(*s.memberIndex)) : kRoot;
    }
    template <class S>
    static void MemberName(const M& m, S& s, std::optional<std::size_t> member) {
        if (member) s.Name(MemberAt(m, static_cast<std::uint32_t>(*member)).name);
        else
            s.Fixed("不是成员");
    }
    template <class S>
    static void Hex(S& s, std::uint64_t v) {
        // Lays the number out little-endian, so that the first four bytes are its low half. They
        // suffice for 0x1234, while 0x100000000 passes all eight.
        const unsigned char bytes[8] = {static_cast<unsigned char>(v),       static_cast<unsigned char>(v >> 8),
                                        static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24),
                                        static_cast<unsigned char>(v >> 32), static_cast<unsigned char>(v >> 40),
                                        static_cast<unsigned char>(v >> 48), static_cast<unsigned char>(v >> 56)};
        s.Value(ValueKind::Hex, std::span<const unsigned char>(bytes, v >> 32 ? 8 : 4));
    }
};

template <>
struct Node<NodeKind::ArchiveSignature> : TopNode {
    static constexpr NodeType kType = NodeType::Data;
    static std::uint32_t ChildCount(const M&, Id) { return 0; }
    static Id Child(const M&, Id, std::uint32_t) { return kRoot; }
    static platform::ByteRange Range(const M& m, Id) { return InFile(m, 0, kArchiveSignatureSize); }
    template <class S>
    static void Label(const M&, Id, S& s) {
        s.Fixed("Archive Signature");
    }
    template <class S>
    static void Value(const M& m, Id, S& s) {
        // Shows the signature as the file has it, and adds a note when the archive is thin,
        // because its members' data then lie in other files.
        s.Raw({reinterpret_cast<const char*>(m.File().data()), kArchiveSignatureSize});
        if (ArchiveRows::Ar(m).kind == ArchiveKind::Thin) s.Fixed("（瘦档案：成员的数据在档案之外的文件中）");
    }
};

// The first linker member (GNU's "/" and "/SYM64/" too) and MSVC's second: the symbol maps.
template <NodeKind K>
struct LinkerMemberRow : ArchiveRows {
    // Turns the node kind into the number that Linker takes and that the parts' ids carry in A.
    static constexpr std::uint32_t kWhich = K == NodeKind::FirstLinkerMember ? 0 : 1;
    static constexpr NodeType kType = NodeType::Record;
    using AR = ArchiveRows;
    static Id Parent(const M&, Id) { return kRoot; }
    // The place among the tops has to be looked up, since the kinds before this one may be absent.
    static std::uint32_t Row(const M& m, Id) { return TopRow(m, K); }
    static Id Link(const M&, Id) { return kRoot; }
    static std::uint32_t ChildCount(const M& m, Id) {
        // Six is the most that LinkerParts fills in, reached by the second linker member. Counting
        // and fetching children use the same list, so they agree for a member cut short too.
        AR::Part parts[6];
        return AR::LinkerParts(m, kWhich, parts);
    }
    static Id Child(const M& m, Id, std::uint32_t row) {
        AR::Part parts[6];
        const std::uint32_t n = AR::LinkerParts(m, kWhich, parts);
        return row < n ? AR::PartId(m, kWhich, parts[row]) : kRoot;
    }
    static platform::ByteRange Range(const M& m, Id) {
        return AR::MemberRange(m, static_cast<std::uint32_t>(AR::Linker(m, kWhich).member));
    }
    // Goes down into the part whose range holds the offset. Empty parts hold no byte and are
    // passed over; a byte in no part belongs to this node.
    static Id At(const M& m, Id node, std::uint64_t offset) {
        for (std::uint32_t row = 0, n = ChildCount(m, node); row < n; ++row) {
            const Id part = Child(m, node, row);
            const platform::ByteRange r = m.Range(part);
            if (offset >= r.first && offset < r.End()) return RowAt(m, part, offset);
        }
        return node;
    }
    template <class S>
    static void Label(const M&, Id, S& s) {
        s.Fixed(kWhich == 0 ? "First Linker Member" : "Second Linker Member");
    }
    template <class S>
    static void Value(const M& m, Id, S& s) {
        const LinkerMember& lm = AR::Linker(m, kWhich);
        s.Decimal(lm.symbols.size());
        s.Fixed(" 个符号");
        // The second linker member also has a list of members to count. For the first, a note
        // tells of offsets 8 bytes wide.
        if (kWhich == 1) {
            s.Fixed("，");
            s.Decimal(lm.memberOffsets.size());
            s.Fixed(" 个成员");
        } else if (AR::OffsetWidth(m, 0) == 8) {
            s.Fixed("，64 位偏移");
        }
    }
};
template <>
struct Node<NodeKind::FirstLinkerMember> : LinkerMemberRow<NodeKind::FirstLinkerMember> {};
template <>
struct Node<NodeKind::SecondLinkerMember> : LinkerMemberRow<NodeKind::SecondLinkerMember> {};

// A linker member's count: F 0 its symbols', 1 (the second's) its members'.
template <>
struct Node<NodeKind::LinkerNumber> : Leaf {
    static constexpr NodeType kType = NodeType::Data;
    using AR = ArchiveRows;
    // Both members open with a count: of symbols in the first, of members in the second. The
    // second's symbol count follows its member offsets: with data at 1000 and 3 offsets it lies at
    // 1000 + 4 + 12 = 1016.
    static std::uint64_t Offset(const M& m, Id node) {
        const std::uint32_t which = node_id::A(node);
        const LinkerMember& lm = AR::Linker(m, which);
        const std::uint64_t data = AR::MemberAt(m, static_cast<std::uint32_t>(lm.member)).data;
        if (which == 0 || node_id::F(node) == 1) return data;
        return data + 4 + 4 * lm.memberOffsets.size();
    }
    static Id At(const M&, Id node, std::uint64_t) { return node; }
    static Id Parent(const M&, Id node) { return AR::LinkerTop(node_id::A(node)); }
    // Matches the order in LinkerParts: the opening count is row 1, and the second's symbol count
    // is row 3, after the offsets table.
    static std::uint32_t Row(const M&, Id node) { return node_id::A(node) == 0 || node_id::F(node) == 1 ? 1 : 3; }
    static platform::ByteRange Range(const M& m, Id node) {
        return InFile(m, Offset(m, node), node_id::A(node) == 0 ? AR::OffsetWidth(m, 0) : 4);
    }
    template <class S>
    static void Label(const M&, Id node, S& s) {
        s.Fixed(node_id::F(node) == 1 ? "Number of Members" : "Number of Symbols");
    }
    template <class S>
    static void Value(const M& m, Id node, S& s) {
        const LinkerMember& lm = AR::Linker(m, node_id::A(node));
        // Shows the count as stated. For members it can be larger than the number of offsets in
        // the table beside it, when the data end early.
        s.Decimal(node_id::F(node) == 1 ? lm.memberCount : lm.count);
    }
};

// A linker member's table: F 0 its offsets (the second's: of its members), 1 its indices, 2 its names.
template <>
struct Node<NodeKind::LinkerTable> : Rows {
    static constexpr NodeType kType = NodeType::Table;
    static constexpr NodeKind kChildren = NodeKind::LinkerEntry;
    using AR = ArchiveRows;
    static std::uint32_t ChildCount(const M& m, Id node) {
        const LinkerMember& lm = AR::Linker(m, node_id::A(node));
        // Just the second's offsets table has an entry per member; the other tables have one per
        // symbol.
        const bool members = node_id::A(node) == 1 && node_id::F(node) == 0;
        return static_cast<std::uint32_t>(members ? lm.memberOffsets.size() : lm.symbols.size());
    }
    static Id Child(const M&, Id node, std::uint32_t row) {
        // The entry's id repeats the table's A and F and adds the row in B, so the parent can be
        // made from the id alone.
        return node_id::Make(NodeKind::LinkerEntry, node_id::A(node), row, node_id::F(node));
    }
    static Id Parent(const M&, Id node) { return AR::LinkerTop(node_id::A(node)); }
    static std::uint32_t Row(const M&, Id node) {
        // The first has offsets and names in rows 2 and 3. The second has offsets in row 2, and F
        // 1 and 2 give rows 4 and 5, since its symbol count takes row 3.
        if (node_id::A(node) == 0) return node_id::F(node) == 0 ? 2 : 3;
        return node_id::F(node) == 0 ? 2 : node_id::F(node) + 3;
    }
    static platform::ByteRange Range(const M& m, Id node) {
        const std::uint32_t n = ChildCount(m, node);
        // With no entries there is no first or last to measure from, so the range is empty and
        // placed at the start of the member's data.
        if (n == 0)
            return InFile(m, AR::MemberAt(m, static_cast<std::uint32_t>(AR::Linker(m, node_id::A(node)).member)).data,
                          0);
        // Runs from the start of the first entry to the end of the last, which relies on the
        // entries lying in file order.
        const platform::ByteRange first = m.Range(Child(m, node, 0));
        const platform::ByteRange last = m.Range(Child(m, node, n - 1));
        return MakeRange(first.first, std::uint64_t{last.End()} - first.first);
    }
    static Id At(const M& m, Id node, std::uint64_t offset);
    static Id Link(const M&, Id) { return kRoot; }
    template <class S>
    static void Label(const M&, Id node, S& s) {
        static constexpr std::string_view kLabels[] = {"Offsets", "Indices", "String Table"};
        // Clamping F keeps the index inside the label table.
        s.Fixed(kLabels[std::min<std::uint32_t>(node_id::F(node), 2)]);
    }
    template <class S>
    static void Value(const M& m, Id node, S& s) {
        s.Decimal(ChildCount(m, node));
        s.Fixed(" 项");
    }
};

// One entry of a linker member's table: a symbol's offset, index or name (the offsets of the
// second: a member's), each a link to the member it names.
template <>
struct Node<NodeKind::LinkerEntry> : Leaf {
    static constexpr NodeType kType = NodeType::Data;
    using AR = ArchiveRows;
    // These entries index memberOffsets and the others index symbols. The two lists differ in
    // length, so each method below tests this before it touches symbols.
    static bool MemberOffset(Id node) { return node_id::A(node) == 1 && node_id::F(node) == 0; }
    static Id Parent(const M&, Id node) {
        return node_id::Make(NodeKind::LinkerTable, node_id::A(node), 0, node_id::F(node));
    }
    static std::uint32_t Row(const M&, Id node) { return node_id::B(node); }
    static platform::ByteRange Range(const M& m, Id node) {
        const LinkerMember& lm = AR::Linker(m, node_id::A(node));
        const std::uint32_t i = node_id::B(node);
        // Entry 2 of a table in data at 1000 lies at 1000 + 4 + 8 = 1012. The index is widened
        // first so that the product is made in 64 bits.
        if (MemberOffset(node))
            return InFile(m, AR::MemberAt(m, static_cast<std::uint32_t>(lm.member)).data + 4 + std::uint64_t{i} * 4, 4);
        const ArchiveSymbol& sym = lm.symbols[i];
        switch (node_id::F(node)) {
        case 0:
            return InFile(m, sym.entryAt, AR::OffsetWidth(m, node_id::A(node)));
        // An index into the member list takes two bytes.
        case 1:
            return InFile(m, sym.entryAt, 2);
        default:
            return InFile(m, sym.nameAt, AR::NameLength(m, lm, sym));
        }
    }
    template <class S>
    static void Label(const M& m, Id node, S& s) {
        const LinkerMember& lm = AR::Linker(m, node_id::A(node));
        // A member offset has no symbol, so it is named after the member it leads to, or marked as
        // leading to none.
        if (MemberOffset(node)) return AR::MemberName(m, s, AR::Ar(m).MemberAt(lm.memberOffsets[node_id::B(node)]));
        s.Name(lm.symbols[node_id::B(node)].name);
    }
    template <class S>
    static void Value(const M& m, Id node, S& s) {
        const LinkerMember& lm = AR::Linker(m, node_id::A(node));
        if (MemberOffset(node)) return AR::Hex(s, lm.memberOffsets[node_id::B(node)]);
        const ArchiveSymbol& sym = lm.symbols[node_id::B(node)];
        // The offset or index comes first and the member follows in brackets, as in "3 (a.obj)".
        // An entry of the names table has no number, so it shows the member alone.
        if (node_id::F(node) == 1) s.Decimal(sym.index);
        else if (node_id::F(node) == 0)
            AR::Hex(s, sym.member);
        if (node_id::F(node) != 2) s.Fixed(" (");
        AR::MemberName(m, s, sym.memberIndex);
        if (node_id::F(node) != 2) s.Fixed(")");
    }
    static Id Link(const M& m, Id node) {
        const LinkerMember& lm = AR::Linker(m, node_id::A(node));
        // The offset is looked up among the members, and one that matches no member gives no link.
        if (MemberOffset(node)) {
            const auto member = AR::Ar(m).MemberAt(lm.memberOffsets[node_id::B(node)]);
            return member ? m.MemberNode(static_cast<std::uint32_t>(*member)) : kRoot;
        }
        return AR::SymbolMember(m, lm.symbols[node_id::B(node)]);
    }
};

inline Rows::Id Node<NodeKind::LinkerTable>::At(const M& m, Id node, std::uint64_t offset) {
    const std::uint32_t n = ChildCount(m, node);
    // Names differ in length, so their rows cannot be computed by division.
    if (node_id::F(node) == 2) {
        // The names lie in order: the last that starts at or before the byte.
        const std::vector<ArchiveSymbol>& symbols = AR::Linker(m, node_id::A(node)).symbols;
        // Finds the first name starting after the byte; the one before it holds the byte. With
        // starts 100, 105 and 112, offset 108 stops at 112 and steps back to 105. The starts must
        // be in ascending order.
        const auto it = std::upper_bound(symbols.begin(), symbols.end(), offset,
                                         [](std::uint64_t o, const ArchiveSymbol& s) { return o < s.nameAt; });
        return it == symbols.begin() ? node : Child(m, node, static_cast<std::uint32_t>(it - symbols.begin() - 1));
    }
    const platform::ByteRange r = Range(m, node);
    // Entries of the other tables are equally wide, so the width follows from the range: with a
    // start of 1004 and width 4, offset 1010 is in row 1. An empty table takes width 1 and no row
    // passes the test below.
    const std::uint64_t width = n ? r.length / n : 1;
    const std::uint64_t row = width ? (offset - r.first) / width : 0;
    return row < n ? Child(m, node, static_cast<std::uint32_t>(row)) : node;
}

template <>
struct Node<NodeKind::LongnamesMember> : TopNode {
    static constexpr NodeType kType = NodeType::Table;
    static constexpr NodeKind kChildren = NodeKind::Longname;
    static constexpr std::uint32_t kChildrenFrom = 1;  // after the member header
    using AR = ArchiveRows;
    // The header takes a row of its own, so names are shifted by one here, in Child and in
    // Longname's Row.
    static std::uint32_t ChildCount(const M& m, Id) {
        return 1 + static_cast<std::uint32_t>(AR::St(m).longnames.size());
    }
    static Id Child(const M& m, Id, std::uint32_t row) {
        // Longname ids count names from 0 in B: row 1 is name 0.
        return row == 0 ? node_id::Make(NodeKind::MemberHeader, *AR::Ar(m).longnames)
                        : node_id::Make(NodeKind::Longname, 0, row - 1);
    }
    static platform::ByteRange Range(const M& m, Id) {
        return AR::MemberRange(m, static_cast<std::uint32_t>(*AR::Ar(m).longnames));
    }
    // The header is tested first. A byte before the first name, or past the data such as the
    // padding, stays with this node.
    static Id At(const M& m, Id node, std::uint64_t offset) {
        const ArchiveMember& a = AR::MemberAt(m, static_cast<std::uint32_t>(*AR::Ar(m).longnames));
        if (offset < a.data) return AR::RowAt(m, Child(m, node, 0), offset);
        const std::vector<std::uint64_t>& starts = AR::St(m).longnames;
        // The last name starting at or before the byte is the one that holds it. The starts were
        // collected going forward, so they are sorted.
        const auto it = std::upper_bound(starts.begin(), starts.end(), offset);
        if (it == starts.begin() || offset >= a.data + a.size) return node;
        return node_id::Make(NodeKind::Longname, 0, static_cast<std::uint64_t>(it - starts.begin() - 1));
    }
    template <class S>
    static void Label(const M&, Id, S& s) {
        s.Fixed("Longnames Member");
    }
    template <class S>
    static void Value(const M& m, Id, S& s) {
        s.Decimal(AR::St(m).longnames.size());
        s.Fixed(" 个名称");
    }
};

// A name of the longnames member, up to its end ("/\n" or a zero byte); its value is how a
// member's Name field refers to it.
template <>
struct Node<NodeKind::Longname> : Leaf {
    static constexpr NodeType kType = NodeType::String;
    using AR = ArchiveRows;
    static Id Parent(const M&, Id) { return Top(NodeKind::LongnamesMember); }
    static std::uint32_t Row(const M&, Id node) { return node_id::B(node) + 1; }
    // A name runs to the start of the next, so its terminator and any empty names between belong
    // to it. The last one runs to the end of the member's data.
    static std::uint64_t End(const M& m, Id node) {
        const std::vector<std::uint64_t>& starts = AR::St(m).longnames;
        const ArchiveMember& a = AR::MemberAt(m, static_cast<std::uint32_t>(*AR::Ar(m).longnames));
        return node_id::B(node) + 1 < starts.size() ? starts[node_id::B(node) + 1] : a.data + a.size;
    }
    static platform::ByteRange Range(const M& m, Id node) {
        const std::uint64_t first = AR::St(m).longnames[node_id::B(node)];
        return InFile(m, first, End(m, node) - first);
    }
    template <class S>
    static void Label(const M& m, Id node, S& s) {
        const std::uint64_t first = AR::St(m).longnames[node_id::B(node)];
        std::string_view name(reinterpret_cast<const char*>(m.File().data()) + first, End(m, node) - first);
        while (!name.empty() && (name.back() == '\n' || name.back() == 0)) name.remove_suffix(1);
        // After the newlines and zeros one slash is taken off, which closes a GNU name:
        // "dir/x.o/\n" is shown as "dir/x.o". Slashes inside the name stay.
        if (!name.empty() && name.back() == '/') name.remove_suffix(1);
        s.Name(name);
    }
    template <class S>
    static void Value(const M& m, Id node, S& s) {
        const ArchiveMember& a = AR::MemberAt(m, static_cast<std::uint32_t>(*AR::Ar(m).longnames));
        s.Fixed("/");
        // The reference counts from the start of the member's data: a name 42 bytes in is "/42".
        s.Decimal(AR::St(m).longnames[node_id::B(node)] - a.data);
    }
};

template <>
struct Node<NodeKind::Members> : TopNode {
    static constexpr NodeType kType = NodeType::Group;
    static constexpr NodeKind kChildren = NodeKind::Member;
    using AR = ArchiveRows;
    static std::uint32_t ChildCount(const M& m, Id) { return static_cast<std::uint32_t>(AR::St(m).listed.size()); }
    static Id Child(const M& m, Id, std::uint32_t row) {
        // A Member node holds the member's number in the archive and not its row, so that links
        // can make the node directly. rowOf leads back from the number to the row.
        return node_id::Make(NodeKind::Member, AR::St(m).listed[row]);
    }
    static platform::ByteRange Range(const M& m, Id) {
        // Marks just a place, the first listed member's header, with no length. front() relies on
        // this node existing only when the list is not empty.
        return MakeRange(AR::MemberAt(m, AR::St(m).listed.front()).header, 0);
    }
    template <class S>
    static void Label(const M&, Id, S& s) {
        s.Fixed("Members");
    }
    template <class S>
    static void Value(const M& m, Id, S& s) {
        s.Decimal(AR::St(m).listed.size());
        s.Fixed(" 个成员");
    }
};

// A member: its header, then the tree of the object it holds (as the object reads alone), its
// data, or for a thin archive the file it names; then its padding byte.
template <>
struct Node<NodeKind::Member> : Rows {
    static constexpr NodeType kType = NodeType::Record;
    using AR = ArchiveRows;
    // Hands the open member back as well, so that the caller keeps the model alive while using it
    // and need not look it up again.
    static std::uint32_t Tops(const M& m, Id node, M::OpenMember& open) {
        open = m.MemberModel(node_id::A(node));
        return open.model ? open.model->ChildCount(kRoot) : 0;
    }
    // An external member has a row for its file even though it has no bytes here.
    static bool HasData(const ArchiveMember& a) { return a.external || a.size > 0; }
    static std::uint32_t ChildCount(const M& m, Id node) {
        const ArchiveMember& a = AR::MemberAt(m, node_id::A(node));
        M::OpenMember open;
        const std::uint32_t tops = Tops(m, node, open);
        // An object with 5 tops and a padding byte has 1 + 5 + 1 = 7 rows; an empty member has its
        // header alone. The tops replace the data row, so the two do not occur together.
        return 1 + (open.model ? tops : HasData(a) ? 1 : 0) + (a.padding ? 1 : 0);
    }
    static Id Child(const M& m, Id node, std::uint32_t row) {
        const std::uint32_t member = node_id::A(node);
        if (row == 0) return node_id::Make(NodeKind::MemberHeader, member);
        const ArchiveMember& a = AR::MemberAt(m, member);
        M::OpenMember open;
        const std::uint32_t tops = Tops(m, node, open);
        if (open.model) {
            // Row 0 is the header, so row 1 is the first top of the object's tree. Outer turns its
            // id into one of the archive's.
            if (row - 1 < tops) return m.Outer(open, open.model->Child(kRoot, row - 1));
            return node_id::Make(NodeKind::MemberPadding, member);
        }
        // Without a tree the data, if there is any, comes second. In a member with no data the
        // padding moves up to row 1, and MemberPadding's Row counts the same way.
        if (row == 1 && HasData(a)) return node_id::Make(NodeKind::MemberData, member);
        return node_id::Make(NodeKind::MemberPadding, member);
    }
    static Id Parent(const M&, Id) { return Top(NodeKind::Members); }
    static std::uint32_t Row(const M& m, Id node) { return AR::St(m).rowOf[node_id::A(node)]; }
    static platform::ByteRange Range(const M& m, Id node) { return AR::MemberRange(m, node_id::A(node)); }
    static Id At(const M& m, Id node, std::uint64_t offset) {
        const std::uint32_t member = node_id::A(node);
        const ArchiveMember& a = AR::MemberAt(m, member);
        // The header's bytes lie before the data and belong to its fields.
        if (offset < a.header + ArchiveMemberHeader::kSize)
            return AR::RowAt(m, node_id::Make(NodeKind::MemberHeader, member), offset);
        if (a.padding && offset == *a.padding) return node_id::Make(NodeKind::MemberPadding, member);
        // Bytes in neither header, padding nor data belong to the member itself. The test also
        // keeps the subtraction below from going under zero.
        if (offset < a.data || offset >= a.data + a.size) return node;
        const M::OpenMember open = m.MemberModel(member);
        if (!open.model) return node_id::Make(NodeKind::MemberData, member);
        // The member's model counts from its own first byte, so an archive offset of 180 with data
        // at 160 asks for 20. If it finds no node of its own, the member's node answers.
        const Id inner = open.model->NodeAt(static_cast<std::uint32_t>(offset - a.data));
        return inner == kRoot ? node : m.Outer(open, inner);
    }
    static Id Link(const M&, Id) { return kRoot; }
    template <class S>
    static void Label(const M& m, Id node, S& s) {
        s.Name(AR::MemberAt(m, node_id::A(node)).name);
    }
    // What the member holds: its object's header summed up, its size.
    template <class S>
    static void Value(const M& m, Id node, S& s) {
        const ArchiveMember& a = AR::MemberAt(m, node_id::A(node));
        // Just the declared size is known for a file outside the archive.
        if (a.external) {
            s.Fixed("档案之外的文件，");
            s.Decimal(a.declaredSize);
            return s.Fixed(" 字节");
        }
        // The object is summed up by the value of its first top node. A member with no tree, or a
        // tree with no tops, shows its size alone.
        if (const M::OpenMember open = m.MemberModel(node_id::A(node)); open.model && open.model->ChildCount(kRoot)) {
            s.Inner(*open.model, open.model->Child(kRoot, 0), false);
            s.Fixed("，");
        }
        s.Decimal(a.size);
        s.Fixed(" 字节");
    }
};

// A field of a member header. Its value is not its kind's alone (a date, octal, a size checked),
// so the filter asks for its texts node by node, not by the record's field table.
template <>
struct Node<NodeKind::MemberHeaderField> : Leaf {
    static constexpr NodeType kType = NodeType::Field;
    using AR = ArchiveRows;
    // Ties the shared field table to this member's header. Ranges, values and the header's search
    // by offset all start from here, so they agree on where a field lies.
    static FieldPlace PlaceOf(const M& m, Id node) {
        const std::uint32_t member = node_id::A(node);
        return {RecordView(m.File(), AR::MemberAt(m, member).header), ArchiveMemberHeader::kFields,
                ArchiveMemberHeader::kSize, member, false};
    }
    static FieldRef FieldOf(const M& m, Id node) {
        const FieldPlace place = PlaceOf(m, node);
        return {place.record, &place.fields[node_id::F(node)]};
    }
    static std::uint32_t Row(const M&, Id node) { return node_id::F(node); }
    static platform::ByteRange Range(const M& m, Id node) { return FieldRange(PlaceOf(m, node), node_id::F(node)); }
    template <class S>
    static void Label(const M&, Id node, S& s) {
        s.Fixed(ArchiveMemberHeader::kFields[node_id::F(node)].label);
    }
    static Id Parent(const M&, Id node) { return node_id::Make(NodeKind::MemberHeader, node_id::A(node)); }
    // Date as a date, Mode in octal with what it permits, Size against the file; the others
    // as their text.
    template <class S>
    static void Value(const M& m, Id node, S& s) {
        // A field whose text is not the number expected leaves the switch and is shown as its kind
        // says, so a damaged header can still be read.
        const FieldPlace place = PlaceOf(m, node);
        const ArchiveMember& a = AR::MemberAt(m, node_id::A(node));
        const RecordField& f = place.fields[node_id::F(node)];
        const std::string_view text = place.record.Bytes(f);
        switch (node_id::F(node)) {
        case ArchiveMemberHeader::Date:
            // The date is shown from four bytes, so a number that needs more is left as text and
            // not cut.
            if (const auto v = ArchiveNumber(text); v && *v <= 0xFFFFFFFFu) {
                const unsigned char le[4] = {static_cast<unsigned char>(*v), static_cast<unsigned char>(*v >> 8),
                                             static_cast<unsigned char>(*v >> 16),
                                             static_cast<unsigned char>(*v >> 24)};
                return s.Value(ValueKind::TimeDateStamp, le);
            }
            break;
        case ArchiveMemberHeader::Mode:
            // The mode is written in octal. Of "100644" just the low nine bits are spelled out
            // here, giving "(rw-r--r--)".
            if (const auto v = ArchiveNumber(text, 8)) {
                std::string perms = "(";
                // Goes from bit 8 down to bit 0, and (8 - bit) % 3 runs through r, w, x for each
                // group: bit 8 gives r, bit 6 gives x, bit 5 starts again at r.
                for (int bit = 8; bit >= 0; --bit) perms += (*v >> bit & 1) ? "rwx"[(8 - bit) % 3] : '-';
                perms += ")";
                // The field is padded with spaces, so its text stops at the first one. Without a
                // space find returns npos and the whole text is taken.
                s.Raw(text.substr(0, text.find(' ')));
                s.Fixed(" ");
                return s.Raw(perms);
            }
            break;
        case ArchiveMemberHeader::Size:
            if (const auto v = ArchiveNumber(text)) {
                s.Decimal(*v);
                // Asked before the comparison with the file, because the size of an outside file
                // says nothing about this archive's end.
                if (a.external) return s.Fixed(" (档案之外的文件)");
                // Fewer bytes are present than the header declares, so the member was cut short.
                if (a.declaredSize > a.size) return s.Fixed(" (超出文件末尾)");
                return;
            }
            break;
        default:
            break;
        }
        KindValue(s, place.record, f);
    }
};

template <>
struct Node<NodeKind::MemberHeader> : Rows {
    static constexpr NodeType kType = NodeType::Record;
    using AR = ArchiveRows;
    static std::uint32_t ChildCount(const M&, Id) { return ArchiveMemberHeader::kFieldCount; }
    static Id Child(const M&, Id node, std::uint32_t row) {
        return node_id::Make(NodeKind::MemberHeaderField, node_id::A(node), 0, row);
    }
    // Linker and longnames members have headers of this kind too. MemberNode picks their top nodes
    // where needed, so the parent is not necessarily a Member node.
    static Id Parent(const M& m, Id node) { return m.MemberNode(node_id::A(node)); }
    // The header comes first under each kind of member.
    static std::uint32_t Row(const M&, Id) { return 0; }
    static platform::ByteRange Range(const M& m, Id node) {
        return InFile(m, AR::MemberAt(m, node_id::A(node)).header, ArchiveMemberHeader::kSize);
    }
    static Id At(const M& m, Id node, std::uint64_t offset) {
        return FieldAt(Node<NodeKind::MemberHeaderField>::PlaceOf(m, node), offset, node, NodeKind::MemberHeaderField);
    }
    static Id Link(const M&, Id) { return kRoot; }
    template <class S>
    static void Label(const M&, Id, S& s) {
        s.Fixed("Member Header");
    }
    template <class S>
    static void Value(const M& m, Id node, S& s) {
        const ArchiveMember& a = AR::MemberAt(m, node_id::A(node));
        s.Name(a.name);
        s.Fixed("，");
        // Shows the size the header states, which may be more than the bytes present.
        s.Decimal(a.declaredSize);
        s.Fixed(" 字节");
    }
};

// A member's bytes that are no object (or, in a thin archive, the file its name gives: no bytes).
template <>
struct Node<NodeKind::MemberData> : Leaf {
    static constexpr NodeType kType = NodeType::Data;
    using AR = ArchiveRows;
    static Id Parent(const M& m, Id node) { return m.MemberNode(node_id::A(node)); }
    // This node exists just where no object tree does, so it comes right after the header.
    static std::uint32_t Row(const M&, Id) { return 1; }
    static platform::ByteRange Range(const M& m, Id node) {
        const ArchiveMember& a = AR::MemberAt(m, node_id::A(node));
        // A thin member's file holds no byte of the archive.
        return InFile(m, a.data, a.external ? 0 : a.size);
    }
    template <class S>
    static void Label(const M& m, Id node, S& s) {
        s.Fixed(AR::MemberAt(m, node_id::A(node)).external ? "Member File" : "Member Data");
    }
    template <class S>
    static void Value(const M& m, Id node, S& s) {
        const ArchiveMember& a = AR::MemberAt(m, node_id::A(node));
        if (a.external) {
            s.Name(a.name);
            s.Fixed("，");
            s.Decimal(a.declaredSize);
            return s.Fixed(" 字节");
        }
        s.Decimal(a.size);
        s.Fixed(" 字节");
    }
};

template <>
struct Node<NodeKind::MemberPadding> : Leaf {
    static constexpr NodeType kType = NodeType::Data;
    using AR = ArchiveRows;
    static Id Parent(const M& m, Id node) { return m.MemberNode(node_id::A(node)); }
    // Must give the same place as Member's Child. With a tree it follows the header and all tops:
    // 5 tops put it in row 6. Without one it is row 2 after data and row 1 when the member is
    // empty.
    static std::uint32_t Row(const M& m, Id node) {
        const M::OpenMember open = m.MemberModel(node_id::A(node));
        if (open.model) return 1 + open.model->ChildCount(kRoot);
        const ArchiveMember& a = AR::MemberAt(m, node_id::A(node));
        return a.external || a.size ? 2 : 1;
    }
    static platform::ByteRange Range(const M& m, Id node) {
        // Requires a member that has padding; the optional is read without a test.
        return InFile(m, *AR::MemberAt(m, node_id::A(node)).padding, 1);
    }
    template <class S>
    static void Label(const M&, Id, S& s) {
        s.Fixed("Padding");
    }
    template <class S>
    static void Value(const M&, Id, S& s) {
        s.Fixed("1 字节");
    }
};

// A node of a member's own tree: the member's model answers, in archive offsets.
template <>
struct Node<NodeKind::InMember> : Rows {
    static constexpr NodeType kType = NodeType::Group;  // TypeName asks the member's model
    static std::uint32_t ChildCount(const M& m, Id node) {
        Id in;
        // The methods here follow one pattern: InnerOf finds the member's model and its id for the
        // node, the model answers, and Outer turns any id in the answer back into the archive's.
        // Holding open keeps the model alive during the question.
        const M::OpenMember open = m.InnerOf(node, in);
        return open.model ? open.model->ChildCount(in) : 0;
    }
    static Id Child(const M& m, Id node, std::uint32_t row) {
        Id in;
        const M::OpenMember open = m.InnerOf(node, in);
        return open.model ? m.Outer(open, open.model->Child(in, row)) : kRoot;
    }
    static Id Parent(const M& m, Id node) {
        Id in;
        const M::OpenMember open = m.InnerOf(node, in);
        // The parent of a top is the inner root, which Outer turns into the member's node.
        return open.model ? m.Outer(open, open.model->Parent(in)) : kRoot;
    }
    // A top of the member's tree comes after the member's header.
    static std::uint32_t Row(const M& m, Id node) {
        Id in;
        const M::OpenMember open = m.InnerOf(node, in);
        if (!open.model) return 0;
        // The header is row 0 of the member, so the tree's first top moves from row 0 to row 1.
        // Deeper nodes keep the row their own parent gives them.
        return open.model->Row(in) + (open.model->Parent(in) == kRoot ? 1 : 0);
    }
    static platform::ByteRange Range(const M& m, Id node) {
        Id in;
        const M::OpenMember open = m.InnerOf(node, in);
        if (!open.model) return {};
        const platform::ByteRange r = open.model->Range(in);
        // The model's ranges count from the member's first byte: one at 20 in a member with data
        // at 160 becomes 180.
        return MakeRange(open.data + r.first, r.length);
    }
    static Id At(const M& m, Id node, std::uint64_t offset) {
        Id in;
        const M::OpenMember open = m.InnerOf(node, in);
        // An offset before the member's data has no meaning for its model and would wrap in the
        // subtraction below.
        if (!open.model || offset < open.data) return node;
        const Id at = open.model->NodeAt(static_cast<std::uint32_t>(offset - open.data));
        return at == kRoot ? node : m.Outer(open, at);
    }
    static Id Link(const M& m, Id node) {
        Id in;
        const M::OpenMember open = m.InnerOf(node, in);
        if (!open.model) return kRoot;
        const Id target = open.model->LinkTarget(in);
        // No target must stay no target. Passed through Outer, the root would become a link to the
        // member itself.
        return target == kRoot ? kRoot : m.Outer(open, target);
    }
    static FieldRef FieldOf(const M& m, Id node);
    template <class S>
    static void Label(const M& m, Id node, S& s) {
        Id in;
        // The last argument chooses the label; Value passes false for the node's value.
        if (const M::OpenMember open = m.InnerOf(node, in); open.model) s.Inner(*open.model, in, true);
    }
    template <class S>
    static void Value(const M& m, Id node, S& s) {
        Id in;
        if (const M::OpenMember open = m.InnerOf(node, in); open.model) s.Inner(*open.model, in, false);
    }
};

// ---- What each member was built with ----------------------------------------------------

struct SummaryRows : ArchiveRows {
    using Summary = M::MembersSummaryState;
    // The first call reads every listed member, which can take long for a large archive. Rows that
    // need just the number of members use listed instead and do not set it off.
    static const Summary& Sum(const M& m) { return m.MembersSummaryOf(); }
    // Summary rows and the facts are numbered by place in listed, not by member number, so each
    // use of the archive's own tables goes through this step.
    static const ArchiveMember& Listed(const M& m, std::uint32_t row) { return MemberAt(m, St(m).listed[row]); }
    static platform::ByteRange ListedRange(const M& m, std::uint32_t row) { return MemberRange(m, St(m).listed[row]); }
    template <class S>
    static void ListedName(const M& m, S& s, std::uint32_t row) {
        s.Name(Listed(m, row).name);
    }
    template <class S>
    static void Machine(S& s, std::uint16_t machine) {
        // The value writer takes the bytes as a file would hold them, low byte first.
        const unsigned char le[2] = {static_cast<unsigned char>(machine), static_cast<unsigned char>(machine >> 8)};
        s.Value(ValueKind::Machine, le, ValueForm::Summary);
    }
    // The /FAILIFMISMATCH pair of a member's facts at a place.
    static const MismatchFact* PairAt(const BuildFacts& f, platform::ByteRange at) {
        // Findings name a pair by its range, which is compared whole. Null means no pair lies
        // there, and callers must allow for it.
        for (const MismatchFact& p : f.mismatchPairs)
            if (p.at == at) return &p;
        return nullptr;
    }
};

template <>
struct Node<NodeKind::MembersSummary> : TopNode {
    static constexpr NodeType kType = NodeType::Group;
    static constexpr NodeKind kChildren = NodeKind::SummaryMember;
    static constexpr std::uint32_t kChildrenFrom = 1;  // after "Disagreements"
    using SR = SummaryRows;
    // The count comes from listed, so opening the archive's tree does not build the summary.
    static std::uint32_t ChildCount(const M& m, Id) { return 1 + static_cast<std::uint32_t>(SR::St(m).listed.size()); }
    static Id Child(const M&, Id, std::uint32_t row) {
        // Row 0 is the list of disagreements, so the member at summary row 0 is shown in row 1.
        return row == 0 ? Top(NodeKind::Disagreements) : node_id::Make(NodeKind::SummaryMember, 0, row - 1);
    }
    // A place without length at the first listed member, which exists whenever this node does.
    static platform::ByteRange Range(const M& m, Id) { return MakeRange(SR::Listed(m, 0).header, 0); }
    template <class S>
    static void Label(const M&, Id, S& s) {
        s.Fixed("Members Summary");
    }
    template <class S>
    static void Value(const M& m, Id, S& s) {
        s.Decimal(SR::St(m).listed.size());
        s.Fixed(" 个成员的种类、机器和编译选项");
    }
};

template <>
struct Node<NodeKind::Disagreements> : Rows {
    static constexpr NodeType kType = NodeType::Group;
    static constexpr NodeKind kChildren = NodeKind::Disagreement;
    using SR = SummaryRows;
    // Asking for this count builds the whole summary, because the findings are not known before.
    static std::uint32_t ChildCount(const M& m, Id) { return static_cast<std::uint32_t>(SR::Sum(m).findings.size()); }
    static Id Child(const M&, Id, std::uint32_t row) { return node_id::Make(NodeKind::Disagreement, 0, row); }
    static Id Parent(const M&, Id) { return Top(NodeKind::MembersSummary); }
    static std::uint32_t Row(const M&, Id) { return 0; }
    static platform::ByteRange Range(const M& m, Id) { return MakeRange(SR::Listed(m, 0).header, 0); }
    static Id Link(const M&, Id) { return kRoot; }
    template <class S>
    static void Label(const M&, Id, S& s) {
        s.Fixed("Disagreements");
    }
    template <class S>
    static void Value(const M& m, Id, S& s) {
        s.Decimal(SR::Sum(m).findings.size());
        s.Fixed(" 处不一致");
    }
};

// Where members disagree (what the linker would refuse or need), or the symbol map and a member.
template <>
struct Node<NodeKind::Disagreement> : Leaf {
    static constexpr NodeType kType = NodeType::Problem;
    using SR = SummaryRows;
    static const SR::Summary::Finding& FindingOf(const M& m, Id node) { return SR::Sum(m).findings[node_id::B(node)]; }
    static Id Parent(const M&, Id) { return Top(NodeKind::Disagreements); }
    static std::uint32_t Row(const M&, Id node) { return node_id::B(node); }
    static platform::ByteRange Range(const M& m, Id node) {
        const SR::Summary::Finding& f = FindingOf(m, node);
        const ArchiveMember& member = SR::Listed(m, f.what.member);
        // A map finding's range is already in archive offsets and is used as it is. A name missing
        // from the map has none and points at the member's header.
        if (f.MapFinding()) return f.what.at.length ? f.what.at : InFile(m, member.header, 0);
        // A repeated name is shown at the header's Name field, its first 16 bytes.
        if (f.what.kind == DisagreementKind::DuplicateName) return InFile(m, member.header, 16);
        if (!f.what.at.length) return InFile(m, member.header, 0);
        // Other findings give places inside the member's data, so the data's offset is added.
        return InFile(m, member.data + f.what.at.first, f.what.at.length);
    }
    // Leads to the member at fault in the finding; the other member is just named in the value.
    static Id Link(const M& m, Id node) { return m.MemberNode(SR::St(m).listed[FindingOf(m, node).what.member]); }
    template <class S>
    static void Label(const M& m, Id node, S& s) {
        const SR::Summary::Finding& f = FindingOf(m, node);
        // This must be asked before the kind, because map findings are stored with the kind
        // DuplicateName and would otherwise be shown as repeated member names.
        if (f.MapFinding())
            return s.Wide(f.mapNamesIt ? "链接器成员中的符号不由其成员定义" : "成员的外部符号不在链接器成员中");
        switch (f.what.kind) {
        case DisagreementKind::FailIfMismatch:
            return s.Wide("/FAILIFMISMATCH 不一致 (LNK2038)");
        case DisagreementKind::BadFailIfMismatch:
            return s.Wide("/FAILIFMISMATCH 不是 key=value");
        case DisagreementKind::MachineDiffers:
            return s.Wide("成员的机器与第一个成员不同");
        case DisagreementKind::GuardCfMissing:
            return s.Wide("成员没有 /guard:cf，而其他成员有");
        case DisagreementKind::LinkTimeCodeGeneration:
            return s.Wide("/GL 成员：链接需要 /LTCG");
        case DisagreementKind::DuplicateName:
            return s.Wide("成员名重复");
        }
    }
    template <class S>
    static void Value(const M& m, Id node, S& s) {
        const SR::Summary::Finding& f = FindingOf(m, node);
        const std::uint32_t row = f.what.member, other = f.what.other;
        if (f.MapFinding()) {
            s.Name(f.symbol);
            s.Fixed(" (");
            SR::ListedName(m, s, row);
            return s.Fixed(")");
        }
        // Both indices are rows of listed, the same numbering that facts uses.
        const BuildFacts& mine = SR::Sum(m).facts[row];
        const BuildFacts& theirs = SR::Sum(m).facts[other];
        switch (f.what.kind) {
        case DisagreementKind::FailIfMismatch: {
            // Each value is looked up in its own member's pairs by the range the finding gives. If
            // one is not found, the sentence is written without that value.
            const MismatchFact* a = SR::PairAt(mine, f.what.at);
            const MismatchFact* b = SR::PairAt(theirs, f.what.otherAt);
            // As lld-link names them: the member that gave the key its value, then this one.
            s.Fixed("'");
            s.Name(f.what.key);
            s.Fixed("'：");
            SR::ListedName(m, s, other);
            s.Fixed(" 为 ");
            if (b) s.Name(b->value.View());
            s.Fixed("，");
            SR::ListedName(m, s, row);
            s.Fixed(" 为 ");
            if (a) s.Name(a->value.View());
            return;
        }
        case DisagreementKind::MachineDiffers:
            SR::ListedName(m, s, row);
            s.Fixed(" 为 ");
            SR::Machine(s, mine.machine);
            s.Fixed("，");
            SR::ListedName(m, s, other);
            s.Fixed(" 为 ");
            return SR::Machine(s, theirs.machine);
        case DisagreementKind::GuardCfMissing:
            SR::ListedName(m, s, row);
            s.Fixed(" (");
            SR::ListedName(m, s, other);
            return s.Fixed(" 有)");
        case DisagreementKind::DuplicateName:
            s.Fixed("第 ");
            // Rows count from 0 and are shown from 1, so rows 4 and 1 read as the fifth and the
            // second. They count the listed members and leave out the linker and longnames
            // members.
            s.Decimal(std::uint64_t{row} + 1);
            s.Fixed(" 个与第 ");
            s.Decimal(std::uint64_t{other} + 1);
            return s.Fixed(" 个成员");
        // These concern one member alone, so its name is the whole value.
        case DisagreementKind::BadFailIfMismatch:
        case DisagreementKind::LinkTimeCodeGeneration:
            return SR::ListedName(m, s, row);
        }
    }
};

// One member as what it was built with: its kind, machine and size, the libraries it asks for,
// its /FAILIFMISMATCH pairs, its @feat.00 flags.
template <>
struct Node<NodeKind::SummaryMember> : Leaf {
    static constexpr NodeType kType = NodeType::Record;
    using SR = SummaryRows;
    static Id Parent(const M&, Id) { return Top(NodeKind::MembersSummary); }
    static std::uint32_t Row(const M&, Id node) { return node_id::B(node) + 1; }
    static platform::ByteRange Range(const M& m, Id node) { return SR::ListedRange(m, node_id::B(node)); }
    // Goes from the summary to the member's node under Members, turning the row into the member's
    // number.
    static Id Link(const M& m, Id node) { return m.MemberNode(SR::St(m).listed[node_id::B(node)]); }
    template <class S>
    static void Label(const M& m, Id node, S& s) {
        SR::ListedName(m, s, node_id::B(node));
    }
    template <class S>
    static void Value(const M& m, Id node, S& s) {
        const ArchiveMember& member = SR::Listed(m, node_id::B(node));
        // Answered before the facts are asked for, since an external member's facts are empty and
        // would describe nothing.
        if (member.external) return s.Fixed("档案之外的文件");
        const BuildFacts& f = SR::Sum(m).facts[node_id::B(node)];
        // Indexed by the value of BuildKind, so the texts must keep the enumerators' order, and a
        // new kind needs a text here.
        static constexpr std::string_view kKinds[] = {"COFF 对象", "big-obj 对象", "短导入",
                                                      "/GL 对象",  "匿名对象",     "不是对象"};
        s.Fixed(kKinds[static_cast<std::size_t>(f.kind)]);
        // Bytes that are no object have no machine to show.
        if (f.kind != BuildKind::NotObject) {
            s.Fixed("，");
            SR::Machine(s, f.machine);
        }
        s.Fixed("，");
        s.Decimal(member.size);
        s.Fixed(" 字节");
        for (std::size_t i = 0; i < f.defaultLibs.size(); ++i) {
            // The first library brings the option's name and the later ones a comma, so a member
            // with none adds nothing. The pairs below are written the same way.
            s.Fixed(i == 0 ? "；/DEFAULTLIB:" : ",");
            s.Name(f.defaultLibs[i].name.View());
        }
        for (std::size_t i = 0; i < f.mismatchPairs.size(); ++i) {
            s.Fixed(i == 0 ? "；/FAILIFMISMATCH:" : ",");
            s.Name(f.mismatchPairs[i].key.View());
            s.Fixed("=");
            s.Name(f.mismatchPairs[i].value.View());
        }
        // A member without the symbol leaves this part out, which sets it apart from one whose
        // flags are 0.
        if (f.feat00) {
            s.Fixed("；@feat.00 ");
            const std::uint32_t v = *f.feat00;
            const unsigned char le[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                         static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
            s.Value(ValueKind::Feat00Flags, le, ValueForm::Summary);
        }
    }
};
