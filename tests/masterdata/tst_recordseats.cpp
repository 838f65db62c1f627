// A record window editing a row while another seat (a real second process on the same file)
// stores a sale or edits the same row: the window writes only what its user changed, over
// the values it showed, so the other seat's posting is never undone; a column both changed
// since the window showed the row, or a row that is no longer the record shown, is refused
// with 3197 and the window stays editing, with 取消 (and Esc) as its way back to the record as
// the file has it now. A record another seat deleted is said in words at 修改, 删除 and 确定;
// one another seat added is found by 定位.
#include "data/passwords.h"
#include "data/shareddata.h"
#include "lists/fCHKc.h"
#include "lists/fFind.h"
#include "masterdata/fZLDanWei.h"
#include "masterdata/fZLFenLei.h"
#include "masterdata/fZLGHS.h"
#include "masterdata/fZLKeHu.h"
#include "masterdata/fZLMingLu.h"
#include "masterdata/fZLcangKu.h"
#include "masterdata/fZLrenShi.h"
#include "masterwalk.h"
#include "platform/dao/database.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/messageboxscript.h"
#include "platform/ui/recordbinder.h"
#include "support/otherseatwait.h"
#include "support/shots.h"
#include "support/testhelpers.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTimer>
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

// A second record of each table beside the fixture's, so that a record deleted has a neighbour.
void addNeighbours(dao::Database& db)
{
    for (const char* sql :
         {"INSERT INTO \"药品名录\" (\"编号\", \"名称\", \"整量单位\", \"散量单位\", \"整散比\") VALUES ('1010002', '头孢', '盒', '粒', 10)",
          "INSERT INTO \"FCKC\" (\"Index\", \"库房\", \"编号\", \"名称\", \"批号\", \"数量\", \"进价\", \"单位\") "
          "VALUES ('011010001B22', '01', '1010001', '阿莫西林', 'B2', 10, 2, '粒')",
          "INSERT INTO \"库房资料\" (\"编号\", \"名称\") VALUES ('02', '二库')",
          "INSERT INTO \"分销客户\" (\"编号\", \"名称\") VALUES ('2', '客户乙')",
          "INSERT INTO \"供货单位\" (\"编号\", \"名称\") VALUES ('1', '供货甲'), ('2', '供货乙')",
          "INSERT INTO \"计量单位\" (\"名称\") VALUES ('盒'), ('瓶')",
          "INSERT INTO \"Users\" (\"编号\", \"姓名\") VALUES ('9', '李四'), ('8', '王五')",
          "INSERT INTO \"Prod_Dept\" (\"编号\", \"名称\") VALUES ('1', '西药'), ('2', '中药')"})
        db.execute(QString::fromUtf8(sql));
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

const QString Refused3197 =
    QStringLiteral("错误号：3197\n其他用户已修改了此记录，您的修改没有保存。请取消后重新打开此记录再修改。");

// A record window by its name, on the row with this code (or name) shown.
std::unique_ptr<lists::RecordWindow> windowOn(const QString& name, const QString& code)
{
    std::unique_ptr<lists::RecordWindow> w;
    if (name == QLatin1String("fCHKc"))
        w = std::make_unique<lists::fCHKc>();
    else if (name == QLatin1String("fZLMingLu"))
        w = std::make_unique<masterdata::fZLMingLu>();
    else if (name == QLatin1String("fZLKeHu"))
        w = std::make_unique<masterdata::fZLKeHu>();
    else if (name == QLatin1String("fZLGHS"))
        w = std::make_unique<masterdata::fZLGHS>();
    else if (name == QLatin1String("fZLcangKu"))
        w = std::make_unique<masterdata::fZLcangKu>();
    else if (name == QLatin1String("fZLDanWei"))
        w = std::make_unique<masterdata::fZLDanWei>();
    else if (name == QLatin1String("fZLrenShi"))
        w = std::make_unique<masterdata::fZLrenShi>();
    else
        w = std::make_unique<masterdata::fZLFenLei>();
    if (!test::showActive(*w) || !w->FindBanHao(code))
        return nullptr;
    return w;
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
    void changeBeforeEditBeganIsRefused_data();
    void changeBeforeEditBeganIsRefused();
    void catalogueKeepsWhatAnotherSeatStored();
    void customerFactorWrittenOnlyWhenTyped_data();
    void customerFactorWrittenOnlyWhenTyped();
    void rowOfAnotherRecordIsRefused_data();
    void rowOfAnotherRecordIsRefused();
    void locatingElsewhereKeepsTheEdit_data();
    void locatingElsewhereKeepsTheEdit();
    void saveWaitsBehindALongRead_data();
    void saveWaitsBehindALongRead();
    void refusedEditLeadsBack_data();
    void refusedEditLeadsBack();
    void deletedRecordIsSaidInWords_data();
    void deletedRecordIsSaidInWords();
    void locatingReadsTheFile_data();
    void locatingReadsTheFile();
    void refusedLocatingIsSaid();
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

// The other seat changes the row after the window showed it and before 修改 is pressed: the
// window judges the user's change against the row it showed, in every record window.
void tst_RecordSeats::changeBeforeEditBeganIsRefused_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("column"); // the box the user changes, as the other seat did
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("where");

    QTest::newRow("stock") << "fCHKc" << "1010001" << "备注" << "FCKC" << "\"编号\" = '1010001'";
    QTest::newRow("catalogue") << "fZLMingLu" << "1010001" << "规格" << "药品名录" << "\"编号\" = '1010001'";
    QTest::newRow("customers") << "fZLKeHu" << "1" << "备注" << "分销客户" << "\"编号\" = '1'";
    QTest::newRow("suppliers") << "fZLGHS" << "1" << "备注" << "供货单位" << "\"编号\" = '1'";
    QTest::newRow("rooms") << "fZLcangKu" << "01" << "备注" << "库房资料" << "\"编号\" = '01'";
    QTest::newRow("units") << "fZLDanWei" << "盒" << "备注" << "计量单位" << "\"名称\" = '盒'";
    QTest::newRow("personnel") << "fZLrenShi" << "9" << "备注" << "Users" << "\"编号\" = '9'";
    QTest::newRow("categories") << "fZLFenLei" << "1" << "备注" << "Prod_Dept" << "\"编号\" = '1'";
}

void tst_RecordSeats::changeBeforeEditBeganIsRefused()
{
    QFETCH(QString, window);
    QFETCH(QString, code);
    QFETCH(QString, column);
    QFETCH(QString, table);
    QFETCH(QString, where);
    test::SharedDataFile f;
    addFixture(f.db());
    f.db().execute(QStringLiteral("INSERT INTO \"供货单位\" (\"编号\", \"名称\") VALUES ('1', '供货甲')"));
    f.db().execute(QStringLiteral("INSERT INTO \"计量单位\" (\"名称\") VALUES ('盒')"));
    f.db().execute(QStringLiteral("INSERT INTO \"Users\" (\"编号\", \"姓名\") VALUES ('9', '李四')"));
    f.db().execute(QStringLiteral("INSERT INTO \"Prod_Dept\" (\"编号\", \"名称\") VALUES ('1', '西药')"));
    const auto w = windowOn(window, code);
    QVERIFY(w);
    const QString select = QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE %3").arg(column, table, where);
    const QString seat = otherSeat(
        f.path(), {QStringLiteral("sql"), QStringLiteral("UPDATE \"%1\" SET \"%2\" = 'seat2' WHERE %3").arg(table, column, where)});
    QVERIFY2(seat.isEmpty(), qPrintable(seat));

    QTest::mouseClick(w->cmdEdit, Qt::LeftButton);
    QCOMPARE(w->mode(), lists::RecordWindow::Editing);
    retype(w->binder->boxOf(column), QStringLiteral("mine"));
    QTest::mouseClick(w->cmdEdit, Qt::LeftButton);

    QCOMPARE(w->mode(), lists::RecordWindow::Editing);
    QCOMPARE(test::alertTexts(), QStringList{Refused3197});
    QCOMPARE(value(f.db(), select).toString(), QStringLiteral("seat2"));
}

// Another seat's stock-in answered Yes to the catalogue-price question (进价 0.6) and corrected
// 规格 after this seat's catalogue showed the drug: changing only 商品名 keeps both.
void tst_RecordSeats::catalogueKeepsWhatAnotherSeatStored()
{
    test::SharedDataFile f;
    addFixture(f.db());
    const auto w = windowOn(QStringLiteral("fZLMingLu"), QStringLiteral("1010001"));
    QVERIFY(w);
    auto* catalogue = static_cast<masterdata::fZLMingLu*>(w.get());
    QCOMPARE(catalogue->txtRuKuJia->text(), QStringLiteral("2.000"));
    const QString seat = otherSeat(f.path(), {QStringLiteral("sql"), QStringLiteral("UPDATE \"药品名录\" SET \"进价\" = 0.6, "
                                                                                   "\"规格\" = '0.25g*24' WHERE \"编号\" = '1010001'")});
    QVERIFY2(seat.isEmpty(), qPrintable(seat));

    QTest::mouseClick(w->cmdEdit, Qt::LeftButton);
    retype(catalogue->txtSPM, QStringLiteral("阿莫仙"));
    QTest::mouseClick(w->cmdEdit, Qt::LeftButton);

    QCOMPARE(w->mode(), lists::RecordWindow::Browse);
    QCOMPARE(test::alertTexts(), QStringList());
    QCOMPARE(value(f.db(), QStringLiteral("SELECT \"进价\" FROM \"药品名录\"")).toDouble(), 0.6);
    QCOMPARE(value(f.db(), QStringLiteral("SELECT \"规格\" FROM \"药品名录\"")).toString(), QStringLiteral("0.25g*24"));
    QCOMPARE(value(f.db(), QStringLiteral("SELECT \"商品名\" FROM \"药品名录\"")).toString(), QStringLiteral("阿莫仙"));
    QCOMPARE(catalogue->txtRuKuJia->text(), QStringLiteral("0.600")); // the row reads back as stored
}

// The factor box shows its column in "0.000": only a factor the user types is written.
void tst_RecordSeats::customerFactorWrittenOnlyWhenTyped_data()
{
    QTest::addColumn<double>("before");
    QTest::addColumn<QString>("theirs"); // the other seat's factor; empty: none
    QTest::addColumn<QString>("typed");  // the user's factor; empty: only 电话 is changed
    QTest::addColumn<double>("after");

    QTest::newRow("another seat's 0.85 kept") << 0.9 << "0.85" << "" << 0.85;
    QTest::newRow("untouched 0.9125 kept") << 0.9125 << "" << "" << 0.9125;
    QTest::newRow("typed factor written") << 0.9125 << "" << "0.8" << 0.8;
}

void tst_RecordSeats::customerFactorWrittenOnlyWhenTyped()
{
    QFETCH(double, before);
    QFETCH(QString, theirs);
    QFETCH(QString, typed);
    QFETCH(double, after);
    test::SharedDataFile f;
    addFixture(f.db());
    f.db().execute(QStringLiteral("UPDATE \"分销客户\" SET \"折扣系数\" = ?"), {before});
    const auto w = windowOn(QStringLiteral("fZLKeHu"), QStringLiteral("1"));
    QVERIFY(w);
    auto* customer = static_cast<masterdata::fZLKeHu*>(w.get());
    if (!theirs.isEmpty()) {
        const QString seat = otherSeat(f.path(), {QStringLiteral("sql"), QStringLiteral("UPDATE \"分销客户\" SET \"折扣系数\" = ") + theirs});
        QVERIFY2(seat.isEmpty(), qPrintable(seat));
    }
    QTest::mouseClick(w->cmdEdit, Qt::LeftButton);
    retype(customer->txtTel, QStringLiteral("0571-8888"));
    if (!typed.isEmpty())
        retype(customer->txtYouHui, typed);
    QTest::mouseClick(w->cmdEdit, Qt::LeftButton);

    QCOMPARE(w->mode(), lists::RecordWindow::Browse);
    QCOMPARE(test::alertTexts(), QStringList());
    QCOMPARE(value(f.db(), QStringLiteral("SELECT \"折扣系数\" FROM \"分销客户\"")).toDouble(), after);
    QCOMPARE(value(f.db(), QStringLiteral("SELECT \"电话\" FROM \"分销客户\"")).toString(), QStringLiteral("0571-8888"));
}

// While the user edits a row, another seat deletes it (the zero-stock clean-up does so for a
// batch) and stores a new record, which the engine gives the same rowid and, in the column the
// user changes, the value the window showed: 确定 is refused, saying the record was deleted, and
// the new record keeps what it holds.
void tst_RecordSeats::rowOfAnotherRecordIsRefused_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QStringList>("theirs");
    QTest::addColumn<QString>("select"); // the column of the new record, and its rowid

    QTest::newRow("batch A1 gone, A9 new")
        << "fCHKc" << "1010001" << "备注"
        << QStringList{"DELETE FROM \"FCKC\"",
                       "INSERT INTO \"FCKC\" (\"Index\", \"库房\", \"编号\", \"名称\", \"批号\", \"数量\", \"进价\", \"单位\", "
                       "\"备注\") VALUES ('011010001A92', '01', '1010001', '阿莫西林', 'A9', 5, 2, '粒', '')"}
        << "SELECT \"备注\", _rowid_ FROM \"FCKC\" WHERE \"批号\" = 'A9'";
    QTest::newRow("customer 1 gone, 9 new")
        << "fZLKeHu" << "1" << "电话"
        << QStringList{"DELETE FROM \"分销客户\"",
                       "INSERT INTO \"分销客户\" (\"编号\", \"名称\", \"电话\", \"发生金额\") VALUES ('9', '客户乙', '111', 0)"}
        << "SELECT \"电话\", _rowid_ FROM \"分销客户\" WHERE \"编号\" = '9'";
}

