// 药品购进入库查询 and 药品销售查询: the two kinds as one golden case (end minute kept, headers
// without lines, code prefix against name fragment, quotes and % literal, whitelisted sorts),
// the plan on the 日期 index, and the window driven offscreen.

#include "reports/goldenrows.h"
#include "reports/recordquery.h"
#include "support/testhelpers.h"

#include "data/shareddata.h"
#include "lists/fPView.h"
#include "platform/runtime/dates.h"
#include "support/shots.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QPushButton>
#include <QTreeWidget>

using namespace qz;
using namespace qz::reports;

namespace {

const QString Case = QStringLiteral("recordquery-stockin-sales");

// The fixture gives times to the minute; the seconds come out as 0.
QDateTime minute(const QJsonValue& v)
{
    return QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm"));
}

// "单号 编号" per row; a header without lines has an empty code.
QStringList rowsOf(dao::Database& db, const BuiltQuery& q, int codeColumn)
{
    QStringList out;
    db.forEachRow(q.sql, q.values, [&](const QVariantList& row) {
        // Column 0 is the document number; a null code turns into an empty string, which leaves
        // the trailing blank in the expected text.
        out << row.at(0).toString() + QLatin1Char(' ') + row.at(codeColumn).toString();
        return true;
    });
    return out;
}

} // namespace

class tst_RecordQuery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void golden_data();
    void golden();
    void readsAsNumber_data();
    void readsAsNumber();
    void runsOnTheDateIndex();
    void window();

private:
    std::unique_ptr<test::SharedDataFile> m_file;
};

void tst_RecordQuery::initTestCase()
{
    test::useScriptedBoxes();
    m_file = std::make_unique<test::SharedDataFile>();
    test::loadRows(m_file->db(), Case);
    // Added before OperatorListRs is opened below, which picks the operators out of Users;
    // window() looks for this name in the person box.
    m_file->db().execute(QStringLiteral("INSERT INTO \"Users\"(\"编号\", \"姓名\", \"是操作员\") VALUES ('9', '张三', 1)"));
    auto& s = data::Shared();
    dao::Database& db = *s.MainDatabase;
    s.StoreRoomRs = db.openRecordset(QStringLiteral("库房资料"), dao::RecordsetType::Snapshot);
    s.SupplierRs = db.openRecordset(QStringLiteral("供货单位"), dao::RecordsetType::Table);
    s.CustomerRs = db.openRecordset(QStringLiteral("分销客户"), dao::RecordsetType::Table);
    s.OperatorListRs = db.openRecordset(QStringLiteral("SELECT * FROM \"Users\" WHERE \"是操作员\" <> 0"),
                                        dao::RecordsetType::Snapshot);
}

void tst_RecordQuery::cleanupTestCase()
{
    // window() fixes the clock; resetting it here works even when that test stops at a failed
    // check.
    rt::ResetNow();
    if (auto* v = lists::fPView::loaded())
        delete v;
    m_file.reset();
}

void tst_RecordQuery::golden_data()
{
    QTest::addColumn<QJsonObject>("c");
    const QJsonObject cases = test::readJson(test::reportFixture(Case, QStringLiteral("cases.json"))).object();
    for (const QJsonValue& v : cases.value(QStringLiteral("cases")).toArray())
        QTest::newRow(qPrintable(v[QStringLiteral("name")].toString())) << v.toObject();
}

void tst_RecordQuery::golden()
{
    QFETCH(QJsonObject, c);
    const bool sales = c.value(QStringLiteral("kind")).toString() == QStringLiteral("sales");
    // One builder serves both kinds; the kind passed in settles the title and the number of header
    // columns used below.
    const RecordQueryKind& kind = sales ? SalesRecords() : PurchaseRecords();
    RecordQueryInput in;
    in.start = minute(c.value(QStringLiteral("start")));
    in.end = minute(c.value(QStringLiteral("end")));
    in.drug = c.value(QStringLiteral("drug")).toString();
    in.partner = c.value(QStringLiteral("partner")).toString();
    in.person = c.value(QStringLiteral("person")).toString();
    in.room = c.value(QStringLiteral("room")).toString();
    in.orderBy = c.value(QStringLiteral("orderBy")).toString();
    const BuiltQuery q = BuildRecordQuery(kind, in);
    QCOMPARE(q.title, sales ? QStringLiteral("药品销售记录") : QStringLiteral("药品入库记录"));
    // Blank input is skipped, because every string contains the empty one. Anything else that was
    // typed must reach the engine through q.values, which keeps a quote in it from ending a
    // literal in the statement.
    for (const QString& typed : {in.drug, in.partner, in.person, in.room})
        QVERIFY2(typed.trimmed().isEmpty() || !q.sql.contains(typed.trimmed()), "typed text is bound, never written");
    // The header columns come first in each row, so their number is the index of the first line
    // column, the drug code. With five header columns, for example, the code would be at index 5.
    QCOMPARE(rowsOf(m_file->db(), q, int(kind.headerColumns.size())), test::texts(c.value(QStringLiteral("rows"))));
}

