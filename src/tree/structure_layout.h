// How the structure model names its nodes and lays out its records' fields: shared by the model
// and the code that answers questions about its nodes without making their texts.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#include "model/decode.h"
#include "tree/structure_model.h"

namespace structure_layout {

using Id = platform::TreeSource::Id;
using NodeKind = StructureModel::NodeKind;

// An id: the node kind in bits 58-63, a section index in bits 32-57, a record, relocation,
// string or entry index in bits 4-31 and a field index in bits 0-3. Every index fits: a file
// below 2 GiB holds fewer than 2^26 section headers and 2^28 records of any kind.
constexpr Id MakeId(NodeKind kind, std::uint64_t a, std::uint64_t b = 0, std::uint64_t f = 0) {
    return (Id(kind) << 58) | ((a & 0x3FFFFFF) << 32) | ((b & 0xFFFFFFF) << 4) | (f & 0xF);
}
constexpr std::uint32_t A(Id id) { return static_cast<std::uint32_t>((id >> 32) & 0x3FFFFFF); }
constexpr std::uint32_t B(Id id) { return static_cast<std::uint32_t>((id >> 4) & 0xFFFFFFF); }
constexpr std::uint32_t F(Id id) { return static_cast<std::uint32_t>(id & 0xF); }

// The field nodes of a section header, a symbol record (20 bytes in big-obj) and a relocation.
std::span<const RecordField> SectionFields();
std::span<const RecordField> SymbolFields(ObjectKind kind);
std::span<const RecordField> RelocationFields();

// A record's bytes, zero where the file ends before the record does.
struct RecordBytes {
    std::array<unsigned char, 64> bytes{};
    std::size_t size = 0;
    std::span<const unsigned char> span() const { return {bytes.data(), size}; }
};
inline RecordBytes ReadRecord(std::span<const unsigned char> file, std::uint64_t offset, std::size_t size) {
    RecordBytes r;
    r.size = std::min(size, r.bytes.size());
    if (offset < file.size()) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(r.size, file.size() - offset));
        std::memcpy(r.bytes.data(), file.data() + offset, n);
    }
    return r;
}

}  // namespace structure_layout
