#include "printing/pagemodel.h"

#include "platform/runtime/format.h"
#include "platform/runtime/leadingnumber.h"
#include "platform/runtime/moneytext.h"

#include "platform/print/slipsurface.h"

#include <QFontDatabase>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>

namespace qz::printing {

namespace {
Q_LOGGING_CATEGORY(lcSlip, "qz.printing.slip")
}

QString SlipPage::FaceName()
{
    static const QString face = [] {
        const QString wanted = QStringLiteral("AR PL UMing CN");
        if (QFontDatabase::families().contains(wanted))
            return wanted;
        qCWarning(lcSlip) << wanted << "is not installed; slips print in WenQuanYi Micro Hei";
        return QStringLiteral("WenQuanYi Micro Hei");
    }();
    return face;
}

SlipPage::SlipPage(QPainter& painter, double scale)
    : m_own(std::make_unique<print::PainterSurface>(painter, FaceName()))
    , m_surface(m_own.get())
    , m_scale(scale)
{
    setFontSize(10);
}

SlipPage::SlipPage(print::SlipSurface& surface, double scale)
    : m_surface(&surface)
    , m_scale(scale)
{
}

SlipPage::~SlipPage() = default;

void SlipPage::setFontSize(double points)
{
    m_points = points;
    m_surface->setFontSize(points * m_scale);
}

void SlipPage::setBold(bool on)
{
    m_surface->setBold(on);
}

void SlipPage::setUnderline(bool on)
{
    m_surface->setUnderline(on);
}

void SlipPage::setDrawWidth(double width)
{
    // The surface takes whole pixels, as the value has always been rounded.
    m_surface->setDrawWidth(qMax(1, int(std::lround(width))));
}

double SlipPage::textWidth(const QString& text) const
{
    return m_surface->textWidth(text);
}

void SlipPage::printAt(double x, double y, const QString& text)
{
    m_surface->printAt(x, y, text);
}

void SlipPage::line(double x1, double y1, double x2, double y2)
{
    m_surface->line(x1, y1, x2, y2);
}

void SlipPage::box(double x1, double y1, double x2, double y2)
{
    m_surface->box(x1, y1, x2, y2);
}

void SlipPage::textRight(double x, double y, const QString& text)
{
    printAt(x * k() - textWidth(text), y * k(), text);
}

void SlipPage::textCentred(double x, double y, const QString& text)
{
    printAt(x * k() - textWidth(text) / 2, y * k(), text);
}

void SlipPage::textCentredOver(double x, double w, double y, const QString& text)
{
    printAt(x * k() + (w * k() - textWidth(text)) / 2, y * k(), text);
}

void SlipPage::textRightWithin(double x, double left, double y, const QString& text)
{
    const double room = (x - left) * k();
    const double width = textWidth(text);
    if (width <= room || room <= 0) {
        textRight(x, y, text);
        return;
    }
    const double points = m_points;
    const double smaller = shrinkToFit(text, room, 1);
    // Half the smaller height lower, so the figure stands in the middle of the line it was given
    // (a point is 20 twips).
    printAt(x * k() - textWidth(text), y * k() + (points - smaller) * m_scale * 10, text);
    setFontSize(points);
}

double SlipPage::shrinkToFit(const QString& text, double room, double floor)
{
    // Half a point at a time from the size that should just fit, so the text stays as large as
    // its room allows.
    const double width = textWidth(text);
    double size = width > 0 ? std::max(floor, std::floor(m_points * room / width * 2) / 2) : m_points;
    size = std::min(size, m_points);
    setFontSize(size);
    while (size > floor && textWidth(text) > room)
        setFontSize(size = std::max(floor, size - 0.5));
    return size;
}

double SlipPage::lineHeightMm(double points) const
{
    return m_surface->lineHeight() * points / m_points / k();
}

BandRoom HeaderBand::roomFrom(double x) const
{
    double end = right;
    for (double c : captions)
        if (c > x && c < end)
            end = c;
    return {x, end, y, top, bottom};
}

BandFit SlipPage::textInBand(const BandRoom& room, const QString& head, const QString& tail)
{
    const double points = m_points;
    const BandFit fit = fitInBand(room, head, tail);
    setFontSize(fit.points);
    for (qsizetype i = 0; i < fit.lines.size(); ++i)
        printAt(room.left * k(), fit.tops[i] * k(), fit.lines[i]);
    setFontSize(points);
    return fit;
}

namespace {

// The longest start of text no wider than room twips at the page's font. A Latin word is not
// broken where the start holds a blank to break at.
qsizetype fittingStart(const SlipPage& page, const QString& text, double room)
{
    qsizetype n = 0;
    while (n < text.size() && page.textWidth(text.left(n + 1)) <= room)
        ++n;
    const auto latin = [](QChar c) { return c.unicode() < 0x80 && c.isLetterOrNumber(); };
    if (n > 0 && n < text.size() && latin(text[n - 1]) && latin(text[n])) {
        const qsizetype blank = text.lastIndexOf(QLatin1Char(' '), n - 1);
        if (blank > 0)
            n = blank;
    }
    return n;
}

// head cut at its end until it, "…" and tail fit room twips.
QString shortened(const SlipPage& page, QString head, const QString& tail, double room)
{
    const QString mark = QStringLiteral("…");
    while (!head.isEmpty() && page.textWidth(head + mark + tail) > room)
        head.chop(1);
    return (head + mark + tail).trimmed();
}

} // namespace

BandFit SlipPage::fitInBand(const BandRoom& room, const QString& head, const QString& tail)
{
    const double points = m_points;
    const QString whole = head + tail;
    if (textWidth(whole) <= (room.right - room.left) * k())
        return {points, {whole}, {room.y}};
    // What is set anew keeps a millimetre from the next caption, so the two read apart.
    const double width = (room.right - room.left - 1) * k();

    // A smaller line stands in the middle of the line it was given, as the captions beside it;
    // lines that would reach the table keep a little above its rule where the band has room.
    const double middle = room.y + lineHeightMm(points) / 2;
    const auto place = [&](double top, double height) {
        constexpr double aboveRule = 0.3;
        return std::max(room.top, std::min(top, room.bottom - height - aboveRule));
    };
    const auto oneLine = [&](double size, const QString& text) {
        const double h = lineHeightMm(size);
        return BandFit{size, {text}, {place(middle - h / 2, h)}};
    };
    const double smaller = shrinkToFit(whole, width, SlipMinPoints);
    if (textWidth(whole) <= width) {
        setFontSize(points);
        return oneLine(smaller, whole);
    }

    // Two lines around the same middle, kept between the title and the table.
    const auto twoLines = [&](double size, const QString& first, const QString& second) {
        const double h = lineHeightMm(size);
        const double top = place(middle - h, 2 * h);
        return BandFit{size, {first, second}, {top, top + h}};
    };
    const double perPoint = lineHeightMm(points) / points;
    const double tallest = std::min(points, std::floor((room.bottom - room.top) / (2 * perPoint) * 2) / 2);
    for (double size = tallest; size >= SlipMinPoints; size -= 0.5) {
        setFontSize(size);
        const qsizetype n = fittingStart(*this, head, width);
        const QString second = (head.mid(n) + tail).trimmed();
        if (n > 0 && textWidth(second) <= width) {
            setFontSize(points);
            return twoLines(size, head.left(n).trimmed(), second);
        }
    }

    // Neither holds: the name's end gives way to "…", its code stays whole.
    setFontSize(SlipMinPoints);
    BandFit fit;
    if (tallest >= SlipMinPoints) {
        const qsizetype n = fittingStart(*this, head, width);
        fit = twoLines(SlipMinPoints, head.left(n).trimmed(), shortened(*this, head.mid(n), tail, width));
    } else {
        fit = oneLine(SlipMinPoints, shortened(*this, head, tail, width));
    }
    setFontSize(points);
    return fit;
}

QString SlipPriceText(const QString& cell, int minDecimals)
{
    return rt::Format(cell, rt::FullPricePattern(minDecimals));
}

QString SlipPage::cutTo(QString text, double wMm) const
{
    while (!text.isEmpty() && textWidth(text) > wMm * k())
        text.chop(1);
    return text;
}

QString SplitApprovalNumber(const SlipPage& page, const QString& text, bool first)
{
    const auto wide = [](const QString& s) {
        for (QChar c : s)
            if (c.unicode() > 0x7f)
                return true;
        return false;
    };
    if (text.startsWith(QStringLiteral("国药准字")) || text.startsWith(QStringLiteral("卫食准字"))) {
        if (first)
            return text.left(5);
        QString second = QLatin1Char(' ') + text.mid(5, 13);
        if (wide(second))
            second = second.left(7);
        return second;
    }
    const double firstLimit = 850.5 * page.scale();
    const double secondLimit = 1304.1 * page.scale();
    // The line grows one character at a time and is measured before each; the whole text
    // is never measured, so a text that passes 15 mm only with its last character stays whole.
    for (int n = 4; n < text.size(); ++n) {
        const QString head = text.left(n);
        if (page.textWidth(head) > firstLimit) {
            if (first)
                return head;
            QString rest = text.mid(n);
            while (rest.size() > 6 && page.textWidth(rest) > secondLimit)
                rest.chop(1);
            return rest;
        }
    }
    return first ? text : QString();
}

QString AmountInCapitals(const QString& text)
{
    static const QString digits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    static const QString units = QStringLiteral(" 拾佰仟");
    QString figures = rt::Format(rt::LeadingNumber(text), QStringLiteral("0.00"));
    bool negative = figures.startsWith(QLatin1Char('-'));
    if (negative)
        figures.remove(0, 1);
    const qsizetype point = figures.indexOf(QLatin1Char('.'));
    QString yuan = point < 0 ? figures : figures.left(point);
    const QString cents = point < 0 ? QStringLiteral("00") : (figures.mid(point + 1) + QStringLiteral("00")).left(2);
    while (yuan.size() > 1 && yuan.startsWith(QLatin1Char('0')))
        yuan.remove(0, 1);
    if (yuan.size() > 16)
        return {};
    const bool yuanZero = yuan == QLatin1String("0");
    const int jiao = cents[0].digitValue();
    const int fen = cents[1].digitValue();
    if (yuanZero && jiao == 0 && fen == 0)
        return QStringLiteral("零元整");

    QString out = negative ? QStringLiteral("负") : QString();
    if (!yuanZero) {
        bool pendingZero = false;
        bool groupHasDigit = false;
        const int n = int(yuan.size());
        for (int i = 0; i < n; ++i) {
            const int pos = n - 1 - i;
            const int d = yuan[i].digitValue();
            if (d != 0) {
                if (pendingZero)
                    out += digits[0];
                pendingZero = false;
                out += digits[d];
                if (pos % 4)
                    out += units[pos % 4];
                groupHasDigit = true;
            } else {
                pendingZero = true;
            }
            if (pos % 4 == 0 && pos > 0) {
                const int group = pos / 4;
                if (group == 2) { // 亿: written whenever the amount reaches it
                    out += QStringLiteral("亿");
                    pendingZero = false;
                } else if (groupHasDigit) { // 万, also the 万 of 万亿
                    out += QStringLiteral("万");
                    pendingZero = false;
                }
                groupHasDigit = false;
            }
        }
        out += QStringLiteral("元");
    }
    if (jiao == 0 && fen == 0)
        return out + QStringLiteral("整");
    if (jiao != 0)
        out += digits[jiao] + QStringLiteral("角");
    if (fen != 0) {
        if (jiao == 0 && !yuanZero)
            out += digits[0];
        out += digits[fen] + QStringLiteral("分");
    }
    return out;
}

} // namespace qz::printing
