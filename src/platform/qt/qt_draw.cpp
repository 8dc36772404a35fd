#include "platform/qt/qt_draw.h"

#include "platform/text.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPaintDevice>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

namespace platform::qt {

namespace {

QColor ToQColor(ColorRef c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }
QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

Rect Intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

bool HasFamily(const QString& family) { return QFontDatabase::families().contains(family); }

// The face that stands in for a face name ("Courier New" is met by Liberation Mono, which has
// its metrics; Chinese UI faces by WenQuanYi Micro Hei).
QString RealFace(const std::string& faceName) {
    const QString face = QString::fromStdString(faceName);
    if (face.compare(u"Courier New", Qt::CaseInsensitive) == 0 || face.compare(u"Courier", Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Mono");
    if (face.compare(u"MS Shell Dlg", Qt::CaseInsensitive) == 0 || face.compare(u"MS Shell Dlg 2", Qt::CaseInsensitive) == 0 ||
        face.compare(u"宋体") == 0 || face.compare(u"SimSun", Qt::CaseInsensitive) == 0 || face.isEmpty())
        return DefaultUiFont().family();
    return face;
}

// Code page 936 bytes as a QString (ASCII takes a shortcut).
QString FromCp936(std::string_view bytes) {
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const std::string utf8 = Cp936ToUtf8(bytes);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace

// Texts of up to three printable ASCII characters in one font, laid out once: the hex editor
// draws every byte cell on its own from a few hundred distinct texts, and shaping each again is
// most of what such a paint costs. A text keeps the glyphs and positions Qt's own layout gives
// it, so drawing them paints what drawText paints; a text the font cannot show with its own
// glyphs alone (a fallback face, a missing glyph) keeps the plain path.
class ShortTexts {
public:
    struct Text {
        QGlyphRun run;  // empty: drawn the plain way
        int advance = 0;
    };

    // measured: the font as the context measures it; drawn: as the painter resolved it for its
    // device, whose dots per inch are dpi.
    ShortTexts(const QFont& measured, const QFont& drawn, int dpi)
        : measured_(measured), drawn_(drawn), dpi_(dpi), metrics_(measured) {}

    bool Is(const QFont& measured, const QFont& drawn, int dpi) const {
        return dpi == dpi_ && measured == measured_ && drawn == drawn_;
    }

    // Null for a text not kept: empty, too long, not all printable ASCII, or the table is full.
    const Text* Find(std::string_view text) {
        if (text.empty() || text.size() > 3) return nullptr;
        std::uint32_t key = static_cast<std::uint32_t>(text.size()) << 24;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c < 0x20 || c > 0x7E) return nullptr;
            key |= std::uint32_t{c} << (8 * i);
        }
        if (auto it = texts_.find(key); it != texts_.end()) return &it->second;
        if (texts_.size() >= kMaxTexts) return nullptr;
        const QString s = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
        return &texts_.emplace(key, LayOut(s)).first->second;
    }

private:
    static constexpr std::size_t kMaxTexts = 1024;

    Text LayOut(const QString& s) const {
        Text t;
        t.advance = metrics_.horizontalAdvance(s);
        QTextLayout layout(s, drawn_);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        if (runs.size() != 1 || runs[0].rawFont() != QRawFont::fromFont(drawn_)) return t;
        QGlyphRun run = runs[0];
        const QList<quint32> glyphs = run.glyphIndexes();
        QList<QPointF> positions = run.positions();
        if (glyphs.size() != s.size() || positions.size() != s.size() || glyphs.contains(0)) return t;
        // On the layout's baseline; drawn from the context's own.
        const qreal baseline = positions[0].y();
        for (QPointF& p : positions) {
            if (p.y() != baseline) return t;
            p.setY(0);
        }
        run.setPositions(positions);
        t.run = run;
        return t;
    }

    QFont measured_;
    QFont drawn_;
    int dpi_;
    QFontMetrics metrics_;
    std::unordered_map<std::uint32_t, Text> texts_;
};

namespace {

// The fonts painted with so far, a handful in practice; kept to the end of the process, as fonts are.
ShortTexts* ShortTextsFor(const QFont& measured, const QFont& drawn, int dpi) {
    static auto& fonts = *new std::vector<std::unique_ptr<ShortTexts>>;
    for (const auto& f : fonts)
        if (f->Is(measured, drawn, dpi)) return f.get();
    if (fonts.size() >= 16) return nullptr;
    return fonts.emplace_back(std::make_unique<ShortTexts>(measured, drawn, dpi)).get();
}

}  // namespace

QFont DefaultUiFont() {
    // Made once, kept to the end of the process (fonts outlive no application at exit).
    static const QFont* font = [] {
        auto* f = new QFont;
        if (HasFamily(QStringLiteral("WenQuanYi Micro Hei"))) *f = QFont(QStringLiteral("WenQuanYi Micro Hei"));
        f->setPixelSize(12);
        f->setHintingPreference(QFont::PreferFullHinting);
        return f;
    }();
    return *font;
}

QFont QFontFor(const LogFont& lf) {
    // Choosing a face and measuring it costs a font-database look-up; paints select the same
    // few logical fonts again and again.
    using Key = std::tuple<std::string, int, int, bool, bool, bool, int>;
    static auto& cache = *new std::map<Key, QFont>;
    const auto key = std::make_tuple(lf.faceName, lf.height, lf.weight, lf.italic, lf.underline, lf.strikeOut,
                                     lf.pitchAndFamily);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    QFont f(RealFace(lf.faceName));
    f.setHintingPreference(QFont::PreferFullHinting);
    if (lf.height < 0) {
        f.setPixelSize(-lf.height);
    } else if (lf.height > 0) {
        // Cell height: choose the pixel size whose ascent + descent comes to the cell.
        f.setPixelSize(lf.height);
        const int cell = QFontMetrics(f).height();
        if (cell > 0) f.setPixelSize(std::max(1, lf.height * lf.height / cell));
    } else {
        f.setPixelSize(12);
    }
    if (lf.weight > 0) f.setWeight(static_cast<QFont::Weight>(std::clamp(lf.weight, 1, 1000)));
    f.setItalic(lf.italic);
    f.setUnderline(lf.underline);
    f.setStrikeOut(lf.strikeOut);
    if (lf.faceName.empty() && (lf.pitchAndFamily & 0x3) == 1) f.setStyleHint(QFont::Monospace);
    // A fixed-pitch face whose hinted advance is still fractional gets its cells evened out.
    QFontMetricsF mf(f);
    const qreal adv = mf.horizontalAdvance(QLatin1Char('0'));
    if (QFontInfo(f).fixedPitch() && adv != qRound(adv))
        f.setLetterSpacing(QFont::AbsoluteSpacing, qRound(adv) - adv);
    if (cache.size() < 64) cache.emplace(key, f);
    return f;
}

QString WithoutPrefixes(const QString& s) {
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'&') {
            if (i + 1 < s.size()) out += s[++i];
            continue;
        }
        out += s[i];
    }
    return out;
}

QtDrawContext::QtDrawContext(QPainter& painter, const Rect& clip, qreal dpr)
    : painter_(&painter), dpr_(dpr) {
    state_.clip = clip;
    painter_->save();
    ApplyClip();
    ApplyFont();
}

QtDrawContext::QtDrawContext(Size size, qreal dpr, const Rect* clip) : dpr_(dpr) {
    const int w = std::max(1, size.cx), h = std::max(1, size.cy);
    image_ = std::make_unique<QImage>(qCeil(w * dpr), qCeil(h * dpr), QImage::Format_RGB32);
    image_->setDevicePixelRatio(dpr);
    image_->fill(Qt::white);
    ownPainter_ = std::make_unique<QPainter>(image_.get());
    painter_ = ownPainter_.get();
    painter_->save();
    state_.clip = clip ? *clip : Rect{0, 0, w, h};
    ApplyClip();
    ApplyFont();
}

QtDrawContext::~QtDrawContext() {
    painter_->restore();
    if (ownPainter_) ownPainter_->end();
}

void QtDrawContext::ApplyClip() {
    painter_->setClipRect(ToQRect(state_.clip), Qt::ReplaceClip);
}

void QtDrawContext::ApplyFont() {
    font_ = (state_.font && state_.font->IsCreated()) ? QFontFor(state_.font->Logical()) : DefaultUiFont();
    painter_->setFont(font_);
    metrics_ = QFontMetrics(font_);
    ascent_ = metrics_.ascent();
    height_ = metrics_.height();
    // Decorations and right-to-left layout are left to drawText; ASCII has no right-to-left
    // letters, so an automatic direction lays it out left to right.
    const bool plain =
        !font_.underline() && !font_.strikeOut() && !font_.overline() && painter_->layoutDirection() != Qt::RightToLeft;
    shortTexts_ = plain ? ShortTextsFor(font_, painter_->font(), painter_->device()->logicalDpiY()) : nullptr;
}

void QtDrawContext::FillSolidRect(const Rect& r, ColorRef color) {
    state_.back = color;
    painter_->fillRect(ToQRect(r), ToQColor(color));
}

int QtDrawContext::SaveDC() {
    saved_.push_back(state_);
    return static_cast<int>(saved_.size());
}

void QtDrawContext::RestoreDC(int saved) {
    // A positive number names a SaveDC result; a negative one counts back from the latest.
    const int count = static_cast<int>(saved_.size());
    const int index = saved > 0 ? saved : count + saved + 1;
    if (index < 1 || index > count) return;
    state_ = saved_[index - 1];
    saved_.resize(index - 1);
    ApplyClip();
    ApplyFont();
}

Font* QtDrawContext::SelectFont(Font* font) {
    Font* old = state_.font;
    state_.font = font;
    ApplyFont();
    return old;
}

ColorRef QtDrawContext::SetTextColor(ColorRef color) {
    return std::exchange(state_.text, color);
}

ColorRef QtDrawContext::SetBkColor(ColorRef color) {
    return std::exchange(state_.back, color);
}

void QtDrawContext::PrepareLine(int x, int y, int width) {
    painter_->fillRect(QRect(x, y, width, height_), ToQColor(state_.back));
    painter_->setPen(ToQColor(state_.text));
}

void QtDrawContext::DrawLine(int x, int y, const QString& text) {
    if (text.isEmpty()) return;
    PrepareLine(x, y, metrics_.horizontalAdvance(text));
    painter_->drawText(QPoint(x, y + ascent_), text);
}

void QtDrawContext::DrawText(std::string_view text, const Rect& rect, unsigned flags) {
    QString s = FromCp936(text);
    if (!(flags & DT_NOPREFIX)) s = WithoutPrefixes(s);
    painter_->save();
    painter_->setClipRect(ToQRect(Intersect(state_.clip, rect)), Qt::ReplaceClip);
    if (flags & DT_SINGLELINE) {
        s.replace(u'\n', u' ');
        DrawLine(rect.left, rect.top, s);
    } else {
        int y = rect.top;
        for (const QString& line : s.split(u'\n')) {
            DrawLine(rect.left, y, QString(line).remove(u'\r'));
            y += height_;
        }
    }
    painter_->restore();
}

void QtDrawContext::TextOut(int x, int y, std::string_view text) {
    const ShortTexts::Text* laidOut = shortTexts_ ? shortTexts_->Find(text) : nullptr;
    if (!laidOut || laidOut->run.isEmpty()) {
        DrawLine(x, y, FromCp936(text));
        return;
    }
    PrepareLine(x, y, laidOut->advance);
    painter_->drawGlyphRun(QPointF(x, y + ascent_), laidOut->run);
}

Size QtDrawContext::GetTextExtent(std::string_view text) {
    return {metrics_.horizontalAdvance(FromCp936(text)), height_};
}

int QtDrawContext::GetCharWidth(char c) { return metrics_.horizontalAdvance(FromCp936(std::string_view(&c, 1))); }

void QtDrawContext::IntersectClipRect(const Rect& rect) {
    state_.clip = Intersect(state_.clip, rect);
    ApplyClip();
}

std::unique_ptr<DrawContext> QtDrawContext::CreateCompatible(Size size) {
    return std::make_unique<QtDrawContext>(size, dpr_);
}

void QtDrawContext::BitBlt(const Rect& rect, DrawContext& source) {
    auto* src = dynamic_cast<QtDrawContext*>(&source);
    if (!src || !src->image_) return;
    const QRectF target(rect.left, rect.top, rect.Width(), rect.Height());
    const qreal sd = src->dpr_;
    const QRectF from(rect.left * sd, rect.top * sd, rect.Width() * sd, rect.Height() * sd);
    painter_->drawImage(target, *src->image_, from);
}

}  // namespace platform::qt
