#include "lists/listprinting.h"

#include "data/errorreport.h"
#include "data/shareddata.h"
#include "lists/fPView.h"
#include "lists/listreport.h"
#include "lists/recordwindow.h"
#include "platform/dao/field.h"
#include "platform/dao/recordset.h"
#include "platform/os/programfolder.h"
#include "platform/runtime/leadingnumber.h"
#include "platform/ui/flexgrid.h"
#include "shell/core/fmenu.h"
#include "shell/core/optionglobals.h"

#include <QDateTime>
#include <QTreeWidget>

namespace qz::lists {

namespace {

ListExporter& exporter()
{
    static ListExporter hook;
    return hook;
}

bool isPriceColumn(const QString& heading)
{
    return heading == QStringLiteral("进价") || heading == QStringLiteral("售价") || heading == QStringLiteral("入库价")
        || heading == QStringLiteral("出库价");
}

// A price cell as printed: the text with "元", or nothing for a price of 0 (an unpriced line).
QString priceCell(const QString& text)
{
    double value = 0;
    try {
        value = rt::LeadingNumber(text);
    } catch (...) {
        // A number beyond any price is still a number: print it as typed.
        return text + QStringLiteral("元");
    }
    return value != 0 ? text + QStringLiteral("元") : QString();
}

QString valueText(const QVariant& value)
{
    if (value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    case QMetaType::QDateTime: {
        const QDateTime when = value.toDateTime();
        return when.time() == QTime(0, 0) ? when.date().toString(QStringLiteral("yyyy-MM-dd"))
                                          : when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', 15);
    default:
        return value.toString();
    }
}

dao::Recordset* printSetupRs()
{
    return data::Shared().PrintSetupRs.get();
}

// Steps 3 to 5 of every print routine: load (false ends quietly), run, print only when printing.
template <class Load>
void runReport(ListReport& report, bool preview, const QString& title, Load load)
{
    if (!load())
        return;
    report.RunReport(shell::Options().AutoPrintSaveFlag, printSetupRs(), title);
    if (!preview)
        report.PrintNow(1);
}

} // namespace

namespace {

// The list report set up for a prepared list (PrintCollectionList's property writes).
ListReport& collectionReport(bool preview, const QString& title, int kind, bool headerFields,
                             const QString& rows = {})
{
    ListReport& report = TheListReport();
    report.ListKind = kind == 0 ? 1 : kind;
    report.PreviewMode = preview;
    report.ReportTitle = title;
    report.HeaderNames = headerFields ? PrintFieldNames() : QStringList();
    report.HeaderValues = headerFields ? PrintFieldValues() : QHash<QString, QString>();
    report.PrintedRows = rows;
    report.AllowSetup = shell::Options().PrintSetupAllowed;
    report.DocumentGrid = false;
    // The operator of this seat, not whoever printed through this list report before.
    report.OperatorName = data::session().CurrentOperator;
    return report;
}

} // namespace

QStringList& PrintFieldNames()
{
    static QStringList names;
    return names;
}

QHash<QString, QString>& PrintFieldValues()
{
    static QHash<QString, QString> values;
    return values;
}

void PrintRecordsetList(bool preview, dao::Recordset& rs, const QString& title)
{
    try {
        if (rs.recordCount() == 0 || rs.bof() || rs.eof())
            return;
        QStringList names;
        QStringList values;
        for (int i = 0; i < rs.fieldCount(); ++i) {
            values << valueText(rs.field(i).value());
            names << rs.field(i).name();
        }
        ListReport& report = TheListReport();
        report.ListKind = 5;
        report.PreviewMode = preview;
        report.ReportTitle = title;
        report.OperatorName = data::session().CurrentOperator;
        report.AllowSetup = shell::Options().PrintSetupAllowed;
        // A record has no header fields; the last slip's must not head it.
        report.HeaderNames.clear();
        report.HeaderValues.clear();
        report.PrintedRows.clear();
        report.DocumentGrid = false;
        runReport(report, preview, title, [&] { return report.LoadCollections(names, values); });
    } catch (...) {
        data::ShowError(0);
    }
}

void PrintGridList(const QString& number, const QString& date, const QString& note, bool preview, ui::FlexGrid& grid,
                   const QString& title, int flag)
{
    // The header comes from PrintFieldNames/PrintFieldValues, which the window filled from
    // the same number and date.
    Q_UNUSED(number);
    Q_UNUSED(date);
    Q_UNUSED(note);
    Q_UNUSED(flag);
    try {
        QStringList names;
        QStringList values;
        const int cols = grid.cols();
        for (int r = 1; r < grid.rows(); ++r) {
            for (int c = 0; c < cols; ++c) {
                const QString heading = grid.textMatrix(0, c);
                if (r == 1)
                    names << heading;
                const QString text = grid.textMatrix(r, c);
                values << (isPriceColumn(heading) ? priceCell(text) : text);
            }
        }
        ListReport& report = TheListReport();
        report.ListKind = 1;
        report.PreviewMode = preview;
        report.DocumentGrid = true;
        report.OperatorName = data::session().CurrentOperator;
        report.AllowSetup = shell::Options().PrintSetupAllowed;
        report.ReportTitle = title;
        report.HeaderNames = PrintFieldNames();
        report.HeaderValues = PrintFieldValues();
        report.PrintedRows.clear();
        runReport(report, preview, title, [&] { return report.LoadCollections(names, values); });
    } catch (...) {
        data::ShowError(0);
    }
}

void PrintListViewList(bool preview, QTreeWidget* list, const QString& title, const QString& rows)
{
    try {
        ListReport& report = TheListReport();
        report.ListSource = list;
        report.ListKind = 1;
        report.PreviewMode = preview;
        report.ReportTitle = title;
        report.OperatorName = data::session().CurrentOperator;
        report.AllowSetup = shell::Options().PrintSetupAllowed;
        report.HeaderNames.clear();
        report.HeaderValues.clear();
        report.PrintedRows = rows;
        report.DocumentGrid = false;
        runReport(report, preview, title, [&] { return report.LoadListView(); });
    } catch (...) {
        data::ShowError(0);
    }
}

void PrintCollectionList(bool preview, const QStringList& names, const QStringList& values, const QString& title,
                         int kind, bool headerFields, const QString& rows)
{
    try {
        ListReport& report = collectionReport(preview, title, kind, headerFields, rows);
        runReport(report, preview, title, [&] { return report.LoadCollections(names, values); });
    } catch (...) {
        data::ShowError(0);
    }
}

void PrintCollectionRows(bool preview, const QStringList& names, std::shared_ptr<ListRows> rows, const QString& title,
                         int kind)
{
    try {
        ListReport& report = collectionReport(preview, title, kind, true);
        runReport(report, preview, title, [&] { return report.LoadRows(names, std::move(rows)); });
    } catch (...) {
        data::ShowError(0);
    }
}

void ExportListView(QTreeWidget* list, const QString& fileName)
{
    if (const ListExporter& out = exporter())
        out(list, os::WritableFolder(), fileName); // the exporter reports its own refusals
}

void SetListExporter(ListExporter hook)
{
    exporter() = std::move(hook);
    if (exporter()) {
        shell::MenuHooks().exportListView = [](QTreeWidget* list) {
            if (list)
                ExportListView(list, list->property("Tag").toString());
        };
    } else {
        shell::MenuHooks().exportListView = nullptr;
    }
    if (shell::fmenu::exists())
        shell::fmenu::instance().mnuOut->setEnabled(HasListExporter());
}

bool HasListExporter()
{
    return bool(exporter());
}

void RegisterListPrinting()
{
    shell::MenuHooks().printListViewList = [](bool preview, QTreeWidget* list) {
        if (!list)
            return;
        // The list viewer's list, printed from the menu, is the print its own 打印 makes.
        const fPView* viewer = fPView::loaded();
        const QString rows = viewer && viewer->Lvw == list ? viewer->printedRows(false) : QString();
        PrintListViewList(preview, list, list->property("Tag").toString(), rows);
    };
    fPView::printListHook = [](bool preview, QTreeWidget* list, const QString& title, const QString& rows) {
        PrintListViewList(preview, list, title, rows);
    };
    // The selected rows of a list have no header fields of their own.
    fPView::printCollectionHook = [](bool preview, const QStringList& names, const QStringList& values,
                                     const QString& title, int kind, const QString& rows) {
        PrintCollectionList(preview, names, values, title, kind, false, rows);
    };
    RecordHooks().printRecordset = [](bool preview, dao::Recordset& rs, const QString& title) {
        PrintRecordsetList(preview, rs, title);
    };
    if (shell::fmenu::exists())
        shell::fmenu::instance().mnuOut->setEnabled(HasListExporter());
}

} // namespace qz::lists
