// The structure model's archive parts: what an ar archive's tree keeps, and the members' own
// models, made when first asked for and kept while they are used.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <string>
#include <unordered_set>

#include "model/decode.h"
#include "platform/runs.h"
#include "tree/structure_model.h"
#include "tree/structure_rows.h"

namespace {

using Id = platform::TreeSource::Id;

// How many bytes a problem of each kind concerns, from the offset it gives.
std::uint64_t ProblemLength(ArchiveProblemKind kind, std::uint64_t at, std::uint64_t fileSize) {
    // An offset at or past the end of the file leaves 0 here, so the subtraction cannot wrap. Each
    // length below is cut to this rest: a ten-byte field starting at 98 in a file of 100 bytes
    // gives 2.
    const std::uint64_t rest = at < fileSize ? fileSize - at : 0;
    switch (kind) {
    case ArchiveProblemKind::HeaderCut:
        return rest;
    // The mark that closes a member header is two bytes long.
    case ArchiveProblemKind::BadEnd:
        return std::min<std::uint64_t>(2, rest);
    // The header's Size field is ten characters wide, and both size problems point at its start.
    case ArchiveProblemKind::SizeNotANumber:
    case ArchiveProblemKind::SizePastEnd:
        return std::min<std::uint64_t>(10, rest);
    // Both name problems concern the header's 16-character Name field.
    case ArchiveProblemKind::LongnameOutOfRange:
    case ArchiveProblemKind::BsdNameTooLong:
        return std::min<std::uint64_t>(16, rest);
    case ArchiveProblemKind::SymbolCountTooLarge:
    case ArchiveProblemKind::OffsetNotAMember:
        return std::min<std::uint64_t>(4, rest);
    case ArchiveProblemKind::MemberIndexOutOfRange:
        return std::min<std::uint64_t>(2, rest);
    // A length of zero gives the problem a place without marking bytes there.
    case ArchiveProblemKind::SymbolNamesCut:
        return 0;
    }
    return 0;
}

}  // namespace

