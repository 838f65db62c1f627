// The statistics windows 入库统计单, 销售统计单 and 调拔统计单: one design, one class, set up from
// a row of StatisticsKinds(). A window selects its headers in a date range with optional
// filters, keeps what it found (the query, its count and total) as its own, and hands the
// query's rows, read at the print, with its print mode to a print job; rows that differ from
// what it found are printed only when the clerk says so. Any change of a condition asks for a
// new query before the next print.
// One instance per kind, owned by the main window, shown modeless.
#pragma once

#include "reports/statisticsrules.h"

#include <QWidget>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QPushButton;

namespace qz::reports {

class StatisticsWindow : public QWidget {
    Q_OBJECT
public:
    explicit StatisticsWindow(StatisticsKindId kind, QWidget* owner = nullptr);

    // The one window of the kind (made on first use), shown and focused.
    static StatisticsWindow* instance(StatisticsKindId kind);
    static void ShowFromMenu(StatisticsKindId kind);

    const StatisticsKind& kind() const { return m_kind; }
    // This window's last query that found rows: what its print buttons print, its rows read
    // now (the window keeps the query, not the rows).
    StatisticsResult result() const;
    rt::Currency StatisticsTotal() const { return m_found.total; }

    // The query the controls describe now.
    StatisticsQuery currentQuery() const;

    void cmdFind_Click();
    void cmdPreview_Click();
    void cmdPrint_Click();
    void cmdSaleSetup_Click();

    QComboBox* cboOptions;
    QComboBox* cboZhiDan;
    QComboBox* cbo;
    QDateTimeEdit* dtpTimeStart;
    QDateTimeEdit* dtpEnd;
    QComboBox* cboOrderBy;
    QPushButton* cmdFind;
    QPushButton* cmdPreview;
    QPushButton* cmdPrint;
    QPushButton* cmdSaleSetup;
    QLabel* lblResult;

private:
    void fillCombos();
    void readyToQuery();
    void readyToPrint();
    void print(bool preview);
    // After a query, or a print, that found no rows: nothing to print until the next query.
    void foundNothing();
    // The rows read for a print differ from what 查询 found: the window takes the new count and
    // total; false when nothing is to print (no rows left, or the clerk said 否).
    bool takeChanged(const StatisticsResult& now);

    const StatisticsKind& m_kind;
    StatisticsFound m_found;
    StatisticsQuery m_ran; // the query that found m_found
};

} // namespace qz::reports
