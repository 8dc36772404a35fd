// Drawing contexts and fonts: what window code draws and measures with.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "types.h"

namespace platform {

struct LogFont {
    int height = 0;  // negative: character height in pixels; positive: cell height
    int width = 0;
    int weight = 0;  // 0 = FW_DONTCARE
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charSet = 0;  // 0 = ANSI_CHARSET
    int pitchAndFamily = 0;
    std::string faceName;
};

// A logical font; the backend chooses the real face ("Courier New" is met by a metric-
// compatible monospace face).
class Font {
public:
    Font() = default;
    bool CreateFontIndirect(const LogFont& lf);
    bool IsCreated() const { return created_; }
    const LogFont& Logical() const { return lf_; }
    void DeleteObject() { created_ = false; }

private:
    LogFont lf_;
    bool created_ = false;
};

// A device context. Coordinates are client pixels of the window it belongs to. Text arguments
// are code page 936 bytes (ASCII for everything the hex editor draws).
class DrawContext {
public:
    virtual ~DrawContext() = default;
    // Fills with a solid colour; that colour also becomes the text background colour.
    virtual void FillSolidRect(const Rect& rect, ColorRef color) = 0;
    virtual int SaveDC() = 0;
    virtual void RestoreDC(int saved) = 0;
    // Returns the font that was selected (nullptr for the context's default).
    virtual Font* SelectFont(Font* font) = 0;
    virtual void SetBoundsAccumulation(bool on) = 0;
    virtual ColorRef SetTextColor(ColorRef color) = 0;
    virtual ColorRef SetBkColor(ColorRef color) = 0;
    virtual ColorRef GetTextColor() const = 0;
    virtual ColorRef GetBkColor() const = 0;
    // Text with an opaque background (every drawn cell gets the background colour), top-left
    // aligned in rect and clipped to it. flags: DT_SINGLELINE | DT_NOPREFIX.
    virtual void DrawText(std::string_view text, const Rect& rect, unsigned flags) = 0;
    // Text with an opaque background, its top-left corner at (x, y).
    virtual void TextOut(int x, int y, std::string_view text) = 0;
    // Extent of text in the selected font (cx = advance, cy = height).
    virtual Size GetTextExtent(std::string_view text) = 0;
    // Advance width of one character in the selected font.
    virtual int GetCharWidth(char c) = 0;
    // The clipping box: the part of the client area that drawing can reach.
    virtual Rect GetClipBox() const = 0;
    // Limits further drawing to rect (intersected with the current clip).
    virtual void IntersectClipRect(const Rect& rect) = 0;
    // A memory context with a bitmap of the given size (at least 1 x 1), compatible with this.
    virtual std::unique_ptr<DrawContext> CreateCompatible(Size size) = 0;
    // Copies rect of source (same coordinates in both) onto this context (SRCCOPY).
    virtual void BitBlt(const Rect& rect, DrawContext& source) = 0;
};

// Double-buffered context: made from a paint context and its invalid rectangle; draws into a
// memory bitmap as wide as the rectangle's right edge and as high as its bottom edge (at least
// 1 x 1), clipped to the rectangle; on destruction copies that rectangle to the paint context in
// one transfer. Nothing drawn reaches the paint context before that.
class CXTPBufferDC : public DrawContext {
public:
    CXTPBufferDC(DrawContext& paintDC, const Rect& invalid);
    ~CXTPBufferDC() override;

    void FillSolidRect(const Rect& rect, ColorRef color) override;
    int SaveDC() override;
    void RestoreDC(int saved) override;
    Font* SelectFont(Font* font) override;
    void SetBoundsAccumulation(bool on) override;
    ColorRef SetTextColor(ColorRef color) override;
    ColorRef SetBkColor(ColorRef color) override;
    ColorRef GetTextColor() const override;
    ColorRef GetBkColor() const override;
    void DrawText(std::string_view text, const Rect& rect, unsigned flags) override;
    void TextOut(int x, int y, std::string_view text) override;
    Size GetTextExtent(std::string_view text) override;
    int GetCharWidth(char c) override;
    Rect GetClipBox() const override;
    void IntersectClipRect(const Rect& rect) override;
    std::unique_ptr<DrawContext> CreateCompatible(Size size) override;
    void BitBlt(const Rect& rect, DrawContext& source) override;

private:
    DrawContext& target_;
    Rect invalid_;
    std::unique_ptr<DrawContext> memory_;
};

}  // namespace platform