void StructureModel::ReadArchiveParts() {
    // One counter serves the whole process and is raised before use, so the first archive gets 1.
    // A thread's empty LastMember holds serial 0 and therefore matches no archive read here.
    static std::atomic<std::uint64_t> serials{0};
    serial_ = ++serials;
    archive_ = std::make_unique<ArchiveState>();
    ArchiveState& state = *archive_;
    state.archive = ReadArchive(File());
    const Archive& a = state.archive;
    // A member's number must fit the index of a node id, so members past kMaxIndex get no nodes.
    // The tables below are sized by this clipped count, which is why each stored member number is
    // tested against it first.
    const auto members = static_cast<std::uint32_t>(std::min<std::size_t>(a.members.size(), node_id::kMaxIndex));
    // Marks the linker and longnames members. They have top nodes of their own and must not turn
    // up a second time among the ordinary members.
    std::vector<bool> special(members);
    if (a.firstLinker && a.firstLinker->member < members) special[a.firstLinker->member] = true;
    if (a.secondLinker && a.secondLinker->member < members) special[a.secondLinker->member] = true;
    if (a.longnames && *a.longnames < members) special[*a.longnames] = true;
    // Special members keep row 0 too, the same as the first listed member. With "/", "//", a.obj
    // and b.obj, rowOf is {0, 0, 0, 1} and listed is {2, 3}, so a row must be checked against
    // listed before it is believed.
    state.rowOf.assign(members, 0);
    for (std::uint32_t i = 0; i < members; ++i) {
        if (special[i]) continue;
        state.rowOf[i] = static_cast<std::uint32_t>(state.listed.size());
        state.listed.push_back(i);
    }
    // The longnames member's names end at "/\n" (GNU) or a zero byte (MSVC).
    if (a.longnames && *a.longnames < members) {
        const ArchiveMember& m = a.members[*a.longnames];
        const std::span<const unsigned char> d = File().subspan(m.data, m.size);
        // Collects the archive offset at which each name starts. For "a.o/\nbb.o/\n" the starts
        // are data + 0 and data + 5; the slash and newline stay inside the name's bytes and are
        // taken off when it is shown.
        for (std::uint64_t p = 0; p < d.size() && state.longnames.size() < node_id::kMaxIndex;) {
            // An empty name is the padding after the last.
            if (d[p] != '\n' && d[p] != 0) state.longnames.push_back(m.data + p);
            while (p < d.size() && d[p] != '\n' && d[p] != 0) ++p;
            // Steps over the terminator. On an empty name the scan above does not move, so this
            // step alone keeps the loop going forward.
            ++p;
        }
    }
    // Enough bits for members + 1, which leaves a value above the last member's number free. With
    // 3 members the width is bit_width(4) = 3. InnerOf compares the member part with
    // member_id::Listed to recognise ids kept in listedIds.
    state.memberBits = static_cast<unsigned>(std::bit_width(std::uint64_t{members} + 1));

    // The optional kinds are added just when their part was found, because their row code
    // dereferences the matching optional without asking.
    tops_.push_back(NodeKind::ArchiveSignature);
    if (a.firstLinker) tops_.push_back(NodeKind::FirstLinkerMember);
    if (a.secondLinker) tops_.push_back(NodeKind::SecondLinkerMember);
    if (a.longnames) tops_.push_back(NodeKind::LongnamesMember);
    // Both nodes take their range from the first listed member, so neither may exist when the list
    // is empty.
    if (!state.listed.empty()) {
        tops_.push_back(NodeKind::Members);
        tops_.push_back(NodeKind::MembersSummary);
    }

    AddClaim(0, kArchiveSignatureSize, kClaimSignature, 0);
    for (std::uint32_t i = 0; i < members; ++i) {
        const ArchiveMember& m = a.members[i];
        // A member's claim takes in its padding byte: with padding at 167 the claim ends at 168.
        const std::uint64_t end = m.padding ? *m.padding + 1 : m.data + m.size;
        std::uint8_t what = kClaimMember;
        if (a.firstLinker && a.firstLinker->member == i) what = kClaimFirstLinker;
        else if (a.secondLinker && a.secondLinker->member == i)
            what = kClaimSecondLinker;
        else if (a.longnames && *a.longnames == i)
            what = kClaimLongnames;
        // Ordinary members carry their number in the claim; the special ones are told apart by the
        // claim's kind and pass 0.
        AddClaim(m.header, end - m.header, what, what == kClaimMember ? i : 0);
    }
    for (const ArchiveProblem& p : a.problems)
        AddProblem(kArchiveProblem, p.at, ProblemLength(p.kind, p.at, File().size()),
                   static_cast<std::uint32_t>(p.kind));
    // All claims go in before the sort, and the two tests after it come last, so that these nodes
    // appear just when there are bytes or problems to list.
    SortClaims();
    if (!unclaimed_.empty()) tops_.push_back(NodeKind::UnclaimedBytes);
    if (!problems_.empty()) tops_.push_back(NodeKind::Problems);
}

// Null when no archive was read. The pointer leads into archive_, so it is good for as long as
// this model is.
const Archive* StructureModel::ArchiveParts() const { return archive_ ? &archive_->archive : nullptr; }

// Decides whether a member is read as an object with a tree of its own. MemberModel and
// MemberModelOnThisThread both ask this before building a model, and a member refused here is
// shown as plain data.
bool StructureModel::MemberHasTree(std::uint32_t member) const {
    if (!archive_ || member >= archive_->rowOf.size()) return false;
    const ArchiveMember& m = archive_->archive.members[member];
    // The bytes of an external member are not in the archive, and the symbol and longnames members
    // are tables rather than objects. The minimum of 4 also makes the reads of d[0] and d[1] below
    // valid.
    if (m.external || m.size < 4 || m.form == MemberNameForm::SymbolTable || m.form == MemberNameForm::SymbolTable64 ||
        m.form == MemberNameForm::Longnames)
        return false;
    const std::span<const unsigned char> d = File().subspan(m.data, m.size);
    // A plain COFF object starts with its machine number and no signature, so nearly any bytes
    // could pass for one. That kind has to pass the further tests below; other kinds are accepted
    // at once.
    if (ObjectKindOf(d) != ObjectKind::Coff) return true;
    // The machine number is little-endian: bytes 64 86 read as 0x8664.
    return LookalikeOf(d) == Lookalike::None && IsKnownMachine(static_cast<std::uint16_t>(d[0] | d[1] << 8));
}

