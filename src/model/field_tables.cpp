/*
 * Takes a descriptor's text out of its fixed array and turns the type word found in it into the
 * field's size in bytes.
 */
#include "model/field_tables.h"

#include <cstring>

std::string_view FieldText(const FieldDescriptor& field) {
    // The bound keeps the read inside an array filled without a zero byte.
    return {field.text, ::strnlen(field.text, sizeof field.text)};
}

int FieldTypeSize(std::string_view text) {
    // Longer words first: "DWORD" holds "WORD" and "BYTE[]" holds "BYTE".
    static constexpr struct {
        std::string_view word;
        int size;
    } kTypeWords[] = {
        {"DWORD", 4}, {"WORD", 2}, {"BYTE[]", 8}, {"BYTE", 1}, {"union", 4}, {"LONG", 4}, {"SHORT", 2},
    };
    for (const auto& t : kTypeWords)
        if (text.find(t.word) != std::string_view::npos) return t.size;
    return 0;
}

int FieldTypeSize(const FieldDescriptor& field) { return FieldTypeSize(FieldText(field)); }
