#include "lists/listreport.h"

#include "lists/recordpages.h"

#include "platform/dao/criteria.h"
#include "platform/dao/field.h"
#include "platform/dao/recordset.h"
#include "alerts/cMsg.h"
#include "data/errorreport.h"
#include "platform/print/printjob.h"
#include "platform/print/printscript.h"
#include "platform/print/sharedprinter.h"
#include "platform/ui/boxowner.h"

#include <QApplication>
#include <QDateTime>
#include <QFontDialog>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <functional>

namespace qz::lists {

namespace {

// Pages are laid out in 1/1200 inch, the resolution a printer draws at; any other device scales.
constexpr double Units = 1200;

QFont atUnits(QFont font, double points)
{
    font.setPixelSize(std::max(1, int(std::lround(points * Units / 72.0))));
    return font;
}

// An amount or a count, set to the right; a code with a leading zero ("0101001") is no amount.
bool isNumberCell(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*[-+]?((0|[1-9]\\d*)(\\.\\d*)?|\\.\\d+)(元|%)?\\s*$"));
    return number.match(text).hasMatch();
}

bool isEmptyRow(const QStringList& cells, qsizetype from, int width)
{
    for (int c = 0; c < width; ++c)
        if (!cells.at(from + c).trimmed().isEmpty())
            return false;
    return true;
}

} // namespace

ListReport::Setup ListReport::Setup::defaults()
{
    Setup setup;
    setup.layout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                               QPageLayout::Millimeter);
    setup.font = QApplication::font();
    setup.font.setPointSizeF(10);
    return setup;
}

void ListReport::loaded()
{
    m_geometry.reset();
    m_natural.reset();
    m_pagesDrawn = 0;
    m_printed = QDateTime::currentDateTime();
}

void ListReport::clearList()
{
    m_columns.clear();
    m_cells.clear();
    m_rows.reset();
    m_rowCount = 0;
    m_sample.clear();
    m_sampled = false;
    m_width = 0;
}

void ListReport::releaseList()
{
    clearList();
    m_cells.squeeze();
    loaded();
}

QList<QStringList> ListReport::rows() const
{
    QList<QStringList> rows;
    if (m_rows) {
        const QStringList cells = m_rows->cells(0, m_rowCount);
        for (qsizetype start = 0; m_width > 0 && start + m_width <= cells.size(); start += m_width)
            rows.append(cells.mid(start, m_width));
        return rows;
    }
    for (qsizetype start = 0; m_width > 0 && start + m_width <= m_cells.size(); start += m_width)
        rows.append(m_cells.mid(start, m_width));
    return rows;
}

bool ListReport::LoadCollections(const QStringList& names, const QStringList& values)
{
    clearList();
    loaded();
    if (names.isEmpty())
        return false;
    if (ListKind == 5) {
        // One record: each field a row of name and value.
        m_columns = {QStringLiteral("项目"), QStringLiteral("内容")};
        m_width = 2;
        for (int i = 0; i < names.size(); ++i)
            m_cells << names.at(i) << values.value(i);
        return true;
    }
    m_columns = names;
    m_width = int(names.size());
    if (!DocumentGrid) {
        m_cells = values; // shared with the caller's list, not copied
        while (m_cells.size() % m_width != 0)
            m_cells << QString();
        return true;
    }
    for (qsizetype start = 0; start < values.size(); start += m_width) {
        QStringList row = values.mid(start, m_width);
        while (row.size() < m_width)
            row << QString();
        // A document grid carries empty lines for typing into; they are no part of the list.
        if (isEmptyRow(row, 0, m_width))
            continue;
        m_cells << row;
    }
    return true;
}

bool ListReport::LoadRows(const QStringList& names, std::shared_ptr<ListRows> rows)
{
    clearList();
    loaded();
    if (names.isEmpty() || !rows)
        return false;
    m_columns = names;
    m_width = int(names.size());
    m_rowCount = std::max(0, rows->rowCount());
    m_rows = std::move(rows);
    return true;
}