// Works out how many bits this model's node ids need when packed into an archive's ids.
// MakeMemberModel sets widths.member afterwards, because just the archive knows how many members
// there are.
member_id::Widths StructureModel::IdWidths() const {
    // The widest index among the lists counted here sets the width: a largest count of 300 needs 9
    // bits. The 2 is a floor for objects with next to nothing in them. Outer catches an index that
    // still does not fit.
    std::uint64_t most = std::max<std::uint64_t>({symbols_, strings_.size(), unclaimed_.size(), problems_.size(), 2});
    for (std::uint32_t s : dataSections_)
        most = std::max<std::uint64_t>({most, RelocationCount(s), LineNumberCount(s), DirectivesOf(s).size()});
    return {1, static_cast<unsigned>(std::bit_width(std::uint64_t{sections_})),
            static_cast<unsigned>(std::bit_width(most))};
}

// The member model each thread asked for last, and whose: a node's questions ask for its member
// several times, and find it here without the lock. A model the archive keeps is held weakly, so
// that a closed file's bytes are not kept alive by a thread that once looked at it; one made for
// the thread alone is held until the thread asks for another or forgets it.
struct StructureModel::LastMember {
    // Archives are told apart by serial and not by address, since a new model may be given the
    // address of one already destroyed.
    std::uint64_t serial = 0;
    OpenMember open;  // without its model
    std::weak_ptr<const StructureModel> kept;
    std::shared_ptr<const StructureModel> own;
    bool Is(std::uint64_t s, std::uint32_t member) const { return serial == s && open.member == member; }
    OpenMember Get() const {
        OpenMember o = open;
        // The result has no model if the archive has since dropped it or was closed. Callers test
        // for that and fetch the member again.
        o.model = own ? own : kept.lock();
        return o;
    }
};
StructureModel::LastMember& StructureModel::LastOnThisThread() {
    // One entry per thread, shared by all archives that thread looks at, so asking about another
    // archive or member replaces it.
    thread_local LastMember last;
    return last;
}

// Assigning an empty entry lets go of a model held through own, which is freed here if nobody else
// holds it.
void StructureModel::ForgetMemberOnThisThread() { LastOnThisThread() = {}; }

// Looks in three places in turn: this thread's last member, the archive's shared slots, and then a
// fresh read. A member without a tree gives a result whose model is null.
StructureModel::OpenMember StructureModel::MemberModel(std::uint32_t member) const {
    LastMember& last = LastOnThisThread();
    if (last.Is(serial_, member))
        if (OpenMember open = last.Get(); open.model) return open;
    if (!MemberHasTree(member)) return {};
    OpenMember open = CachedMemberModel(member);
    // The archive's slot owns the model, so the thread keeps just the weak pointer.
    last = {serial_, open, open.model, nullptr};
    // The entry was copied with its strong pointer still set. Left there, it would keep the model
    // alive and defeat the weak one.
    last.open.model = nullptr;
    return open;
}

// Gives the member's model without touching the shared slots. A thread that walks through many
// members this way takes no lock and pushes out no model that others are using. The thread itself
// is the holder, through own.
StructureModel::OpenMember StructureModel::MemberModelOnThisThread(std::uint32_t member) const {
    if (!MemberHasTree(member)) return {};
    LastMember& last = LastOnThisThread();
    if (last.Is(serial_, member))
        if (OpenMember open = last.Get(); open.model) return open;
    OpenMember open = MakeMemberModel(member);
    last = {serial_, open, {}, open.model};
    last.open.model = nullptr;
    return open;
}

// Builds the model afresh on each call. It takes no lock and expects a member for which
// MemberHasTree holds.
StructureModel::OpenMember StructureModel::MakeMemberModel(std::uint32_t member) const {
    const ArchiveMember& m = archive_->archive.members[member];
    OpenMember open;
    // The member's model sees its bytes as a whole file starting at 0. open.data keeps where they
    // lie in the archive, to be added to offsets coming out and taken from those going in.
    open.model = std::make_shared<const StructureModel>(file_.Sub(m.data, m.size));
    open.widths = open.model->IdWidths();
    open.widths.member = archive_->memberBits;
    open.data = m.data;
    open.member = member;
    return open;
}

