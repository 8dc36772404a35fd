#include "tree/structure_matcher.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

#include "platform/runs.h"
#include "platform/text.h"
#include "tree/structure_rows.h"

namespace {

using node_id::A;
using node_id::B;
using node_id::F;
using Id = platform::TreeSource::Id;

// The characters (ASCII letters folded) that the texts of a value kind are made of; every one
// where any character may come.
using CharSet = std::array<bool, 256>;
CharSet TextCharacters(ValueKind kind, std::uint16_t machine, ValueForm form) {
    CharSet set{};
    const std::string alphabet = ValueTextAlphabet(kind, machine, form);
    if (alphabet.empty()) set.fill(true);
    for (char c : FoldAscii(alphabet)) set[static_cast<unsigned char>(c)] = true;
    return set;
}

// A memo entry: computes the answer the first time.
template <class Compute>
bool Remember(std::int8_t& seen, Compute&& compute) {
    if (seen < 0) seen = compute() ? 1 : 0;
    return seen == 1;
}

// Whether a needle can run across text into what comes before or after it: it holds the text,
// or begins with an end of it, or ends with a start of it.
bool Crosses(std::string_view needle, std::string_view text) {
    const std::string folded = FoldAscii(text);
    const std::string_view t(folded);
    if (t.empty()) return false;
    if (needle.size() > t.size() && needle.find(t) != std::string_view::npos) return true;
    for (std::size_t k = 1; k <= std::min(t.size(), needle.size()); ++k)
        if (needle.substr(0, k) == t.substr(t.size() - k) || needle.substr(needle.size() - k) == t.substr(0, k))
            return true;
    return false;
}

}  // namespace

// The sink that asks each piece of a text whether it holds the needle. found: one does.
// crossed: the needle might run across two pieces, which only the whole text can tell.
class MatchSink {
public:
    // label: the pieces are a label's, which names show unescaped, until BeginValue.
    explicit MatchSink(StructureMatcher& matcher, bool label = true) : m_(matcher), label_(label) {}
    bool found = false;
    bool crossed = false;

    // Each label and value is a text of its own: nothing runs across from one to the next.
    [[gnu::always_inline]] void BeginLabel() {
        leaf_ = false;
        label_ = true;
    }
    [[gnu::always_inline]] void BeginValue() {
        leaf_ = false;
        label_ = false;
    }
    [[gnu::always_inline]] bool MayHold() const { return found || crossed; }
    void Labels(std::span<const RecordField> fields) {
        if (!MayHold() && m_.FieldTableOf(fields).labelsHave) found = true;
    }
    void Fields(const FieldPlace& place) {
        if (!MayHold() && m_.FieldsMayHave(place, *this)) crossed = true;
    }
    void Subtree(Id node) {
        if (!MayHold() && m_.SubtreeMayHave(node, *this)) crossed = true;
    }
    template <NodeKind K>
    void SubtreeOf(Id node) {
        if (MayHold()) return;
        if (m_.KindMayHave<K>(node, *this)) crossed = true;
    }

