// Text on the Qt device context: what TextOut paints must be, pixel for pixel, what Qt's
// drawText paints on the text's background rectangle, whether the text is one the context lays
// out once and keeps (the hex editor's short cells) or one it draws afresh (long, non-ASCII,
// decorated fonts); in each font and colour, at both pixel ratios, on first use and from what
// was kept, and through font selection, clipping and SaveDC/RestoreDC.
#include "platform/gdi.h"
#include "platform/qt/qt_draw.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

namespace {

using namespace platform;

constexpr int kWidth = 420;
constexpr int kHeight = 300;
constexpr ColorRef kWhite = 0xFFFFFF;
constexpr ColorRef kBlack = 0x000000;
constexpr ColorRef kSelText = 0xFFFFFF;
constexpr ColorRef kSelBack = 0xFF9933;
constexpr ColorRef kMuted = 0xA0A0A0;

// The fonts a cell may use; 0 is none selected (the context's default).
enum FontId { kDefault, kCourier, kCourierBig, kCourierCell, kCourierBoldItalic, kSans, kUnderlined, kStruckOut };

LogFont Logical(FontId id) {
    LogFont lf;
    lf.height = -12;
    lf.faceName = "Courier New";
    switch (id) {
    case kDefault:
    case kCourier:
        break;
    case kCourierBig:
        lf.height = -17;
        break;
    case kCourierCell:
        lf.height = 15;
        break;
    case kCourierBoldItalic:
        lf.weight = 700;
        lf.italic = true;
        break;
    case kSans:
        lf.faceName = "Liberation Sans";
        break;
    case kUnderlined:
        lf.underline = true;
        break;
    case kStruckOut:
        lf.strikeOut = true;
        break;
    }
    return lf;
}

struct Cell {
    int x, y;
    std::string text;  // code page 936
    FontId font = kCourier;
    ColorRef fore = kBlack;
    ColorRef back = kWhite;
};

QColor ToQ(ColorRef c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

QFont QtFont(FontId id) { return id == kDefault ? qt::DefaultUiFont() : qt::QFontFor(Logical(id)); }

QImage Blank(qreal dpr) {
    QImage image(qCeil(kWidth * dpr), qCeil(kHeight * dpr), QImage::Format_RGB32);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    return image;
}

// One line as Qt draws it: the background over the text's advance and the font's height,
// then the text on the font's ascent.
void DrawReference(QPainter& p, int x, int y, const std::string& text, const QFont& font, ColorRef fore,
                   ColorRef back) {
    const std::string utf8 = Cp936ToUtf8(text);
    const QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    if (s.isEmpty()) return;
    p.setFont(font);
    const QFontMetrics fm(font);
    p.fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), ToQ(back));
    p.setPen(ToQ(fore));
    p.drawText(QPoint(x, y + fm.ascent()), s);
}

QImage Reference(const std::vector<Cell>& cells, qreal dpr) {
    QImage image = Blank(dpr);
    QPainter p(&image);
    for (const Cell& c : cells) DrawReference(p, c.x, c.y, c.text, QtFont(c.font), c.fore, c.back);
    return image;
}

// Each cell through one context, as a paint does: font, colours, TextOut.
QImage ThroughContext(const std::vector<Cell>& cells, qreal dpr) {
    QImage image = Blank(dpr);
    QPainter p(&image);
    {
        std::vector<Font> fonts(kStruckOut + 1);
        for (int id = kCourier; id <= kStruckOut; ++id) fonts[id].CreateFontIndirect(Logical(FontId(id)));
        qt::QtDrawContext dc(p, Rect{0, 0, kWidth, kHeight}, dpr);
        for (const Cell& c : cells) {
            dc.SelectFont(c.font == kDefault ? nullptr : &fonts[c.font]);
            dc.SetTextColor(c.fore);
            dc.SetBkColor(c.back);
            dc.TextOut(c.x, c.y, c.text);
        }
    }
    return image;
}

int DifferingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

int InkedPixels(const QImage& a) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != qRgb(255, 255, 255);
    return n;
}

// A grid of texts at the hex editor's pitch (cell width w, rows of 14 px), 16 to a row.
std::vector<Cell> Grid(const std::vector<std::string>& texts, int w, FontId font, ColorRef fore, ColorRef back) {
    std::vector<Cell> cells;
    for (std::size_t i = 0; i < texts.size(); ++i)
        cells.push_back(
            {static_cast<int>(i % 16) * w + 3, static_cast<int>(i / 16) * 14 + 2, texts[i], font, fore, back});
    return cells;
}

std::vector<std::string> HexCells() {
    static const char digits[] = "0123456789ABCDEF";
    std::vector<std::string> texts;
    for (int b = 0; b < 256; ++b) texts.push_back({digits[b >> 4], digits[b & 15], ' '});
    return texts;
}

std::vector<std::string> CharCells() {
    std::vector<std::string> texts;
    for (char c = 0x20; c <= 0x7E; ++c) texts.push_back(std::string(1, c));
    return texts;
}

std::vector<Cell> Concat(std::vector<Cell> a, const std::vector<Cell>& b, int dy) {
    for (Cell c : b) {
        c.y += dy;
        a.push_back(c);
    }
    return a;
}

