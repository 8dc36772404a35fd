// The structure of a whole object file as a tree made on demand from its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/archive.h"
#include "model/build_facts.h"
#include "model/directives.h"
#include "model/records.h"
#include "platform/file.h"
#include "platform/tree_source.h"
#include "platform/types.h"
#include "tree/node_kind.h"

// The tree of an object file, derived from the file's bytes whenever a node is asked for. What
// is kept per record is a few bytes at most (the index of each primary symbol record, the start
// of each string, the sections that have contents); labels, values and field nodes are not
// stored. The model shares the bytes it reads, which must not change.
//
// For a plain COFF object the first three top-level nodes are "COFF Header", "Section Table" and
// "Symbol Table" with the field nodes of the three field tables. The section table shows
// min(NumberOfSections, max(256, (file length - header) / 40)) records and the symbol table
// min(NumberOfSymbols, max(256, (file length - PointerToSymbolTable) / record size)); bytes a
// record does not have in the file read as zero. Then, each only when it has children: "Section
// Data", "String Table", "Unclaimed Bytes" and "Problems". Big-obj files have "Big-Obj Header"
// first and 20-byte records; a short import object has "Import Header" and "Import Data"; any
// other header with the anonymous signature has "Anonymous Object Header" and a problem.
// "Section Data", "Unclaimed Bytes" and "Problems" claim no bytes themselves (their children lie
// apart): each has length 0 at its first child's offset.
//
// Each kind of node is one row of the table in structure_rows.h: its parent, children, range,
// label and value pieces and link. This class holds what the rows read.
struct FieldRef;
class TextSink;

class StructureModel final : public platform::TreeSource {
public:
    explicit StructureModel(platform::SharedBytes file);

    std::uint32_t ChildCount(Id node) const override;
    Id Child(Id parent, std::uint32_t row) const override;
    Id Parent(Id node) const override;
    std::uint32_t Row(Id node) const override;
    // Names from the file in it are read as UTF-8 where they are valid UTF-8, as code page 936
    // otherwise; other bytes from the file as code page 936.
    std::string Label(Id node) const override;
    std::string Value(Id node) const override;  // printable: file text in it is escaped like labels
    platform::ByteRange Range(Id node) const override;

    // The label as the file's bytes give it, or the fixed English label.
    std::string RawLabel(Id node) const;
    // The deepest node whose range holds the byte (problems aside); kRoot when none does.
    Id NodeAt(std::uint32_t offset) const;
    // The structure a node's value names (a relocation's target symbol, a symbol's section, an
    // associated section, a weak external's target, a name's string-table entry, where a pointer
    // field points); kRoot when none.
    Id LinkTarget(Id node) const;
    // What a field node shows: its field of the record's description (its name, size and kind);
    // nullptr for a node that is no field.
    const RecordField* FieldOf(Id node) const;
    // What a node is as data: a field's FieldTypeName ("u32", "text", ...), else "record",
    // "table", "group", "data", "string" or "problem" (NodeType).
    std::string_view TypeName(Id node) const;
    // The number a field node holds, read as its type says (the bytes the file lacks as zero, as
    // its value reads them); none for a node that holds no number.
    std::optional<std::int64_t> RawNumber(Id node) const;
    // The ranges of the "Unclaimed Bytes" children, in file order.
    const std::vector<platform::ByteRange>& UnclaimedRanges() const { return unclaimed_; }
    std::size_t ProblemCount() const { return problems_.size(); }
    // What the file looks like where it is surely no object ("不是 COFF 对象文件：ELF 文件", its
    // problem's text); "" otherwise.
    std::string_view NotCoffNote() const;
    ObjectKind Kind() const { return kind_; }
    // Section headers and symbol records: as the header announces them, and as shown.
    std::uint32_t AnnouncedSections() const { return numberOfSections_; }
    std::uint32_t AnnouncedSymbols() const { return numberOfSymbols_; }
    std::uint32_t SectionCount() const { return sections_; }
    std::uint32_t SymbolRecordCount() const { return symbols_; }
    std::span<const unsigned char> Bytes() const { return file_.span(); }

