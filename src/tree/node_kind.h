// The kinds of node in an object file's structure tree, and how a node's id packs its kind and place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/tree_source.h"

// One kind per row of the node table (structure_rows.h), which must have a row for each.
enum class NodeKind : std::uint8_t {
    Root,
    // The file's header and its fields.
    Header,
    HeaderField,
    // The section headers.
    SectionTable,
    Section,
    SectionField,
    // The symbol records, auxiliary ones by kind.
    SymbolTable,
    Symbol,
    SymbolField,
    AuxKind,
    AuxField,
    // A short import object's names.
    ImportData,
    ImportName,
    // What follows a /GL object's header: the compiler's data, one node.
    CompilerData,
    // Each section's contents, relocations and line numbers.
    SectionData,
    DataSection,
    RawData,
    Directive,  // one linker directive of a .drectve section's contents
    Relocations,
    Relocation,
    RelocationField,
    LineNumbers,
    LineNumber,
    LineNumberField,
    StringTable,
    StringSize,
    String,
    // The bytes no structure claims; what is wrong with the file.
    UnclaimedBytes,
    Unclaimed,
    Problems,
    Problem,
    // An archive's signature, its linker members (the symbol maps) and longnames member.
    ArchiveSignature,
    FirstLinkerMember,
    SecondLinkerMember,
    LinkerNumber,  // a count of a linker member; F: which
    LinkerTable,   // its offsets, indices or names; F: which
    LinkerEntry,
    LongnamesMember,
    Longname,
    // The members: each its header, then its object's tree, its data or the file it names.
    Members,
    Member,
    MemberHeader,
    MemberHeaderField,
    MemberData,
    MemberPadding,
    // A node of a member's object tree: the member's model answers for it (member_id below).
    InMember,
    // What each member was built with, and where members disagree.
    MembersSummary,
    Disagreements,
    Disagreement,
    SummaryMember,
    kCount
};
inline constexpr std::size_t kNodeKindCount = static_cast<std::size_t>(NodeKind::kCount);

// What a node is as data, for those that read the tree as data (the JSON's "type").
enum class NodeType : std::uint8_t {
    Field,    // a field of a record: its type is the field's (FieldTypeName)
    Record,   // a record of the format, its fields below it
    Table,    // records (or strings) of one kind, one after another
    Group,    // nodes gathered under one heading
    Data,     // bytes the tree does not break down further
    String,   // a name up to its zero byte
    Problem,  // something wrong with the file
};

// Pieces of the rows' texts that depend on one number alone, which a sink may keep.
enum class MemoSlot : std::uint8_t { SectionValue, kCount };

namespace node_id {

using Id = platform::TreeSource::Id;

// An id: the node kind in bits 58-63, a section index in bits 32-57, a record, relocation,
// string or entry index in bits 4-31 and a field index in bits 0-3. Every index fits: a file
// below 2 GiB holds fewer than 2^26 section headers and 2^28 records of any kind.
static_assert(kNodeKindCount <= 64);
constexpr Id Make(NodeKind kind, std::uint64_t a = 0, std::uint64_t b = 0, std::uint64_t f = 0) {
    return (Id(kind) << 58) | ((a & 0x3FFFFFF) << 32) | ((b & 0xFFFFFFF) << 4) | (f & 0xF);
}
constexpr NodeKind KindOf(Id id) { return static_cast<NodeKind>(id >> 58); }
constexpr std::uint32_t A(Id id) { return static_cast<std::uint32_t>((id >> 32) & 0x3FFFFFF); }
constexpr std::uint32_t B(Id id) { return static_cast<std::uint32_t>((id >> 4) & 0xFFFFFFF); }
constexpr std::uint32_t F(Id id) { return static_cast<std::uint32_t>(id & 0xF); }
// The most index bits B holds.
inline constexpr std::uint32_t kMaxIndex = 0xFFFFFFF;

}  // namespace node_id

// The id of a node of an archive member's own tree: the member's place in the archive and the
// node's id in the member's model, packed in the bits that model's ids use. Above the kind bits
// (InMember): the member's number in `member` bits, then the inner id's kind (6 bits), section
// index (`a` bits), record index (`b` bits) and field (4 bits). A member whose ids need more bits
// than are left has the all-ones member number, and the rest names the pair in a list the model
// keeps.
namespace member_id {

using Id = node_id::Id;
struct Widths {
    unsigned member = 1, a = 0, b = 0;
};
inline constexpr unsigned kIdBits = 58;  // below the kind
constexpr std::uint64_t Mask(unsigned bits) { return bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1; }
constexpr bool Fits(Widths w) { return w.member + 6 + w.a + w.b + 4 <= kIdBits; }
constexpr std::uint64_t Listed(unsigned memberBits) { return Mask(memberBits); }  // the member number of a listed pair
constexpr std::uint32_t MemberOf(unsigned memberBits, Id id) {
    return static_cast<std::uint32_t>((id >> (kIdBits - memberBits)) & Mask(memberBits));
}
constexpr std::uint64_t Rest(unsigned memberBits, Id id) { return id & Mask(kIdBits - memberBits); }
constexpr Id Pack(Widths w, std::uint64_t member, Id inner) {
    const std::uint64_t compact = std::uint64_t{static_cast<std::uint8_t>(node_id::KindOf(inner))} << (w.a + w.b + 4) |
                                  std::uint64_t{node_id::A(inner)} << (w.b + 4) |
                                  std::uint64_t{node_id::B(inner)} << 4 | node_id::F(inner);
    return Id(NodeKind::InMember) << 58 | member << (kIdBits - w.member) | compact;
}
constexpr Id PackListed(unsigned memberBits, std::uint64_t index) {
    return Id(NodeKind::InMember) << 58 | Listed(memberBits) << (kIdBits - memberBits) | index;
}
constexpr Id Unpack(Widths w, Id id) {
    const std::uint64_t compact = Rest(w.member, id);
    return node_id::Make(static_cast<NodeKind>(compact >> (w.a + w.b + 4) & 0x3F), compact >> (w.b + 4) & Mask(w.a),
                         compact >> 4 & Mask(w.b), compact & 0xF);
}

}  // namespace member_id
