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
