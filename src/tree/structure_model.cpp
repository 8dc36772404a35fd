/*
 * Measures an object file's tables once, in the constructor, then answers questions about the tree
 * from those measurements and the file's bytes. Construction clamps the counts to what the file
 * holds, marks auxiliary records, budgets relocations and line numbers, and finds the strings;
 * FindProblems then gathers claims and problems, and SortClaims orders the claims. An archive
 * leaves this path early for ReadArchiveParts. Questions about a node go through RowOf to
 * functions chosen by the kind in its id, while NodeAt leads from a byte through its claim to a
 * node. String table bits, directives and demangled names are made at first use, under a once flag
 * or lock.
 */
#include "tree/structure_model.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "platform/text.h"
#include "tree/structure_rows.h"

namespace {

using node_id::A;
using node_id::B;
using node_id::F;
using node_id::Make;
using Id = platform::TreeSource::Id;

// Serves as a cap on the lists that nodes index (strings, directive extents, relocations) and as
// the mask AddClaim puts on an index.
constexpr std::uint32_t kMaxIndex = node_id::kMaxIndex;
// FindProblems can add several problems per relocation, so the list needs a bound. The closing
// kMoreProblems entry is pushed past this check, so the list can reach 100001 entries.
constexpr std::size_t kMaxProblems = 100000;
// A table announcing more records than this and than the file holds is "too large"; a smaller
// one "runs past the end". Either way only the records wholly inside the file are shown.
constexpr std::uint64_t kSmallTable = 256;

// What the model asks of a row, as functions: the node table.
struct RowFunctions {
    // FunctionsOf fills these members by position. Several share a signature (childCount and row,
    // parent and link, label and value), so swapping two of them here without swapping them there
    // would still compile and give wrong answers.
    std::uint32_t (*childCount)(const StructureModel&, Id);
    Id (*child)(const StructureModel&, Id, std::uint32_t);
    Id (*parent)(const StructureModel&, Id);
    std::uint32_t (*row)(const StructureModel&, Id);
    platform::ByteRange (*range)(const StructureModel&, Id);
    void (*label)(const StructureModel&, Id, TextSink&);
    void (*value)(const StructureModel&, Id, TextSink&);
    Id (*link)(const StructureModel&, Id);
    Id (*at)(const StructureModel&, Id, std::uint64_t);
    FieldRef (*field)(const StructureModel&, Id);
    NodeType type;
};

// Label and Value are templates over the sink that receives the text; this table takes their
// TextSink instances, so the rows reached through RowOf can write into a string.
template <NodeKind K>
constexpr RowFunctions FunctionsOf() {
    using N = Node<K>;
    return {&N::ChildCount,
            &N::Child,
            &N::Parent,
            &N::Row,
            &N::Range,
            &N::template Label<TextSink>,
            &N::template Value<TextSink>,
            &N::Link,
            &N::At,
            &N::FieldOf,
            N::kType};
}
template <std::size_t... I>
constexpr std::array<RowFunctions, kNodeKindCount> TableOf(std::index_sequence<I...>) {
    return {FunctionsOf<static_cast<NodeKind>(I)>()...};
}
constexpr std::array<RowFunctions, kNodeKindCount> kRows = TableOf(std::make_index_sequence<kNodeKindCount>{});

// An id that names no kind (not one the model made) reads as the root's.
const RowFunctions& RowOf(Id node) {
    const auto kind = static_cast<std::size_t>(node_id::KindOf(node));
    return kRows[kind < kNodeKindCount ? kind : 0];
}

// A name that fills its field has no zero byte after it: ".textbss" takes all 8 bytes. The length
// is therefore bounded by n, not looked for with strlen.
std::string_view ShortView(const unsigned char* p, std::size_t n) {
    const auto* c = reinterpret_cast<const char*>(p);
    return {c, ::strnlen(c, n)};
}

}  // namespace

// ---- Reading the file ------------------------------------------------------------------

RelocationRecordView StructureModel::Relocation(std::uint32_t section, std::uint32_t index) const {
    // The index is widened before the multiplication, so a large one gives an offset past the end
    // of the file and does not wrap round to a place inside it. The view is made without a check;
    // callers that may be past the end ask it Starts, or stay below RelocationCount.
    return {File(), Section(section).PointerToRelocations() + std::uint64_t{index} * RelocationRecord::kSize};
}
// Each record is viewed as the function form, whichever form it has. The caller has to look at
// Linenumber first: the symbol index means something only where that is 0.
LineNumberFunctionView StructureModel::LineNumber(std::uint32_t section, std::uint32_t index) const {
    return {File(), Section(section).PointerToLinenumbers() + std::uint64_t{index} * LineNumberFunction::kSize};
}

std::span<const RecordField> StructureModel::HeaderFields() const {
    switch (kind_) {
    case ObjectKind::Coff:
        return FileHeader::kFields;
    case ObjectKind::BigObj:
        return BigObjHeader::kFields;
    case ObjectKind::Import:
        return ImportHeader::kFields;
    case ObjectKind::ClGl:
    case ObjectKind::OtherAnonymous:
        return AnonymousHeader::kFields;
    }
    return {};
}

// ---- Building ---------------------------------------------------------------------------

