// The maintenance window driven as the operator drives it: pick a day, press 清除, answer both
// questions (the backup window comes up between them and is closed), then read the data file,
// the status texts, the alerts and the boxes. 压缩 through its hook.

#include "alerts/AlertRecord.h"
#include "data/documentkinds.h"
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "exchange/fSysCls.h"
#include "exchange/sBeiFen.h"
#include "platform/dao/database.h"
#include "platform/os/computername.h"
#include "platform/ui/messageboxscript.h"
#include "support/standinframe.h"
#include "support/testhelpers.h"
#include "whenshown.h"
#include "support/shots.h"

#include <QApplication>
#include <QDateEdit>
#include <QPushButton>
#include <QTest>

using namespace qz;
using exchange::fSysCls;
using test::WhenShown;
using ui::Answer;

namespace {

const QDate Bound(2025, 1, 1);

class FrameStandIn : public test::StandInFrame {
public:
    void setStatusPanel(const QString& text) override { status << text; }
    QStringList status;
};

void addDocument(dao::Database& db, const data::DocumentKindInfo& kind, const QString& number, const QDateTime& at)
{
    db.execute(QStringLiteral("INSERT INTO \"%1\" (\"单号\", \"日期\") VALUES (?, ?)").arg(kind.headerTable), {number, at});
    db.execute(QStringLiteral("INSERT INTO \"%1\" (\"单号\", \"Dindex\", \"编号\") VALUES (?, 1, 'D1')").arg(kind.lineTable),
               {number});
}

// Every kind: one document at 23:59:59 the day before the bound, one at 00:00:00 on it.
void fill(dao::Database& db)
{
    db.execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\") VALUES ('D1', '阿莫西林')"));
    db.execute(QStringLiteral("INSERT INTO \"供货单位\" (\"编号\", \"名称\", \"发生金额\") VALUES ('001', '甲药业', 500)"));
    db.execute(QStringLiteral("INSERT INTO \"分销客户\" (\"编号\", \"名称\", \"发生金额\") VALUES ('001', '丙药房', 70)"));
    for (const data::DocumentKindInfo& kind : data::DocumentKinds()) {
        addDocument(db, kind, kind.prefix + QStringLiteral("-BEFORE"), QDateTime(Bound.addDays(-1), QTime(23, 59, 59)));
        addDocument(db, kind, kind.prefix + QStringLiteral("-ON"), QDateTime(Bound, QTime(0, 0)));
    }
}

int documents(dao::Database& db)
{
    int n = 0;
    for (const data::DocumentKindInfo& kind : data::DocumentKinds())
        n += db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(kind.headerTable)).toInt();
    return n;
}

double supplierAmount(dao::Database& db)
{
    return db.scalar(QStringLiteral("SELECT \"发生金额\" FROM \"供货单位\"")).toDouble();
}

} // namespace

class TestFSysCls : public QObject {
    Q_OBJECT

    test::ToastCloser m_toasts; // toasts raised over a modal window close at once
    std::unique_ptr<test::SharedDataFile> m_file;
    FrameStandIn m_frame;

    // Presses 清除 with the picker on Bound; the backup window, when it comes, is closed by 取消.
    // Returns how many backup windows came up and the open-window count while one was open.
    std::pair<int, int> clear(fSysCls& w)
    {
        int countDuring = -1;
        WhenShown<exchange::sBeiFen> backup([&](exchange::sBeiFen* b) {
            QCOMPARE(b->windowTitle(), QStringLiteral("数据备份"));
            countDuring = data::session().OpenWindowCount;
            QTest::mouseClick(b->CmdCanCel, Qt::LeftButton);
        });
        w.DTPicker1->setDate(Bound);
        QTest::mouseClick(w.OKButton, Qt::LeftButton);
        return {backup.seen, countDuring};
    }

private slots:
    void initTestCase() { test::useScriptedBoxes(); }