void tst_RecordSeats::rowOfAnotherRecordIsRefused()
{
    QFETCH(QString, window);
    QFETCH(QString, code);
    QFETCH(QString, column);
    QFETCH(QStringList, theirs);
    QFETCH(QString, select);
    test::SharedDataFile f;
    addFixture(f.db());
    const auto w = windowOn(window, code);
    QVERIFY(w);
    const qint64 rowid = w->binder->shownRow().rowid;
    QTest::mouseClick(w->cmdEdit, Qt::LeftButton);
    retype(w->binder->boxOf(column), QStringLiteral("mine"));
    const QString seat = otherSeat(f.path(), QStringList{QStringLiteral("sql")} + theirs);
    QVERIFY2(seat.isEmpty(), qPrintable(seat));
    QVariantList row;
    f.db().forEachRow(select, {}, [&](const QVariantList& r) {
        row = r;
        return false;
    });
    QCOMPARE(row.value(1).toLongLong(), rowid); // the case: the same rowid, another record
    const QVariant before = row.value(0);
    QTest::mouseClick(w->cmdEdit, Qt::LeftButton);

    QCOMPARE(w->mode(), lists::RecordWindow::Editing);
    QCOMPARE(test::alertTexts(), QStringList{lists::RecordDeletedWhileEditingText}); // the record shown is gone
    f.db().forEachRow(select, {}, [&](const QVariantList& r) {
        row = r;
        return false;
    });
    QCOMPARE(row.value(0), before);
}