StructureModel::StructureModel(platform::SharedBytes file) : file_(std::move(file)) {
    // The steps below depend on their order. The clamped counts come first, then the auxiliary
    // bits, then the budgets, which need both counts, then dataSections_, which needs the budgets.
    // FindProblems uses all of these and the string table's length.
    const std::span<const unsigned char> bytes = File();
    if (ArchiveKindOf(bytes) != ArchiveKind::None) {
        ReadArchiveParts();
        return;
    }
    kind_ = ObjectKindOf(bytes);
    const std::uint64_t length = bytes.size();
    switch (kind_) {
    case ObjectKind::Coff: {
        // This case sets neither headerSize_ nor symbolSize_: COFF relies on the values they are
        // initialised with, and the other kinds replace them.
        const FileHeaderView header(bytes, 0);
        machine_ = static_cast<std::uint16_t>(header.Machine());
        numberOfSections_ = header.NumberOfSections();
        symbolTable_ = header.PointerToSymbolTable();
        numberOfSymbols_ = header.NumberOfSymbols();
        break;
    }
    case ObjectKind::BigObj: {
        const BigObjHeaderView header(bytes, 0);
        headerSize_ = BigObjHeader::kSize;
        symbolSize_ = BigObjSymbolRecord::kSize;
        machine_ = static_cast<std::uint16_t>(header.Machine());
        numberOfSections_ = header.NumberOfSections();
        symbolTable_ = header.PointerToSymbolTable();
        numberOfSymbols_ = header.NumberOfSymbols();
        break;
    }
    case ObjectKind::Import:
        headerSize_ = ImportHeader::kSize;
        machine_ = static_cast<std::uint16_t>(ImportHeaderView(bytes, 0).Machine());
        break;
    case ObjectKind::ClGl:
    case ObjectKind::OtherAnonymous:
        headerSize_ = AnonymousHeader::kSize;
        // An anonymous header starts with the same fields as a big object's, so the big object's
        // view can read the machine for both kinds.
        machine_ = static_cast<std::uint16_t>(BigObjHeaderView(bytes, 0).Machine());
        break;
    }

    const bool tables = kind_ == ObjectKind::Coff || kind_ == ObjectKind::BigObj;
    if (tables) {
        // Counts whole section headers only, and the comparison keeps the unsigned subtraction
        // from wrapping. With a 20 byte header and 40 byte section headers, a 100 byte file has
        // room for (100 - 20) / 40 = 2. If the header announces 5, sections_ becomes 2 while
        // numberOfSections_ stays 5, and FindProblems reports the difference.
        const std::uint64_t sectionRoom =
            length > headerSize_ ? (length - headerSize_) / SectionHeaderRecord::kSize : 0;
        sections_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(numberOfSections_, sectionRoom));
        // Works as for the sections: a symbol table that starts at or past the end of the file has
        // room for none. With 18 byte records, 100 bytes left after the pointer hold 5 of them,
        // and the odd 10 bytes are dropped.
        const std::uint64_t symbolRoom = length > symbolTable_ ? (length - symbolTable_) / symbolSize_ : 0;
        symbols_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(numberOfSymbols_, symbolRoom));

        std::uint32_t auxLeft = 0;
        // One bit per symbol record, set when the record is auxiliary; 130 records take (130 + 63)
        // / 64 = 3 words.
        auxiliary_.assign((std::size_t{symbols_} + 63) / 64, 0);
        auxBefore_.assign(auxiliary_.size(), 0);
        // Each record's count of auxiliary records, a byte read straight from its place: the one
        // pass over every record of the table.
        const std::uint64_t countAt = SymbolFields()[SymbolRecord::NumberOfAuxSymbols].offset;
        // The loop below reads a single byte for either format, so the field must be one byte wide
        // in both.
        static_assert(SymbolRecord::kFields[SymbolRecord::NumberOfAuxSymbols].size == 1 &&
                      BigObjSymbolRecord::kFields[BigObjSymbolRecord::NumberOfAuxSymbols].size == 1);
        for (std::uint32_t i = 0; i < symbols_; ++i) {
            // A record is auxiliary because an earlier one announced it, so the table can only be
            // read from the front. If record 0 announces 2, records 1 and 2 are marked and record
            // 3 is the next primary. A count that reaches past the last record simply ends with
            // the loop; FindProblems compares it with the announced table.
            if (auxLeft) {
                auxiliary_[i / 64] |= std::uint64_t{1} << (i % 64);
                --auxLeft;
                continue;
            }
            primaries_.push_back(i);
            const std::uint64_t count = SymbolOffset(i) + countAt;
            auxLeft = count < length ? bytes[count] : 0;
        }
        // Running totals: entry w holds how many auxiliary records lie in the words before w. The
        // number before any record is then one entry plus the set bits below it in its own word.
        for (std::size_t w = 1; w < auxiliary_.size(); ++w)
            auxBefore_[w] = auxBefore_[w - 1] + static_cast<std::uint32_t>(std::popcount(auxiliary_[w - 1]));

        // Has to come before the loop below, since RelocationCount and LineNumberCount are cut by
        // the budgets this sets.
        BudgetTables();
        // Sections are added in ascending order, which the binary search in IsDataSection needs.
        for (std::uint32_t s = 0; s < sections_; ++s) {
            if (HasRawData(s) || RelocationCount(s) || LineNumberCount(s)) dataSections_.push_back(s);
        }

        // No symbol table, no string table (a pointer of 0 is how a file says it has neither).
        stringTable_ = symbolTable_ + std::uint64_t{numberOfSymbols_} * symbolSize_;
        // The place is worked out from the announced symbol count, not the clamped one. If the
        // file ends inside the symbol table, this lands past the end, Fits fails, and no string
        // table is read.
        const StringTableHeaderView table(bytes, stringTable_);
        if (symbolTable_ != 0 && table.Fits(StringTableHeader::kSize)) {
            // A size below that of the size field itself counts as the field alone, so a stored 0
            // gives a length of 4 and no strings. Any table found thus has a length of at least 4,
            // which lets the other functions take stringTableLength_ 0 to mean that there is none.
            const std::uint64_t size = std::max(table.Size(), StringTableHeader::kSize);
            const std::uint64_t end = std::min(stringTable_ + size, length);
            stringTableLength_ = static_cast<std::uint32_t>(end - stringTable_);
            // Records the file offset of each string's start, in ascending order as StringNode
            // needs. If the bytes after the size field are a, b, 0, 0, c, the starts are at table
            // offsets 4, 7 and 8: the second zero makes an empty string of its own, and the last
            // string, lacking a zero, ends with the table.
            for (std::uint64_t p = stringTable_ + StringTableHeader::kSize; p < end && strings_.size() < kMaxIndex;) {
                strings_.push_back(static_cast<std::uint32_t>(p));
                const void* zero = std::memchr(bytes.data() + p, 0, static_cast<std::size_t>(end - p));
                p = zero ? static_cast<std::uint64_t>(static_cast<const unsigned char*>(zero) - bytes.data()) + 1 : end;
            }
        }
    }

    tops_.push_back(NodeKind::Header);
    if (tables) {
        tops_.push_back(NodeKind::SectionTable);
        tops_.push_back(NodeKind::SymbolTable);
    }
    if (kind_ == ObjectKind::Import) tops_.push_back(NodeKind::ImportData);
    if (kind_ == ObjectKind::ClGl) tops_.push_back(NodeKind::CompilerData);
    if (!dataSections_.empty()) tops_.push_back(NodeKind::SectionData);
    if (stringTableLength_) tops_.push_back(NodeKind::StringTable);
    // Fills unclaimed_ and problems_, so the two nodes that depend on them can be added only after
    // it.
    FindProblems();
    if (!unclaimed_.empty()) tops_.push_back(NodeKind::UnclaimedBytes);
    if (!problems_.empty()) tops_.push_back(NodeKind::Problems);
}

