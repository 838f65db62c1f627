#include "documents/stocklabel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace qz::documents {

namespace {

const QString RoomPart = QStringLiteral("(库房:");
// Below this a figure is no longer read at a glance; the text is then drawn at it all the same.
constexpr double SmallestPoints = 6;

// The parts of text that do not fit width, each cut where the width ends.
void breakInto(QStringList& lines, QString part, const QFontMetrics& fm, int width)
{
    while (part.size() > 1 && fm.horizontalAdvance(part) > width) {
        int n = int(part.size()) - 1;
        while (n > 1 && fm.horizontalAdvance(part.left(n)) > width)
            --n;
        lines << part.left(n);
        part = part.mid(n);
    }
    lines << part;
}

} // namespace

StockLabel::StockLabel(QWidget* parent)
    : QLabel(parent)
{
    // Its height follows the lines it needs (heightForWidth), as a wrapped label's does.
    setWordWrap(true);
}

QStringList StockLabel::Lines(const QString& text, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return {text};
    QStringList lines;
    const qsizetype room = text.indexOf(RoomPart);
    if (room > 0) {
        breakInto(lines, text.left(room), metrics, width);
        breakInto(lines, text.mid(room), metrics, width);
    } else {
        breakInto(lines, text, metrics, width);
    }
    return lines;
}

int StockLabel::HeightFor(const QLabel* box, int lines)
{
    const QMargins frame = box->contentsMargins();
    return std::max(1, lines) * box->fontMetrics().lineSpacing() + frame.top() + frame.bottom() + 2 * box->margin();
}

QRect StockLabel::textRoom() const
{
    QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    // Indented as a framed label indents its text, like the panel's other boxes.
    int indent = this->indent();
    if (indent < 0 && frameWidth() > 0)
        indent = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin();
    room.setLeft(room.left() + std::max(0, indent));
    return room;
}

QFont StockLabel::drawnFont() const
{
    QFont f = font();
    const QRect room = textRoom();
    for (;;) {
        const QFontMetrics fm(f);
        const qsizetype lines = Lines(text(), fm, room.width()).size();
        if (lines * fm.lineSpacing() <= room.height() || f.pointSizeF() <= SmallestPoints)
            return f;
        f.setPointSizeF(std::max(SmallestPoints, f.pointSizeF() - 0.5));
    }
}

int StockLabel::heightForWidth(int width) const
{
    const QMargins frame = contentsMargins();
    const int inner = width - (this->width() - textRoom().width());
    const QFontMetrics fm(drawnFont());
    const qsizetype lines = std::max<qsizetype>(1, Lines(text(), fm, inner).size());
    return int(lines) * fm.lineSpacing() + frame.top() + frame.bottom() + 2 * margin();
}

void StockLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    drawFrame(&p);
    if (text().isEmpty())
        return;
    const QFont f = drawnFont();
    p.setFont(f);
    const QFontMetrics fm(f);
    const QRect room = textRoom();
    const QStringList lines = Lines(text(), fm, room.width());
    const int lineHeight = fm.lineSpacing();
    int y = room.top() + std::max(0, (room.height() - int(lines.size()) * lineHeight) / 2);
    for (const QString& line : lines) {
        style()->drawItemText(&p, QRect(room.left(), y, room.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, palette(),
                              isEnabled(), line, foregroundRole());
        y += lineHeight;
    }
}

} // namespace qz::documents
