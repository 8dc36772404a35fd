#include "tree/structure_model.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>

#include "model/field_tables.h"
#include "platform/text.h"
#include "tree/dump.h"
#include "tree/structure_layout.h"

namespace {

using namespace structure_layout;

constexpr std::uint32_t kMaxIndex = 0xFFFFFFF;
constexpr std::size_t kMaxProblems = 100000;

constexpr std::uint64_t kMax32 = 0xFFFFFFFFu;
platform::ByteRange MakeRange(std::uint64_t first, std::uint64_t length) {
    return {static_cast<std::uint32_t>(std::min(first, kMax32)), static_cast<std::uint32_t>(std::min(length, kMax32))};
}

constexpr std::uint32_t kSectionHeaderSize = 40;
constexpr std::uint32_t kRelocationSize = 10;
constexpr std::uint32_t kLineNumberSize = 6;
constexpr std::uint32_t kScnUninitializedData = 0x00000080;  // IMAGE_SCN_CNT_UNINITIALIZED_DATA
constexpr std::uint32_t kScnNrelocOvfl = 0x01000000;         // IMAGE_SCN_LNK_NRELOC_OVFL
constexpr std::uint8_t kComdatAssociative = 5;               // IMAGE_COMDAT_SELECT_ASSOCIATIVE

// The basic tables as RecordFields: offsets accumulated from FieldTypeSize, as the tree has
// always laid them out.
template <std::size_t N>
std::array<RecordField, N> FromTable(const FieldDescriptor (&table)[N], std::span<const ValueKind> kinds) {
    std::array<RecordField, N> out{};
    std::uint8_t offset = 0;
    for (std::size_t i = 0; i < N; ++i) {
        const auto size = static_cast<std::uint8_t>(FieldTypeSize(table[i]));
        out[i] = {FieldText(table[i]), offset, size, kinds[i]};
        offset = static_cast<std::uint8_t>(offset + size);
    }
    return out;
}

// A big-obj symbol record: the plain fields with a 32-bit section number.
constexpr FieldDescriptor kBigObjSymbolFields[] = {
    {"BYTE[] ShortName"}, {"DWORD Value"}, {"LONG SectionNumber"},
    {"WORD Type"}, {"BYTE StorageClass"}, {"BYTE NumberOfAuxSymbols"},
};

const auto& FileHeaderLayout() {
    static const auto t = FromTable(FileHeaderFields, FileHeaderValueKinds());
    return t;
}
const auto& SectionLayout() {
    static const auto t = FromTable(SectionHeaderFields, SectionHeaderValueKinds());
    return t;
}
const auto& SymbolLayout() {
    static const auto t = FromTable(SymbolRecordFields, SymbolRecordValueKinds());
    return t;
}
const auto& BigObjSymbolLayout() {
    static const auto t = FromTable(kBigObjSymbolFields, SymbolRecordValueKinds());
    return t;
}

constexpr RecordField kRelocationFields[] = {
    {"DWORD VirtualAddress", 0, 4, ValueKind::Hex},
    {"DWORD SymbolTableIndex", 4, 4, ValueKind::Decimal},
    {"WORD Type", 8, 2, ValueKind::Hex},
};

// Field f of a record, or nullptr.
const RecordField* FieldAt(std::span<const RecordField> fields, std::uint32_t offsetInRecord) {
    for (const RecordField& field : fields)
        if (offsetInRecord >= field.offset && offsetInRecord < field.offset + field.size) return &field;
    return nullptr;
}

// What a claimed range is.
enum Claimed : std::uint8_t { kClaimHeader, kClaimSectionTable, kClaimSymbolTable, kClaimStringTable,
                              kClaimRawData, kClaimRelocations, kClaimLineNumbers, kClaimImportData };

// The problems, by code: their labels.
enum ProblemCode : std::uint8_t {
    kOptionalHeader, kSectionTablePastEnd, kSectionCountTooLarge, kSymbolTablePastEnd,
    kSymbolCountTooLarge, kStringTablePastEnd, kSectionDataPastEnd, kRelocationsPastEnd,
    kLineNumbersPastEnd, kBadSectionNameOffset, kBadSymbolNameOffset, kBadSectionNumber,
    kBadRelocationSymbol, kAuxPastTable, kOverlap, kUnknownHeader, kRelocationCountInvalid,
    kImportDataPastEnd, kBadAssociatedSection, kHeaderPastEnd, kMoreProblems,
};
constexpr const char* kProblemTexts[] = {
    "可选头大小不为零",
    "节表超出文件末尾",
    "节数超出文件所能容纳的数量",
    "符号表超出文件末尾",
    "符号数超出文件所能容纳的数量",
    "字符串表超出文件末尾",
    "节数据超出文件末尾",
    "重定位表超出文件末尾",
    "行号表超出文件末尾",
    "节名的字符串表偏移超出范围",
    "符号名的字符串表偏移超出范围",
    "节号超出节数",
    "重定位的符号索引超出符号表",
    "辅助记录数超出符号表",
    "范围重叠",
    "无法识别的对象格式",
    "重定位计数无效",
    "导入数据超出文件末尾",
    "关联节号超出节数",
    "文件头超出文件末尾",
    "更多问题未列出",
};

std::string Decimal(std::uint64_t v) { return std::to_string(v); }
std::string Hex8(std::uint64_t v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%08llX", static_cast<unsigned long long>(v));
    return buf;
}

std::string_view ShortView(const unsigned char* p, std::size_t n) {
    const auto* c = reinterpret_cast<const char*>(p);
    return {c, ::strnlen(c, n)};
}

// The text a claimed range is named by in an overlap's value: the labels of its nodes.
std::string ClaimText(std::uint8_t what, std::uint32_t index) {
    switch (what) {
    case kClaimHeader: return "Header";
    case kClaimSectionTable: return "Section Table";
    case kClaimSymbolTable: return "Symbol Table";
    case kClaimStringTable: return "String Table";
    case kClaimRawData: return "节 " + Decimal(std::uint64_t{index} + 1) + " 的 Raw Data";
    case kClaimRelocations: return "节 " + Decimal(std::uint64_t{index} + 1) + " 的 Relocations";
    case kClaimLineNumbers: return "节 " + Decimal(std::uint64_t{index} + 1) + " 的 Line Numbers";
    case kClaimImportData: return "Import Data";
    }
    return {};
}

}  // namespace

// ---- Reading the file ------------------------------------------------------------------

std::uint32_t StructureModel::U8(std::uint64_t offset) const {
    return offset < file_.size() ? file_[offset] : 0;
}
std::uint32_t StructureModel::U16(std::uint64_t offset) const { return U8(offset) | U8(offset + 1) << 8; }
std::uint32_t StructureModel::U32(std::uint64_t offset) const {
    if (offset + 4 <= file_.size()) {
        std::uint32_t v;
        std::memcpy(&v, file_.data() + offset, 4);
        return v;
    }
    return U16(offset) | U16(offset + 2) << 16;
}

std::uint64_t StructureModel::SectionOffset(std::uint32_t section) const {
    return headerSize_ + std::uint64_t{section} * kSectionHeaderSize;
}
std::uint64_t StructureModel::SymbolOffset(std::uint32_t record) const {
    return symbolTable_ + std::uint64_t{record} * symbolSize_;
}

// ---- Building ---------------------------------------------------------------------------