// Cuts a range to the part inside the file, so callers may pass the sizes the file announces: 100
// bytes claimed at 950 of a 1000 byte file become 50. A range that starts past the end, or is
// empty, leaves no claim. The 0 stored after the length is the claim's reach, which SortClaims
// fills in.
void StructureModel::AddClaim(std::uint64_t first, std::uint64_t length, std::uint8_t what, std::uint32_t index) {
    if (first >= File().size()) return;
    length = std::min<std::uint64_t>(length, File().size() - first);
    if (length)
        claims_.push_back(
            {static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(length), 0, what, index & kMaxIndex});
}

// What a and b mean depends on the code. For a relocation they are the section and the
// relocation's number, for a cut table the announced and the shown count, for an overlap two
// positions in the sorted claims.
void StructureModel::AddProblem(std::uint8_t code, std::uint64_t first, std::uint64_t length, std::uint32_t a,
                                std::uint32_t b) {
    // A file can be made to have a problem in every record: past this many they are counted.
    // The bytes concerned are those the file holds (a field the file ends inside, only its part).
    if (problems_.size() < kMaxProblems) problems_.push_back({Rows::InFile(*this, first, length), code, a, b});
    else ++problemsLeftOut_;
}

namespace {
// A field's place in the file, for a problem's range.
struct FieldBytes {
    std::uint64_t first, length;
};
// The range may lie partly or wholly past the end of the file, as it is AddProblem that cuts it.
FieldBytes At(const RecordView& record, const RecordField& field) {
    return {record.Offset() + field.offset, field.size};
}
// Two fields next to each other, as one range.
FieldBytes At(const RecordView& record, const RecordField& first, const RecordField& second) {
    // The first field must come before the second, or the subtraction wraps. For a section
    // header's SizeOfRawData at 16 and PointerToRawData at 20, each 4 bytes long, the length is 20
    // + 4 - 16 = 8.
    return {record.Offset() + first.offset, std::uint64_t{second.offset} + second.size - first.offset};
}
}  // namespace

