// Finding a document by number in a window's list, the navigator's position caption, and the
// navigator's buttons over a real document list.
#include "alerts/AlertRecord.h"
#include "alerts/AlertState.h"
#include "widgets/documentlookup.h"
#include "data/passwords.h"
#include "data/shareddata.h"
#include "platform/dao/recordset.h"
#include "platform/dao/workspace.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/messageboxscript.h"
#include "support/testhelpers.h"
#include "support/testhome.h"

#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using namespace qz;
using alerts::AlertRecord;

namespace {

// Seven stock-in documents, the list ordered by date as the window loads it.
struct ListFixture : test::SharedDataFile {
    std::unique_ptr<dao::Recordset> list;
    // Document i is dated March i, so in the date-ordered list it stands at zero-based position i
    // - 1. The generated numbers keep one width only for a single-digit i, and a count above 31
    // would yield invalid dates; 0 gives an empty list.
    explicit ListFixture(int documents = 7)
    {
        auto& s = data::Shared();
        for (int i = 1; i <= documents; ++i) {
            // The fifth number carries a single quote, so that a lookup has to cope with one
            // inside the value it compares; the third, by contrast, is RK260309003.
            const QString number = i == 5 ? QStringLiteral("RK'005") : QStringLiteral("RK26030900%1").arg(i);
            s.MainDatabase->execute(QStringLiteral("INSERT INTO \"入库资料\" (\"单号\", \"日期\", \"库房\") VALUES (?, ?, '01')"),
                                    {number, QDate(2026, 3, i)});
        }
        list = s.MainDatabase->openRecordset(QStringLiteral("SELECT * FROM \"入库资料\" ORDER BY \"日期\""),
                                             dao::RecordsetType::Dynaset);
    }
    ~ListFixture() { list.reset(); }
};

class StandInWindow : public widgets::DocumentBrowser {
public:
    ui::DataControl Dta;
    bool editing = false;
    QList<bool> splashes; // bEdit as each DoSplash saw it
    QString shown;        // 单号 under the cursor at the last DoSplash

    ui::DataControl& dataControl() override { return Dta; }
    bool& bEdit() override { return editing; }
    void DoSplash() override
    {
        // The flag is copied at the moment of the call, so a search that raised bEdit and lowered
        // it only after DoSplash would show up as true here.
        splashes.append(editing);
        dao::Recordset* rs = Dta.recordset();
        shown = rs && !rs->eof() && !rs->bof() ? rs->field(QStringLiteral("单号")).toString() : QString();
    }
};

using test::alertTexts;

} // namespace

class tst_DocumentLookup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void findDocument_data();
    void findDocument();
    void findInEmptyListReportsNoCurrentRecord();
    void dataCaption_data();
    void dataCaption();
    void navigatorButtonsMoveAndStayInside();
};

void tst_DocumentLookup::initTestCase()
{
    ui::MessageBoxScript::setNonBlocking(true);
}

void tst_DocumentLookup::init()
{
    test::clearAlerts();
}

void tst_DocumentLookup::findDocument_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("typed"); // the input box's answer; null: no box expected
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("shownAfter"); // empty: DoSplash not called
    QTest::addColumn<QString>("alert");
    QTest::addColumn<QString>("caption");

    // A null string, which is not the same as the empty literal: in the typed column null means no
    // input box may appear, while "" means one appears and is answered with nothing.
    const QString none;
    QTest::newRow("empty answer") << none << QStringLiteral("") << false << none << none << QStringLiteral("状态");
    // The search has to leave the cursor on the third document and redraw it, so shownAfter is the
    // number that was current before.
    QTest::newRow("missing number") << QStringLiteral("RK999") << none << false << QStringLiteral("RK260309003")
                                    << QStringLiteral("没有找到单据 'RK999' ！") << QStringLiteral("状态");
    QTest::newRow("found") << QStringLiteral("RK260309006") << none << true << QStringLiteral("RK260309006") << none
                           << QStringLiteral("已找到'RK260309006'");
    // The stored number is in capitals, so the comparison must ignore case; the caption repeats
    // the number as typed.
    QTest::newRow("asked and found") << none << QStringLiteral("rk260309001") << true << QStringLiteral("RK260309001") << none
                                     << QStringLiteral("已找到'rk260309001'");
    QTest::newRow("quote matched literally") << QStringLiteral("RK'005") << none << true << QStringLiteral("RK'005") << none
                                             << QStringLiteral("已找到'RK'005'");
}

