/*
 * Implements a font that is only a stored description and a drawing context that paints off
 * screen. The context creates a memory context in its constructor, passes each drawing, state and
 * measuring call on to it, and copies the result to the paint context in its destructor. The paint
 * context is held by reference and has to outlive the buffer.
 */
#include "gdi.h"

#include <algorithm>

namespace platform {

bool Font::CreateFontIndirect(const LogFont& lf) {
    lf_ = lf;
    created_ = true;
    return true;
}

CXTPBufferDC::CXTPBufferDC(DrawContext& paintDC, const Rect& invalid) : target_(paintDC), invalid_(invalid) {
    // The bitmap starts at client (0, 0), not at the rectangle's corner, so coordinates need no
    // shifting: an invalid rectangle of (10, 20, 110, 70) gives a 110 x 70 bitmap.
    memory_ = target_.CreateCompatible({std::max(1, invalid.right), std::max(1, invalid.bottom)});
    memory_->IntersectClipRect(invalid);
}

// The copy runs in the destructor body because memory_ is released right after it.
CXTPBufferDC::~CXTPBufferDC() { target_.BitBlt(invalid_, *memory_); }

void CXTPBufferDC::FillSolidRect(const Rect& rect, ColorRef color) { memory_->FillSolidRect(rect, color); }
int CXTPBufferDC::SaveDC() { return memory_->SaveDC(); }
void CXTPBufferDC::RestoreDC(int saved) { memory_->RestoreDC(saved); }
Font* CXTPBufferDC::SelectFont(Font* font) { return memory_->SelectFont(font); }
void CXTPBufferDC::SetBoundsAccumulation(bool on) { memory_->SetBoundsAccumulation(on); }
ColorRef CXTPBufferDC::SetTextColor(ColorRef color) { return memory_->SetTextColor(color); }
ColorRef CXTPBufferDC::SetBkColor(ColorRef color) { return memory_->SetBkColor(color); }
ColorRef CXTPBufferDC::GetTextColor() const { return memory_->GetTextColor(); }
ColorRef CXTPBufferDC::GetBkColor() const { return memory_->GetBkColor(); }
void CXTPBufferDC::DrawText(std::string_view text, const Rect& rect, unsigned flags) {
    memory_->DrawText(text, rect, flags);
}
void CXTPBufferDC::TextOut(int x, int y, std::string_view text) { memory_->TextOut(x, y, text); }
Size CXTPBufferDC::GetTextExtent(std::string_view text) { return memory_->GetTextExtent(text); }
int CXTPBufferDC::GetCharWidth(char c) { return memory_->GetCharWidth(c); }
Rect CXTPBufferDC::GetClipBox() const { return memory_->GetClipBox(); }
void CXTPBufferDC::IntersectClipRect(const Rect& rect) { memory_->IntersectClipRect(rect); }
std::unique_ptr<DrawContext> CXTPBufferDC::CreateCompatible(Size size) { return memory_->CreateCompatible(size); }
void CXTPBufferDC::BitBlt(const Rect& rect, DrawContext& source) { memory_->BitBlt(rect, source); }

}  // namespace platform