StructureModel::StructureModel(std::span<const unsigned char> file) : file_(file) {
    kind_ = ObjectKindOf(file);
    const std::uint64_t length = file.size();
    switch (kind_) {
    case ObjectKind::Coff:
        machine_ = static_cast<std::uint16_t>(U16(0));
        numberOfSections_ = U16(2);
        symbolTable_ = U32(8);
        numberOfSymbols_ = U32(12);
        break;
    case ObjectKind::BigObj:
        headerSize_ = kBigObjHeaderSize;
        symbolSize_ = kBigObjSymbolSize;
        machine_ = static_cast<std::uint16_t>(U16(6));
        numberOfSections_ = U32(44);
        symbolTable_ = U32(48);
        numberOfSymbols_ = U32(52);
        break;
    case ObjectKind::Import: headerSize_ = kImportHeaderSize; machine_ = static_cast<std::uint16_t>(U16(6)); break;
    case ObjectKind::OtherAnonymous: headerSize_ = kAnonymousHeaderSize; machine_ = static_cast<std::uint16_t>(U16(6)); break;
    }

    const bool tables = kind_ == ObjectKind::Coff || kind_ == ObjectKind::BigObj;
    if (tables) {
        // Records 0-255 are always shown, as far as the header announces them; beyond them only
        // records that lie wholly inside the file.
        const std::uint64_t sectionRoom = length > headerSize_ ? (length - headerSize_) / kSectionHeaderSize : 0;
        sections_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(numberOfSections_, std::max<std::uint64_t>(256, sectionRoom)));
        const std::uint64_t symbolRoom = length > symbolTable_ ? (length - symbolTable_) / symbolSize_ : 0;
        symbols_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(numberOfSymbols_, std::max<std::uint64_t>(256, symbolRoom)));

        std::uint32_t auxLeft = 0;
        auxiliary_.assign((std::size_t{symbols_} + 63) / 64, 0);
        auxBefore_.assign(auxiliary_.size(), 0);
        for (std::uint32_t i = 0; i < symbols_; ++i) {
            if (auxLeft) {
                auxiliary_[i / 64] |= std::uint64_t{1} << (i % 64);
                --auxLeft;
                continue;
            }
            primaries_.push_back(i);
            auxLeft = U8(SymbolOffset(i) + symbolSize_ - 1);
        }
        for (std::size_t w = 1; w < auxiliary_.size(); ++w)
            auxBefore_[w] = auxBefore_[w - 1] + static_cast<std::uint32_t>(std::popcount(auxiliary_[w - 1]));

        for (std::uint32_t s = 0; s < sections_; ++s) {
            if (HasRawData(s) || RelocationCount(s) || LineNumberCount(s)) dataSections_.push_back(s);
        }

        // No symbol table, no string table (a pointer of 0 is how a file says it has neither).
        stringTable_ = symbolTable_ + std::uint64_t{numberOfSymbols_} * symbolSize_;
        if (symbolTable_ != 0 && stringTable_ + 4 <= length) {
            const std::uint64_t size = std::max<std::uint32_t>(U32(stringTable_), 4);
            const std::uint64_t end = std::min(stringTable_ + size, length);
            stringTableLength_ = static_cast<std::uint32_t>(end - stringTable_);
            for (std::uint64_t p = stringTable_ + 4; p < end && strings_.size() < kMaxIndex;) {
                strings_.push_back(static_cast<std::uint32_t>(p));
                const void* zero = std::memchr(file.data() + p, 0, static_cast<std::size_t>(end - p));
                p = zero ? static_cast<std::uint64_t>(static_cast<const unsigned char*>(zero) - file.data()) + 1 : end;
            }
        }
    }

    tops_.push_back(Top::Header);
    if (tables) {
        tops_.push_back(Top::SectionTable);
        tops_.push_back(Top::SymbolTable);
    }
    if (kind_ == ObjectKind::Import) tops_.push_back(Top::ImportData);
    if (!dataSections_.empty()) tops_.push_back(Top::SectionData);
    if (stringTableLength_) tops_.push_back(Top::StringTable);
    FindProblems();
    if (!unclaimed_.empty()) tops_.push_back(Top::Unclaimed);
    if (!problems_.empty()) tops_.push_back(Top::Problems);
}

void StructureModel::AddClaim(std::uint64_t first, std::uint64_t length, std::uint8_t what, std::uint32_t index) {
    if (first >= file_.size()) return;
    length = std::min<std::uint64_t>(length, file_.size() - first);
    if (length) claims_.push_back({static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(length), 0, what, index & 0xFFFFFFF});
}

void StructureModel::AddProblem(std::uint8_t code, std::uint64_t first, std::uint64_t length, std::uint32_t a,
                                std::uint32_t b) {
    // A file can be made to have a problem in every record: past this many they are counted.
    if (problems_.size() < kMaxProblems) problems_.push_back({MakeRange(first, length), code, a, b});
    else ++problemsLeftOut_;
}

void StructureModel::FindProblems() {
    const std::uint64_t length = file_.size();
    const bool big = kind_ == ObjectKind::BigObj;
    AddClaim(0, headerSize_, kClaimHeader, 0);
    if (length < headerSize_) AddProblem(kHeaderPastEnd, 0, length);
    if (kind_ == ObjectKind::OtherAnonymous) AddProblem(kUnknownHeader, 0, std::min<std::uint64_t>(headerSize_, length));
    if (kind_ == ObjectKind::Import) {
        const std::uint32_t size = U32(12);
        AddClaim(headerSize_, size, kClaimImportData, 0);
        if (headerSize_ + std::uint64_t{size} > length) AddProblem(kImportDataPastEnd, 12, 4);
    }
    if (kind_ == ObjectKind::Coff && U16(16) != 0) AddProblem(kOptionalHeader, 16, 2, U16(16));

    if (kind_ == ObjectKind::Coff || big) {
        const std::uint64_t countField = big ? 44 : 2, countSize = big ? 4 : 2;
        if (sections_ < numberOfSections_) AddProblem(kSectionCountTooLarge, countField, countSize, numberOfSections_, sections_);
        else if (numberOfSections_ && SectionOffset(numberOfSections_) > length) AddProblem(kSectionTablePastEnd, countField, countSize);
        const std::uint64_t symbolFields = big ? 48 : 8;
        if (symbols_ < numberOfSymbols_) AddProblem(kSymbolCountTooLarge, symbolFields, 8, numberOfSymbols_, symbols_);
        else if (numberOfSymbols_ && SymbolOffset(numberOfSymbols_) > length) AddProblem(kSymbolTablePastEnd, symbolFields, 8);
        AddClaim(headerSize_, std::uint64_t{sections_} * kSectionHeaderSize, kClaimSectionTable, 0);
        AddClaim(symbolTable_, std::uint64_t{symbols_} * symbolSize_, kClaimSymbolTable, 0);
        if (stringTableLength_) {
            AddClaim(stringTable_, stringTableLength_, kClaimStringTable, 0);
            if (stringTable_ + U32(stringTable_) > length) AddProblem(kStringTablePastEnd, stringTable_, 4, U32(stringTable_));
        }

        for (std::uint32_t s = 0; s < sections_; ++s) {
            const std::uint64_t h = SectionOffset(s);
            if (h >= length) break;  // the rest reads as zeros: nothing to find
            const SectionNameRef name = ParseSectionName(ReadRecord(file_, h, 8).span().first<8>());
            if (name.inStringTable && (!name.valid || name.offset < 4 || name.offset >= stringTableLength_))
                AddProblem(kBadSectionNameOffset, h, 8, s);
            const std::uint32_t size = U32(h + 16), raw = U32(h + 20);
            if (size && raw && !(U32(h + 36) & kScnUninitializedData)) {
                AddClaim(raw, size, kClaimRawData, s);
                if (raw + std::uint64_t{size} > length) AddProblem(kSectionDataPastEnd, h + 16, 8, s);
            }
            const std::uint32_t n = RelocationCount(s);
            const std::uint32_t at = U32(h + 24);
            std::uint32_t announced = U16(h + 32);
            if ((U32(h + 36) & kScnNrelocOvfl) && announced == 0xFFFF && at < length) {
                announced = U32(at);
                if (announced == 0) AddProblem(kRelocationCountInvalid, at, 4, s);
            }
            if (n) {
                AddClaim(at, std::uint64_t{n} * kRelocationSize, kClaimRelocations, s);
                for (std::uint32_t r = 0; r < n; ++r) {
                    const std::uint64_t rec = at + std::uint64_t{r} * kRelocationSize;
                    if (U32(rec + 4) >= numberOfSymbols_) AddProblem(kBadRelocationSymbol, rec + 4, 4, s, r);
                }
            }
            if (n < announced) AddProblem(kRelocationsPastEnd, h + 24, 4, s);
            const std::uint32_t lines = LineNumberCount(s);
            if (lines) AddClaim(U32(h + 28), std::uint64_t{lines} * kLineNumberSize, kClaimLineNumbers, s);
            if (lines < U16(h + 34)) AddProblem(kLineNumbersPastEnd, h + 28, 4, s);
        }

        const std::uint32_t sectionNumberSize = big ? 4 : 2;
        for (std::size_t p = 0; p < primaries_.size(); ++p) {
            const std::uint32_t i = primaries_[p];
            const std::uint64_t rec = SymbolOffset(i);
            if (rec + symbolSize_ > length) break;  // the rest reads as zeros: nothing to find
            if (U32(rec) == 0 && (U32(rec + 4) < 4 || U32(rec + 4) >= stringTableLength_))
                AddProblem(kBadSymbolNameOffset, rec, 8, i);
            const std::int32_t number = SectionNumberOf(i);
            if (number > 0 && static_cast<std::uint32_t>(number) > numberOfSections_)
                AddProblem(kBadSectionNumber, rec + 12, sectionNumberSize, i);
            const std::uint32_t aux = U8(rec + symbolSize_ - 1);
            if (std::uint64_t{i} + aux >= numberOfSymbols_) AddProblem(kAuxPastTable, rec + symbolSize_ - 1, 1, i);
            if (aux && AuxOf(i + 1) == AuxKind::SectionDefinition && i + 1 < symbols_) {
                const std::uint64_t a = SymbolOffset(i + 1);
                const std::int32_t assoc = AuxSectionNumber(ReadRecord(file_, a, symbolSize_).span(), big);
                if (U8(a + 14) == kComdatAssociative && (assoc <= 0 || static_cast<std::uint32_t>(assoc) > numberOfSections_))
                    AddProblem(kBadAssociatedSection, a + 12, 2, i + 1);
            }
        }
    }

    std::sort(claims_.begin(), claims_.end(), [](const ClaimedRange& x, const ClaimedRange& y) {
        return x.first != y.first ? x.first < y.first : x.what < y.what;
    });
    std::uint64_t reach = 0;
    std::size_t reacher = 0;
    for (std::size_t i = 0; i < claims_.size(); ++i) {
        ClaimedRange& c = claims_[i];
        const std::uint64_t end = std::uint64_t{c.first} + c.length;
        if (c.first > reach) unclaimed_.push_back(MakeRange(reach, c.first - reach));
        else if (c.first < reach && i > 0) {
            AddProblem(kOverlap, c.first, std::min(reach, end) - c.first,
                       static_cast<std::uint32_t>(reacher), static_cast<std::uint32_t>(i));
        }
        if (end > reach) {
            reach = end;
            reacher = i;
        }
        c.reach = static_cast<std::uint32_t>(reach);
    }
    if (reach < length && unclaimed_.size() < kMaxIndex) unclaimed_.push_back(MakeRange(reach, length - reach));
    if (problemsLeftOut_) problems_.push_back({MakeRange(0, 0), kMoreProblems, static_cast<std::uint32_t>(std::min<std::uint64_t>(problemsLeftOut_, kMax32)), 0});
}

