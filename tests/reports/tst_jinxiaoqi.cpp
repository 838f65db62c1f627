// 近效期药品: the days table as a golden case (the rows each days text lists, from a stock
// table with batches either side of every limit), its plan on the 效期 index, and the window
// driven offscreen.

#include "reports/fCHKcJinXiaoQi.h"
#include "reports/goldenrows.h"
#include "support/testhelpers.h"

#include "data/shareddata.h"
#include "lists/fPView.h"
#include "platform/dao/engineerror.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/overflowerror.h"
#include "support/shots.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using namespace qz;
using namespace qz::reports;

namespace {

// Names the fixture folder; both the table rows and cases.json are read from it.
const QString Case = QStringLiteral("nearexpiry-days");

// Reduces each row to column 10, the batch number, in result order; the callback returns true to
// go on to the next row.
QStringList batchesOf(dao::Database& db, const BuiltQuery& q)
{
    QStringList out;
    db.forEachRow(q.sql, q.values, [&](const QVariantList& row) {
        out << row.at(10).toString(); // 批号
        return true;
    });
    return out;
}

} // namespace

class tst_JinXiaoQi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void daysTable_data();
    void daysTable();
    void runsOnTheExpiryIndex();
    void window();

private:
    std::unique_ptr<test::SharedDataFile> m_file;
    QDate m_today;
};

void tst_JinXiaoQi::initTestCase()
{
    test::useScriptedBoxes();
    m_file = std::make_unique<test::SharedDataFile>();
    test::loadRows(m_file->db(), Case);
    const QJsonObject cases = test::readJson(test::reportFixture(Case, QStringLiteral("cases.json"))).object();
    // Today comes from the fixture too, so the dates in the stock rows and the expected rows stay
    // in step whenever the test is run.
    m_today = QDate::fromString(cases.value(QStringLiteral("today")).toString(), Qt::ISODate);
    rt::SetTodayForTesting(m_today);
    auto& s = data::Shared();
    // Opened after loadRows(), so the window's room box is filled from the fixture's rooms.
    s.StoreRoomRs = s.MainDatabase->openRecordset(QStringLiteral("库房资料"), dao::RecordsetType::Snapshot);
}

void tst_JinXiaoQi::cleanupTestCase()
{
    rt::ResetToday();
    if (auto* v = lists::fPView::loaded())
        delete v;
    m_file.reset();
}

void tst_JinXiaoQi::daysTable_data()
{
    QTest::addColumn<QJsonObject>("c");
    const QJsonObject cases = test::readJson(test::reportFixture(Case, QStringLiteral("cases.json"))).object();
    for (const QJsonValue& v : cases.value(QStringLiteral("cases")).toArray())
        QTest::newRow(qPrintable(v[QStringLiteral("name")].toString())) << v.toObject();
}

void tst_JinXiaoQi::daysTable()
{
    QFETCH(QJsonObject, c);
    const NearExpiryInput input{c.value(QStringLiteral("days")).toString(), c.value(QStringLiteral("expired")).toBool(),
                                c.value(QStringLiteral("room")).toString(), c.value(QStringLiteral("drug")).toString()};
    // A case has one of three outcomes: error expects an exception, focus expects no query at all,
    // and the rest expect rows. The first two return early because there is no query to run.
    if (c.value(QStringLiteral("error")).toBool()) {
        QVERIFY_THROWS_EXCEPTION(rt::OverflowError, BuildNearExpiryQuery(input, m_today));
        return;
    }
    const auto q = BuildNearExpiryQuery(input, m_today);
    if (c.value(QStringLiteral("focus")).toBool()) {
        QVERIFY(!q);
        return;
    }
    QVERIFY(q);
    if (c.contains(QStringLiteral("title")))
        QCOMPARE(q->title, c.value(QStringLiteral("title")).toString());
    // Runs the built query on the fixture's stock; the lists are compared in order, so the sorting
    // is checked as well.
    QCOMPARE(batchesOf(m_file->db(), *q), test::texts(c.value(QStringLiteral("rows"))));
}