    [[gnu::always_inline]] void Fixed(std::string_view text) {
        if (found) return;
        const StructureMatcher::FixedSeen& seen = m_.Fixed(text);
        found = seen.has;
        crossed = crossed || seen.crossed;
        leaf_ = false;
    }
    [[gnu::always_inline]] void Wide(std::string_view text) { Fixed(text); }
    [[gnu::always_inline]] void Raw(std::string_view bytes) {
        Leaf(!found && (label_ ? m_.LabelHas(bytes) : m_.EscapedHas(bytes)));
    }
    [[gnu::always_inline]] void Name(std::string_view bytes) {
        Leaf(!found && (label_ ? m_.NameLabelHas(bytes) : m_.EscapedNameHas(bytes)));
    }
    [[gnu::always_inline]] void TableName(std::uint64_t offset) { Leaf(!found && m_.TableTextHas(offset, !label_)); }
    [[gnu::always_inline]] void Decimal(std::uint64_t v) { Leaf(!found && m_.DecimalHas(v)); }
    [[gnu::always_inline]] void Value(ValueKind kind, std::span<const unsigned char> bytes,
                                      ValueForm form = ValueForm::Field) {
        Leaf(!found && m_.ValueBytesHas(kind, bytes, form));
    }
    // A summary's text is a part of the field's: what rules out the one rules out the other.
    [[gnu::always_inline]] bool Wants(ValueKind kind) const { return !found && m_.Possible(kind); }
    [[gnu::always_inline]] void Skip() { Leaf(false); }
    [[gnu::always_inline]] void SectionNumber(std::int32_t n, ValueForm form) {
        Leaf(!found && m_.SectionNumberHas(n, form));
    }
    [[gnu::always_inline]] void Demangled(std::uint32_t record, const StructureModel::NameRef& name,
                                          std::string_view open, std::string_view close) {
        // The brackets are there only when the name demangles: where they would hold the needle or
        // be crossed by it, only the whole text tells.
        if (found || !m_.MayBeDecorated(name)) return;
        Maybe(open);
        Leaf(!crossed && m_.DemangledHas(record, name));
        Maybe(close);
    }
    // A node of an archive member's tree: only its whole text tells.
    void Inner(const StructureModel&, Id, bool) {
        if (!found) crossed = true;
    }
    template <class Pieces>
    void Memo(MemoSlot slot, std::uint32_t key, Pieces&& pieces) {
        if (found) return Leaf(false);
        Leaf(Remember(m_.Memo(slot, key), [&] {
            MatchSink inner(m_, label_);
            pieces(inner);
            if (inner.found || !inner.crossed) return inner.found;
            std::string text;
            TextSink out(*m_.model_, text, label_ ? TextForm::Label : TextForm::Value);
            pieces(out);
            return m_.Has(text);
        }));
    }

private:
    [[gnu::always_inline]] void Maybe(std::string_view text) {
        const StructureMatcher::FixedSeen& seen = m_.Fixed(text);
        crossed = crossed || seen.has || seen.crossed;
        leaf_ = false;
    }
    // A piece made from the file: two of them side by side may hold the needle between them.
    [[gnu::always_inline]] void Leaf(bool has) {
        found = found || has;
        crossed = crossed || leaf_;
        leaf_ = true;
    }

    StructureMatcher& m_;
    bool leaf_ = false;
    bool label_;
};

namespace {

// What the matcher asks of a row, as functions: the node table for matching.
struct MatchFunctions {
    void (*label)(const StructureModel&, Id, MatchSink&);
    void (*value)(const StructureModel&, Id, MatchSink&);
    void (*text)(const StructureModel&, Id, TextSink&);  // the value, for a needle across pieces
    // For the field of a record: where the record is; its fields are looked at together.
    FieldPlace (*place)(const StructureModel&, Id);
    // Every piece of the node's texts and of all below it, where its row tells them.
    void (*pieces)(const StructureModel&, Id, MatchSink&);
    bool leaf;  // a kind of node that has no children
    // For a row whose children are all of one kind: the first row of them that may hold the
    // needle, from row on.
    std::uint32_t (StructureMatcher::*scan)(Id, std::uint32_t, std::uint32_t);
    std::uint32_t scanFrom;
};
template <NodeKind K>
constexpr MatchFunctions MatchFunctionsOf() {
    MatchFunctions f{&Node<K>::template Label<MatchSink>,
                     &Node<K>::template Value<MatchSink>,
                     &Node<K>::template Value<TextSink>,
                     nullptr,
                     nullptr,
                     std::is_base_of_v<Leaf, Node<K>>,
                     nullptr,
                     0};
    if constexpr (requires { Node<K>::kChildren; }) f.scan = &StructureMatcher::ScanChildren<K>;
    if constexpr (requires { Node<K>::kChildrenFrom; }) f.scanFrom = Node<K>::kChildrenFrom;
    if constexpr (requires { &Node<K>::Of; }) f.place = &Node<K>::Of;
    if constexpr (requires { &Node<K>::template Pieces<MatchSink>; }) f.pieces = &Node<K>::template Pieces<MatchSink>;
    return f;
}
template <std::size_t... I>
constexpr std::array<MatchFunctions, kNodeKindCount> MatchTableOf(std::index_sequence<I...>) {
    return {MatchFunctionsOf<static_cast<NodeKind>(I)>()...};
}
constexpr std::array<MatchFunctions, kNodeKindCount> kMatchRows =
    MatchTableOf(std::make_index_sequence<kNodeKindCount>{});

const MatchFunctions& MatchRowOf(Id node) {
    const auto kind = static_cast<std::size_t>(node_id::KindOf(node));
    return kMatchRows[kind < kNodeKindCount ? kind : 0];
}

}  // namespace