bool StructureModel::HasRawData(std::uint32_t section) const {
    // Uninitialised data has a size but no bytes in the file.
    const std::uint64_t h = SectionOffset(section);
    return U32(h + 16) && U32(h + 20) && !(U32(h + 36) & kScnUninitializedData) && U32(h + 20) < file_.size();
}

std::uint32_t StructureModel::RelocationCount(std::uint32_t section) const {
    const std::uint64_t h = SectionOffset(section);
    std::uint64_t n = U16(h + 32);
    const std::uint64_t at = U32(h + 24);
    if (n == 0 || at >= file_.size()) return 0;
    // More than 65,535: the real count is in the first relocation's VirtualAddress, and that
    // first record is counted in it.
    if (n == 0xFFFF && (U32(h + 36) & kScnNrelocOvfl)) n = U32(at);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>({n, (file_.size() - at) / kRelocationSize, kMaxIndex}));
}

std::uint32_t StructureModel::LineNumberCount(std::uint32_t section) const {
    const std::uint64_t h = SectionOffset(section);
    const std::uint64_t n = U16(h + 34), at = U32(h + 28);
    if (n == 0 || at >= file_.size()) return 0;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, (file_.size() - at) / kLineNumberSize));
}

// ---- Symbols ------------------------------------------------------------------------------

std::int32_t StructureModel::SectionNumberOf(std::uint32_t record) const {
    // 16 bits, signed, in plain COFF; 32 in big-obj.
    const std::uint64_t at = SymbolOffset(record) + 12;
    return kind_ == ObjectKind::BigObj ? static_cast<std::int32_t>(U32(at)) : static_cast<std::int16_t>(U16(at));
}

std::uint32_t StructureModel::SymbolOwner(std::uint32_t record) const {
    if (record >= symbols_) return record;
    // Record 0 is always primary, and a run of auxiliary records is at most 255 long.
    while (IsAuxiliary(record)) --record;
    return record;
}

std::uint32_t StructureModel::AuxCount(std::uint32_t primary) const {
    // The count the record announces, as far as the table goes: how the primaries were found.
    return std::min<std::uint32_t>(U8(SymbolOffset(primary) + symbolSize_ - 1), symbols_ - primary - 1);
}

AuxKind StructureModel::AuxOf(std::uint32_t record) const {
    const std::uint32_t owner = SymbolOwner(record);
    if (owner == record) return AuxKind::None;
    const std::uint64_t o = SymbolOffset(owner);
    const bool big = kind_ == ObjectKind::BigObj;
    const std::int32_t number = SectionNumberOf(owner);
    const std::uint32_t typeAt = big ? 16 : 14;
    const AuxKind kind = AuxRecordKind(static_cast<std::uint8_t>(U8(o + typeAt + 2)), static_cast<std::uint16_t>(U16(o + typeAt)),
                                       number, U32(o + 8));
    // A file name runs over all the owner's auxiliary records; every other kind is the first's.
    if (kind == AuxKind::File || record == owner + 1) return kind;
    return AuxKind::None;
}

std::string_view StructureModel::StringAt(std::uint64_t offset, bool& valid) const {
    valid = stringTableLength_ && offset >= 4 && offset < stringTableLength_;
    if (!valid) return {};
    const std::uint64_t at = stringTable_ + offset, end = stringTable_ + stringTableLength_;
    const auto* p = reinterpret_cast<const char*>(file_.data() + at);
    return {p, ::strnlen(p, static_cast<std::size_t>(end - at))};
}

std::string_view StructureModel::ShortNameAt(std::uint64_t offset) const {
    // Bytes past the end of the file read as zero, which ends the name there.
    if (offset >= file_.size() || file_[offset] == 0) return {};
    return ShortView(file_.data() + offset,
                     static_cast<std::size_t>(std::min<std::uint64_t>(8, file_.size() - offset)));
}

std::string_view StructureModel::SymbolNameView(std::uint32_t record) const {
    if (U32(SymbolOffset(record)) == 0 && record < symbols_) {
        bool valid;
        const std::string_view name = StringAt(U32(SymbolOffset(record) + 4), valid);
        return valid ? name : std::string_view();
    }
    return ShortNameAt(SymbolOffset(record));
}

std::string_view StructureModel::SectionNameView(std::uint32_t section) const {
    const RecordBytes r = ReadRecord(file_, SectionOffset(section), 8);
    const SectionNameRef ref = ParseSectionName(r.span().first<8>());
    if (ref.inStringTable && ref.valid) {
        bool valid;
        const std::string_view name = StringAt(ref.offset, valid);
        if (valid) return name;
    }
    return ShortNameAt(SectionOffset(section));
}

const StructureModel::TableBytes& StructureModel::StringTableBytes() const {
    std::call_once(tableBytesMade_, [this] {
        const std::uint64_t n = stringTableLength_;
        tableBytes_.unusual.assign(n / 64 + 1, 0);
        tableBytes_.decorated.assign(n / 64 + 1, 0);
        const unsigned char* table = file_.data() + stringTable_;
        for (std::uint64_t o = 4; o < n; ++o) {
            const unsigned char b = table[o];
            if ((b == '?' || b == '_') &&
                MayDemangle({reinterpret_cast<const char*>(table + o),
                             ::strnlen(reinterpret_cast<const char*>(table + o), std::min<std::uint64_t>(16, n - o))}))
                tableBytes_.decorated[o / 64] |= std::uint64_t{1} << (o % 64);
            if (b == 0 || (b >= 0x20 && b < 0x7F && b != '\\')) continue;
            // Every name from here back to the start of the string holds it.
            for (std::uint64_t from = o + 1; from-- > 4;) {
                std::uint64_t& word = tableBytes_.unusual[from / 64];
                const std::uint64_t bit = std::uint64_t{1} << (from % 64);
                if (word & bit) break;
                word |= bit;
                if (from > 4 && table[from - 1] == 0) break;
            }
        }
    });
    return tableBytes_;
}

