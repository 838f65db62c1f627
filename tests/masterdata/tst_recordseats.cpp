// A record window editing a row while another seat (a real second process on the same file)
// stores a sale or edits the same row: the window writes only what its user changed, over
// the values it began with, so the other seat's posting is never undone; a column both changed
// is refused with 3197 and the window stays editing.
#include "data/passwords.h"
#include "lists/fCHKc.h"
#include "masterdata/fZLKeHu.h"
#include "masterwalk.h"
#include "platform/dao/database.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/recordbinder.h"
#include "support/testhelpers.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

using namespace qz;

namespace {

const QString Batch = QStringLiteral("011010001B12");

void addFixture(dao::Database& db)
{
    db.execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\", \"整量单位\", \"散量单位\", \"整散比\", \"进价\", "
                              "\"售价\") VALUES ('1010001', '阿莫西林', '盒', '粒', 10, 2, 3)"));
    db.execute(QStringLiteral("INSERT INTO \"库房资料\" (\"编号\", \"名称\") VALUES ('01', '一库')"));
    db.execute(QStringLiteral("INSERT INTO \"分销客户\" (\"编号\", \"名称\", \"电话\", \"发生金额\") VALUES ('1', '客户甲', '111', 100)"));
    db.execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\", \"库房\", \"编号\", \"名称\", \"批号\", \"数量\", \"进价\", "
                              "\"单位\", \"备注\", \"进货日期\") VALUES (?, '01', '1010001', '阿莫西林', 'B1', 100, 2, '粒', '', ?)"),
               {Batch, QDate(2024, 3, 1)});
}

// The other seat: runs to its end; its stderr on failure.
QString otherSeat(const QString& path, const QStringList& args)
{
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/record_seat"), QStringList{path} + args);
    if (!p.waitForFinished(60000))
        return QStringLiteral("the other seat did not finish");
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("the other seat failed: ") + QString::fromUtf8(p.readAllStandardError());
    return {};
}

// A real click into the box, its text selected and replaced by typing, as a person edits it.
void retype(QWidget* box, const QString& text)
{
    QTest::mouseClick(box, Qt::LeftButton);
    QWidget* f = QApplication::focusWidget();
    QTest::keyClick(f, Qt::Key_A, Qt::ControlModifier);
    test::typeText(f, text);
}

QVariant value(dao::Database& db, const QString& sql)
{
    return db.scalar(sql);
}

} // namespace

class tst_RecordSeats : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::useScriptedBoxes(); }
    void init() { test::clearAlerts(); }

    void stockRemarkKeepsAnotherSeatsSale();
    void customerPhoneKeepsAnotherSeatsAmount();
    void sameColumnChangedByBothIsRefused_data();
    void sameColumnChangedByBothIsRefused();
};

void tst_RecordSeats::stockRemarkKeepsAnotherSeatsSale()
{
    test::SharedDataFile f;
    addFixture(f.db());
    lists::fCHKc w;
    QVERIFY(test::showActive(w));
    QCOMPARE(w.txtShuLiang->text(), QStringLiteral("100"));
    QTest::mouseClick(w.cmdEdit, Qt::LeftButton);
    retype(w.txtBeiZhu, QStringLiteral("ok"));
    const QString seat = otherSeat(f.path(), {QStringLiteral("sale"), QStringLiteral("10"), QStringLiteral("30")});
    QVERIFY2(seat.isEmpty(), qPrintable(seat));
    QTest::mouseClick(w.cmdEdit, Qt::LeftButton);

    QCOMPARE(w.mode(), lists::RecordWindow::Browse);
    QCOMPARE(test::alertTexts(), QStringList());
    QCOMPARE(value(f.db(), QStringLiteral("SELECT \"数量\" FROM \"FCKC\"")).toDouble(), 90.0);
    QCOMPARE(value(f.db(), QStringLiteral("SELECT \"备注\" FROM \"FCKC\"")).toString(), QStringLiteral("ok"));
    QCOMPARE(w.txtShuLiang->text(), QStringLiteral("90")); // the row reads back as stored
}