    // An ar archive (a library) reads as its signature, its linker members, its longnames
    // member and its "Members", each member's header and then, for an object, the object's own
    // tree as it reads alone (its model made when first asked for, ranges in archive offsets).
    bool IsArchive() const { return archive_ != nullptr; }
    const Archive* ArchiveParts() const;
    // The member a node lies in (its header, data or tree); none for a node of no member.
    std::optional<std::uint32_t> MemberOf(Id node) const;
    // A member's node under "Members" (or its linker or longnames member's node); kRoot for none.
    Id MemberNode(std::uint32_t member) const;
    // The model of a member's own tree and where the member's data starts (its offsets are
    // relative to that); null for a member without one.
    std::shared_ptr<const StructureModel> MemberTree(std::uint32_t member, std::uint64_t& data) const {
        const OpenMember open = MemberModel(member);
        data = open.data;
        return open.model;
    }
    // The same made for this thread alone, outside the models kept for all: what this thread asks
    // of the member next is answered from it (a walk over many members on several threads, each
    // making and letting go of its own; ForgetMemberOnThisThread lets the last go).
    std::shared_ptr<const StructureModel> MemberTreeOnThisThread(std::uint32_t member, std::uint64_t& data) const {
        const OpenMember open = MemberModelOnThisThread(member);
        data = open.data;
        return open.model;
    }

    // Each node in display order (a node, then its children), with its depth (0 at the top).
    template <class Visit>
    void Walk(Visit&& visit) const;

    // Where a name's text lies: in the string table at tableOffset, or in place.
    struct NameRef {
        std::string_view inPlace;
        bool inTable = false;
        std::uint64_t tableOffset = 0;
    };

    using NodeKind = ::NodeKind;
    static NodeKind KindOf(Id node) { return node_id::KindOf(node); }

    // Appends the raw label, the label as the dump writes it (Label with control characters and
    // bytes that are no character as "\xNN", a backslash as "\\") or the value of a node to out.
    void AppendRawLabel(Id node, std::string& out) const;
    void AppendEscapedLabel(Id node, std::string& out) const;
    void AppendValue(Id node, std::string& out) const;

private:
    // The parts of an archive, and the models of the members opened so far.
    struct ArchiveState;
    // A member's model and how its ids pack into the archive's; model is null for no member
    // with an object tree.
    struct OpenMember {
        std::shared_ptr<const StructureModel> model;
        member_id::Widths widths;
        std::uint64_t data = 0;  // where the member's data starts in the archive
        std::uint32_t member = 0;
    };
    OpenMember MemberModel(std::uint32_t member) const;
    OpenMember CachedMemberModel(std::uint32_t member) const;
    OpenMember MakeMemberModel(std::uint32_t member) const;
    // A member's model made for this thread alone, kept out of the models kept for all: what this
    // thread asks of the member next is answered from it (a look over many members by several
    // threads, whose models each thread makes and lets go itself).
    OpenMember MemberModelOnThisThread(std::uint32_t member) const;
    struct LastMember;
    static LastMember& LastOnThisThread();

public:
    // Lets go of the member model this thread made for itself (MemberModelOnThisThread).
    static void ForgetMemberOnThisThread();

private:
    // The member's model and the id of a node of its tree in it.
    OpenMember InnerOf(Id node, Id& inner) const;
    // The archive's id of a node of a member's tree (the member's node for the inner root).
    Id Outer(const OpenMember& open, Id inner) const;
    bool MemberHasTree(std::uint32_t member) const;
    struct MembersSummaryState;
    const MembersSummaryState& MembersSummaryOf() const;
    void ReadArchiveParts();
    // The bits this model's ids use for section and record indexes (what a member's ids need).
    member_id::Widths IdWidths() const;
    // A node's texts told to a sink of this model.
    void TellLabel(Id node, TextSink& sink) const;
    void TellValue(Id node, TextSink& sink) const;
    // The deepest node at or below node that holds the byte, as node's row tells it.
    Id RowAt(Id node, std::uint64_t offset) const;
    FieldRef FieldRefOf(Id node) const;

    template <NodeKind>
    friend struct Node;
    friend struct Rows;
    friend struct ArchiveRows;
    friend struct SummaryRows;
    friend class TextSink;
    friend class StructureMatcher;
    friend class ArchiveMatcher;

