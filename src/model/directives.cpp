/*
 * Cuts a section's bytes into linker directives and reads each into a kind and the positions of
 * its parts. ForEachExtent skips separators and lets ScanDirective find where a directive ends;
 * ReadDirective runs the same scanner over one extent to take its quoting out, then looks the name
 * up in kNames. The positions it stores are offsets into the unquoted text, not into the section.
 * Finding and reading are separate steps, so a caller may keep extents and read one later from the
 * same data.
 */
#include "model/directives.h"

#include <algorithm>
#include <array>

namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; }

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A run of backslashes from at: how many, and whether a double quote follows them.
struct Backslashes {
    std::size_t count;
    bool beforeQuote;
};
Backslashes BackslashesAt(std::string_view s, std::size_t at) {
    std::size_t end = at;
    while (end < s.size() && s[end] == '\\') ++end;
    // Backslashes that reach the end of s have no quote after them, so they count as plain text.
    return {end - at, end < s.size() && s[end] == '"'};
}

// Where the directive that starts at first ends: at the first separator outside quotes. With
// out, its unquoted text is also written there.
std::size_t ScanDirective(std::string_view s, std::size_t first, std::string* out) {
    bool quoted = false;
    std::size_t i = first;
    while (i < s.size()) {
        const char c = s[i];
        if (!quoted && IsSeparator(c)) break;
        if (c == '\\') {
            const Backslashes run = BackslashesAt(s, i);
            // Three backslashes and a quote write 3 / 2 = 1 backslash, and the odd one left makes
            // the quote text.
            if (out) out->append(run.beforeQuote ? run.count / 2 : run.count, '\\');
            i += run.count;
            // An odd run makes the quote after it text.
            if (run.beforeQuote && run.count % 2 == 1) {
                if (out) out->push_back('"');
                ++i;
            }
            // After an even run, i stands on the quote itself, which the next round handles as an
            // opening or closing one.
            continue;
        }
        if (c == '"') {
            if (quoted && i + 1 < s.size() && s[i + 1] == '"') {
                if (out) out->push_back('"');
                i += 2;
                continue;
            }
            // A quote may open in the middle of a word, as in /DEFAULTLIB:"my lib"; one that is
            // never closed carries the directive to the end of s.
            quoted = !quoted;
            ++i;
            continue;
        }
        if (out) out->push_back(c);
        ++i;
    }
    return i;
}

template <class Each>
void ForEachExtent(std::string_view data, Each&& each) {
    std::size_t i = data.substr(0, kByteOrderMark.size()) == kByteOrderMark ? kByteOrderMark.size() : 0;
    // Offsets are kept in 32 bits: a section's data in a file below 4 GiB fits.
    data = data.substr(0, 0xFFFFFFFFu);
    while (true) {
        while (i < data.size() && IsSeparator(data[i])) ++i;
        if (i >= data.size()) return;
        // i is on a byte that is no separator, so the scan moves at least one byte: no extent is
        // empty and the loop ends.
        const std::size_t end = ScanDirective(data, i, nullptr);
        each(DirectiveExtent{static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(end - i)});
        i = end;
    }
}

struct KnownName {
    std::string_view name;
    DirectiveKind kind;
    bool argument;  // it takes one (and is no such directive without it)
};
// The names as lld-link and link.exe know them, "/" or "-" before them; /NODEFAULTLIB comes
// with and without a library.
constexpr std::array<KnownName, 18> kNames{{
    {"DEFAULTLIB", DirectiveKind::DefaultLib, true},
    {"NODEFAULTLIB", DirectiveKind::NoDefaultLib, true},
    {"NODEFAULTLIB", DirectiveKind::NoDefaultLib, false},
    {"FAILIFMISMATCH", DirectiveKind::FailIfMismatch, true},
    {"EXPORT", DirectiveKind::Export, true},
    {"ALTERNATENAME", DirectiveKind::AlternateName, true},
    {"INCLUDE", DirectiveKind::Include, true},
    {"MERGE", DirectiveKind::Merge, true},
    {"SECTION", DirectiveKind::Section, true},
    {"STACK", DirectiveKind::Stack, true},
    {"HEAP", DirectiveKind::Heap, true},
    {"MANIFESTDEPENDENCY", DirectiveKind::ManifestDependency, true},
    {"GUARDSYM", DirectiveKind::GuardSym, true},
    {"EDITANDCONTINUE", DirectiveKind::EditAndContinue, false},
    {"THROWINGNEW", DirectiveKind::ThrowingNew, false},
    {"DISALLOWLIB", DirectiveKind::DisallowLib, true},
    {"ALIGNCOMM", DirectiveKind::AlignComm, true},
    {"", DirectiveKind::Other, false},
}};

