// The one check of a value against its live column, seen through every door it guards: the
// store's door (a window's document), the exchange-file reader and the master-data import. A
// yes/no column is the case the doors once disagreed on, so one table of values goes through
// all three: each stores 1 or 0, keeps Null, or refuses naming the column, changing nothing.
#include "data/columnvalue.h"
#include "data/documentstore.h"
#include "data/exchangefile.h"
#include "data/importdocument.h"
#include "data/masterimport.h"
#include "data/passwords.h"
#include "platform/dao/database.h"
#include "platform/ui/messageboxscript.h"
#include "support/testhelpers.h"

#include <QtTest>

using namespace qz;
using data::DocumentKind;

namespace {

// The outcome a row expects: the stored 1 or 0, Null, or a refusal.
enum class Stored { Yes, No, Null, Refused };

const QString Column = QStringLiteral("已验收");

dao::FieldInfo yesNoColumn()
{
    dao::FieldInfo f;
    f.name = Column;
    f.type = dao::FieldType::Boolean;
    return f;
}

void addCustomerAndDrug(dao::Database& db)
{
    db.execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\", \"整量单位\", \"散量单位\", \"整散比\") "
                              "VALUES ('2030011', '阿莫西林胶囊', '盒', '粒', 10)"));
    db.execute(QStringLiteral("INSERT INTO \"库房资料\" (\"编号\", \"名称\") VALUES ('01', '药库')"));
    db.execute(QStringLiteral("INSERT INTO \"分销客户\" (\"编号\", \"名称\", \"发生金额\") VALUES ('1', '客户甲', 0)"));
    db.execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\", \"库房\", \"编号\", \"名称\", \"批号\", \"数量\", \"进价\", "
                              "\"售价\") VALUES ('012030011K050812', '01', '2030011', '阿莫西林胶囊', 'K0508', 100, 12, 1)"));
}

data::Document sale(const QVariant& value)
{
    data::Document d;
    d.kind = DocumentKind::Sale;
    d.header = {{QStringLiteral("单号"), QStringLiteral("XS1")}, {QStringLiteral("日期"), QDate(2026, 3, 10)},
                {QStringLiteral("客户"), QStringLiteral("客户甲")}, {QStringLiteral("库房"), QStringLiteral("01")}};
    data::DocumentLine l;
    l.dindex = 1;
    l.cells = {{QStringLiteral("单号"), QStringLiteral("XS1")}, {QStringLiteral("Dindex"), 1},
               {QStringLiteral("编号"), QStringLiteral("2030011")}, {QStringLiteral("名称"), QStringLiteral("阿莫西林胶囊")},
               {QStringLiteral("单位"), QStringLiteral("粒")},      {QStringLiteral("数量"), 2.0},
               {QStringLiteral("单价"), 1.5},                       {QStringLiteral("批号"), QStringLiteral("K0508")},
               {QStringLiteral("进价"), 12.0},                      {Column, value}};
    d.lines << l;
    return d;
}

void compareStored(const QVariant& got, Stored want)
{
    switch (want) {
    case Stored::Yes: QCOMPARE(got.toLongLong(), 1); QVERIFY(!got.isNull()); break;
    case Stored::No: QCOMPARE(got.toLongLong(), 0); QVERIFY(!got.isNull()); break;
    case Stored::Null: QVERIFY(got.isNull()); break;
    case Stored::Refused: QFAIL("stored"); break;
    }
}

} // namespace

Q_DECLARE_METATYPE(Stored)

class tst_ColumnValue : public QObject {
    Q_OBJECT

