// The node table of the structure model: one row per node kind (Node<kind>), each saying the
// node's parent, children, place, range, label, value, link and what it is as data (kType, and
// for a field node its field, FieldOf). Labels and values are lists of pieces told to a sink:
// TextSink writes them out; the filter's sink asks each piece whether it can hold a text, so
// that no format is written twice. A kind without a row does not compile.
//
// A sink has these pieces:
//   Fixed(text)                   words of ours with static storage (ASCII in labels): labels, units, joints
//   Wide(text)                    words of ours outside ASCII in a label (UTF-8; a raw label has them
//                                 in code page 936)
//   Raw(bytes)                    file bytes that are no name (code page 936), as labels or values show them
//   Name(bytes)                   a name from the file (NameText; escaped in values, EscapeName)
//   TableName(offset)             a name in the string table at offset, the same way
//   Decimal(v)                    an unsigned number
//   Value(kind, bytes[, form])    a field's value text (ValueText, in the field's form unless a
//                                 summary's); Wants(kind) false and Skip() in its place where no
//                                 text of the kind can count
//   SectionNumber(n, form)        SectionNumberText
//   Demangled(record, nameRef, open, close)  open + what the name demangles to + close, or nothing;
//                                 record is the symbol record named, or kNoRecord
//   Memo(slot, key, pieces)       pieces that depend on key alone
//
// A row whose children are all of one kind (from some row on) says so in kChildren (and
// kChildrenFrom), so that the filter can look at them without asking the table each time. A row
// may also say, in Pieces, every piece of its node's texts and of all below it, each at least
// once: the filter passes over such a node with one look at them. Pieces is told to the
// filter's sink only, which also has:
//   BeginLabel(), BeginValue()    a label or a value starts (nothing runs across to it)
//   Labels(fields)                the labels of a record's fields, each a text of its own
//   Fields(place)                 the labels and values of a record's fields
//   Subtree(id)                   a node's texts and all below it, as the node's own row tells them
//   SubtreeOf<kind>(id)           the same for a node of a kind known where it is said
#pragma once

#include <algorithm>
#include <bit>
#include <string>
#include <string_view>

#include "model/number_text.h"
#include "model/records.h"
#include "platform/text.h"
#include "tree/node_kind.h"
#include "tree/structure_model.h"

// Which text of a node a sink makes.
enum class TextForm : std::uint8_t {
    RawLabel,      // the label as the file's bytes give it (our words outside ASCII in code page 936)
    Label,         // the label as UTF-8, as the tree shows it
    EscapedLabel,  // the label as the dump writes it: control characters and stray bytes as \xNN
    Value,         // the value (text from the file in it escaped)
};

// The sink that makes a node's text.
class TextSink {
public:
    TextSink(const StructureModel& model, std::string& out, TextForm form) : model_(model), out_(out), form_(form) {}
    void Fixed(std::string_view text) { out_ += text; }
    void Wide(std::string_view text) {
        if (form_ == TextForm::RawLabel) out_ += platform::Utf8ToCp936(std::string(text));
        else
            out_ += text;
    }
    void Raw(std::string_view bytes) {
        switch (form_) {
        case TextForm::RawLabel:
            out_ += bytes;
            return;
        case TextForm::Label:
            out_ += platform::Cp936ToUtf8(bytes);
            return;
        case TextForm::EscapedLabel:
        case TextForm::Value:
            out_ += EscapeLabel(bytes);
            return;
        }
    }
    void Name(std::string_view bytes) {
        switch (form_) {
        case TextForm::RawLabel:
            out_ += bytes;
            return;
        case TextForm::Label:
            out_ += NameText(bytes);
            return;
        case TextForm::EscapedLabel:
        case TextForm::Value:
            out_ += EscapeName(bytes);
            return;
        }
    }
    void TableName(std::uint64_t offset) {
        bool valid;
        Name(model_.StringAt(offset, valid));
    }
    void Decimal(std::uint64_t v) { out_ += NumberText::Decimal(v).view(); }
    void Value(ValueKind kind, std::span<const unsigned char> bytes, ValueForm form = ValueForm::Field) {
        out_ += ValueText(kind, bytes, model_.machine_, form);
    }
    bool Wants(ValueKind) const { return true; }
    void Skip() {}
    void SectionNumber(std::int32_t n, ValueForm form) { out_ += SectionNumberText(n, form); }
    void Demangled(std::uint32_t, const StructureModel::NameRef& name, std::string_view open, std::string_view close) {
        const std::string_view demangled = model_.DemangledText(model_.NameText(name));
        if (demangled.empty()) return;
        out_ += open;
        out_ += demangled;
        out_ += close;
    }
    template <class Pieces>
    void Memo(MemoSlot, std::uint32_t, Pieces&& pieces) {
        pieces(*this);
    }
    // A node of an archive member's tree, as the member's model tells it.
    void Inner(const StructureModel& member, platform::TreeSource::Id node, bool label) {
        TextSink sink(member, out_, form_);
        if (label) member.TellLabel(node, sink);
        else
            member.TellValue(node, sink);
    }

private:
    const StructureModel& model_;
    std::string& out_;
    TextForm form_;
};

// A field node's field, and the record it is read from; field is nullptr for a node that is none.
struct FieldRef {
    RecordView record{{}, 0};
    const RecordField* field = nullptr;
};

// Where a field node's record lies and how its fields read.
struct FieldPlace {
    RecordView record;
    std::span<const RecordField> fields;
    std::uint32_t size;   // the record's size
    std::uint32_t index;  // the section's, or the symbol record's
    bool roles;           // whether the fields' roles apply (not to a symbol's fields laid over an auxiliary record)
};

// What the rows share: ranges, names, numbers with what they name, fields by their roles.
struct Rows {
    using M = StructureModel;
    using Id = platform::TreeSource::Id;
    static constexpr Id kRoot = platform::TreeSource::kRoot;

    static platform::ByteRange MakeRange(std::uint64_t first, std::uint64_t length) {
        constexpr std::uint64_t kMax32 = 0xFFFFFFFFu;
        return {static_cast<std::uint32_t>(std::min(first, kMax32)),
                static_cast<std::uint32_t>(std::min(length, kMax32))};
    }
    // The part of [first, first + length) that the file holds, where it starts inside it.
    static platform::ByteRange InFile(const M& m, std::uint64_t first, std::uint64_t length) {
        const std::uint64_t size = m.File().size();
        first = std::min(first, size);
        return MakeRange(first, std::min(length, size - first));
    }
    static Id Top(NodeKind kind) { return node_id::Make(kind); }
    static std::uint32_t TopRow(const M& m, NodeKind kind) {
        return static_cast<std::uint32_t>(std::find(m.tops_.begin(), m.tops_.end(), kind) - m.tops_.begin());
    }

    // A name, from the string table or in place.
    template <class S>
    static void Name(S& s, const M::NameRef& name) {
        if (name.inTable) s.TableName(name.tableOffset);
        else
            s.Name(name.inPlace);
    }
    // "3 (.text)": a section number and, where it names a shown section, its name.
    template <class S>
    static void SectionNumberValue(const M& m, S& s, std::int32_t number, ValueForm form = ValueForm::Field) {
        if (number <= 0 || static_cast<std::uint32_t>(number) > m.sections_) return s.SectionNumber(number, form);
        s.Memo(MemoSlot::SectionValue, static_cast<std::uint32_t>(number), [&m, number](auto& sink) {
            sink.SectionNumber(number, ValueForm::Field);
            sink.Fixed(" (");
            Name(sink, m.SectionNameOf(static_cast<std::uint32_t>(number) - 1));
            sink.Fixed(")");
        });
    }
    // "7 (name)": a symbol index and, where it names a shown record, the record's name; an
    // auxiliary record names no symbol.
    template <class S>
    static void SymbolIndexValue(const M& m, S& s, std::uint32_t index) {
        s.Decimal(index);
        if (index >= m.symbols_) return;
        if (!m.IsPrimary(index)) return s.Fixed(" (辅助记录，不是符号)");
        s.Fixed(" (");
        Name(s, m.SymbolNameOf(index));
        s.Fixed(")");
    }
    // A primary symbol's name and, in brackets, what it demangles to.
    template <class S>
    static void NameWithDemangled(const M& m, S& s, std::uint32_t record) {
        const M::NameRef name = m.SymbolNameOf(record);
        Name(s, name);
        s.Demangled(record, name, " (", ")");
    }