    // What is wrong with a file, by code (its message is the Problem row's).
    enum ProblemCode : std::uint8_t {
        kOptionalHeader,
        kSectionTablePastEnd,
        kSectionCountTooLarge,
        kSymbolTablePastEnd,
        kSymbolCountTooLarge,
        kStringTablePastEnd,
        kSectionDataPastEnd,
        kRelocationsPastEnd,
        kLineNumbersPastEnd,
        kBadSectionNameOffset,
        kBadSymbolNameOffset,
        kBadSectionNumber,
        kBadRelocationSymbol,
        kAuxPastTable,
        kOverlap,
        kUnknownHeader,
        kRelocationCountInvalid,
        kImportDataPastEnd,
        kBadAssociatedSection,
        kHeaderPastEnd,
        kSymbolTablePointerPastEnd,
        kRelocationSymbolOnAux,
        kSymbolIndexPastTable,
        kSymbolIndexOnAux,
        kLineNumberSymbolPastTable,
        kLineNumberSymbolOnAux,
        kRelocationPastData,
        kRelocationOverflowFlag,
        kUnknownRelocationType,
        kImportNameUnterminated,
        kStringTableSizeTooSmall,
        kMalformedSectionName,
        kRecordsLeftOut,
        kNotCoffEmpty,
        kNotCoffElf,
        kNotCoffText,
        kNotCoffArchive,
        kNotCoffPe,
        kNotCoffBitcode,
        kCompilerDataPastEnd,
        kArchiveProblem,  // a is its ArchiveProblemKind
        kMoreProblems,
        kProblemCodeCount
    };
    // What a claimed range is.
    enum Claimed : std::uint8_t {
        kClaimHeader,
        kClaimSectionTable,
        kClaimSymbolTable,
        kClaimStringTable,
        kClaimRawData,
        kClaimRelocations,
        kClaimLineNumbers,
        kClaimImportData,
        kClaimCompilerData,
        kClaimSignature,
        kClaimMember,
        kClaimFirstLinker,
        kClaimSecondLinker,
        kClaimLongnames,
        kClaimedCount
    };
    // The node that claims each kind of range (a section's part: of the claim's section); the
    // deepest node below it that holds a byte is its row's to say.
    static constexpr NodeKind kClaimKinds[kClaimedCount] = {
        NodeKind::Header,
        NodeKind::SectionTable,
        NodeKind::SymbolTable,
        NodeKind::StringTable,
        NodeKind::RawData,
        NodeKind::Relocations,
        NodeKind::LineNumbers,
        NodeKind::ImportData,
        NodeKind::CompilerData,
        NodeKind::ArchiveSignature,
        NodeKind::Member,
        NodeKind::FirstLinkerMember,
        NodeKind::SecondLinkerMember,
        NodeKind::LongnamesMember,
    };
    static_assert(kClaimKinds[kClaimedCount - 1] != NodeKind::Root, "a kind of claim without its node");
    // One thing wrong with the file: its code (the message), the bytes concerned and up to two
    // numbers for the detail in its value.
    struct Problem {
        platform::ByteRange range;
        std::uint8_t code;
        std::uint32_t a, b;
    };
    // A range of the file that a structure takes (clipped to the file), for the unclaimed bytes,
    // the overlaps and NodeAt; reach is the furthest end of it and every claim before it.
    struct ClaimedRange {
        std::uint32_t first, length;
        std::uint32_t reach;  // claims end inside the file, which is below 2 GiB
        std::uint32_t what : 4;
        std::uint32_t index : 28;  // the section's, where it is a section's
    };

    // The records, read in place.
    std::span<const unsigned char> File() const { return file_.span(); }
    bool BigObj() const { return kind_ == ObjectKind::BigObj; }
    RecordView Header() const { return {File(), 0}; }
    std::span<const RecordField> HeaderFields() const;
    SectionHeaderView Section(std::uint32_t section) const { return {File(), SectionOffset(section)}; }
    SymbolView Symbol(std::uint32_t record) const { return {File(), SymbolOffset(record), BigObj()}; }
    std::span<const RecordField> SymbolFields() const { return SymbolView::Fields(BigObj()); }
    RelocationRecordView Relocation(std::uint32_t section, std::uint32_t index) const;
    LineNumberFunctionView LineNumber(std::uint32_t section, std::uint32_t index) const;
    std::uint64_t SectionOffset(std::uint32_t section) const {
        return headerSize_ + std::uint64_t{section} * SectionHeaderRecord::kSize;
    }
    std::uint64_t SymbolOffset(std::uint32_t record) const {
        return symbolTable_ + std::uint64_t{record} * symbolSize_;
    }

