#include "model/coff_image.h"

#include <algorithm>

CoffImage::~CoffImage() {
    m_pWholeFile.reset();
    m_nWholeFileSize = 0;
    m_file.Close();
}

int SectionCount(const CoffImage& image) {
    return std::min<int>(image.m_fileHeader.NumberOfSections, CoffImage::kMaxSections);
}

int SymbolCount(const CoffImage& image) {
    return static_cast<int>(
        std::min<std::uint32_t>(image.m_fileHeader.NumberOfSymbols, CoffImage::kMaxSymbols));
}