// The whole text must be a number: 10% fails at its last character, blanks around 0101 are
// ignored, and full-width digits do not count as digits.
void tst_RecordQuery::readsAsNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("number");
    QTest::newRow("code") << "0101" << true;
    QTest::newRow("blanks") << " 0101 " << true;
    QTest::newRow("decimal") << "1.5" << true;
    QTest::newRow("name") << "阿莫" << false;
    QTest::newRow("digits then text") << "10%" << false;
    QTest::newRow("full-width digits") << "０１" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_RecordQuery::readsAsNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, number);
    QCOMPARE(ReadsAsNumber(text), number);
}

void tst_RecordQuery::runsOnTheDateIndex()
{
    // Addresses are listed because an initializer list of the objects themselves would copy them.
    for (const RecordQueryKind* kind : {&PurchaseRecords(), &SalesRecords()}) {
        RecordQueryInput in;
        in.start = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
        in.end = QDateTime(QDate(2026, 12, 31), QTime(23, 59));
        in.drug = QStringLiteral("阿莫");
        const BuiltQuery q = BuildRecordQuery(*kind, in);
        QStringList plan;
        m_file->db().forEachRow(QStringLiteral("EXPLAIN QUERY PLAN ") + q.sql, q.values, [&](const QVariantList& row) {
            plan << row.last().toString();
            return true;
        });
        const QString text = plan.join(u'\n');
        // The range is open at its end: the bound for 日期< lies past the end minute, so that a
        // document at 23:59:30 still belongs to an end of 23:59.
        QVERIFY2(text.contains(QStringLiteral("(日期>? AND 日期<?)")), qPrintable(text));
        // A TEMP B-TREE would mean a separate sort; without one the rows come out in index order.
        QVERIFY2(!text.contains(QStringLiteral("TEMP B-TREE")), qPrintable(text));
    }
}

void tst_RecordQuery::window()
{
    // The 40 seconds show that the window works in whole minutes: the end reads 10:30, and the
    // start is midnight of the same day.
    rt::SetNowForTesting(QDateTime(QDate(2026, 3, 9), QTime(10, 30, 40)));
    RecordQueryWindow* w = fCHKCJiLu();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->windowTitle(), QStringLiteral("药品购进入库查询"));
    QCOMPARE(w->cmdFind->text(), QStringLiteral("执行入库查询"));
    QCOMPARE(w->cboGYS->itemText(0), QStringLiteral("所有供货商"));
    // The apostrophe makes this supplier a test of quoting when it is picked further down.
    QCOMPARE(w->cboGYS->itemText(2), QStringLiteral("2—O'Neil药业"));
    QCOMPARE(w->cboCaiGou->itemText(0), QStringLiteral("所有操作员"));
    // Above 0 rules out both a missing name, which gives -1, and the 所有操作员 entry at 0.
    QVERIFY(w->cboCaiGou->findText(QStringLiteral("张三")) > 0);
    QCOMPARE(w->cboKF->itemText(2), QStringLiteral("02—药库"));
    QCOMPARE(w->cboOrderBy->currentIndex(), -1);
    QCOMPARE(w->dtpTimeStart->dateTime(), QDateTime(QDate(2026, 3, 9), QTime(0, 0)));
    QCOMPARE(w->dtpEnd->dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")), QStringLiteral("2026-03-09 10:30"));

    // As it opens: today's documents up to the current minute, 10:30:59 included.
    QTest::mouseClick(w->cmdFind, Qt::LeftButton);
    lists::fPView* view = lists::fPView::loaded();
    QVERIFY(view);
    QCOMPARE(view->title(), QStringLiteral("药品入库记录"));
    QCOMPARE(view->Lvw->topLevelItemCount(), 3);

    // A partner picked from the list is compared by name.
    w->cboGYS->setCurrentIndex(2);
    QTest::mouseClick(w->cmdFind, Qt::LeftButton);
    // Running the query strips the code from the picked entry, leaving the name that the documents
    // are stored with.
    QCOMPARE(w->cboGYS->currentText(), QStringLiteral("O'Neil药业"));
    QCOMPARE(view->Lvw->topLevelItemCount(), 1);
    w->grab().save(qz::test::shotPath(QStringLiteral("fCHKCJiLu.png")));

    test::clearAlerts();
    w->cboYiaoPing->setEditText(QStringLiteral("指定药品"));
    // Sent directly to the box, so the message does not depend on the window really losing focus.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(w->cboYiaoPing, &out);
    QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("请输入指定药品的编号或名称！")});
    w->close();

    RecordQueryWindow* s = fCHKCSaleJiLu();
    QVERIFY(s != w);
    QCOMPARE(s->windowTitle(), QStringLiteral("药品销售查询"));
    QCOMPARE(s->cboGYS->itemText(0), QStringLiteral("所有客户"));
    QCOMPARE(s->cboGYS->itemText(1), QStringLiteral("1—客户甲"));
    QCOMPARE(s->cboOrderBy->count(), 6);
    QTest::mouseClick(s->cmdFind, Qt::LeftButton);
    // The pointer taken after the stock-in query is used again: both windows show their rows in
    // the one fPView, so the sales result replaces the earlier one.
    QCOMPARE(view->title(), QStringLiteral("药品销售记录"));
    QCOMPARE(view->Lvw->topLevelItemCount(), 3); // XS1's two lines and XS2 without lines
    QCOMPARE(fCHKCSaleJiLu(), s); // one window each
    s->close();
}

QTEST_MAIN(tst_RecordQuery)
#include "tst_recordquery.moc"