    std::int32_t SectionNumberOf(std::uint32_t record) const { return Symbol(record).SectionNumber(); }
    std::uint32_t SymbolOwner(std::uint32_t record) const;
    bool IsPrimary(std::uint32_t record) const { return SymbolOwner(record) == record; }
    // The count the record announces, as far as the table goes: how the primaries were found.
    std::uint32_t AuxCount(std::uint32_t primary) const {
        return std::min<std::uint32_t>(Symbol(primary).NumberOfAuxSymbols(), symbols_ - primary - 1);
    }
    bool HasRawData(std::uint32_t section) const;
    bool IsDataSection(std::uint32_t section) const;
    // The records shown: those the file holds, within the budget of all tables (recordsShown_).
    std::uint32_t RelocationCount(std::uint32_t section) const;    // a count record included
    std::uint32_t RelocationRecords(std::uint32_t section) const;  // those the file holds
    // Whether the first relocation record shown is the count of an overflowing table.
    bool CountRecordFirst(std::uint32_t section) const {
        return Section(section).RelocationsOverflow() && RelocationCount(section) != 0;
    }
    std::uint32_t LineNumberCount(std::uint32_t section) const;
    std::uint32_t LineNumberRecords(std::uint32_t section) const;
    AuxKind AuxOf(std::uint32_t record) const;  // None for a primary record
    std::string_view NameText(const NameRef& name) const {
        bool valid;
        return name.inTable ? StringAt(name.tableOffset, valid) : name.inPlace;
    }
    // A section's name and a symbol's, from the string table where they are there.
    NameRef SectionNameOf(std::uint32_t section) const;
    NameRef SymbolNameOf(std::uint32_t record) const;
    std::string_view SectionNameView(std::uint32_t section) const { return NameText(SectionNameOf(section)); }
    std::string_view SymbolNameView(std::uint32_t record) const { return NameText(SymbolNameOf(record)); }
    std::string_view StringAt(std::uint64_t offset, bool& valid) const;
    // The bytes of an 8-byte name field up to its first zero, as far as the file holds them.
    std::string_view ShortNameAt(std::uint64_t offset) const;
    // The directives of a ".drectve" section's contents (the linker finds the section by its
    // name), split when first asked for; none for any other section.
    std::span<const DirectiveExtent> DirectivesOf(std::uint32_t section) const;
    mutable std::once_flag directivesSplit_;
    mutable std::vector<std::pair<std::uint32_t, std::vector<DirectiveExtent>>> directives_;
    Id SymbolNode(std::uint32_t record) const;
    Id SectionNode(std::int64_t number) const;
    Id StringNode(std::uint64_t tableOffset) const;
    void FindProblems();
    void SortClaims();  // then the bytes no claim holds and the overlaps
    void AddClaim(std::uint64_t first, std::uint64_t length, std::uint8_t what, std::uint32_t index);
    void AddProblem(std::uint8_t code, std::uint64_t first, std::uint64_t length, std::uint32_t a = 0,
                    std::uint32_t b = 0);

    platform::SharedBytes file_;
    ObjectKind kind_ = ObjectKind::Coff;
    std::uint32_t headerSize_ = FileHeader::kSize;
    std::uint32_t symbolSize_ = SymbolRecord::kSize;
    std::uint32_t numberOfSections_ = 0;   // as the header announces
    std::uint32_t numberOfSymbols_ = 0;
    std::uint32_t symbolTable_ = 0;
    std::uint16_t machine_ = 0;
    std::uint32_t sections_ = 0;           // records shown
    std::uint32_t symbols_ = 0;
    std::vector<std::uint32_t> primaries_;     // index of each primary symbol record, ascending
    // A bit per record, set for an auxiliary one, and how many bits are set before each word:
    // a record's owner and a primary record's row need no search.
    std::vector<std::uint64_t> auxiliary_;
    std::vector<std::uint32_t> auxBefore_;
    bool IsAuxiliary(std::uint32_t record) const { return auxiliary_[record / 64] >> (record % 64) & 1; }
    std::vector<std::uint32_t> dataSections_;  // sections with contents, relocations or line numbers
    // Section headers may share or overlap their relocation and line-number tables: all tables
    // of a kind together show at most as many records as the file can hold, in section order.
    // The section where that ran out shows what was left of it, those after it nothing.
    struct TableBudget {
        std::uint32_t cut = 0xFFFFFFFF, shownAtCut = 0;
        std::uint64_t leftOut = 0;
        std::uint32_t Shown(std::uint32_t section, std::uint32_t records) const {
            return section < cut ? records : section == cut ? shownAtCut : 0;
        }
    };
    TableBudget relocationBudget_, lineNumberBudget_;
    void BudgetTables();
    std::uint64_t stringTable_ = 0;            // offset of the size field
    std::uint32_t stringTableLength_ = 0;      // 0: no string table in the file
    std::vector<std::uint32_t> strings_;       // file offset of each string
    std::vector<NodeKind> tops_;
    std::vector<platform::ByteRange> unclaimed_;
    std::vector<Problem> problems_;
    std::uint64_t problemsLeftOut_ = 0;        // past the most that are listed
    std::uint8_t notCoff_ = kProblemCodeCount;  // the problem that says what the file is instead
    std::vector<ClaimedRange> claims_;         // every claimed range, by first offset