template <NodeKind K>
bool StructureMatcher::KindMayHave(Id node, MatchSink& sink) {
    sink.BeginLabel();
    if constexpr (requires { &Node<K>::template Pieces<MatchSink>; }) {
        Node<K>::Pieces(*model_, node, sink);
        return sink.MayHold();
    } else {
        Node<K>::Label(*model_, node, sink);
        sink.BeginValue();
        Node<K>::Value(*model_, node, sink);
        if (sink.MayHold()) return true;
        if constexpr (std::is_base_of_v<Leaf, Node<K>>) {
            return false;
        } else if constexpr (requires { Node<K>::kChildren; }) {
            std::uint32_t row = 0;
            if constexpr (requires { Node<K>::kChildrenFrom; })
                for (; row < Node<K>::kChildrenFrom; ++row)
                    if (SubtreeMayHave(Node<K>::Child(*model_, node, row), sink)) return true;
            for (const std::uint32_t n = Node<K>::ChildCount(*model_, node); row < n; ++row)
                if (KindMayHave<Node<K>::kChildren>(Node<K>::Child(*model_, node, row), sink)) return true;
            return false;
        } else {
            return BelowMayHave(node, sink);
        }
    }
}

template <NodeKind Parent>
std::uint32_t StructureMatcher::ScanChildren(Id parent, std::uint32_t row, std::uint32_t end) {
    for (; row < end; ++row) {
        MatchSink sink(*this);
        if (KindMayHave<Node<Parent>::kChildren>(Node<Parent>::Child(*model_, parent, row), sink)) return row;
    }
    return end;
}

namespace {}  // namespace

StructureMatcher::StructureMatcher(const StructureModel& model, std::string_view text)
    : model_(&model), needle_(FoldAscii(text)) {
    // Made once per machine (the relocation types' names are the machine's).
    using Chars = std::array<std::array<CharSet, kValueKindCount>, kValueFormCount>;
    static std::mutex charsLock;
    static std::unordered_map<std::uint16_t, Chars> charsByMachine;
    const Chars* chars;
    {
        const std::lock_guard<std::mutex> lock(charsLock);
        auto [it, made] = charsByMachine.try_emplace(model.machine_);
        if (made)
            for (std::size_t f = 0; f < kValueFormCount; ++f)
                for (std::size_t k = 0; k < kValueKindCount; ++k)
                    it->second[f][k] =
                        TextCharacters(static_cast<ValueKind>(k), model.machine_, static_cast<ValueForm>(f));
        chars = &it->second;
    }
    for (std::size_t f = 0; f < kValueFormCount; ++f)
        for (std::size_t k = 0; k < kValueKindCount; ++k)
            possible_[f][k] = std::all_of(needle_.begin(), needle_.end(),
                                          [&](char c) { return (*chars)[f][k][static_cast<unsigned char>(c)]; });
    fixed_.resize(256);
    std::size_t best = 0, longest = 0;
    for (std::size_t at = 0; at < needle_.size();) {
        const std::size_t end = std::min(needle_.find_first_of(", ()", at), needle_.size());
        if (end - at > longest) best = at, longest = end - at;
        at = end + 1;
    }
    if (longest && longest < needle_.size())
        fragment_ = std::make_unique<StructureMatcher>(model, needle_.substr(best, longest));
}