    // A field's value: by its role where roles apply, else as its kind reads; a summary of the
    // record shows it in the summary's form.
    template <class S>
    static void FieldValue(const M& m, S& s, const FieldPlace& place, std::uint32_t index,
                           ValueForm form = ValueForm::Field) {
        const RecordField& f = place.fields[index];
        if (place.roles && f.role != FieldRole::None && RoleValue(m, s, place, f, form)) return;
        KindValue(s, place.record, f, form);
    }
    // The value of a field whose role names something; false for a role that adds nothing to it.
    template <class S>
    static bool RoleValue(const M& m, S& s, const FieldPlace& place, const RecordField& f, ValueForm form) {
        switch (f.role) {
        case FieldRole::SectionName:
            return RoleValueOf<FieldRole::SectionName>(m, s, place, f, form);
        case FieldRole::SymbolName:
            return RoleValueOf<FieldRole::SymbolName>(m, s, place, f, form);
        case FieldRole::SectionNumber:
            return RoleValueOf<FieldRole::SectionNumber>(m, s, place, f, form);
        case FieldRole::AssociatedSection:
            return RoleValueOf<FieldRole::AssociatedSection>(m, s, place, f, form);
        case FieldRole::SymbolIndex:
            return RoleValueOf<FieldRole::SymbolIndex>(m, s, place, f, form);
        case FieldRole::OptionalSymbolIndex:
            return RoleValueOf<FieldRole::OptionalSymbolIndex>(m, s, place, f, form);
        case FieldRole::SymbolValue:
            return RoleValueOf<FieldRole::SymbolValue>(m, s, place, f, form);
        default:
            return false;
        }
    }
    template <FieldRole R, class S>
    static bool RoleValueOf(const M& m, S& s, const FieldPlace& place, const RecordField& f,
                            ValueForm form = ValueForm::Field) {
        if constexpr (R == FieldRole::SectionName) {
            Name(s, m.SectionNameOf(place.index));
        } else if constexpr (R == FieldRole::SymbolName) {
            NameWithDemangled(m, s, place.index);
        } else if constexpr (R == FieldRole::SectionNumber) {
            SectionNumberValue(m, s, place.record.Signed(f.offset, f.size), form);
        } else if constexpr (R == FieldRole::AssociatedSection) {
            // 0 here names no section (a section that is not a COMDAT's associate).
            const std::int32_t number = AuxSectionNumber(place.record, m.BigObj());
            if (number > 0) SectionNumberValue(m, s, number, form);
            else
                s.Decimal(static_cast<std::uint32_t>(number));
        } else if constexpr (R == FieldRole::SymbolIndex) {
            SymbolIndexValue(m, s, place.record.Unsigned(f.offset, f.size));
        } else if constexpr (R == FieldRole::OptionalSymbolIndex) {
            const std::uint32_t v = place.record.Unsigned(f.offset, f.size);
            if (v == 0) s.Decimal(0);
            else
                SymbolIndexValue(m, s, v);
        } else if constexpr (R == FieldRole::SymbolValue) {
            // Only "@feat.00" and "@comp.id" read otherwise than as their kind.
            const ValueKind kind = SymbolValueKind(place.index, m);
            if (kind == f.kind) return false;
            const std::string_view have = place.record.Bytes(f);
            if (have.size() != f.size) return false;
            s.Value(kind, {reinterpret_cast<const unsigned char*>(have.data()), have.size()}, form);
        } else {
            return false;
        }
        return true;
    }
    // How a symbol record's Value reads (SymbolValueKind); the section number is read first, so
    // that the name is looked at for absolute symbols alone.
    static ValueKind SymbolValueKind(std::uint32_t record, const M& m) {
        const std::int32_t number = m.SectionNumberOf(record);
        if (number != -1) return ValueKind::Hex;
        return ::SymbolValueKind(m.SymbolNameView(record), number);
    }
    // The labels and values of every field of a record whose description is known here, each a
    // text of its own, with each field's role and kind known where its value is made.
    template <class Record, class S>
    static void RecordFields(const M& m, S& s, const FieldPlace& place) {
        s.Labels(place.fields);
        [&]<std::size_t... I>(std::index_sequence<I...>) { (RecordFieldValue<Record, I>(m, s, place), ...); }
        (std::make_index_sequence<Record::kFieldCount>{});
    }
    template <class Record, std::size_t I, class S>
    [[gnu::always_inline]] static void RecordFieldValue(const M& m, S& s, const FieldPlace& place) {
        static constexpr const RecordField& f = Record::kFields[I];
        s.BeginValue();
        if constexpr (f.role != FieldRole::None)
            if (place.roles && RoleValueOf<f.role>(m, s, place, f)) return;
        KindValue(s, place.record, f);
    }
    // A field's value as its kind reads it; a sink that knows no text of the kind can hold what
    // it looks for is spared the bytes (a summary's text is a part of the field's).
    template <class S>
    [[gnu::always_inline]] static void KindValue(S& s, const RecordView& record, const RecordField& f,
                                                 ValueForm form = ValueForm::Field) {
        if (!s.Wants(f.kind)) return s.Skip();
        const std::string_view have = record.Bytes(f);
        if (have.size() == f.size)
            return s.Value(f.kind, {reinterpret_cast<const unsigned char*>(have.data()), have.size()}, form);
        CutValue(s, record, f, form);
    }
    // A field the file ends inside: its missing bytes read as zero.
    template <class S>
    [[gnu::noinline]] static void CutValue(S& s, const RecordView& record, const RecordField& f, ValueForm form) {
        const RecordBytes bytes(record, f);
        s.Value(f.kind, bytes.span(), form);
    }
    // Where a field links by its role; kRoot for none.
    static Id FieldLink(const M& m, const FieldPlace& place, std::uint32_t index) {
        if (!place.roles) return kRoot;
        const RecordField& f = place.fields[index];
        switch (f.role) {
        case FieldRole::None:
        case FieldRole::SymbolValue:
            return kRoot;
        case FieldRole::SectionName: {
            const SectionNameRef ref = ParseSectionName(place.record.Bytes(f));
            return ref.inStringTable && ref.valid ? m.StringNode(ref.offset) : kRoot;
        }
        case FieldRole::SymbolName: {
            const SymbolView symbol = m.Symbol(place.index);
            return symbol.HasLongName() ? m.StringNode(symbol.LongNameOffset()) : kRoot;
        }
        case FieldRole::SectionNumber:
            return m.SectionNode(place.record.Signed(f.offset, f.size));
        case FieldRole::AssociatedSection:
        case FieldRole::AssociatedSectionHigh:
            return m.SectionNode(AuxSectionNumber(place.record, m.BigObj()));
        case FieldRole::SymbolIndex:
            return m.SymbolNode(place.record.Unsigned(f.offset, f.size));
        case FieldRole::OptionalSymbolIndex: {
            const std::uint32_t v = place.record.Unsigned(f.offset, f.size);
            return v ? m.SymbolNode(v) : kRoot;
        }
        case FieldRole::SymbolTable:
            return m.primaries_.empty() ? kRoot : Top(NodeKind::SymbolTable);
        case FieldRole::RawData:
            return m.IsDataSection(place.index) && m.HasRawData(place.index)
                       ? node_id::Make(NodeKind::RawData, place.index)
                       : kRoot;
        case FieldRole::Relocations:
            return m.IsDataSection(place.index) && m.RelocationCount(place.index)
                       ? node_id::Make(NodeKind::Relocations, place.index)
                       : kRoot;
        case FieldRole::LineNumbers:
            return m.IsDataSection(place.index) && m.LineNumberCount(place.index)
                       ? node_id::Make(NodeKind::LineNumbers, place.index)
                       : kRoot;
        }
        return kRoot;
    }
    static platform::ByteRange FieldRange(const FieldPlace& place, std::uint32_t index) {
        const RecordField& f = place.fields[index];
        return MakeRange(place.record.Offset() + f.offset, f.size);
    }
    // The deepest node at or below node whose range holds the byte at offset, which node's holds:
    // by default node itself.
    static Id At(const M&, Id node, std::uint64_t) { return node; }
    // The field a node shows and the record it lies in: none for a node that is no field.
    static FieldRef FieldOf(const M&, Id) { return {}; }
    // The field of a record that holds a byte (fieldKind's node, f its index), or the record.
    static Id FieldAt(const FieldPlace& place, std::uint64_t offset, Id record, NodeKind fieldKind) {
        const RecordField* f = ::FieldAt(place.fields, static_cast<std::uint32_t>(offset - place.record.Offset()));
        if (!f) return record;
        return node_id::Make(fieldKind, node_id::A(record), node_id::B(record), static_cast<std::uint64_t>(f - place.fields.data()));
    }
};

// ---- Building blocks of rows ----------------------------------------------------------------

// A node with no children, value or link.
struct Leaf : Rows {
    static std::uint32_t ChildCount(const M&, Id) { return 0; }
    static Id Child(const M&, Id, std::uint32_t) { return kRoot; }
    template <class S>
    static void Value(const M&, Id, S&) {}
    static Id Link(const M&, Id) { return kRoot; }
};

// A top-level node: its place is its place among the tops.
struct TopNode : Rows {
    static Id Parent(const M&, Id) { return kRoot; }
    static std::uint32_t Row(const M& m, Id node) { return TopRow(m, node_id::KindOf(node)); }
    static Id Link(const M&, Id) { return kRoot; }
};

// A field of a record: Row::Of(m, id) tells where the record is and how it reads.
template <class Place>
struct FieldNode : Leaf {
    static constexpr NodeType kType = NodeType::Field;
    static FieldRef FieldOf(const M& m, Id node) {
        const FieldPlace place = Place::Of(m, node);
        return {place.record, &place.fields[node_id::F(node)]};
    }
    static std::uint32_t Row(const M&, Id node) { return node_id::F(node); }
    static platform::ByteRange Range(const M& m, Id node) { return FieldRange(Place::Of(m, node), node_id::F(node)); }
    template <class S>
    static void Label(const M& m, Id node, S& s) {
        s.Fixed(Place::Of(m, node).fields[node_id::F(node)].label);
    }
    template <class S>
    static void Value(const M& m, Id node, S& s) {
        FieldValue(m, s, Place::Of(m, node), node_id::F(node));
    }
    static Id Link(const M& m, Id node) { return FieldLink(m, Place::Of(m, node), node_id::F(node)); }
};

