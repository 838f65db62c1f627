// The one check of a value against its live column, seen through every door it guards: the
// store's door (a window's document), the exchange-file reader and the master-data import. A
// yes/no column is the case the doors once disagreed on, so one table of values goes through
// all three: each stores 1 or 0, keeps Null, or refuses naming the column, changing nothing.
// Texts that could not be found again (codes, numbers and batch numbers with a blank at an end,
// a control character, an invisible one or invalid Unicode; names with a control or invisible
// character) are refused at each door the same way, while what the file already holds still
// passes and a note stays free. A new code typed in full-width forms is the code it looks like;
// one the file holds in those forms stays as it is.
#include "data/columnvalue.h"
#include "data/documentstore.h"
#include "data/exchangefile.h"
#include "data/importdocument.h"
#include "data/masterimport.h"
#include "data/passwords.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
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

// Texts as the cases and their neighbours give them.
QString text(std::initializer_list<char16_t> units)
{
    QString t;
    for (char16_t u : units)
        t.append(QChar(u));
    return t;
}

// A stock-in as a window hands it to the store, with one value put in place: a header column,
// or a column of its one line.
data::Document stockIn(bool line, const QString& column, const QVariant& value)
{
    data::Document d;
    d.kind = DocumentKind::StockIn;
    d.header = {{QStringLiteral("单号"), QStringLiteral("RK1")},     {QStringLiteral("日期"), QDate(2026, 3, 10)},
                {QStringLiteral("供货商"), QStringLiteral("供货甲")}, {QStringLiteral("库房"), QStringLiteral("01")},
                {QStringLiteral("行数"), 1},                         {QStringLiteral("进价合计"), 24.0}};
    data::DocumentLine l;
    l.dindex = 1;
    l.cells = {{QStringLiteral("编号"), QStringLiteral("2030011")}, {QStringLiteral("名称"), QStringLiteral("阿莫西林胶囊")},
               {QStringLiteral("单位"), QStringLiteral("粒")},      {QStringLiteral("数量"), 2.0},
               {QStringLiteral("进价"), 12.0},                      {QStringLiteral("售价"), 15.0},
               {QStringLiteral("批号"), QStringLiteral("K0509")},   {QStringLiteral("效期"), QDate(2028, 1, 1)}};
    if (line)
        l.cells.insert(column, value);
    else
        d.header.insert(column, value);
    d.lines << l;
    return d;
}

