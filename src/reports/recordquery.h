// The purchase and sales record queries (药品购进入库查询, 药品销售查询): document lines with their
// header over a time range, filtered by drug, partner, person and store room, shown in the list
// viewer. One window class; the two kinds differ only by the rows of RecordQueryKind.
#pragma once

#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVariantList>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QPushButton;

namespace qz::reports {

// A statement with its bound values and the title it is listed under.
struct BuiltQuery {
    QString sql;
    QVariantList values;
    QString title;
    // Where set, the list reads the order once as row keys (PagedSource::RowKeys): the
    // statement of the keys, bound to values, and that of a page's rows by its keys.
    QString keysSql, rowsSql;
};

// The drug box of the record and near-expiry queries: a text that reads wholly as a number is
// a code prefix (the range `code >= p AND code < p + U+10FFFF`, which the code index answers),
// any other a literal name fragment (`LIKE ? ESCAPE '\'`). Blanks around it are dropped;
// "", "任意药品" add nothing.
bool ReadsAsNumber(const QString& text);
void AddDrugCondition(QStringList& where, QVariantList& values, const QString& codeColumn,
                      const QString& nameColumn, const QString& drugText);

// What one record query is made of; the two rows are PurchaseRecords() and SalesRecords().
struct RecordQueryKind {
    QString caption;        // "药品购进入库查询"
    QString findCaption;    // "执行入库查询"
    QString headerTable;    // "入库资料"
    QString lineTable;      // "入库药品"
    QStringList headerColumns; // listed first, from the header
    QStringList lineColumns;   // then these, from the line
    QString partnerLabel, allPartners, partnerColumn; // "供货商:", "所有供货商", "供货商"
    bool customers = false;                           // partner list from CustomerRs, else SupplierRs
    QString personLabel, personColumn;                // "采购员:", "采购员"
    QString timeFrame;                                // "入库时间"
    // Sort items and the column each sorts by (the whitelist: nothing else reaches ORDER BY).
    QList<QPair<QString, QString>> sorts;
    QString clearedHint;
    QString title;                                    // "药品入库记录"
};
const RecordQueryKind& PurchaseRecords();
const RecordQueryKind& SalesRecords();

// The conditions as the window's boxes hold them.
struct RecordQueryInput {
    QDateTime start, end;   // minutes; both minutes included
    QString drug, partner, person, room, orderBy;
};
// The statement: every line of every header in the range (a header without lines gives one
// row with empty line columns, unless a drug is named). Without a sort the rows come in the
// order of the header's 日期 index, lines in their grid order.
BuiltQuery BuildRecordQuery(const RecordQueryKind& kind, const RecordQueryInput& input);

class RecordQueryWindow : public QDialog {
    Q_OBJECT
public:
    explicit RecordQueryWindow(const RecordQueryKind& kind, QWidget* parent = nullptr);

    const RecordQueryKind& kind() const { return m_kind; }
    RecordQueryInput input() const;

    // 执行…查询: builds the statement and lists it (a rejected one is reported there).
    void cmdFind_Click();

    QComboBox* cboYiaoPing = nullptr;
    QComboBox* cboGYS = nullptr;
    QComboBox* cboCaiGou = nullptr;
    QComboBox* cboKF = nullptr;
    QComboBox* cboOrderBy = nullptr;
    QDateTimeEdit* dtpTimeStart = nullptr;
    QDateTimeEdit* dtpEnd = nullptr;
    QPushButton* cmdFind = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    const RecordQueryKind& m_kind;
};

// The two windows, one each, owned by the main window (made on first use, kept while open).
RecordQueryWindow* fCHKCJiLu();
RecordQueryWindow* fCHKCSaleJiLu();

} // namespace qz::reports
