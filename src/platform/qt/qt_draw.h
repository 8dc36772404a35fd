// Drawing on QPainter: the device context the window code paints and measures with, and the
// choice of real faces for logical fonts.
#pragma once

#include "platform/gdi.h"

#include <memory>
#include <vector>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QString>

class QPainter;

namespace platform::qt {

class ShortTexts;

// A QFont for a logical font: a negative height is the character height in pixels, a positive
// one the cell height. Hinted fully so that advances are whole pixels, as the layout counts them.
QFont QFontFor(const LogFont& lf);
// The font a context has before any font is selected, and that controls use.
QFont DefaultUiFont();
// s without its '&' mnemonic marks ("&&" stands for one '&'; a trailing '&' goes).
QString WithoutPrefixes(const QString& s);

// A device context on a QPainter, in client coordinates. Either it borrows the painter of a paint
// event (clipped to the invalid rectangle) or it owns an image (a memory context).
class QtDrawContext : public DrawContext {
public:
    QtDrawContext(QPainter& painter, const Rect& clip, qreal devicePixelRatio);
    // A memory context of size (at least 1 x 1); measuring contexts are 1 x 1 with clip set.
    QtDrawContext(Size size, qreal devicePixelRatio, const Rect* clip = nullptr);
    ~QtDrawContext() override;

    void FillSolidRect(const Rect& rect, ColorRef color) override;
    int SaveDC() override;
    void RestoreDC(int saved) override;
    Font* SelectFont(Font* font) override;
    void SetBoundsAccumulation(bool /*on*/) override {}
    ColorRef SetTextColor(ColorRef color) override;
    ColorRef SetBkColor(ColorRef color) override;
    ColorRef GetTextColor() const override { return state_.text; }
    ColorRef GetBkColor() const override { return state_.back; }
    void DrawText(std::string_view text, const Rect& rect, unsigned flags) override;
    void TextOut(int x, int y, std::string_view text) override;
    Size GetTextExtent(std::string_view text) override;
    int GetCharWidth(char c) override;
    Rect GetClipBox() const override { return state_.clip; }
    void IntersectClipRect(const Rect& rect) override;
    std::unique_ptr<DrawContext> CreateCompatible(Size size) override;
    void BitBlt(const Rect& rect, DrawContext& source) override;

private:
    struct State {
        Font* font = nullptr;
        ColorRef text = 0;
        ColorRef back = 0xFFFFFF;
        Rect clip;
    };
    void ApplyClip();
    void ApplyFont();
    void DrawLine(int x, int y, const QString& text);
    // A line's background over its advance, and the pen in the text colour.
    void PrepareLine(int x, int y, int width);

    std::unique_ptr<QImage> image_;
    std::unique_ptr<QPainter> ownPainter_;
    QPainter* painter_;
    qreal dpr_;
    State state_;
    std::vector<State> saved_;
    QFont font_;
    // Of the selected font, measured once per selection: every line drawn needs them.
    QFontMetrics metrics_{font_};
    int ascent_ = 0;
    int height_ = 0;
    // The selected font's laid-out short texts, or null when that font has none (see ShortTexts).
    ShortTexts* shortTexts_ = nullptr;
};

}  // namespace platform::qt
