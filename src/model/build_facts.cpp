/*
 * Reduces one object file to the facts that matter when it is linked with others, then compares
 * those facts across a set of members. ReadBuildFacts chooses a header layout by object kind;
 * plain and big-obj files go on to TablesOf, whose clamped counts bound the directive and symbol
 * readers, while the other kinds return from their header alone. CompareMembers never touches the
 * files: it reads the collected facts in member order, so that order decides which member a
 * disagreement refers back to. Directive texts can be views into the object's bytes, which
 * therefore have to outlive the facts.
 */
#include "model/build_facts.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "model/decode.h"
#include "model/records.h"

namespace {

constexpr std::string_view kImportPrefix = "__imp_";

// The start is clamped first, since otherwise size - first could wrap. In a 10-byte file, first 8
// and length 5 give the last 2 bytes, and first 12 gives an empty view.
std::string_view Chars(std::span<const unsigned char> bytes, std::uint64_t first, std::uint64_t length) {
    first = std::min<std::uint64_t>(first, bytes.size());
    length = std::min<std::uint64_t>(length, bytes.size() - first);
    return {reinterpret_cast<const char*>(bytes.data() + first), static_cast<std::size_t>(length)};
}

std::string_view UpToZero(std::string_view s) { return s.substr(0, s.find('\0')); }

// Values above 32 bits are held at 0xFFFFFFFF instead of wrapping to a small offset that would
// point at unrelated bytes.
platform::ByteRange RangeOf(std::uint64_t first, std::uint64_t length) {
    return {static_cast<std::uint32_t>(std::min<std::uint64_t>(first, 0xFFFFFFFFu)),
            static_cast<std::uint32_t>(std::min<std::uint64_t>(length, 0xFFFFFFFFu))};
}

// A part of a directive's unquoted text as a view into the section where the same bytes are
// there (quotes around a whole argument leave its parts whole), else a copy.
DirectiveText Keep(std::string_view part, std::string_view raw) {
    // Only the characters have to agree, and the first equal run in raw is taken, which may lie
    // before the part itself. The view's position therefore says nothing reliable; callers record
    // the directive's range separately.
    const std::size_t at = raw.find(part);
    if (at != std::string_view::npos) return DirectiveText(raw.substr(at, part.size()));
    return DirectiveText(std::string(part));
}

// The tables of a plain or big-obj object, as far as the file holds them.
struct Tables {
    std::span<const unsigned char> file;
    bool big;
    std::uint64_t headerSize, sections, symbolTable, symbols, symbolSize;
    std::uint64_t stringTable, stringTableEnd;  // the table's size field; its end inside the file