// A double-click in a list or the data tree view locates a row through FindBanHao: a window
// editing a row keeps it and what was typed, says so, and 确定 still stores the edit there.
void tst_RecordSeats::locatingElsewhereKeepsTheEdit_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("other"); // what the double-click elsewhere locates
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("select");

    QTest::newRow("stock") << "fCHKc" << "1010001" << "011010002B22" << "备注"
                           << "SELECT \"备注\" FROM \"FCKC\" WHERE \"Index\" = '011010001B12'";
    QTest::newRow("catalogue") << "fZLMingLu" << "1010001" << "1010002" << "规格"
                               << "SELECT \"规格\" FROM \"药品名录\" WHERE \"编号\" = '1010001'";
    QTest::newRow("customers") << "fZLKeHu" << "1" << "2" << "电话"
                               << "SELECT \"电话\" FROM \"分销客户\" WHERE \"编号\" = '1'";
}

void tst_RecordSeats::locatingElsewhereKeepsTheEdit()
{
    QFETCH(QString, window);
    QFETCH(QString, code);
    QFETCH(QString, other);
    QFETCH(QString, column);
    QFETCH(QString, select);
    test::SharedDataFile f;
    addFixture(f.db());
    f.db().execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\", \"整量单位\", \"散量单位\", \"整散比\") "
                                  "VALUES ('1010002', '头孢', '盒', '粒', 10)"));
    f.db().execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\", \"库房\", \"编号\", \"名称\", \"批号\", \"数量\", \"进价\", "
                                  "\"单位\") VALUES ('011010002B22', '01', '1010002', '头孢', 'B2', 10, 2, '粒')"));
    f.db().execute(QStringLiteral("INSERT INTO \"分销客户\" (\"编号\", \"名称\") VALUES ('2', '客户乙')"));
    const auto w = windowOn(window, code);
    QVERIFY(w);
    QWidget* box = w->binder->boxOf(column);
    const QString shownCode = test::boxText(w->binder->boxOf(QStringLiteral("编号")));
    QTest::mouseClick(w->cmdEdit, Qt::LeftButton);
    retype(box, QStringLiteral("mine"));

    QVERIFY(w->FindBanHao(other)); // the caller brings the window forward, as it holds it
    QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("在增加或修改数据时,必须确定此操作再执行其它操作或退出!"
                                                            "您可以按下‘取消’或‘确定’按扭。")});
    QCOMPARE(w->mode(), lists::RecordWindow::Editing);
    QCOMPARE(test::boxText(w->binder->boxOf(QStringLiteral("编号"))), shownCode);
    QCOMPARE(test::boxText(box), QStringLiteral("mine"));

    QTest::mouseClick(w->cmdEdit, Qt::LeftButton);
    QCOMPARE(w->mode(), lists::RecordWindow::Browse);
    QCOMPARE(value(f.db(), select).toString(), QStringLiteral("mine"));
}

