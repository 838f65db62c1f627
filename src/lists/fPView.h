// The list viewer: the one window that shows any table or query as a paged list (100 rows a
// page unless changed), formats cells by field name and type, prints, previews and exports
// what it shows, hands the whole source to the recordset print preview, and opens the window
// that keeps a row on a double-click (listrouting.h). A child window of the main window's work
// area; every new list replaces the one shown.
//
// Showing a list: setStitle(title), set rName, doFill(true, recordset), set Lvw's tooltip. The
// viewer reads the recordset's rows afresh through a PagedSource, a page at a time; the
// recordset itself is left where it was. 刷新 and 行数 read the source shown again.
#pragma once

#include "lists/pagedsource.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QMdiSubWindow;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qz::lists {

class fPView : public QWidget
{
    Q_OBJECT
public:
    // The one viewer, made on first use (a child of the main window's work area when there is
    // one); loaded() asks without making it.
    static fPView* instance();
    static fPView* loaded();

    ~fPView() override;

    // Title labels, the list's Tag, the title of prints; shows the window (not while a modal
    // window is open: then the alert "请退出销售后再查看记录！").
    void setStitle(const QString& NewTitle);
    QString title() const { return m_title; }

    // The source name that decides the double-click target. The viewer never clears it.
    QString rName;

    // bR true: lists r's rows (its statement and bound values, read afresh); false: the table
    // rName. A source with rows re-creates HiddenColumns (all shown), fills the first page,
    // shows and focuses the window; one without rows leaves no columns and no rows. A source
    // that cannot be read leaves the list as it was.
    void doFill(bool bR, dao::Recordset* r = nullptr);
    // Lists a paged source as doFill does.
    void fillSource(std::shared_ptr<PagedSource> source);
    // Column headers again (after HiddenColumns changed) and the first page.
    void doListFill();
    // Preview (bShow true) or print the selected rows.
    void DoSelPrint(bool bShow);
    // Which rows of what a print of the list shows, as the print is known by (ListPrintKey):
    // the source's statement and values, then the rows shown (全部 where they are every row of
    // the source, else 当前页 and which) or, selected, the rows selected (所选 and which).
    QString printedRows(bool selected) const;

    // 刷新 and 行数: the source shown, read again from its first row, every column shown.
    void reload();

    // The buttons' actions, also callable straight.
    void cmdNext_Click();
    void cmdPre_Click();
    void cmdAll_Click();
    void cmdListCount_Click();
    void cmdPrV_Click();
    void cmdPrint_Click();
    void cmdSet_Click();
    void cmdPrintAll_Click();
    void CmdToOut_Click();
    void cmdListCol_Click();
    // A double-click on the list: opens the window that keeps the selected row.
    void Lvw_DblClick();

    // Shows the page at offset, as paging there step by step would (tests and benchmarks).
    void showPageAt(qint64 offset);

    int pageSize() const { return m_pageSize; }
    qint64 pageStart() const { return m_pageStart; }
    std::shared_ptr<PagedSource> source() const { return m_source; }

    // The catalogue tooltip puts the list in catalogue mode.
    bool catalogueMode() const;

    QTreeWidget* Lvw = nullptr;
    QLabel* LblTitle[2] = {nullptr, nullptr};
    QLabel* Label1 = nullptr;
    QLabel* LblBackColor = nullptr;
    QPushButton* cmdPrV = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdSet = nullptr;
    QPushButton* cmdPrintAll = nullptr;
    QPushButton* CmdToOut = nullptr;
    QPushButton* cmdNext = nullptr;
    QPushButton* cmdPre = nullptr;
    QPushButton* cmdAll = nullptr;
    QPushButton* cmdListCount = nullptr;
    QPushButton* cmdListCol = nullptr;

    // What the viewer hands to windows built elsewhere; the program sets them at start. An
    // unset hook leaves its button without effect (导出 is disabled until export is set).
    // 打印全部: the recordset print preview over the whole source, with the title.
    static std::function<void(std::shared_ptr<RecordPages> pages, const QString& title)> printAllHook;
    // 预览/打印: the list printing front's PrintListViewList; rows: printedRows(false).
    static std::function<void(bool preview, QTreeWidget* list, const QString& title, const QString& rows)>
        printListHook;
    // 所选: the list printing front's PrintCollectionList (kind 1); rows: printedRows(true).
    static std::function<void(bool preview, const QStringList& names, const QStringList& values,
                              const QString& title, int kind, const QString& rows)>
        printCollectionHook;
    // 列表项: the column chooser, for this viewer.
    static std::function<void(fPView& viewer)> columnChooserHook;

    // The row's key (field 0, field 1 in catalogue mode) as the list keeps it.
    static QString rowKey(const QTreeWidgetItem* item);

    // The page size stays for later lists; a page holds no more than this.
    static constexpr int MaxPageSize = 20000;
    // 全部 refuses a source of this many rows or more.
    static constexpr int AllLimit = 20001;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit fPView(QWidget* parent = nullptr);
    void buildColumnHeaders();
    // Fills the page at offset; the rows may be given already read.
    void fillPage(qint64 offset, const PagedSource::Page* ready = nullptr);
    void clearList();
    void fitColumns();
    // Widens the columns whose texts on the page shown no longer fit (never narrows them).
    void widenColumns();
    void showAndFocus();
    void becomeCurrentList();
    void updateExportButton();
    QWidget* frameWindow() const;

    std::shared_ptr<PagedSource> m_source;
    QList<RecordColumn> m_columns;
    QString m_title;
    int m_pageSize = 100;
    qint64 m_pageStart = 0;
    int m_rowsShown = 0;
    bool m_more = false; // a row follows the page shown
    QPointer<QMdiSubWindow> m_sub;
    static QPointer<fPView> s_viewer;
};

} // namespace qz::lists
