// `fFind`, the query designer ("查询设计器"): the one modal dialog through which a window's
// 过滤 button filters a table. The user picks fields, comparisons and values, joins them with
// 与/或, adds up to two sort keys and runs the query; the caller reads the result afterwards.
//
// Showing it:
//   1. construct it (owner: the main window unless given), set the table: CboView->setCurrentText(t)
//      (or showFor(t), which also runs it modal);
//   2. exec();
//   3. read strSql: empty = nothing was run (cancelled, closed, refused); otherwise rLocal holds
//      the rows (an updatable dynaset, first row current, count exact) and source() what was run.
// The texts strSql and sSQL are for showing only; what runs is built from the same conditions
// with every value bound (structuredquery.h). A query the engine refuses is reported with
// ShowError and the dialog stays open with its conditions.
#pragma once

#include "lists/structuredquery.h"
#include "platform/dao/fieldinfo.h"
#include "platform/dao/recordset.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <array>
#include <memory>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace qz::lists {

class fFind : public QDialog {
    Q_OBJECT

public:
    explicit fFind(QWidget* owner = nullptr);
    ~fFind() override;

    // Sets the table and shows the dialog modal; true when a query was run (strSql not empty).
    bool showFor(const QString& table);

    // --- Results, readable after the dialog closed ---
    QString strSql; // " WHERE …" of the query run; empty when none was
    QString sSQL;   // the whole SELECT shown for it; empty when none was
    std::unique_ptr<dao::Recordset> rLocal;
    // The statement actually run and its values (the stock window keeps it as StockListSource).
    const dao::Recordset::Source& source() const { return m_source; }
    // The query as put together when it was run.
    const StructuredQuery& query() const { return m_ran; }

    // Adds the name of every field, in order, to ListFindItem.
    void ListFill(const QList<dao::FieldInfo>& fields);
    void ListFill(dao::Recordset& r);

    // --- Dialog state ---
    int iItems = 0;
    bool bPending = false;
    QString sPrevView;
    QString sSortOne;
    QString sSortTwo;
    QString sOrderOne;
    QString sOrderTwo;

    // --- Controls ---
    QLabel* Label1;
    QListWidget* ListFindItem;
    QLabel* Label4;
    QComboBox* CboView;
    QPushButton* CmdFindAdd;
    QGroupBox* Frame3;
    QRadioButton* OptAnd;
    QRadioButton* OptOR;
    QLabel* Label3;
    QTreeWidget* LvwFind;
    QGroupBox* Frame1;
    QRadioButton* OptDongYu;
    QRadioButton* OptDaYu;
    QRadioButton* OptXiaoYu;
    QRadioButton* OptLeft;
    QRadioButton* OptCenter;
    QRadioButton* OptRight;
    QLabel* Label2;
    QLineEdit* TxtTiaoJianZhi;
    QGroupBox* Frame4;
    QLineEdit* TxtSortedOne;
    QLineEdit* TxtSortedTwo;
    std::array<QComboBox*, 2> CboSorted{};
    QPushButton* CmdSorted;
    QPushButton* CmdSql;
    QPushButton* CmdCanCel;
    QPushButton* CmdChongZhi;
    QPushButton* CmdFind;
    QPushButton* CmdHelp;

public slots:
    void reject() override; // Esc: 取消

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cboViewChange();
    void listFindItemClick();
    void txtChange();
    // Validate of the value box: true when the focus may leave it.
    bool txtValidate();
    void cmdFindAddClick();
    void connectorClick(Connector connector);
    void cmdSortedClick();
    void txtSortedOneChange();
    void cmdChongZhiClick();
    void cmdCanCelClick();
    void cmdFindClick();
    // Runs the query; false (nothing returned, dialog open) when it was refused.
    bool runQuery();
    void finish(int result);
    const dao::FieldInfo* selectedField() const;
    StructuredQuery currentQuery() const;

    QButtonGroup* m_operators;
    QList<dao::FieldInfo> m_fields;    // rView's fields
    int m_selectedField = -1;          // fldSelected, by position
    QList<QueryCondition> m_conditions; // one per condition row of LvwFind
    StructuredQuery m_ran;
    dao::Recordset::Source m_source;
    bool m_closingByButton = false;
    bool m_inViewChange = false;
    bool m_inValidate = false;
    // The value last checked and how it fared, so a refused value is not added by the button
    // press that took the focus away from it.
    QString m_checkedText;
    bool m_checkedOk = false;
    bool m_checked = false;
};

} // namespace qz::lists
