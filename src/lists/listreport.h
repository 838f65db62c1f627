// The list report: lays a list out on A4 pages (title, header fields, operator and print time,
// a ruled table whose heading repeats on every page, "共N页;第n页") and previews or prints it.
// Only the list printing routines drive it, in a fixed order: write the properties, load the
// list (LoadCollections or LoadListView; false ends the run), RunReport, and PrintNow(1) only
// when printing. Page set-up is kept per title in the table PrintSetup (报表 = title).
#pragma once

#include <QFont>
#include <QHash>
#include <QMarginsF>
#include <QPageLayout>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QPainter;
class QPaintDevice;
class QPrinter;
class QTreeWidget;

namespace qz::dao { class Recordset; }

namespace qz::lists {

class ListReport
{
public:
    // The page set-up of one title, as the table PrintSetup keeps it.
    struct Setup {
        QPageLayout layout;  // paper, orientation, margins (millimetres)
        QFont font;          // the table's font; title and header scale from its size
        static Setup defaults();
    };

    // Properties, written by the print routines (never read back by them).
    QPointer<QTreeWidget> ListSource; // the list LoadListView reads
    bool PreviewMode = true;          // true shows a preview, false prints
    int ListKind = 1;                 // 1 a list, 4 a summary table, 5 one record (name/value)
    bool DocumentGrid = false;        // a document's line grid: its all-empty rows are left out
    bool AllowSetup = false;          // the clerk may change the page set-up in the preview
    QHash<QString, QString> HeaderValues; // by field name; a name may have none
    QStringList HeaderNames;          // header fields, in print order
    QString OperatorName;             // after "制表:"
    QString ReportTitle;

    // Takes the list: one name per column and the cells row after row (kind 5: one value per
    // name). False, with nothing loaded, when there is no column to print.
    bool LoadCollections(const QStringList& names, const QStringList& values);
    // Takes the shown columns and the rows of ListSource. False without a list or a column.
    bool LoadListView();
    // Reads the set-up of `title` from setupRs (PrintSetup) and previews the pages when
    // PreviewMode; in the program the preview lets the clerk print, and, with AllowSetup,
    // change the page set-up, which is written back when autoSave. Print mode only prepares.
    void RunReport(bool autoSave, dao::Recordset* setupRs, const QString& title);
    // Prints `copies` copies of the loaded list as one job. Error 482 when the printer cannot start.
    void PrintNow(int copies);

    // What was loaded, as it will be laid out (for the printing routines' callers and tests).
    const QStringList& columns() const { return m_columns; }
    const QList<QStringList>& rows() const { return m_rows; }
    const Setup& setup() const { return m_setup; }

    // Draws the loaded list on pages of `printer` (already laid out); returns the page count.
    int paint(QPrinter& printer, int copies = 1) const;

    // The set-up of `title` in PrintSetup, or the defaults when it has no row there.
    static Setup readSetup(dao::Recordset* setupRs, const QString& title);
    // Writes (adds or replaces) the row of `title`.
    static void writeSetup(dao::Recordset& setupRs, const QString& title, const Setup& setup);

private:
    int paintPages(QPainter& painter, QPaintDevice& device, const std::function<bool()>& newPage, int copies) const;

    QStringList m_columns;
    QList<QStringList> m_rows;
    Setup m_setup = Setup::defaults();
};

// The one list report of the program, made on first use.
ListReport& TheListReport();

} // namespace qz::lists
