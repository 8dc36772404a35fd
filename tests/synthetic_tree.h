// A tree source of any size made from arithmetic, counting what the tree control asks of it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/tree_source.h"

namespace testing_support {

// "COFF Header" (one field "WORD Machine"), "Section Table" (.text, .data) and "Symbol Table"
// with `symbols` records "sym_<i>", each with the fields "BYTE[] ShortName" and "DWORD Value".
// Record i lies at 100 + 18 i; its fields take 8 and 10 bytes. Values: "AMD64" for Machine,
// the section's flags, the record's name and its index in hex.
class SyntheticTree : public platform::TreeSource {
public:
    explicit SyntheticTree(std::uint32_t symbols) : symbols_(symbols) {}

    // The order matters: Child adds a row to the first id of a group, Parent and Row compare
    // against the last one, and Label uses the id as an array index.
    static constexpr Id kHeader = 1, kSections = 2, kSymbols = 3, kMachine = 4, kText = 5, kData = 6;
    // Each record takes three ids in a row, itself and its two fields: record 2 is 1006, its
    // fields 1007 and 1008. Converting i first makes the multiplication run in Id's type.
    static Id Symbol(std::uint32_t i) { return 1000 + 3 * Id{i}; }
    static Id Field(std::uint32_t i, int f) { return Symbol(i) + 1 + f; }

    std::uint32_t ChildCount(Id node) const override {
        switch (node) {
        case kRoot: return 3;
        case kHeader: return 1;
        case kSections: return 2;
        case kSymbols: return symbols_;
        default: return IsSymbol(node) ? 2 : 0;
        }
    }
    // The row is not checked, so it must be below ChildCount(parent). The default case serves a
    // record, whose fields follow it directly.
    Id Child(Id parent, std::uint32_t row) const override {
        switch (parent) {
        case kRoot: return kHeader + row;
        case kHeader: return kMachine;
        case kSections: return kText + row;
        case kSymbols: return Symbol(row);
        default: return parent + 1 + row;
        }
    }
    // The comparisons go upwards through the ids, so each relies on the earlier ones having
    // returned. Field 1007 has index 2 and leads back to record 1006.
    Id Parent(Id node) const override {
        if (node <= kSymbols) return kRoot;
        if (node == kMachine) return kHeader;
        if (node <= kData) return kSections;
        return IsSymbol(node) ? kSymbols : Symbol(Index(node));
    }
    // Undoes the arithmetic of Child: for field 1008, 8 % 3 - 1 gives row 1.
    std::uint32_t Row(Id node) const override {
        if (node <= kSymbols) return static_cast<std::uint32_t>(node - 1);
        if (node == kMachine) return 0;
        if (node <= kData) return static_cast<std::uint32_t>(node - kText);
        return IsSymbol(node) ? Index(node) : static_cast<std::uint32_t>((node - 1000) % 3 - 1);
    }
    std::string Label(Id node) const override {
        ++labels;
        // Indexed by id; the first entry only fills the place below kHeader.
        static const char* const tops[] = {"", "COFF Header", "Section Table", "Symbol Table", "WORD Machine", ".text", ".data"};
        if (node <= kData) return tops[node];
        if (IsSymbol(node)) return "sym_" + std::to_string(Index(node));
        return (node - 1000) % 3 == 1 ? "BYTE[] ShortName" : "DWORD Value";
    }
    std::string Value(Id node) const override {
        ++values;
        if (node == kMachine) return "AMD64";
        if (node == kText) return "CNT_CODE | MEM_EXECUTE | MEM_READ | ALIGN_16BYTES (16)";
        if (node == kData) return "CNT_INITIALIZED_DATA | MEM_READ | MEM_WRITE";
        if (node < 1000) return {};
        const std::uint32_t i = Index(node);
        // A record and its ShortName field share the name, so only the Value field reaches the hex
        // text; index 26 gives "0x1A".
        if (IsSymbol(node) || (node - 1000) % 3 == 1) return "sym_" + std::to_string(i);
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%X", i);
        return hex;
    }
    // Children tile their parent: .text and .data fill 20 to 100, where the symbols begin. Record
    // 2 starts at 136, with its fields at 136 and 144.
    platform::ByteRange Range(Id node) const override {
        switch (node) {
        case kHeader: return {0, 20};
        case kMachine: return {0, 2};
        case kSections: return {20, 80};
        case kText: return {20, 40};
        case kData: return {60, 40};
        case kSymbols: return {100, 18 * symbols_};
        default: break;
        }
        const std::uint32_t at = 100 + 18 * Index(node);
        const Id k = (node - 1000) % 3;
        return k == 0 ? platform::ByteRange{at, 18} : k == 1 ? platform::ByteRange{at, 8} : platform::ByteRange{at + 8, 10};
    }

    // Both counters include repeated requests for the same node; they are mutable because Label
    // and Value are const.
    mutable std::size_t labels = 0;
    mutable std::size_t values = 0;

private:
    static bool IsSymbol(Id node) { return node >= 1000 && (node - 1000) % 3 == 0; }
    // Division drops the remainder, so a record and its fields give the same index. Meaningful
    // only for ids from 1000 up.
    static std::uint32_t Index(Id node) { return static_cast<std::uint32_t>((node - 1000) / 3); }
    std::uint32_t symbols_;
};

}  // namespace testing_support
