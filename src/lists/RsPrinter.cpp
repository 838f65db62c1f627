#include "lists/RsPrinter.h"

#include "alerts/cMsg.h"
#include "lists/pagedsource.h"
#include "platform/dao/database.h"
#include "platform/dao/sqltext.h"
#include "platform/dao/engineerror.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "platform/runtime/leadingnumber.h"
#include "platform/runtime/shownsum.h"
#include "platform/ui/twips.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <QWidget>

#include <charconv>
#include <cmath>

namespace qz::lists {

namespace {

// Halves to the even neighbour, as the drawing positions were rounded.
int R(double v)
{
    return int(std::nearbyint(v));
}

QColor fromColorRef(long c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

Qt::PenStyle penStyle(long style)
{
    switch (style) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    case 5: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

QPen makePen(long style, double width, long color)
{
    QPen pen(fromColorRef(color));
    pen.setStyle(penStyle(style));
    pen.setWidth(std::max(0, R(width))); // 0: one device pixel, as a zero-width pen draws
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

bool totalled(dao::FieldType t)
{
    return t == dao::FieldType::Integer || t == dao::FieldType::Currency || t == dao::FieldType::Single
        || t == dao::FieldType::Double;
}

// How a column is totalled, or Text for not at all. A computed column (进价 * 数量 AS 进价合计)
// declares no type and reads as text; the number its first record holds makes it a Double one.
dao::FieldType sumKind(dao::FieldType declared, const QList<QVariantList>& firstRecord, int field)
{
    if (totalled(declared))
        return declared;
    if (declared == dao::FieldType::Text && !firstRecord.isEmpty()
        && firstRecord[0].value(field).typeId() == QMetaType::Double)
        return dao::FieldType::Double;
    return dao::FieldType::Text;
}

// A figure drawn whole: one wider than its cell is drawn in a smaller font rather than cut (a
// 数量 total of 49,900,000 read "4990000" in a cell made for its rows, a date "2026-12-"), but
// not smaller than minPoints. False where even that is wider than the cell.
bool drawWhole(QPainter& p, const QRect& textRect, const QString& text, int flags, const QColor& color,
               double minPoints)
{
    if (text.isEmpty() || textRect.width() <= 0 || textRect.height() <= 0)
        return true;
    p.save();
    const QFont font = RsFittingFont(p.font(), text, textRect.width(), minPoints);
    const bool fits = QFontMetricsF(font, p.device()).horizontalAdvance(text) <= textRect.width();
    p.setFont(font);
    p.setPen(color);
    p.drawText(textRect, flags, text);
    p.restore();
    return fits;
}

// The alignment bits of a cell in Qt's terms.
int alignmentFlags(int bits)
{
    if (bits & 2)
        return Qt::AlignRight;
    if (bits & 1)
        return Qt::AlignHCenter;
    return Qt::AlignLeft;
}

} // namespace

RsTarget RsTarget::onPrinter(QPainter& painter, const QPaintDevice& device)
{
    RsTarget t;
    t.painter = &painter;
    t.printer = true;
    t.twipsPerPixelX = 1440.0 / std::max(1, device.logicalDpiX());
    t.twipsPerPixelY = 1440.0 / std::max(1, device.logicalDpiY());
    t.screenTwipsPerPixelX = ui::TwipsPerPixel(QGuiApplication::primaryScreen(), Qt::Horizontal);
    return t;
}

RsTarget RsTarget::onScreen(QPainter& painter, const QWidget* picture, double bi)
{
    RsTarget t;
    t.painter = &painter;
    t.printer = false;
    t.twipsPerPixelX = ui::TwipsPerPixel(picture, Qt::Horizontal);
    t.twipsPerPixelY = ui::TwipsPerPixel(picture, Qt::Vertical);
    t.screenTwipsPerPixelX = t.twipsPerPixelX;
    t.Bi = bi > 0 ? bi : 1;
    return t;
}

QString RsCellText(const QVariant& value, dao::FieldType type)
{
    if (value.isNull() || !value.isValid())
        return QString();
    switch (type) {
    case dao::FieldType::Currency:
        return rt::Format(value.toDouble(), QStringLiteral("0.00"));
    case dao::FieldType::Single: {
        char buf[32];
        const auto res = std::to_chars(buf, buf + sizeof buf, float(value.toDouble()));
        return rt::NumberText(std::strtod(QByteArray(buf, int(res.ptr - buf)).constData(), nullptr));
    }
    default:
        break;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return rt::NumberText(value.toDouble());
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        QString s = rt::ShortDateText(dt.date());
        if (dt.time() != QTime(0, 0))
            s += QLatin1Char(' ') + dt.time().toString(QStringLiteral("HH:mm:ss"));
        return s;
    }
    case QMetaType::QDate:
        return rt::ShortDateText(value.toDate());
    default:
        return value.toString();
    }
}

bool RsPrintedWhole(const QVariant& value, dao::FieldType type)
{
    if (dao::IsNumberType(type) || type == dao::FieldType::Boolean || type == dao::FieldType::Date)
        return true;
    // A computed column declares no type: what it holds decides.
    return value.isValid() && !value.isNull() && value.typeId() != QMetaType::QString
        && value.typeId() != QMetaType::QByteArray;
}

QFont RsFittingFont(const QFont& font, const QString& text, double width, double minPoints)
{
    // A painter's font measures on the painter's device.
    QFont f = font;
    const double floor = std::min(minPoints, font.pointSizeF());
    for (int step = 0; step < 8; ++step) {
        const double wide = QFontMetricsF(f).horizontalAdvance(text);
        if (wide <= width || width <= 0)
            break;
        // The advance does not shrink quite in proportion to the size: measured again.
        if (f.pointSizeF() > 0) {
            const double size = std::max(f.pointSizeF() * width / wide * 0.98, floor);
            if (size < 1 || size == f.pointSizeF())
                break;
            f.setPointSizeF(size);
        } else {
            const int size = int(f.pixelSize() * width / wide);
            if (size < 1 || size == f.pixelSize())
                break;
            f.setPixelSize(size);
        }
    }
    return f;
}

RsPrinter::RsPrinter() = default;

bool RsPrinter::printed(int field) const
{
    return field >= 0 && field < ColFiled.size() && ColFiled[field].toBool();
}

void RsPrinter::fitColumnLists()
{
    const int n = RowSource ? RowSource->columnCount() : 0;
    while (ColWidths.size() > n)
        ColWidths.removeLast();
    while (ColAligns.size() > n)
        ColAligns.removeLast();
    for (int i = 0; i < n; ++i) {
        if (i >= ColWidths.size())
            ColWidths << QStringLiteral("0");
        else if (ColWidths[i].isEmpty())
            ColWidths[i] = QStringLiteral("0");
        if (i >= ColAligns.size())
            ColAligns << QStringLiteral("0");
        else if (ColAligns[i].isEmpty())
            ColAligns[i] = QStringLiteral("0");
    }
}

double RsPrinter::columnPixels(const RsTarget& obj, int field) const
{
    return rt::LeadingNumber(ColWidths.value(field)) / obj.twipsPerPixelX;
}

long RsPrinter::GetWidth(const RsTarget& obj) const
{
    const double pf = obj.pixelFactor();
    double s = 0;
    int z = 0;
    for (int i = 0; i < ColWidths.size(); ++i) {
        if (!printed(i))
            continue;
        const double w = columnPixels(obj, i);
        s += w;
        if (w == 0)
            ++z;
    }
    long w = R(s + (HSpace * pf - GridWidth * pf) * (iColNum - z));
    if (BoarderPrint)
        w = R(w + BoarderDistance * pf);
    return w;
}

QList<int> RsPrinter::FieldsBeyond(const RsTarget& obj, double right) const
{
    // The columns walked as PrintOut lays out a row. A column that does not fit is one the
    // clerk leaves out: it takes no room, so a narrow column after it is measured where it
    // prints once the wide one is gone, not named with it.
    // The border's right side follows the last column at the same distance as its left
    // side precedes the first: it has to be on the page too.
    const double pf = obj.pixelFactor();
    const double border = BoarderPrint ? BoarderDistance / 2 * pf : 0;
    double x = PosLeft + border;
    QList<int> beyond;
    const int n = RowSource ? RowSource->columnCount() : int(ColFiled.size());
    for (int i = 0; i < n; ++i) {
        if (!printed(i))
            continue;
        const double w = columnPixels(obj, i);
        if (w > 0 && R(x) + w + border > right) {
            beyond << i;
            continue;
        }
        x = x + w + (HSpace - GridWidth) * pf;
    }
    return beyond;
}

long RsPrinter::GetHeight(const RsTarget& obj, bool Including_FieldNames) const
{
    const double pf = obj.pixelFactor();
    const int rows = RowsPerPage + (Including_FieldNames ? 1 : 0);
    const double gap = VSpace * pf - GridWidth * pf;
    const double pitch = RowHeight / obj.twipsPerPixelY + gap;
    double h = pitch * rows - gap;
    if (BoarderPrint)
        h += BoarderDistance * pf;
    return R(h);
}

// The grid pen and brush, selected for outlines and rules; the text is drawn with its own pen.
struct RsPrinter::Pens {
    QPen grid;
    QBrush fill;
    bool made = false;
};

namespace {

// A line of a cell as wide as `width` at most: whole where it fits, else cut short with "…".
QString lineWithin(const QFontMetricsF& fm, const QString& line, double width, int flags, bool& whole)
{
    QString ink = line;
    while (!ink.isEmpty() && ink.back().isSpace())
        ink.chop(1); // blanks at the end take no room on paper
    const int mnemonic = flags & Qt::TextShowMnemonic;
    if ((mnemonic ? fm.size(mnemonic | Qt::TextSingleLine, ink).width() : fm.horizontalAdvance(ink)) <= width)
        return line;
    whole = false;
    return fm.elidedText(ink, Qt::ElideRight, width, mnemonic);
}

// The lines a cell shows, broken as on paper, where the text is drawn in `font` on `device`
// within `room`: the whole text where it fits; otherwise what fits, ending in "…", on its one
// line or on the last line a wrapped cell holds. A text cut at the cell's edge with no sign
// reads as another (two names differing in their tails print alike). `whole` says whether it
// fits.
QStringList shownLines(const QFont& font, const QPaintDevice* device, const QSizeF& room, int flags,
                       const QString& text, bool& whole)
{
    whole = true;
    const QFontMetricsF fm(font, device);
    if (!(flags & Qt::TextWordWrap)) {
        QString line = text;
        if (flags & Qt::TextSingleLine)
            line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
        return {lineWithin(fm, line, room.width(), flags, whole)};
    }
    // Broken into lines as the painter breaks them, each placed below the last with the font's
    // leading between; the lines whose foot is within the cell are the ones it holds.
    QString laid = text;
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, font, const_cast<QPaintDevice*>(device));
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QList<QPair<int, int>> lines; // start and length
    int held = 0;
    double y = -fm.leading();
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room.width());
        y += fm.leading();
        line.setPosition(QPointF(0, y));
        y += line.height();
        lines << qMakePair(line.textStart(), line.textLength());
        if (y <= room.height() + 1)
            held = int(lines.size());
    }
    layout.endLayout();
    held = std::max(1, held);
    QStringList shown;
    for (int i = 0; i < held && i < lines.size(); ++i) {
        const bool last = i == held - 1 && lines.size() > held;
        if (last)
            whole = false;
        // The last line held takes the rest of the text, on one line, for its "…".
        QString line = last ? laid.mid(lines[i].first) : laid.mid(lines[i].first, lines[i].second);
        line.replace(QChar::LineSeparator, QLatin1Char(' '));
        shown << lineWithin(fm, line, room.width(), flags, whole);
    }
    return shown;
}

// One cell: outline (when asked) and its text within the text rectangle, cut short with "…"
// where it is wider; false where it was cut. On the page picture (`scale`, the preview's Bi,
// other than 1) the text is broken and cut as it prints at `scale` times this size, and drawn
// in the font that holds those lines here: a screen font at a small size is relatively wider
// than on paper.
bool drawCell(QPainter& p, const QRect& cellRect, const QRect& textRect, bool outline, const QPen& gridPen,
              const QBrush& fill, double roundW, double roundH, const QString& text, int flags, const QColor& textColor,
              double scale)
{
    if (outline) {
        p.setPen(gridPen);
        p.setBrush(fill);
        if (roundW > 0 && roundH > 0)
            p.drawRoundedRect(cellRect, roundW / 2, roundH / 2, Qt::AbsoluteSize);
        else
            p.drawRect(cellRect);
    }
    if (text.isEmpty() || textRect.width() <= 0 || textRect.height() <= 0)
        return text.isEmpty();
    QFont printed = p.font();
    if (scale != 1) {
        if (printed.pointSizeF() > 0)
            printed.setPointSizeF(printed.pointSizeF() * scale);
        else
            printed.setPixelSize(std::max(1, int(std::lround(printed.pixelSize() * scale))));
    }
    bool whole = true;
    const QStringList lines = shownLines(printed, p.device(), QSizeF(textRect.size()) * scale, flags, text, whole);
    p.save();
    p.setClipRect(textRect, Qt::IntersectClip);
    p.setPen(textColor);
    if (scale != 1) {
        const QFontMetricsF fm(p.font(), p.device());
        QString widest;
        for (const QString& line : lines)
            if (fm.horizontalAdvance(line) > fm.horizontalAdvance(widest))
                widest = line;
        p.setFont(RsFittingFont(p.font(), widest, textRect.width()));
    }
    // The lines are broken already: drawn as they are.
    p.drawText(textRect, flags & ~int(Qt::TextWordWrap), lines.join(QLatin1Char('\n')));
    p.restore();
    return whole;
}

QRect edgesRect(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

} // namespace

void RsPrinter::PrintFields(RsTarget& obj)
{
    if (!RowSource || !obj.painter)
        return;
    try {
        QPainter& p = *obj.painter;
        const double pf = obj.pixelFactor();
        const double half = BoarderDistance / 2;
        int x = R(PosLeft);
        int y = R(PosTop);
        if (BoarderPrint) {
            BoxLeft = PosLeft;
            BoxTop = PosTop;
            x = R(PosLeft + half * pf);
            y = R(PosTop + half * pf);
        }
        const int rowPx = R(RowHeight / obj.twipsPerPixelY);
        fitColumnLists();
        const QColor text = fromColorRef(TextColor);
        const QPen gridPen = makePen(GridStyle, GridWidth * pf, GridColor);
        const QBrush fill(fromColorRef(FillColor));
        const double rw = R(RoundX / obj.twipsPerPixelX), rh = R(RoundY / obj.twipsPerPixelY);
        const int inset = R(3 * pf);
        const double scale = obj.printer ? 1.0 : obj.Bi; // what a length here is on paper
        const QStringList names = RowSource->columnNames();
        m_headerCut = QList<bool>(names.size(), false);
        for (int i = 0; i < names.size(); ++i) {
            if (!printed(i))
                continue;
            const double w = columnPixels(obj, i);
            const int left = x, top = y, right = R(left + w), bottom = R(top + rowPx);
            if (right > left) {
                const QRect cell = edgesRect(left, top, right, bottom);
                const QRect tr = edgesRect(R(left + 3 * pf), R(top + 3 * pf), R(right - 3 * pf), R(bottom - 3 * pf));
                Q_UNUSED(inset);
                if (!drawCell(p, cell, tr, GridPrint, gridPen, fill, rw, rh, names[i],
                              Qt::AlignHCenter | Qt::AlignTop | Qt::TextShowMnemonic, text, scale))
                    m_headerCut[i] = true;
            }
            x = R(x + w + (HSpace - GridWidth) * pf);
        }
        if (HorLines) {
            const int ry = y + rowPx + R((VSpace - GridWidth) / 2 * pf);
            p.setPen(gridPen);
            p.drawLine(R(PosLeft), ry, R(PosLeft + GetWidth(obj)), ry);
        }
        HeaderDrawn = true;
    } catch (const std::exception&) {
        // A header that cannot be drawn leaves the page without it; the rows still follow.
        return;
    }
}

qint64 RsPrinter::PageCount() const
{
    // The totals row follows the last record: where the records fill their last page, it has
    // a page of its own, which counts.
    const qint64 count = RowSource ? RowSource->count() : 0;
    return count > 0 ? count / std::max(1, RowsPerPage) + 1 : 0;
}

qint64 RsPrinter::DrawnPage(qint64 PageNumber) const
{
    if (!RowSource)
        return PageNumber;
    // The last page is the one the totals row is on; with no records, the one page drawn.
    const qint64 last = std::max<qint64>(1, PageCount());
    if (std::llabs(PageNumber - 1) < last)
        return PageNumber;
    return last;
}

void RsPrinter::PrintOut(RsTarget& obj, qint64& PageNumber)
{
    if (!RowSource || !obj.painter)
        return;
    QPainter& p = *obj.painter;
    const double pf = obj.pixelFactor();
    const double half = BoarderDistance / 2;
    double TableWidth = HorLines ? GetWidth(obj) : 0;
    const double rowPx = RowHeight / obj.twipsPerPixelY;
    const int n = RowSource->columnCount();
    QList<int> ColStarts;
    if (VerLines)
        ColStarts = QList<int>(n, 0);
    fitColumnLists();
    const QColor textColor = fromColorRef(TextColor);
    const QPen gridPen = makePen(GridStyle, GridWidth * pf, GridColor);
    const QBrush fill(fromColorRef(FillColor));
    const double rw = R(RoundX / obj.twipsPerPixelX), rh = R(RoundY / obj.twipsPerPixelY);
    const int textFlags = WordWrap ? int(Qt::TextWordWrap | Qt::AlignTop)
                                   : int(Qt::AlignVCenter | Qt::TextSingleLine);
    // A figure keeps to one line, level with the texts beside it, and is never drawn smaller
    // than can be read (on the page picture, at the picture's scale).
    const int wholeFlags = int(Qt::TextSingleLine) | (WordWrap ? int(Qt::AlignTop) : int(Qt::AlignVCenter));
    const double scale = obj.printer ? 1.0 : obj.Bi; // what a length here is on paper
    const double minPoints = RsMinFigurePoints / scale;
    m_cramped = false;
    m_cut = QList<bool>(n, false);
    const double pitch = rowPx + (VSpace - GridWidth) * pf;

    const double rowStart = PosLeft + (BoarderPrint ? half * pf : 0);
    double x = rowStart;
    double y = PosTop + (BoarderPrint ? half * pf : 0);
    if (BoarderPrint) {
        BoxLeft = PosLeft;
        BoxTop = PosTop;
    }
    if (HeaderDrawn) {
        y = PosTop + rowPx + (VSpace - GridWidth) * pf + (BoarderPrint ? half * pf : 0);
        HeaderDrawn = false;
    }

    const qint64 total = RowSource->count();
    PageNumber = DrawnPage(PageNumber);
    const qint64 pIndex = std::llabs(PageNumber - 1);
    const qint64 offset = pIndex * RowsPerPage;
    // The page that ends the records takes its totals first: reading them may read the first
    // record, and the page read last is the one the next and previous pages go on from.
    if (offset + RowsPerPage > total && !bCalcSUM)
        computeSums();
    QList<QVariantList> rows;
    if (auto* paged = dynamic_cast<PagedSource*>(RowSource)) {
        // By key where the source can: the last page from the far end, the others from the page
        // next to them; a deep page by offset would read every record before it. The page after
        // a last page that was full holds only the totals: nothing to read for it.
        if (offset < total && offset + RowsPerPage >= total)
            rows = paged->readLast(total, int(total - offset));
        else if (offset < total)
            rows = paged->read(offset, RowsPerPage).rows;
    } else {
        rows = RowSource->page(offset, RowsPerPage);
    }
    QList<dao::FieldType> types;
    for (int i = 0; i < n; ++i)
        types << RowSource->column(i).type;

    // The alignment bits of a column; an entry that is not a number is a type mismatch.
    auto alignOf = [&](int field) {
        bool ok = false;
        const int a = ColAligns.value(field).trimmed().toInt(&ok);
        if (!ok) {
            const double d = ColAligns.value(field).trimmed().toDouble(&ok);
            if (!ok)
                throw dao::EngineError(dao::ErrorNumber::TypeMismatch, QStringLiteral("类型不匹配"));
            return R(d);
        }
        return a;
    };

    int errors = 0;
    bool ranOut = false;
    double lastTop = -1;
    for (int r = 0; r < RowsPerPage; ++r) {
        if (r >= rows.size()) {
            ranOut = true;
            break;
        }
        try {
            const QVariantList& rec = rows[r];
            for (int i = 0; i < n; ++i) {
                if (!printed(i))
                    continue;
                const double w = columnPixels(obj, i);
                const int left = R(x), top = R(y), right = R(left + w), bottom = R(top + rowPx);
                const int flags = alignmentFlags(alignOf(i)) | textFlags;
                if (right > left) {
                    const QRect cell = edgesRect(left, top, right, bottom);
                    const QRect tr = edgesRect(R(left + 3 * pf), R(top + 3 * pf), R(right - 3 * pf), R(bottom - 3 * pf));
                    const QVariant& value = rec.value(i);
                    if (RsPrintedWhole(value, types[i])) {
                        drawCell(p, cell, tr, GridPrint, gridPen, fill, rw, rh, QString(), 0, textColor, scale);
                        if (!drawWhole(p, tr, RsCellText(value, types[i]), alignmentFlags(alignOf(i)) | wholeFlags,
                                       textColor, minPoints))
                            m_cramped = true;
                    } else if (!drawCell(p, cell, tr, GridPrint, gridPen, fill, rw, rh, RsCellText(value, types[i]),
                                         flags, textColor, scale)) {
                        m_cut[i] = true;
                    }
                }
                if (VerLines)
                    ColStarts[i] = left;
                x = x + w + (HSpace - GridWidth) * pf;
            }
            lastTop = y;
            y += pitch;
            x = rowStart;
            if (HorLines && r < RowsPerPage - 1) {
                const int d = R((VSpace - GridWidth) / 2 * pf);
                p.setPen(gridPen);
                p.drawLine(R(PosLeft), R(y - d), R(TableWidth + PosLeft), R(y - d));
            }
            m_finalPage = false;
        } catch (const std::exception& e) {
            // The row is abandoned and the page goes on; a second failure ends the page.
            if (++errors > 1)
                throw;
            const auto* ee = dynamic_cast<const dao::EngineError*>(&e);
            alerts::DisplayAlert(nullptr, ee ? ee->text() : QString::fromLocal8Bit(e.what()), 3000,
                                 alerts::AlertSoundStop);
            x = rowStart;
        }
    }

    if (ranOut) {
        m_finalPage = true;
        int first = -1;
        for (int i = 0; i < n && first < 0; ++i)
            if (printed(i))
                first = i;
        if (first >= 0) {
            const double w = columnPixels(obj, first);
            const int left = R(x), top = R(y), right = R(left + w), bottom = R(top + rowPx);
            if (right > left) {
                const QRect cell = edgesRect(left, top, right, bottom);
                const QRect tr = edgesRect(left, R(top + 3 * pf), right, bottom);
                if (!drawCell(p, cell, tr, GridPrint, gridPen, fill, rw, rh, QStringLiteral("合计"),
                              alignmentFlags(alignOf(first)) | textFlags, textColor, scale))
                    m_cut[first] = true;
            }
        }
        if (!bCalcSUM)
            computeSums();
        const QList<QVariantList>& firstRecord = m_firstRecord;
        const QStringList sums = totalTexts();
        for (int i = 0; i < n; ++i) {
            if (!printed(i))
                continue;
            const double w = columnPixels(obj, i);
            const int left = R(x), top = R(y), right = R(left + w), bottom = R(top + rowPx);
            const bool shows = !firstRecord.isEmpty() && !firstRecord[0].value(i).isNull()
                               && sumKind(types[i], firstRecord, i) != dao::FieldType::Text;
            if (shows && right > left) {
                const QRect cell = edgesRect(left, top, right, bottom);
                const QRect tr = edgesRect(R(left + 3 * pf), R(top + 3 * pf), R(right - 3 * pf), R(bottom - 3 * pf));
                drawCell(p, cell, tr, GridPrint, gridPen, fill, rw, rh, QString(), 0, textColor, scale);
                if (!drawWhole(p, tr, sums.value(i), alignmentFlags(alignOf(i)) | wholeFlags, textColor, minPoints))
                    m_cramped = true;
            }
            x = x + w + (HSpace - GridWidth) * pf;
        }
        lastTop = y;
    }

    // Finish: the rules between columns, the box and where the table ended.
    const int bottom = R((lastTop < 0 ? y : lastTop) + rowPx);
    BoxBottom = bottom + half * pf;
    if (VerLines) {
        const int h = R((HSpace - GridWidth) / 2 * pf);
        p.setPen(gridPen);
        for (int j = 1; j < n; ++j) {
            if (ColStarts[j] == 0)
                continue;
            const int vx = ColStarts[j] - h;
            if (vx > PosLeft)
                p.drawLine(vx, R(PosTop), vx, R(BoxBottom));
        }
    }
    if (TableWidth == 0)
        TableWidth = GetWidth(obj);
    BoxRight = PosLeft + TableWidth;
    CurX = BoxRight;
    CurY = BoarderPrint ? BoxBottom : bottom;
    if (BoarderPrint) {
        p.setPen(makePen(BoarderStyle, BoarderWidth * pf, BoarderColor));
        p.setBrush(Qt::NoBrush);
        const QPoint a(R(BoxRight), R(BoxBottom)), b(R(BoxLeft), R(BoxBottom)), c(R(BoxLeft), R(BoxTop)),
            d(R(BoxRight), R(BoxTop));
        p.drawLine(a, b);
        p.drawLine(b, c);
        p.drawLine(c, d);
        p.drawLine(d, a);
    }
}

// The first record decides which columns get a total: one whose first value is Null gets none,
// and a computed column holding a number there is totalled as a number.
QList<QVariantList> RsPrinter::firstRecord()
{
    if (auto* paged = dynamic_cast<PagedSource*>(RowSource))
        return paged->read(0, 1).rows; // by key where it can: no sort of every record for one
    return RowSource->page(0, 1);
}

void RsPrinter::computeSums()
{
    const int n = RowSource->columnCount();
    ColSums = QList<ColSum>(n);
    m_sumTypes.clear();
    QList<int> cols;
    QList<dao::FieldType> kinds;
    m_firstRecord = firstRecord();
    for (int i = 0; i < n; ++i) {
        const dao::FieldType t = sumKind(RowSource->column(i).type, m_firstRecord, i);
        m_sumTypes << t;
        if (printed(i) && totalled(t)) {
            cols << i;
            kinds << t;
        }
    }
    if (!cols.isEmpty()) {
        QList<ColSum> sums(cols.size());
        auto* paged = dynamic_cast<PagedSource*>(RowSource);
        if (!paged || !sumInEngine(*paged, cols, kinds, sums)) {
            QList<rt::ShownSum> shown(cols.size());
            RowSource->scan(cols, [&](const QVariantList& row) {
                for (int k = 0; k < row.size(); ++k) {
                    const QVariant& v = row[k];
                    if (v.isNull())
                        continue;
                    ColSum& s = sums[k];
                    switch (kinds[k]) {
                    case dao::FieldType::Integer:
                        s.whole += v.toLongLong();
                        break;
                    case dao::FieldType::Currency:
                        s.money = (rt::Currency::fromTenThousandths(s.money) + rt::Currency(v.toDouble())).tenThousandths();
                        break;
                    default:
                        shown[k].add(v.toDouble(), kinds[k] == dao::FieldType::Single);
                        break;
                    }
                }
            });
            for (int k = 0; k < cols.size(); ++k)
                sums[k].real = shown[k].total();
        }
        for (int k = 0; k < cols.size(); ++k)
            ColSums[cols[k]] = sums[k];
    }
    bCalcSUM = true;
}

// The totals as one aggregate of the engine over the source's statement (its order left out:
// no total depends on it), each column added as the scan adds it: whole numbers exactly, money as
// Currency counts (qz_cursum), other numbers as they show (qz_shownsum). False, with nothing
// kept, where a column holds values the engine would add otherwise than the scan (text in a
// number column, a fraction in a whole-number column) or a sum overflows.
bool RsPrinter::sumInEngine(PagedSource& source, const QList<int>& cols, const QList<dao::FieldType>& kinds,
                            QList<ColSum>& sums)
{
    QStringList terms;
    for (int k = 0; k < cols.size(); ++k) {
        const QString c = dao::quoteIdentifier(RowSource->column(cols[k]).name);
        switch (kinds[k]) {
        case dao::FieldType::Integer:
            // The sum, then how many values are no whole number (the scan would round them).
            terms << QStringLiteral("SUM(%1)").arg(c) << QStringLiteral("COUNT(%1) - SUM(typeof(%1) = 'integer')").arg(c);
            break;
        case dao::FieldType::Currency:
            terms << QStringLiteral("qz_cursum(%1)").arg(c);
            break;
        default:
            terms << QStringLiteral("qz_shownsum(%1, %2)").arg(c).arg(kinds[k] == dao::FieldType::Single ? 1 : 0);
            break;
        }
    }
    QVariantList row;
    try {
        source.database().forEachRow(QStringLiteral("SELECT ") + terms.join(QLatin1Char(',')) + QStringLiteral(" FROM (")
                                         + dao::withoutOrderBy(source.statement()) + QLatin1Char(')'),
                                     source.values(), [&](const QVariantList& r) {
                                         row = r;
                                         return false;
                                     });
    } catch (const dao::EngineError&) {
        // A value the engine's sums refuse, or a failure of the statement: the scan adds the
        // records one by one as it always did, and reports a failure that is not the sums'.
        return false;
    }
    int at = 0;
    QList<ColSum> out(cols.size());
    for (int k = 0; k < cols.size(); ++k) {
        const QVariant v = row.value(at++);
        switch (kinds[k]) {
        case dao::FieldType::Integer:
            if (row.value(at++).toLongLong() != 0)
                return false;
            out[k].whole = v.toLongLong();
            break;
        case dao::FieldType::Currency: out[k].money = v.toLongLong(); break;
        default: out[k].real = v.toDouble(); break;
        }
    }
    sums = out;
    return true;
}

QStringList RsPrinter::totalTexts() const
{
    QStringList out;
    for (int i = 0; i < ColSums.size(); ++i) {
        const ColSum& s = ColSums[i];
        switch (m_sumTypes.value(i)) {
        case dao::FieldType::Integer:
            out << QString::number(s.whole);
            break;
        case dao::FieldType::Currency:
            out << rt::Format(rt::Currency::fromTenThousandths(s.money).toDouble(), QStringLiteral("0.00"));
            break;
        case dao::FieldType::Single:
        case dao::FieldType::Double:
            out << rt::NumberText(s.real);
            break;
        default:
            out << QString();
        }
    }
    return out;
}

} // namespace qz::lists