bool ListReport::LoadListView()
{
    clearList();
    loaded();
    QTreeWidget* list = ListSource.data();
    if (!list)
        return false;
    QList<int> shown;
    const QTreeWidgetItem* header = list->headerItem();
    for (int c = 0; c < list->columnCount(); ++c) {
        if (list->isColumnHidden(c))
            continue;
        shown << c;
        m_columns << (header ? header->text(c) : QString());
    }
    if (shown.isEmpty())
        return false;
    m_width = int(shown.size());
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        const qsizetype start = m_cells.size();
        for (int c : shown)
            m_cells << item->text(c);
        if (DocumentGrid && isEmptyRow(m_cells, start, m_width))
            m_cells.resize(start);
    }
    return true;
}

ListReport::Setup ListReport::readSetup(dao::Recordset* setupRs, const QString& title)
{
    Setup setup = Setup::defaults();
    if (!setupRs || !setupRs->isOpen())
        return setup;
    if (!setupRs->findFirst({{QStringLiteral("报表"), dao::CompareOp::Equal, title}}))
        return setup;
    setup.stored = true;
    auto number = [setupRs](const char* name, double fallback) {
        const QVariant v = setupRs->field(QString::fromUtf8(name)).value();
        return v.isNull() ? fallback : v.toDouble();
    };
    const auto paper = QPageSize::PageSizeId(int(number("纸张", QPageSize::A4)));
    const auto orientation = int(number("方向", 0)) == 1 ? QPageLayout::Landscape : QPageLayout::Portrait;
    const QMarginsF m(number("左边距", 15), number("上边距", 15), number("右边距", 15), number("下边距", 15));
    const QPageSize size(paper >= 0 && paper <= QPageSize::LastPageSize ? paper : QPageSize::A4);
    setup.layout = QPageLayout(size, orientation, m, QPageLayout::Millimeter);
    const QVariant family = setupRs->field(QStringLiteral("字体")).value();
    if (!family.isNull() && !family.toString().isEmpty())
        setup.font.setFamily(family.toString());
    const double points = number("字号", 10);
    if (points >= 4 && points <= 72)
        setup.font.setPointSizeF(points);
    return setup;
}

void ListReport::writeSetup(dao::Recordset& setupRs, const QString& title, const Setup& setup)
{
    if (setupRs.findFirst({{QStringLiteral("报表"), dao::CompareOp::Equal, title}})) {
        setupRs.edit();
    } else {
        setupRs.addNew();
        setupRs.field(QStringLiteral("报表")).setValue(title);
    }
    const QMarginsF m = setup.layout.margins(QPageLayout::Millimeter);
    setupRs.field(QStringLiteral("纸张")).setValue(int(setup.layout.pageSize().id()));
    setupRs.field(QStringLiteral("方向")).setValue(setup.layout.orientation() == QPageLayout::Landscape ? 1 : 0);
    setupRs.field(QStringLiteral("上边距")).setValue(m.top());
    setupRs.field(QStringLiteral("下边距")).setValue(m.bottom());
    setupRs.field(QStringLiteral("左边距")).setValue(m.left());
    setupRs.field(QStringLiteral("右边距")).setValue(m.right());
    setupRs.field(QStringLiteral("字体")).setValue(setup.font.family());
    setupRs.field(QStringLiteral("字号")).setValue(setup.font.pointSizeF());
    setupRs.update();
}

void ListReport::RunReport(bool autoSave, dao::Recordset* setupRs, const QString& title)
{
    m_setup = readSetup(setupRs, title);
    loaded();
    if (!PreviewMode)
        return;
    const Setup before = m_setup;
    const bool allowSetup = AllowSetup;
    print::PreviewTools tools;
    tools.pageSetup = allowSetup;
    if (allowSetup) {
        tools.font = [this](QWidget* owner) {
            bool ok = false;
            const QFont picked = QFontDialog::getFont(&ok, m_setup.font, owner, QStringLiteral("字体"));
            if (!ok)
                return false;
            m_setup.font = picked;
            loaded();
            return true;
        };
    }
    tools.failed = [](const QString& text) {
        alerts::DisplayAlert(QApplication::activeWindow(), text, 3000, alerts::AlertSoundStop);
    };
    const bool window = !print::PrintScript::active();
    print::ShowPreview(*this, ui::BoxOwner(nullptr), tools);
    if (allowSetup && autoSave && setupRs && setupRs->isOpen()
        && (!(m_setup.layout == before.layout) || m_setup.font != before.font))
        writeSetup(*setupRs, title, m_setup);
    // What the closed preview showed is given back; the properties stay for the next run.
    if (window)
        releaseList();
}

