// A corrected batch number carried into the lines of the documents that moved the batch.
#include "alerts/cMsg.h"
#include "data/batchrename.h"
#include "platform/ui/messageboxscript.h"
#include "stockfixture.h"

#include <QtTest>

using namespace qz;

namespace {

const QString Drug = QStringLiteral("2030011");
const QString OtherDrug = QStringLiteral("2030012");
const QString OldBatch = QStringLiteral("K'0*1");
const QString NewBatch = QStringLiteral("K0501");

struct Kind {
    const char* lines;
    const char* header;
};
const Kind Kinds[] = {{"入库药品", "入库资料"}, {"请领药品", "药品请领"}, {"退货药品", "库存退货"}, {"损耗药品", "库存损耗"},
                      {"调拨药品", "库存调拨"}, {"盘点明细", "库存盘点"}, {"销售药品", "药品销售"}};

void addLine(test::StockFixture& f, int kind, const QDate& day, const QString& drug, const QString& batch)
{
    static int serial = 0;
    const QString number = QStringLiteral("D%1").arg(++serial);
    f.db().execute(QStringLiteral("INSERT INTO \"%1\" (\"单号\", \"日期\") VALUES (?, ?)").arg(QString::fromUtf8(Kinds[kind].header)),
                   {number, day});
    f.db().execute(QStringLiteral("INSERT INTO \"%1\" (\"单号\", \"Dindex\", \"编号\", \"批号\") VALUES (?, 1, ?, ?)")
                       .arg(QString::fromUtf8(Kinds[kind].lines)),
                   {number, drug, batch});
}

int linesWith(test::StockFixture& f, int kind, const QString& drug, const QString& batch)
{
    return f.db()
        .scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE \"编号\" = ? AND \"批号\" = ?").arg(QString::fromUtf8(Kinds[kind].lines)),
                {drug, batch})
        .toInt();
}

QString report(const QList<int>& counts)
{
    QString text = QStringLiteral("由于更改此药品的批号，因此，为保证此批号药品单据的一致，包含此药品单据的批号已被同步更新！\r----------------");
    for (int i = 0; i < 7; ++i)
        text += QLatin1Char('\r') + QString::fromUtf8(Kinds[i].lines) + QLatin1Char(':') + QString::number(counts.at(i));
    return text;
}

} // namespace

class tst_BatchRename : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ui::MessageBoxScript::setNonBlocking(true); }

    void renameBatchInDocuments_data();
    void renameBatchInDocuments();
    void failureRenamesNothing();
    void invalidDayRenamesNothing_data();
    void invalidDayRenamesNothing();
    void setBatchInQuery();
};

void tst_BatchRename::renameBatchInDocuments_data()
{
    QTest::addColumn<QList<int>>("lines"); // lines of the drug and old batch on or after the day, per kind
    QTest::newRow("only a stock-in carried it") << QList<int>{2, 0, 0, 0, 0, 0, 0};
    QTest::newRow("every kind") << QList<int>{1, 1, 2, 1, 1, 1, 3};
    QTest::newRow("no line carries it") << QList<int>{0, 0, 0, 0, 0, 0, 0};
}

void tst_BatchRename::renameBatchInDocuments()
{
    QFETCH(QList<int>, lines);
    test::StockFixture f;
    f.addDrug(Drug);
    f.addDrug(OtherDrug);
    const QDate day(2026, 3, 1);
    for (int k = 0; k < 7; ++k) {
        for (int i = 0; i < lines.at(k); ++i)
            addLine(f, k, i == 0 ? day : day.addDays(i), Drug, OldBatch);
        addLine(f, k, day.addDays(-1), Drug, OldBatch);  // before the batch came in: kept
        addLine(f, k, day, OtherDrug, OldBatch);         // another drug: kept
        addLine(f, k, day, Drug, QStringLiteral("K001")); // another batch: kept
    }

    QVERIFY(data::RenameBatchInDocuments(Drug, OldBatch, NewBatch, QStringLiteral("2026-03-01")));
    QCOMPARE(f.alertTexts(), QStringList{report(lines)});
    QCOMPARE(alerts::AlertRecord::entries().at(0).sound, int(alerts::AlertSoundWarning));
    for (int k = 0; k < 7; ++k) {
        QCOMPARE(linesWith(f, k, Drug, NewBatch), lines.at(k));
        QCOMPARE(linesWith(f, k, Drug, OldBatch), 1);
        QCOMPARE(linesWith(f, k, OtherDrug, OldBatch), 1);
        QCOMPARE(linesWith(f, k, Drug, QStringLiteral("K001")), 1);
    }
}