bool StructureMatcher::Rebind(const StructureModel& model) {
    if (model.machine_ != model_->machine_) return false;
    if (fragment_ && !fragment_->Rebind(model)) return false;
    model_ = &model;
    // What depends on the model's names and records.
    for (std::vector<std::int8_t>& memo : memo_) memo.clear();
    demangled_.clear();
    table_.clear();
    tableAnyWords_.clear();
    tableSearched_ = false;
    return true;
}

// ---- Pieces -----------------------------------------------------------------------------

bool StructureMatcher::LabelHas(std::string_view raw) const {
    return platform::IsAscii(raw) ? Has(raw) : Has(platform::Cp936ToUtf8(raw));
}

bool StructureMatcher::NameLabelHas(std::string_view raw) const {
    return platform::IsAscii(raw) ? Has(raw) : Has(NameText(raw));
}

bool StructureMatcher::EscapedNameHas(std::string_view raw) const {
    for (char c : raw) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b >= 0x7F || c == '\\') return Has(EscapeName(raw));
    }
    return Has(raw);
}

bool StructureMatcher::EscapedHas(std::string_view raw) const {
    for (char c : raw) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b >= 0x7F || c == '\\') return Has(EscapeLabel(raw));
    }
    return Has(raw);
}

bool StructureMatcher::DecimalHas(std::uint64_t v) const {
    return Possible(ValueKind::Decimal) && Has(NumberText::Decimal(v));
}

bool StructureMatcher::ValueBytesAfterMiss(ValueKind kind, std::span<const unsigned char> bytes, ValueForm form) {
    const std::uint64_t v = ReadLe(bytes);
    if (!bytes.empty() && bytes.size() <= 2) {
        std::vector<std::int8_t>& memo =
            small_[static_cast<std::size_t>(form)][static_cast<std::size_t>(kind)][bytes.size() - 1];
        if (memo.empty()) memo.assign(std::size_t{1} << (8 * bytes.size()), kUnseen);
        return Remember(memo[v], [&] { return Has(ValueText(kind, bytes, model_->machine_, form)); });
    }
    if (NumberText number; NumericValueText(kind, bytes, number)) return Has(number);
    switch (kind) {
    case ValueKind::Text:
        return EscapedHas(TextFieldBytes(bytes));
    case ValueKind::Bytes:
    case ValueKind::Guid:
        return Has(ValueText(kind, bytes, model_->machine_));
    default: {
        // The text depends on the form, the kind, the width and the value alone.
        const std::uint64_t key = std::uint64_t{static_cast<std::uint8_t>(form)} << 48 |
                                  std::uint64_t{static_cast<std::uint8_t>(kind)} << 40 |
                                  std::uint64_t{bytes.size()} << 32 | (v & 0xFFFFFFFF);
        const auto it = seen_.find(key);
        if (it != seen_.end()) return it->second;
        return seen_[key] = Has(ValueText(kind, bytes, model_->machine_, form));
    }
    }
}

bool StructureMatcher::SectionNumberHas(std::int32_t number, ValueForm form) {
    if (!Possible(ValueKind::SectionNumber, form)) return false;
    // Kept apart from the field values by a kind number no field has.
    const std::uint64_t key = std::uint64_t{static_cast<std::uint8_t>(form)} << 48 | std::uint64_t{0xFF} << 40 |
                              static_cast<std::uint32_t>(number);
    const auto it = seen_.find(key);
    if (it != seen_.end()) return it->second;
    return seen_[key] = Has(SectionNumberText(number, form));
}

bool StructureMatcher::DemangledHas(std::uint32_t record, const StructureModel::NameRef& name) {
    const auto has = [&] { return Has(model_->DemangledText(model_->NameText(name))); };
    if (record >= model_->symbols_) return has();
    if (demangled_.empty()) demangled_.assign(model_->symbols_, kUnseen);
    return Remember(demangled_[record], has);
}

