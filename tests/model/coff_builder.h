// Writes COFF object bytes for tests: well-formed tables by default, with every count, pointer
// and length open to being made wrong on purpose.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../temp_dir.h"

namespace testing_coff {

// Builds a file: header at 0, section headers from 20, then `gap` filler bytes, then the
// symbol records. The header counts and the symbol table pointer follow the records added
// unless overridden.
class CoffBuilder {
public:
    CoffBuilder& Machine(std::uint16_t m) { machine_ = m; return *this; }

    // A section header named by up to 8 raw bytes; the other fields are filled with a pattern
    // derived from the section's index so that each field's bytes are distinguishable.
    CoffBuilder& Section(std::string_view name) {
        Record40 r{};
        std::memcpy(r.data(), name.data(), std::min<std::size_t>(name.size(), 8));
        const auto k = static_cast<std::uint8_t>(sections_.size());
        for (std::size_t i = 8; i < r.size(); ++i) r[i] = static_cast<std::uint8_t>(0x40 + k + i);
        sections_.push_back(r);
        return *this;
    }

    // A symbol record named by up to 8 raw bytes, announcing aux auxiliary records.
    CoffBuilder& Symbol(std::string_view name, std::uint8_t aux = 0) {
        Record18 r{};
        std::memcpy(r.data(), name.data(), std::min<std::size_t>(name.size(), 8));
        const auto k = static_cast<std::uint8_t>(symbols_.size());
        for (std::size_t i = 8; i < 17; ++i) r[i] = static_cast<std::uint8_t>(0x20 + k + i);
        r[17] = aux;
        symbols_.push_back(r);
        return *this;
    }

    // A symbol whose name is kept in the string table: 4 zero bytes, then the offset.
    CoffBuilder& LongNameSymbol(std::uint32_t stringOffset) {
        Symbol("");
        Put32(symbols_.back().data() + 4, stringOffset);
        return *this;
    }

    // An auxiliary record whose first bytes are the given ones (the rest zero).
    CoffBuilder& Aux(std::string_view firstBytes) {
        Record18 r{};
        std::memcpy(r.data(), firstBytes.data(), std::min<std::size_t>(firstBytes.size(), 18));
        symbols_.push_back(r);
        return *this;
    }

    CoffBuilder& Gap(std::size_t bytes) { gap_ = bytes; return *this; }
    CoffBuilder& NumberOfSections(std::uint16_t n) { numberOfSections_ = n; return *this; }
    CoffBuilder& NumberOfSymbols(std::uint32_t n) { numberOfSymbols_ = n; return *this; }
    CoffBuilder& PointerToSymbolTable(std::uint32_t p) { pointerToSymbolTable_ = p; return *this; }
    // Cuts the file to this many bytes.
    CoffBuilder& Truncate(std::size_t length) { truncate_ = length; return *this; }

    std::size_t SymbolTableOffset() const { return 20 + 40 * sections_.size() + gap_; }

    std::string Bytes() const {
        std::string out(20, '\0');
        auto* h = reinterpret_cast<std::uint8_t*>(out.data());
        Put16(h + 0, machine_);
        Put16(h + 2, numberOfSections_.value_or(static_cast<std::uint16_t>(sections_.size())));
        Put32(h + 4, 0x5EED0001);
        Put32(h + 8, pointerToSymbolTable_.value_or(static_cast<std::uint32_t>(SymbolTableOffset())));
        Put32(h + 12, numberOfSymbols_.value_or(static_cast<std::uint32_t>(symbols_.size())));
        Put16(h + 16, 0);
        Put16(h + 18, 0x0004);
        for (const Record40& r : sections_) out.append(reinterpret_cast<const char*>(r.data()), r.size());
        out.append(gap_, '\xCC');
        for (const Record18& r : symbols_) out.append(reinterpret_cast<const char*>(r.data()), r.size());
        out.append("\x04\0\0\0", 4);  // an empty string table
        if (truncate_) out.resize(*truncate_);
        return out;
    }

private:
    using Record40 = std::array<std::uint8_t, 40>;
    using Record18 = std::array<std::uint8_t, 18>;

    static void Put16(std::uint8_t* p, std::uint16_t v) { p[0] = v & 0xFF; p[1] = v >> 8; }
    static void Put32(std::uint8_t* p, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }

    std::uint16_t machine_ = 0x8664;
    std::vector<Record40> sections_;
    std::vector<Record18> symbols_;
    std::size_t gap_ = 0;
    std::optional<std::uint16_t> numberOfSections_;
    std::optional<std::uint32_t> numberOfSymbols_;
    std::optional<std::uint32_t> pointerToSymbolTable_;
    std::optional<std::size_t> truncate_;
};

using testing_support::TempDir;

// The bytes of a file, whole.
inline std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace testing_coff