// Another seat (a real second process) holds a long read of the file while 确定 stores a record
// window's edit: the first wait gives up (3218 from the engine) and the save runs again whole,
// as a document's save does, stored once the read ends. A click on 修改 made meanwhile (posted
// while the save waits, as the program reads no input then) does not open the row again after.
void tst_RecordSeats::saveWaitsBehindALongRead_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("select");

    QTest::newRow("stock") << "fCHKc" << "1010001" << "备注" << "SELECT \"备注\" FROM \"FCKC\"";
    QTest::newRow("catalogue") << "fZLMingLu" << "1010001" << "规格" << "SELECT \"规格\" FROM \"药品名录\"";
    QTest::newRow("customers") << "fZLKeHu" << "1" << "电话" << "SELECT \"电话\" FROM \"分销客户\"";
    QTest::newRow("categories") << "fZLFenLei" << "1" << "备注" << "SELECT \"备注\" FROM \"Prod_Dept\"";
}

void tst_RecordSeats::saveWaitsBehindALongRead()
{
    QFETCH(QString, window);
    QFETCH(QString, code);
    QFETCH(QString, column);
    QFETCH(QString, select);
    test::SharedDataFile f;
    addFixture(f.db());
    f.db().execute(QStringLiteral("INSERT INTO \"Prod_Dept\" (\"编号\", \"名称\") VALUES ('1', '西药')"));
    const auto w = windowOn(window, code);
    QVERIFY(w);
    QTest::mouseClick(w->cmdEdit, Qt::LeftButton);
    retype(w->binder->boxOf(column), QStringLiteral("mine"));

    test::LongRead reader;
    QVERIFY(reader.start(f.path()));
    bool posted = false, ended = false;
    test::WaitScript script(std::chrono::milliseconds(100), std::chrono::seconds(60), [&](int wait) {
        if (!posted) {
            posted = true;
            test::postClick(w->cmdEdit);
        }
        if (wait == 2 && !ended) {
            ended = true;
            reader.end();
        }
    });
    QTest::mouseClick(w->cmdEdit, Qt::LeftButton);
    test::afterTheWait();

    QVERIFY(script.waits() >= 2);
    QCOMPARE(test::alertTexts(), QStringList());
    QCOMPARE(w->mode(), lists::RecordWindow::Browse);
    QCOMPARE(value(f.db(), select).toString(), QStringLiteral("mine"));
    QVERIFY(reader.finished());
}