// Claims and problems are gathered in the same walk: a part of the file that is read here without
// an AddClaim would later show up as unclaimed bytes. Both ways out go through SortClaims, which
// NodeAt depends on.
void StructureModel::FindProblems() {
    const std::span<const unsigned char> bytes = File();
    const std::uint64_t length = bytes.size();
    const bool big = BigObj();
    const auto problem = [this](std::uint8_t code, FieldBytes at, std::uint32_t a = 0, std::uint32_t b = 0) {
        AddProblem(code, at.first, at.length, a, b);
    };
    if (kind_ == ObjectKind::Coff) {
        // Read as COFF all the same, but say what the file is.
        static constexpr std::uint8_t kLookalikes[] = {
            0, kNotCoffEmpty, kNotCoffElf, kNotCoffText, kNotCoffArchive, kNotCoffPe, kNotCoffBitcode};
        // The array is indexed by the Lookalike's number, so its order has to follow that
        // enumeration, with slot 0 taken by None. The code is kept in notCoff_ for NotCoffNote as
        // well as being listed.
        if (const Lookalike look = LookalikeOf(bytes); look != Lookalike::None) {
            notCoff_ = kLookalikes[static_cast<std::size_t>(look)];
            AddProblem(notCoff_, 0, std::min<std::uint64_t>(length, 4));
        }
    }
    AddClaim(0, headerSize_, kClaimHeader, 0);
    if (length < headerSize_) AddProblem(kHeaderPastEnd, 0, length);
    if (kind_ == ObjectKind::OtherAnonymous) AddProblem(kUnknownHeader, 0, std::min<std::uint64_t>(headerSize_, length));
    if (kind_ == ObjectKind::ClGl) {
        const RecordView header = Header();
        // The field is picked from AnonymousHeader's list with BigObjHeader's number, so the two
        // lists must agree up to this field.
        const RecordField& size = AnonymousHeader::kFields[BigObjHeader::SizeOfData];
        const std::uint64_t data = header.Unsigned(size.offset, size.size);
        AddClaim(headerSize_, data, kClaimCompilerData, 0);
        if (headerSize_ + data > length) problem(kCompilerDataPastEnd, At(header, size));
    }
    if (kind_ == ObjectKind::Import) {
        const ImportHeaderView header(bytes, 0);
        AddClaim(headerSize_, header.SizeOfData(), kClaimImportData, 0);
        if (headerSize_ + std::uint64_t{header.SizeOfData()} > length)
            problem(kImportDataPastEnd, At(header, ImportHeader::kFields[ImportHeader::SizeOfData]));
        // The symbol name and the DLL name, each ended by a zero byte.
        if (length > headerSize_) {
            // The search stays inside the announced data and the file. With a 20 byte header and
            // data "foo", 0, "a.b", 0, the zeros are found at 23 and 27. If SizeOfData is 7
            // instead of 8, the second search covers 24 to 26, finds none, and reports name 1 over
            // those 3 bytes. An unended first name stops the loop, as the second would have no
            // known start.
            const std::uint64_t end = std::min<std::uint64_t>(headerSize_ + std::uint64_t{header.SizeOfData()}, length);
            std::uint64_t p = headerSize_;
            for (std::uint32_t name = 0; name < 2; ++name) {
                const void* zero = std::memchr(bytes.data() + p, 0, static_cast<std::size_t>(end - p));
                if (!zero) {
                    AddProblem(kImportNameUnterminated, p, end - p, name);
                    break;
                }
                p = static_cast<std::uint64_t>(static_cast<const unsigned char*>(zero) - bytes.data()) + 1;
            }
        }
    }
    if (kind_ == ObjectKind::Coff) {
        const FileHeaderView header(bytes, 0);
        if (header.SizeOfOptionalHeader() != 0)
            problem(kOptionalHeader, At(header, FileHeader::kFields[FileHeader::SizeOfOptionalHeader]),
                    header.SizeOfOptionalHeader());
    }
    // The remaining kinds have no section or symbol table to check, but their claims still need
    // sorting for the unclaimed gaps and for NodeAt.
    if (kind_ != ObjectKind::Coff && !big) return SortClaims();

    const RecordView header = Header();
    const RecordField& sectionCount =
        big ? BigObjHeader::kFields[BigObjHeader::NumberOfSections] : FileHeader::kFields[FileHeader::NumberOfSections];
    const FieldBytes symbolFields = big ? At(header, BigObjHeader::kFields[BigObjHeader::PointerToSymbolTable],
                                             BigObjHeader::kFields[BigObjHeader::NumberOfSymbols])
                                        : At(header, FileHeader::kFields[FileHeader::PointerToSymbolTable],
                                             FileHeader::kFields[FileHeader::NumberOfSymbols]);
    // The records of a table past the end of the file are not shown: the problem counts them.
    if (sections_ < numberOfSections_)
        problem(numberOfSections_ > std::max<std::uint64_t>(kSmallTable, sections_) ? kSectionCountTooLarge
                                                                                    : kSectionTablePastEnd,
                At(header, sectionCount), numberOfSections_, sections_);
    const RecordField& symbolPointer = big ? BigObjHeader::kFields[BigObjHeader::PointerToSymbolTable]
                                           : FileHeader::kFields[FileHeader::PointerToSymbolTable];
    // A pointer past the end matters only if symbols are announced. In the second case symbols_ is
    // already below the announced count, so the max comes down to whether that count is above 256:
    // 200 announced with 50 held runs past the end, while 300 announced with 280 held is too
    // large.
    if (numberOfSymbols_ && symbolTable_ >= length)
        problem(kSymbolTablePointerPastEnd, At(header, symbolPointer), symbolTable_);
    else if (symbols_ < numberOfSymbols_)
        problem(numberOfSymbols_ > std::max<std::uint64_t>(kSmallTable, symbols_) ? kSymbolCountTooLarge
                                                                                  : kSymbolTablePastEnd,
                symbolFields, numberOfSymbols_, symbols_);
    // The claims cover the records shown, not those announced, so a cut table claims no partial
    // record at its end.
    AddClaim(headerSize_, std::uint64_t{sections_} * SectionHeaderRecord::kSize, kClaimSectionTable, 0);
    AddClaim(symbolTable_, std::uint64_t{symbols_} * symbolSize_, kClaimSymbolTable, 0);
    if (stringTableLength_) {
        AddClaim(stringTable_, stringTableLength_, kClaimStringTable, 0);
        const StringTableHeaderView table(bytes, stringTable_);
        const FieldBytes size = At(table, StringTableHeader::kFields[StringTableHeader::Size]);
        if (stringTable_ + table.Size() > length) problem(kStringTablePastEnd, size, table.Size());
        // The size counts its own 4 bytes; llvm-cvtres writes 0 for an empty table.
        if (table.Size() != 0 && table.Size() < StringTableHeader::kSize)
            problem(kStringTableSizeTooSmall, size, table.Size());
    }

    using H = SectionHeaderRecord;
    for (std::uint32_t s = 0; s < sections_; ++s) {
        const SectionHeaderView h = Section(s);
        if (!h.Starts()) break;  // the rest reads as zeros: nothing to find
        const SectionNameRef name = ParseSectionName(h.Name());
        // A reference into the string table can fail in two ways: its text does not parse, or its
        // offset falls inside the size field or at or past the table's end. Without a string table
        // the length is 0 and any offset fails.
        if (name.inStringTable && !name.valid) problem(kMalformedSectionName, At(h, H::kFields[H::Name]), s);
        else if (name.inStringTable && (name.offset < StringTableHeader::kSize || name.offset >= stringTableLength_))
            problem(kBadSectionNameOffset, At(h, H::kFields[H::Name]), s);
        if (h.HasRawData()) {
            AddClaim(h.PointerToRawData(), h.SizeOfRawData(), kClaimRawData, s);
            if (h.PointerToRawData() + std::uint64_t{h.SizeOfRawData()} > length)
                problem(kSectionDataPastEnd, At(h, H::kFields[H::SizeOfRawData], H::kFields[H::PointerToRawData]), s);
        }
        // n is what the tree shows, after the file's end and the budget have cut the table;
        // announced is what the file says. The loop below must stay within n, while the check for
        // a table past the end needs the announced count.
        const std::uint32_t n = RelocationCount(s);
        const std::uint32_t announced = h.AnnouncedRelocations();
        const RelocationRecordView first = Relocation(s, 0);
        // When the 16 bit count overflows, the real count stands in the first record's
        // VirtualAddress, so that field is the one marked. The count includes the record itself,
        // so 0 cannot be right. Starts keeps a record past the end, which reads as zeros, from
        // being reported here.
        if (h.RelocationsOverflow() && first.Starts() && announced == 0)
            problem(kRelocationCountInvalid, At(first, RelocationRecord::kFields[RelocationRecord::VirtualAddress]), s);
        if ((h.Characteristics() & kScnLnkNrelocOvfl) && h.NumberOfRelocations() < kRelocationCountOverflow)
            problem(kRelocationOverflowFlag, At(h, H::kFields[H::NumberOfRelocations]), s);
        if (n) {
            using R = RelocationRecord;
            AddClaim(first.Offset(), std::uint64_t{n} * R::kSize, kClaimRelocations, s);
            // The count record of an overflowing table is no relocation; the others are numbered after it.
            const std::uint32_t counted = CountRecordFirst(s) ? 1 : 0;
            for (std::uint32_t r = counted; r < n; ++r) {
                const RelocationRecordView relocation = Relocation(s, r);
                const std::uint32_t index = relocation.SymbolTableIndex();
                // The index is compared with the announced symbol count, so a symbol table cut
                // short by the file's end does not make a problem of each reference into its lost
                // part. The bits for auxiliary records cover the shown records only, hence the
                // test against symbols_ before IsAuxiliary.
                if (index >= numberOfSymbols_)
                    problem(kBadRelocationSymbol, At(relocation, R::kFields[R::SymbolTableIndex]), s, r - counted);
                else if (index < symbols_ && IsAuxiliary(index))
                    problem(kRelocationSymbolOnAux, At(relocation, R::kFields[R::SymbolTableIndex]), s, r - counted);
                if (relocation.VirtualAddress() >= h.SizeOfRawData())
                    problem(kRelocationPastData, At(relocation, R::kFields[R::VirtualAddress]), s, r - counted);
                if (!RelocationTypeKnown(machine_, static_cast<std::uint16_t>(relocation.Type())))
                    problem(kUnknownRelocationType, At(relocation, R::kFields[R::Type]), s, r - counted);
            }
        }
        // Uses RelocationRecords, which the budget does not cut. With RelocationCount here, a
        // table shortened by the budget would be reported as running past the end of the file;
        // that case has its own problem at the end.
        if (RelocationRecords(s) < announced)
            problem(kRelocationsPastEnd, At(h, H::kFields[H::PointerToRelocations]), s);
        const std::uint32_t lines = LineNumberCount(s);
        if (lines) {
            AddClaim(h.PointerToLinenumbers(), std::uint64_t{lines} * LineNumberFunction::kSize, kClaimLineNumbers, s);
            for (std::uint32_t k = 0; k < lines; ++k) {
                // Line 0 starts a function: its first field is the function's symbol.
                const LineNumberFunctionView line = LineNumber(s, k);
                if (line.Linenumber() != 0) continue;
                const std::uint32_t index = line.SymbolTableIndex();
                const FieldBytes field = At(line, LineNumberFunction::kFields[LineNumberFunction::SymbolTableIndex]);
                if (index >= numberOfSymbols_) problem(kLineNumberSymbolPastTable, field, s, k);
                else if (index < symbols_ && IsAuxiliary(index))
                    problem(kLineNumberSymbolOnAux, field, s, k);
            }
        }
        if (LineNumberRecords(s) < h.NumberOfLinenumbers())
            problem(kLineNumbersPastEnd, At(h, H::kFields[H::PointerToLinenumbers]), s);
    }

    // Both symbol formats are indexed with SymbolRecord's field numbers below, so their field
    // lists must keep the same order.
    const std::span<const RecordField> symbolRecord = SymbolFields();
    // Walks the primary records alone; an auxiliary record read as a symbol would give meaningless
    // names, section numbers and counts.
    for (std::size_t p = 0; p < primaries_.size(); ++p) {
        const std::uint32_t i = primaries_[p];
        const SymbolView symbol = Symbol(i);
        if (!symbol.View().Fits(symbolSize_)) break;  // the rest reads as zeros: nothing to find
        if (symbol.HasLongName() &&
            (symbol.LongNameOffset() < StringTableHeader::kSize || symbol.LongNameOffset() >= stringTableLength_))
            problem(kBadSymbolNameOffset, At(symbol.View(), symbolRecord[SymbolRecord::ShortName]), i);
        const std::int32_t number = symbol.SectionNumber();
        // Only positive numbers name a section. Zero and the negative ones are special values
        // (undefined, absolute, debug) and pass.
        if (number > 0 && static_cast<std::uint32_t>(number) > numberOfSections_)
            problem(kBadSectionNumber, At(symbol.View(), symbolRecord[SymbolRecord::SectionNumber]), i);
        const std::uint32_t aux = symbol.NumberOfAuxSymbols();
        // The last auxiliary record is at i + aux and must be inside the table. In a table of 10,
        // symbol 7 may have 2 of them (7 + 2 = 9), but with 3 it reaches 10 and is reported.
        if (std::uint64_t{i} + aux >= numberOfSymbols_)
            problem(kAuxPastTable, At(symbol.View(), symbolRecord[SymbolRecord::NumberOfAuxSymbols]), i);
        // The symbol indexes of its auxiliary record: a primary record of the table, or nothing.
        if (aux && i + 1 < symbols_) {
            // Only the first auxiliary record is looked at, as AuxOf gives no kind but File to the
            // later ones.
            const RecordView auxRecord = Symbol(i + 1).View();
            const std::span<const RecordField> fields = AuxFields(AuxOf(i + 1), big);
            for (std::uint32_t f = 0; f < fields.size(); ++f) {
                const RecordField& field = fields[f];
                if (field.role != FieldRole::SymbolIndex && field.role != FieldRole::OptionalSymbolIndex) continue;
                const std::uint32_t index = static_cast<std::uint32_t>(auxRecord.Unsigned(field.offset, field.size));
                // In an optional field 0 means that there is no symbol; in a plain SymbolIndex
                // field it means record 0 and is checked like any other.
                if (index == 0 && field.role == FieldRole::OptionalSymbolIndex) continue;
                if (index >= numberOfSymbols_) problem(kSymbolIndexPastTable, At(auxRecord, field), i, f);
                else if (index < symbols_ && IsAuxiliary(index))
                    problem(kSymbolIndexOnAux, At(auxRecord, field), i, f);
            }
        }
        // AuxOf may be asked before the range check: SymbolOwner gives back a record past the
        // table unchanged, which makes the kind None. The problem is filed under i + 1, the
        // auxiliary record, not under its symbol as the others are.
        if (aux && AuxOf(i + 1) == AuxKind::SectionDefinition && i + 1 < symbols_) {
            const AuxSectionDefinitionView definition(bytes, SymbolOffset(i + 1));
            const std::int32_t assoc = AuxSectionNumber(definition, big);
            if (definition.Selection() == kComdatSelectAssociative &&
                (assoc <= 0 || static_cast<std::uint32_t>(assoc) > numberOfSections_))
                problem(kBadAssociatedSection,
                        At(definition, AuxSectionDefinition::kFields[AuxSectionDefinition::Number]), i + 1);
        }
    }
    // Gives one problem for both tables, placed at the first section that lost records. A budget
    // with nothing cut must hold a cut above any section's number, or min would pick it.
    if (relocationBudget_.leftOut || lineNumberBudget_.leftOut) {
        const std::uint32_t s = std::min(relocationBudget_.cut, lineNumberBudget_.cut);
        problem(kRecordsLeftOut,
                At(Section(s), H::kFields[H::PointerToRelocations], H::kFields[H::NumberOfLinenumbers]), s);
    }
    SortClaims();
}