void ListReport::PrintNow(int copies)
{
    if (!print::MayPrintAgain(printedDocument(), ReportTitle, ui::BoxOwner(nullptr)))
        return;
    print::PrintDocument(*this, print::ChosenDestination(), std::max(1, copies));
}

QString ListReport::printedDocument() const
{
    QString key = ListPrintKey(ReportTitle, PrintedRows);
    for (const QString& name : HeaderNames)
        key += QLatin1Char('\n') + name + QLatin1Char('=') + HeaderValues.value(name);
    return key;
}

int ListReport::rowsPerPage(const QPageLayout& layout) const
{
    const double pageH = layout.paintRect(QPageLayout::Inch).height() * Units;
    const QFont body = atUnits(m_setup.font, m_setup.font.pointSizeF());
    QFont title = atUnits(m_setup.font, m_setup.font.pointSizeF() + 6);
    title.setBold(true);
    const double rowH = QFontMetricsF(body).height() * 1.6;
    const double mm = Units / 25.4;
    const int headerLines = int((HeaderNames.size() + 2) / 3);
    const double top = QFontMetricsF(title).height() * 1.6 + headerLines * rowH + rowH + 1.5 * mm;
    return std::max(1, int((pageH - top - rowH - 2 * mm) / rowH) - 1);
}

const QStringList& ListReport::sample() const
{
    if (m_rows && !m_sampled) {
        // The rows of page 1, which is shown first: a row further down is read when its page
        // is, and its widest texts the source names. The layout may yet turn the paper, so as
        // many rows as page 1 holds either way round.
        int rows = rowsPerPage(m_setup.layout);
        if (!m_setup.stored && ListKind != 5) {
            QPageLayout turned = m_setup.layout;
            turned.setOrientation(turned.orientation() == QPageLayout::Portrait ? QPageLayout::Landscape
                                                                                 : QPageLayout::Portrait);
            rows = std::max(rows, rowsPerPage(turned));
        }
        m_sample = m_rows->cells(0, std::min(m_rowCount, rows));
        m_sampled = true;
    }
    return m_rows ? m_sample : m_cells;
}

QList<QStringList> ListReport::widestCandidates() const
{
    const int cols = int(m_columns.size());
    // The few widest texts of each column by a rough count: of every cell, or of a paged
    // source's first rows beside those it names as its widest.
    const QStringList& cells = sample();
    WidestTexts widest(cols);
    for (qsizetype i = 0; i < cells.size(); ++i)
        widest.add(int(i % m_width), cells.at(i));
    QList<QStringList> texts(cols);
    if (m_rows) {
        texts = m_rows->widestTexts();
        texts.resize(cols);
    }
    const QList<QStringList> sampled = widest.texts();
    for (int c = 0; c < cols; ++c)
        texts[c] << sampled.at(c);
    return texts;
}

QList<double> ListReport::naturalWidths() const
{
    const QFont body = atUnits(m_setup.font, m_setup.font.pointSizeF());
    QFont bold = body;
    bold.setBold(true);
    const QFontMetricsF fm(body);
    const QFontMetricsF fmBold(bold);
    const double pad = fm.averageCharWidth() * 0.6;
    const int cols = int(m_columns.size());
    const QList<QStringList> widest = widestCandidates();
    QList<double> widths(cols, 0.0);
    const double minW = fm.averageCharWidth() * 3 + 2 * pad;
    for (int c = 0; c < cols; ++c) {
        double w = fmBold.horizontalAdvance(m_columns.at(c));
        for (const QString& text : widest.at(c))
            w = std::max(w, fm.horizontalAdvance(text));
        widths[c] = std::max(w + 2 * pad + 1, minW);
    }
    return widths;
}

QPageLayout ListReport::pageLayout() const
{
    QPageLayout layout = m_setup.layout;
    if (m_setup.stored || ListKind == 5 || layout.orientation() != QPageLayout::Portrait || m_columns.isEmpty())
        return layout;
    if (!m_natural)
        m_natural = std::make_unique<QList<double>>(naturalWidths());
    double total = 0;
    for (double w : *m_natural)
        total += w;
    if (total > layout.paintRect(QPageLayout::Inch).width() * Units)
        layout.setOrientation(QPageLayout::Landscape); // a list too wide for portrait paper
    return layout;
}

void ListReport::setPageLayout(const QPageLayout& layout)
{
    m_setup.layout = layout;
    m_setup.stored = true; // the clerk's own choice from here on
    m_geometry.reset();
}