    // Values as a window hands them in, and as the same value bound into a yes/no cell of a file
    // comes back: the engine reads any number in such a cell as yes or no, so a file's 2 is the
    // yes every query of the program (<> 0) already takes it for, while a window's 2 is no yes
    // or no at all.
    static void values()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<Stored>("handedIn");  // the store's door
        QTest::addColumn<Stored>("fromAFile"); // the exchange file, the master-data source
        QTest::newRow("yes") << QVariant(true) << Stored::Yes << Stored::Yes;
        QTest::newRow("no") << QVariant(false) << Stored::No << Stored::No;
        QTest::newRow("1") << QVariant(1) << Stored::Yes << Stored::Yes;
        QTest::newRow("0") << QVariant(0) << Stored::No << Stored::No;
        QTest::newRow("1.0") << QVariant(1.0) << Stored::Yes << Stored::Yes;
        QTest::newRow("text 1") << QVariant(QStringLiteral("1")) << Stored::Yes << Stored::Yes;
        QTest::newRow("text 0") << QVariant(QStringLiteral("0")) << Stored::No << Stored::No;
        QTest::newRow("Null") << QVariant() << Stored::Null << Stored::Null;
        QTest::newRow("2") << QVariant(2) << Stored::Refused << Stored::Yes;
        QTest::newRow("-1") << QVariant(-1) << Stored::Refused << Stored::Yes;
        QTest::newRow("0.5") << QVariant(0.5) << Stored::Refused << Stored::Yes;
        QTest::newRow("text 是") << QVariant(QStringLiteral("是")) << Stored::Refused << Stored::Refused;
        QTest::newRow("text true") << QVariant(QStringLiteral("true")) << Stored::Refused << Stored::Refused;
        QTest::newRow("a date") << QVariant(QDate(2026, 3, 10)) << Stored::Refused << Stored::Refused;
    }