// Sweeps the claims by start, with reach as the furthest end so far. In a 200 byte file with
// claims 0-20, 20-100, 60-80 and 120-150 (ends excluded), the third overlaps the second over
// 60-80, 100-120 is a gap, and 150-200 is the gap at the end. The stored reaches are 20, 100, 100
// and 150. Overlap problems keep positions in this order, so claims_ must not be sorted again
// later.
void StructureModel::SortClaims() {
    const std::uint64_t length = File().size();
    std::sort(claims_.begin(), claims_.end(), [](const ClaimedRange& x, const ClaimedRange& y) {
        // Claims with the same start are ordered by what they are, so the result does not depend
        // on the sort. NodeAt walks backwards, so among such claims it tries the one with the
        // highest number first.
        return x.first != y.first ? x.first < y.first : x.what < y.what;
    });
    std::uint64_t reach = 0;
    std::size_t reacher = 0;
    for (std::size_t i = 0; i < claims_.size(); ++i) {
        ClaimedRange& c = claims_[i];
        const std::uint64_t end = std::uint64_t{c.first} + c.length;
        if (c.first > reach) unclaimed_.push_back(Rows::MakeRange(reach, c.first - reach));
        else if (c.first < reach && i > 0) {
            AddProblem(kOverlap, c.first, std::min(reach, end) - c.first, static_cast<std::uint32_t>(reacher),
                       static_cast<std::uint32_t>(i));
        }
        if (end > reach) {
            reach = end;
            reacher = i;
        }
        c.reach = static_cast<std::uint32_t>(reach);
    }
    if (reach < length && unclaimed_.size() < kMaxIndex) unclaimed_.push_back(Rows::MakeRange(reach, length - reach));
    // Comes last, since the overlaps found above can still add to the count, and it skips
    // AddProblem, whose limit has been reached by now.
    if (problemsLeftOut_)
        problems_.push_back({Rows::MakeRange(0, 0), kMoreProblems,
                             static_cast<std::uint32_t>(std::min<std::uint64_t>(problemsLeftOut_, 0xFFFFFFFFu)), 0});
}