std::string StructureModel::DemangledName(std::uint32_t record) const {
    if (record >= symbols_) return Demangle(SymbolNameView(record));
    const std::lock_guard<std::mutex> lock(demangledLock_);
    if (demangledAt_.empty()) demangledAt_.assign(symbols_, {kNotDemangled, 0});
    auto& at = demangledAt_[record];
    if (at.first == kNotDemangled) {
        const std::string text = Demangle(SymbolNameView(record));
        at = {static_cast<std::uint32_t>(demangledText_.size()), static_cast<std::uint32_t>(text.size())};
        demangledText_ += text;
    }
    return demangledText_.substr(at.first, at.second);
}

// ---- The tree -----------------------------------------------------------------------------

std::uint32_t StructureModel::HeaderFieldCount() const {
    switch (kind_) {
    case ObjectKind::Coff: return kFileHeaderFieldCount;
    case ObjectKind::BigObj: return static_cast<std::uint32_t>(BigObjHeaderFields().size());
    case ObjectKind::Import: return static_cast<std::uint32_t>(ImportHeaderFields().size());
    case ObjectKind::OtherAnonymous: return static_cast<std::uint32_t>(AnonymousHeaderFields().size());
    }
    return 0;
}

namespace {
std::span<const RecordField> HeaderLayout(ObjectKind kind) {
    switch (kind) {
    case ObjectKind::Coff: return FileHeaderLayout();
    case ObjectKind::BigObj: return BigObjHeaderFields();
    case ObjectKind::Import: return ImportHeaderFields();
    case ObjectKind::OtherAnonymous: return AnonymousHeaderFields();
    }
    return {};
}
}  // namespace

std::span<const RecordField> structure_layout::SectionFields() { return SectionLayout(); }
std::span<const RecordField> structure_layout::SymbolFields(ObjectKind kind) {
    if (kind == ObjectKind::BigObj) return BigObjSymbolLayout();
    return SymbolLayout();
}
std::span<const RecordField> structure_layout::RelocationFields() { return kRelocationFields; }

std::uint32_t StructureModel::ChildCount(Id node) const {
    switch (KindOf(node)) {
    case NodeKind::Root: return static_cast<std::uint32_t>(tops_.size());
    case NodeKind::Top:
        switch (static_cast<Top>(B(node))) {
        case Top::Header: return HeaderFieldCount();
        case Top::SectionTable: return sections_;
        case Top::SymbolTable: return static_cast<std::uint32_t>(primaries_.size());
        case Top::SectionData: return static_cast<std::uint32_t>(dataSections_.size());
        case Top::StringTable: return 1 + static_cast<std::uint32_t>(strings_.size());
        case Top::Unclaimed: return static_cast<std::uint32_t>(unclaimed_.size());
        case Top::Problems: return static_cast<std::uint32_t>(problems_.size());
        case Top::ImportData: return 2;
        }
        return 0;
    case NodeKind::Section: return static_cast<std::uint32_t>(SectionLayout().size());
    case NodeKind::Symbol: {
        const std::uint32_t r = B(node);
        if (SymbolOwner(r) == r) return AuxCount(r) + 6;
        return 6 + (AuxOf(r) != AuxKind::None ? 1 : 0);
    }
    case NodeKind::AuxKind: return static_cast<std::uint32_t>(AuxFields(AuxOf(B(node)), kind_ == ObjectKind::BigObj).size());
    case NodeKind::SectionData: {
        const std::uint32_t s = A(node);
        return (HasRawData(s) ? 1 : 0) + (RelocationCount(s) ? 1 : 0) + (LineNumberCount(s) ? 1 : 0);
    }
    case NodeKind::Relocations: return RelocationCount(A(node));
    case NodeKind::Relocation: return 3;
    case NodeKind::LineNumbers: return LineNumberCount(A(node));
    case NodeKind::LineNumber: return 2;
    default: return 0;
    }
}

namespace {
// The parts of a section's node under "Section Data", in order.
enum class Part : std::uint8_t { Raw, Relocations, Lines };
}  // namespace

Id StructureModel::Child(Id parent, std::uint32_t row) const {
    switch (KindOf(parent)) {
    case NodeKind::Root: return MakeId(NodeKind::Top, 0, static_cast<std::uint64_t>(tops_[row]));
    case NodeKind::Top:
        switch (static_cast<Top>(B(parent))) {
        case Top::Header: return MakeId(NodeKind::HeaderField, 0, 0, row);
        case Top::SectionTable: return MakeId(NodeKind::Section, row);
        case Top::SymbolTable: return MakeId(NodeKind::Symbol, 0, primaries_[row]);
        case Top::SectionData: return MakeId(NodeKind::SectionData, dataSections_[row]);
        case Top::StringTable: return row == 0 ? MakeId(NodeKind::StringSize, 0) : MakeId(NodeKind::String, 0, row - 1);
        case Top::Unclaimed: return MakeId(NodeKind::Unclaimed, 0, row);
        case Top::Problems: return MakeId(NodeKind::Problem, 0, row);
        case Top::ImportData: return MakeId(NodeKind::ImportName, 0, 0, row);
        }
        return kRoot;
    case NodeKind::Section: return MakeId(NodeKind::SectionField, A(parent), 0, row);
    case NodeKind::Symbol: {
        const std::uint32_t r = B(parent);
        if (SymbolOwner(r) == r) {
            const std::uint32_t aux = AuxCount(r);
            return row < aux ? MakeId(NodeKind::Symbol, 0, r + 1 + row) : MakeId(NodeKind::SymbolField, 0, r, row - aux);
        }
        return row < 6 ? MakeId(NodeKind::SymbolField, 0, r, row) : MakeId(NodeKind::AuxKind, 0, r);
    }
    case NodeKind::AuxKind: return MakeId(NodeKind::AuxField, 0, B(parent), row);
    case NodeKind::SectionData: {
        const std::uint32_t s = A(parent);
        std::uint32_t k = row + (HasRawData(s) ? 0 : 1);
        if (k == 1 && !RelocationCount(s)) k = 2;
        const NodeKind kinds[] = {NodeKind::RawData, NodeKind::Relocations, NodeKind::LineNumbers};
        return MakeId(kinds[std::min<std::uint32_t>(k, 2)], s);
    }
    case NodeKind::Relocations: return MakeId(NodeKind::Relocation, A(parent), row);
    case NodeKind::Relocation: return MakeId(NodeKind::RelocationField, A(parent), B(parent), row);
    case NodeKind::LineNumbers: return MakeId(NodeKind::LineNumber, A(parent), row);
    case NodeKind::LineNumber: return MakeId(NodeKind::LineNumberField, A(parent), B(parent), row);
    default: return kRoot;
    }
}