template <NodeKind K>
struct Node;  // one row per kind, below

// ---- The rows ------------------------------------------------------------------------------

template <>
struct Node<NodeKind::Root> : Leaf {
    static constexpr NodeType kType = NodeType::Group;
    static std::uint32_t ChildCount(const M& m, Id) { return static_cast<std::uint32_t>(m.tops_.size()); }
    static Id Child(const M& m, Id, std::uint32_t row) { return Top(m.tops_[row]); }
    static Id Parent(const M&, Id) { return kRoot; }
    static std::uint32_t Row(const M&, Id) { return 0; }
    static platform::ByteRange Range(const M&, Id) { return {}; }
    template <class S>
    static void Label(const M&, Id, S&) {}
};

template <>
struct Node<NodeKind::HeaderField> : FieldNode<Node<NodeKind::HeaderField>> {
    static FieldPlace Of(const M& m, Id) { return {m.Header(), m.HeaderFields(), m.headerSize_, 0, true}; }
    static Id Parent(const M&, Id) { return Top(NodeKind::Header); }
};

template <>
struct Node<NodeKind::Header> : TopNode {
    static constexpr NodeType kType = NodeType::Record;
    // The fields the file holds whole: a file cut inside its header shows no field past its end.
    static std::uint32_t ChildCount(const M& m, Id) {
        const std::span<const RecordField> fields = m.HeaderFields();
        return static_cast<std::uint32_t>(std::count_if(fields.begin(), fields.end(), [&](const RecordField& f) {
            return std::uint64_t{f.offset} + f.size <= m.File().size();
        }));
    }
    static Id Child(const M&, Id, std::uint32_t row) { return node_id::Make(NodeKind::HeaderField, 0, 0, row); }
    static platform::ByteRange Range(const M& m, Id) { return InFile(m, 0, m.headerSize_); }
    static Id At(const M& m, Id node, std::uint64_t offset);
    template <class S>
    static void Label(const M& m, Id, S& s) {
        switch (m.kind_) {
        case ObjectKind::Coff:
            return s.Fixed("COFF Header");
        case ObjectKind::BigObj:
            return s.Fixed("Big-Obj Header");
        case ObjectKind::Import:
            return s.Fixed("Import Header");
        case ObjectKind::ClGl:
        case ObjectKind::OtherAnonymous:
            return s.Fixed("Anonymous Object Header");
        }
    }
    // The machine; for an import object also its type; a /GL object says so. Names alone: the
    // fields show their numbers.
    template <class S>
    static void Value(const M& m, Id, S& s) {
        const FieldPlace header = Node<NodeKind::HeaderField>::Of(m, 0);
        FieldValue(
            m, s, header,
            m.kind_ == ObjectKind::Coff ? std::uint32_t{FileHeader::Machine} : std::uint32_t{BigObjHeader::Machine},
            ValueForm::Summary);
        if (m.kind_ == ObjectKind::ClGl) return s.Fixed(", /GL");
        if (m.kind_ != ObjectKind::Import) return;
        s.Fixed(", ");
        FieldValue(m, s, header, ImportHeader::Type, ValueForm::Summary);
    }
};
template <>
struct Node<NodeKind::SectionTable> : TopNode {
    static constexpr NodeType kType = NodeType::Table;
    static constexpr NodeKind kChildren = NodeKind::Section;
    static std::uint32_t ChildCount(const M& m, Id) { return m.sections_; }
    static Id Child(const M&, Id, std::uint32_t row) { return node_id::Make(NodeKind::Section, row); }
    static platform::ByteRange Range(const M& m, Id) {
        return InFile(m, m.headerSize_, std::uint64_t{m.sections_} * SectionHeaderRecord::kSize);
    }
    static Id At(const M& m, Id node, std::uint64_t offset);
    template <class S>
    static void Label(const M&, Id, S& s) {
        s.Fixed("Section Table");
    }
    template <class S>
    static void Value(const M& m, Id, S& s) {
        s.Decimal(m.sections_);
        s.Fixed(" 个节");
    }
};

template <>
struct Node<NodeKind::SectionField> : FieldNode<Node<NodeKind::SectionField>> {
    static FieldPlace Of(const M& m, Id node) {
        const std::uint32_t s = node_id::A(node);
        return {m.Section(s), SectionHeaderRecord::kFields, SectionHeaderRecord::kSize, s, true};
    }
    static Id Parent(const M&, Id node) { return node_id::Make(NodeKind::Section, node_id::A(node)); }
};

template <>
struct Node<NodeKind::Section> : Rows {
    static constexpr NodeType kType = NodeType::Record;
    static Id At(const M& m, Id node, std::uint64_t offset);
    static std::uint32_t ChildCount(const M&, Id) { return SectionHeaderRecord::kFieldCount; }
    static Id Child(const M&, Id node, std::uint32_t row) {
        return node_id::Make(NodeKind::SectionField, node_id::A(node), 0, row);
    }
    static Id Parent(const M&, Id) { return Top(NodeKind::SectionTable); }
    static std::uint32_t Row(const M&, Id node) { return node_id::A(node); }
    static platform::ByteRange Range(const M& m, Id node) {
        return MakeRange(m.SectionOffset(node_id::A(node)), SectionHeaderRecord::kSize);
    }
    template <class S>
    static void Label(const M& m, Id node, S& s) {
        s.Name(m.ShortNameAt(m.SectionOffset(node_id::A(node))));
    }
    template <class S>
    static void Value(const M& m, Id node, S& s) {
        Name(s, m.SectionNameOf(node_id::A(node)));
    }
    static Id Link(const M&, Id) { return kRoot; }
    // Its value is its Name field's.
    template <class S>
    static void Pieces(const M& m, Id node, S& s) {
        Label(m, node, s);
        RecordFields<SectionHeaderRecord>(
            m, s, Node<NodeKind::SectionField>::Of(m, node_id::Make(NodeKind::SectionField, node_id::A(node))));
    }
};

template <>
struct Node<NodeKind::SymbolTable> : TopNode {
    static constexpr NodeType kType = NodeType::Table;
    static Id At(const M& m, Id node, std::uint64_t offset);
    static constexpr NodeKind kChildren = NodeKind::Symbol;
    static std::uint32_t ChildCount(const M& m, Id) { return static_cast<std::uint32_t>(m.primaries_.size()); }
    static Id Child(const M& m, Id, std::uint32_t row) { return node_id::Make(NodeKind::Symbol, 0, m.primaries_[row]); }
    static platform::ByteRange Range(const M& m, Id) {
        return InFile(m, m.symbolTable_, std::uint64_t{m.symbols_} * m.symbolSize_);
    }
    template <class S>
    static void Label(const M&, Id, S& s) {
        s.Fixed("Symbol Table");
    }
    template <class S>
    static void Value(const M& m, Id, S& s) {
        s.Decimal(m.symbols_);
        s.Fixed(" 条记录");
    }
};

// A symbol record: a primary one under the table, holding its auxiliary records (first) and its
// fields; an auxiliary one holds the same fields laid over its bytes, then its kind's node.
template <>
struct Node<NodeKind::SymbolField> : FieldNode<Node<NodeKind::SymbolField>> {
    static FieldPlace Of(const M& m, Id node) {
        const std::uint32_t r = node_id::B(node);
        return {m.Symbol(r).View(), m.SymbolFields(), m.symbolSize_, r, m.IsPrimary(r)};
    }
    static Id Parent(const M&, Id node) { return node_id::Make(NodeKind::Symbol, 0, node_id::B(node)); }
    static std::uint32_t Row(const M& m, Id node) {
        const std::uint32_t r = node_id::B(node);
        return (m.IsPrimary(r) ? m.AuxCount(r) : 0) + node_id::F(node);
    }
};