// True also for data that starts inside the file and runs past its end; users of the data must cut
// its length, as DirectivesOf does with InFile.
bool StructureModel::HasRawData(std::uint32_t section) const {
    const SectionHeaderView h = Section(section);
    return h.HasRawData() && h.PointerToRawData() < File().size();
}

bool StructureModel::IsDataSection(std::uint32_t section) const {
    return std::binary_search(dataSections_.begin(), dataSections_.end(), section);
}

// The least of what is announced, what fits and what an index can hold. With 10 byte records, a
// table at 900 of a 1000 byte file holds 10, even if 12 are announced. The count record of an
// overflowing table is included, so callers that number relocations have to leave it out.
std::uint32_t StructureModel::RelocationRecords(std::uint32_t section) const {
    const SectionHeaderView h = Section(section);
    const std::uint64_t at = h.PointerToRelocations();
    if (h.NumberOfRelocations() == 0 || at >= File().size()) return 0;
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>({h.AnnouncedRelocations(), (File().size() - at) / RelocationRecord::kSize, kMaxIndex}));
}

std::uint32_t StructureModel::LineNumberRecords(std::uint32_t section) const {
    const SectionHeaderView h = Section(section);
    const std::uint64_t n = h.NumberOfLinenumbers(), at = h.PointerToLinenumbers();
    if (n == 0 || at >= File().size()) return 0;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, (File().size() - at) / LineNumberFunction::kSize));
}

// The number the tree shows. BudgetTables has to use RelocationRecords instead, since it is what
// sets the budget applied here.
std::uint32_t StructureModel::RelocationCount(std::uint32_t section) const {
    return relocationBudget_.Shown(section, RelocationRecords(section));
}

std::uint32_t StructureModel::LineNumberCount(std::uint32_t section) const {
    return lineNumberBudget_.Shown(section, LineNumberRecords(section));
}

// Nothing stops many section headers from pointing at the same records. A 1 MB file in which 1000
// sections share one table of 100000 relocations would otherwise give 100 million nodes; with a
// budget, the total stays within what the file's size could hold.
void StructureModel::BudgetTables() {
    // The bytes a sound file can have for these tables: what the header and the other tables
    // leave. Each record shown takes its size from them, in section order.
    const std::uint64_t held = std::uint64_t{headerSize_} + std::uint64_t{sections_} * SectionHeaderRecord::kSize +
                               std::uint64_t{symbols_} * symbolSize_;
    std::uint64_t room = File().size() > held ? File().size() - held : 0;
    // Takes n records of a size from the room, or as many as fit. With 95 bytes left and 12
    // records of 10 bytes, 9 are shown, 3 are counted as left out, and 5 bytes remain. Less than
    // one record's room is left after a cut, so later sections lose all their records of that
    // size.
    const auto spend = [&room](std::uint32_t s, std::uint32_t n, std::uint32_t size, TableBudget& budget) {
        const std::uint64_t fits = room / size;
        if (n <= fits) {
            room -= std::uint64_t{n} * size;
            return;
        }
        // Only the first section cut is remembered, with how many of its records are shown. The
        // assignment also sets leftOut to 0, so it has to come before the addition.
        if (budget.cut > s) budget = {s, static_cast<std::uint32_t>(fits), 0};
        budget.leftOut += n - fits;
        room -= fits * size;
    };
    for (std::uint32_t s = 0; s < sections_; ++s) {
        spend(s, RelocationRecords(s), RelocationRecord::kSize, relocationBudget_);
        spend(s, LineNumberRecords(s), LineNumberFunction::kSize, lineNumberBudget_);
    }
}

// ---- Symbols ------------------------------------------------------------------------------

std::uint32_t StructureModel::SymbolOwner(std::uint32_t record) const {
    // A record outside the table counts as its own owner, which keeps IsAuxiliary within its bits
    // and lets AuxOf answer None for it.
    if (record >= symbols_) return record;
    // Record 0 is always primary, and a run of auxiliary records is at most 255 long.
    while (IsAuxiliary(record)) --record;
    return record;
}

AuxKind StructureModel::AuxOf(std::uint32_t record) const {
    const std::uint32_t owner = SymbolOwner(record);
    // The record is its own owner: a primary record, or one outside the table.
    if (owner == record) return AuxKind::None;
    const SymbolView symbol = Symbol(owner);
    const AuxKind kind =
        AuxRecordKind(static_cast<std::uint8_t>(symbol.StorageClass()), static_cast<std::uint16_t>(symbol.Type()),
                      symbol.SectionNumber(), symbol.Value());
    // A file name runs over all the owner's auxiliary records; every other kind is the first's.
    if (kind == AuxKind::File || record == owner + 1) return kind;
    return AuxKind::None;
}

// The offset counts from the size field, so the first string is at 4. An empty string at a good
// offset and a bad offset both give an empty view; valid tells them apart. The view points into
// the file's bytes, and a string without a zero ends with the table.
std::string_view StructureModel::StringAt(std::uint64_t offset, bool& valid) const {
    valid = stringTableLength_ && offset >= StringTableHeader::kSize && offset < stringTableLength_;
    if (!valid) return {};
    const std::uint64_t at = stringTable_ + offset, end = stringTable_ + stringTableLength_;
    const auto* p = reinterpret_cast<const char*>(File().data() + at);
    return {p, ::strnlen(p, static_cast<std::size_t>(end - at))};
}

