// The list report: lays a list out on pages (title, header fields, operator and print time,
// a ruled table whose heading repeats on every page, "共N页;第n页") and previews or prints it.
// Every column is as wide as its widest text, so no figure is cut: a list too wide for portrait
// paper turns landscape (unless its set-up is stored), and one too wide for that goes on over
// more pages across. Pages are laid out when shown or printed; their count comes from the rows.
// Only the list printing routines drive it, in a fixed order: write the properties, load the
// list (LoadCollections or LoadListView; false ends the run), RunReport, and PrintNow(1) only
// when printing. Page set-up is kept per title in the table PrintSetup (报表 = title).
#pragma once

#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QMarginsF>
#include <QPageLayout>
#include <QPointer>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/print/printpreview.h"

#include <functional>
#include <memory>

class QPainter;
class QPaintDevice;
class QPrinter;
class QTreeWidget;

namespace qz::dao { class Recordset; }

namespace qz::lists {

// Rows a list report reads a page at a time instead of holding every cell: a report of
// hundreds of thousands of rows is laid out from what the page shown needs. The source also
// names the texts among which each column's widest is, so the columns are sized for every row
// without reading them all.
class ListRows
{
public:
    virtual ~ListRows() = default;
    virtual int rowCount() = 0;
    // The cells of up to `count` rows from `first` (0-based), row after row, one per column.
    virtual QStringList cells(int first, int count) = 0;
    // Per column, the texts that may be its widest (a few; any may be measured).
    virtual QList<QStringList> widestTexts() = 0;
};

class ListReport : public print::PagedDocument
{
public:
    // The page set-up of one title, as the table PrintSetup keeps it.
    struct Setup {
        QPageLayout layout;  // paper, orientation, margins (millimetres)
        QFont font;          // the table's font; title and header scale from its size
        bool stored = false; // read from PrintSetup: its orientation is the clerk's and kept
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
    // Which rows of what are printed, as the print is known by (ListPrintKey); empty: the title
    // and header fields tell the print.
    QString PrintedRows;

    // Takes the list: one name per column and the cells row after row (kind 5: one value per
    // name). False, with nothing loaded, when there is no column to print.
    bool LoadCollections(const QStringList& names, const QStringList& values);
    // The same from a paged source, read while pages are laid out; false without a column.
    bool LoadRows(const QStringList& names, std::shared_ptr<ListRows> rows);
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
    QList<QStringList> rows() const;
    int rowCount() const { return m_rows ? m_rowCount : m_width > 0 ? int(m_cells.size() / m_width) : 0; }
    const Setup& setup() const { return m_setup; }
    // The paper the list is laid out on: the set-up's, turned landscape when the list needs it.
    QPageLayout pageLayout() const override;

    // The loaded list let go (its cells can be many); the properties stay.
    void releaseList();
    // Pages drawn since the list was loaded (a preview draws only those it shows).
    int pagesDrawn() const { return m_pagesDrawn; }

    // PagedDocument: what the preview and the printing draw.
    QString title() const override { return ReportTitle; }
    // A list is known by its title, the rows printed (PrintedRows) and its header fields (a
    // document's grid by its number too).
    QString printedDocument() const override;
    void setPageLayout(const QPageLayout& layout) override;
    int pageCount() override;
    void paintPage(QPainter& painter, int index, double dpi) override;

    // The set-up of `title` in PrintSetup, or the defaults when it has no row there.
    static Setup readSetup(dao::Recordset* setupRs, const QString& title);
    // Writes (adds or replaces) the row of `title`.
    static void writeSetup(dao::Recordset& setupRs, const QString& title, const Setup& setup);

    // How the list falls on pages at the current set-up (for tests and the preview's count).
    struct Geometry {
        QList<double> widths;       // per column, in units of 1/1200 inch
        QList<bool> numeric;        // set to the right
        QList<QList<int>> bands;    // the columns of each page across
        QPageLayout layout;
        int rowsPerPage = 1;
        int rowPages = 1;
        int pages() const { return rowPages * int(bands.size()); }
    };
    const Geometry& geometry();

private:
    void loaded();
    void clearList();
    QList<double> naturalWidths() const;
    // The widest few texts of each column (by a rough count), to be measured with the font.
    QList<QStringList> widestCandidates() const;
    // The cells the layout looks at for widths and alignment: all, or a paged source's first rows.
    const QStringList& sample() const;
    // The rows of the table on one page of this layout.
    int rowsPerPage(const QPageLayout& layout) const;

    QStringList m_columns;
    QStringList m_cells; // row after row, m_width to a row
    std::shared_ptr<ListRows> m_rows; // instead of m_cells: read a page at a time
    int m_rowCount = 0;
    mutable QStringList m_sample; // a paged source's first rows, which the layout looks at
    mutable bool m_sampled = false;
    int m_width = 0;
    Setup m_setup = Setup::defaults();
    std::unique_ptr<Geometry> m_geometry;
    mutable std::unique_ptr<QList<double>> m_natural; // measured once per list and font
    int m_pagesDrawn = 0;
    QDateTime m_printed; // one print time for every page of a run
};

// The one list report of the program, made on first use.
ListReport& TheListReport();

} // namespace qz::lists