const StructureMatcher::FixedSeen& StructureMatcher::FixedAfterMiss(std::string_view text) {
    // Our words are few and lie in static storage: their addresses tell them apart.
    const std::size_t mask = fixed_.size() - 1;
    std::size_t slot = (reinterpret_cast<std::uintptr_t>(text.data()) >> 3) & mask;
    for (;; slot = (slot + 1) & mask) {
        FixedSeen& seen = fixed_[slot];
        if (seen.data == text.data() && seen.size == text.size()) return seen;
        if (seen.data) continue;
        seen = {text.data(), text.size(), Has(text), Crosses(needle_, text)};
        // Kept at most half full, so that a search ends.
        std::size_t used = 0;
        for (const FixedSeen& f : fixed_) used += f.data != nullptr;
        if (2 * used <= fixed_.size()) return fixed_[slot];
        std::vector<FixedSeen> old = std::exchange(fixed_, std::vector<FixedSeen>(2 * fixed_.size()));
        for (const FixedSeen& f : old)
            if (f.data) {
                std::size_t s = (reinterpret_cast<std::uintptr_t>(f.data) >> 3) % fixed_.size();
                while (fixed_[s].data) s = (s + 1) % fixed_.size();
                fixed_[s] = f;
            }
        return Fixed(text);
    }
}

std::int8_t& StructureMatcher::MemoAfterMiss(std::vector<std::int8_t>& memo, std::uint32_t key) {
    memo.resize(std::max<std::size_t>(std::size_t{key} + 1, 2 * memo.size()), kUnseen);
    return memo[key];
}

// ---- Names in the string table ------------------------------------------------------------

namespace {
bool Bit(const std::vector<std::uint64_t>& bits, std::uint64_t at) { return bits[at / 64] >> (at % 64) & 1; }
}  // namespace

void StructureMatcher::SearchStringTable() {
    // One pass over the table instead of a look at each name: the names are spread over it in
    // an order of their own, so each look would be a miss of the cache.
    tableSearched_ = true;
    const StructureModel::TableBytes& classes = model_->StringTableBytes();
    const std::uint64_t n = model_->stringTableLength_;
    std::vector<std::uint64_t> hits(n / 64 + 1, 0);
    const unsigned char* table = model_->File().data() + model_->stringTable_;
    if (n > StringTableHeader::kSize && !needle_.empty() && needle_.find('\0') == std::string::npos) {
        // Every place of the needle, found from its last byte in either case; each marks the
        // names that hold it: those from it back to the start of its string.
        const std::size_t last = needle_.size() - 1;
        const char tail = needle_[last];
        const char tails[2] = {tail, tail >= 'a' && tail <= 'z' ? static_cast<char>(tail - 'a' + 'A') : tail};
        for (int c = 0; c < (tails[0] == tails[1] ? 1 : 2); ++c) {
            for (std::uint64_t from = StringTableHeader::kSize + last; from < n;) {
                const void* hit = std::memchr(table + from, tails[c], static_cast<std::size_t>(n - from));
                if (!hit) break;
                const auto at = static_cast<std::uint64_t>(static_cast<const unsigned char*>(hit) - table);
                from = at + 1;
                if (!ContainsFolded({reinterpret_cast<const char*>(table + at - last), needle_.size()}, needle_))
                    continue;
                for (std::uint64_t o = at - last + 1; o-- > StringTableHeader::kSize && !Bit(hits, o);) {
                    hits[o / 64] |= std::uint64_t{1} << (o % 64);
                    if (o > StringTableHeader::kSize && table[o - 1] == 0) break;
                }
            }
        }
    }
    table_.resize(hits.size());
    tableAnyWords_.assign(hits.size() / 64 + 1, 0);
    for (std::size_t w = 0; w < hits.size(); ++w) {
        const std::uint64_t unusual = classes.unusual[w], decorated = classes.decorated[w];
        table_[w] = {hits[w] | unusual | decorated, hits[w], unusual, decorated};
        if (table_[w].any) tableAnyWords_[w / 64] |= std::uint64_t{1} << (w % 64);
    }
}

bool StructureMatcher::TableTextHas(std::uint64_t offset, bool escaped) {
    const TableWord* word = TableAt(offset);
    if (!word) return false;
    if (!(word->unusual >> (offset % 64) & 1)) return word->hits >> (offset % 64) & 1;
    bool valid;
    const std::string_view text = model_->StringAt(offset, valid);
    return escaped ? EscapedNameHas(text) : NameLabelHas(text);
}