// Gives the model shared by all threads, from at most kOpenMembers slots. A caller's shared
// pointer keeps a model alive even after its slot has been given to another member.
StructureModel::OpenMember StructureModel::CachedMemberModel(std::uint32_t member) const {
    ArchiveState& state = *archive_;
    {
        const std::lock_guard<std::mutex> lock(state.lock);
        if (const auto it = state.slotOf.find(member); it != state.slotOf.end()) {
            ArchiveState::Slot& slot = state.openSlots[it->second];
            slot.used = true;
            return slot.open;
        }
    }
    // Made outside the lock, so that threads reading other members make theirs meanwhile.
    const OpenMember open = MakeMemberModel(member);
    const std::lock_guard<std::mutex> lock(state.lock);
    // Another thread may have put the same member in while the lock was free. Its model is
    // returned and the one made here is dropped, so that the slots hold a member once.
    if (const auto it = state.slotOf.find(member); it != state.slotOf.end()) return state.openSlots[it->second].open;
    if (state.openSlots.size() < ArchiveState::kOpenMembers) {
        state.slotOf.emplace(member, state.openSlots.size());
        state.openSlots.push_back({open, true});
        return open;
    }
    // Looks for a slot not used since the hand last passed, clearing marks on the way. With marks
    // {1, 0, 1} and the hand at 0, slot 0 is cleared and slot 1 is taken. After one full round the
    // marks are all cleared, so the loop ends.
    while (state.openSlots[state.hand].used) {
        state.openSlots[state.hand].used = false;
        state.hand = (state.hand + 1) % state.openSlots.size();
    }
    ArchiveState::Slot& slot = state.openSlots[state.hand];
    // The old member's entry must go before the slot is overwritten, because its number is read
    // from the slot.
    state.slotOf.erase(slot.open.member);
    slot = {open, true};
    state.slotOf.emplace(member, state.hand);
    // Moving past the new model makes it the last one the hand reaches again.
    state.hand = (state.hand + 1) % state.openSlots.size();
    return open;
}

// Turns an archive's InMember id into the member's model and that model's own id. When the result
// has no model the node cannot be answered for, and callers must test that before using inner.
StructureModel::OpenMember StructureModel::InnerOf(Id node, Id& inner) const {
    inner = kRoot;
    if (!archive_ || node_id::KindOf(node) != NodeKind::InMember) return {};
    const ArchiveState& state = *archive_;
    std::uint32_t member = member_id::MemberOf(state.memberBits, node);
    // A listed id holds an index into listedIds in place of a packed id.
    if (member == member_id::Listed(state.memberBits)) {
        const std::uint64_t index = member_id::Rest(state.memberBits, node);
        {
            // The pair is copied out under the lock because the list may grow meanwhile. The lock
            // must be released before MemberModel, which may take the same mutex and would
            // otherwise block itself.
            const std::lock_guard<std::mutex> lock(state.lock);
            if (index >= state.listedIds.size()) return {};
            member = state.listedIds[index].first;
            inner = state.listedIds[index].second;
        }
        return MemberModel(member);
    }
    OpenMember open = MemberModel(member);
    // The widths belong to the member's own model, so the id can be unpacked just after that model
    // is at hand.
    if (open.model) inner = member_id::Unpack(open.widths, node);
    return open;
}

// The reverse of InnerOf. The root of the member's tree becomes the member's own node in the
// archive, which is how a walk upwards leaves the member.
Id StructureModel::Outer(const OpenMember& open, Id inner) const {
    if (!open.model) return kRoot;
    if (inner == kRoot) return MemberNode(open.member);
    // An id that would not come back whole (a kind of node counting past the widths) is listed.
    if (member_id::Fits(open.widths))
        if (const Id packed = member_id::Pack(open.widths, open.member, inner);
            member_id::Unpack(open.widths, packed) == inner)
            return packed;
    ArchiveState& state = *archive_;
    const std::lock_guard<std::mutex> lock(state.lock);
    // A pair seen before gives back its first index, so a node keeps one id. A new pair takes the
    // present size as its index, and the push that follows keeps listedIndex and listedIds in
    // step.
    const auto [it, added] = state.listedIndex.try_emplace({open.member, inner}, state.listedIds.size());
    if (added) state.listedIds.emplace_back(open.member, inner);
    return member_id::PackListed(state.memberBits, it->second);
}

