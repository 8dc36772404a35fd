// The linker directives of a `.drectve` section, split as the linker splits them. Pure: no file,
// no window; every text is a view into the section's bytes unless taking quotes out needs a copy.
//
// The section is a command line for the linker, read with the Windows rules (what lld-link and
// link.exe do): whitespace (space, tab, CR, LF) and NUL bytes separate the directives and pad the
// section; a double quote starts or ends a quoted part, whose spaces belong to the directive and
// whose quotes do not; inside a quoted part two double quotes are one; 2n backslashes before a
// quote are n backslashes and the quote works, 2n+1 are n and a quote that is text; other
// backslashes are text. A UTF-8 byte order mark at the start is not part of the first directive.
// Each directive is "/NAME" or "-NAME" (the name in any case), then ":" and its argument, or
// nothing; a word without either prefix is kept as it is, without a name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A text taken from the section: the bytes as they are where no quote came out, else a copy.
// The copy is shared, and the view points into it, so that a text takes 32 bytes whichever it is:
// a library's members hold hundreds of thousands of them.
class DirectiveText {
public:
    DirectiveText() = default;
    explicit DirectiveText(std::string_view view) : view_(view) {}
    explicit DirectiveText(std::string copy)
        : copy_(std::make_shared<const std::string>(std::move(copy))), view_(*copy_) {}
    std::string_view View() const { return view_; }
    bool Copied() const { return copy_ != nullptr; }
    bool operator==(std::string_view text) const { return View() == text; }

private:
    std::shared_ptr<const std::string> copy_;
    std::string_view view_;
};

// The directives the linker knows by name; Other for any other name (and for a word without one).
enum class DirectiveKind : std::uint8_t {
    Other,
    DefaultLib,          // /DEFAULTLIB:lib
    NoDefaultLib,        // /NODEFAULTLIB[:lib]
    FailIfMismatch,      // /FAILIFMISMATCH:key=value
    Export,              // /EXPORT:name[=internal][,@ordinal[,NONAME]][,DATA|,PRIVATE]; GNU -export:name[,data]
    AlternateName,       // /ALTERNATENAME:from=to
    Include,             // /INCLUDE:symbol
    Merge,               // /MERGE:from=to
    Section,             // /SECTION:name,attributes
    Stack,               // /STACK:reserve[,commit]
    Heap,                // /HEAP:reserve[,commit]
    ManifestDependency,  // /MANIFESTDEPENDENCY:text
    GuardSym,            // /GUARDSYM:symbol
    EditAndContinue,     // /EDITANDCONTINUE
    ThrowingNew,         // /THROWINGNEW
    DisallowLib,         // /DISALLOWLIB:lib
    AlignComm,           // GNU -aligncomm:symbol,power
};

// Where a directive lies in a section's data.
struct DirectiveExtent {
    std::uint32_t first, length;
};

// One directive: where it lies in the section's data and what it says. Its texts are parts of
// its unquoted text, which is a view into the data unless a quote came out of it.
struct Directive {
    std::uint32_t first = 0, length = 0;  // the directive's bytes in the data, its quotes included
    DirectiveKind kind = DirectiveKind::Other;
    bool prefixed = false;     // it starts with "/" or "-" (a word without one has no name)
    bool hasArgument = false;  // a ":" follows the name
    bool validPair = false;    // the pair kinds: both sides of the "=" are there
    DirectiveText text;        // the whole directive, unquoted

    // As written, without its prefix: "DEFAULTLIB", "export"; "" for a word without a prefix.
    std::string_view Name() const { return Part(prefixed ? 1 : 0, nameLength_); }
    // After the ":": "LIBCMT", "RuntimeLibrary=MT_StaticRelease"; "" when there is none.
    std::string_view Argument() const { return hasArgument ? Part(argumentAt_, kWhole) : std::string_view(); }
    // FailIfMismatch, AlternateName, Merge: before and after the first "=" of the argument.
    // Export: the exported name (before "=" and ","), and the internal name (after "=", or "").
    std::string_view Key() const { return Part(argumentAt_, keyLength_); }
    std::string_view Value() const { return Part(valueAt_, valueLength_); }
    // Export: what follows the names (",@3,NONAME,DATA" without its first comma), or "".
    std::string_view Attributes() const { return Part(attributesAt_, kWhole); }

private:
    friend Directive ReadDirective(std::string_view data, DirectiveExtent extent);
    static constexpr std::uint32_t kWhole = 0xFFFFFFFF, kNone = 0xFFFFFFFF;
    std::uint32_t nameLength_ = 0, argumentAt_ = kNone, keyLength_ = 0, valueAt_ = kNone, valueLength_ = 0;
    std::uint32_t attributesAt_ = kNone;
    std::string_view Part(std::uint32_t at, std::uint32_t length) const {
        const std::string_view t = text.View();
        return at >= t.size() ? std::string_view() : t.substr(at, length);
    }
};

// The directives of a section's data, in order. Each is split from its own bytes, so a
// directive's kind and texts do not depend on the others.
std::vector<Directive> SplitDirectives(std::string_view data);

// Where each directive lies, without its texts: what a tree needs to count and place them.
std::vector<DirectiveExtent> DirectiveExtents(std::string_view data);

// One directive read from its bytes (an extent of SplitDirectives or DirectiveExtents): its
// kind, name and argument; first and length as given.
Directive ReadDirective(std::string_view data, DirectiveExtent extent);

// The canonical name of a known kind ("DEFAULTLIB"); "" for Other.
std::string_view DirectiveKindName(DirectiveKind kind);