    void init()
    {
        test::resetSession();
        m_file = std::make_unique<test::SharedDataFile>();
        data::session().DataFilePath = m_file->path();
        data::session().CurrentOperator = QStringLiteral("admin");
        fill(m_file->db());
        m_frame.status.clear();
        data::SetMainFrame(&m_frame);
        test::clearAlerts();
        fSysCls::compaction = nullptr;
    }

    void cleanup()
    {
        data::SetMainFrame(nullptr);
        fSysCls::compaction = nullptr;
        m_file.reset();
    }

    void opensOnTheFirstOfTheMonth()
    {
        fSysCls w;
        const QDate today = QDate::currentDate();
        QCOMPARE(w.DTPicker1->date(), QDate(today.year(), today.month(), 1));
        QCOMPARE(w.windowTitle(), QStringLiteral("数据维护"));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.grab().save(qz::test::shotPath(QStringLiteral("qz-fsyscls.png"))));
    }

    // Both questions, the backup window between them, the status texts kind by kind, "就绪",
    // the documents before the day gone and the suppliers' amounts reset.
    void clearsBeforeTheDay()
    {
        ui::MessageBoxScript boxes;
        boxes.answer(Answer::Yes).answer(Answer::Yes);
        fSysCls w;
        const auto [backups, countDuring] = clear(w);
        QCOMPARE(backups, 1);
        QCOMPARE(countDuring, 1); // the backup window counts itself while it is open
        QCOMPARE(data::session().OpenWindowCount, 0);

        QCOMPARE(boxes.shown().size(), 2);
        QCOMPARE(boxes.shown()[0].text, QStringLiteral("清理数据前请备份数据。是否真的清理 2025-01-01之前的数据？"));
        QCOMPARE(boxes.shown()[0].icon, ui::Exclamation);
        QCOMPARE(boxes.shown()[0].defaultAnswer, Answer::No);
        QCOMPARE(boxes.shown()[1].text,
                 QStringLiteral("清理数据后2025-01-01之前的单据将清除,请按下 '是'或 '或' 确定或取消清理"));
        QCOMPARE(boxes.shown()[1].icon, ui::Question);
        QCOMPARE(boxes.shown()[1].defaultAnswer, Answer::No);

        QCOMPARE(m_frame.status.size(), 9);
        QCOMPARE(m_frame.status.first(), QStringLiteral("正在清理采购计划数据..."));
        QCOMPARE(m_frame.status.last(), QStringLiteral("就绪"));
        QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("成功清理数据!")});
        QCOMPARE(alerts::AlertRecord::entries().last().sound, 103);

        dao::Database& db = m_file->db();
        QCOMPARE(documents(db), 8);
        for (const data::DocumentKindInfo& kind : data::DocumentKinds())
            QCOMPARE(db.scalar(QStringLiteral("SELECT \"单号\" FROM \"%1\"").arg(kind.lineTable)).toString(),
                     kind.prefix + QStringLiteral("-ON"));
        QCOMPARE(supplierAmount(db), 0.0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT \"发生金额\" FROM \"分销客户\"")).toDouble(), 70.0);
    }

    // No to either question ends the command; the backup window comes only after a Yes.
    void noEndsIt_data()
    {
        QTest::addColumn<QList<Answer>>("answers");
        QTest::addColumn<int>("backups");
        QTest::newRow("no to the first") << QList<Answer>{Answer::No} << 0;
        QTest::newRow("no to the second") << QList<Answer>{Answer::Yes, Answer::No} << 1;
    }
    void noEndsIt()
    {
        QFETCH(QList<Answer>, answers);
        QFETCH(int, backups);
        ui::MessageBoxScript boxes;
        for (Answer a : answers)
            boxes.answer(a);
        fSysCls w;
        QCOMPARE(clear(w).first, backups);
        QCOMPARE(boxes.shown().size(), answers.size());
        QCOMPARE(documents(m_file->db()), 16);
        QCOMPARE(supplierAmount(m_file->db()), 500.0);
        QVERIFY(test::alertTexts().isEmpty());
    }

    // A data window still open: both questions and the backup window first, then the refusal.
    void refusedWhileDataWindowsAreOpen()
    {
        data::session().OpenWindowCount = 1;
        ui::MessageBoxScript boxes;
        boxes.answer(Answer::Yes).answer(Answer::Yes);
        fSysCls w;
        const auto [backups, countDuring] = clear(w);
        QCOMPARE(backups, 1);
        QCOMPARE(countDuring, 2);
        QCOMPARE(boxes.shown().size(), 2);
        QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("请关闭打开的窗口!")});
        QCOMPARE(alerts::AlertRecord::entries().last().sound, 102);
        QCOMPARE(documents(m_file->db()), 16);
        QVERIFY(m_frame.status.isEmpty());
    }

    // Another computer's seat online: the compaction's refusal, nothing deleted.
    void refusedWhileAnotherComputerIsOnline()
    {
        m_file->db().execute(QStringLiteral("INSERT INTO \"NetUser\" (\"UserName\", \"Time\", \"Computer\") VALUES (?, ?, ?)"),
                             {QStringLiteral("张三"), QDateTime::currentDateTime(), os::ComputerName() + QStringLiteral("-OTHER")});
        ui::MessageBoxScript boxes;
        boxes.answer(Answer::Yes).answer(Answer::Yes);
        fSysCls w;
        clear(w);
        QCOMPARE(test::alertTexts().size(), 1);
        QVERIFY2(test::alertTexts().first().startsWith(QStringLiteral("其他计算机上的操作员正在使用系统：张三")),
                 qPrintable(test::alertTexts().first()));
        QCOMPARE(documents(m_file->db()), 16);
        QCOMPARE(supplierAmount(m_file->db()), 500.0);
    }

    // A failure at a later kind: the engine's error told, every kind as it was.
    void failureChangesNothing()
    {
        m_file->db().execute(QStringLiteral("CREATE TRIGGER keep_returns BEFORE DELETE ON \"库存退货\" "
                                            "BEGIN SELECT RAISE(ABORT, '退货单不能删除'); END"));
        ui::MessageBoxScript boxes;
        boxes.answer(Answer::Yes).answer(Answer::Yes);
        fSysCls w;
        clear(w);
        QCOMPARE(test::alertTexts().size(), 1);
        QVERIFY2(test::alertTexts().first().startsWith(QStringLiteral("错误号：")), qPrintable(test::alertTexts().first()));
        QCOMPARE(documents(m_file->db()), 16);
        QCOMPARE(supplierAmount(m_file->db()), 500.0);
        QCOMPARE(m_frame.status.last(), QStringLiteral("就绪"));
        QCOMPARE(m_file->db().transactionLevel(), 0);
    }

    // 压缩: refused while data windows are open (the program stops after it); otherwise the
    // window closes and the compaction runs once it has gone.
    void compaction()
    {
        int runs = 0;
        bool windowGone = false;
        fSysCls::compaction = [&] {
            ++runs;
            windowGone = true;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<fSysCls*>(w))
                    windowGone = false;
        };

        data::session().OpenWindowCount = 1;
        {
            fSysCls w;
            QTest::mouseClick(w.cmdComp, Qt::LeftButton);
            QCOMPARE(runs, 0);
            QVERIFY(!w.compactionChosen());
            QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("请关闭打开的窗口!")});
        }

        data::session().OpenWindowCount = 0;
        WhenShown<fSysCls> press([](fSysCls* w) { QTest::mouseClick(w->cmdComp, Qt::LeftButton); });
        fSysCls::ShowModal();
        QCOMPARE(press.seen, 1);
        QCOMPARE(runs, 1);
        QVERIFY(windowGone);
    }
};

QTEST_MAIN(TestFSysCls)
#include "tst_fsyscls.moc"