// Another seat changes the column being edited, or deletes the record, while the user edits it
// in any record window: 确定 is refused and the window stays editing with what was typed (to be
// read or copied), and 取消 (a click, or Esc) leads back to the record as the file has it now,
// or to the rows without it; the window can then be closed. Closing in between stays refused.
void tst_RecordSeats::refusedEditLeadsBack_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("code");   // the record shown (FindBanHao)
    QTest::addColumn<QString>("column"); // the box typed in; seat 2 changes the same column
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("where");  // the record shown, in the file
    QTest::addColumn<bool>("deleted");   // seat 2 deletes the record, else changes the column
    QTest::addColumn<bool>("esc");       // Esc, else a click on 取消

    QTest::newRow("customers, changed, 取消") << "fZLKeHu" << "1" << "电话" << "分销客户" << "\"编号\" = '1'" << false << false;
    QTest::newRow("customers, deleted, Esc") << "fZLKeHu" << "1" << "电话" << "分销客户" << "\"编号\" = '1'" << true << true;
    QTest::newRow("suppliers, deleted, 取消") << "fZLGHS" << "1" << "电话" << "供货单位" << "\"编号\" = '1'" << true << false;
    QTest::newRow("rooms, changed, Esc") << "fZLcangKu" << "01" << "位置" << "库房资料" << "\"编号\" = '01'" << false << true;
    QTest::newRow("units, deleted, Esc") << "fZLDanWei" << "盒" << "备注" << "计量单位" << "\"名称\" = '盒'" << true << true;
    QTest::newRow("personnel, changed, 取消") << "fZLrenShi" << "9" << "备注" << "Users" << "\"编号\" = '9'" << false << false;
    QTest::newRow("stock, deleted, Esc") << "fCHKc" << "011010001B12" << "备注" << "FCKC" << "\"Index\" = '011010001B12'" << true
                                         << true;
    QTest::newRow("catalogue, deleted, 取消") << "fZLMingLu" << "1010002" << "规格" << "药品名录" << "\"编号\" = '1010002'"
                                              << true << false;
    QTest::newRow("categories, changed, Esc") << "fZLFenLei" << "1" << "备注" << "Prod_Dept" << "\"编号\" = '1'" << false << true;
}

void tst_RecordSeats::refusedEditLeadsBack()
{
    QFETCH(QString, window);
    QFETCH(QString, code);
    QFETCH(QString, column);
    QFETCH(QString, table);
    QFETCH(QString, where);
    QFETCH(bool, deleted);
    QFETCH(bool, esc);
    test::SharedDataFile f;
    addFixture(f.db());
    addNeighbours(f.db());
    const auto w = windowOn(window, code);
    QVERIFY(w);
    const int rows = w->recordset()->recordCount();
    const qint64 rowid = w->binder->shownRow().rowid;
    QWidget* box = w->binder->boxOf(column);
    QTest::mouseClick(w->cmdEdit, Qt::LeftButton);
    QCOMPARE(w->mode(), lists::RecordWindow::Editing);
    retype(box, QStringLiteral("mine"));
    const QString theirs = deleted ? QStringLiteral("DELETE FROM \"%1\" WHERE %2").arg(table, where)
                                   : QStringLiteral("UPDATE \"%1\" SET \"%2\" = 'seat2' WHERE %3").arg(table, column, where);
    const QString seat = otherSeat(f.path(), {QStringLiteral("sql"), theirs});
    QVERIFY2(seat.isEmpty(), qPrintable(seat));
    QTest::mouseClick(w->cmdEdit, Qt::LeftButton);

    QCOMPARE(w->mode(), lists::RecordWindow::Editing);
    QCOMPARE(test::alertTexts(), QStringList{deleted ? lists::RecordDeletedWhileEditingText : Refused3197});
    QCOMPARE(test::boxText(box), QStringLiteral("mine"));
    QVERIFY(w->cmdCancel->isEnabled());
    w->grab().save(test::shotPath(QStringLiteral("refused-") + window + (deleted ? QStringLiteral("-deleted.png") : QStringLiteral(".png"))));
    test::clearAlerts();
    {
        // Where the platform takes the window's activation with a close, it asks as leaving does.
        ui::MessageBoxScript leaving;
        leaving.answer(ui::Answer::Yes);
        QVERIFY(!w->close()); // the edit is open: leaving it is 取消's
    }
    QCOMPARE(w->mode(), lists::RecordWindow::Editing);

    test::clearAlerts();
    if (esc) {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY2(focus && w->isAncestorOf(focus), focus ? focus->metaObject()->className() : "no focus");
        QTest::keyClick(focus, Qt::Key_Escape);
    } else {
        QTest::mouseClick(w->cmdCancel, Qt::LeftButton);
    }
    QCOMPARE(w->mode(), lists::RecordWindow::Browse);
    QCOMPARE(test::alertTexts(), QStringList());
    QVERIFY(w->binder->showsRow());
    if (deleted) {
        QCOMPARE(w->recordset()->recordCount(), rows - 1);
        QVERIFY(w->binder->shownRow().rowid != rowid);
    } else {
        QCOMPARE(w->binder->shownRow().rowid, rowid);
        QCOMPARE(test::boxText(box), QStringLiteral("seat2"));
    }
    QVERIFY(!w->cmdCancel->isEnabled());
    QVERIFY(w->close());
}