void tst_JinXiaoQi::runsOnTheExpiryIndex()
{
    // The plainest case, 30 days with neither room nor drug, leaves the expiry date as the
    // condition that has to select the rows.
    const auto q = BuildNearExpiryQuery({QStringLiteral("30"), false, QString(), QString()}, m_today);
    QStringList plan;
    m_file->db().forEachRow(QStringLiteral("EXPLAIN QUERY PLAN ") + q->sql, q->values, [&](const QVariantList& row) {
        plan << row.last().toString();
        return true;
    });
    const QString text = plan.join(u'\n');
    // SQLite describes each step in the last column of the plan. A step has to name the index on
    // 效期, and a TEMP B-TREE would mean that the rows are sorted separately instead of being read
    // in index order.
    QVERIFY2(text.contains(QStringLiteral("效期")) && text.contains(QStringLiteral("INDEX")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("TEMP B-TREE")), qPrintable(text));
}

void tst_JinXiaoQi::window()
{
    auto* w = new fCHKcJinXiaoQi;
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->windowTitle(), QStringLiteral("近效期药品"));
    QCOMPARE(w->cboKF->itemText(0), QStringLiteral("所有库房"));
    QCOMPARE(w->cboKF->itemText(1), QStringLiteral("01—药房"));
    QVERIFY(w->cboKF->currentText().isEmpty());

    // Nothing typed: nothing is listed.
    QTest::mouseClick(w->cmdOk, Qt::LeftButton);
    QVERIFY(!lists::fPView::loaded() || !lists::fPView::loaded()->isVisible());

    // A room picked from the list is used by its code.
    w->txtTian->setText(QStringLiteral("30天"));
    // Entry 0 stands for all rooms and entry 1 is room 01, so 2 is the second room. Its text is
    // cut down to the bare code 02 by the time the query has run.
    w->cboKF->setCurrentIndex(2);
    QTest::mouseClick(w->cmdOk, Qt::LeftButton);
    QCOMPARE(w->cboKF->currentText(), QStringLiteral("02"));
    lists::fPView* view = lists::fPView::loaded();
    QVERIFY(view);
    QCOMPARE(view->title(), QStringLiteral("距效期还有30天药品"));
    QCOMPARE(view->Lvw->topLevelItemCount(), 1);

    // 过期药品 sets the days to 0 and locks them; clearing it keeps the 0.
    QTest::mouseClick(w->cekGeQi, Qt::LeftButton);
    QCOMPARE(w->txtTian->text(), QStringLiteral("0"));
    QVERIFY(!w->txtTian->isEnabled());
    // With the room box emptied, the query covers all rooms again.
    w->cboKF->setEditText(QString());
    QTest::mouseClick(w->cmdOk, Qt::LeftButton);
    QCOMPARE(view->title(), QStringLiteral("超出有效期药品"));
    QCOMPARE(view->Lvw->topLevelItemCount(), 3);
    w->grab().save(qz::test::shotPath(QStringLiteral("fCHKcJinXiaoQi.png")));
    QTest::mouseClick(w->cekGeQi, Qt::LeftButton);
    QVERIFY(w->txtTian->isEnabled());
    QCOMPARE(w->txtTian->text(), QStringLiteral("0"));

    // A limit beyond the calendar is reported; the list keeps what it showed.
    test::clearAlerts();
    // Reads as a number, a thousand million days or some 2.7 million years, so it is the date
    // arithmetic that fails and not the reading of the text.
    w->txtTian->setText(QStringLiteral("1e9"));
    QTest::mouseClick(w->cmdOk, Qt::LeftButton);
    QCOMPARE(test::alertTexts().size(), 1);
    QVERIFY2(test::alertTexts().first().startsWith(QStringLiteral("错误号：")), qPrintable(test::alertTexts().first()));
    QCOMPARE(view->title(), QStringLiteral("超出有效期药品"));

    // "指定药品" left in the drug box is refused when the box is left.
    test::clearAlerts();
    w->cboYiaoPing->setEditText(QStringLiteral("指定药品"));
    // The event is sent by hand, so the check does not depend on which widget has the focus
    // offscreen.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(w->cboYiaoPing, &out);
    QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("请输入指定药品的编号或名称！")});
    delete w;
}

QTEST_MAIN(tst_JinXiaoQi)
#include "tst_jinxiaoqi.moc"