// ---- Nodes ------------------------------------------------------------------------------

bool StructureMatcher::LabelMatches(Id node) {
    MatchSink sink(*this);
    MatchRowOf(node).label(*model_, node, sink);
    if (sink.found || !sink.crossed) return sink.found;
    return Has(model_->Label(node));
}

bool StructureMatcher::ValueMatches(Id node) {
    MatchSink sink(*this, false);
    MatchRowOf(node).value(*model_, node, sink);
    if (sink.found || !sink.crossed) return sink.found;
    text_.clear();
    TextSink out(*model_, text_, TextForm::Value);
    MatchRowOf(node).text(*model_, node, out);
    return Has(text_);
}

bool StructureMatcher::Matches(Id node) {
    if (needle_.empty()) return true;
    if (fragment_ && !fragment_->Matches(node)) return false;
    return LabelMatches(node) || ValueMatches(node);
}

bool StructureMatcher::SubtreeMayHave(Id node, MatchSink& sink) {
    const MatchFunctions& functions = MatchRowOf(node);
    sink.BeginLabel();
    if (functions.pieces) {
        functions.pieces(*model_, node, sink);
        return sink.MayHold();
    }
    functions.label(*model_, node, sink);
    sink.BeginValue();
    functions.value(*model_, node, sink);
    return sink.MayHold() || (!functions.leaf && BelowMayHave(node, sink));
}

bool StructureMatcher::FieldsMayHave(const FieldPlace& place, MatchSink& sink) {
    const FieldTable table = FieldTableOf(place.fields);
    if (table.labelsHave) return true;
    // Only the fields whose texts may hold the needle at all.
    for (std::uint32_t look = place.roles ? table.look : table.lookPlain; look; look &= look - 1) {
        sink.BeginValue();
        Rows::FieldValue(*model_, sink, place, static_cast<std::uint32_t>(std::countr_zero(look)));
        if (sink.MayHold()) return true;
    }
    return false;
}

bool StructureMatcher::BelowMayHave(Id node, MatchSink& sink) {
    // The pieces of every text below node, into one sink: none may hold the needle, or some node
    // might. A record's fields are looked at together.
    NodeKind fields = NodeKind::kCount;
    for (std::uint32_t row = 0, n = model_->ChildCount(node); row < n; ++row) {
        const Id child = model_->Child(node, row);
        if (node_id::KindOf(child) == fields) continue;
        const MatchFunctions& functions = MatchRowOf(child);
        if (functions.place) {
            fields = node_id::KindOf(child);
            if (FieldsMayHave(functions.place(*model_, child), sink)) return true;
            continue;
        }
        if (SubtreeMayHave(child, sink)) return true;
    }
    return false;
}

StructureMatcher::FieldTable StructureMatcher::FieldTableAfterMiss(std::span<const RecordField> fields) {
    for (const FieldTable& table : fieldTables_)
        if (table.fields == fields.data()) return table;
    FieldTable table{fields.data(), false, 0, 0};
    for (std::size_t f = 0; f < fields.size(); ++f) {
        table.labelsHave = table.labelsHave || Has(fields[f].label);
        // A field's value names what its role says, or reads as its kind.
        const bool kind = Possible(fields[f].kind);
        if (kind || fields[f].role != FieldRole::None) table.look |= std::uint32_t{1} << f;
        if (kind) table.lookPlain |= std::uint32_t{1} << f;
    }
    fieldTables_.push_back(table);
    return table;
}

bool StructureMatcher::AnyBelow(Id node) {
    if (fragment_ && !fragment_->AnyBelow(node)) return false;
    // The walk passes over the children of the root and the tops one by one.
    if (node == platform::TreeSource::kRoot || model_->Parent(node) == platform::TreeSource::kRoot) return true;
    MatchSink sink(*this);
    if (MatchRowOf(node).pieces) return SubtreeMayHave(node, sink);
    return BelowMayHave(node, sink);
}