// Another seat deleted the record a window shows: 修改 and 删除 say so in words (删除 before its
// question, deleting nothing), and the rows are read again on the record's neighbour, where the
// next 修改 opens.
void tst_RecordSeats::deletedRecordIsSaidInWords_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("deleting"); // 删除, else 修改

    QTest::newRow("customers 修改") << "fZLKeHu" << "1" << "分销客户" << "\"编号\" = '1'" << false;
    QTest::newRow("stock 删除") << "fCHKc" << "011010001B12" << "FCKC" << "\"Index\" = '011010001B12'" << true;
    QTest::newRow("stock 修改") << "fCHKc" << "011010001B12" << "FCKC" << "\"Index\" = '011010001B12'" << false;
    QTest::newRow("catalogue 删除") << "fZLMingLu" << "1010002" << "药品名录" << "\"编号\" = '1010002'" << true;
    QTest::newRow("personnel 修改") << "fZLrenShi" << "9" << "Users" << "\"编号\" = '9'" << false;
    QTest::newRow("personnel 删除") << "fZLrenShi" << "9" << "Users" << "\"编号\" = '9'" << true;
    QTest::newRow("categories 删除") << "fZLFenLei" << "1" << "Prod_Dept" << "\"编号\" = '1'" << true;
    QTest::newRow("rooms 删除") << "fZLcangKu" << "01" << "库房资料" << "\"编号\" = '01'" << true;
    QTest::newRow("units 修改") << "fZLDanWei" << "盒" << "计量单位" << "\"名称\" = '盒'" << false;
}

void tst_RecordSeats::deletedRecordIsSaidInWords()
{
    QFETCH(QString, window);
    QFETCH(QString, code);
    QFETCH(QString, table);
    QFETCH(QString, where);
    QFETCH(bool, deleting);
    test::SharedDataFile f;
    addFixture(f.db());
    addNeighbours(f.db());
    const auto w = windowOn(window, code);
    QVERIFY(w);
    const int rows = w->recordset()->recordCount();
    const qint64 rowid = w->binder->shownRow().rowid;
    const QString count = QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table);
    const int stored = value(f.db(), count).toInt();
    const QString seat = otherSeat(f.path(), {QStringLiteral("sql"), QStringLiteral("DELETE FROM \"%1\" WHERE %2").arg(table, where)});
    QVERIFY2(seat.isEmpty(), qPrintable(seat));

    {
        ui::MessageBoxScript script;
        QTest::mouseClick(deleting ? w->cmdDelete : w->cmdEdit, Qt::LeftButton);
        QCOMPARE(script.shown().size(), 0); // nothing to ask about
    }
    QCOMPARE(test::alertTexts(), QStringList{deleting ? lists::RecordAlreadyDeletedText : lists::RecordDeletedText});
    QCOMPARE(w->mode(), lists::RecordWindow::Browse);
    QCOMPARE(value(f.db(), count).toInt(), stored - 1); // only the other seat's delete
    QCOMPARE(w->recordset()->recordCount(), rows - 1);
    QVERIFY(w->binder->showsRow());
    QVERIFY(w->binder->shownRow().rowid != rowid);

    test::clearAlerts();
    QTest::mouseClick(w->cmdEdit, Qt::LeftButton);
    QCOMPARE(w->mode(), lists::RecordWindow::Editing);
    QTest::mouseClick(w->cmdEdit, Qt::LeftButton); // nothing changed: stored as it is
    QCOMPARE(w->mode(), lists::RecordWindow::Browse);
    QCOMPARE(test::alertTexts(), QStringList());
}