// The renaming is one transaction: a table that fails leaves every table as it was.
void tst_BatchRename::failureRenamesNothing()
{
    test::StockFixture f;
    f.addDrug(Drug);
    for (int k = 0; k < 7; ++k)
        addLine(f, k, QDate(2026, 3, 2), Drug, OldBatch);
    f.db().execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON \"销售药品\" BEGIN SELECT RAISE(ABORT, '销售药品被锁定'); END"));

    QVERIFY(!data::RenameBatchInDocuments(Drug, OldBatch, NewBatch, QStringLiteral("2026-03-01")));
    for (int k = 0; k < 7; ++k)
        QCOMPARE(linesWith(f, k, Drug, OldBatch), 1);
    QCOMPARE(f.alertTexts().size(), 1);
    QVERIFY2(f.alertTexts().at(0).startsWith(QStringLiteral("错误号：")), qPrintable(f.alertTexts().at(0)));
    QVERIFY(f.alertTexts().at(0).contains(QStringLiteral("销售药品被锁定")));
    QCOMPARE(f.db().transactionLevel(), 0);
}

void tst_BatchRename::invalidDayRenamesNothing_data()
{
    QTest::addColumn<QString>("day");
    QTest::newRow("batch row without a day") << QString();
    QTest::newRow("blank") << QStringLiteral("  ");
    QTest::newRow("no such day") << QStringLiteral("2026-02-30");
    QTest::newRow("not a date") << QStringLiteral("20");
}

// A batch row without 进货日期 gives no day: renaming from "any day" would reach documents of
// years ago that moved another batch under the same number, so nothing is renamed.
void tst_BatchRename::invalidDayRenamesNothing()
{
    QFETCH(QString, day);
    test::StockFixture f;
    f.addDrug(Drug);
    for (int k = 0; k < 7; ++k) {
        addLine(f, k, QDate(2020, 5, 6), Drug, OldBatch);
        addLine(f, k, QDate(2026, 3, 2), Drug, OldBatch);
    }

    QVERIFY(!data::RenameBatchInDocuments(Drug, OldBatch, NewBatch, day));
    QCOMPARE(f.alertTexts(), QStringList{QStringLiteral("此批次的进货日期无效，单据中的批号未同步更新！")});
    QCOMPARE(alerts::AlertRecord::entries().at(0).sound, int(alerts::AlertSoundStop));
    for (int k = 0; k < 7; ++k)
        QCOMPARE(linesWith(f, k, Drug, OldBatch), 2);
}

void tst_BatchRename::setBatchInQuery()
{
    test::StockFixture f;
    f.addDrug(Drug);
    addLine(f, 0, QDate(2026, 3, 2), Drug, OldBatch);
    addLine(f, 0, QDate(2026, 3, 3), Drug, OldBatch);
    const QString query = QStringLiteral("SELECT * FROM \"入库药品\" WHERE \"批号\" = ?");
    QCOMPARE(data::SetBatchInQuery(query, {OldBatch}, NewBatch), 2.0f);
    QCOMPARE(linesWith(f, 0, Drug, NewBatch), 2);
    QCOMPARE(data::SetBatchInQuery(QStringLiteral("SELECT * FROM \"没有此表\""), {}, NewBatch), 0.0f);
    QCOMPARE(f.alertTexts().size(), 1);
    QVERIFY(f.alertTexts().at(0).startsWith(QStringLiteral("错误号：")));
}

QTEST_MAIN(tst_BatchRename)
#include "tst_batchrename.moc"
