/*
 * Draws a slip given in twips through a QPainter, or writes the same calls down as lines of text.
 * For painting, widths and heights come from metrics taken once per face at a fixed size and
 * scaled to the points, while the painter's font is sized in the device's own pixels. Font and pen
 * settings last until a setter changes them, so a setter must come before the text or line it is
 * for.
 */
#include "platform/print/slipsurface.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>

#include <cmath>

namespace qz::print {

namespace {

// Design metrics of a face: measured once at a large pixel size without hinting, then scaled
// linearly, which is what the outlines say whatever the device's resolution.
constexpr int ReferencePixels = 2000;

const QFontMetricsF& referenceMetrics(const QFont& font)
{
    static QHash<QString, QFontMetricsF*> cache; // lives with the program, like the fonts
    // Size is not in the key, as each entry is measured at ReferencePixels, nor is underline,
    // which is cleared below. The hash holds pointers, so a reference returned earlier stays valid
    // when the hash grows.
    const QString key = font.family() + (font.bold() ? QStringLiteral("|b") : QStringLiteral("|n"));
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return **it;
    QFont ref(font);
    ref.setUnderline(false);
    ref.setPixelSize(ReferencePixels);
    auto* fm = new QFontMetricsF(ref);
    cache.insert(key, fm);
    return *fm;
}

// Twips of a length given in reference pixels at points (one em = points × 20 twips).
double refToTwips(double refPixels, double points)
{
    // At 10 points a full em of 2000 reference pixels gives 2000 × 10 × 20 / 2000 = 200 twips.
    return refPixels * points * 20.0 / ReferencePixels;
}

} // namespace

PainterSurface::PainterSurface(QPainter& painter, const QString& face, std::function<void()> onEndDoc)
    : m_p(painter)
    , m_onEndDoc(std::move(onEndDoc))
    , m_dpi(painter.device() ? painter.device()->logicalDpiX() : 96)
{
    m_font = QFont(face);
    m_font.setHintingPreference(QFont::PreferNoHinting);
    m_font.setKerning(false);
    m_font.setStyleStrategy(QFont::PreferOutline);
    applyFont();
    setDrawWidth(1);
}

void PainterSurface::applyFont()
{
    // The size in pixels of this device, so the drawn em is exactly points × 20 twips.
    QFont drawn(m_font);
    // 10 points are 200 twips, 83.3 pixels at 600 dpi, so 83 is set. qMax keeps a tiny size from
    // becoming 0, which setPixelSize does not accept.
    drawn.setPixelSize(qMax(1, qRound(px(m_points * 20.0))));
    m_p.setFont(drawn);
}

void PainterSurface::setFontSize(double points)
{
    m_points = qMax(0.1, points);
    applyFont();
}

void PainterSurface::setBold(bool on)
{
    m_font.setBold(on);
    applyFont();
}

void PainterSurface::setUnderline(bool on)
{
    m_font.setUnderline(on);
    applyFont();
}

void PainterSurface::setUnitsPerPixel(double units)
{
    m_unitsPerPixel = units > 0 ? units : 1;
    // The pen holds the width already multiplied, so it is built again: 2 pixels at 2.4 units
    // become 4.8.
    setDrawWidth(m_drawWidth);
}

double PainterSurface::PdfUnitsPerPixel(const QPaintDevice& device)
{
    return device.logicalDpiX() / 600.0;
}

void PainterSurface::setDrawWidth(int pixels)
{
    m_drawWidth = qMax(1, pixels);
    QPen pen(Qt::black);
    pen.setWidthF(m_drawWidth * m_unitsPerPixel);
    pen.setCapStyle(Qt::SquareCap);
    m_p.setPen(pen);
}

double PainterSurface::textWidth(const QString& text) const
{
    return refToTwips(referenceMetrics(m_font).horizontalAdvance(text), m_points);
}

double PainterSurface::lineHeight() const
{
    const QFontMetricsF& fm = referenceMetrics(m_font);
    return refToTwips(fm.ascent() + fm.descent(), m_points);
}

void PainterSurface::printAt(double x, double y, const QString& text)
{
    if (text.isEmpty())
        return;
    const double ascent = refToTwips(referenceMetrics(m_font).ascent(), m_points);
    // drawText takes the baseline, so the ascent is added to the caller's top edge.
    m_p.drawText(QPointF(px(x), px(y + ascent)), text);
}

void PainterSurface::line(double x1, double y1, double x2, double y2)
{
    m_p.drawLine(QPointF(px(x1), px(y1)), QPointF(px(x2), px(y2)));
}

void PainterSurface::box(double x1, double y1, double x2, double y2)
{
    m_p.save();
    m_p.setBrush(Qt::NoBrush);
    m_p.drawRect(QRectF(QPointF(px(x1), px(y1)), QPointF(px(x2), px(y2))));
    m_p.restore();
}

void PainterSurface::endDoc()
{
    if (m_onEndDoc)
        m_onEndDoc();
}

QString RecordingSurface::number(double v)
{
    // 566.96 gives "567" and 12.34 gives "12.3". A value such as -0.04 rounds to minus zero, which
    // the comparison below turns into a plain "0".
    const double r = std::round(v * 10.0) / 10.0;
    return QString::number(r == 0 ? 0.0 : r, 'f', std::fmod(r, 1.0) == 0 ? 0 : 1);
}

void RecordingSurface::setFontSize(double points)
{
    m_points = points;
    m_calls << QStringLiteral("font ") + number(points);
}

void RecordingSurface::setBold(bool on)
{
    m_calls << QStringLiteral("bold %1").arg(on ? 1 : 0);
}

void RecordingSurface::setUnderline(bool on)
{
    m_calls << QStringLiteral("underline %1").arg(on ? 1 : 0);
}

void RecordingSurface::setDrawWidth(int pixels)
{
    m_calls << QStringLiteral("width %1").arg(qMax(1, pixels));
}

double RecordingSurface::textWidth(const QString& text) const
{
    double w = 0;
    // Counted by UTF-16 unit: at 10 points "Abc" is 300 twips wide and one Chinese character 200.
    for (QChar c : text)
        w += c.unicode() < 0x80 ? m_points * 10 : m_points * 20;
    return w;
}

void RecordingSurface::printAt(double x, double y, const QString& text)
{
    if (text.isEmpty())
        return;
    // One arg call fills in all three, so a %1 within the slip's own text is not taken for a
    // placeholder.
    m_calls << QStringLiteral("text %1 %2 %3").arg(number(x), number(y), text);
}

void RecordingSurface::line(double x1, double y1, double x2, double y2)
{
    m_calls << QStringLiteral("line %1 %2 %3 %4").arg(number(x1), number(y1), number(x2), number(y2));
}

void RecordingSurface::box(double x1, double y1, double x2, double y2)
{
    m_calls << QStringLiteral("box %1 %2 %3 %4").arg(number(x1), number(y1), number(x2), number(y2));
}

void RecordingSurface::endDoc()
{
    m_calls << QStringLiteral("endDoc");
}

} // namespace qz::print