std::uint32_t StructureMatcher::NextCandidate(Id parent, std::uint32_t row, std::uint32_t end) {
    if (!fragment_) return NextOwnCandidate(parent, row, end);
    for (;; ++row) {
        row = fragment_->NextCandidate(parent, row, end);
        if (row == end || NextOwnCandidate(parent, row, row + 1) == row) return row;
    }
}

std::uint32_t StructureMatcher::NextOwnCandidate(Id parent, std::uint32_t row, std::uint32_t end) {
    if (needle_.empty()) return row;
    // A row may be passed over when no piece of its node's texts or of those below it can hold
    // the needle.
    const MatchFunctions& functions = MatchRowOf(parent);
    if (functions.scan && row >= functions.scanFrom) return (this->*functions.scan)(parent, row, end);
    for (; row < end; ++row) {
        MatchSink sink(*this);
        if (SubtreeMayHave(model_->Child(parent, row), sink)) return row;
    }
    return end;
}

// ---- Archives ---------------------------------------------------------------------------

// The nodes of an archive's own parts go to a matcher of the archive's model; those of a
// member's tree to a matcher of the member's model, made when the walk comes to the member and
// kept for the few members looked at last.
class ArchiveMatcher final : public NodeMatcher {
public:
    ArchiveMatcher(const StructureModel& model, std::string_view text)
        : model_(model), text_(text), outer_(model, text) {}

    bool Matches(Id node) override {
        Id inner;
        if (StructureMatcher* m = MemberMatcherOf(node, inner)) return m->Matches(inner);
        return outer_.Matches(node);
    }
    bool AnyBelow(Id node) override {
        Id inner;
        if (StructureMatcher* m = MemberMatcherOf(node, inner)) return m->AnyBelow(inner);
        // A member's tree is looked at row by row (NextCandidate).
        if (node_id::KindOf(node) == NodeKind::Member) return true;
        return outer_.AnyBelow(node);
    }
    std::uint32_t NextCandidate(Id parent, std::uint32_t row, std::uint32_t end) override {
        Id inner;
        if (StructureMatcher* m = MemberMatcherOf(parent, inner)) return m->NextCandidate(inner, row, end);
        if (node_id::KindOf(parent) == NodeKind::Members) return NextMember(parent, row, end);
        if (node_id::KindOf(parent) != NodeKind::Member) return outer_.NextCandidate(parent, row, end);
        // A member's header, the tops of its tree, its padding.
        const StructureModel::OpenMember open = model_.MemberModel(node_id::A(parent));
        const std::uint32_t tops = open.model ? open.model->ChildCount(kRoot) : 0;
        for (; row < end; ++row) {
            if (row == 0 || row > tops) {
                if (outer_.NextCandidate(parent, row, row + 1) == row) return row;
                continue;
            }
            const std::uint32_t last = std::min(end - 1, tops);
            const std::uint32_t r = MatcherFor(open).NextCandidate(kRoot, row - 1, last);
            if (r < last) return r + 1;
            row = last;
        }
        return end;
    }

private:
    static constexpr Id kRoot = platform::TreeSource::kRoot;
    struct Member {
        std::uint32_t member;
        std::shared_ptr<const StructureModel> model;
        std::unique_ptr<StructureMatcher> matcher;
    };