template <>
struct Node<NodeKind::Symbol> : Rows {
    static constexpr NodeType kType = NodeType::Record;
    // An auxiliary record's field of its kind, where it has one there; else the symbol record's field.
    static Id At(const M& m, Id node, std::uint64_t offset);
    static std::uint32_t ChildCount(const M& m, Id node) {
        const std::uint32_t r = node_id::B(node);
        if (m.IsPrimary(r)) return m.AuxCount(r) + SymbolRecord::kFieldCount;
        return SymbolRecord::kFieldCount + (m.AuxOf(r) != AuxKind::None ? 1 : 0);
    }
    static Id Child(const M& m, Id node, std::uint32_t row) {
        const std::uint32_t r = node_id::B(node);
        if (m.IsPrimary(r)) {
            const std::uint32_t aux = m.AuxCount(r);
            return row < aux ? node_id::Make(NodeKind::Symbol, 0, r + 1 + row)
                             : node_id::Make(NodeKind::SymbolField, 0, r, row - aux);
        }
        return row < SymbolRecord::kFieldCount ? node_id::Make(NodeKind::SymbolField, 0, r, row)
                                               : node_id::Make(NodeKind::AuxKind, 0, r);
    }
    static Id Parent(const M& m, Id node) {
        const std::uint32_t r = node_id::B(node), owner = m.SymbolOwner(r);
        return owner == r ? Top(NodeKind::SymbolTable) : node_id::Make(NodeKind::Symbol, 0, owner);
    }
    static std::uint32_t Row(const M& m, Id node) {
        const std::uint32_t r = node_id::B(node), owner = m.SymbolOwner(r);
        if (owner != r) return r - owner - 1;
        // Its place among the primary records: those before it, all records but the auxiliary ones.
        const std::uint64_t below = m.auxiliary_[r / 64] & ((std::uint64_t{1} << (r % 64)) - 1);
        return r - m.auxBefore_[r / 64] - static_cast<std::uint32_t>(std::popcount(below));
    }
    static platform::ByteRange Range(const M& m, Id node) {
        return MakeRange(m.SymbolOffset(node_id::B(node)), m.symbolSize_);
    }
    // A primary record: its name, from the string table where it is there; an auxiliary one: "(*)"
    // and its own first bytes, whatever they mean.
    template <class S>
    static void Label(const M& m, Id node, S& s) {
        const std::uint32_t r = node_id::B(node);
        if (m.IsPrimary(r)) return Name(s, m.SymbolNameOf(r));
        s.Fixed("(*)");
        s.Raw(m.ShortNameAt(m.SymbolOffset(r)));
    }
    // A primary record: its name, its section and its storage class (names alone); an auxiliary
    // one: its kind.
    template <class S>
    static void Value(const M& m, Id node, S& s) {
        const std::uint32_t r = node_id::B(node);
        if (!m.IsPrimary(r)) return s.Fixed(AuxKindLabel(m.AuxOf(r)));
        const SymbolView symbol = m.Symbol(r);
        Name(s, m.SymbolNameOf(r));
        s.Fixed(", ");
        SectionNumberValue(m, s, symbol.SectionNumber(), ValueForm::Summary);
        s.Fixed(", ");
        const auto storageClass = static_cast<std::uint8_t>(symbol.StorageClass());
        s.Value(ValueKind::StorageClass, {&storageClass, 1}, ValueForm::Summary);
    }
    static Id Link(const M& m, Id node) {
        const std::uint32_t r = node_id::B(node);
        return m.IsPrimary(r) ? m.SectionNode(m.SectionNumberOf(r)) : kRoot;
    }
    // A primary record's value joins pieces that its fields show; then its auxiliary records.
    template <class S>
    static void Pieces(const M& m, Id node, S& s) {
        const std::uint32_t r = node_id::B(node);
        const bool primary = m.IsPrimary(r);
        if (primary) {
            Name(s, m.SymbolNameOf(r));
        } else {
            s.Fixed("(*)");
            s.Raw(m.ShortNameAt(m.SymbolOffset(r)));
        }
        s.BeginValue();
        if (!primary) {
            // Its kind's label; the plain fields laid over it; its kind's node.
            Value(m, node, s);
            s.Fields(FieldPlace{m.Symbol(r).View(), m.SymbolFields(), m.symbolSize_, r, false});
            if (m.AuxOf(r) != AuxKind::None)
                s.template SubtreeOf<NodeKind::AuxKind>(node_id::Make(NodeKind::AuxKind, 0, r));
            return;
        }
        s.Fixed(", ");
        const FieldPlace fields{m.Symbol(r).View(), m.SymbolFields(), m.symbolSize_, r, true};
        if (m.BigObj()) RecordFields<BigObjSymbolRecord>(m, s, fields);
        else
            RecordFields<SymbolRecord>(m, s, fields);
        for (std::uint32_t k = 1, n = m.AuxCount(r); k <= n; ++k) s.Subtree(node_id::Make(NodeKind::Symbol, 0, r + k));
    }
};

// The kind of an auxiliary record, over its fields.
template <>
struct Node<NodeKind::AuxField> : FieldNode<Node<NodeKind::AuxField>> {
    static FieldPlace Of(const M& m, Id node) {
        const std::uint32_t r = node_id::B(node);
        return {m.Symbol(r).View(), AuxFields(m.AuxOf(r), m.BigObj()), m.symbolSize_, r, true};
    }
    static Id Parent(const M&, Id node) { return node_id::Make(NodeKind::AuxKind, 0, node_id::B(node)); }
};

template <>
struct Node<NodeKind::AuxKind> : Rows {
    static constexpr NodeType kType = NodeType::Record;
    static std::uint32_t ChildCount(const M& m, Id node) {
        return static_cast<std::uint32_t>(Node<NodeKind::AuxField>::Of(m, node).fields.size());
    }
    static Id Child(const M&, Id node, std::uint32_t row) {
        return node_id::Make(NodeKind::AuxField, 0, node_id::B(node), row);
    }
    static Id Parent(const M&, Id node) { return node_id::Make(NodeKind::Symbol, 0, node_id::B(node)); }
    static std::uint32_t Row(const M&, Id) { return SymbolRecord::kFieldCount; }
    static platform::ByteRange Range(const M& m, Id node) {
        const FieldPlace place = Node<NodeKind::AuxField>::Of(m, node);
        const RecordField& last = place.fields.back();
        return MakeRange(place.record.Offset(), last.offset + last.size);
    }
    template <class S>
    static void Label(const M& m, Id node, S& s) {
        s.Fixed(AuxKindLabel(m.AuxOf(node_id::B(node))));
    }
    // A summary of the record's fields, the names without their numbers.
    template <class S>
    static void Value(const M& m, Id node, S& s) {
        const std::uint32_t r = node_id::B(node);
        const RecordView record = m.Symbol(r).View();
        switch (m.AuxOf(r)) {
        case AuxKind::File: {
            // The name runs over all of the owner's auxiliary records.
            const std::uint32_t owner = m.SymbolOwner(r), n = m.AuxCount(owner);
            std::string bytes;
            for (std::uint32_t k = 0; k < n; ++k) {
                const RecordBytes aux(m.Symbol(owner + 1 + k).View(), m.symbolSize_);
                bytes.append(reinterpret_cast<const char*>(aux.span().data()), aux.span().size());
            }
            // GNU as keeps a name longer than one record in the string table, as a symbol's
            // name is kept: four zero bytes and the offset.
            if (n && m.Symbol(owner + 1).HasLongName()) {
                const M::NameRef name = m.SymbolNameOf(owner + 1);
                if (name.inTable) return s.TableName(name.tableOffset);
            }
            return s.Name(std::string_view(bytes).substr(0, bytes.find('\0')));
        }
        case AuxKind::SectionDefinition: {
            const AuxSectionDefinitionView aux(m.File(), record.Offset());
            s.Fixed("Length ");
            s.Decimal(aux.Length());
            s.Fixed(", ");
            s.Decimal(aux.NumberOfRelocations());
            s.Fixed(" relocations");
            const auto selection = static_cast<std::uint8_t>(aux.Selection());
            if (!selection) return;
            s.Fixed(", ");
            s.Value(ValueKind::ComdatSelection, {&selection, 1}, ValueForm::Summary);
            if (selection != kComdatSelectAssociative) return;
            s.Fixed(" ");
            return SectionNumberValue(m, s, AuxSectionNumber(record, m.BigObj()), ValueForm::Summary);
        }
        case AuxKind::WeakExternal: {
            const AuxWeakExternalView aux(m.File(), record.Offset());
            SymbolIndexValue(m, s, aux.TagIndex());
            s.Fixed(", ");
            const RecordField& f = AuxWeakExternal::kFields[AuxWeakExternal::Characteristics];
            return s.Value(f.kind, RecordBytes(aux, f).span(), ValueForm::Summary);
        }
        case AuxKind::FunctionDefinition:
            s.Fixed("TotalSize ");
            return s.Decimal(AuxFunctionDefinitionView(m.File(), record.Offset()).TotalSize());
        case AuxKind::BeginEndFunction:
            s.Fixed("Linenumber ");
            return s.Decimal(AuxBeginEndFunctionView(m.File(), record.Offset()).Linenumber());
        case AuxKind::ClrToken:
            return SymbolIndexValue(m, s, AuxClrTokenView(m.File(), record.Offset()).SymbolTableIndex());
        case AuxKind::None:
        case AuxKind::kCount:
            return;
        }
    }
    // Where the record's first field that names something links.
    static Id Link(const M& m, Id node) {
        const FieldPlace place = Node<NodeKind::AuxField>::Of(m, node);
        for (std::uint32_t f = 0; f < place.fields.size(); ++f)
            if (place.fields[f].role != FieldRole::None) return FieldLink(m, place, f);
        return kRoot;
    }
};

template <>
struct Node<NodeKind::ImportData> : TopNode {
    static constexpr NodeType kType = NodeType::Group;
    static std::uint32_t ChildCount(const M&, Id) { return 2; }
    static Id Child(const M&, Id, std::uint32_t row) { return node_id::Make(NodeKind::ImportName, 0, 0, row); }
    static platform::ByteRange Range(const M& m, Id) {
        return InFile(m, m.headerSize_, ImportHeaderView(m.File(), 0).SizeOfData());
    }
    static Id At(const M& m, Id node, std::uint64_t offset);
    template <class S>
    static void Label(const M&, Id, S& s) {
        s.Fixed("Import Data");
    }
    template <class S>
    static void Value(const M& m, Id, S& s) {
        s.Decimal(ImportHeaderView(m.File(), 0).SizeOfData());
        s.Fixed(" 字节");
    }
};

