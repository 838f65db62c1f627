#include "lists/listreport.h"

#include "platform/dao/criteria.h"
#include "platform/dao/field.h"
#include "platform/dao/recordset.h"
#include "platform/print/printjob.h"
#include "platform/print/printpreview.h"
#include "platform/print/sharedprinter.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFontDialog>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <functional>

namespace qz::lists {

namespace {

// The list's own page set-up on the shared printer for as long as a preview or a job runs;
// the printer set-up's choice comes back afterwards for everything else that prints.
class LayoutOverride
{
public:
    explicit LayoutOverride(const QPageLayout& layout)
        : m_saved(print::SharedPrinter().pageLayout())
    {
        print::SharedPrinter().setPageLayout(layout);
    }
    ~LayoutOverride() { print::SharedPrinter().setPageLayout(m_saved); }
    LayoutOverride(const LayoutOverride&) = delete;
    LayoutOverride& operator=(const LayoutOverride&) = delete;

private:
    QPageLayout m_saved;
};

// An amount or a count, set to the right; a code with a leading zero ("0101001") is no amount.
bool isNumberCell(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*[-+]?((0|[1-9]\\d*)(\\.\\d*)?|\\.\\d+)(元|%)?\\s*$"));
    return number.match(text).hasMatch();
}

// The actions of the preview window that change the page set-up, whatever language it speaks.
bool isSetupAction(const QAction* action)
{
    const QString text = action->text().remove(QLatin1Char('&'));
    return text.compare(QLatin1String("Page setup"), Qt::CaseInsensitive) == 0
        || text == QStringLiteral("页面设置");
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

bool ListReport::LoadCollections(const QStringList& names, const QStringList& values)
{
    m_columns.clear();
    m_rows.clear();
    if (names.isEmpty())
        return false;
    if (ListKind == 5) {
        // One record: each field a row of name and value.
        m_columns = {QStringLiteral("项目"), QStringLiteral("内容")};
        for (int i = 0; i < names.size(); ++i)
            m_rows.append({names.at(i), values.value(i)});
        return true;
    }
    m_columns = names;
    const int width = int(names.size());
    for (int start = 0; start < values.size(); start += width) {
        QStringList row = values.mid(start, width);
        while (row.size() < width)
            row << QString();
        // A document grid carries empty lines for typing into; they are no part of the list.
        if (DocumentGrid && std::all_of(row.cbegin(), row.cend(), [](const QString& s) { return s.trimmed().isEmpty(); }))
            continue;
        m_rows.append(row);
    }
    return true;
}

bool ListReport::LoadListView()
{
    m_columns.clear();
    m_rows.clear();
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
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        QStringList row;
        for (int c : shown)
            row << item->text(c);
        if (DocumentGrid && std::all_of(row.cbegin(), row.cend(), [](const QString& s) { return s.trimmed().isEmpty(); }))
            continue;
        m_rows.append(row);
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
    if (!PreviewMode)
        return;
    const Setup before = m_setup;
    LayoutOverride layout(m_setup.layout);
    const bool allowSetup = AllowSetup;
    QWidget* parent = QApplication::activeWindow();
    QPageLayout chosen = m_setup.layout;
    print::ShowPreview(ReportTitle.isEmpty() ? title : ReportTitle, [this](QPrinter& printer) { paint(printer); },
                       parent, [this, allowSetup, &chosen](QPrintPreviewDialog& dialog) {
        for (QAction* action : dialog.findChildren<QAction*>()) {
            if (isSetupAction(action))
                action->setVisible(allowSetup);
        }
        if (!allowSetup)
            return;
        QToolBar* tools = dialog.findChild<QToolBar*>();
        QPrintPreviewWidget* pages = dialog.findChild<QPrintPreviewWidget*>();
        if (!tools || !pages)
            return;
        QAction* font = tools->addAction(QStringLiteral("字体"));
        QObject::connect(font, &QAction::triggered, &dialog, [this, &dialog, pages] {
            bool ok = false;
            const QFont picked = QFontDialog::getFont(&ok, m_setup.font, &dialog, QStringLiteral("字体"));
            if (ok) {
                m_setup.font = picked;
                pages->updatePreview();
            }
        });
        // The page set-up of the preview works on the shared printer: keep what it chose.
        QObject::connect(&dialog, &QDialog::finished, &dialog, [&chosen] { chosen = print::SharedPrinter().pageLayout(); });
    });
    m_setup.layout = chosen;
    if (allowSetup && autoSave && setupRs && setupRs->isOpen()
        && (!(m_setup.layout == before.layout) || m_setup.font != before.font))
        writeSetup(*setupRs, title, m_setup);
}

void ListReport::PrintNow(int copies)
{
    LayoutOverride layout(m_setup.layout);
    auto job = print::PrintJob::begin(ReportTitle);
    paintPages(job->painter(), job->device(), [&job] { return job->newPage(); }, std::max(1, copies));
    job->end();
}

int ListReport::paint(QPrinter& printer, int copies) const
{
    QPainter painter(&printer);
    if (!painter.isActive())
        return 0;
    return paintPages(painter, printer, [&printer] { return printer.newPage(); }, std::max(1, copies));
}

int ListReport::paintPages(QPainter& painter, QPaintDevice& device, const std::function<bool()>& newPage,
                           int copies) const
{
    const double dpi = device.logicalDpiY();
    const double mm = dpi / 25.4;
    const double pageW = device.width();
    const double pageH = device.height();

    QFont body = m_setup.font;
    QFont bold = body;
    bold.setBold(true);
    QFont titleFont = body;
    titleFont.setBold(true);
    titleFont.setPointSizeF(body.pointSizeF() + 6);
    const QFontMetricsF fm(body, &device);
    const QFontMetricsF fmBold(bold, &device);
    const QFontMetricsF fmTitle(titleFont, &device);
    const double rowH = fm.height() * 1.6;
    const double pad = fm.averageCharWidth() * 0.6;

    // Header fields, three to a line; a name without a value shows the name alone.
    QStringList pairs;
    for (const QString& name : HeaderNames)
        pairs << name + QLatin1Char(':') + HeaderValues.value(name);
    const int perLine = 3;
    const int headerLines = int((pairs.size() + perLine - 1) / perLine);

    const double titleH = fmTitle.height() * 1.6;
    const double top = titleH + headerLines * rowH + rowH + 1.5 * mm;
    const double footerH = rowH;
    const int rowsPerPage = std::max(1, int((pageH - top - footerH - 2 * mm) / rowH) - 1);
    const int pages = std::max(1, int((m_rows.size() + rowsPerPage - 1) / rowsPerPage));

    // Column widths from their texts, then stretched or squeezed to the page's width.
    const int cols = int(m_columns.size());
    QList<double> widths(cols, 0.0);
    QList<bool> numeric(cols, true);
    for (int c = 0; c < cols; ++c)
        widths[c] = fmBold.horizontalAdvance(m_columns.at(c)) + 2 * pad;
    const int sample = int(std::min<qsizetype>(m_rows.size(), 2000));
    for (int r = 0; r < sample; ++r) {
        const QStringList& row = m_rows.at(r);
        for (int c = 0; c < cols; ++c) {
            const QString& text = row.at(c);
            widths[c] = std::max(widths[c], fm.horizontalAdvance(text) + 2 * pad);
            if (!text.trimmed().isEmpty() && !isNumberCell(text))
                numeric[c] = false;
        }
    }
    const double minW = fm.averageCharWidth() * 3 + 2 * pad;
    double total = 0;
    for (double& w : widths) {
        w = std::max(w, minW);
        total += w;
    }
    if (total > 0) {
        for (double& w : widths)
            w *= pageW / total;
    }
    if (ListKind == 5 && cols == 2) {
        // Name and value: the names keep a readable share, the values take the rest.
        const double nameW = std::min(widths[0], pageW * 0.35);
        widths[0] = nameW;
        widths[1] = pageW - nameW;
    }

    const QString printed = QStringLiteral("打印时间:") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    QPen rule(Qt::black);
    rule.setWidthF(std::max(1.0, 0.2 * mm));

    bool first = true;
    for (int copy = 0; copy < copies; ++copy) {
        for (int page = 0; page < pages; ++page) {
            if (!first && !newPage())
                return pages;
            first = false;
            double y = 0;
            painter.setPen(Qt::black);
            painter.setFont(titleFont);
            painter.drawText(QRectF(0, y, pageW, titleH), Qt::AlignCenter, ReportTitle);
            y += titleH;

            painter.setFont(body);
            const double cellW = pageW / perLine;
            for (int i = 0; i < pairs.size(); ++i) {
                const QRectF cell((i % perLine) * cellW, y + (i / perLine) * rowH, cellW, rowH);
                painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter,
                                 fm.elidedText(pairs.at(i), Qt::ElideRight, cellW - pad));
            }
            y += headerLines * rowH;
            const QRectF info(0, y, pageW, rowH);
            painter.drawText(info, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("制表:") + OperatorName);
            painter.drawText(info, Qt::AlignRight | Qt::AlignVCenter, printed);
            y += rowH + 1.5 * mm;

            // The table: heading on every page, then this page's rows, ruled.
            const int firstRow = page * rowsPerPage;
            const int lastRow = std::min<int>(int(m_rows.size()), firstRow + rowsPerPage);
            const double tableTop = y;
            painter.fillRect(QRectF(0, y, pageW, rowH), QColor(225, 225, 225));
            painter.setFont(bold);
            double x = 0;
            for (int c = 0; c < cols; ++c) {
                painter.drawText(QRectF(x + pad, y, widths[c] - 2 * pad, rowH), Qt::AlignCenter,
                                 fmBold.elidedText(m_columns.at(c), Qt::ElideRight, widths[c] - 2 * pad));
                x += widths[c];
            }
            y += rowH;
            painter.setFont(body);
            for (int r = firstRow; r < lastRow; ++r) {
                const QStringList& row = m_rows.at(r);
                x = 0;
                for (int c = 0; c < cols; ++c) {
                    const Qt::Alignment align = (numeric[c] && !(ListKind == 5) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
                    painter.drawText(QRectF(x + pad, y, widths[c] - 2 * pad, rowH), align,
                                     fm.elidedText(row.at(c), Qt::ElideRight, widths[c] - 2 * pad));
                    x += widths[c];
                }
                y += rowH;
            }
            painter.setPen(rule);
            for (double ly = tableTop; ly <= y + 0.5; ly += rowH)
                painter.drawLine(QPointF(0, ly), QPointF(pageW, ly));
            x = 0;
            painter.drawLine(QPointF(0, tableTop), QPointF(0, y));
            for (int c = 0; c < cols; ++c) {
                x += widths[c];
                painter.drawLine(QPointF(x, tableTop), QPointF(x, y));
            }

            painter.setPen(Qt::black);
            painter.drawText(QRectF(0, pageH - footerH, pageW, footerH), Qt::AlignCenter,
                             QStringLiteral("共%1页;第%2页").arg(pages).arg(page + 1));
        }
    }
    return pages;
}

ListReport& TheListReport()
{
    // Lives until the program ends: its properties carry from one printout to the next.
    static ListReport report;
    return report;
}

} // namespace qz::lists