void tst_RecordSeats::customerPhoneKeepsAnotherSeatsAmount()
{
    test::SharedDataFile f;
    addFixture(f.db());
    masterdata::fZLKeHu w;
    QVERIFY(test::showActive(w));
    QTest::mouseClick(w.cmdEdit, Qt::LeftButton);
    QCOMPARE(w.mode(), lists::RecordWindow::Editing);
    retype(w.txtTel, QStringLiteral("0571-8888"));
    const QString seat = otherSeat(f.path(), {QStringLiteral("sale"), QStringLiteral("10"), QStringLiteral("30")});
    QVERIFY2(seat.isEmpty(), qPrintable(seat));
    QTest::mouseClick(w.cmdEdit, Qt::LeftButton);

    QCOMPARE(w.mode(), lists::RecordWindow::Browse);
    QCOMPARE(test::alertTexts(), QStringList());
    QCOMPARE(value(f.db(), QStringLiteral("SELECT \"发生金额\" FROM \"分销客户\"")).toDouble(), 130.0);
    QCOMPARE(value(f.db(), QStringLiteral("SELECT \"电话\" FROM \"分销客户\"")).toString(), QStringLiteral("0571-8888"));
}

void tst_RecordSeats::sameColumnChangedByBothIsRefused_data()
{
    QTest::addColumn<bool>("stockWindow");
    QTest::addColumn<QStringList>("otherEdit");
    QTest::addColumn<QString>("column");    // SELECT of the column both changed
    QTest::addColumn<QVariant>("stored");   // what the other seat stored, kept

    QTest::newRow("customer phone") << false
                                    << QStringList{"set", "分销客户", "1", "电话", "222"}
                                    << "SELECT \"电话\" FROM \"分销客户\"" << QVariant("222");
    QTest::newRow("customer amount typed over a sale")
        << false << QStringList{"sale", "10", "30"} << "SELECT \"发生金额\" FROM \"分销客户\"" << QVariant(130.0);
    QTest::newRow("batch remark") << true << QStringList{"set", "FCKC", "1010001", "备注", "seat2"}
                                  << "SELECT \"备注\" FROM \"FCKC\"" << QVariant("seat2");
    QTest::newRow("batch quantity typed over a sale")
        << true << QStringList{"sale", "10", "30"} << "SELECT \"数量\" FROM \"FCKC\"" << QVariant(90.0);
}

void tst_RecordSeats::sameColumnChangedByBothIsRefused()
{
    QFETCH(bool, stockWindow);
    QFETCH(QStringList, otherEdit);
    QFETCH(QString, column);
    QFETCH(QVariant, stored);
    test::SharedDataFile f;
    addFixture(f.db());
    std::unique_ptr<lists::RecordWindow> w;
    QWidget* box = nullptr;
    if (stockWindow) {
        auto* stock = new lists::fCHKc;
        box = otherEdit.value(3) == QStringLiteral("备注") ? static_cast<QWidget*>(stock->txtBeiZhu) : stock->txtShuLiang;
        w.reset(stock);
    } else {
        auto* customer = new masterdata::fZLKeHu;
        box = otherEdit.value(0) == QLatin1String("set") ? static_cast<QWidget*>(customer->txtTel) : customer->txtMony;
        w.reset(customer);
    }
    QVERIFY(test::showActive(*w));
    QTest::mouseClick(w->cmdEdit, Qt::LeftButton);
    retype(box, QStringLiteral("77"));
    const QString seat = otherSeat(f.path(), otherEdit);
    QVERIFY2(seat.isEmpty(), qPrintable(seat));
    QTest::mouseClick(w->cmdEdit, Qt::LeftButton);

    QCOMPARE(w->mode(), lists::RecordWindow::Editing);
    QCOMPARE(test::alertTexts(),
             QStringList{QStringLiteral("错误号：3197\n其他用户已修改了此记录，您的修改没有保存。请取消后重新打开此记录再修改。")});
    const QVariant now = value(f.db(), column);
    QCOMPARE(stored.typeId() == QMetaType::Double ? QVariant(now.toDouble()) : QVariant(now.toString()), stored);
}

QTEST_MAIN(tst_RecordSeats)
#include "tst_recordseats.moc"