// Another seat adds a customer, a drug and batches after the window read its rows: 定位 (and
// a list's jump, which arrives at FindBanHao with the key) shows the new record, the rows read
// again. A window holding a selection keeps it when the new record lies within it, and says so
// when it had to load all rows to show it. A key the file lacks leaves the window where it
// was, saying nothing. The stock window holding what its 过滤 found (the designer's statement,
// in stored order) finds a batch within the result and one outside it alike.
void tst_RecordSeats::locatingReadsTheFile_data()
{
    QTest::addColumn<QString>("window");
    // "": all rows; "filter": 客户甲 alone; "filter 客户%"; "line": 1010001's batches; "designer":
    // 过滤 on 编号 = 1010001 through the designer
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QStringList>("added");  // the other seat's statements
    QTest::addColumn<bool>("button");        // 定位 with the typed key, else a list's jump
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("column");     // the column the shown record is told by
    QTest::addColumn<QString>("shown");      // empty: not found, the record shown before stays
    QTest::addColumn<bool>("widened");

    const QString customer = QStringLiteral("INSERT INTO \"分销客户\" (\"编号\", \"名称\") VALUES ('3', '客户丙')");
    const QString drug = QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\", \"整量单位\", \"散量单位\", \"整散比\") "
                                        "VALUES ('1010003', '布洛芬', '盒', '粒', 10)");
    const QString batchOfNewDrug = QStringLiteral("INSERT INTO \"FCKC\" (\"Index\", \"库房\", \"编号\", \"名称\", \"批号\", \"数量\", "
                                                  "\"进价\", \"单位\", \"进货日期\") VALUES ('011010003B91', '01', '1010003', "
                                                  "'布洛芬', 'B9', 5, 1, '粒', '2020-01-01 00:00:00')");
    const QString batchOfShownDrug = QStringLiteral("INSERT INTO \"FCKC\" (\"Index\", \"库房\", \"编号\", \"名称\", \"批号\", \"数量\", "
                                                    "\"进价\", \"单位\", \"进货日期\") VALUES ('011010001B32', '01', '1010001', "
                                                    "'阿莫西林', 'B3', 7, 2, '粒', '2020-01-01 00:00:00')");

    QTest::newRow("customer by code, 定位") << "fZLKeHu" << "" << QStringList{customer} << true << "3" << "编号" << "3" << false;
    QTest::newRow("customer by name, jump") << "fZLKeHu" << "" << QStringList{customer} << false << "丙" << "编号" << "3" << false;
    QTest::newRow("customer outside a filter") << "fZLKeHu" << "filter" << QStringList{customer} << true << "3" << "编号" << "3" << true;
    QTest::newRow("customer within a filter") << "fZLKeHu" << "filter 客户%" << QStringList{customer} << true << "3" << "编号" << "3"
                                              << false;
    QTest::newRow("customer the file lacks") << "fZLKeHu" << "" << QStringList{customer} << true << "99" << "编号" << "" << false;
    QTest::newRow("drug, 定位") << "fZLMingLu" << "" << QStringList{drug} << true << "1010003" << "编号" << "1010003" << false;
    QTest::newRow("drug, jump") << "fZLMingLu" << "" << QStringList{drug} << false << "1010003" << "编号" << "1010003" << false;
    QTest::newRow("batch of the drug loaded") << "fCHKc" << "line" << QStringList{batchOfShownDrug} << true << "011010001B32"
                                              << "Index" << "011010001B32" << false;
    QTest::newRow("new drug's batch, all rows") << "fCHKc" << "" << QStringList{drug, batchOfNewDrug} << true << "1010003" << "Index"
                                                << "011010003B91" << false;
    QTest::newRow("new drug's batch, another drug loaded") << "fCHKc" << "line" << QStringList{drug, batchOfNewDrug} << false
                                                           << "1010003" << "Index" << "011010003B91" << true;
    QTest::newRow("batch the file lacks") << "fCHKc" << "line" << QStringList{drug, batchOfNewDrug} << true << "1010009" << "Index"
                                          << "" << false;
    QTest::newRow("batch within a 过滤 result") << "fCHKc" << "designer" << QStringList{drug, batchOfNewDrug} << true
                                              << "011010001B22" << "Index" << "011010001B22" << false;
    QTest::newRow("batch added within a 过滤 result") << "fCHKc" << "designer" << QStringList{batchOfShownDrug} << true
                                                    << "011010001B32" << "Index" << "011010001B32" << false;
    QTest::newRow("new drug's batch outside a 过滤 result") << "fCHKc" << "designer" << QStringList{drug, batchOfNewDrug}
                                                          << true << "1010003" << "Index" << "011010003B91" << true;
}

