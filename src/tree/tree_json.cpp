#include "tree/tree_json.h"

#include <charconv>
#include <cstdint>
#include <ostream>
#include <vector>

#include "model/records.h"
#include "platform/text.h"
#include "tree/structure_model.h"

namespace {

using Id = platform::TreeSource::Id;
constexpr Id kRoot = platform::TreeSource::kRoot;
constexpr std::size_t kFlushAt = std::size_t{1} << 20;

// A text as a JSON string of what the dump writes for it: UTF-8 as it is, a control character
// or a byte that is no part of a UTF-8 character as the four characters "\xNN". Labels come
// escaped so already; values and paths need it here.
void AppendJsonText(std::string& out, std::string_view text) {
    out += '"';
    std::size_t plain = 0;  // where the bytes not yet copied start
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            ++i;
            continue;
        }
        std::size_t n = 1;
        if (c >= 0x80) {
            std::uint32_t cp;
            n = platform::Utf8Sequence(text.substr(i), cp);
            if (n) {
                i += n;
                continue;
            }
            n = 1;
        }
        out.append(text.data() + plain, i - plain);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else {
            out += '\\';  // the JSON escape of the backslash that "\xNN" starts with
            platform::AppendEscapedByte(out, c);
        }
        i += n;
        plain = i;
    }
    out.append(text.data() + plain, text.size() - plain);
    out += '"';
}

template <class Number>
void AppendNumber(std::string& out, Number n) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, static_cast<std::size_t>(end - digits));
}

// Writes nodes with the scratch texts they need, kept between nodes.
class NodeWriter {
public:
    explicit NodeWriter(const StructureModel& model) : model_(model) {}

    // A node up to the opening of its "children".
    void Open(Id id, std::string& out) {
        const platform::ByteRange range = model_.Range(id);
        out += "{\"label\":";
        text_.clear();
        model_.AppendEscapedLabel(id, text_);
        AppendJsonText(out, text_);
        out += ",\"offset\":";
        AppendNumber(out, range.first);
        out += ",\"length\":";
        AppendNumber(out, range.length);
        out += ",\"value\":";
        text_.clear();
        model_.AppendValue(id, text_);
        AppendJsonText(out, text_);
        if (const RecordField* field = model_.FieldOf(id)) {
            out += ",\"field\":";
            AppendJsonText(out, field->name);
        }
        out += ",\"type\":\"";
        out += model_.TypeName(id);
        out += '"';
        if (const std::optional<std::int64_t> raw = model_.RawNumber(id)) {
            out += ",\"raw\":";
            AppendNumber(out, *raw);
        }
        if (const Id target = model_.LinkTarget(id); target != kRoot) AppendTarget(target, out);
        out += ",\"children\":[";
    }

private:
    // The labels from the top down to the node, and its offset.
    void AppendTarget(Id target, std::string& out) {
        path_.clear();
        for (Id at = target; at != kRoot; at = model_.Parent(at)) path_.push_back(at);
        out += ",\"target\":{\"path\":[";
        for (std::size_t i = path_.size(); i-- > 0;) {
            text_.clear();
            model_.AppendEscapedLabel(path_[i], text_);
            AppendJsonText(out, text_);
            if (i) out += ',';
        }
        out += "],\"offset\":";
        AppendNumber(out, model_.Range(target).first);
        out += '}';
    }

    const StructureModel& model_;
    std::string text_;
    std::vector<Id> path_;
};

// The document up to the opening of its "nodes".
void AppendDocumentHead(const StructureModel& model, std::string_view path, std::string& out) {
    out += "{\"format\":\"marrowscope-tree\",\"version\":1,\"file\":";
    AppendJsonText(out, path);
    out += ",\"size\":";
    AppendNumber(out, model.Bytes().size());
    out += ",\"kind\":\"";
    out += ObjectKindName(model);
    out += "\",\"problems\":";
    AppendNumber(out, model.ProblemCount());
    out += ",\"nodes\":[";
}

}  // namespace

std::string_view ObjectKindName(const StructureModel& model) {
    if (const Archive* archive = model.ArchiveParts())
        return archive->kind == ArchiveKind::Thin ? "thin-archive" : "archive";
    if (!model.NotCoffNote().empty()) return "notcoff";
    switch (model.Kind()) {
    case ObjectKind::Coff:
        return "coff";
    case ObjectKind::BigObj:
        return "bigobj";
    case ObjectKind::Import:
        return "import";
    case ObjectKind::ClGl:
        return "cl-gl";
    case ObjectKind::OtherAnonymous:
        return "anonymous";
    }
    return "coff";
}

void AppendModelJson(const StructureModel& model, Id node, std::string& buffer, std::ostream* out) {
    struct Frame {
        Id id;
        std::uint32_t next, count;
    };
    NodeWriter writer(model);
    std::vector<Frame> stack;
    const auto open = [&](Id id) {
        writer.Open(id, buffer);
        stack.push_back({id, 0, model.ChildCount(id)});
    };
    const bool root = node == kRoot;
    if (root) stack.push_back({node, 0, model.ChildCount(node)});
    else
        open(node);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.count) {
            stack.pop_back();
            if (!root || !stack.empty()) buffer += "]}";
            continue;
        }
        if (top.next) buffer += ',';
        open(model.Child(top.id, top.next++));
        if (out && buffer.size() >= kFlushAt) {
            out->write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            buffer.clear();
        }
    }
}

void WriteModelJson(const StructureModel& model, std::string_view path, std::ostream& out, Id node) {
    std::string buffer;
    buffer.reserve(kFlushAt + 4096);
    AppendDocumentHead(model, path, buffer);
    AppendModelJson(model, node, buffer, &out);
    buffer += "]}\n";
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
}

std::string ModelSubtreeJson(const StructureModel& model, std::string_view path, Id node) {
    std::string buffer;
    AppendDocumentHead(model, path, buffer);
    AppendModelJson(model, node, buffer);
    buffer += "]}";
    return buffer;
}