void tst_DocumentLookup::findDocument()
{
    QFETCH(QString, number);
    QFETCH(QString, typed);
    QFETCH(bool, found);
    QFETCH(QString, shownAfter);
    QFETCH(QString, alert);
    QFETCH(QString, caption);
    ListFixture f;
    f.list->moveFirst();
    // move counts from the current row, so moveFirst comes first: position 0 plus 2 is
    // RK260309003.
    f.list->move(2); // the window shows the third document
    StandInWindow window;
    window.Dta.setRecordset(f.list.get());
    window.Dta.setCaption(QStringLiteral("状态"));
    ui::MessageBoxScript script;
    // isNull and not isEmpty, or the row with an empty answer would leave the box without a
    // scripted reply.
    if (!typed.isNull())
        script.answerInput(typed);

    QCOMPARE(widgets::FindDocument(window, number), found);

    QCOMPARE(script.shown().size(), typed.isNull() ? 0 : 1);
    if (!typed.isNull()) {
        QCOMPARE(script.shown().first().kind, ui::ShownBox::Input);
        QCOMPARE(script.shown().first().text, QStringLiteral("输入要查找的单号:"));
    }
    QCOMPARE(alertTexts(), alert.isEmpty() ? QStringList() : QStringList{alert});
    QCOMPARE(window.Dta.caption(), caption);
    QVERIFY(!window.editing);
    // Without a redraw the cursor must not have moved either, so the list still stands on the
    // third document.
    if (shownAfter.isEmpty()) {
        QVERIFY(window.splashes.isEmpty());
        QCOMPARE(f.list->field(QStringLiteral("单号")).toString(), QStringLiteral("RK260309003"));
    } else {
        QCOMPARE(window.splashes, QList<bool>{false});
        QCOMPARE(window.shown, shownAfter);
    }
}

void tst_DocumentLookup::findInEmptyListReportsNoCurrentRecord()
{
    ListFixture f(0);
    StandInWindow window;
    window.Dta.setRecordset(f.list.get());
    // 3021 is DAO's error for having no current record. It has to end as an alert and a false
    // result instead of reaching the caller, and bEdit must be down afterwards.
    QVERIFY(!widgets::FindDocument(window, QStringLiteral("RK260309001")));
    QVERIFY(!window.editing);
    QCOMPARE(alertTexts(), QStringList{QStringLiteral("错误号：3021\n没有当前记录!")});
}

void tst_DocumentLookup::dataCaption_data()
{
    QTest::addColumn<int>("documents");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    // Positions count from 0 and the caption from 1, so position 2 of 7 reads 3/7. A text goes
    // between the slash and the total, and over an empty list it stands alone.
    QTest::newRow("third of seven") << 7 << 2 << QString() << QStringLiteral("3/7");
    QTest::newRow("after a query") << 7 << 4 << QStringLiteral("查询结果:") << QStringLiteral("5/查询结果:7");
    QTest::newRow("empty query result") << 0 << -1 << QStringLiteral("查询结果:") << QStringLiteral("查询结果:");
    QTest::newRow("empty list") << 0 << -1 << QString() << QString();
}

void tst_DocumentLookup::dataCaption()
{
    QFETCH(int, documents);
    QFETCH(int, position);
    QFETCH(QString, text);
    QFETCH(QString, caption);
    ListFixture f(documents);
    if (position >= 0)
        f.list->setAbsolutePosition(position);
    ui::DataControl dta;
    // An old caption is there so that the last row, which expects an empty one, proves that
    // SetDataCaption clears it.
    dta.setCaption(QStringLiteral("旧"));
    dta.setRecordset(f.list.get());
    widgets::SetDataCaption(dta, text);
    QCOMPARE(dta.caption(), caption);
}

void tst_DocumentLookup::navigatorButtonsMoveAndStayInside()
{
    ListFixture f(3);
    f.list->moveFirst();
    ui::DataControl dta;
    // The spy is connected before setRecordset, whose own reposition is the first of the count.
    QSignalSpy moved(&dta, &ui::DataControl::reposition);
    dta.setRecordset(f.list.get());
    QCOMPARE(moved.count(), 1);
    dta.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dta));
    auto click = [&](const char* name) {
        auto* button = dta.findChild<QToolButton*>(QLatin1String(name));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    };
    click("previous"); // on the first row it stays there
    QCOMPARE(f.list->absolutePosition(), 0);
    click("next");
    QCOMPARE(f.list->absolutePosition(), 1);
    click("last");
    QCOMPARE(f.list->absolutePosition(), 2);
    click("next"); // on the last row it stays there
    QCOMPARE(f.list->absolutePosition(), 2);
    QVERIFY(!f.list->eof());
    click("first");
    QCOMPARE(f.list->absolutePosition(), 0);
    // One signal from setRecordset and one for each of the five clicks, including the two that
    // left the cursor where it was.
    QCOMPARE(moved.count(), 6);

    // Over an empty list the buttons do nothing and raise nothing.
    ListFixture empty(0);
    dta.setRecordset(empty.list.get());
    // Drops whatever setRecordset emitted, so the count below belongs to the clicks.
    moved.clear();
    click("next");
    click("last");
    QCOMPARE(moved.count(), 0);
    QVERIFY(empty.list->eof());
}

QTEST_MAIN(tst_DocumentLookup)
#include "tst_documentlookup.moc"