const ListReport::Geometry& ListReport::geometry()
{
    if (m_geometry)
        return *m_geometry;
    auto g = std::make_unique<Geometry>();
    g->layout = pageLayout();
    if (!m_natural)
        m_natural = std::make_unique<QList<double>>(naturalWidths());
    const double pageW = g->layout.paintRect(QPageLayout::Inch).width() * Units;
    g->rowsPerPage = rowsPerPage(g->layout);
    g->rowPages = std::max(1, (rowCount() + g->rowsPerPage - 1) / g->rowsPerPage);

    const int cols = int(m_columns.size());
    g->widths = *m_natural;
    // Right-aligned where the column holds figures only (the first rows tell).
    g->numeric = QList<bool>(cols, ListKind != 5);
    const QStringList& cells = sample();
    const qsizetype sampled = std::min<qsizetype>(cells.size(), qsizetype(2000) * std::max(1, m_width));
    for (qsizetype i = 0; i < sampled; ++i) {
        const QString& text = cells.at(i);
        if (!text.trimmed().isEmpty() && !isNumberCell(text))
            g->numeric[int(i % m_width)] = false;
    }
    double total = 0;
    for (double w : g->widths)
        total += w;
    if (ListKind == 5 && cols == 2) {
        // Name and value: the names keep a readable share, the values take the rest.
        g->widths[0] = std::min(g->widths[0], pageW * 0.35);
        g->widths[1] = pageW - g->widths[0];
        g->bands = {{0, 1}};
    } else if (total <= pageW) {
        // It fits: the spare width is shared out, so the table spans the page.
        for (double& w : g->widths)
            w *= pageW / total;
        QList<int> all;
        for (int c = 0; c < cols; ++c)
            all << c;
        g->bands = {all};
    } else {
        // Too wide for the paper: more pages across, each as many whole columns as fit; the
        // first column (the code) heads every page across when it is narrow enough to.
        for (double& w : g->widths)
            w = std::min(w, pageW);
        const bool repeatFirst = cols > 1 && g->widths[0] <= pageW / 3;
        QList<int> band;
        double used = 0;
        for (int c = 0; c < cols; ++c) {
            if (!band.isEmpty() && used + g->widths[c] > pageW + 0.5) {
                g->bands << band;
                band.clear();
                used = 0;
                if (repeatFirst) {
                    band << 0;
                    used = g->widths[0];
                }
            }
            band << c;
            used += g->widths[c];
        }
        g->bands << band;
    }
    m_geometry = std::move(g);
    return *m_geometry;
}

int ListReport::pageCount()
{
    return geometry().pages();
}