// Only a is folded, and only its ASCII letters, so upper must already be in capitals; the locale
// plays no part.
bool SameLetters(std::string_view a, std::string_view upper) {
    return a.size() == upper.size() && std::equal(a.begin(), a.end(), upper.begin(), [](char x, char y) {
               return (x >= 'a' && x <= 'z' ? static_cast<char>(x - 'a' + 'A') : x) == y;
           });
}

}  // namespace

std::string_view DirectiveKindName(DirectiveKind kind) {
    for (const KnownName& k : kNames)
        if (k.kind == kind) return k.name;
    return {};
}

std::vector<DirectiveExtent> DirectiveExtents(std::string_view data) {
    std::vector<DirectiveExtent> out;
    ForEachExtent(data, [&out](DirectiveExtent e) { out.push_back(e); });
    return out;
}

Directive ReadDirective(std::string_view data, DirectiveExtent extent) {
    Directive d;
    d.first = extent.first;
    d.length = extent.length;
    // substr throws when its start lies past the end, hence the min; a length that is too long is
    // cut by substr itself.
    const std::string_view bytes = data.substr(std::min<std::size_t>(extent.first, data.size()), extent.length);
    // Without these two characters unquoting changes nothing, so the text stays a view and data
    // must outlive the directive.
    if (bytes.find_first_of("\"\\") == std::string_view::npos) {
        d.text = DirectiveText(bytes);
    } else {
        std::string unquoted;
        ScanDirective(bytes, 0, &unquoted);
        // Backslashes with no quote after them, as in C:\lib, come out unchanged; the view then
        // serves and no copy is kept.
        d.text = unquoted == bytes ? DirectiveText(bytes) : DirectiveText(std::move(unquoted));
    }
    const std::string_view t = d.text.View();
    d.prefixed = !t.empty() && (t[0] == '/' || t[0] == '-');
    if (!d.prefixed) return d;
    const std::size_t colon = t.find(':');
    d.hasArgument = colon != std::string_view::npos;
    // The prefix is at 0, so colon is at least 1 and the subtraction cannot wrap. For "/EXPORT:f"
    // colon is 7, the name has 6 letters and the argument starts at 8.
    const std::string_view name = t.substr(1, d.hasArgument ? colon - 1 : std::string_view::npos);
    d.nameLength_ = static_cast<std::uint32_t>(name.size());
    if (d.hasArgument) d.argumentAt_ = static_cast<std::uint32_t>(colon + 1);
    // The colon must agree as well as the name: "/EXPORT" alone and "/THROWINGNEW:x" both stay
    // Other.
    for (const KnownName& k : kNames)
        if (k.argument == d.hasArgument && SameLetters(name, k.name)) {
            d.kind = k.kind;
            break;
        }
    const std::string_view argument = d.Argument();
    const auto at = [&](std::size_t inArgument) { return static_cast<std::uint32_t>(d.argumentAt_ + inArgument); };
    switch (d.kind) {
    case DirectiveKind::FailIfMismatch:
    case DirectiveKind::AlternateName:
    case DirectiveKind::Merge: {
        // As the linker splits them: at the first "=".
        const std::size_t equals = argument.find('=');
        // With no "=" find gives npos, so the whole argument becomes the key and the value stays
        // empty. "a=b=c" gives "a" and "b=c".
        d.keyLength_ = static_cast<std::uint32_t>(std::min(equals, argument.size()));
        if (equals != std::string_view::npos) {
            d.valueAt_ = at(equals + 1);
            d.valueLength_ = static_cast<std::uint32_t>(argument.size() - equals - 1);
        }
        d.validPair = d.keyLength_ != 0 && d.valueLength_ != 0;
        break;
    }
    case DirectiveKind::Export: {
        // The comma is sought first so that an "=" among the attributes is not taken for the one
        // between the names. In "f=g,@3" comma is 3 and equals 1: key "f", value "g", attributes
        // "@3".
        const std::size_t comma = std::min(argument.find(','), argument.size());
        const std::string_view names = argument.substr(0, comma);
        const std::size_t equals = std::min(names.find('='), names.size());
        d.keyLength_ = static_cast<std::uint32_t>(equals);
        if (equals < names.size()) {
            d.valueAt_ = at(equals + 1);
            d.valueLength_ = static_cast<std::uint32_t>(names.size() - equals - 1);
        }
        // After a trailing comma the offset equals the text's size, which Part answers with an
        // empty view.
        if (comma < argument.size()) d.attributesAt_ = at(comma + 1);
        break;
    }
    default:
        break;
    }
    return d;
}

std::vector<Directive> SplitDirectives(std::string_view data) {
    std::vector<Directive> out;
    ForEachExtent(data, [&](DirectiveExtent e) { out.push_back(ReadDirective(data, e)); });
    return out;
}