    // A bit per byte of the string table for the names that start there: the name holds a byte
    // its texts show otherwise than as itself (a control character, a backslash, a byte from 0x80
    // on); it may be decorated (its first bytes are, for MayDemangle). Made when first asked for: what
    // the filter needs of every name, whatever its text.
    struct TableBytes {
        std::vector<std::uint64_t> unusual, decorated;
    };
    const TableBytes& StringTableBytes() const;
    mutable std::once_flag tableBytesMade_;
    mutable TableBytes tableBytes_;
    // What a name of the file demangles to (Demangle), made once for each distinct name: a filter
    // looks at every decorated name, many records share one, and demangling is slow. The text
    // lives as long as the model.
    std::string_view DemangledText(std::string_view name) const;
    // The record that a name of no symbol record (an import object's) stands for in the pieces.
    static constexpr std::uint32_t kNoRecord = 0xFFFFFFFF;
    mutable std::mutex demangledLock_;
    mutable std::unordered_map<std::string_view, std::string> demangled_;
    std::unique_ptr<ArchiveState> archive_;
    // Which model this is, told apart from every other made in the process (a thread's memo of
    // the member it asked for last names it so).
    std::uint64_t serial_ = 0;
};

struct StructureModel::MembersSummaryState {
    std::vector<BuildFacts> facts;  // by row under "Members"; their externals, once compared, let go
    // A disagreement of members (their rows under "Members"), or of the symbol map with a member:
    // the map names a symbol its member does not define (mapNamesIt), or a member defines an
    // external the map does not name.
    struct Finding {
        Disagreement what;
        std::string symbol;
        bool mapNamesIt = false;
        bool MapFinding() const { return !symbol.empty(); }
    };
    std::vector<Finding> findings;
};

struct StructureModel::ArchiveState {
    ::Archive archive;
    std::vector<std::uint32_t> listed;     // the members under "Members", in file order
    std::vector<std::uint32_t> rowOf;      // each member's row there
    std::vector<std::uint64_t> longnames;  // where each name of the longnames member starts
    unsigned memberBits = 1;
    // The member models made so far, the most recently used kept: an archive may hold 100,000.
    static constexpr std::size_t kOpenMembers = 256;
    mutable std::mutex lock;
    // The openSlots go round as a clock: a member used since the hand last passed it stays.
    struct Slot {
        OpenMember open;
        bool used = false;
    };
    mutable std::vector<Slot> openSlots;
    mutable std::unordered_map<std::uint32_t, std::size_t> slotOf;
    mutable std::size_t hand = 0;
    // What each listed member was built with and where they disagree: read from every member's
    // bytes the first time the summary is asked for, not at the start.
    mutable std::once_flag summaryMade;
    mutable std::unique_ptr<MembersSummaryState> summary;
    // The (member, inner id) pairs of members whose ids do not pack.
    mutable std::vector<std::pair<std::uint32_t, Id>> listedIds;
    mutable std::map<std::pair<std::uint32_t, Id>, std::uint64_t> listedIndex;
};

template <class Visit>
void StructureModel::Walk(Visit&& visit) const {
    struct Frame {
        Id id;
        std::uint32_t next, count;
    };
    std::vector<Frame> stack;
    stack.push_back({kRoot, 0, ChildCount(kRoot)});
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.count) {
            stack.pop_back();
            continue;
        }
        const Id child = Child(top.id, top.next++);
        const int depth = static_cast<int>(stack.size()) - 1;
        visit(child, depth);
        const std::uint32_t n = ChildCount(child);
        if (n) stack.push_back({child, 0, n});
    }
}