    std::string_view TableString(std::uint64_t offset) const {
        // Offsets count from the table's size field, so the smallest ones would land in that field
        // and are refused. With no table stringTableEnd is 0, which refuses every offset.
        if (offset < StringTableHeader::kSize || stringTable + offset >= stringTableEnd) return {};
        return UpToZero(Chars(file, stringTable + offset, stringTableEnd - stringTable - offset));
    }
    std::string_view SectionName(std::uint64_t s) const {
        const SectionHeaderView h(file, headerSize + s * SectionHeaderRecord::kSize);
        const SectionNameRef ref = ParseSectionName(h.Name());
        // A reference that is not valid falls back to the field's own characters, so the section
        // still has a name to show.
        if (ref.inStringTable && ref.valid) return TableString(ref.offset);
        return UpToZero(h.Name());
    }
    std::string_view SymbolName(const SymbolView& symbol) const {
        if (symbol.HasLongName()) return TableString(symbol.LongNameOffset());
        return UpToZero(symbol.ShortName());
    }
};

Tables TablesOf(std::span<const unsigned char> file, bool big) {
    Tables t{file, big, 0, 0, 0, 0, SymbolView::Size(big), 0, 0};
    std::uint64_t sections, symbols;
    if (big) {
        const BigObjHeaderView h(file, 0);
        t.headerSize = BigObjHeader::kSize;
        sections = h.NumberOfSections();
        t.symbolTable = h.PointerToSymbolTable();
        symbols = h.NumberOfSymbols();
    } else {
        const FileHeaderView h(file, 0);
        t.headerSize = FileHeader::kSize;
        sections = h.NumberOfSections();
        t.symbolTable = h.PointerToSymbolTable();
        symbols = h.NumberOfSymbols();
    }
    const std::uint64_t length = file.size();
    // Only whole records inside the file count. With a 20-byte header and 40-byte records, a
    // 100-byte file has room for (100 - 20) / 40 = 2 sections, even if the header claims 5.
    t.sections = std::min(sections, length > t.headerSize ? (length - t.headerSize) / SectionHeaderRecord::kSize : 0);
    t.symbols = std::min(symbols, length > t.symbolTable ? (length - t.symbolTable) / t.symbolSize : 0);
    if (t.symbolTable != 0) {
        // Uses the symbol count from the header, not the clamped t.symbols, because the string
        // table follows the full symbol table. If its size field does not fit in the file,
        // stringTableEnd stays 0 and long names come back empty.
        t.stringTable = t.symbolTable + symbols * t.symbolSize;
        const StringTableHeaderView table(file, t.stringTable);
        if (table.Fits(StringTableHeader::kSize)) t.stringTableEnd = std::min(t.stringTable + table.Size(), length);
    }
    return t;
}

void ReadDirectives(const Tables& t, BuildFacts& facts) {
    // Does not stop at the first match: an object may have several sections of this name, and all
    // their directives are collected in file order.
    for (std::uint64_t s = 0; s < t.sections; ++s) {
        const SectionHeaderView h(t.file, t.headerSize + s * SectionHeaderRecord::kSize);
        // The linker finds the section by its name alone.
        if (!h.HasRawData() || t.SectionName(s) != ".drectve") continue;
        const std::uint64_t first = std::min<std::uint64_t>(h.PointerToRawData(), t.file.size());
        const std::string_view data = Chars(t.file, first, h.SizeOfRawData());
        for (const DirectiveExtent extent : DirectiveExtents(data)) {
            const Directive d = ReadDirective(data, extent);
            if (d.kind != DirectiveKind::DefaultLib && d.kind != DirectiveKind::FailIfMismatch) continue;
            const std::string_view raw = data.substr(extent.first, extent.length);
            // Extents are relative to the section's data, so its start is added: an extent at 16
            // in a section at 300 lies at 316 in the file. The range covers the whole directive,
            // not only its argument.
            const platform::ByteRange at = RangeOf(first + extent.first, extent.length);
            // Invalid mismatch pairs are stored too, with their flag, so that CompareMembers can
            // report them.
            if (d.kind == DirectiveKind::DefaultLib) facts.defaultLibs.push_back({Keep(d.Argument(), raw), at});
            else
                facts.mismatchPairs.push_back({Keep(d.Key(), raw), Keep(d.Value(), raw), at, d.validPair});
        }
    }
}

void ReadSymbols(const Tables& t, BuildFacts& facts) {
    const std::uint64_t valueAt = SymbolRecord::kFields[SymbolRecord::Value].offset;
    for (std::uint64_t i = 0; i < t.symbols;) {
        const SymbolView symbol(t.file, t.symbolTable + i * t.symbolSize, t.big);
        const std::int32_t section = symbol.SectionNumber();
        const auto storageClass = symbol.StorageClass();
        // Section -1 marks an absolute symbol, whose Value is a plain number and not an address.
        // Only such symbols can carry the feature flags or the compiler id.
        if (section == -1 && (storageClass == kSymClassStatic || storageClass == kSymClassExternal)) {
            const std::string_view name = t.SymbolName(symbol);
            const ValueKind kind = SymbolValueKind(name, section);
            const platform::ByteRange at = RangeOf(symbol.Offset() + valueAt, 4);
            // The comma keeps value and range together in one unbraced branch. If a name occurs
            // twice, the later symbol replaces both.
            if (kind == ValueKind::Feat00Flags) facts.feat00 = symbol.Value(), facts.feat00At = at;
            else if (kind == ValueKind::CompilerId)
                facts.compId = symbol.Value(), facts.compIdAt = at;
        }
        // Section 0 with Value 0 is a mere reference to another object's symbol and is left out.
        // Weak externals are taken below whatever their section and value.
        const bool defined = section != 0 || symbol.Value() != 0;  // a common symbol has a size
        if ((storageClass == kSymClassExternal && defined) || storageClass == kSymClassWeakExternal)
            facts.externals.push_back({t.SymbolName(symbol)});
        // Auxiliary records share the table but have another layout, so they are stepped over: a
        // symbol at index 4 with 2 of them is followed by the one at 7. A count that leads past
        // the table just ends the loop.
        i += 1 + symbol.NumberOfAuxSymbols();
    }
}

}  // namespace

