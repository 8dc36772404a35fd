// The COFF records as they lie in an object file, and CoffImage, the one loaded object file.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/file.h"

// The records are copied raw from the file and read in place, which is right only on a
// little-endian host (the format is little-endian).
static_assert(std::endian::native == std::endian::little, "COFF records are read in place");

#pragma pack(push, 1)

// The file header, at offset 0.
struct CoffFileHeader {
    std::uint16_t Machine;
    std::uint16_t NumberOfSections;
    std::uint32_t TimeDateStamp;
    std::uint32_t PointerToSymbolTable;
    std::uint32_t NumberOfSymbols;  // 18-byte records, auxiliary records included
    std::uint16_t SizeOfOptionalHeader;  // never consulted: the section table starts at 20
    std::uint16_t Characteristics;
};

// One section header; the table starts at offset 20, directly after the file header.
struct CoffSectionHeader {
    std::uint8_t Name[8];  // zero padded; no terminator when all 8 bytes are used
    std::uint32_t Misc;
    std::uint32_t VirtualAddress;
    std::uint32_t SizeOfRawData;
    std::uint32_t PointerToRawData;
    std::uint32_t PointerToRelocations;
    std::uint32_t PointerToLinenumbers;
    std::uint16_t NumberOfRelocations;
    std::uint16_t NumberOfLinenumbers;
    std::uint32_t Characteristics;
};

// One symbol record; an auxiliary record has the same size and is stored the same way.
struct CoffSymbolRecord {
    std::uint8_t ShortName[8];  // zero padded; a long name has 4 zero bytes and a string-table offset
    std::uint32_t Value;
    std::int16_t SectionNumber;
    std::uint16_t Type;
    std::uint8_t StorageClass;
    std::uint8_t NumberOfAuxSymbols;
};

#pragma pack(pop)

static_assert(sizeof(CoffFileHeader) == 20);
static_assert(sizeof(CoffSectionHeader) == 40);
static_assert(sizeof(CoffSymbolRecord) == 18);
static_assert(offsetof(CoffFileHeader, PointerToSymbolTable) == 8);
static_assert(offsetof(CoffSectionHeader, NumberOfRelocations) == 32);
static_assert(offsetof(CoffSymbolRecord, NumberOfAuxSymbols) == 17);

// The loaded object file: its header, section table and symbol table (each up to its capacity),
// the open file, held without sharing, and a block with all of its bytes, read once at load.
struct CoffImage {
    static constexpr int kMaxSymbols = 256;
    static constexpr int kMaxSections = 256;

    // Every record starts zeroed, and LoadObjectFile zeroes them again once its file opens.
    CoffFileHeader m_fileHeader{};
    CoffSymbolRecord m_symbols[kMaxSymbols]{};
    CoffSectionHeader m_sections[kMaxSections]{};
    platform::File m_file;
    // Empty until the first load that read its file; m_nWholeFileSize bytes of it hold the file.
    platform::FileBytes m_pWholeFile;
    int m_nWholeFileSize = 0;

    // Every byte of the loaded file, as the load read it.
    std::span<const unsigned char> Bytes() const { return m_pWholeFile.span(); }
    // The same bytes, kept alive by whoever holds them.
    platform::SharedBytes Shared() const { return platform::SharedBytes::Of(m_pWholeFile); }
    // Holds no file any more: the file closed, the block released, every record zeroed.
    void Clear();

    CoffImage() = default;
    CoffImage(const CoffImage&) = delete;
    CoffImage& operator=(const CoffImage&) = delete;
    // Releases the block, then closes the file.
    ~CoffImage();
};

// How many section headers and symbol records the image holds: the header's counts, capped at
// the capacities. A header may announce more than fit; only these many are read and shown.
int SectionCount(const CoffImage& image);
int SymbolCount(const CoffImage& image);
