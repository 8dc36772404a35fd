// The archive reader: a library's signature, its members with their headers, names, data and
// padding, and its linker members (the symbol maps), read from the file's bytes in place. Every
// count, size and offset in the file is untrusted: what does not hold up is a Problem in the
// result, and nothing is read outside the bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "model/records.h"

// The kind of archive a file's first 8 bytes announce.
enum class ArchiveKind : std::uint8_t {
    None,     // no archive signature
    Regular,  // "!<arch>\n": MSVC/llvm-lib, GNU and BSD ar
    Thin,     // "!<thin>\n": members are paths; their data lies in other files
};
inline constexpr std::uint32_t kArchiveSignatureSize = 8;
ArchiveKind ArchiveKindOf(std::span<const unsigned char> file);

// What is wrong with a part of an archive.
enum class ArchiveProblemKind : std::uint8_t {
    HeaderCut,              // a member header runs past the end of the file
    BadEnd,                 // a member header's End is not "`\n"
    SizeNotANumber,         // Size is not a decimal number
    SizePastEnd,            // Size runs past the end of the file
    LongnameOutOfRange,     // "/<n>" with no longnames member or n past its end
    BsdNameTooLong,         // "#1/<len>" with len not a number or past the member's data
    SymbolCountTooLarge,    // a linker member's count needs more bytes than it holds
    SymbolNamesCut,         // a linker member holds fewer names than its count
    OffsetNotAMember,       // a linker member's offset points at no member header
    MemberIndexOutOfRange,  // a second linker member's index is 0 or past its member count
};
// "成员头超出文件末尾", ...: one line for the Problem node.
std::string_view ArchiveProblemText(ArchiveProblemKind kind);

struct ArchiveProblem {
    ArchiveProblemKind kind;
    std::uint64_t at;  // the offset of the field, entry or header at fault
};

// What a member's Name says it is.
enum class MemberNameForm : std::uint8_t {
    Plain,          // "name/" (GNU, MSVC) or a name padded with spaces (BSD)
    Longname,       // "/<n>": the name lies in the longnames member at n
    Bsd,            // "#1/<len>": the name is the first len bytes of the data
    SymbolTable,    // "/": the first linker member, or MSVC's second
    SymbolTable64,  // "/SYM64/": GNU's symbol table with 64-bit offsets
    Longnames,      // "//": the longnames member
};

// One member, as far as the file holds it.
struct ArchiveMember {
    std::uint64_t header = 0;              // where its 60-byte header starts
    std::uint64_t data = 0;                // where its data starts (after a BSD name)
    std::uint64_t size = 0;                // its data bytes inside this file (0 for a thin member)
    std::uint64_t declaredSize = 0;        // its data bytes as Size says (a BSD name excluded)
    std::optional<std::uint64_t> padding;  // the byte that makes the next header start even
    std::string_view name;                 // its resolved name (a path for a thin member)
    std::uint64_t nameAt = 0;              // where the resolved name's bytes lie in the file
    MemberNameForm form = MemberNameForm::Plain;
    bool external = false;  // a thin archive's member: its data is in the file it names
    ArchiveMemberHeaderView Header(std::span<const unsigned char> file) const { return {file, header}; }
};

// A position in Archive::members, or none, in four bytes: a library's map may name hundreds of
// thousands of symbols.
class MemberIndex {
public:
    MemberIndex() = default;
    MemberIndex(std::optional<std::size_t> i) : v_(i && *i < kNone ? static_cast<std::uint32_t>(*i) : kNone) {}
    explicit operator bool() const { return v_ != kNone; }
    std::size_t operator*() const { return v_; }
    operator std::optional<std::size_t>() const {
        return v_ == kNone ? std::nullopt : std::optional<std::size_t>(v_);
    }

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;
    std::uint32_t v_ = kNone;
};

// One symbol of a linker member: its name and the member that defines it.
struct ArchiveSymbol {
    std::string_view name;
    std::uint64_t nameAt = 0;   // where the name lies in the file
    std::uint64_t entryAt = 0;  // where its offset (first member) or index (second) lies
    std::uint64_t member = 0;   // the member header's offset the entry gives
    std::uint32_t index = 0;    // the second linker member's 1-based index; 0 in the others
    MemberIndex memberIndex;    // the position in Archive::members of that header
};
static_assert(sizeof(ArchiveSymbol) == 48);

// A decoded linker member. First (and GNU's "/", "/SYM64/"): a big-endian count, its offsets,
// its names. MSVC's second: a little-endian member count and offsets, a symbol count, u16
// 1-based indices into those offsets, and the names in the same order.
struct LinkerMember {
    std::size_t member = 0;                    // its position in Archive::members
    std::uint64_t count = 0;                   // the symbol count the member claims
    std::uint64_t memberCount = 0;             // the second linker member's member count
    std::vector<std::uint64_t> memberOffsets;  // the second linker member's offsets
    std::vector<ArchiveSymbol> symbols;        // the entries the bytes hold
};

// An archive's parts. Members lists every member the walk reached, the special ones included,
// in file order; the walk stops at the first header it cannot trust.
struct Archive {
    ArchiveKind kind = ArchiveKind::None;
    std::vector<ArchiveMember> members;
    std::optional<LinkerMember> firstLinker;   // the first "/" or "/SYM64/"
    std::optional<LinkerMember> secondLinker;  // MSVC's second "/"
    std::optional<std::size_t> longnames;      // the "//" member
    std::vector<ArchiveProblem> problems;
    // The position in members of the member whose header starts at offset; nullopt for none.
    std::optional<std::size_t> MemberAt(std::uint64_t offset) const;
};

// Reads the archive in file; kind None (and nothing else) where the signature is not there.
Archive ReadArchive(std::span<const unsigned char> file);

// The value of a header's decimal (or octal) field: digits then spaces only; nullopt otherwise.
std::optional<std::uint64_t> ArchiveNumber(std::string_view field, unsigned base = 10);