private slots:
    void initTestCase() { test::useScriptedBoxes(); }
    void init() { test::clearAlerts(); }

    void yesNoAtTheStore_data() { values(); }
    void yesNoAtTheStore()
    {
        QFETCH(QVariant, value);
        QFETCH(Stored, handedIn);
        test::SharedDataFile f;
        addCustomerAndDrug(f.db());
        f.db().addColumn(QStringLiteral("销售药品"), yesNoColumn());
        const QByteArray before = test::fileHash(f.path());
        ui::MessageBoxScript script;
        const data::StoreOutcome out = data::SaveNewDocument(f.db(), sale(value));
        if (handedIn == Stored::Refused) {
            QVERIFY(!out.stored);
            QCOMPARE(out.alerts, QStringList{QStringLiteral("第1行药品的'已验收'不是是/否值，单据不能保存！")});
            QCOMPARE(test::fileHash(f.path()), before);
            return;
        }
        QVERIFY2(out.stored, qPrintable(out.alerts.join(QLatin1Char('|'))));
        compareStored(f.db().scalar(QStringLiteral("SELECT \"已验收\" FROM \"销售药品\"")), handedIn);
    }

    void yesNoInAnExchangeFile_data() { values(); }
    void yesNoInAnExchangeFile()
    {
        QFETCH(QVariant, value);
        QFETCH(Stored, fromAFile);
        test::SharedDataFile f;
        addCustomerAndDrug(f.db());
        f.db().addColumn(QStringLiteral("销售药品"), yesNoColumn());
        const QString path = f.home.filePath(QStringLiteral("XS1.dj"));
        {
            // Laid out as the writer lays a file out: the live columns with their declared types.
            auto file = dao::Database::create(path, data::MainPassword());
            file->execute(QStringLiteral("CREATE TABLE \"药品销售\" (\"单号\" TEXT(20), \"日期\" DATETIME, \"客户\" TEXT, \"库房\" TEXT)"));
            file->execute(QStringLiteral("CREATE TABLE \"销售药品\" (\"单号\" TEXT(20), \"Dindex\" INTEGER, \"编号\" TEXT(20), "
                                         "\"名称\" TEXT, \"单位\" TEXT(20), \"数量\" DOUBLE, \"单价\" DOUBLE, \"批号\" TEXT, "
                                         "\"已验收\" BOOLEAN)"));
            file->execute(QStringLiteral("INSERT INTO \"药品销售\" VALUES ('XS1', '2026-03-10 00:00:00', '客户甲', '01')"));
            file->execute(QStringLiteral("INSERT INTO \"销售药品\" VALUES ('XS1', 1, '2030011', '阿莫西林胶囊', '粒', 2, 1.5, "
                                         "'K0508', ?)"),
                          {value});
            file->close();
        }
        const QByteArray before = test::fileHash(f.path());
        const data::ExchangeReadResult read = data::ReadExchangeFile(f.db(), DocumentKind::Sale, path);
        if (fromAFile == Stored::Refused) {
            QVERIFY(!read.ok);
            QCOMPARE(read.message, QStringLiteral("单据文件中表'销售药品'第1行的列'已验收'不是是/否值，不能读入"));
            QCOMPARE(test::fileHash(f.path()), before);
            return;
        }
        QVERIFY2(read.ok, qPrintable(read.message));
        const data::StoreOutcome out = data::StoreImportedDocument(f.db(), read.document, {}, {});
        QVERIFY2(out.stored, qPrintable(out.alerts.join(QLatin1Char('|'))));
        compareStored(f.db().scalar(QStringLiteral("SELECT \"已验收\" FROM \"销售药品\"")), fromAFile);
    }

    void yesNoInAMasterImport_data() { values(); }
    void yesNoInAMasterImport()
    {
        QFETCH(QVariant, value);
        QFETCH(Stored, fromAFile);
        test::SharedDataFile f;
        const QString source = f.home.makeDataFile(QString(), QStringLiteral("qzBackUp.dat"));
        {
            auto src = dao::Database::open(source, data::MainPassword());
            src->addColumn(QStringLiteral("药品名录"), yesNoColumn());
            src->execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\", \"已验收\") VALUES ('9000001', '备份药品', ?)"),
                         {value});
            src->close();
        }
        f.db().addColumn(QStringLiteral("药品名录"), yesNoColumn());
        const QByteArray before = test::fileHash(f.path());
        const data::MasterImportCheck check = data::CheckMasterImport(f.db(), f.path(), source, 0);
        if (fromAFile == Stored::Refused) {
            QVERIFY(!check.ok);
            QCOMPARE(check.message, QStringLiteral("表'药品名录'第1行的列'已验收'不是是/否值，不能导入"));
            QCOMPARE(test::fileHash(f.path()), before);
            return;
        }
        QVERIFY2(check.ok, qPrintable(check.message));
        const data::MasterImportResult done = data::ImportMasterData(f.db(), check);
        QVERIFY2(done.ok, qPrintable(done.message));
        compareStored(f.db().scalar(QStringLiteral("SELECT \"已验收\" FROM \"药品名录\"")), fromAFile);
    }

    // The yes/no values an earlier program's backup holds (operators, rights, drugs without
    // batches) are all taken: its master data imports whole, admin keeping every right.
    void earlierBackupImports()
    {
        test::SharedDataFile f;
        const QString source = f.home.filePath(QStringLiteral("earlier-backup.dat"));
        QVERIFY(QFile::copy(QString::fromUtf8(QZ_EARLIER "/backup.dat"), source));
        QFile(source).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        const data::MasterImportCheck check = data::CheckMasterImport(f.db(), f.path(), source, 0);
        QVERIFY2(check.ok, qPrintable(check.message));
        const data::MasterImportResult done = data::ImportMasterData(f.db(), check);
        QVERIFY2(done.ok, qPrintable(done.message));
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT \"是操作员\" FROM \"Users\" WHERE \"姓名\" = 'admin'")).toLongLong(), 1);
        int rights = 0;
        for (const dao::FieldInfo& c : f.db().columns(QStringLiteral("Users")))
            if (c.type == dao::FieldType::Boolean) {
                ++rights;
                QVERIFY2(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"Users\" WHERE %1 NOT IN (0, 1)")
                                           .arg(QLatin1Char('"') + c.name + QLatin1Char('"')))
                                 .toInt()
                             == 0,
                         qPrintable(c.name));
            }
        QVERIFY(rights > 1);
    }
};

QTEST_MAIN(tst_ColumnValue)
#include "tst_columnvalue.moc"