void tst_RecordSeats::locatingReadsTheFile()
{
    QFETCH(QString, window);
    QFETCH(QString, selection);
    QFETCH(QStringList, added);
    QFETCH(bool, button);
    QFETCH(QString, key);
    QFETCH(QString, column);
    QFETCH(QString, shown);
    QFETCH(bool, widened);
    test::SharedDataFile f;
    addFixture(f.db());
    addNeighbours(f.db());
    const auto noFilter = qScopeGuard([] { lists::RecordHooks().filter = {}; });
    std::unique_ptr<lists::RecordWindow> w;
    if (window == QLatin1String("fCHKc")) {
        auto* stock = new lists::fCHKc;
        w.reset(stock);
        QVERIFY(test::showActive(*w));
        if (selection == QLatin1String("line"))
            stock->OpenForDocumentLine(QStringLiteral("1010001"), QStringLiteral("01"), QStringLiteral("找到您要的该批号药品！"));
        if (selection == QLatin1String("designer")) {
            lists::RecordHooks().filter = [](const QString& table) {
                lists::RecordWindowHooks::FilterResult r;
                lists::fFind find;
                QTimer::singleShot(0, &find, [&find] {
                    const auto field = find.ListFindItem->findItems(QStringLiteral("编号"), Qt::MatchExactly);
                    QVERIFY(!field.isEmpty());
                    QTest::mouseClick(find.ListFindItem->viewport(), Qt::LeftButton, {},
                                      find.ListFindItem->visualItemRect(field.first()).center());
                    QTest::mouseClick(find.OptDongYu, Qt::LeftButton, {}, QPoint(6, find.OptDongYu->height() / 2));
                    QTest::keyClicks(find.TxtTiaoJianZhi, QStringLiteral("1010001"));
                    QTest::mouseClick(find.CmdFindAdd, Qt::LeftButton);
                    QTest::mouseClick(find.CmdFind, Qt::LeftButton);
                });
                if (!find.showFor(table))
                    return r;
                r.strSql = find.strSql;
                r.statement = {find.source().sql, find.source().values};
                r.rLocal = std::move(find.rLocal);
                return r;
            };
            QTest::mouseClick(w->cmdFind, Qt::LeftButton);
            QCOMPARE(w->CaptionPrefix, QStringLiteral("查询结果:"));
            QCOMPARE(w->recordset()->recordCount(), 2);
        }
    } else {
        w = windowOn(window, window == QLatin1String("fZLKeHu") ? QStringLiteral("1") : QStringLiteral("1010001"));
        QVERIFY(w);
        if (selection.startsWith(QLatin1String("filter"))) {
            const QString like = selection == QLatin1String("filter") ? QStringLiteral("客户甲") : selection.mid(7);
            lists::RecordHooks().filter = [like](const QString&) {
                lists::RecordWindowHooks::FilterResult r;
                r.strSql = QStringLiteral("SELECT * FROM \"分销客户\" WHERE \"名称\" LIKE ?");
                r.statement = {r.strSql, {like}};
                r.rLocal = data::SharedDatabase().openRecordset(r.strSql, dao::RecordsetType::Dynaset, {like});
                return r;
            };
            QTest::mouseClick(w->cmdFind, Qt::LeftButton);
            QVERIFY(w->CaptionPrefix == QStringLiteral("查询结果:"));
        }
    }
    const QString before = w->binder->shownValue(column).toString();
    const int rows = w->recordset()->recordCount();
    const QString seat = otherSeat(f.path(), QStringList{QStringLiteral("sql")} + added);
    QVERIFY2(seat.isEmpty(), qPrintable(seat));
    test::clearAlerts();

    bool found = false;
    if (button) {
        ui::MessageBoxScript script;
        script.answerInput(key);
        QTest::mouseClick(w->cmdFindBanHao, Qt::LeftButton);
        QCOMPARE(script.pending(), 0);
        found = w->binder->shownValue(column).toString() == shown;
    } else {
        found = w->FindBanHao(key);
    }

    QCOMPARE(found, !shown.isEmpty());
    QCOMPARE(w->mode(), lists::RecordWindow::Browse);
    QCOMPARE(w->binder->shownValue(column).toString(), shown.isEmpty() ? before : shown);
    QCOMPARE(test::alertTexts(), widened ? QStringList{lists::WidenedToAllRowsText(key)} : QStringList());
    if (shown.isEmpty()) {
        QCOMPARE(w->recordset()->recordCount(), rows); // nothing read again to show
        return;
    }
    // A selection stays one unless it was said to be gone.
    QCOMPARE(w->CaptionPrefix.isEmpty(),
             widened || !(selection.startsWith(QLatin1String("filter")) || selection == QLatin1String("designer")));
    if (auto* stock = qobject_cast<lists::fCHKc*>(w.get()))
        QCOMPARE(stock->StockListSource.sql.contains(QLatin1String("LIKE")), selection == QLatin1String("line") && !widened);
    QVERIFY(w->Dta->caption().contains(QStringLiteral("共有:")));
    QVERIFY(w->cmdEdit->isEnabled());
}

// The file refuses the stock window's 定位 (another program took the batch table away under it):
// the refusal is said with the engine's error, never taken for a batch that is not there.
void tst_RecordSeats::refusedLocatingIsSaid()
{
    test::SharedDataFile f;
    addFixture(f.db());
    addNeighbours(f.db());
    lists::fCHKc w;
    QVERIFY(test::showActive(w));
    const QString seat = otherSeat(f.path(), {QStringLiteral("sql"), QStringLiteral("ALTER TABLE \"FCKC\" RENAME TO \"FCKC0\"")});
    QVERIFY2(seat.isEmpty(), qPrintable(seat));
    test::clearAlerts();
    {
        ui::MessageBoxScript script;
        script.answerInput(Batch);
        QTest::mouseClick(w.cmdFindBanHao, Qt::LeftButton);
    }
    const QStringList alerts = test::alertTexts();
    QCOMPARE(alerts.size(), 1);
    QVERIFY2(alerts.first().startsWith(QStringLiteral("错误号：3078")), qPrintable(alerts.first()));
    QCOMPARE(w.mode(), lists::RecordWindow::Browse);
}

QTEST_MAIN(tst_RecordSeats)
#include "tst_recordseats.moc"
