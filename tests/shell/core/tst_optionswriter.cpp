// The options window's rules without the window: the keys it writes and their order, how a
// stored text goes back into a check box, and the clearing of documents, stock and catalogue
// as single transactions that keep what documents or stock still name.
#include "data/passwords.h"
#include "data/schema.h"
#include "data/shareddata.h"
#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/settings/settingsstore.h"
#include "shell/core/dataclearing.h"
#include "shell/core/optionswriter.h"
#include "shell/core/settingkeys.h"
#include "support/testhome.h"

#include <QtTest>

using namespace qz;

namespace {

QString id(const shell::SettingKey& k)
{
    return k.sectionName() + QLatin1Char('/') + k.keyName();
}

std::unique_ptr<dao::Database> openFile(const QString& path)
{
    return dao::Database::open(path, data::MainPassword());
}

// Drugs D1..D5; D1 in stock, D2 on a stock-in line, D3 on a sales line; D4 and D5 named by nothing.
void fillSample(dao::Database& db)
{
    for (const char* code : {"D1", "D2", "D3", "D4", "D5"})
        db.execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\") VALUES (?, ?)"),
                   {QString::fromLatin1(code), QStringLiteral("药") + QString::fromLatin1(code)});
    db.execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\", \"库房\", \"编号\", \"数量\") VALUES (?, ?, ?, ?)"),
               {QStringLiteral("01D1B1"), QStringLiteral("01"), QStringLiteral("D1"), 5});
    const QDate day(2024, 3, 1);
    db.execute(QStringLiteral("INSERT INTO \"入库资料\" (\"单号\", \"日期\") VALUES ('RK240301001', ?)"), {day});
    db.execute(QStringLiteral("INSERT INTO \"入库药品\" (\"单号\", \"Dindex\", \"编号\") VALUES ('RK240301001', 1, 'D2')"));
    db.execute(QStringLiteral("INSERT INTO \"药品销售\" (\"单号\", \"日期\") VALUES ('XS240301001', ?)"), {day});
    db.execute(QStringLiteral("INSERT INTO \"销售药品\" (\"单号\", \"Dindex\", \"编号\") VALUES ('XS240301001', 1, 'D3')"));
    db.execute(QStringLiteral("INSERT INTO \"采购计划\" (\"单号\", \"日期\") VALUES ('CG240301001', ?)"), {day});
    db.execute(QStringLiteral("INSERT INTO \"采购药品\" (\"单号\", \"Dindex\", \"编号\") VALUES ('CG240301001', 1, 'D2')"));
}

int rows(dao::Database& db, const QString& table)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)).toInt();
}

} // namespace

class tst_OptionsWriter : public QObject {
    Q_OBJECT

private slots:
    // The order is the one the window has always written; a reader of the store sees the
    // Options keys, then the title, the slips section by section, and the System keys last.
    void saveOrder()
    {
        QStringList written;
        const int failed = shell::SaveOptions(
            [](const shell::SettingKey& k) { return std::optional<QString>(id(k)); },
            [&](const shell::SettingKey& k, const QString& v) {
                written << v;
                return k.key != nullptr;
            });
        QCOMPARE(failed, 0);
        const QStringList expected = {
            "Options/AutoPrintSave", "Options/cekExitSaleMode", "Options/cekStatus", "Options/cekHeJia",
            "Options/AutoBackUp", "Options/BackUpPath", "Options/cekNoEditYF", "Options/txtYF",
            "Options/GridRows", "Options/Rows", "Options/PrintSetup", "Options/cekPrintXiaoQi",
            "System/Title",
            "PrintRuKuDan/Title", "PrintRuKuDan/ShuoMing", "PrintRuKuDan/ShuoMing2", "PrintRuKuDan/GeShi",
            "PrintSaleDan/Title", "PrintSaleDan/Title2", "PrintSaleDan/ShuoMing", "PrintSaleDan/ShuoMing2",
            "PrintSaleDan/ShuoMing3", "PrintSaleDan/ShuoMing4", "PrintSaleDan/GeShi",
            "PrintLinShu/Title", "PrintLinShu/ShuoMing", "PrintLinShu/ShuoMing2", "PrintLinShu/GeShi",
            "PrintDiaoBo/Title", "PrintDiaoBo/ShuoMing", "PrintDiaoBo/ShuoMing2", "PrintDiaoBo/GeShi",
            "PrintQingLing/Title", "PrintQingLing/ShuoMing", "PrintQingLing/ShuoMing2", "PrintQingLing/GeShi",
            "PrintSunHao/Title", "PrintSunHao/ShuoMing", "PrintSunHao/ShuoMing2", "PrintSunHao/GeShi",
            "PrintPanDian/Title", "PrintPanDian/ShuoMing", "PrintPanDian/ShuoMing2", "PrintPanDian/GeShi",
            "PrintCaiGou/Title", "PrintCaiGou/ShuoMing", "PrintCaiGou/ShuoMing2", "PrintCaiGou/GeShi",
            "PrintTuiHuo/Title", "PrintTuiHuo/ShuoMing", "PrintTuiHuo/ShuoMing2", "PrintTuiHuo/ShuoMing3",
            "PrintTuiHuo/GeShi",
            "System/DefaulShuJia", "System/DefaulShuJia2", "System/DefaulLingShuJia", "System/AllowSplashJia",
            "System/cekKeHuInfo", "System/cekZheKou", "System/cekShuJiaAsShujia2", "System/cekDiYuJinJia",
        };
        QCOMPARE(written, expected);
    }