struct Case {
    const char* name;
    std::vector<Cell> cells;
};

std::vector<Case> Cases() {
    const std::vector<std::string> some = {"00 ", "4C ", "FF ", ".", "A", "~", "%", " ", "\\"};
    std::vector<Cell> mixed;  // one text in turns of fonts, so that each font's own layout is used
    const FontId order[] = {kCourier, kCourierBig,        kCourier,     kSans,
                            kDefault, kCourierBoldItalic, kCourierCell, kCourier};
    for (int i = 0; i < 8; ++i) {
        mixed.push_back({3 + 50 * i, 2, "4C ", order[i]});
        mixed.push_back({3 + 50 * i, 30, "AV.", order[i]});
        mixed.push_back({3 + 50 * i, 60, "W", order[i], kSelText, kSelBack});
    }
    return {
        {"hex cells", Grid(HexCells(), 21, kCourier, kBlack, kWhite)},
        {"character cells", Grid(CharCells(), 7, kCourier, kBlack, kWhite)},
        {"selected cells", Concat(Grid(HexCells(), 21, kCourier, kSelText, kSelBack),
                                  Grid(CharCells(), 7, kCourier, kSelText, kSelBack), 230)},
        {"muted cells",
         Concat(Grid(some, 21, kCourier, kMuted, kWhite), Grid(CharCells(), 7, kCourier, kMuted, kWhite), 20)},
        {"cells in turns of fonts", mixed},
        {"other fonts",
         Concat(Concat(Grid(some, 30, kCourierBig, kBlack, kWhite), Grid(some, 24, kSans, kMuted, kWhite), 30),
                Concat(Grid(some, 24, kDefault, kBlack, kWhite), Grid(some, 24, kCourierBoldItalic, kSelText, kSelBack),
                       30),
                60)},
        {"decorated fonts",
         Concat(Grid(some, 21, kUnderlined, kBlack, kWhite), Grid(some, 21, kStruckOut, kSelText, kSelBack), 20)},
        {"long, non-ASCII and empty texts",
         {{3, 2, "00000010"},
          {3, 20, "4C 01 02 00 FF"},
          {3, 40, "\xce\xc4\xbc\xfe", kDefault},  // two Chinese characters
          {3, 60, "a\xce\xc4", kCourier, kSelText, kSelBack},
          {3, 80, "", kCourier, kSelText, kSelBack},
          {3, 100, "\xb1", kCourier}}},  // half a double-byte character
    };
}

TEST(QtDrawText, TextOutPaintsWhatDrawTextPaints) {
    for (const Case& c : Cases()) {
        for (qreal dpr : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << c.name << " at pixel ratio " << dpr);
            const QImage expected = Reference(c.cells, dpr);
            ASSERT_GT(InkedPixels(expected), 0);
            EXPECT_EQ(DifferingPixels(ThroughContext(c.cells, dpr), expected), 0) << "first use";
            EXPECT_EQ(DifferingPixels(ThroughContext(c.cells, dpr), expected), 0) << "as kept";
        }
    }
}

// A cell cut by the clip, in a font and colours chosen after SaveDC; after RestoreDC the same
// text is drawn whole again, in the font and colours chosen before.
TEST(QtDrawText, ClipAndRestoredStateApplyToKeptTexts) {
    Font big;
    big.CreateFontIndirect(Logical(kCourierBig));
    Font courier;
    courier.CreateFontIndirect(Logical(kCourier));
    const Rect clip{10, 0, 24, kHeight};
    for (qreal dpr : {1.0, 2.0}) {
        SCOPED_TRACE(testing::Message() << "pixel ratio " << dpr);
        QImage expected = Blank(dpr);
        {
            QPainter p(&expected);
            DrawReference(p, 3, 2, "4C ", qt::QFontFor(Logical(kCourier)), kBlack, kWhite);
            p.save();
            p.setClipRect(QRect(clip.left, clip.top, clip.Width(), clip.Height()));
            DrawReference(p, 3, 20, "4C ", qt::QFontFor(Logical(kCourierBig)), kSelText, kSelBack);
            p.restore();
            DrawReference(p, 3, 50, "4C ", qt::QFontFor(Logical(kCourier)), kBlack, kWhite);
        }
        QImage actual = Blank(dpr);
        {
            QPainter p(&actual);
            qt::QtDrawContext dc(p, Rect{0, 0, kWidth, kHeight}, dpr);
            dc.SelectFont(&courier);
            dc.SetTextColor(kBlack);
            dc.SetBkColor(kWhite);
            dc.TextOut(3, 2, "4C ");
            const int saved = dc.SaveDC();
            dc.SelectFont(&big);
            dc.SetTextColor(kSelText);
            dc.SetBkColor(kSelBack);
            dc.IntersectClipRect(clip);
            dc.TextOut(3, 20, "4C ");
            dc.RestoreDC(saved);
            dc.TextOut(3, 50, "4C ");
        }
        EXPECT_EQ(DifferingPixels(actual, expected), 0);
    }
}

}  // namespace
