// What an object was built with, read from its bytes: its kind and machine, the libraries and
// the /FAILIFMISMATCH pairs of its directives, its @feat.00 flags and @comp.id, and the external
// symbols it defines; and where the members of a library disagree about them, as the linker
// would find. Pure: no file, no tree. The texts are views into the object's bytes (kept alive by
// the caller) unless taking quotes out of a directive needs a copy, so that the facts of every
// member of a large library stay small.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "model/directives.h"
#include "platform/types.h"

// What an object's bytes are.
enum class BuildKind : std::uint8_t {
    Object,        // a plain COFF object
    BigObj,        // a big-obj object (/bigobj, -mbig-obj)
    ShortImport,   // a short import object: one import of a DLL
    LinkTimeCode,  // MSVC's /GL object: the compiler's data for link-time code generation
    Anonymous,     // another header with the anonymous signature
    NotObject,     // an empty file, text, ELF, an archive, a PE image, LLVM bitcode, or a cut header
};

// A library named by /DEFAULTLIB, and the directive's bytes in the object.
struct LibraryFact {
    DirectiveText name;
    platform::ByteRange at;
};

// A /FAILIFMISMATCH:key=value pair; valid is false when a side of its "=" is empty (the linker
// refuses the object then).
struct MismatchFact {
    DirectiveText key, value;
    platform::ByteRange at;
    bool valid;
};

// A symbol the object defines for others: a name, or for a short import object "__imp_" and the
// name (prefixed), which is kept apart instead of copied.
struct ExternalName {
    std::string_view name;
    bool prefixed = false;
    bool operator==(std::string_view full) const;
};

struct BuildFacts {
    BuildKind kind = BuildKind::NotObject;
    std::uint16_t machine = 0;
    platform::ByteRange machineAt{};  // the header's Machine field
    std::uint64_t size = 0;
    std::vector<LibraryFact> defaultLibs;
    std::vector<MismatchFact> mismatchPairs;
    std::optional<std::uint32_t> feat00;  // @feat.00's Value, when the object has the symbol
    platform::ByteRange feat00At{};       // its Value field
    std::optional<std::uint32_t> compId;  // @comp.id's Value
    platform::ByteRange compIdAt{};
    // The externals defined in a section, common (undefined with a size) or absolute, and weak
    // externals, in symbol table order.
    std::vector<ExternalName> externals;

    bool GuardCf() const { return feat00 && (*feat00 & 0x800) != 0; }
    // An object with sections and symbols (plain or big-obj).
    bool HasTables() const { return kind == BuildKind::Object || kind == BuildKind::BigObj; }
};

// The facts of one object's bytes. Nothing is read outside them: tables the file cuts short are
// read as far as it holds them.
BuildFacts ReadBuildFacts(std::span<const unsigned char> object);

// A member of a library with its facts (the caller keeps both alive and in place while the result
// is used: its keys may be views into the facts).
struct MemberFacts {
    std::string_view name;
    const BuildFacts* facts;
};

// A way in which members disagree, or one member needs something of the link.
enum class DisagreementKind : std::uint8_t {
    FailIfMismatch,          // a /FAILIFMISMATCH key with another value than an earlier member's (LNK2038)
    BadFailIfMismatch,       // a /FAILIFMISMATCH without "key=value"
    MachineDiffers,          // another machine than the first member's
    GuardCfMissing,          // an object without /guard:cf among objects with it
    LinkTimeCodeGeneration,  // a /GL object: the link needs /LTCG
    DuplicateName,           // a name an earlier member has
};

// One disagreement: the member at fault and the member it disagrees with (the same member
// where there is none), and the bytes concerned in each one's data (for DuplicateName none:
// the names are in the member headers). key is the /FAILIFMISMATCH key.
struct Disagreement {
    DisagreementKind kind;
    std::uint32_t member, other;
    platform::ByteRange at, otherAt;
    std::string_view key;
};

// Every disagreement among the members, in member order. /FAILIFMISMATCH is held as the linker
// holds it: each key keeps the value of the last member that gave it, and a member with another
// value disagrees with that member: the first pair named for a key is the pair lld-link names.
std::vector<Disagreement> CompareMembers(std::span<const MemberFacts> members);
