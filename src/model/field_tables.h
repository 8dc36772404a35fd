// Constant tables describing the fields of the three COFF records, one text per field.
#pragma once

#include <cstddef>
#include <string_view>

// A type word, one blank and the field name, zero filled to 50 bytes.
struct FieldDescriptor {
    char text[50];
};

inline constexpr int kFileHeaderFieldCount = 7;
inline constexpr int kSectionHeaderFieldCount = 10;
inline constexpr int kSymbolRecordFieldCount = 6;

// Walking a table from a record's offset, each field starts where the one before it ended and
// is FieldTypeSize(its text) bytes long; the sizes add up to 20, 40 and 18.
inline constexpr FieldDescriptor FileHeaderFields[kFileHeaderFieldCount] = {
    {"WORD Machine"},
    {"WORD NumberOfSections"},
    {"DWORD TimeDateStamp"},
    {"DWORD PointerToSymbolTable"},
    {"DWORD NumberOfSymbols"},
    {"WORD SizeOfOptionalHeader"},
    {"WORD Characteristics"},
};

inline constexpr FieldDescriptor SectionHeaderFields[kSectionHeaderFieldCount] = {
    {"BYTE[] Name"},
    {"union Misc"},
    {"DWORD VirtualAddress"},
    {"DWORD SizeOfRawData"},
    {"DWORD PointerToRawData"},
    {"DWORD PointerToRelocations"},
    {"DWORD PointerToLinenumbers"},
    {"WORD NumberOfRelocations"},
    {"WORD NumberOfLinenumbers"},
    {"DWORD Characteristics"},
};

inline constexpr FieldDescriptor SymbolRecordFields[kSymbolRecordFieldCount] = {
    {"BYTE[] ShortName"},
    {"DWORD Value"},
    {"SHORT SectionNumber"},
    {"WORD Type"},
    {"BYTE StorageClass"},
    {"BYTE NumberOfAuxSymbols"},
};

// The entry's text: its bytes up to the first zero byte, at most 50.
constexpr std::string_view FieldText(const FieldDescriptor& field) {
    std::size_t n = 0;
    while (n < sizeof field.text && field.text[n] != '\0') ++n;
    return {field.text, n};
}

// The field size a text names: the first of "DWORD" 4, "WORD" 2, "BYTE[]" 8, "BYTE" 1,
// "union" 4, "LONG" 4, "SHORT" 2 found anywhere in the text (case-sensitive substring);
// 0 when none is. "BYTE[]" always means 8, the width of the name fields.
constexpr int FieldTypeSize(std::string_view text) {
    // Longer words first: "DWORD" holds "WORD" and "BYTE[]" holds "BYTE".
    constexpr struct {
        std::string_view word;
        int size;
    } kTypeWords[] = {
        {"DWORD", 4}, {"WORD", 2}, {"BYTE[]", 8}, {"BYTE", 1}, {"union", 4}, {"LONG", 4}, {"SHORT", 2},
    };
    // Compared character by character, which the compiler can do at compile time in every build
    // (string_view's own search cannot under the sanitizers).
    const auto holds = [text](std::string_view word) {
        for (std::size_t at = 0; at + word.size() <= text.size(); ++at) {
            std::size_t k = 0;
            while (k < word.size() && text[at + k] == word[k]) ++k;
            if (k == word.size()) return true;
        }
        return false;
    };
    for (const auto& t : kTypeWords)
        if (holds(t.word)) return t.size;
    return 0;
}
constexpr int FieldTypeSize(const FieldDescriptor& field) { return FieldTypeSize(FieldText(field)); }