// An exchange file of a sale laid out as the writer lays one out, with one value put in place.
void writeSaleFile(const QString& path, bool line, const QString& column, const QVariant& value)
{
    auto file = dao::Database::create(path, data::MainPassword());
    file->execute(QStringLiteral("CREATE TABLE \"药品销售\" (\"单号\" TEXT(20), \"日期\" DATETIME, \"客户\" TEXT, \"库房\" TEXT, "
                                 "\"备注\" TEXT)"));
    file->execute(QStringLiteral("CREATE TABLE \"销售药品\" (\"单号\" TEXT(20), \"Dindex\" INTEGER, \"编号\" TEXT(20), "
                                 "\"名称\" TEXT, \"单位\" TEXT(20), \"数量\" DOUBLE, \"单价\" DOUBLE, \"批号\" TEXT)"));
    QVariantMap header{{QStringLiteral("单号"), QStringLiteral("XS2612131")}, {QStringLiteral("日期"), QStringLiteral("2026-03-10 00:00:00")},
                       {QStringLiteral("客户"), QStringLiteral("客户甲")},    {QStringLiteral("库房"), QStringLiteral("01")},
                       {QStringLiteral("备注"), QVariant()}};
    QVariantMap lineRow{{QStringLiteral("单号"), QStringLiteral("XS2612131")}, {QStringLiteral("Dindex"), 1},
                        {QStringLiteral("编号"), QStringLiteral("2030011")},   {QStringLiteral("名称"), QStringLiteral("阿莫西林胶囊")},
                        {QStringLiteral("单位"), QStringLiteral("粒")},        {QStringLiteral("数量"), 2.0},
                        {QStringLiteral("单价"), 1.5},                         {QStringLiteral("批号"), QStringLiteral("K0508")}};
    (line ? lineRow : header).insert(column, value);
    if (column == QStringLiteral("单号")) // the lines belong to the document they name
        (line ? header : lineRow).insert(column, value);
    file->execute(QStringLiteral("INSERT INTO \"药品销售\" VALUES (?, ?, ?, ?, ?)"),
                  {header[QStringLiteral("单号")], header[QStringLiteral("日期")], header[QStringLiteral("客户")],
                   header[QStringLiteral("库房")], header[QStringLiteral("备注")]});
    file->execute(QStringLiteral("INSERT INTO \"销售药品\" VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                  {lineRow[QStringLiteral("单号")], lineRow[QStringLiteral("Dindex")], lineRow[QStringLiteral("编号")],
                   lineRow[QStringLiteral("名称")], lineRow[QStringLiteral("单位")], lineRow[QStringLiteral("数量")],
                   lineRow[QStringLiteral("单价")], lineRow[QStringLiteral("批号")]});
    file->close();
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

    // A window's document: each refused text is named with its field and nothing is written;
    // a text the file already holds where it is looked up, a name with blanks at its ends and a
    // note with line breaks are stored as they are; a new code, number or batch number typed in
    // full-width forms is stored half-width.
    void textsAtTheStore_data()
    {
        QTest::addColumn<bool>("line");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("before"); // a statement run first: what the file already holds
        QTest::addColumn<QString>("refusal"); // empty: stored
        QTest::addColumn<QString>("stored");  // what the file then holds; empty: the value
        const QString control = QStringLiteral("不能含有控制字符");
        const QString invisible = QStringLiteral("不能含有不可见字符");
        const auto header = [](const QString& column, const QString& why) {
            return QStringLiteral("'%1'%2，单据不能保存！").arg(column, why);
        };
        const auto ofLine = [](const QString& column, const QString& why) {
            return QStringLiteral("第1行药品的'%1'%2，单据不能保存！").arg(column, why);
        };
        QTest::newRow("number with LF") << false << "单号" << "RK1\n1" << "" << header("单号", control) << "";
        QTest::newRow("supplier with ESC") << false << "供货商" << "供货\x1b甲" << "" << header("供货商", control) << "";
        QTest::newRow("clerk with CR") << false << "仓管员" << "张\r三" << "" << header("仓管员", control) << "";
        QTest::newRow("room with a blank at its end") << false << "库房" << "01 " << ""
                                                      << header("库房", QStringLiteral("前后不能有空格")) << "";
        QTest::newRow("drug code 203 NUL 011") << true << "编号" << text({u'2', u'0', u'3', 0, u'0', u'1', u'1'}) << ""
                                               << ofLine("编号", control) << "";
        QTest::newRow("name with TAB") << true << "名称" << "阿莫西林\t胶囊" << "" << ofLine("名称", control) << "";
        QTest::newRow("name with DEL") << true << "名称" << "阿莫西林\x7f" << "" << ofLine("名称", control) << "";
        QTest::newRow("batch with NUL and LF") << true << "批号" << text({u'K', 0, u'\n', u'1'}) << ""
                                               << ofLine("批号", control) << "";
        QTest::newRow("batch with a blank at its end") << true << "批号" << "K0509 " << ""
                                                       << ofLine("批号", QStringLiteral("前后不能有空格")) << "";
        QTest::newRow("batch with an ideographic space ahead")
            << true << "批号" << text({0x3000, u'K', u'1'}) << "" << ofLine("批号", QStringLiteral("前后不能有空格")) << "";
        QTest::newRow("batch with an unpaired surrogate") << true << "批号" << text({0xD800, u'X'}) << ""
                                                          << ofLine("批号", QStringLiteral("不能含有无效字符")) << "";
        QTest::newRow("batch of one blank: a drug without batches") << true << "批号" << " " << "" << "" << "";
        QTest::newRow("name with blanks at its ends") << true << "名称" << " 阿莫西林胶囊 " << "" << "" << "";
        QTest::newRow("note with LF and TAB") << false << "备注" << "到货\n\t破损一盒" << "" << "" << "";
        QTest::newRow("drug code stored with a blank")
            << true << "编号" << "203001 "
            << "INSERT INTO \"药品名录\" (\"编号\", \"名称\", \"整量单位\", \"散量单位\", \"整散比\") "
               "VALUES ('203001 ', '阿莫西林胶囊', '盒', '粒', 10)"
            << "" << "";
        QTest::newRow("supplier stored with TAB")
            << false << "供货商" << "供货\t乙" << "INSERT INTO \"供货单位\" (\"编号\", \"名称\", \"发生金额\") VALUES ('2', '供货\t乙', 0)"
            << "" << "";
        QTest::newRow("batch stored with LF") << true << "批号" << "K\n1"
                                              << "UPDATE \"FCKC\" SET \"批号\" = 'K' || char(10) || '1'" << "" << "";

        // Characters that show nothing, or break a line, in what is found again by comparing it.
        QTest::newRow("number with a zero-width space") << false << "单号" << text({u'R', u'K', u'1', 0x200B}) << ""
                                                        << header("单号", invisible) << "";
        QTest::newRow("number with a C1 control") << false << "单号" << text({u'R', u'K', u'1', 0x9B}) << ""
                                                  << header("单号", control) << "";
        QTest::newRow("room with a byte-order mark") << false << "库房" << text({0xFEFF, u'0', u'1'}) << ""
                                                     << header("库房", invisible) << "";
        QTest::newRow("supplier with a zero-width space") << false << "供货商" << text({u'供', u'货', u'甲', 0x200B}) << ""
                                                          << header("供货商", invisible) << "";
        QTest::newRow("clerk with a C1 control") << false << "仓管员" << text({u'张', 0x85, u'三'}) << ""
                                                 << header("仓管员", control) << "";
        QTest::newRow("batch with a zero-width space") << true << "批号" << text({u'K', u'0', u'5', u'0', u'9', 0x200B}) << ""
                                                       << ofLine("批号", invisible) << "";
        QTest::newRow("batch with a direction override") << true << "批号" << text({u'K', 0x202E, u'1'}) << ""
                                                         << ofLine("批号", invisible) << "";
        QTest::newRow("batch with a tag character") << true << "批号" << text({u'K', 0xDB40, 0xDC41}) << ""
                                                    << ofLine("批号", invisible) << "";
        QTest::newRow("batch with a line separator") << true << "批号" << text({u'K', 0x2028, u'1'}) << ""
                                                     << ofLine("批号", control) << "";
        QTest::newRow("drug code with a paragraph separator")
            << true << "编号" << text({u'2', u'0', u'3', 0x2029, u'0', u'1', u'1'}) << "" << ofLine("编号", control) << "";
        QTest::newRow("name with a zero-width joiner") << true << "名称" << text({u'阿', u'莫', 0x200D, u'西', u'林'}) << ""
                                                       << ofLine("名称", invisible) << "";
        QTest::newRow("name with a C1 control") << true << "名称" << text({u'阿', u'莫', 0x80}) << ""
                                                << ofLine("名称", control) << "";
        QTest::newRow("batch with a zero-width space stored")
            << true << "批号" << text({u'K', u'0', u'5', u'0', u'8', 0x200B})
            << "UPDATE \"FCKC\" SET \"批号\" = 'K0508' || char(8203)" << "" << "";
        QTest::newRow("supplier with a line separator") << false << "供货商" << text({u'供', u'货', u'甲', 0x2028}) << ""
                                                        << header("供货商", control) << "";
        QTest::newRow("clerk with a paragraph separator") << false << "仓管员" << text({u'张', 0x2029, u'三'}) << ""
                                                          << header("仓管员", control) << "";
        // One character more than the column holds, and that one invisible: named for what it is.
        QTest::newRow("drug code with a zero-width space past its 7 characters")
            << true << "编号" << text({u'2', u'0', u'3', u'0', u'0', u'1', u'1', 0x200B}) << "" << ofLine("编号", invisible) << "";

        // Full-width forms, as an input method's full-width mode types them: the code it looks like.
        QTest::newRow("number in full-width forms") << false << "单号" << "ＲＫ２６１２１３０" << "" << "" << "RK2612130";
        QTest::newRow("room in full-width forms") << false << "库房" << "０１" << "" << "" << "01";
        QTest::newRow("drug code in full-width forms") << true << "编号" << "２０３００１１" << "" << "" << "2030011";
        QTest::newRow("batch in full-width forms") << true << "批号" << "ＫＸ０５０９" << "" << "" << "KX0509";
        QTest::newRow("batch with an ideographic space inside") << true << "批号" << "K　1" << "" << "" << "K 1";
        QTest::newRow("batch with an ideographic space at its end") << true << "批号" << "K1　" << ""
                                                                    << ofLine("批号", QStringLiteral("前后不能有空格")) << "";
        QTest::newRow("name with full-width brackets") << true << "名称" << "阿莫西林（胶囊）" << "" << "" << "";
        QTest::newRow("supplier with full-width letters") << false << "供货商" << "ＡＢ医药"
                                                          << "INSERT INTO \"供货单位\" (\"编号\", \"名称\", \"发生金额\") "
                                                             "VALUES ('2', 'ＡＢ医药', 0)"
                                                          << "" << "";
        // A drug stored in full-width forms beside its half-width twin: the line names the one typed.
        QTest::newRow("drug code stored in full-width forms")
            << true << "编号" << "ＡＢ１"
            << "INSERT INTO \"药品名录\" (\"编号\", \"名称\", \"整量单位\", \"散量单位\", \"整散比\") "
               "VALUES ('ＡＢ１', '阿莫西林胶囊', '盒', '粒', 10), ('AB1', '阿莫西林胶囊', '盒', '粒', 10)"
            << "" << "";
    }
    void textsAtTheStore()
    {
        QFETCH(bool, line);
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QString, before);
        QFETCH(QString, refusal);
        QFETCH(QString, stored);
        test::SharedDataFile f;
        addCustomerAndDrug(f.db());
        f.db().execute(QStringLiteral("INSERT INTO \"供货单位\" (\"编号\", \"名称\", \"发生金额\") VALUES ('1', '供货甲', 0)"));
        if (!before.isEmpty())
            f.db().execute(before);
        const QByteArray hash = test::fileHash(f.path());
        ui::MessageBoxScript script;
        const data::StoreOutcome out = data::SaveNewDocument(f.db(), stockIn(line, column, value));
        if (!refusal.isEmpty()) {
            QVERIFY(!out.stored);
            QCOMPARE(out.alerts, QStringList{refusal});
            QCOMPARE(test::fileHash(f.path()), hash);
            return;
        }
        QVERIFY2(out.stored, qPrintable(out.alerts.join(QLatin1Char('|'))));
        const QString table = line ? QStringLiteral("入库药品") : QStringLiteral("入库资料");
        const QString kept = stored.isEmpty() ? value : stored;
        // Compared as bytes: the columns compare letters without regard to case.
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT count(*) FROM \"%1\" WHERE CAST(\"%2\" AS BLOB) = CAST(? AS BLOB)")
                                   .arg(table, column),
                               {kept})
                     .toInt(),
                 1);
        if (column == QStringLiteral("编号") || column == QStringLiteral("批号")) // the batch row it posted to
            QVERIFY(f.db().scalar(QStringLiteral("SELECT count(*) FROM \"FCKC\" WHERE CAST(\"%1\" AS BLOB) = CAST(? AS BLOB)")
                                      .arg(column),
                                  {kept})
                        .toInt()
                    > 0);
    }

    // An exchange file: "XS2612130 " beside a stored XS2612130 no longer passes as a new
    // document, nor does one that only looks like it (a zero-width space, a C1 control, full-width
    // forms), and what would be taken into the catalogue, the partners or the stock is refused
    // with its table, row and column; the data file stays as it was.
    void textsInAnExchangeFile_data()
    {
        QTest::addColumn<bool>("line");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("refusal"); // empty: read in
        QTest::addColumn<QString>("read");    // the value as read in; empty: as in the file
        const auto at = [](bool line, const QString& column, const QString& why) {
            return QStringLiteral("单据文件中表'%1'第1行的列'%2'%3，不能读入")
                .arg(line ? QStringLiteral("销售药品") : QStringLiteral("药品销售"), column, why);
        };
        const QString control = QStringLiteral("不能含有控制字符");
        QTest::newRow("stored number with a blank at its end")
            << false << "单号" << "XS2612130 " << at(false, QStringLiteral("单号"), QStringLiteral("前后不能有空格")) << "";
        QTest::newRow("number with LF") << false << "单号" << "XS2612130\n" << at(false, QStringLiteral("单号"), control) << "";
        QTest::newRow("customer with CR LF") << false << "客户" << "客户甲\r\n" << at(false, QStringLiteral("客户"), control) << "";
        QTest::newRow("drug code 203 NUL 011") << true << "编号" << text({u'2', u'0', u'3', 0, u'0', u'1', u'1'})
                                               << at(true, QStringLiteral("编号"), control) << "";
        QTest::newRow("name with ESC") << true << "名称" << "阿莫西林\x1b胶囊" << at(true, QStringLiteral("名称"), control) << "";
        QTest::newRow("batch with NUL and LF") << true << "批号" << text({u'K', 0, u'\n', u'1'})
                                               << at(true, QStringLiteral("批号"), control) << "";
        QTest::newRow("note with LF") << false << "备注" << "第一行\n第二行" << "" << "";
        const QString invisible = QStringLiteral("不能含有不可见字符");
        QTest::newRow("stored number with a zero-width space")
            << false << "单号" << text({u'X', u'S', u'2', u'6', u'1', u'2', u'1', u'3', u'0', 0x200B})
            << at(false, QStringLiteral("单号"), invisible) << "";
        QTest::newRow("stored number with a C1 control")
            << false << "单号" << text({u'X', u'S', u'2', u'6', u'1', u'2', u'1', u'3', u'0', 0x9B})
            << at(false, QStringLiteral("单号"), control) << "";
        QTest::newRow("stored number in full-width forms") << false << "单号" << "ＸＳ2612130"
                                                           << data::ExchangeNumberExistsText(QStringLiteral("XS2612130")) << "";
        QTest::newRow("customer with a zero-width space") << false << "客户" << text({u'客', u'户', u'甲', 0x200B})
                                                          << at(false, QStringLiteral("客户"), invisible) << "";
        QTest::newRow("batch with a zero-width space") << true << "批号" << text({u'K', u'0', u'5', u'0', u'8', 0x200B})
                                                       << at(true, QStringLiteral("批号"), invisible) << "";
        QTest::newRow("name with a C1 control") << true << "名称" << text({u'阿', u'莫', 0x9C})
                                                << at(true, QStringLiteral("名称"), control) << "";
        QTest::newRow("customer with a line separator") << false << "客户" << text({u'客', u'户', u'甲', 0x2028})
                                                        << at(false, QStringLiteral("客户"), control) << "";
        QTest::newRow("drug code with a zero-width space past its 7 characters")
            << true << "编号" << text({u'2', u'0', u'3', u'0', u'0', u'1', u'1', 0x200B})
            << at(true, QStringLiteral("编号"), invisible) << "";
        QTest::newRow("batch in full-width forms") << true << "批号" << "Ｋ０５０８" << "" << "K0508";
        QTest::newRow("drug code in full-width forms") << true << "编号" << "２０３００１１" << "" << "2030011";
    }
    void textsInAnExchangeFile()
    {
        QFETCH(bool, line);
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QString, refusal);
        QFETCH(QString, read);
        test::SharedDataFile f;
        addCustomerAndDrug(f.db());
        f.db().execute(QStringLiteral("INSERT INTO \"药品销售\" (\"单号\", \"日期\", \"客户\", \"库房\") "
                                      "VALUES ('XS2612130', '2026-03-09 00:00:00', '客户甲', '01')"));
        const QString path = f.home.filePath(QStringLiteral("XS2612130.dj"));
        writeSaleFile(path, line, column, value);
        const QByteArray hash = test::fileHash(f.path());
        const data::ExchangeReadResult result = data::ReadExchangeFile(f.db(), DocumentKind::Sale, path);
        if (!refusal.isEmpty()) {
            QVERIFY(!result.ok);
            QCOMPARE(result.message, refusal);
            QCOMPARE(test::fileHash(f.path()), hash);
            return;
        }
        QVERIFY2(result.ok, qPrintable(result.message));
        const QVariantMap row = line ? result.document.lines.value(0).cells : result.document.header;
        QCOMPARE(row.value(column).toString(), read.isEmpty() ? value : read);
    }

    // The master-data import: a source whose codes or names could not be found again is refused
    // with its table, row and column, before anything of the data file is emptied. Its codes are
    // a data file's own: kept as it holds them, full-width forms too.
    void textsInAMasterImport_data()
    {
        QTest::addColumn<QString>("insert");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("refusal"); // empty: imported
        QTest::addColumn<QString>("imported"); // a statement that reads the value back after the import
        QTest::newRow("drug code 203 NUL 011")
            << "INSERT INTO \"药品名录\" (\"编号\", \"名称\") VALUES (?, '备份药品')" << text({u'2', u'0', u'3', 0, u'0', u'1', u'1'})
            << "表'药品名录'第1行的列'编号'不能含有控制字符，不能导入" << "";
        QTest::newRow("customer with CR LF") << "INSERT INTO \"分销客户\" (\"编号\", \"名称\") VALUES ('1', ?)" << "客户\r\n甲"
                                             << "表'分销客户'第1行的列'名称'不能含有控制字符，不能导入" << "";
        QTest::newRow("room with a blank ahead") << "INSERT INTO \"库房资料\" (\"编号\", \"名称\") VALUES (?, '药库')" << " 01"
                                                 << "表'库房资料'第1行的列'编号'前后不能有空格，不能导入" << "";
        QTest::newRow("supplier's note with TAB")
            << "INSERT INTO \"供货单位\" (\"编号\", \"名称\", \"备注\") VALUES ('1', '供货甲', ?)" << "月结\t30天" << ""
            << "SELECT \"备注\" FROM \"供货单位\"";
        QTest::newRow("drug code with a zero-width space")
            << "INSERT INTO \"药品名录\" (\"编号\", \"名称\") VALUES (?, '备份药品')" << text({u'2', u'0', u'3', 0x200B, u'1'})
            << "表'药品名录'第1行的列'编号'不能含有不可见字符，不能导入" << "";
        QTest::newRow("customer with a C1 control") << "INSERT INTO \"分销客户\" (\"编号\", \"名称\") VALUES ('1', ?)"
                                                    << text({u'客', u'户', 0x85, u'甲'})
                                                    << "表'分销客户'第1行的列'名称'不能含有控制字符，不能导入" << "";
        QTest::newRow("room in full-width forms")
            << "INSERT INTO \"库房资料\" (\"编号\", \"名称\") VALUES (?, '全角库')" << "０１" << ""
            << "SELECT \"编号\" FROM \"库房资料\" WHERE \"名称\" = '全角库'";
        QTest::newRow("supplier with a paragraph separator")
            << "INSERT INTO \"供货单位\" (\"编号\", \"名称\") VALUES ('1', ?)" << text({u'供', u'货', u'甲', 0x2029})
            << "表'供货单位'第1行的列'名称'不能含有控制字符，不能导入" << "";
        QTest::newRow("drug code with a zero-width space past its 7 characters")
            << "INSERT INTO \"药品名录\" (\"编号\", \"名称\") VALUES (?, '备份药品')"
            << text({u'2', u'0', u'3', u'0', u'0', u'1', u'1', 0x200B})
            << "表'药品名录'第1行的列'编号'不能含有不可见字符，不能导入" << "";
        // Initials are the source's own, as its codes are: a look-up finds them typed half-width.
        QTest::newRow("initials in full-width forms")
            << "INSERT INTO \"药品名录\" (\"编号\", \"名称\", \"拼音码\") VALUES ('9000001', '备份药品', ?)" << "ＢＦＹＰ"
            << "" << "SELECT \"拼音码\" FROM \"药品名录\"";
    }
    void textsInAMasterImport()
    {
        QFETCH(QString, insert);
        QFETCH(QString, value);
        QFETCH(QString, refusal);
        QFETCH(QString, imported);
        test::SharedDataFile f;
        const QString source = f.home.makeDataFile(QString(), QStringLiteral("qzBackUp.dat"));
        {
            auto src = dao::Database::open(source, data::MainPassword());
            src->execute(insert, {value});
            src->close();
        }
        const QByteArray hash = test::fileHash(f.path());
        const data::MasterImportCheck check = data::CheckMasterImport(f.db(), f.path(), source, 0);
        if (!refusal.isEmpty()) {
            QVERIFY(!check.ok);
            QCOMPARE(check.message, refusal);
            QCOMPARE(test::fileHash(f.path()), hash);
            return;
        }
        QVERIFY2(check.ok, qPrintable(check.message));
        const data::MasterImportResult done = data::ImportMasterData(f.db(), check);
        QVERIFY2(done.ok, qPrintable(done.message));
        QCOMPARE(f.db().scalar(imported).toString(), value);
    }

    // A code stored in full-width forms, wholly or in part (by the master-data import, or before
    // codes were folded), is found typed half-width once nothing holds it as typed; what holds
    // the text as typed still wins.
    void storedLookAlikesFound_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("found"); // the code as stored; empty: none
        QTest::newRow("stored wholly in full-width forms") << "01" << "０１";
        QTest::newRow("stored partly so, typed in the other case") << "a2" << "Ａ2";
        QTest::newRow("an ideographic space for a blank") << "C 4" << "Ｃ　４";
        QTest::newRow("typed partly in full-width forms") << "ｃ 4" << "Ｃ　４";
        QTest::newRow("the code as typed wins") << "b3" << "B3";
        QTest::newRow("so does its full-width twin") << "Ｂ3" << "Ｂ3";
        QTest::newRow("a shorter code is none") << "0" << "";
        QTest::newRow("nor a longer one") << "011" << "";
    }
    void storedLookAlikesFound()
    {
        QFETCH(QString, typed);
        QFETCH(QString, found);
        test::SharedDataFile f;
        f.db().execute(QStringLiteral("INSERT INTO \"库房资料\" (\"编号\", \"名称\") VALUES ('B3', '药库'), ('０１', '全角库'), "
                                      "('Ａ2', '半全库'), ('Ｃ　４', '空格库'), ('Ｂ3', '全角药库')"));
        auto rooms = f.db().openRecordset(QStringLiteral("库房资料"), dao::RecordsetType::Table);
        const bool hit = data::FindTyped(*rooms, QStringLiteral("编号"), typed);
        QCOMPARE(hit ? rooms->field(QStringLiteral("编号")).value().toString() : QString(), found);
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