Id StructureModel::Parent(Id node) const {
    const auto top = [](Top t) { return MakeId(NodeKind::Top, 0, static_cast<std::uint64_t>(t)); };
    switch (KindOf(node)) {
    case NodeKind::Root:
    case NodeKind::Top: return kRoot;
    case NodeKind::HeaderField: return top(Top::Header);
    case NodeKind::Section: return top(Top::SectionTable);
    case NodeKind::SectionField: return MakeId(NodeKind::Section, A(node));
    case NodeKind::Symbol: {
        const std::uint32_t r = B(node), owner = SymbolOwner(r);
        return owner == r ? top(Top::SymbolTable) : MakeId(NodeKind::Symbol, 0, owner);
    }
    case NodeKind::SymbolField:
    case NodeKind::AuxKind: return MakeId(NodeKind::Symbol, 0, B(node));
    case NodeKind::AuxField: return MakeId(NodeKind::AuxKind, 0, B(node));
    case NodeKind::SectionData: return top(Top::SectionData);
    case NodeKind::RawData:
    case NodeKind::Relocations:
    case NodeKind::LineNumbers: return MakeId(NodeKind::SectionData, A(node));
    case NodeKind::Relocation: return MakeId(NodeKind::Relocations, A(node));
    case NodeKind::RelocationField: return MakeId(NodeKind::Relocation, A(node), B(node));
    case NodeKind::LineNumber: return MakeId(NodeKind::LineNumbers, A(node));
    case NodeKind::LineNumberField: return MakeId(NodeKind::LineNumber, A(node), B(node));
    case NodeKind::StringSize:
    case NodeKind::String: return top(Top::StringTable);
    case NodeKind::Unclaimed: return top(Top::Unclaimed);
    case NodeKind::Problem: return top(Top::Problems);
    case NodeKind::ImportName: return top(Top::ImportData);
    }
    return kRoot;
}

std::uint32_t StructureModel::Row(Id node) const {
    switch (KindOf(node)) {
    case NodeKind::Root: return 0;
    case NodeKind::Top: {
        const auto it = std::find(tops_.begin(), tops_.end(), static_cast<Top>(B(node)));
        return static_cast<std::uint32_t>(it - tops_.begin());
    }
    case NodeKind::Section: return A(node);
    case NodeKind::LineNumber: return B(node);
    case NodeKind::Symbol: {
        const std::uint32_t r = B(node), owner = SymbolOwner(r);
        if (owner != r) return r - owner - 1;
        // Its place among the primary records: those before it, all records but the auxiliary ones.
        const std::uint64_t below = auxiliary_[r / 64] & ((std::uint64_t{1} << (r % 64)) - 1);
        return r - auxBefore_[r / 64] - static_cast<std::uint32_t>(std::popcount(below));
    }
    case NodeKind::SymbolField: {
        const std::uint32_t r = B(node);
        return (SymbolOwner(r) == r ? AuxCount(r) : 0) + F(node);
    }
    case NodeKind::AuxKind: return 6;
    case NodeKind::SectionData:
        return static_cast<std::uint32_t>(std::lower_bound(dataSections_.begin(), dataSections_.end(), A(node)) - dataSections_.begin());
    case NodeKind::RawData: return 0;
    case NodeKind::Relocations:
    case NodeKind::LineNumbers: {
        const Id parent = Parent(node);
        for (std::uint32_t i = 0, n = ChildCount(parent); i < n; ++i)
            if (Child(parent, i) == node) return i;
        return 0;
    }
    case NodeKind::Relocation:
    case NodeKind::String:
    case NodeKind::Unclaimed:
    case NodeKind::Problem: return B(node) + (KindOf(node) == NodeKind::String ? 1 : 0);
    case NodeKind::StringSize: return 0;
    default: return F(node);
    }
}

platform::ByteRange StructureModel::Range(Id node) const {
    const bool big = kind_ == ObjectKind::BigObj;
    switch (KindOf(node)) {
    case NodeKind::Root: return {};
    case NodeKind::Top:
        switch (static_cast<Top>(B(node))) {
        case Top::Header: return MakeRange(0, headerSize_);
        case Top::SectionTable: return MakeRange(headerSize_, std::uint64_t{numberOfSections_} * kSectionHeaderSize);
        case Top::SymbolTable: return MakeRange(symbolTable_, std::uint64_t{numberOfSymbols_} * symbolSize_);
        case Top::StringTable: return MakeRange(stringTable_, stringTableLength_);
        case Top::ImportData: return MakeRange(headerSize_, U32(12));
        // Their children lie apart, so these claim no bytes themselves: they start where the first does.
        case Top::SectionData: return MakeRange(Range(Child(node, 0)).first, 0);
        case Top::Unclaimed: return MakeRange(unclaimed_.front().first, 0);
        case Top::Problems: return MakeRange(problems_.front().range.first, 0);
        }
        return {};
    case NodeKind::HeaderField: {
        const RecordField& f = HeaderLayout(kind_)[F(node)];
        return MakeRange(f.offset, f.size);
    }
    case NodeKind::Section: return MakeRange(SectionOffset(A(node)), kSectionHeaderSize);
    case NodeKind::SectionField: {
        const RecordField& f = SectionLayout()[F(node)];
        return MakeRange(SectionOffset(A(node)) + f.offset, f.size);
    }
    case NodeKind::Symbol: return MakeRange(SymbolOffset(B(node)), symbolSize_);
    case NodeKind::SymbolField: {
        const RecordField& f = SymbolFields(kind_)[F(node)];
        return MakeRange(SymbolOffset(B(node)) + f.offset, f.size);
    }
    case NodeKind::AuxKind: {
        const auto fields = AuxFields(AuxOf(B(node)), big);
        const RecordField& last = fields.back();
        return MakeRange(SymbolOffset(B(node)), last.offset + last.size);
    }
    case NodeKind::AuxField: {
        const RecordField& f = AuxFields(AuxOf(B(node)), big)[F(node)];
        return MakeRange(SymbolOffset(B(node)) + f.offset, f.size);
    }
    case NodeKind::SectionData:
    case NodeKind::RawData: {
        const std::uint64_t h = SectionOffset(A(node));
        if (!HasRawData(A(node)) && KindOf(node) == NodeKind::SectionData) {
            const std::uint64_t at = RelocationCount(A(node)) ? U32(h + 24) : U32(h + 28);
            return MakeRange(at, 0);
        }
        return MakeRange(U32(h + 20), U32(h + 16));
    }
    case NodeKind::Relocations:
        return MakeRange(U32(SectionOffset(A(node)) + 24), std::uint64_t{RelocationCount(A(node))} * kRelocationSize);
    case NodeKind::Relocation:
        return MakeRange(U32(SectionOffset(A(node)) + 24) + std::uint64_t{B(node)} * kRelocationSize, kRelocationSize);
    case NodeKind::RelocationField: {
        const RecordField& f = kRelocationFields[F(node)];
        return MakeRange(U32(SectionOffset(A(node)) + 24) + std::uint64_t{B(node)} * kRelocationSize + f.offset, f.size);
    }
    case NodeKind::LineNumbers:
        return MakeRange(U32(SectionOffset(A(node)) + 28), std::uint64_t{LineNumberCount(A(node))} * kLineNumberSize);
    case NodeKind::LineNumber:
        return MakeRange(U32(SectionOffset(A(node)) + 28) + std::uint64_t{B(node)} * kLineNumberSize, kLineNumberSize);
    case NodeKind::LineNumberField:
        return MakeRange(U32(SectionOffset(A(node)) + 28) + std::uint64_t{B(node)} * kLineNumberSize + (F(node) ? 4 : 0),
                         F(node) ? 2 : 4);
    case NodeKind::StringSize: return MakeRange(stringTable_, 4);
    case NodeKind::String: {
        const std::uint64_t first = strings_[B(node)];
        const std::uint64_t next = B(node) + 1 < strings_.size() ? strings_[B(node) + 1] : stringTable_ + stringTableLength_;
        return MakeRange(first, next - first);
    }
    case NodeKind::Unclaimed: return unclaimed_[B(node)];
    case NodeKind::Problem: return problems_[B(node)].range;
    case NodeKind::ImportName: {
        // A file cut inside its header has the names empty, where the header ends.
        const std::uint64_t end = std::max<std::uint64_t>(std::min<std::uint64_t>(headerSize_ + std::uint64_t{U32(12)}, file_.size()), headerSize_);
        std::uint64_t first = headerSize_;
        for (std::uint32_t k = 0;; ++k) {
            std::uint64_t p = first;
            while (p < end && file_[p] != 0) ++p;
            const std::uint64_t next = p < end ? p + 1 : end;
            if (k == F(node)) return MakeRange(first, next - first);
            first = next;
        }
    }
    }
    return {};
}

// ---- Labels -------------------------------------------------------------------------------

std::string StructureModel::RawLabel(Id node) const {
    std::string out;
    AppendRawLabel(node, out);
    return out;
}

std::string StructureModel::Label(Id node) const { return platform::Cp936ToUtf8(RawLabel(node)); }