// The compiler's data for link-time code generation, after a /GL object's header: its own
// format, undocumented, so one node.
template <>
struct Node<NodeKind::CompilerData> : TopNode {
    static constexpr NodeType kType = NodeType::Data;
    static std::uint32_t ChildCount(const M&, Id) { return 0; }
    static Id Child(const M&, Id, std::uint32_t) { return kRoot; }
    static platform::ByteRange Range(const M& m, Id) {
        const RecordField& size = AnonymousHeader::kFields[BigObjHeader::SizeOfData];
        return InFile(m, m.headerSize_, m.Header().Unsigned(size.offset, size.size));
    }
    template <class S>
    static void Label(const M&, Id, S& s) {
        s.Fixed("Compiler Data");
    }
    template <class S>
    static void Value(const M& m, Id node, S& s) {
        s.Decimal(Range(m, node).length);
        s.Fixed(" 字节");
    }
};

// The symbol name, then the DLL name, each up to its zero.
template <>
struct Node<NodeKind::ImportName> : Leaf {
    static constexpr NodeType kType = NodeType::String;
    static Id Parent(const M&, Id) { return Top(NodeKind::ImportData); }
    static std::uint32_t Row(const M&, Id node) { return node_id::F(node); }
    static platform::ByteRange Range(const M& m, Id node) {
        // A file cut inside its header has the names empty, where the file ends.
        const std::uint64_t size = m.File().size();
        std::uint64_t first = std::min<std::uint64_t>(m.headerSize_, size);
        const std::uint64_t end = std::max<std::uint64_t>(
            std::min<std::uint64_t>(m.headerSize_ + std::uint64_t{ImportHeaderView(m.File(), 0).SizeOfData()}, size),
            first);
        for (std::uint32_t k = 0;; ++k) {
            std::uint64_t p = first;
            while (p < end && m.File()[p] != 0) ++p;
            const std::uint64_t next = p < end ? p + 1 : end;
            if (k == node_id::F(node)) return MakeRange(first, next - first);
            first = next;
        }
    }
    template <class S>
    static void Label(const M&, Id node, S& s) {
        s.Fixed(node_id::F(node) ? "DLL Name" : "Symbol Name");
    }
    template <class S>
    static void Value(const M& m, Id node, S& s) {
        const platform::ByteRange r = Range(m, node);
        std::string_view name = RecordView(m.File(), r.first).Bytes(0, r.length);
        name = name.substr(0, name.find('\0'));
        s.Name(name);
        if (!node_id::F(node)) s.Demangled(M::kNoRecord, M::NameRef{name}, " (", ")");
    }
};

template <>
struct Node<NodeKind::SectionData> : TopNode {
    static constexpr NodeType kType = NodeType::Group;
    static constexpr NodeKind kChildren = NodeKind::DataSection;
    static std::uint32_t ChildCount(const M& m, Id) { return static_cast<std::uint32_t>(m.dataSections_.size()); }
    static Id Child(const M& m, Id, std::uint32_t row) {
        return node_id::Make(NodeKind::DataSection, m.dataSections_[row]);
    }
    // Its children lie apart, so it claims no bytes itself: it starts where the first does.
    static platform::ByteRange Range(const M& m, Id node) { return MakeRange(m.Range(m.Child(node, 0)).first, 0); }
    template <class S>
    static void Label(const M&, Id, S& s) {
        s.Fixed("Section Data");
    }
    template <class S>
    static void Value(const M& m, Id, S& s) {
        s.Decimal(m.dataSections_.size());
        s.Fixed(" 个节");
    }
};

// A section's node under "Section Data": its contents, relocations and line numbers, those it has.
template <>
struct Node<NodeKind::DataSection> : Rows {
    static constexpr NodeType kType = NodeType::Group;
    // The parts a section may have, in order.
    static constexpr NodeKind kParts[] = {NodeKind::RawData, NodeKind::Relocations, NodeKind::LineNumbers};
    static bool Has(const M& m, std::uint32_t s, NodeKind part) {
        return part == NodeKind::RawData       ? m.HasRawData(s)
               : part == NodeKind::Relocations ? m.RelocationCount(s) != 0
                                               : m.LineNumberCount(s) != 0;
    }
    static std::uint32_t ChildCount(const M& m, Id node) {
        return static_cast<std::uint32_t>(std::count_if(std::begin(kParts), std::end(kParts),
                                                        [&](NodeKind p) { return Has(m, node_id::A(node), p); }));
    }
    static Id Child(const M& m, Id node, std::uint32_t row) {
        for (NodeKind part : kParts)
            if (Has(m, node_id::A(node), part) && row-- == 0) return node_id::Make(part, node_id::A(node));
        return node_id::Make(NodeKind::LineNumbers, node_id::A(node));
    }
    static std::uint32_t PartRow(const M& m, Id part) {
        std::uint32_t row = 0;
        for (NodeKind p : kParts) {
            if (p == node_id::KindOf(part)) return row;
            if (Has(m, node_id::A(part), p)) ++row;
        }
        return 0;
    }
    static Id Parent(const M&, Id) { return Top(NodeKind::SectionData); }
    static std::uint32_t Row(const M& m, Id node) {
        return static_cast<std::uint32_t>(
            std::lower_bound(m.dataSections_.begin(), m.dataSections_.end(), node_id::A(node)) -
            m.dataSections_.begin());
    }
    static platform::ByteRange Range(const M& m, Id node) {
        const std::uint32_t s = node_id::A(node);
        const SectionHeaderView h = m.Section(s);
        if (!m.HasRawData(s))
            return MakeRange(m.RelocationCount(s) ? h.PointerToRelocations() : h.PointerToLinenumbers(), 0);
        return InFile(m, h.PointerToRawData(), h.SizeOfRawData());
    }
    template <class S>
    static void Label(const M& m, Id node, S& s) {
        Name(s, m.SectionNameOf(node_id::A(node)));
    }
    // Several sections may share a name (COMDATs): the number tells them apart. The flags' names
    // sum the section up; their number is its header's.
    template <class S>
    static void Value(const M& m, Id node, S& s) {
        const std::uint32_t section = node_id::A(node);
        s.Fixed("节 ");
        s.Decimal(std::uint64_t{section} + 1);
        s.Fixed("，");
        const RecordField& f = SectionHeaderRecord::kFields[SectionHeaderRecord::Characteristics];
        s.Value(f.kind, RecordBytes(m.Section(section), f).span(), ValueForm::Summary);
    }
    static Id Link(const M& m, Id node) { return m.SectionNode(std::int64_t{node_id::A(node)} + 1); }
    template <class S>
    static void Pieces(const M& m, Id node, S& s) {
        Label(m, node, s);
        s.BeginValue();
        Value(m, node, s);
        const std::uint32_t section = node_id::A(node);
        if (m.HasRawData(section)) s.template SubtreeOf<NodeKind::RawData>(node_id::Make(NodeKind::RawData, section));
        if (m.RelocationCount(section))
            s.template SubtreeOf<NodeKind::Relocations>(node_id::Make(NodeKind::Relocations, section));
        if (m.LineNumberCount(section))
            s.template SubtreeOf<NodeKind::LineNumbers>(node_id::Make(NodeKind::LineNumbers, section));
    }
};

// A part of a section's node under "Section Data".
struct SectionPart : Rows {
    static Id Parent(const M&, Id node) { return node_id::Make(NodeKind::DataSection, node_id::A(node)); }
    static std::uint32_t Row(const M& m, Id node) { return Node<NodeKind::DataSection>::PartRow(m, node); }
    static Id Link(const M&, Id) { return kRoot; }
};

// A section's contents; those of a .drectve section hold its directives.
template <>
struct Node<NodeKind::RawData> : SectionPart {
    static constexpr NodeType kType = NodeType::Data;
    static constexpr NodeKind kChildren = NodeKind::Directive;
    static std::uint32_t ChildCount(const M& m, Id node) {
        return static_cast<std::uint32_t>(m.DirectivesOf(node_id::A(node)).size());
    }
    static Id Child(const M&, Id node, std::uint32_t row) {
        return node_id::Make(NodeKind::Directive, node_id::A(node), row);
    }
    static platform::ByteRange Range(const M& m, Id node) {
        const SectionHeaderView h = m.Section(node_id::A(node));
        return InFile(m, h.PointerToRawData(), h.SizeOfRawData());
    }
    static Id At(const M& m, Id node, std::uint64_t offset);
    template <class S>
    static void Label(const M&, Id, S& s) {
        s.Fixed("Raw Data");
    }
    template <class S>
    static void Value(const M& m, Id node, S& s) {
        s.Decimal(m.Section(node_id::A(node)).SizeOfRawData());
        s.Fixed(" 字节");
    }
};