// Compares without building the joined string. For a prefixed "foo" the full name must have 6 + 3
// = 9 characters, begin with the prefix and end in "foo".
bool ExternalName::operator==(std::string_view full) const {
    if (!prefixed) return name == full;
    return full.size() == kImportPrefix.size() + name.size() && full.substr(0, kImportPrefix.size()) == kImportPrefix &&
           full.substr(kImportPrefix.size()) == name;
}

BuildFacts ReadBuildFacts(std::span<const unsigned char> object) {
    BuildFacts facts;
    facts.size = object.size();
    const ObjectKind kind = ObjectKindOf(object);
    // The anonymous headers have their machine at the same place.
    const RecordField& anonymousMachine = BigObjHeader::kFields[BigObjHeader::Machine];
    // Set before the kind is examined, so the early returns below carry this range too; the plain
    // object case replaces it with its own.
    facts.machineAt = RangeOf(anonymousMachine.offset, anonymousMachine.size);
    switch (kind) {
    case ObjectKind::Coff: {
        // A plain object has no signature of its own, so data that LookalikeOf recognises as
        // something else is left with only size and machineAt set.
        if (object.size() < FileHeader::kSize || LookalikeOf(object) != Lookalike::None) return facts;
        facts.kind = BuildKind::Object;
        const RecordField& machine = FileHeader::kFields[FileHeader::Machine];
        facts.machineAt = RangeOf(machine.offset, machine.size);
        facts.machine = static_cast<std::uint16_t>(FileHeaderView(object, 0).Machine());
        break;
    }
    case ObjectKind::BigObj:
        if (object.size() < BigObjHeader::kSize) return facts;
        facts.kind = BuildKind::BigObj;
        facts.machine = static_cast<std::uint16_t>(BigObjHeaderView(object, 0).Machine());
        break;
    case ObjectKind::Import: {
        if (object.size() < ImportHeader::kSize) return facts;
        facts.kind = BuildKind::ShortImport;
        const ImportHeaderView header(object, 0);
        facts.machine = static_cast<std::uint16_t>(header.Machine());
        // The symbol name is the first of the zero-terminated strings after the header, so the cut
        // at the first zero leaves out the ones behind it.
        const std::string_view name = UpToZero(Chars(object, ImportHeader::kSize, header.SizeOfData()));
        facts.externals.push_back({name, true});
        // The type is in bits 0-1 of its word: DATA (1) has no thunk of that name.
        if ((header.Type() & 3) != 1) facts.externals.push_back({name});
        // A short import has no section or symbol tables, so the readers at the end must not run
        // on it.
        return facts;
    }
    case ObjectKind::ClGl:
    case ObjectKind::OtherAnonymous:
        if (object.size() < AnonymousHeader::kSize) return facts;
        facts.kind = kind == ObjectKind::ClGl ? BuildKind::LinkTimeCode : BuildKind::Anonymous;
        // The size test covers only AnonymousHeader, so nothing but the machine may be read
        // through the big-obj view here.
        facts.machine = static_cast<std::uint16_t>(BigObjHeaderView(object, 0).Machine());
        return facts;
    }
    const Tables tables = TablesOf(object, kind == ObjectKind::BigObj);
    ReadDirectives(tables, facts);
    ReadSymbols(tables, facts);
    return facts;
}

