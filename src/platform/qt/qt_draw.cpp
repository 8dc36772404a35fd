#include "platform/qt/qt_draw.h"

#include "platform/text.h"

#include <algorithm>
#include <map>
#include <tuple>

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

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

void QtDrawContext::DrawLine(int x, int y, const QString& text) {
    if (text.isEmpty()) return;
    QFontMetrics fm(font_);
    painter_->fillRect(QRect(x, y, fm.horizontalAdvance(text), fm.height()), ToQColor(state_.back));
    painter_->setPen(ToQColor(state_.text));
    painter_->drawText(QPoint(x, y + fm.ascent()), text);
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
        const int h = QFontMetrics(font_).height();
        int y = rect.top;
        for (const QString& line : s.split(u'\n')) {
            DrawLine(rect.left, y, QString(line).remove(u'\r'));
            y += h;
        }
    }
    painter_->restore();
}

void QtDrawContext::TextOut(int x, int y, std::string_view text) { DrawLine(x, y, FromCp936(text)); }

Size QtDrawContext::GetTextExtent(std::string_view text) {
    QFontMetrics fm(font_);
    return {fm.horizontalAdvance(FromCp936(text)), fm.height()};
}

int QtDrawContext::GetCharWidth(char c) {
    return QFontMetrics(font_).horizontalAdvance(FromCp936(std::string_view(&c, 1)));
}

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