// One directive of a .drectve section: its name as written (its prefix included) and its
// argument as the linker reads it, quotes taken out: `/DEFAULTLIB:"LIBCMT"` is "/DEFAULTLIB",
// "LIBCMT". A word without a prefix is a "Directive" that is the word.
template <>
struct Node<NodeKind::Directive> : Leaf {
    static constexpr NodeType kType = NodeType::Data;
    static Id Parent(const M&, Id node) { return node_id::Make(NodeKind::RawData, node_id::A(node)); }
    static std::uint32_t Row(const M&, Id node) { return node_id::B(node); }
    static std::string_view Data(const M& m, Id node) {
        const platform::ByteRange r = Node<NodeKind::RawData>::Range(m, node);
        return {reinterpret_cast<const char*>(m.File().data() + r.first), r.length};
    }
    static Directive Read(const M& m, Id node) {
        return ReadDirective(Data(m, node), m.DirectivesOf(node_id::A(node))[node_id::B(node)]);
    }
    static platform::ByteRange Range(const M& m, Id node) {
        const DirectiveExtent e = m.DirectivesOf(node_id::A(node))[node_id::B(node)];
        return MakeRange(std::uint64_t{Node<NodeKind::RawData>::Range(m, node).first} + e.first, e.length);
    }
    template <class S>
    static void Label(const M& m, Id node, S& s) {
        const Directive d = Read(m, node);
        if (!d.prefixed) return s.Fixed("Directive");
        s.Name(d.text.View().substr(0, 1 + d.Name().size()));
    }
    template <class S>
    static void Value(const M& m, Id node, S& s) {
        const Directive d = Read(m, node);
        s.Name(d.prefixed ? d.Argument() : d.text.View());
    }
};

template <>
struct Node<NodeKind::Relocations> : SectionPart {
    static constexpr NodeType kType = NodeType::Table;
    static constexpr NodeKind kChildren = NodeKind::Relocation;
    static std::uint32_t ChildCount(const M& m, Id node) { return m.RelocationCount(node_id::A(node)); }
    static Id Child(const M&, Id node, std::uint32_t row) {
        return node_id::Make(NodeKind::Relocation, node_id::A(node), row);
    }
    static platform::ByteRange Range(const M& m, Id node) {
        return MakeRange(m.Section(node_id::A(node)).PointerToRelocations(),
                         std::uint64_t{m.RelocationCount(node_id::A(node))} * RelocationRecord::kSize);
    }
    static Id At(const M& m, Id node, std::uint64_t offset);
    template <class S>
    static void Label(const M&, Id, S& s) {
        s.Fixed("Relocations");
    }
    // The relocations, without the count record of an overflowing table: the linker's count.
    template <class S>
    static void Value(const M& m, Id node, S& s) {
        const std::uint32_t section = node_id::A(node);
        const bool counted = m.CountRecordFirst(section);
        s.Decimal(m.RelocationCount(section) - (counted ? 1 : 0));
        s.Fixed(" 个重定位");
        if (!counted) return;
        s.Fixed("（NRELOC_OVFL：Relocation Count 为 ");
        s.Decimal(m.Relocation(section, 0).VirtualAddress());
        s.Fixed("，含其自身）");
    }
};

template <>
struct Node<NodeKind::RelocationField> : FieldNode<Node<NodeKind::RelocationField>> {
    // The count record's fields are no reference to anything.
    static FieldPlace Of(const M& m, Id node) {
        return {m.Relocation(node_id::A(node), node_id::B(node)), RelocationRecord::kFields, RelocationRecord::kSize,
                node_id::B(node), !IsCountRecord(m, node)};
    }
    static bool IsCountRecord(const M& m, Id node) {
        return node_id::B(node) == 0 && m.CountRecordFirst(node_id::A(node));
    }
    static Id Parent(const M&, Id node) {
        return node_id::Make(NodeKind::Relocation, node_id::A(node), node_id::B(node));
    }
};

template <>
struct Node<NodeKind::Relocation> : Rows {
    static constexpr NodeType kType = NodeType::Record;
    static std::uint32_t ChildCount(const M&, Id) { return RelocationRecord::kFieldCount; }
    static Id Child(const M&, Id node, std::uint32_t row) {
        return node_id::Make(NodeKind::RelocationField, node_id::A(node), node_id::B(node), row);
    }
    static Id Parent(const M&, Id node) { return node_id::Make(NodeKind::Relocations, node_id::A(node)); }
    static std::uint32_t Row(const M&, Id node) { return node_id::B(node); }
    static platform::ByteRange Range(const M& m, Id node) {
        return MakeRange(m.Relocation(node_id::A(node), node_id::B(node)).Offset(), RelocationRecord::kSize);
    }
    // Numbered from 0 after the count record of an overflowing table, as the linker numbers them.
    template <class S>
    static void Label(const M& m, Id node, S& s) {
        if (Node<NodeKind::RelocationField>::IsCountRecord(m, node)) return s.Fixed("Relocation Count");
        s.Fixed("Relocation ");
        s.Decimal(node_id::B(node) - (m.CountRecordFirst(node_id::A(node)) ? 1 : 0));
    }
    // Its address, type and symbol, as llvm-readobj lists a relocation (the type's name alone);
    // the first record of an overflowing table is the count.
    template <class S>
    static void Value(const M& m, Id node, S& s) {
        const FieldPlace place = Node<NodeKind::RelocationField>::Of(m, node);
        if (Node<NodeKind::RelocationField>::IsCountRecord(m, node)) {
            s.Fixed("重定位计数 ");
            return s.Decimal(RelocationRecordView(m.File(), place.record.Offset()).VirtualAddress());
        }
        FieldValue(m, s, place, RelocationRecord::VirtualAddress);
        s.Fixed(" ");
        FieldValue(m, s, place, RelocationRecord::Type, ValueForm::Summary);
        s.Fixed(" ");
        FieldValue(m, s, place, RelocationRecord::SymbolTableIndex);
    }
    static Id Link(const M& m, Id node) {
        return FieldLink(m, Node<NodeKind::RelocationField>::Of(m, node), RelocationRecord::SymbolTableIndex);
    }
    // Its value joins its fields' values, but for the count of an overflowing table.
    template <class S>
    static void Pieces(const M& m, Id node, S& s) {
        Label(m, node, s);
        s.BeginValue();
        if (Node<NodeKind::RelocationField>::IsCountRecord(m, node)) Value(m, node, s);
        else
            s.Fixed(" ");
        RecordFields<RelocationRecord>(m, s, Node<NodeKind::RelocationField>::Of(m, node));
    }
};

template <>
struct Node<NodeKind::LineNumbers> : SectionPart {
    static constexpr NodeType kType = NodeType::Table;
    static constexpr NodeKind kChildren = NodeKind::LineNumber;
    static std::uint32_t ChildCount(const M& m, Id node) { return m.LineNumberCount(node_id::A(node)); }
    static Id Child(const M&, Id node, std::uint32_t row) {
        return node_id::Make(NodeKind::LineNumber, node_id::A(node), row);
    }
    static platform::ByteRange Range(const M& m, Id node) {
        return MakeRange(m.Section(node_id::A(node)).PointerToLinenumbers(),
                         std::uint64_t{m.LineNumberCount(node_id::A(node))} * LineNumberFunction::kSize);
    }
    static Id At(const M& m, Id node, std::uint64_t offset);
    template <class S>
    static void Label(const M&, Id, S& s) {
        s.Fixed("Line Numbers");
    }
    template <class S>
    static void Value(const M& m, Id node, S& s) {
        s.Decimal(m.LineNumberCount(node_id::A(node)));
        s.Fixed(" 个行号");
    }
};

template <>
struct Node<NodeKind::LineNumberField> : FieldNode<Node<NodeKind::LineNumberField>> {
    static FieldPlace Of(const M& m, Id node) {
        const LineNumberFunctionView line = m.LineNumber(node_id::A(node), node_id::B(node));
        const std::span<const RecordField> fields = line.Linenumber() == 0
                                                        ? std::span<const RecordField>(LineNumberFunction::kFields)
                                                        : LineNumberAddress::kFields;
        return {line, fields, LineNumberFunction::kSize, node_id::B(node), true};
    }
    static Id Parent(const M&, Id node) {
        return node_id::Make(NodeKind::LineNumber, node_id::A(node), node_id::B(node));
    }
};

template <>
struct Node<NodeKind::LineNumber> : Rows {
    static constexpr NodeType kType = NodeType::Record;
    static std::uint32_t ChildCount(const M&, Id) { return LineNumberFunction::kFieldCount; }
    static Id Child(const M&, Id node, std::uint32_t row) {
        return node_id::Make(NodeKind::LineNumberField, node_id::A(node), node_id::B(node), row);
    }
    static Id Parent(const M&, Id node) { return node_id::Make(NodeKind::LineNumbers, node_id::A(node)); }
    static std::uint32_t Row(const M&, Id node) { return node_id::B(node); }
    static platform::ByteRange Range(const M& m, Id node) {
        return MakeRange(m.LineNumber(node_id::A(node), node_id::B(node)).Offset(), LineNumberFunction::kSize);
    }
    template <class S>
    static void Label(const M&, Id node, S& s) {
        s.Fixed("Line Number ");
        s.Decimal(node_id::B(node));
    }
    // A function's symbol, or the address and the line.
    template <class S>
    static void Value(const M& m, Id node, S& s) {
        const FieldPlace place = Node<NodeKind::LineNumberField>::Of(m, node);
        FieldValue(m, s, place, 0);
        const std::uint32_t line = LineNumberFunctionView(m.File(), place.record.Offset()).Linenumber();
        if (line == 0) return;
        s.Fixed(", line ");
        s.Decimal(line);
    }
    static Id Link(const M& m, Id node) { return FieldLink(m, Node<NodeKind::LineNumberField>::Of(m, node), 0); }
};