// Every facts pointer must be non-null. Results are grouped by member in input order, and for each
// member they follow the order of the checks in the loop.
std::vector<Disagreement> CompareMembers(std::span<const MemberFacts> members) {
    std::vector<Disagreement> out;
    const auto n = static_cast<std::uint32_t>(members.size());
    // The value each key holds now, and who gave it.
    struct Holder {
        std::string_view value;
        std::uint32_t member;
        platform::ByteRange at;
    };
    std::unordered_map<std::string_view, Holder> mustMatch;
    std::unordered_map<std::string_view, std::uint32_t> names;
    std::optional<std::uint32_t> firstMachine, firstGuarded;
    // A pass of its own, so that unguarded members standing before the first guarded one are
    // reported as well: with 0 unguarded and 1 guarded, member 0 is reported against 1.
    for (std::uint32_t i = 0; i < n; ++i) {
        const BuildFacts& f = *members[i].facts;
        if (f.HasTables() && f.GuardCf() && !firstGuarded) firstGuarded = i;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        const BuildFacts& f = *members[i].facts;
        // The map keeps the first holder of a name, so a third copy refers to the first and not to
        // the second.
        if (const auto [it, fresh] = names.try_emplace(members[i].name, i); !fresh)
            out.push_back({DisagreementKind::DuplicateName, i, it->second, {}, {}, {}});
        // Machine 0 names no processor, so it neither becomes the reference nor is compared. The
        // others are compared with the first known machine: for A, B, A only the middle member is
        // reported.
        if (f.kind != BuildKind::NotObject && f.machine != 0) {
            if (!firstMachine) firstMachine = i;
            else if (const BuildFacts& first = *members[*firstMachine].facts; first.machine != f.machine)
                out.push_back({DisagreementKind::MachineDiffers, i, *firstMachine, f.machineAt, first.machineAt, {}});
        }
        if (f.kind == BuildKind::LinkTimeCode)
            out.push_back({DisagreementKind::LinkTimeCodeGeneration, i, i, RangeOf(0, AnonymousHeader::kSize), {}, {}});
        // A member without the flags symbol counts as unguarded and gets an empty range, since
        // there is no field to point at.
        if (firstGuarded && f.HasTables() && !f.GuardCf()) {
            const BuildFacts& guarded = *members[*firstGuarded].facts;
            out.push_back({DisagreementKind::GuardCfMissing,
                           i,
                           *firstGuarded,
                           f.feat00 ? f.feat00At : platform::ByteRange{},
                           guarded.feat00At,
                           {}});
        }
        for (const MismatchFact& pair : f.mismatchPairs) {
            // An invalid pair is reported against its own member and skipped, so it never becomes
            // the value that later members are compared with.
            if (!pair.valid) {
                out.push_back({DisagreementKind::BadFailIfMismatch, i, i, pair.at, {}, pair.key.View()});
                continue;
            }
            const auto [it, fresh] = mustMatch.try_emplace(pair.key.View(), Holder{pair.value.View(), i, pair.at});
            if (!fresh && it->second.value != pair.value.View())
                out.push_back(
                    {DisagreementKind::FailIfMismatch, i, it->second.member, pair.at, it->second.at, pair.key.View()});
            // The newest value replaces the old one even after a mismatch, so each pair is
            // compared with the one before it. The values 1, 2, 2, 1 give two reports, at the
            // second and the fourth, and not one for every value that differs from the first.
            it->second = {pair.value.View(), i, pair.at};
        }
    }
    return out;
}