void StructureModel::AppendRawLabel(Id node, std::string& out) const {
    switch (KindOf(node)) {
    case NodeKind::Root: return;
    case NodeKind::Top:
        switch (static_cast<Top>(B(node))) {
        case Top::Header:
            out += kind_ == ObjectKind::Coff     ? "COFF Header"
                   : kind_ == ObjectKind::BigObj ? "Big-Obj Header"
                   : kind_ == ObjectKind::Import ? "Import Header"
                                                 : "Anonymous Object Header";
            return;
        case Top::SectionTable: out += "Section Table"; return;
        case Top::SymbolTable: out += "Symbol Table"; return;
        case Top::SectionData: out += "Section Data"; return;
        case Top::StringTable: out += "String Table"; return;
        case Top::Unclaimed: out += "Unclaimed Bytes"; return;
        case Top::Problems: out += "Problems"; return;
        case Top::ImportData: out += "Import Data"; return;
        }
        return;
    case NodeKind::HeaderField: out += HeaderLayout(kind_)[F(node)].label; return;
    case NodeKind::Section:
        out += ShortNameAt(SectionOffset(A(node)));
        return;
    case NodeKind::SectionField: out += SectionLayout()[F(node)].label; return;
    case NodeKind::Symbol: {
        const std::uint32_t r = B(node);
        if (SymbolOwner(r) != r) out += "(*)";  // shown by its own first bytes, whatever they mean
        out += ShortNameAt(SymbolOffset(r));
        return;
    }
    case NodeKind::SymbolField: out += SymbolFields(kind_)[F(node)].label; return;
    case NodeKind::AuxKind: out += AuxKindLabel(AuxOf(B(node))); return;
    case NodeKind::AuxField: out += AuxFields(AuxOf(B(node)), kind_ == ObjectKind::BigObj)[F(node)].label; return;
    case NodeKind::SectionData: out += SectionName(A(node)); return;
    case NodeKind::RawData: out += "Raw Data"; return;
    case NodeKind::Relocations: out += "Relocations"; return;
    case NodeKind::Relocation: out += "Relocation " + Decimal(B(node)); return;
    case NodeKind::RelocationField: out += kRelocationFields[F(node)].label; return;
    case NodeKind::LineNumbers: out += "Line Numbers"; return;
    case NodeKind::LineNumber: out += "Line Number " + Decimal(B(node)); return;
    case NodeKind::LineNumberField: {
        if (F(node)) {
            out += "WORD Linenumber";
            return;
        }
        const platform::ByteRange r = Range(node);
        // Line number 0 marks a function's start: the first field is then its symbol.
        out += U16(r.first + 4) == 0 ? "DWORD SymbolTableIndex" : "DWORD VirtualAddress";
        return;
    }
    case NodeKind::StringSize: out += "DWORD Size"; return;
    case NodeKind::String: {
        const platform::ByteRange r = Range(node);
        out += ShortView(file_.data() + r.first, r.length);
        return;
    }
    case NodeKind::Unclaimed: {
        const platform::ByteRange r = unclaimed_[B(node)];
        const auto* p = file_.data() + r.first;
        if (r.End() == file_.size() && B(node) + 1 == unclaimed_.size() && !claims_.empty()) out += "Trailing Data";
        else if (std::all_of(p, p + r.length, [](unsigned char c) { return c == 0; })) out += "Padding";
        else out += "Gap";
        return;
    }
    case NodeKind::Problem: out += platform::Utf8ToCp936(kProblemTexts[problems_[B(node)].code]); return;
    case NodeKind::ImportName: out += F(node) ? "DLL Name" : "Symbol Name"; return;
    }
}

// ---- Values -------------------------------------------------------------------------------

std::string StructureModel::Value(Id node) const {
    std::string out;
    AppendValue(node, out);
    return out;
}

void StructureModel::AppendNameValue(std::string_view name, const std::string& demangled, std::string& out) {
    out += EscapeLabel(name);
    if (!demangled.empty()) out += " (" + demangled + ")";
}

std::string StructureModel::SectionNumberValue(std::int32_t number) const {
    std::string text = SectionNumberText(number);
    if (number > 0 && static_cast<std::uint32_t>(number) <= sections_)
        text += " (" + EscapeLabel(SectionName(static_cast<std::uint32_t>(number) - 1)) + ")";
    return text;
}

std::string StructureModel::SymbolIndexValue(std::uint32_t index) const {
    std::string text = Decimal(index);
    if (index < symbols_) text += " (" + EscapeLabel(SymbolName(index)) + ")";
    return text;
}

std::string StructureModel::RecordSummary(std::uint32_t record) const {
    return EscapeLabel(SymbolName(record)) + ", " + SectionNumberValue(SectionNumberOf(record)) + ", " +
           StorageClassName(static_cast<std::uint8_t>(U8(SymbolOffset(record) + symbolSize_ - 2)));
}

