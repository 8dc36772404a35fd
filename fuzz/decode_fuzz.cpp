// Feeds arbitrary bytes to every value decoder: as field bytes of each kind, as record bytes
// for the record tables, as a section name and as a symbol name to demangle. Nothing may read
// past its bytes, and every text must be well-formed UTF-8.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "check.h"
#include "model/decode.h"
#include "model/records.h"
#include "utf8.h"

namespace {

using fuzz_check::Check;

void Text(const std::string& s) { Check(fuzz_text::IsUtf8(s)); }

// Reads n bytes, at most 4, as a little-endian number, from the highest byte down. Bytes past the
// end count as 0, so short inputs need no case of their own: 34 12 gives 0x1234, and 34 alone
// gives 0x0034.
std::uint32_t Le(std::span<const unsigned char> b, std::size_t at, std::size_t n) {
    std::uint32_t v = 0;
    for (std::size_t i = n; i-- > 0;) v = v << 8 | (at + i < b.size() ? b[at + i] : 0);
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const unsigned char> bytes(data, size);
    // The three values overlap: w0 is the low half of d0 and w1 the high half.
    const std::uint16_t w0 = static_cast<std::uint16_t>(Le(bytes, 0, 2));
    const std::uint16_t w1 = static_cast<std::uint16_t>(Le(bytes, 2, 2));
    const std::uint32_t d0 = Le(bytes, 0, 4);

    Text(MachineName(w0));
    Text(FileCharacteristicsText(w0));
    Text(SectionCharacteristicsText(d0));
    Check(SectionAlignment(d0) <= 8192);
    Text(TimeDateStampText(d0));
    Text(StorageClassName(static_cast<std::uint8_t>(w0)));
    Text(SymbolTypeText(w0));
    Text(SectionNumberText(static_cast<std::int32_t>(d0)));
    Text(RelocationTypeName(w0, w1));
    Text(ComdatSelectionName(static_cast<std::uint8_t>(w0)));
    Text(WeakExternalSearchName(d0));
    Text(ImportTypeWordText(w0));

    // ImportTypeWord has to stay the last kind, or those after it go untried. The size test keeps
    // first(n) within its precondition; a 3-byte input is tried at 1, 2 and 3 bytes, an empty one
    // as an empty field.
    for (int k = 0; k <= static_cast<int>(ValueKind::ImportTypeWord); ++k)
        for (std::size_t n : {std::size_t{1}, std::size_t{2}, std::size_t{4}, std::size_t{16}, size})
            for (ValueForm form : {ValueForm::Field, ValueForm::Summary})
                if (n <= size) Text(ValueText(static_cast<ValueKind>(k), bytes.first(n), w1, form));

    // Going through the signed 16-bit type extends the sign, so 0xFFFF becomes section -1 and not
    // 65535, and the special negative numbers are reached.
    const std::int32_t section = static_cast<std::int16_t>(w1);
    for (bool big : {false, true}) {
        const std::uint8_t storageClass = size ? data[0] : 0;
        // The fields get the whole input whatever its length, so some may lie partly or wholly
        // past its end.
        for (const RecordField& f : AuxFields(AuxRecordKind(storageClass, w0, section, d0), big))
            Text(FieldValueText(f, bytes));
        Text(std::to_string(AuxSectionNumber(bytes, big)));
    }
    for (const RecordField& f : BigObjHeaderFields()) Text(FieldValueText(f, bytes));
    for (const RecordField& f : ImportHeaderFields()) Text(FieldValueText(f, bytes));
    for (const RecordField& f : AnonymousHeaderFields()) Text(FieldValueText(f, bytes));
    Check(static_cast<int>(ObjectKindOf(bytes)) <= static_cast<int>(ObjectKind::OtherAnonymous));
    Text(FileAuxName(bytes));

    const std::string_view name(reinterpret_cast<const char*>(data), size);
    const SectionNameRef ref = ParseSectionName(name);
    // A name may be invalid only when it refers to the string table; a plain one is always valid.
    Check(ref.valid || ref.inStringTable);
    Text(Demangle(name));
    // Arbitrary bytes seldom start like a mangled name, so the prefixes of the Microsoft and
    // Itanium schemes are put in front to get past that first test.
    Text(Demangle("?" + std::string(name)));
    Text(Demangle("_Z" + std::string(name)));
    return 0;
}
