#include "model/loader.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "platform/errors.h"
#include "platform/modal.h"

namespace {

// Files of this length or more do not fit the 32-bit signed sizes the viewer counts in.
constexpr std::uint64_t kMaxFileLength = 0x80000000u;

// The one way records come from the file: count records at the current position into table,
// never more than it holds, in a single read. What the file does not deliver stays zero.
template <class Record, std::size_t N>
void ReadRecords(platform::File& file, Record (&table)[N], std::uint64_t count) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, N));
    file.Read(table, n * sizeof(Record));
}

}  // namespace

bool LoadObjectFile(CoffImage& image, const std::string& path) {
    if (image.m_file.IsOpen()) image.m_file.Close();
    if (!platform::PathFileExists(path)) return false;
    if (!image.m_file.Open(path) || image.m_file.LastError() != 0) {
        image.m_file.Close();
        platform::AppMessageBox(kOpenFailedText, platform::MB_OK);
        return false;
    }
    if (image.m_file.GetLength() >= kMaxFileLength) {
        image.m_file.Close();
        platform::AppMessageBox(kFileTooLargeText, platform::MB_OK);
        return false;
    }

    // A short file would otherwise show the previous file's records past the end of its own.
    image.m_fileHeader = {};
    std::fill(std::begin(image.m_sections), std::end(image.m_sections), CoffSectionHeader{});
    std::fill(std::begin(image.m_symbols), std::end(image.m_symbols), CoffSymbolRecord{});

    platform::File& file = image.m_file;
    file.Seek(0);
    file.Read(&image.m_fileHeader, sizeof image.m_fileHeader);
    if (image.m_fileHeader.NumberOfSections == 0xFFFF)
        platform::PlainMessageBox(kDamagedObjText, kNoticeCaption, platform::MB_OK);

    file.Seek(sizeof(CoffFileHeader));
    ReadRecords(file, image.m_sections, image.m_fileHeader.NumberOfSections);
    file.Seek(image.m_fileHeader.PointerToSymbolTable);
    ReadRecords(file, image.m_symbols, image.m_fileHeader.NumberOfSymbols);
    return true;
}

const unsigned char* ReadWholeFile(CoffImage& image) {
    image.m_pWholeFile.reset();
    image.m_nWholeFileSize = 0;
    const std::uint64_t length = image.m_file.GetLength();
    if (length >= kMaxFileLength) throw platform::FileException(kFileTooLargeText);
    const auto n = static_cast<std::size_t>(length);
    image.m_pWholeFile = std::make_unique_for_overwrite<unsigned char[]>(n + 1);
    image.m_file.Seek(0);
    const std::size_t got = image.m_file.Read(image.m_pWholeFile.get(), n);
    image.m_pWholeFile[got] = 0;
    image.m_nWholeFileSize = static_cast<int>(got);
    return image.m_pWholeFile.get();
}