template <>
struct Node<NodeKind::StringTable> : TopNode {
    static constexpr NodeType kType = NodeType::Table;
    static constexpr NodeKind kChildren = NodeKind::String;
    static constexpr std::uint32_t kChildrenFrom = 1;  // after the size field
    static std::uint32_t ChildCount(const M& m, Id) { return 1 + static_cast<std::uint32_t>(m.strings_.size()); }
    static Id Child(const M&, Id, std::uint32_t row) {
        return row == 0 ? node_id::Make(NodeKind::StringSize) : node_id::Make(NodeKind::String, 0, row - 1);
    }
    static platform::ByteRange Range(const M& m, Id) { return MakeRange(m.stringTable_, m.stringTableLength_); }
    static Id At(const M& m, Id node, std::uint64_t offset);
    template <class S>
    static void Label(const M&, Id, S& s) {
        s.Fixed("String Table");
    }
    template <class S>
    static void Value(const M& m, Id, S& s) {
        s.Decimal(m.strings_.size());
        s.Fixed(" 个字符串，");
        s.Decimal(m.stringTableLength_);
        s.Fixed(" 字节");
    }
};

template <>
struct Node<NodeKind::StringSize> : FieldNode<Node<NodeKind::StringSize>> {
    static FieldPlace Of(const M& m, Id) {
        return {RecordView(m.File(), m.stringTable_), StringTableHeader::kFields, StringTableHeader::kSize, 0, true};
    }
    static Id Parent(const M&, Id) { return Top(NodeKind::StringTable); }
};

// One string of the table, up to its zero; its value is the offset names give for it.
template <>
struct Node<NodeKind::String> : Leaf {
    static constexpr NodeType kType = NodeType::String;
    static Id Parent(const M&, Id) { return Top(NodeKind::StringTable); }
    static std::uint32_t Row(const M&, Id node) { return node_id::B(node) + 1; }
    static platform::ByteRange Range(const M& m, Id node) {
        const std::uint32_t i = node_id::B(node);
        const std::uint64_t first = m.strings_[i];
        const std::uint64_t next =
            i + 1 < m.strings_.size() ? m.strings_[i + 1] : m.stringTable_ + m.stringTableLength_;
        return MakeRange(first, next - first);
    }
    template <class S>
    static void Label(const M& m, Id node, S& s) {
        s.TableName(m.strings_[node_id::B(node)] - m.stringTable_);
    }
    template <class S>
    static void Value(const M& m, Id node, S& s) {
        s.Fixed("/");
        s.Decimal(m.strings_[node_id::B(node)] - m.stringTable_);
    }
};

template <>
struct Node<NodeKind::UnclaimedBytes> : TopNode {
    static constexpr NodeType kType = NodeType::Group;
    static constexpr NodeKind kChildren = NodeKind::Unclaimed;
    static std::uint32_t ChildCount(const M& m, Id) { return static_cast<std::uint32_t>(m.unclaimed_.size()); }
    static Id Child(const M&, Id, std::uint32_t row) { return node_id::Make(NodeKind::Unclaimed, 0, row); }
    static platform::ByteRange Range(const M& m, Id) { return MakeRange(m.unclaimed_.front().first, 0); }
    template <class S>
    static void Label(const M&, Id, S& s) {
        s.Fixed("Unclaimed Bytes");
    }
    template <class S>
    static void Value(const M& m, Id, S& s) {
        std::uint64_t bytes = 0;
        for (const platform::ByteRange& r : m.unclaimed_) bytes += r.length;
        s.Decimal(m.unclaimed_.size());
        s.Fixed(" 段，");
        s.Decimal(bytes);
        s.Fixed(" 字节");
    }
};

template <>
struct Node<NodeKind::Unclaimed> : Leaf {
    static constexpr NodeType kType = NodeType::Data;
    static Id Parent(const M&, Id) { return Top(NodeKind::UnclaimedBytes); }
    static std::uint32_t Row(const M&, Id node) { return node_id::B(node); }
    static platform::ByteRange Range(const M& m, Id node) { return m.unclaimed_[node_id::B(node)]; }
    template <class S>
    static void Label(const M& m, Id node, S& s) {
        const platform::ByteRange r = m.unclaimed_[node_id::B(node)];
        const auto* p = m.File().data() + r.first;
        if (r.End() == m.File().size() && node_id::B(node) + 1 == m.unclaimed_.size() && !m.claims_.empty())
            s.Fixed("Trailing Data");
        else if (std::all_of(p, p + r.length, [](unsigned char c) { return c == 0; }))
            s.Fixed("Padding");
        else
            s.Fixed("Gap");
    }
    template <class S>
    static void Value(const M& m, Id node, S& s) {
        s.Decimal(m.unclaimed_[node_id::B(node)].length);
        s.Fixed(" 字节");
    }
};

template <>
struct Node<NodeKind::Problems> : TopNode {
    static constexpr NodeType kType = NodeType::Group;
    static constexpr NodeKind kChildren = NodeKind::Problem;
    static std::uint32_t ChildCount(const M& m, Id) { return static_cast<std::uint32_t>(m.problems_.size()); }
    static Id Child(const M&, Id, std::uint32_t row) { return node_id::Make(NodeKind::Problem, 0, row); }
    static platform::ByteRange Range(const M& m, Id) { return MakeRange(m.problems_.front().range.first, 0); }
    template <class S>
    static void Label(const M&, Id, S& s) {
        s.Fixed("Problems");
    }
    template <class S>
    static void Value(const M& m, Id, S& s) {
        s.Decimal(m.problems_.size());
        s.Fixed(" 个问题");
    }
};

