/*
 * Resets and tears down a loaded object image, and caps the header's counts so that loops stay
 * inside the record arrays.
 */
#include "model/coff_image.h"

#include <algorithm>
#include <iterator>

CoffImage::~CoffImage() {
    m_pWholeFile.reset();
    m_nWholeFileSize = 0;
    m_file.Close();
}

void CoffImage::Clear() {
    m_file.Close();
    m_pWholeFile.reset();
    m_nWholeFileSize = 0;
    m_fileHeader = {};
    std::fill(std::begin(m_sections), std::end(m_sections), CoffSectionHeader{});
    std::fill(std::begin(m_symbols), std::end(m_symbols), CoffSymbolRecord{});
}

int SectionCount(const CoffImage& image) {
    return std::min<int>(image.m_fileHeader.NumberOfSections, CoffImage::kMaxSections);
}

int SymbolCount(const CoffImage& image) {
    // Capping before the cast keeps a huge 32-bit count from turning negative.
    return static_cast<int>(
        std::min<std::uint32_t>(image.m_fileHeader.NumberOfSymbols, CoffImage::kMaxSymbols));
}