void ListReport::paintPage(QPainter& painter, int index, double dpi)
{
    const Geometry& g = geometry();
    if (index < 0 || index >= g.pages())
        return;
    ++m_pagesDrawn;
    painter.save();
    painter.scale(dpi / Units, dpi / Units);
    const QRectF area = g.layout.paintRect(QPageLayout::Inch);
    const double pageW = area.width() * Units;
    const double pageH = area.height() * Units;
    const double mm = Units / 25.4;

    const QFont body = atUnits(m_setup.font, m_setup.font.pointSizeF());
    QFont bold = body;
    bold.setBold(true);
    QFont titleFont = atUnits(m_setup.font, m_setup.font.pointSizeF() + 6);
    titleFont.setBold(true);
    const QFontMetricsF fm(body);
    const QFontMetricsF fmBold(bold);
    const QFontMetricsF fmTitle(titleFont);
    const double rowH = fm.height() * 1.6;
    const double pad = fm.averageCharWidth() * 0.6;
    const double titleH = fmTitle.height() * 1.6;

    // Header fields, three to a line; a name without a value shows the name alone.
    QStringList pairs;
    for (const QString& name : HeaderNames)
        pairs << name + QLatin1Char(':') + HeaderValues.value(name);
    const int perLine = 3;
    const int headerLines = int((pairs.size() + perLine - 1) / perLine);

    double y = 0;
    painter.setPen(Qt::black);
    painter.setFont(titleFont);
    painter.drawText(QRectF(0, y, pageW, titleH), Qt::AlignCenter, ReportTitle);
    y += titleH;
    painter.setFont(body);
    const double cellW = pageW / perLine;
    for (int i = 0; i < pairs.size(); ++i) {
        const QRectF cell((i % perLine) * cellW, y + (i / perLine) * rowH, cellW, rowH);
        painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(pairs.at(i), Qt::ElideRight, cellW - pad));
    }
    y += headerLines * rowH;
    const QRectF info(0, y, pageW, rowH);
    painter.drawText(info, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("制表:") + OperatorName);
    painter.drawText(info, Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("打印时间:") + m_printed.toString(QStringLiteral("yyyy-MM-dd hh:mm")));
    y += rowH + 1.5 * mm;

    // The table: heading on every page, then this page's rows and columns, ruled.
    const int bands = int(g.bands.size());
    const QList<int>& band = g.bands.at(index % bands);
    const int firstRow = (index / bands) * g.rowsPerPage;
    const int lastRow = std::min(rowCount(), firstRow + g.rowsPerPage);
    double tableW = 0;
    for (int c : band)
        tableW += g.widths.at(c);
    const double tableTop = y;
    painter.fillRect(QRectF(0, y, tableW, rowH), QColor(225, 225, 225));
    painter.setFont(bold);
    double x = 0;
    for (int c : band) {
        const double w = g.widths.at(c) - 2 * pad;
        painter.drawText(QRectF(x + pad, y, w, rowH), Qt::AlignCenter, fmBold.elidedText(m_columns.at(c), Qt::ElideRight, w + 1));
        x += g.widths.at(c);
    }
    y += rowH;
    painter.setFont(body);
    // A paged source gives this page's rows only; a row it no longer has prints empty.
    QStringList paged;
    if (m_rows) {
        try {
            paged = m_rows->cells(firstRow, lastRow - firstRow);
        } catch (...) {
            // A page drawn for the screen cannot stop the paint that asked for it: it shows
            // without rows and the refusal is told right after. A print stops at it.
            if (painter.device()->devType() != QInternal::Image)
                throw;
            const data::ErrorInfo error = data::CurrentError();
            QTimer::singleShot(0, qApp, [error] { data::ShowError(0, error); });
        }
    }
    const QStringList& cells = m_rows ? paged : m_cells;
    const qsizetype base = m_rows ? qsizetype(firstRow) * m_width : 0;
    const QString none;
    for (int r = firstRow; r < lastRow; ++r) {
        x = 0;
        for (int c : band) {
            const qsizetype at = qsizetype(r) * m_width + c - base;
            const QString& text = at < cells.size() ? cells.at(at) : none;
            const double w = g.widths.at(c) - 2 * pad;
            const Qt::Alignment align = (g.numeric.at(c) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
            const double advance = fm.horizontalAdvance(text);
            if (advance <= w + 1) {
                painter.drawText(QRectF(x + pad, y, w, rowH), align, text);
            } else if ((w + 1) / advance >= 0.5) {
                // Wider than its column (a paged source sizes columns from what it can read
                // cheaply): drawn smaller on this page rather than cut.
                QFont smaller = body;
                smaller.setPixelSize(std::max(1, int(body.pixelSize() * (w + 1) / advance)));
                painter.setFont(smaller);
                painter.drawText(QRectF(x + pad, y, w + 1, rowH), align, text);
                painter.setFont(body);
            } else {
                painter.drawText(QRectF(x + pad, y, w, rowH), align, fm.elidedText(text, Qt::ElideRight, w + 1));
            }
            x += g.widths.at(c);
        }
        y += rowH;
    }
    QPen rule(Qt::black);
    rule.setWidthF(0.2 * mm);
    painter.setPen(rule);
    for (double ly = tableTop; ly <= y + 0.5; ly += rowH)
        painter.drawLine(QPointF(0, ly), QPointF(tableW, ly));
    x = 0;
    painter.drawLine(QPointF(0, tableTop), QPointF(0, y));
    for (int c : band) {
        x += g.widths.at(c);
        painter.drawLine(QPointF(x, tableTop), QPointF(x, y));
    }
    painter.setPen(Qt::black);
    painter.drawText(QRectF(0, pageH - rowH, pageW, rowH), Qt::AlignCenter,
                     QStringLiteral("共%1页;第%2页").arg(g.pages()).arg(index + 1));
    painter.restore();
}

ListReport& TheListReport()
{
    // Lives until the program ends: its properties carry from one printout to the next.
    static ListReport report;
    return report;
}

} // namespace qz::lists