    // The members under "Members" that may hold the needle, looked at ahead of the walk by
    // several threads a batch at a time: the walk then makes only those members' trees.
    std::uint32_t NextMember(Id members, std::uint32_t row, std::uint32_t end) {
        if (may_.empty()) may_.assign(model_.ChildCount(members), -1);
        for (row = std::min<std::uint32_t>(row, static_cast<std::uint32_t>(may_.size())); row < end; ++row) {
            if (may_[row] < 0) LookAhead(members, row, std::min<std::uint32_t>(end, row + kBatch));
            if (may_[row]) return row;
        }
        return end;
    }
    void LookAhead(Id members, std::uint32_t from, std::uint32_t to) {
        const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
        if (workers_.size() < workers) workers_.resize(workers);
        // Each thread keeps matchers of its own: a thread takes a slot of workers_ for the batch.
        std::atomic<unsigned> slots{0};
        constexpr std::uint32_t kPiece = 64;
        const std::uint32_t pieces = (to - from + kPiece - 1) / kPiece;
        // Batches are numbered across every matcher, so that a thread's slot is of this batch.
        static std::atomic<std::uint64_t> batches{0};
        thread_local struct {
            std::uint64_t batch = 0;
            unsigned slot = 0;
        } mine;
        const std::uint64_t batch = ++batches;
        platform::ForEachIndex(pieces, [&](std::size_t piece) {
            if (mine.batch != batch) mine = {batch, slots++ % workers};
            std::vector<Member>& matchers = workers_[mine.slot];
            const std::uint32_t first = from + static_cast<std::uint32_t>(piece) * kPiece,
                                last = std::min(to, first + kPiece);
            for (std::uint32_t r = first; r < last; ++r)
                may_[r] = MemberMayHave(matchers, model_.Child(members, r)) ? 1 : 0;
        });
        StructureModel::ForgetMemberOnThisThread();
    }
    // Whether a member or a node below it may hold the needle: its own texts, its header's and
    // its padding's as they read, and its tree as a matcher of its model says. Safe on any thread:
    // it asks the archive's model, whose answers are, and matchers of its own.
    bool MemberMayHave(std::vector<Member>& mine, Id member) const {
        const auto has = [&](Id node) {
            return ContainsFolded(model_.Label(node), outer_.Needle()) ||
                   ContainsFolded(model_.Value(node), outer_.Needle());
        };
        const std::uint32_t index = node_id::A(member);
        const StructureModel::OpenMember open = model_.MemberModelOnThisThread(index);
        if (has(member)) return true;
        const std::uint32_t tops = open.model ? open.model->ChildCount(kRoot) : 0;
        for (std::uint32_t row = 0, n = model_.ChildCount(member); row < n; ++row) {
            if (open.model && row >= 1 && row <= tops) continue;
            const Id child = model_.Child(member, row);
            if (has(child)) return true;
            for (std::uint32_t f = 0, k = model_.ChildCount(child); f < k; ++f)
                if (has(model_.Child(child, f))) return true;
        }
        if (!tops) return false;
        return MatcherIn(mine, open).NextCandidate(kRoot, 0, tops) < tops;
    }
    StructureMatcher& MatcherIn(std::vector<Member>& matchers, const StructureModel::OpenMember& open) const {
        for (Member& m : matchers) {
            if (m.member == open.member) return *m.matcher;
            if (m.matcher->Rebind(*open.model)) {
                m.member = open.member;
                m.model = open.model;
                return *m.matcher;
            }
        }
        if (matchers.size() == kKept) matchers.erase(matchers.begin());
        matchers.push_back({open.member, open.model, std::make_unique<StructureMatcher>(*open.model, text_)});
        return *matchers.back().matcher;
    }
    static constexpr std::uint32_t kBatch = 2048;
    std::vector<std::int8_t> may_;  // by row under "Members": 1 may, 0 does not, -1 not looked at yet
    std::vector<std::vector<Member>> workers_;
    StructureMatcher* MemberMatcherOf(Id node, Id& inner) {
        if (node_id::KindOf(node) != NodeKind::InMember) return nullptr;
        const StructureModel::OpenMember open = model_.InnerOf(node, inner);
        return open.model ? &MatcherFor(open) : nullptr;
    }
    // A matcher per machine, bound to the member asked about last: what it found of the needle
    // in one member's words and values serves the next.
    StructureMatcher& MatcherFor(const StructureModel::OpenMember& open) { return MatcherIn(members_, open); }

    static constexpr std::size_t kKept = 8;
    const StructureModel& model_;
    std::string text_;
    StructureMatcher outer_;
    std::vector<Member> members_;
};

std::unique_ptr<NodeMatcher> MakeStructureMatcher(const StructureModel& model, std::string_view text) {
    if (model.IsArchive()) return std::make_unique<ArchiveMatcher>(model, text);
    return std::make_unique<StructureMatcher>(model, text);
}