void StructureModel::AppendValue(Id node, std::string& out) const {
    const bool big = kind_ == ObjectKind::BigObj;
    switch (KindOf(node)) {
    case NodeKind::Root: return;
    case NodeKind::Top:
        switch (static_cast<Top>(B(node))) {
        case Top::Header:
            out += MachineName(machine_);
            if (kind_ == ObjectKind::Import) {
                out += ", ";
                out += ImportTypeWordText(static_cast<std::uint16_t>(U16(18)));
            }
            return;
        case Top::SectionTable: out += Decimal(sections_) + " 个节"; return;
        case Top::SymbolTable: out += Decimal(symbols_) + " 条记录"; return;
        case Top::SectionData: out += Decimal(dataSections_.size()) + " 个节"; return;
        case Top::StringTable: out += Decimal(strings_.size()) + " 个字符串，" + Decimal(stringTableLength_) + " 字节"; return;
        case Top::Unclaimed: {
            std::uint64_t bytes = 0;
            for (const platform::ByteRange& r : unclaimed_) bytes += r.length;
            out += Decimal(unclaimed_.size()) + " 段，" + Decimal(bytes) + " 字节";
            return;
        }
        case Top::Problems: out += Decimal(problems_.size()) + " 个问题"; return;
        case Top::ImportData: out += Decimal(U32(12)) + " 字节"; return;
        }
        return;
    case NodeKind::HeaderField: {
        const RecordField& f = HeaderLayout(kind_)[F(node)];
        out += FieldValueText(f, ReadRecord(file_, 0, headerSize_).span());
        return;
    }
    case NodeKind::Section: out += EscapeLabel(SectionName(A(node))); return;
    case NodeKind::SectionField: {
        if (F(node) == 0) {
            out += EscapeLabel(SectionName(A(node)));
            return;
        }
        out += FieldValueText(SectionLayout()[F(node)], ReadRecord(file_, SectionOffset(A(node)), kSectionHeaderSize).span());
        return;
    }
    case NodeKind::Symbol: {
        const std::uint32_t r = B(node);
        if (SymbolOwner(r) == r) {
            out += RecordSummary(r);
            return;
        }
        const AuxKind kind = AuxOf(r);
        out += AuxKindLabel(kind);
        return;
    }
    case NodeKind::SymbolField: {
        const std::uint32_t r = B(node);
        const RecordBytes bytes = ReadRecord(file_, SymbolOffset(r), symbolSize_);
        const RecordField& f = SymbolFields(kind_)[F(node)];
        if (SymbolOwner(r) != r) {
            out += FieldValueText(f, bytes.span());
            return;
        }
        switch (F(node)) {
        case 0:
            AppendNameValue(SymbolNameView(r), Demangle(SymbolNameView(r)), out);
            return;
        case 2: {
            const std::int32_t number = SectionNumberOf(r);
            out += SectionNumberValue(number);
            return;
        }
        default: out += FieldValueText(f, bytes.span()); return;
        }
    }
    case NodeKind::AuxKind: {
        const std::uint32_t r = B(node), owner = SymbolOwner(r);
        const AuxKind kind = AuxOf(r);
        const std::uint64_t a = SymbolOffset(r);
        switch (kind) {
        case AuxKind::File: {
            // The name runs over all of the owner's auxiliary records.
            const std::uint32_t n = AuxCount(owner);
            std::string bytes;
            for (std::uint32_t k = 0; k < n; ++k) {
                const RecordBytes rec = ReadRecord(file_, SymbolOffset(owner + 1 + k), symbolSize_);
                bytes.append(reinterpret_cast<const char*>(rec.bytes.data()), rec.size);
            }
            out += FileAuxName({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
            return;
        }
        case AuxKind::SectionDefinition: {
            const std::uint32_t selection = U8(a + 14);
            out += "Length " + Decimal(U32(a)) + ", " + Decimal(U16(a + 4)) + " relocations";
            if (selection) {
                out += ", " + ComdatSelectionName(static_cast<std::uint8_t>(selection));
                if (selection == kComdatAssociative)
                    out += " " + SectionNumberValue(AuxSectionNumber(ReadRecord(file_, a, symbolSize_).span(), big));
            }
            return;
        }
        case AuxKind::WeakExternal:
            out += SymbolIndexValue(U32(a)) + ", " + WeakExternalSearchName(U32(a + 4));
            return;
        case AuxKind::FunctionDefinition: out += "TotalSize " + Decimal(U32(a + 4)); return;
        case AuxKind::BeginEndFunction: out += "Linenumber " + Decimal(U16(a + 4)); return;
        case AuxKind::ClrToken: out += SymbolIndexValue(U32(a + 2)); return;
        case AuxKind::None: return;
        }
        return;
    }
    case NodeKind::AuxField: {
        const std::uint32_t r = B(node);
        const AuxKind kind = AuxOf(r);
        const RecordField& f = AuxFields(kind, big)[F(node)];
        const RecordBytes bytes = ReadRecord(file_, SymbolOffset(r), symbolSize_);
        const std::uint32_t word = f.size == 4 ? U32(SymbolOffset(r) + f.offset) : 0;
        if (f.label == "DWORD TagIndex" || f.label == "DWORD SymbolTableIndex" || f.label == "DWORD PointerToNextFunction") {
            // A function's tag and next function are symbol indexes, 0 for none.
            const bool none = word == 0 && kind != AuxKind::WeakExternal && kind != AuxKind::ClrToken;
            out += none ? "0" : SymbolIndexValue(word);
        } else if (kind == AuxKind::SectionDefinition && f.label == "WORD Number") {
            // 0 here names no section (a section that is not a COMDAT's associate).
            const std::int32_t number = AuxSectionNumber(bytes.span(), big);
            out += number > 0 ? SectionNumberValue(number) : Decimal(static_cast<std::uint32_t>(number));
        } else {
            out += FieldValueText(f, bytes.span());
        }
        return;
    }
    case NodeKind::SectionData: {
        // Several sections may share a name (COMDATs): the number tells them apart.
        out += "节 " + Decimal(std::uint64_t{A(node)} + 1) + "，" + SectionCharacteristicsText(U32(SectionOffset(A(node)) + 36));
        return;
    }
    case NodeKind::RawData: out += Decimal(U32(SectionOffset(A(node)) + 16)) + " 字节"; return;
    case NodeKind::Relocations: {
        const std::uint64_t h = SectionOffset(A(node));
        out += Decimal(RelocationCount(A(node))) + " 个重定位";
        if ((U32(h + 36) & kScnNrelocOvfl) && U16(h + 32) == 0xFFFF)
            out += "（NRELOC_OVFL：计数 " + Decimal(U32(U32(h + 24))) + " 取自第一个重定位）";
        return;
    }
    case NodeKind::Relocation: {
        const std::uint64_t at = Range(node).first;
        const std::uint64_t h = SectionOffset(A(node));
        if (B(node) == 0 && (U32(h + 36) & kScnNrelocOvfl) && U16(h + 32) == 0xFFFF) {
            out += "重定位计数 " + Decimal(U32(at));
            return;
        }
        out += Hex8(U32(at)) + " " + RelocationTypeName(machine_, static_cast<std::uint16_t>(U16(at + 8))) + " " +
               SymbolIndexValue(U32(at + 4));
        return;
    }
    case NodeKind::RelocationField: {
        const std::uint64_t at = Range(Parent(node)).first;
        switch (F(node)) {
        case 0: out += Hex8(U32(at)); return;
        case 1: out += SymbolIndexValue(U32(at + 4)); return;
        default: out += RelocationTypeName(machine_, static_cast<std::uint16_t>(U16(at + 8))); return;
        }
    }
    case NodeKind::LineNumbers: out += Decimal(LineNumberCount(A(node))) + " 个行号"; return;
    case NodeKind::LineNumber:
    case NodeKind::LineNumberField: {
        const std::uint64_t at = Range(KindOf(node) == NodeKind::LineNumber ? node : Parent(node)).first;
        const std::uint32_t line = U16(at + 4);
        if (KindOf(node) == NodeKind::LineNumberField && F(node) == 1) {
            out += Decimal(line);
        } else if (line == 0) {
            out += SymbolIndexValue(U32(at));
        } else {
            out += Hex8(U32(at));
            if (KindOf(node) == NodeKind::LineNumber) out += ", line " + Decimal(line);
        }
        return;
    }
    case NodeKind::StringSize: out += Decimal(U32(stringTable_)); return;
    case NodeKind::String: out += "/" + Decimal(strings_[B(node)] - stringTable_); return;
    case NodeKind::Unclaimed: {
        const platform::ByteRange r = unclaimed_[B(node)];
        out += Decimal(r.length) + " 字节";
        return;
    }
    case NodeKind::Problem: {
        const Problem& p = problems_[B(node)];
        switch (p.code) {
        case kOptionalHeader: out += "SizeOfOptionalHeader " + Decimal(p.a) + "；节表仍从偏移 20 读取"; return;
        case kSectionCountTooLarge:
        case kSymbolCountTooLarge: out += "声明 " + Decimal(p.a) + "，显示 " + Decimal(p.b); return;
        case kStringTablePastEnd: out += "Size " + Decimal(p.a) + "，文件长度 " + Decimal(file_.size()); return;
        case kSectionDataPastEnd:
        case kRelocationsPastEnd:
        case kLineNumbersPastEnd:
        case kBadSectionNameOffset:
        case kRelocationCountInvalid: out += "节 " + Decimal(p.a + 1) + " " + EscapeLabel(SectionName(p.a)); return;
        case kBadSymbolNameOffset:
        case kBadSectionNumber:
        case kAuxPastTable:
        case kBadAssociatedSection: out += "符号 " + Decimal(p.a); return;
        case kBadRelocationSymbol:
            out += "节 " + Decimal(p.a + 1) + " " + EscapeLabel(SectionName(p.a)) + "，重定位 " + Decimal(p.b) + "：索引 " +
                   Decimal(U32(p.range.first));
            return;
        case kMoreProblems: out += "还有 " + Decimal(p.a) + " 个"; return;
        case kOverlap:
            out += ClaimText(claims_[p.a].what, claims_[p.a].index) + " / " + ClaimText(claims_[p.b].what, claims_[p.b].index);
            return;
        default: return;
        }
    }
    case NodeKind::ImportName: {
        const platform::ByteRange r = Range(node);
        out += EscapeLabel(ShortView(file_.data() + std::min<std::uint64_t>(r.first, file_.size()),
                                     r.first < file_.size() ? r.length : 0));
        return;
    }
    }
}

// ---- Bytes to structure and links ---------------------------------------------------------

Id StructureModel::SymbolNode(std::uint32_t record) const {
    return record < symbols_ ? MakeId(NodeKind::Symbol, 0, record) : kRoot;
}

Id StructureModel::SectionNode(std::int64_t number) const {
    return number > 0 && number <= sections_ ? MakeId(NodeKind::Section, static_cast<std::uint64_t>(number - 1)) : kRoot;
}

Id StructureModel::StringNode(std::uint64_t tableOffset) const {
    if (!stringTableLength_ || tableOffset < 4 || tableOffset >= stringTableLength_) return kRoot;
    const std::uint64_t at = stringTable_ + tableOffset;
    const auto it = std::upper_bound(strings_.begin(), strings_.end(), at);
    if (it == strings_.begin()) return kRoot;
    return MakeId(NodeKind::String, 0, static_cast<std::uint64_t>(it - strings_.begin() - 1));
}

Id StructureModel::NodeAt(std::uint32_t offset) const {
    if (offset >= file_.size()) return kRoot;
    // The latest-starting claim that holds the byte; overlapping claims are rare, and reach
    // says when no earlier claim can hold it.
    auto it = std::upper_bound(claims_.begin(), claims_.end(), offset,
                               [](std::uint32_t o, const ClaimedRange& c) { return o < c.first; });
    const ClaimedRange* hit = nullptr;
    while (it != claims_.begin()) {
        --it;
        if (it->reach <= offset) break;
        if (offset < std::uint64_t{it->first} + it->length) {
            hit = &*it;
            break;
        }
    }
    if (!hit) {
        const auto u = std::upper_bound(unclaimed_.begin(), unclaimed_.end(), offset,
                                        [](std::uint32_t o, const platform::ByteRange& r) { return o < r.first; });
        if (u == unclaimed_.begin()) return kRoot;
        return MakeId(NodeKind::Unclaimed, 0, static_cast<std::uint64_t>(u - unclaimed_.begin() - 1));
    }
    const bool big = kind_ == ObjectKind::BigObj;
    switch (hit->what) {
    case kClaimHeader: {
        const auto fields = HeaderLayout(kind_);
        for (std::uint32_t f = 0; f < fields.size(); ++f)
            if (offset >= fields[f].offset && offset < fields[f].offset + fields[f].size) return MakeId(NodeKind::HeaderField, 0, 0, f);
        return MakeId(NodeKind::Top, 0, static_cast<std::uint64_t>(Top::Header));
    }
    case kClaimSectionTable: {
        const std::uint32_t s = static_cast<std::uint32_t>((offset - headerSize_) / kSectionHeaderSize);
        const RecordField* f = FieldAt(SectionLayout(), static_cast<std::uint32_t>(offset - SectionOffset(s)));
        return f ? MakeId(NodeKind::SectionField, s, 0, static_cast<std::uint64_t>(f - SectionLayout().data()))
                 : MakeId(NodeKind::Section, s);
    }
    case kClaimSymbolTable: {
        const std::uint32_t r = static_cast<std::uint32_t>((offset - symbolTable_) / symbolSize_);
        const auto inRecord = static_cast<std::uint32_t>(offset - SymbolOffset(r));
        if (const AuxKind kind = AuxOf(r); kind != AuxKind::None) {
            const auto fields = AuxFields(kind, big);
            if (const RecordField* f = FieldAt(fields, inRecord))
                return MakeId(NodeKind::AuxField, 0, r, static_cast<std::uint64_t>(f - fields.data()));
        }
        const auto fields = SymbolFields(kind_);
        const RecordField* f = FieldAt(fields, inRecord);
        return f ? MakeId(NodeKind::SymbolField, 0, r, static_cast<std::uint64_t>(f - fields.data())) : MakeId(NodeKind::Symbol, 0, r);
    }
    case kClaimStringTable:
        if (offset < stringTable_ + 4) return MakeId(NodeKind::StringSize, 0);
        return StringNode(offset - stringTable_);
    case kClaimRawData: return MakeId(NodeKind::RawData, hit->index);
    case kClaimRelocations: {
        const std::uint32_t at = U32(SectionOffset(hit->index) + 24);
        const std::uint32_t r = (offset - at) / kRelocationSize;
        const RecordField* f = FieldAt(kRelocationFields, (offset - at) % kRelocationSize);
        return MakeId(NodeKind::RelocationField, hit->index, r, static_cast<std::uint64_t>(f - kRelocationFields));
    }
    case kClaimLineNumbers: {
        const std::uint32_t at = U32(SectionOffset(hit->index) + 28);
        return MakeId(NodeKind::LineNumberField, hit->index, (offset - at) / kLineNumberSize, (offset - at) % kLineNumberSize >= 4);
    }
    case kClaimImportData:
        for (std::uint32_t k = 0; k < 2; ++k) {
            const Id id = MakeId(NodeKind::ImportName, 0, 0, k);
            const platform::ByteRange r = Range(id);
            if (offset >= r.first && offset < r.End()) return id;
        }
        return MakeId(NodeKind::Top, 0, static_cast<std::uint64_t>(Top::ImportData));
    }
    return kRoot;
}

Id StructureModel::LinkTarget(Id node) const {
    const bool big = kind_ == ObjectKind::BigObj;
    switch (KindOf(node)) {
    case NodeKind::HeaderField: {
        const std::string_view label = HeaderLayout(kind_)[F(node)].label;
        if (label == "DWORD PointerToSymbolTable" && primaries_.size()) return MakeId(NodeKind::Top, 0, static_cast<std::uint64_t>(Top::SymbolTable));
        return kRoot;
    }
    case NodeKind::SectionField: {
        const std::uint32_t s = A(node);
        const std::uint64_t h = SectionOffset(s);
        if (F(node) == 0) {
            const SectionNameRef ref = ParseSectionName(ReadRecord(file_, h, 8).span().first<8>());
            return ref.inStringTable && ref.valid ? StringNode(ref.offset) : kRoot;
        }
        const bool listed = std::binary_search(dataSections_.begin(), dataSections_.end(), s);
        if (!listed) return kRoot;
        if (F(node) == 4 && ChildCount(MakeId(NodeKind::SectionData, s)) && Child(MakeId(NodeKind::SectionData, s), 0) == MakeId(NodeKind::RawData, s))
            return MakeId(NodeKind::RawData, s);
        if ((F(node) == 5 || F(node) == 7) && RelocationCount(s)) return MakeId(NodeKind::Relocations, s);
        if ((F(node) == 6 || F(node) == 8) && LineNumberCount(s)) return MakeId(NodeKind::LineNumbers, s);
        return kRoot;
    }
    case NodeKind::Symbol:
    case NodeKind::SymbolField: {
        const std::uint32_t r = B(node);
        if (SymbolOwner(r) != r) return kRoot;
        const std::uint64_t o = SymbolOffset(r);
        if (KindOf(node) == NodeKind::SymbolField && F(node) == 0)
            return U32(o) == 0 ? StringNode(U32(o + 4)) : kRoot;
        if (KindOf(node) == NodeKind::Symbol || F(node) == 2)
            return SectionNode(SectionNumberOf(r));
        return kRoot;
    }
    case NodeKind::AuxKind:
    case NodeKind::AuxField: {
        const std::uint32_t r = B(node);
        const AuxKind kind = AuxOf(r);
        const std::uint64_t a = SymbolOffset(r);
        const std::string_view label = KindOf(node) == NodeKind::AuxField ? AuxFields(kind, big)[F(node)].label : "";
        if (kind == AuxKind::SectionDefinition && (KindOf(node) == NodeKind::AuxKind || label == "WORD Number" || label == "WORD HighNumber"))
            return SectionNode(AuxSectionNumber(ReadRecord(file_, a, symbolSize_).span(), big));
        if ((kind == AuxKind::WeakExternal || kind == AuxKind::FunctionDefinition) &&
            (KindOf(node) == NodeKind::AuxKind || label == "DWORD TagIndex"))
            return SymbolNode(U32(a));
        if (kind == AuxKind::ClrToken && (KindOf(node) == NodeKind::AuxKind || label == "DWORD SymbolTableIndex"))
            return SymbolNode(U32(a + 2));
        return kRoot;
    }
    case NodeKind::SectionData: return SectionNode(std::int64_t{A(node)} + 1);
    case NodeKind::Relocation:
    case NodeKind::RelocationField: {
        if (KindOf(node) == NodeKind::RelocationField && F(node) != 1) return kRoot;
        const std::uint64_t at = Range(KindOf(node) == NodeKind::Relocation ? node : Parent(node)).first;
        return SymbolNode(U32(at + 4));
    }
    case NodeKind::LineNumber:
    case NodeKind::LineNumberField: {
        const std::uint64_t at = Range(KindOf(node) == NodeKind::LineNumber ? node : Parent(node)).first;
        return U16(at + 4) == 0 && !(KindOf(node) == NodeKind::LineNumberField && F(node) == 1) ? SymbolNode(U32(at)) : kRoot;
    }
    default: return kRoot;
    }
}