// Callers pass the offset of the record itself, which works because both the symbol's and the
// section's name field come first in their records.
std::string_view StructureModel::ShortNameAt(std::uint64_t offset) const {
    // Bytes past the end of the file read as zero, which ends the name there.
    constexpr std::uint64_t kNameSize = SymbolRecord::kFields[SymbolRecord::ShortName].size;
    static_assert(kNameSize == SectionHeaderRecord::kFields[SectionHeaderRecord::Name].size);
    if (offset >= File().size() || File()[offset] == 0) return {};
    return ShortView(File().data() + offset, static_cast<std::size_t>(std::min(kNameSize, File().size() - offset)));
}

// A long name is given as its table offset, not as text, so that a search can look up the bits for
// that offset without measuring the string. A long name with a bad offset gives an empty
// reference, unlike a section's, which falls back to the bytes of its field.
StructureModel::NameRef StructureModel::SymbolNameOf(std::uint32_t record) const {
    const SymbolView symbol = Symbol(record);
    if (symbol.HasLongName() && record < symbols_) {
        const std::uint32_t offset = symbol.LongNameOffset();
        const bool valid = stringTableLength_ && offset >= StringTableHeader::kSize && offset < stringTableLength_;
        return valid ? NameRef{{}, true, offset} : NameRef{};
    }
    return {ShortNameAt(symbol.Offset())};
}

// A reference that does not parse or points outside the table is shown as it is written in the
// header, so the malformed text stays visible.
StructureModel::NameRef StructureModel::SectionNameOf(std::uint32_t section) const {
    const SectionHeaderView h = Section(section);
    const SectionNameRef ref = ParseSectionName(h.Name());
    if (ref.inStringTable && ref.valid && stringTableLength_ && ref.offset >= StringTableHeader::kSize &&
        ref.offset < stringTableLength_)
        return {{}, true, ref.offset};
    return {ShortNameAt(h.Offset())};
}

// Goes over the whole string table once, at the first call; call_once lets several threads ask at
// the same time. Bits are numbered by table offset, so a name that starts in the middle of a
// string has its own.
const StructureModel::TableBytes& StructureModel::StringTableBytes() const {
    std::call_once(tableBytesMade_, [this] {
        const std::uint64_t n = stringTableLength_;
        tableBytes_.unusual.assign(n / 64 + 1, 0);
        tableBytes_.decorated.assign(n / 64 + 1, 0);
        const unsigned char* table = File().data() + stringTable_;
        for (std::uint64_t o = StringTableHeader::kSize; o < n; ++o) {
            const unsigned char b = table[o];
            // Looks at no more than 16 bytes, so a long string full of underscores does not cost a
            // full measurement at each one. The bit is only a first filter: StructureMatcher asks
            // MayDemangle again with the whole name.
            if ((b == '?' || b == '_') &&
                MayDemangle({reinterpret_cast<const char*>(table + o),
                             ::strnlen(reinterpret_cast<const char*>(table + o), std::min<std::uint64_t>(16, n - o))}))
                tableBytes_.decorated[o / 64] |= std::uint64_t{1} << (o % 64);
            // Zero bytes and printable ASCII other than the backslash need no mark.
            if (b == 0 || (b >= 0x20 && b < 0x7F && b != '\\')) continue;
            // Every name from here back to the start of the string holds it.
            for (std::uint64_t from = o + 1; from-- > StringTableHeader::kSize;) {
                std::uint64_t& word = tableBytes_.unusual[from / 64];
                const std::uint64_t bit = std::uint64_t{1} << (from % 64);
                // A marked byte means that the rest back to the string's start is marked too, so
                // the walk can stop and no byte is marked twice. For a string at 4 with bytes a,
                // b, 1, c, the byte at 6 marks 6, 5 and 4; 7 stays clear, as the text from there
                // is just c.
                if (word & bit) break;
                word |= bit;
                if (from > StringTableHeader::kSize && table[from - 1] == 0) break;
            }
        }
    });
    return tableBytes_;
}

// The first call splits the directives of all sections, whichever one is asked for. The list does
// not change afterwards, so the spans handed out stay good as long as the model. A section without
// directives is not stored and gives an empty span.
std::span<const DirectiveExtent> StructureModel::DirectivesOf(std::uint32_t section) const {
    std::call_once(directivesSplit_, [this] {
        for (std::uint32_t s = 0; s < sections_; ++s) {
            if (!HasRawData(s) || SectionNameView(s) != ".drectve") continue;
            const platform::ByteRange data =
                Rows::InFile(*this, Section(s).PointerToRawData(), Section(s).SizeOfRawData());
            std::vector<DirectiveExtent> extents =
                DirectiveExtents({reinterpret_cast<const char*>(File().data() + data.first), data.length});
            // An extent's position has to fit into a node's index, so the surplus is dropped.
            if (extents.size() > kMaxIndex) extents.resize(kMaxIndex);
            if (!extents.empty()) directives_.emplace_back(s, std::move(extents));
        }
    });
    for (const auto& [s, extents] : directives_)
        if (s == section) return extents;
    return {};
}

// A notCoff_ outside the range of codes means that FindProblems saw no lookalike. The note is the
// same text the problem's node shows.
std::string_view StructureModel::NotCoffNote() const {
    return notCoff_ < kProblemCodeCount ? Node<NodeKind::Problem>::kTexts[notCoff_] : std::string_view();
}

// The cheap test comes before the lock, so names that cannot demangle do not wait for it. The lock
// is held while demangling, so a name is demangled once even if two threads ask for it together.
std::string_view StructureModel::DemangledText(std::string_view name) const {
    if (!MayDemangle(name)) return {};
    const std::lock_guard<std::mutex> lock(demangledLock_);
    auto it = demangled_.find(name);
    if (it == demangled_.end()) it = demangled_.emplace(name, Demangle(name)).first;
    // The view is used after the lock is released, so the map's entries must stay where they are
    // as it grows, and none may be erased.
    return it->second;
}

// ---- The tree: each question asked of the node's row --------------------------------------

std::uint32_t StructureModel::ChildCount(Id node) const { return RowOf(node).childCount(*this, node); }
Id StructureModel::Child(Id parent, std::uint32_t row) const { return RowOf(parent).child(*this, parent, row); }
Id StructureModel::Parent(Id node) const { return RowOf(node).parent(*this, node); }
std::uint32_t StructureModel::Row(Id node) const { return RowOf(node).row(*this, node); }
platform::ByteRange StructureModel::Range(Id node) const { return RowOf(node).range(*this, node); }
Id StructureModel::LinkTarget(Id node) const { return RowOf(node).link(*this, node); }