template <>
struct Node<NodeKind::Problem> : Leaf {
    static constexpr NodeType kType = NodeType::Problem;
    // What is wrong with the file, by code.
    static constexpr std::string_view kTexts[StructureModel::kProblemCodeCount] = {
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
        "符号表指针超出文件末尾",
        "重定位的符号索引指向辅助记录",
        "符号索引超出符号表",
        "符号索引指向辅助记录",
        "行号的符号索引超出符号表",
        "行号的符号索引指向辅助记录",
        "重定位地址超出节数据",
        "设置了 NRELOC_OVFL 但重定位数小于 0xFFFF",
        "重定位类型未知",
        "导入名称缺少结尾的零字节",
        "字符串表的 Size 小于 4",
        "节名的字符串表引用格式错误",
        "超出文件所能容纳的记录未显示",
        "不是 COFF 对象文件：空文件",
        "不是 COFF 对象文件：ELF 文件",
        "不是 COFF 对象文件：文本文件",
        "不是 COFF 对象文件：ar 归档",
        "不是 COFF 对象文件：PE 映像",
        "不是 COFF 对象文件：LLVM 位码",
        "编译器数据超出文件末尾",
        "档案结构有误",
        "更多问题未列出",
    };
    static Id Parent(const M&, Id) { return Top(NodeKind::Problems); }
    static std::uint32_t Row(const M&, Id node) { return node_id::B(node); }
    static platform::ByteRange Range(const M& m, Id node) { return m.problems_[node_id::B(node)].range; }
    template <class S>
    static void Label(const M& m, Id node, S& s) {
        const M::Problem& p = m.problems_[node_id::B(node)];
        if (p.code == M::kArchiveProblem) return s.Wide(ArchiveProblemText(static_cast<ArchiveProblemKind>(p.a)));
        s.Wide(kTexts[p.code]);
    }
    // The detail: the numbers, or the section or symbol at fault.
    template <class S>
    static void Value(const M& m, Id node, S& s) {
        const M::Problem& p = m.problems_[node_id::B(node)];
        const auto section = [&] {
            s.Fixed("节 ");
            s.Decimal(std::uint64_t{p.a} + 1);
            s.Fixed(" ");
            Name(s, m.SectionNameOf(p.a));
        };
        switch (p.code) {
        case M::kOptionalHeader:
            s.Fixed("SizeOfOptionalHeader ");
            s.Decimal(p.a);
            return s.Fixed("；节表仍从偏移 20 读取");
        case M::kSectionCountTooLarge:
        case M::kSymbolCountTooLarge:
        case M::kSectionTablePastEnd:
        case M::kSymbolTablePastEnd:
            s.Fixed("声明 ");
            s.Decimal(p.a);
            s.Fixed("，显示 ");
            return s.Decimal(p.b);
        case M::kStringTablePastEnd:
            s.Fixed("Size ");
            s.Decimal(p.a);
            s.Fixed("，文件长度 ");
            return s.Decimal(m.File().size());
        case M::kSymbolTablePointerPastEnd:
            s.Fixed("PointerToSymbolTable ");
            s.Value(ValueKind::Hex, RecordBytes(RecordView(m.File(), p.range.first), 4).span());
            s.Fixed("，文件长度 ");
            return s.Decimal(m.File().size());
        case M::kStringTableSizeTooSmall:
            s.Fixed("Size ");
            return s.Decimal(p.a);
        case M::kSectionDataPastEnd:
        case M::kRelocationsPastEnd:
        case M::kLineNumbersPastEnd:
        case M::kBadSectionNameOffset:
        case M::kMalformedSectionName:
        case M::kRelocationCountInvalid:
        case M::kRelocationOverflowFlag:
            return section();
        case M::kRecordsLeftOut:
            s.Fixed("自节 ");
            s.Decimal(std::uint64_t{p.a} + 1);
            s.Fixed(" 起省略 ");
            s.Decimal(m.relocationBudget_.leftOut);
            s.Fixed(" 个重定位、");
            s.Decimal(m.lineNumberBudget_.leftOut);
            return s.Fixed(" 个行号");
        case M::kSymbolIndexPastTable:
        case M::kSymbolIndexOnAux: {
            s.Fixed("符号 ");
            s.Decimal(p.a);
            s.Fixed(" 的 ");
            const std::string_view label = AuxFields(m.AuxOf(p.a + 1), m.BigObj())[p.b].label;
            s.Fixed(label.substr(label.rfind(' ') + 1));
            s.Fixed("：索引 ");
            return s.Decimal(RecordView(m.File(), p.range.first).Unsigned(0, 4));
        }
        case M::kLineNumberSymbolPastTable:
        case M::kLineNumberSymbolOnAux:
            section();
            s.Fixed("，行号 ");
            s.Decimal(p.b);
            s.Fixed("：索引 ");
            return s.Decimal(RecordView(m.File(), p.range.first).Unsigned(0, 4));
        case M::kRelocationPastData:
            section();
            s.Fixed("，重定位 ");
            s.Decimal(p.b);
            s.Fixed("：地址 ");
            s.Value(ValueKind::Hex, RecordBytes(RecordView(m.File(), p.range.first), 4).span());
            s.Fixed("，SizeOfRawData ");
            return s.Decimal(m.Section(p.a).SizeOfRawData());
        case M::kUnknownRelocationType:
            section();
            s.Fixed("，重定位 ");
            s.Decimal(p.b);
            s.Fixed("：类型 ");
            return s.Value(ValueKind::Hex, RecordBytes(RecordView(m.File(), p.range.first), 2).span());
        case M::kImportNameUnterminated:
            return s.Fixed(p.a ? "DLL Name" : "Symbol Name");
        case M::kBadSymbolNameOffset:
        case M::kBadSectionNumber:
        case M::kAuxPastTable:
        case M::kBadAssociatedSection:
            s.Fixed("符号 ");
            return s.Decimal(p.a);
        case M::kBadRelocationSymbol:
        case M::kRelocationSymbolOnAux:
            section();
            s.Fixed("，重定位 ");
            s.Decimal(p.b);
            s.Fixed("：索引 ");
            return s.Decimal(RecordView(m.File(), p.range.first).Unsigned(0, 4));
        case M::kMoreProblems:
            s.Fixed("还有 ");
            s.Decimal(p.a);
            return s.Fixed(" 个");
        case M::kOverlap:
            Claim(m, s, m.claims_[p.a]);
            s.Fixed(" / ");
            return Claim(m, s, m.claims_[p.b]);
        default:
            return;
        }
    }
    // A claimed range by the labels of its nodes.
    template <class S>
    static void Claim(const M& m, S& s, const M::ClaimedRange& claim) {
        const auto part = [&](std::string_view what) {
            s.Fixed("节 ");
            s.Decimal(std::uint64_t{claim.index} + 1);
            s.Fixed(what);
        };
        switch (claim.what) {
        case M::kClaimHeader:
            return s.Fixed("Header");
        case M::kClaimSectionTable:
            return s.Fixed("Section Table");
        case M::kClaimSymbolTable:
            return s.Fixed("Symbol Table");
        case M::kClaimStringTable:
            return s.Fixed("String Table");
        case M::kClaimRawData:
            return part(" 的 Raw Data");
        case M::kClaimRelocations:
            return part(" 的 Relocations");
        case M::kClaimLineNumbers:
            return part(" 的 Line Numbers");
        case M::kClaimImportData:
            return s.Fixed("Import Data");
        case M::kClaimCompilerData:
            return s.Fixed("Compiler Data");
        case M::kClaimSignature:
            return s.Fixed("Archive Signature");
        case M::kClaimFirstLinker:
            return s.Fixed("First Linker Member");
        case M::kClaimSecondLinker:
            return s.Fixed("Second Linker Member");
        case M::kClaimLongnames:
            return s.Fixed("Longnames Member");
        case M::kClaimMember:
            s.Fixed("成员 ");
            return s.Name(m.archive_->archive.members[claim.index].name);
        default:
            return;
        }
    }
};

// ---- Which node holds a byte, below each node that claims bytes --------------------------------

inline Rows::Id Node<NodeKind::Header>::At(const M& m, Id node, std::uint64_t offset) {
    const Id field = FieldAt(Node<NodeKind::HeaderField>::Of(m, node), offset, node, NodeKind::HeaderField);
    return field != node && node_id::F(field) >= ChildCount(m, node) ? node : field;
}

inline Rows::Id Node<NodeKind::SectionTable>::At(const M& m, Id, std::uint64_t offset) {
    const Id section = node_id::Make(NodeKind::Section, (offset - m.headerSize_) / SectionHeaderRecord::kSize);
    return Node<NodeKind::Section>::At(m, section, offset);
}

inline Rows::Id Node<NodeKind::ImportData>::At(const M& m, Id node, std::uint64_t offset) {
    for (std::uint32_t k = 0; k < 2; ++k) {
        const Id name = Child(m, node, k);
        const platform::ByteRange r = m.Range(name);
        if (offset >= r.first && offset < r.End()) return name;
    }
    return node;
}

inline Rows::Id Node<NodeKind::RawData>::At(const M& m, Id node, std::uint64_t offset) {
    const std::span<const DirectiveExtent> extents = m.DirectivesOf(node_id::A(node));
    const std::uint64_t in = offset - Range(m, node).first;
    const auto after = std::upper_bound(extents.begin(), extents.end(), in,
                                        [](std::uint64_t o, const DirectiveExtent& e) { return o < e.first; });
    if (after == extents.begin() || in >= std::uint64_t{after[-1].first} + after[-1].length) return node;
    return node_id::Make(NodeKind::Directive, node_id::A(node),
                         static_cast<std::uint64_t>(after - extents.begin() - 1));
}

inline Rows::Id Node<NodeKind::Relocations>::At(const M& m, Id node, std::uint64_t offset) {
    const std::uint64_t index = (offset - m.Relocation(node_id::A(node), 0).Offset()) / RelocationRecord::kSize;
    const Id relocation = node_id::Make(NodeKind::Relocation, node_id::A(node), index);
    return FieldAt(Node<NodeKind::RelocationField>::Of(m, relocation), offset, relocation, NodeKind::RelocationField);
}

inline Rows::Id Node<NodeKind::LineNumbers>::At(const M& m, Id node, std::uint64_t offset) {
    const std::uint64_t index = (offset - m.LineNumber(node_id::A(node), 0).Offset()) / LineNumberFunction::kSize;
    const Id line = node_id::Make(NodeKind::LineNumber, node_id::A(node), index);
    return FieldAt(Node<NodeKind::LineNumberField>::Of(m, line), offset, line, NodeKind::LineNumberField);
}

inline Rows::Id Node<NodeKind::StringTable>::At(const M& m, Id, std::uint64_t offset) {
    if (offset < m.stringTable_ + StringTableHeader::kSize) return node_id::Make(NodeKind::StringSize);
    return m.StringNode(offset - m.stringTable_);
}

inline Rows::Id Node<NodeKind::Section>::At(const M& m, Id node, std::uint64_t offset) {
    return FieldAt(Node<NodeKind::SectionField>::Of(m, node), offset, node, NodeKind::SectionField);
}

inline Rows::Id Node<NodeKind::SymbolTable>::At(const M& m, Id, std::uint64_t offset) {
    const Id record = node_id::Make(NodeKind::Symbol, 0, (offset - m.symbolTable_) / m.symbolSize_);
    return Node<NodeKind::Symbol>::At(m, record, offset);
}

inline Rows::Id Node<NodeKind::Symbol>::At(const M& m, Id node, std::uint64_t offset) {
    const std::uint32_t r = node_id::B(node);
    const auto inRecord = static_cast<std::uint32_t>(offset - m.SymbolOffset(r));
    const std::span<const RecordField> aux = AuxFields(m.AuxOf(r), m.BigObj());
    if (const RecordField* f = ::FieldAt(aux, inRecord))
        return node_id::Make(NodeKind::AuxField, 0, r, static_cast<std::uint64_t>(f - aux.data()));
    const std::span<const RecordField> fields = m.SymbolFields();
    const RecordField* f = ::FieldAt(fields, inRecord);
    return f ? node_id::Make(NodeKind::SymbolField, 0, r, static_cast<std::uint64_t>(f - fields.data())) : node;
}

#include "tree/archive_rows.h"