    // A value that cannot be stored is lost alone; the keys after it are still written.
    void failedKeyStandsAlone()
    {
        test::TestHome home;
        data::session().SettingsAppName = shell::MakeSettingsAppName(home.path());
        const int failed = shell::SaveOptions(
            [](const shell::SettingKey& k) -> std::optional<QString> {
                if (shell::SameKey(k, shell::keys::Rows))
                    return std::nullopt; // no control: skipped, not a failure
                return QStringLiteral("v-") + k.keyName();
            },
            [](const shell::SettingKey& k, const QString& v) {
                if (shell::SameKey(k, shell::keys::Title))
                    return false;
                return shell::SaveSetting(k, v);
            });
        QCOMPARE(failed, 1);
        QCOMPARE(shell::ReadSetting(shell::keys::Title), shell::ProductTitle());
        QCOMPARE(shell::ReadSetting(shell::keys::Rows), QStringLiteral("10"));
        QCOMPARE(shell::ReadSetting(shell::keys::cekDiYuJinJia), QStringLiteral("v-cekDiYuJinJia"));
        QCOMPARE(shell::ReadSetting(shell::keys::PrintTuiHuo::GeShi), QStringLiteral("v-GeShi"));
    }

    void checkBoxState_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("cekHeJia");   // key default "0"
        QTest::addColumn<bool>("printSetup"); // key default "1"
        QTest::newRow("one") << "1" << true << true;
        QTest::newRow("zero") << "0" << false << false;
        QTest::newRow("blanks") << " 1 " << true << true;
        QTest::newRow("two is no state") << "2" << false << true;
        QTest::newRow("True is no state") << "True" << false << true;
        QTest::newRow("letters") << "abc" << false << true;
        QTest::newRow("empty") << "" << false << true;
    }
    void checkBoxState()
    {
        QFETCH(QString, stored);
        QFETCH(bool, cekHeJia);
        QFETCH(bool, printSetup);
        QCOMPARE(shell::CheckBoxState(stored, shell::keys::cekHeJia), cekHeJia);
        QCOMPARE(shell::CheckBoxState(stored, shell::keys::PrintSetup), printSetup);
    }

    void clearDocumentsAndStock_data()
    {
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<bool>("stock");
        QTest::addColumn<int>("deleted");
        QTest::addColumn<QStringList>("emptied");
        QTest::addColumn<QStringList>("untouched");
        QTest::newRow("stock-in only") << QStringList{"入库资料"} << false << 1
                                       << QStringList{"入库资料", "入库药品"}
                                       << QStringList{"药品销售", "销售药品", "采购计划", "采购药品", "FCKC"};
        QTest::newRow("all kinds and stock")
            << QStringList{"采购计划", "入库资料", "库存调拨", "库存损耗", "药品销售", "药品请领", "库存盘点", "库存退货"}
            << true << 4 << QStringList{"入库资料", "入库药品", "药品销售", "销售药品", "采购计划", "采购药品", "FCKC"}
            << QStringList{"药品名录"};
        QTest::newRow("stock only") << QStringList{} << true << 1 << QStringList{"FCKC"}
                                    << QStringList{"入库资料", "入库药品", "药品销售", "销售药品"};
    }
    void clearDocumentsAndStock()
    {
        QFETCH(QStringList, headers);
        QFETCH(bool, stock);
        QFETCH(int, deleted);
        QFETCH(QStringList, emptied);
        QFETCH(QStringList, untouched);
        test::TestHome home;
        auto db = openFile(home.makeDataFile());
        fillSample(*db);
        const shell::ClearingResult r = shell::ClearDocumentsAndStock(*db, headers, stock);
        QCOMPARE(r.deleted, deleted);
        QCOMPARE(r.kept, 0);
        for (const QString& t : emptied)
            QVERIFY2(rows(*db, t) == 0, qPrintable(t));
        for (const QString& t : untouched)
            QVERIFY2(rows(*db, t) > 0, qPrintable(t));
        QCOMPARE(db->transactionLevel(), 0);
    }

    // A kind the clearing does not know is refused before anything is deleted, and a failure
    // in the middle takes back what went before it.
    void clearingFailsWhole()
    {
        test::TestHome home;
        auto db = openFile(home.makeDataFile());
        fillSample(*db);

        QVERIFY_THROWS_EXCEPTION(dao::EngineError,
                                 shell::ClearDocumentsAndStock(*db, {"入库资料", "Users"}, false));
        QCOMPARE(rows(*db, "入库资料"), 1);
        QCOMPARE(rows(*db, "Users"), 1);

        db->execute(QStringLiteral("CREATE TRIGGER keep_stock BEFORE DELETE ON \"FCKC\" "
                                   "BEGIN SELECT RAISE(ABORT, 'locked'); END"));
        QVERIFY_THROWS_EXCEPTION(dao::EngineError,
                                 shell::ClearDocumentsAndStock(*db, {"入库资料", "药品销售"}, true));
        QCOMPARE(rows(*db, "入库资料"), 1);
        QCOMPARE(rows(*db, "入库药品"), 1);
        QCOMPARE(rows(*db, "销售药品"), 1);
        QCOMPARE(rows(*db, "FCKC"), 1);
        QCOMPARE(db->transactionLevel(), 0);
    }

    // Drugs named by stock or by any document line stay (the relations would refuse them);
    // all others go in the same statement, and the count of the kept ones is told.
    void clearDrugCatalog()
    {
        test::TestHome home;
        auto db = openFile(home.makeDataFile());
        fillSample(*db);
        // A line naming the drug in other letter case names the same drug.
        db->execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\") VALUES ('E1', '药E1')"));
        db->execute(QStringLiteral("INSERT INTO \"库存损耗\" (\"单号\") VALUES ('SH1')"));
        db->execute(QStringLiteral("INSERT INTO \"损耗药品\" (\"单号\", \"Dindex\", \"编号\") VALUES ('SH1', 1, 'e1')"));
        const shell::ClearingResult r = shell::ClearDrugCatalog(*db);
        QCOMPARE(r.deleted, 2);
        QCOMPARE(r.kept, 4);
        QStringList left;
        auto rs = db->openRecordset(QStringLiteral("SELECT \"编号\" FROM \"药品名录\" ORDER BY \"编号\""),
                                    dao::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext())
            left << rs->field(0).value().toString();
        QCOMPARE(left, (QStringList{"D1", "D2", "D3", "E1"}));

        // Once nothing names them, a second clearing empties the catalogue.
        shell::ClearDocumentsAndStock(*db, {"入库资料", "药品销售", "采购计划", "库存损耗"}, true);
        const shell::ClearingResult second = shell::ClearDrugCatalog(*db);
        QCOMPARE(second.deleted, 4);
        QCOMPARE(second.kept, 0);
    }
};

QTEST_GUILESS_MAIN(tst_OptionsWriter)
#include "tst_optionswriter.moc"