// Tells which member a node belongs to. The top nodes of the linker and longnames members give
// none, although their headers do.
std::optional<std::uint32_t> StructureModel::MemberOf(Id node) const {
    if (!archive_) return std::nullopt;
    switch (node_id::KindOf(node)) {
    case NodeKind::InMember: {
        Id inner;
        const OpenMember open = InnerOf(node, inner);
        if (open.model) return open.member;
        return std::nullopt;
    }
    case NodeKind::Member:
    // These kinds carry the member's number in A, which is checked because an id may come from
    // elsewhere.
    case NodeKind::MemberHeader:
    case NodeKind::MemberHeaderField:
    case NodeKind::MemberData:
    case NodeKind::MemberPadding:
        if (node_id::A(node) < archive_->rowOf.size()) return node_id::A(node);
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// The special members answer with their top nodes, so links and parents lead to the row where the
// member really stands. A number out of range gives the root.
Id StructureModel::MemberNode(std::uint32_t member) const {
    if (!archive_ || member >= archive_->rowOf.size()) return kRoot;
    const Archive& a = archive_->archive;
    if (a.firstLinker && a.firstLinker->member == member) return node_id::Make(NodeKind::FirstLinkerMember);
    if (a.secondLinker && a.secondLinker->member == member) return node_id::Make(NodeKind::SecondLinkerMember);
    if (a.longnames && *a.longnames == member) return node_id::Make(NodeKind::LongnamesMember);
    return node_id::Make(NodeKind::Member, member);
}

namespace {

// A symbol of a member as the map and the externals both give it, without copying a name: the
// member's row, and the name with "__imp_" taken off (imp says it was there).
struct SymbolKey {
    // Comparison goes by row, then imp, then the name. Sorting and searching must both use this
    // order.
    std::uint32_t row;
    bool imp;
    std::string_view rest;
    auto operator<=>(const SymbolKey&) const = default;
};
// Whether a sorted list holds a key.
bool Holds(const std::vector<SymbolKey>& sorted, const SymbolKey& key) {
    return std::binary_search(sorted.begin(), sorted.end(), key);
}
constexpr std::string_view kImp = "__imp_";
SymbolKey KeyOf(std::uint32_t row, std::string_view name, bool prefixed = false) {
    // "__imp_foo" from the map and the external foo with its prefixed mark both become {row, true,
    // "foo"}. A name already marked is not stripped a second time.
    if (!prefixed && name.starts_with(kImp)) return {row, true, name.substr(kImp.size())};
    return {row, prefixed, name};
}
// Joins the prefix and the name into a new string; it is used just for names that go into a
// finding.
std::string FullName(const ExternalName& e) { return e.prefixed ? std::string(kImp) + std::string(e.name) : std::string(e.name); }

}  // namespace

// The first caller does the whole work and others wait for it; after that the summary does not
// change, so references into it stay good while the archive is open. The model must be an
// archive's.
const StructureModel::MembersSummaryState& StructureModel::MembersSummaryOf() const {
    ArchiveState& state = *archive_;
    std::call_once(state.summaryMade, [&] {
        auto summary = std::make_unique<MembersSummaryState>();
        const Archive& a = state.archive;
        const auto rows = static_cast<std::uint32_t>(state.listed.size());
        // The symbol map's entries by the row of their member, in map order within each.
        const std::optional<LinkerMember>& map = a.firstLinker ? a.firstLinker : a.secondLinker;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> byRow;  // (row, entry)
        if (map) {
            for (std::uint32_t i = 0; i < map->symbols.size(); ++i) {
                const ArchiveSymbol& s = map->symbols[i];
                if (!s.memberIndex || *s.memberIndex >= state.rowOf.size()) continue;
                const std::uint32_t r = state.rowOf[*s.memberIndex];
                // rowOf gives 0 for special members as well, so the row is accepted just when
                // listed leads back to the same member. Otherwise a symbol naming the longnames
                // member would be counted against the first ordinary one.
                if (r < rows && state.listed[r] == *s.memberIndex) byRow.emplace_back(r, i);
            }
            // The sort has to be stable to keep map order within a member.
            std::stable_sort(byRow.begin(), byRow.end(),
                             [](const auto& x, const auto& y) { return x.first < y.first; });
        }
        // Each member's facts, and its externals against its entries of the map, one member at a
        // time: the externals are let go once compared, so that 100,000 members stay small. The
        // members are read in pieces by several threads, their findings kept in member order.
        summary->facts.resize(rows);
        // Each entry points at its element of facts, which already has its final size, so the
        // pointers stay good.
        std::vector<MemberFacts> members(rows);
        constexpr std::uint32_t kPiece = 1024;
        // Rounds up: 2500 rows make 3 pieces, the last holding rows 2048 to 2499.
        const std::uint32_t pieces = (rows + kPiece - 1) / kPiece;
        // One list per piece lets the threads write without a lock, and joining the lists in order
        // gives the same result however the threads ran.
        std::vector<std::vector<MembersSummaryState::Finding>> mapFindings(pieces);
        const auto read = [&](std::uint32_t piece) {
            std::vector<SymbolKey> mapped, defined;
            const std::uint32_t from = piece * kPiece, to = std::min(rows, from + kPiece);
            // Finds the first map entry of the piece's first row; from there entry moves forward
            // together with r.
            auto entry = std::lower_bound(byRow.begin(), byRow.end(), from,
                                          [](const auto& e, std::uint32_t row) { return e.first < row; });
            for (std::uint32_t r = from; r < to; ++r) {
                const ArchiveMember& m = a.members[state.listed[r]];
                BuildFacts& f = summary->facts[r];
                // An external member keeps empty facts, since its bytes are not here to read.
                if (!m.external) f = ReadBuildFacts(File().subspan(m.data, m.size));
                members[r] = {m.name, &f};
                mapped.clear();
                defined.clear();
                const auto first = entry;
                // The entries of this row are passed even if the member is skipped below. Left
                // standing on them, entry would match none of the later rows.
                for (; entry != byRow.end() && entry->first == r; ++entry)
                    mapped.push_back(KeyOf(r, map->symbols[entry->second].name));
                if (!map || m.external || f.kind == BuildKind::NotObject) continue;
                for (const ExternalName& e : f.externals) defined.push_back(KeyOf(r, e.name, e.prefixed));
                std::sort(defined.begin(), defined.end());
                // Names that the map gives to this member but the member does not define. The
                // range is where the name lies in the archive.
                for (auto e = first; e != entry; ++e) {
                    const ArchiveSymbol& s = map->symbols[e->second];
                    if (!Holds(defined, KeyOf(r, s.name)))
                        mapFindings[piece].push_back(
                            {{DisagreementKind::DuplicateName, r, r, Rows::MakeRange(s.nameAt, s.name.size()), {}, {}},
                             std::string(s.name),
                             true});
                }
                std::sort(mapped.begin(), mapped.end());
                // The other direction: names the member defines but the map lacks. They have no
                // bytes in the map, so the range stays empty.
                for (const ExternalName& e : f.externals)
                    if (!Holds(mapped, KeyOf(r, e.name, e.prefixed)))
                        mapFindings[piece].push_back(
                            {{DisagreementKind::DuplicateName, r, r, {}, {}, {}}, FullName(e), false});
                // Swapping with an empty vector gives the memory back, where clear would keep it
                // reserved. The other facts stay for CompareMembers and the rows.
                std::vector<ExternalName>().swap(f.externals);
            }
        };
        platform::ForEachIndex(pieces, [&](std::size_t piece) { read(static_cast<std::uint32_t>(piece)); });
        std::vector<std::pair<std::uint32_t, std::uint32_t>>().swap(byRow);  // before the comparison's own
        // An import library names all its members after their DLL: that is no clash.
        std::unordered_set<std::string_view> importNames;
        for (std::uint32_t r = 0; r < rows; ++r)
            if (summary->facts[r].kind == BuildKind::ShortImport) importNames.insert(members[r].name);
        for (const Disagreement& d : CompareMembers(members)) {
            // A clash is left out as soon as one member of that name is a short import.
            if (d.kind == DisagreementKind::DuplicateName && importNames.count(members[d.member].name)) continue;
            summary->findings.push_back({d, {}, false});
        }
        // Findings between members come first, then those of the symbol map in member order.
        for (std::vector<MembersSummaryState::Finding>& piece : mapFindings)
            for (MembersSummaryState::Finding& f : piece) summary->findings.push_back(std::move(f));
        state.summary = std::move(summary);
    });
    return *state.summary;
}
