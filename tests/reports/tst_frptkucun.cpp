// The stock report: the golden cases stock-* (库存报表 with cek0 and Null cells, the room
// column when every room is listed, 分类统计 with a
// missing class answered Yes or No, 库存明细 in the viewer, an empty table), AddText's formats,
// Esc and Enter, typing in the room box discarded, no classes, and the menu command.
#include "lists/fPView.h"
#include "lists/listprinting.h"
#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/print/printscript.h"
#include "reports/fRptKuCun.h"
#include "reports/reportsmenu_summary.h"
#include "summaryfixtures.h"
#include "support/shots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace qz;
using namespace qz::reports;

namespace {

QDateTime Minute(const QString& text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm"));
}

void LoadStock(dao::Database& db)
{
    test::LoadFixtureSql(db, {test::ReportFixturesDir() + QStringLiteral("/summary-common/base.sql"),
                              test::ReportFixturesDir() + QStringLiteral("/stock-common/stock.sql")});
    test::OpenSharedLists(db);
}

} // namespace

class tst_fRptKuCun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { test::useScriptedBoxes(); }
    void init()
    {
        test::clearAlerts();
        lists::PrintFieldNames().clear();
        lists::PrintFieldValues().clear();
    }

    void golden_data()
    {
        QTest::addColumn<QString>("name");
        const QStringList cases = test::ReportCases(QStringLiteral("stock-"));
        QVERIFY(!cases.isEmpty());
        for (const QString& c : cases)
            QTest::newRow(qPrintable(c)) << c;
    }
    void golden()
    {
        QFETCH(QString, name);
        const QString folder = test::ReportFixturesDir() + QLatin1Char('/') + name;
        const QHash<QString, QString> run = test::ReadCase(folder);
        test::SharedDataFile f;
        LoadStock(f.db());
        test::LoadFixtureSql(f.db(), {folder + QStringLiteral("/data.sql")});

        QTemporaryDir out;
        print::PrintScript script(out.path());
        ui::MessageBoxScript boxes;
        test::QueueAnswers(boxes, run.value(QStringLiteral("answers")));

        fRptKuCun window;
        window.show();
        const QString room = run.value(QStringLiteral("room"));
        const int item = window.cbo->findText(room);
        if (item >= 0)
            window.cbo->setCurrentIndex(item);
        else
            window.cbo->setEditText(room);
        window.cek0->setChecked(run.value(QStringLiteral("cek0")) == QStringLiteral("1"));
        window.dtpTimeStart->setDateTime(Minute(run.value(QStringLiteral("start"))));
        window.dtpEnd->setDateTime(Minute(run.value(QStringLiteral("end"))));

        const QString command = run.value(QStringLiteral("command"));
        QStringList shown;
        if (command == QStringLiteral("detail")) {
            QTest::mouseClick(window.cmdKC, Qt::LeftButton);
            lists::fPView* viewer = lists::fPView::loaded();
            QVERIFY(viewer);
            shown << QStringLiteral("viewer=") + viewer->title();
            for (int i = 0; i < viewer->Lvw->topLevelItemCount(); ++i) {
                const QTreeWidgetItem* row = viewer->Lvw->topLevelItem(i);
                shown << QStringLiteral("row=") + row->text(0) + QLatin1Char('|') + row->text(1) + QLatin1Char('|')
                        + row->text(2);
            }
            delete viewer;
        } else {
            QTest::mouseClick(command == QStringLiteral("class") ? window.cmdFenLei : window.cmdRptKuCun,
                              Qt::LeftButton);
            QVERIFY(script.previewTitles().size() <= 1);
            shown = test::ShownLines(boxes, !script.previewTitles().isEmpty());
            // The cells went to the preview and are not kept once it has closed.
            if (command == QStringLiteral("table") && !script.previewTitles().isEmpty()) {
                const lists::ListReport& report = lists::TheListReport();
                QVERIFY(window.CellValues.isEmpty() && !report.rows().isEmpty());
                shown.prepend(QStringLiteral("columns=") + report.columns().join(QLatin1Char('|')));
            }
        }
        QVERIFY2(boxes.unexpected().isEmpty(), qPrintable(boxes.unexpected().join(QLatin1Char('\n'))));
        QCOMPARE(boxes.pending(), 0);
        const QStringList expected = test::ExpectedLines(folder);
        if (shown != expected)
            qWarning().noquote() << "shown:\n" + shown.join(QLatin1Char('\n'));
        QCOMPARE(shown, expected);
    }

    void pagedTable_data()
    {
        QTest::addColumn<bool>("roomIndex");
        QTest::newRow("room index") << true;
        QTest::newRow("no room index") << false;
    }

    // The table read a page at a time, as the preview reads it, from a file with the room index
    // and from one without it: every batch once and in the report's order, whichever end a page is
    // read from (rows of equal date, code and quantity, a Null quantity among them, included); a
    // page past the end is short or empty; the totals are the engine's sums of the rows' amounts;
    // a name met only mid-table sizes its column (where the room is sought in its index, a wider
    // one of another room does not), and the widest loose unit of the catalogue the unit column.
    void pagedTable()
    {
        QFETCH(bool, roomIndex);
        test::SharedDataFile f;
        LoadStock(f.db());
        if (!roomIndex)
            f.db().execute(QStringLiteral("DROP INDEX \"ixStockRoom_FCKC\""));
        const QString wideUnit = QStringLiteral("瓶(500毫升装)");
        f.db().execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\", \"散量单位\") VALUES ('9000001', '输液', ?)"),
                       {wideUnit});
        const QString wide = QStringLiteral("复方氨酚烷胺胶囊(感康)加长名称");
        const int n = 45;
        const QStringList codes{QStringLiteral("A001"), QStringLiteral("A002"), QStringLiteral("B001"), QStringLiteral("X001")};
        for (int i = 0; i < n; ++i) {
            const QVariant quantity = i == 10 ? QVariant() : QVariant(i % 3 == 0 ? 7 : 2);
            f.db().execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\",\"库房\",\"编号\",\"名称\",\"单位\",\"数量\","
                                          "\"进价\",\"售价\",\"批号\",\"进货日期\") VALUES (?,'03',?,?,'盒',?,?,?,?,?)"),
                           {QStringLiteral("t%1").arg(i), codes.at((i / 6) % 4), i == 23 ? wide : QStringLiteral("药"),
                            quantity, 0.33333 * (i + 1), -1.25 + i, QStringLiteral("L%1").arg(i, 2, 10, QLatin1Char('0')),
                            QStringLiteral("2024-05-%1 00:00:00").arg(1 + i / 9, 2, 10, QLatin1Char('0'))});
        }
        const QString otherRoom = QStringLiteral("复方氨酚烷胺胶囊(感康)加长名称另一库房的批次");
        f.db().execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\",\"库房\",\"编号\",\"名称\",\"数量\",\"进货日期\")"
                                      " VALUES ('o1','01','A001',?,1,'2024-05-02 00:00:00')"),
                       {otherRoom});
        const StockFilter filter{QStringLiteral("03"), Minute(QStringLiteral("2024-01-01 00:00")),
                                 Minute(QStringLiteral("2024-12-31 00:00")), false};
        StockTableRows rows(f.db(), filter);
        QCOMPARE(rows.rowCount(), n);
        QStringList batches;
        for (int first = 0; first < n; first += 7) {
            const QStringList page = rows.cells(first, 7);
            QCOMPARE(page.size(), std::min(7, n - first) * 12);
            for (int r = 0; r < page.size() / 12; ++r)
                batches << page.at(r * 12 + 5);
        }
        QStringList expected;
        f.db().forEachRow(QStringLiteral("SELECT \"批号\" FROM \"FCKC\" WHERE \"库房\" = '03'"
                                         " ORDER BY \"进货日期\",\"编号\",\"数量\",_rowid_"),
                          {}, [&](const QVariantList& r) {
                              expected << QLatin1Char('\'') + r.value(0).toString() + QLatin1Char('\'');
                              return true;
                          });
        QCOMPARE(batches, expected);
        QVERIFY(rows.cells(n, 5).isEmpty());
        QCOMPARE(rows.cells(n - 2, 5).size(), 2 * 12);

        const auto sum = [&](const char* price) {
            return f.db()
                .scalar(QStringLiteral("SELECT sum(qz_cur(\"%1\"*\"数量\")) FROM \"FCKC\" WHERE \"库房\" = '03'")
                            .arg(QString::fromUtf8(price)))
                .toLongLong();
        };
        QCOMPARE(rows.purchase().tenThousandths(), sum("进价"));
        QCOMPARE(rows.sales().tenThousandths(), sum("售价"));
        const QList<QStringList> widest = rows.widestTexts();
        QCOMPARE(widest.size(), 12);
        QVERIFY2(roomIndex ? widest.at(1).contains(wide) && !widest.at(1).contains(otherRoom) : widest.at(1).contains(otherRoom),
                 qPrintable(widest.at(1).join(QLatin1Char('|'))));
        QVERIFY2(widest.at(4).contains(wideUnit), qPrintable(widest.at(4).join(QLatin1Char('|'))));
        // A figure's widest is its largest or its smallest: the smallest sales value is negative.
        const qint64 least = f.db()
                                 .scalar(QStringLiteral("SELECT min(qz_cur(\"售价\"*\"数量\")) FROM \"FCKC\" WHERE \"库房\" = '03'"))
                                 .toLongLong();
        QVERIFY(least < 0);
        QVERIFY(widest.at(11).contains(StockAmountText(rt::Currency::fromTenThousandths(least))));
    }

    // A drug of one unit whose 散量单位 is empty lists its batches in that unit, 瓶, as its pickers
    // name it, and its unit sizes the column as the loose units of the others do; its rows keep
    // their empty unit (a 散量单位 given later finds them so); a drug of two units shows what its
    // rows hold. Whether the room is sought in its index or not.
    void oneUnitShown()
    {
        QFETCH(bool, roomIndex);
        test::SharedDataFile f;
        LoadStock(f.db());
        if (!roomIndex)
            f.db().execute(QStringLiteral("DROP INDEX \"ixStockRoom_FCKC\""));
        const QString wideUnit = QStringLiteral("瓶(大输液500ml)");
        f.db().execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\", \"整量单位\", \"散量单位\", \"整散比\") VALUES"
                                      " ('Y001', '葡萄糖注射液', ?, '', 7), ('Y002', '氯化钠注射液', '箱', '瓶', 12)"),
                       {wideUnit});
        const QString insert = QStringLiteral("INSERT INTO \"FCKC\" (\"Index\",\"库房\",\"编号\",\"名称\",\"单位\",\"数量\",\"进价\",\"售价\","
                                              "\"批号\",\"进货日期\") VALUES (?,'03',?,'注射液',?,?,1,2,?,?)");
        f.db().execute(insert, {QStringLiteral("y1"), QStringLiteral("Y001"), QString(), 7, QStringLiteral("Y1"), QStringLiteral("2024-05-01 00:00:00")});
        f.db().execute(insert, {QStringLiteral("y2"), QStringLiteral("Y001"), QVariant(), 3, QStringLiteral("Y2"), QStringLiteral("2024-05-02 00:00:00")});
        f.db().execute(insert, {QStringLiteral("y3"), QStringLiteral("Y002"), QStringLiteral("瓶"), 24, QStringLiteral("Y3"), QStringLiteral("2024-05-03 00:00:00")});
        const auto stored = [&] {
            return f.db().scalar(QStringLiteral("SELECT group_concat(quote(\"单位\"), '|') FROM \"FCKC\" WHERE \"编号\" LIKE 'Y%'")).toString();
        };
        const QString before = stored();
        const StockFilter filter{QStringLiteral("03"), Minute(QStringLiteral("2024-05-01 00:00")),
                                 Minute(QStringLiteral("2024-05-31 00:00")), false};
        StockTableRows rows(f.db(), filter);
        QCOMPARE(rows.rowCount(), 3);
        const QStringList cells = rows.cells(0, 3);
        QStringList units;
        for (int r = 0; r < 3; ++r)
            units << cells.at(r * 12 + 5) + QLatin1Char('=') + cells.at(r * 12 + 3) + cells.at(r * 12 + 4);
        QCOMPARE(units, (QStringList{QStringLiteral("'Y1'=7") + wideUnit, QStringLiteral("'Y2'=3") + wideUnit,
                                     QStringLiteral("'Y3'=24瓶")}));
        QVERIFY2(rows.widestTexts().at(4).contains(wideUnit), qPrintable(rows.widestTexts().at(4).join(QLatin1Char('|'))));
        QCOMPARE(stored(), before);
    }
    void oneUnitShown_data() { pagedTable_data(); }

    void stockTablePlans_data()
    {
        QTest::addColumn<bool>("roomIndex");
        QTest::addColumn<bool>("hideZero");
        QTest::newRow("room index") << true << false;
        QTest::newRow("room index, zero stock left out") << true << true;
        QTest::newRow("no room index") << false << false;
        QTest::newRow("no room index, zero stock left out") << false << true;
    }

    // The engine's plan of the statements one room's stock table runs, as it runs them: where the
    // file has the room index the room is sought in it; where it lacks it (an opening that could
    // not add it, a file an earlier program rebuilt) the room is compared beside the rows of the
    // index by day of receipt, never looked up in the index of the room alone, which would read
    // every batch of the room from the table and sort them all before page 1.
    void stockTablePlans()
    {
        QFETCH(bool, roomIndex);
        QFETCH(bool, hideZero);
        test::SharedDataFile f;
        LoadStock(f.db());
        if (!roomIndex)
            f.db().execute(QStringLiteral("DROP INDEX \"ixStockRoom_FCKC\""));
        QCOMPARE(HasStockRoomIndex(f.db()), roomIndex);
        const StockFilter filter{QStringLiteral("03"), Minute(QStringLiteral("2024-01-01 00:00")),
                                 Minute(QStringLiteral("2024-12-31 00:00")), hideZero};
        const StockTableStatements sql = StockTableSql(filter, HasStockRoomIndex(f.db()));
        QCOMPARE(sql.roomSought, roomIndex);
        for (const QString& statement : {sql.summary, sql.page, sql.pageFromEnd}) {
            const QVariantList values = statement == sql.summary ? sql.values : sql.values + QVariantList{20, 0};
            QStringList steps;
            f.db().forEachRow(QStringLiteral("EXPLAIN QUERY PLAN ") + statement, values, [&](const QVariantList& row) {
                steps << row.last().toString();
                return true;
            });
            const QString plan = steps.join(QLatin1Char('|'));
            // The totals and widths are read off the index alone, never off the batch rows.
            if (statement == sql.summary)
                QVERIFY2(plan.contains(roomIndex ? QStringLiteral("COVERING INDEX ixStockRoom_FCKC") : QStringLiteral("COVERING INDEX ixStockValue_FCKC")),
                         qPrintable(plan));
            if (roomIndex) {
                QVERIFY2(plan.contains(QStringLiteral("INDEX ixStockRoom_FCKC (库房=? AND 进货日期>? AND 进货日期<?)")), qPrintable(plan));
            } else {
                QVERIFY2(!plan.contains(QStringLiteral("库房=")), qPrintable(plan));
                QVERIFY2(plan.contains(QStringLiteral("(进货日期>? AND 进货日期<?)")), qPrintable(plan));
            }
        }
    }

    void addText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("iXiaoShu");
        QTest::addColumn<QString>("text");
        QTest::newRow("null") << QVariant() << 4 << "";
        // A price shows the decimals it has, at least three, at most eight.
        QTest::newRow("price") << QVariant(0.50124) << 4 << "0.50124";
        QTest::newRow("price of four decimals") << QVariant(2.0005) << 4 << "2.0005";
        QTest::newRow("price whole") << QVariant(12.0) << 4 << "12.000";
        QTest::newRow("price 0.0123") << QVariant(0.0123) << 4 << "0.0123";
        QTest::newRow("price 0.01231") << QVariant(0.01231) << 4 << "0.01231";
        QTest::newRow("price 1.2346 a 件 of 1,000") << QVariant(1.2346 / 1000) << 4 << "0.0012346";
        QTest::newRow("price 12.32 a 盒 of 24") << QVariant(12.32 / 24) << 4 << "0.51333333";
        QTest::newRow("other code") << QVariant(1.5) << 2 << "1.5";
        QTest::newRow("other code whole") << QVariant(3.0) << 1 << "3.0";
        QTest::newRow("as is number") << QVariant(12.5) << 0 << "12.5";
        QTest::newRow("as is text") << QVariant(QStringLiteral("0.25g")) << 0 << "0.25g";
        QTest::newRow("as is day") << QVariant(QDateTime(QDate(2026, 1, 1), QTime(0, 0))) << 0 << "2026-01-01";
    }
    void addText()
    {
        QFETCH(QVariant, value);
        QFETCH(int, iXiaoShu);
        QFETCH(QString, text);
        test::SharedDataFile f;
        fRptKuCun window;
        window.CellValues.clear();
        window.AddText(value, iXiaoShu);
        QCOMPARE(window.CellValues, QStringList{text});
    }

    // 药品库存表 on paper: each price with the decimals it has, whole in its column; the values
    // keep their "0.000".
    void tablePricesWithTheirDecimals()
    {
        test::SharedDataFile f;
        LoadStock(f.db());
        const double prices[] = {0.0123, 0.01231, 1.2346 / 1000, 12.32 / 24};
        int i = 0;
        for (double p : prices) {
            ++i;
            f.db().execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\",\"库房\",\"编号\",\"名称\",\"单位\",\"数量\","
                                          "\"进价\",\"售价\",\"批号\",\"进货日期\") VALUES (?,'03','A001','阿莫西林胶囊','片',1000,?,?,?,"
                                          "'2024-05-01 00:00:00')"),
                           {QStringLiteral("d%1").arg(i), p, p * 1.3, QStringLiteral("D%1").arg(i)});
        }
        QTemporaryDir out;
        print::PrintScript script(out.path());
        fRptKuCun window;
        window.show();
        window.cbo->setEditText(QStringLiteral("03"));
        window.dtpTimeStart->setDateTime(Minute(QStringLiteral("2024-05-01 00:00")));
        window.dtpEnd->setDateTime(Minute(QStringLiteral("2024-05-02 00:00")));
        QTest::mouseClick(window.cmdRptKuCun, Qt::LeftButton);
        QCOMPARE(script.previewTitles(), QStringList{QStringLiteral("药品库存表")});
        QCOMPARE(script.files().size(), 1);
        QFile::copy(script.files().first(), qz::test::shotPath(QStringLiteral("stock-table-prices.pdf")));
        const QString text = print::PrintScript::pdfText(script.files().first());
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        const QStringList tokens = text.split(blanks, Qt::SkipEmptyParts);
        // 进价, 售价, then the two values of each batch
        for (const QStringList& row : {QStringList{"0.0123", "0.01599", "12.300", "15.990"},
                                       QStringList{"0.01231", "0.016003", "12.310", "16.003"},
                                       QStringList{"0.0012346", "0.00160498", "1.235", "1.605"},
                                       QStringList{"0.51333333", "0.66733333", "513.333", "667.333"}}) {
            const qsizetype at = tokens.indexOf(row.first());
            QVERIFY2(at >= 0 && tokens.mid(at, 4) == row, qPrintable(row.join(QLatin1Char(' ')) + QStringLiteral("\n") + text));
        }
    }

    // Esc runs the class summary, Enter the stock table, also from the room box; typed
    // characters never reach the room box.
    void keys()
    {
        test::SharedDataFile f;
        LoadStock(f.db());
        QTemporaryDir out;
        print::PrintScript script(out.path());
        ui::MessageBoxScript boxes;
        boxes.answer(ui::Answer::No).answer(ui::Answer::No); // class X, asked by each class summary
        fRptKuCun window;
        window.show();
        window.activateWindow();
        window.cbo->setFocus();
        // Each key release completes the (unchanged, empty) text to the first item.
        QTest::keyClicks(window.cbo->lineEdit(), QStringLiteral("01x"));
        QCOMPARE(window.cbo->currentText(), QStringLiteral("所有库房"));
        QTest::keyClick(window.cbo->lineEdit(), Qt::Key_Escape);
        QCOMPARE(script.previewTitles(), QStringList{QStringLiteral("库存货值分类统计")});
        QTest::keyClick(window.cbo->lineEdit(), Qt::Key_Return);
        QCOMPARE(script.previewTitles().last(), QStringLiteral("药品库存表"));
        QTest::keyClick(&window, Qt::Key_Escape);
        QCOMPARE(script.previewTitles().size(), 3);
        window.grab().save(qz::test::shotPath(QStringLiteral("fRptKuCun.png")));
    }

    // The classes are added up by the first character of each batch's code: case does not
    // matter, batches without a code or with an empty one make one class "", a character beyond
    // the basic plane is one class, money counts as each batch shows it, the missing classes are
    // asked about once each in the order of their characters, and a sum too large for money
    // fails instead of wrapping round.
    void classSums()
    {
        test::SharedDataFile f;
        dao::Database& db = f.db();
        db.execute(QStringLiteral("INSERT INTO \"Prod_Dept\" (\"编号\", \"名称\") VALUES ('A', '西药'), ('B', '中成药')"));
        const QString batch = QStringLiteral(
            "INSERT INTO \"FCKC\" (\"Index\", \"库房\", \"编号\", \"数量\", \"进价\", \"售价\", \"进货日期\")"
            " VALUES (?, '01', ?, ?, ?, ?, '2024-03-01 08:00:00')");
        const struct {
            const char* code; // null: no code
            double qty, purchase, sales;
        } batches[] = {{"A1", 4, 0.50124, 0.6}, {"a2", 1, 1, 2},       {"B1", 2, 3, 4},     {"Z1", 1, 5, 6},
                       {"Y1", 1, 7, 8},         {nullptr, 1, 9, 10},   {"", 1, 11, 12},     {"\xf0\xa0\x80\x80" "1", 1, 13, 14}};
        int n = 0;
        for (const auto& b : batches) {
            const QVariant code = b.code ? QVariant(QString::fromUtf8(b.code)) : QVariant();
            if (b.code)
                db.execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\") VALUES (?, 'x')"), {code});
            db.execute(batch, {QStringLiteral("b%1").arg(++n), code, b.qty, b.purchase, b.sales});
        }
        const StockFilter all{QString(), Minute(QStringLiteral("2024-01-01 00:00")), Minute(QStringLiteral("2024-12-31 23:59")), false};
        QStringList asked;
        const ClassSummary s = StockClassSummary(db, all, [&](const QString& q) {
            asked << q;
            return false;
        });
        QCOMPARE(s.outcome, ClassSummary::Outcome::Ready);
        QCOMPARE(asked, QStringList({MissingClassQuestion(QString()), MissingClassQuestion(QStringLiteral("Y")),
                                     MissingClassQuestion(QStringLiteral("Z")),
                                     MissingClassQuestion(QString::fromUtf8("\xf0\xa0\x80\x80"))}));
        QCOMPARE(s.classes.size(), 2);
        QCOMPARE(s.classes.at(0).purchase, rt::Currency::fromTenThousandths(20050 + 10000)); // 4 × 0.50124 as shown, + 1
        QCOMPARE(s.classes.at(0).sales, rt::Currency::fromTenThousandths(24000 + 20000));
        QCOMPARE(s.classes.at(1).purchase, rt::Currency::fromTenThousandths(60000));
        QCOMPARE(s.purchase, rt::Currency::fromTenThousandths(90050));
        QCOMPARE(s.sales, rt::Currency::fromTenThousandths(124000));

        // Two batches each within the range of money whose sum is not.
        db.execute(batch, {QStringLiteral("big1"), QStringLiteral("A1"), 1, 900000000000000.0, 1});
        db.execute(batch, {QStringLiteral("big2"), QStringLiteral("A1"), 1, 900000000000000.0, 1});
        QVERIFY_THROWS_EXCEPTION(dao::EngineError, StockClassSummary(db, all, {}));
    }

    void noClasses()
    {
        test::SharedDataFile f;
        QTemporaryDir out;
        print::PrintScript script(out.path());
        fRptKuCun window;
        window.KuCunTongJi();
        QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("没有药品名录资料！")});
        QVERIFY(script.previewTitles().isEmpty());
    }

    // The menu command shows the one stock report window.
    void menuCommand()
    {
        test::SharedDataFile f;
        QHash<QString, std::function<void()>> commands;
        RegisterSummaryCommands([&](const QString& name, std::function<void()> run) { commands.insert(name, run); });
        QVERIFY(commands.contains(QStringLiteral("mnuRptKuCun_Click")));
        commands.value(QStringLiteral("mnuRptKuCun_Click"))();
        fRptKuCun* first = fRptKuCun::loaded();
        QVERIFY(first && first->isVisible());
        QCOMPARE(first->windowTitle(), QStringLiteral("库存报表"));
        commands.value(QStringLiteral("mnuRptKuCun_Click"))();
        QCOMPARE(fRptKuCun::loaded(), first);
        delete first;
    }
};

QTEST_MAIN(tst_fRptKuCun)
#include "tst_frptkucun.moc"