const RecordField* StructureModel::FieldOf(Id node) const { return RowOf(node).field(*this, node).field; }

// A node inside an archive's member is answered by that member's own model, with the inner id. If
// the member has no model, the question falls through to the InMember row's own type.
std::string_view StructureModel::TypeName(Id node) const {
    if (Id inner; node_id::KindOf(node) == NodeKind::InMember)
        if (const OpenMember open = InnerOf(node, inner); open.model) return open.model->TypeName(inner);
    switch (RowOf(node).type) {
    case NodeType::Field:
        // A row of type Field has to give a field for its nodes, as the pointer is used at once.
        return FieldTypeName(*FieldOf(node));
    case NodeType::Record:
        return "record";
    case NodeType::Table:
        return "table";
    case NodeType::Group:
        return "group";
    case NodeType::Data:
        return "data";
    case NodeType::String:
        return "string";
    case NodeType::Problem:
        return "problem";
    }
    return {};
}

// The field's kind decides how the same bytes read: FF FF in a 2 byte field is -1 if the kind is
// signed, else 65535. Nodes without a field, and fields that hold no number, give nothing.
std::optional<std::int64_t> StructureModel::RawNumber(Id node) const {
    const FieldRef ref = RowOf(node).field(*this, node);
    if (!ref.field || !IsNumberField(*ref.field)) return std::nullopt;
    const RecordField& f = *ref.field;
    if (IsSignedKind(f.kind)) return ref.record.Signed(f.offset, f.size);
    return ref.record.Unsigned(f.offset, f.size);
}

std::string StructureModel::RawLabel(Id node) const {
    std::string out;
    AppendRawLabel(node, out);
    return out;
}

// The label functions all run the same row function and differ only in the form given to the sink,
// so a change to a row's Label reaches the shown, raw and escaped texts alike.
std::string StructureModel::Label(Id node) const {
    std::string out;
    TextSink sink(*this, out, TextForm::Label);
    RowOf(node).label(*this, node, sink);
    return out;
}

void StructureModel::AppendRawLabel(Id node, std::string& out) const {
    TextSink sink(*this, out, TextForm::RawLabel);
    RowOf(node).label(*this, node, sink);
}

void StructureModel::AppendEscapedLabel(Id node, std::string& out) const {
    TextSink sink(*this, out, TextForm::EscapedLabel);
    RowOf(node).label(*this, node, sink);
}

std::string StructureModel::Value(Id node) const {
    std::string out;
    AppendValue(node, out);
    return out;
}

Id StructureModel::RowAt(Id node, std::uint64_t offset) const { return RowOf(node).at(*this, node, offset); }
FieldRef StructureModel::FieldRefOf(Id node) const { return RowOf(node).field(*this, node); }

// Hands the question to the member's own model with the inner id; a member without a model has no
// field.
FieldRef Node<NodeKind::InMember>::FieldOf(const M& m, Id node) {
    Id in;
    const M::OpenMember open = m.InnerOf(node, in);
    return open.model ? open.model->FieldRefOf(in) : FieldRef{};
}

void StructureModel::TellLabel(Id node, TextSink& sink) const { RowOf(node).label(*this, node, sink); }
void StructureModel::TellValue(Id node, TextSink& sink) const { RowOf(node).value(*this, node, sink); }

void StructureModel::AppendValue(Id node, std::string& out) const {
    TextSink sink(*this, out, TextForm::Value);
    RowOf(node).value(*this, node, sink);
}

// ---- Bytes to structure and links ---------------------------------------------------------

Id StructureModel::SymbolNode(std::uint32_t record) const {
    // Here and in the next two functions, kRoot is the answer for a target that does not exist.
    return record < symbols_ ? Make(NodeKind::Symbol, 0, record) : kRoot;
}

Id StructureModel::SectionNode(std::int64_t number) const {
    // Section numbers start at 1 and nodes at 0, so number 1 gives index 0. The special numbers 0
    // and below, and those past the sections shown, have no node.
    return number > 0 && number <= sections_ ? Make(NodeKind::Section, static_cast<std::uint64_t>(number - 1)) : kRoot;
}

Id StructureModel::StringNode(std::uint64_t tableOffset) const {
    if (!stringTableLength_ || tableOffset < StringTableHeader::kSize || tableOffset >= stringTableLength_)
        return kRoot;
    const std::uint64_t at = stringTable_ + tableOffset;
    // strings_ holds file offsets, hence the sum above. The last start at or before the offset
    // wins, so a reference into the middle of a string finds the string around it: with starts at
    // table offsets 4, 7 and 8, offset 5 gives string 0.
    const auto it = std::upper_bound(strings_.begin(), strings_.end(), at);
    if (it == strings_.begin()) return kRoot;
    return Make(NodeKind::String, 0, static_cast<std::uint64_t>(it - strings_.begin() - 1));
}

Id StructureModel::NodeAt(std::uint32_t offset) const {
    if (offset >= File().size()) return kRoot;
    // The latest-starting claim that holds the byte; overlapping claims are rare, and reach
    // says when no earlier claim can hold it.
    auto it = std::upper_bound(claims_.begin(), claims_.end(), offset,
                               [](std::uint32_t o, const ClaimedRange& c) { return o < c.first; });
    const ClaimedRange* hit = nullptr;
    // With claims 0-20, 20-100, 60-80 and 120-150, byte 90 starts at 60-80, which does not hold it
    // but has reach 100, so the walk goes on and finds 20-100. Byte 110 stops at 60-80 at once,
    // since reach 100 means that no earlier claim gets that far, and goes to the gaps.
    while (it != claims_.begin()) {
        --it;
        if (it->reach <= offset) break;
        if (offset < std::uint64_t{it->first} + it->length) {
            hit = &*it;
            break;
        }
    }
    if (!hit) {
        // The gaps were added in ascending order by SortClaims, so the last one that starts at or
        // before the byte is taken.
        const auto u = std::upper_bound(unclaimed_.begin(), unclaimed_.end(), offset,
                                        [](std::uint32_t o, const platform::ByteRange& r) { return o < r.first; });
        if (u == unclaimed_.begin()) return kRoot;
        return Make(NodeKind::Unclaimed, 0, static_cast<std::uint64_t>(u - unclaimed_.begin() - 1));
    }
    // The node that claims the range, then the deepest below it that holds the byte.
    const Id claimer = Make(kClaimKinds[hit->what], hit->index);
    return RowOf(claimer).at(*this, claimer, offset);
}
