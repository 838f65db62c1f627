// The column declaration of the document windows: the catalogue fill each field declares (when
// it writes, what it reports, the price per whole unit, its pattern) and the one cell each role
// names in every kind's grid, which the pickers write and the slips print by.
#include "data/reporter.h"
#include "data/stockkey.h"
#include "documents/documentfields.h"
#include "documents/documentwindowbase.h"
#include "documents/fCHSalePX.h"
#include "documents/fCHcgjh.h"
#include "documents/fCHkcpd.h"
#include "documents/fCHkctz.h"
#include "documents/fCHyprk.h"
#include "documents/stockoutkinds.h"
#include "platform/ui/flexgrid.h"

#include <QApplication>
#include <QtTest>

using namespace qz;
using namespace qz::documents;

// Checks the field lists behind the document grids by running table-driven cases. Each slot ending
// in _data builds the rows that the slot of the same name then runs through once per row, fetching
// its values by column name. One pair drives a real grid through a catalogue fill and watches both
// the cell and the alerts; the others build no window and compare only the declarations and what
// is derived from them. Fill, the field list and the document kind travel through QVariant as test
// data, so they are declared as metatypes before the class uses them.
Q_DECLARE_METATYPE(qz::documents::Fill)
Q_DECLARE_METATYPE(QList<qz::documents::LineField>)
Q_DECLARE_METATYPE(qz::documents::DocumentKind)

class tst_DocumentFields : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the cell's text before the fill, the catalogue's value and ratio, and the
    // text and number of error 94 alerts expected afterwards. The name in a row says which rule it
    // pins down.
    void catalogueFill_data()
    {
        QTest::addColumn<Fill>("when");
        QTest::addColumn<bool>("number");
        QTest::addColumn<bool>("timesRatio");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("ratio");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("reports");

        // A default QVariant is invalid, and isNull() is true for it, so it plays the database
        // Null both as a value and as a missing ratio.
        const QVariant none;
        const QVariant ten(10.0);
        // Texts.
        QTest::newRow("put over a typed text") << Fill::Put << false << false << "" << "x" << QVariant("阿莫西林") << ten
                                               << "阿莫西林" << 0;
        QTest::newRow("put Null: reported, the cell keeps its text")
            << Fill::Put << false << false << "" << "x" << none << ten << "x" << 1;
        // Silent means the callback must not be handed the Null at all, because it would raise the
        // alert. The row above expects just that alert for Put.
        QTest::newRow("if set, Null: silent") << Fill::IfSet << false << false << "" << "x" << none << ten << "x" << 0;
        QTest::newRow("if empty keeps a typed unit") << Fill::PutIfEmpty << false << false << "" << "片" << QVariant("盒")
                                                     << ten << "片" << 0;
        QTest::newRow("if empty fills an empty unit") << Fill::PutIfEmpty << false << false << "" << "" << QVariant("盒")
                                                      << ten << "盒" << 0;
        QTest::newRow("if set and empty, Null: silent") << Fill::IfSetIfEmpty << false << false << "" << "" << none << ten << ""
                                                        << 0;
        // Prices: the catalogue's per loose unit, × 整散比 where the line states the whole unit.
        QTest::newRow("price per whole unit") << Fill::PutIfEmpty << true << true << "0.000" << "" << QVariant(0.1234) << ten
                                              << "1.234" << 0;
        // The same 0.1234 as the row above but without the ratio: 0.1234 in the pattern 0.000
        // gives 0.123, where 0.1234 × 10 gave 1.234.
        QTest::newRow("price per loose unit") << Fill::IfSetIfEmpty << true << false << "0.000" << "" << QVariant(0.1234)
                                              << ten << "0.123" << 0;
        QTest::newRow("a typed price stays") << Fill::PutIfEmpty << true << true << "0.000" << "2.5" << QVariant(0.1234) << ten
                                             << "2.5" << 0;
        QTest::newRow("price without a ratio: reported") << Fill::PutIfEmpty << true << true << "0.000" << "" << QVariant(1.0)
                                                         << none << "" << 1;
        // A ratio of 0 is set, not Null, yet it has to end like a missing one: one report and an
        // empty cell, not a price of 0.000.
        QTest::newRow("price at a ratio of 0: reported") << Fill::PutIfEmpty << true << true << "0.000" << "" << QVariant(1.0)
                                                         << QVariant(0) << "" << 1;
        QTest::newRow("price without a ratio: silent") << Fill::IfSetIfEmpty << true << true << "0.000" << "" << QVariant(1.0)
                                                       << none << "" << 0;
        QTest::newRow("Null price: reported") << Fill::PutIfEmpty << true << false << "0.000" << "" << none << ten << "" << 1;
        // A cell showing 0 counts as unfilled under IfSetIfZero, so 1.5 replaces it and is written
        // as 1.500. The next row's 0.8 is not zero and stays.
        QTest::newRow("a price of 0 is filled") << Fill::IfSetIfZero << true << false << "0.000" << "0" << QVariant(1.5) << ten
                                                << "1.500" << 0;
        QTest::newRow("a counted price stays") << Fill::IfSetIfZero << true << false << "0.000" << "0.8" << QVariant(1.5)
                                               << ten << "0.8" << 0;
        // 1.2345 comes out as 1.23 by the fill's 0.00; the field's own 0.0000 would have left
        // 1.2345.
        QTest::newRow("the fill's own pattern") << Fill::PutIfEmpty << true << false << "0.00" << "" << QVariant(1.2345) << ten
                                                << "1.23" << 0;
    }

    // Runs one fill into row 1, column 2 of a small grid and checks the cell's text and the alerts
    // together, so a value dropped silently and one dropped with a report are told apart.
    void catalogueFill()
    {
        QFETCH(Fill, when);
        QFETCH(bool, number);
        QFETCH(bool, timesRatio);
        QFETCH(QString, format);
        QFETCH(QString, before);
        QFETCH(QVariant, value);
        QFETCH(QVariant, ratio);
        QFETCH(QString, after);
        QFETCH(int, reports);

        ui::FlexGrid grid;
        grid.setCols(3);
        grid.setRows(3);
        // The earlier text must be in the cell before the fill runs, since the IfEmpty and IfZero
        // conditions are decided by it.
        grid.setTextMatrix(1, 2, before);
        // The field's own pattern shows more decimals than the fill writes, so a test of the
        // fill's pattern sees which one was used.
        const QList<LineField> lines{
            {2, QStringLiteral("进价"), LineRole::Cost, CellEditor::Number, number ? FieldKind::Number : FieldKind::Text,
             number ? QStringLiteral("0.0000") : QString(), CatalogueFill{when, QStringLiteral("进价"), timesRatio, format}},
        };
        // The keys for the price and the ratio are present even when their value is Null, as in a
        // catalogue row whose column holds nothing.
        const QVariantMap drug{{QStringLiteral("进价"), value},
                               {QStringLiteral("整散比"), ratio},
                               {QStringLiteral("整量单位"), QStringLiteral("盒")},
                               {QStringLiteral("散量单位"), QStringLiteral("粒")}};
        // Has to exist before the fill, because the alerts the callback raises are counted from
        // its texts below.
        data::AlertCapture capture(true);
        FillFromCatalogue(grid, 1, lines, drug, [&](int col, const QVariant& v) {
            // as the window's PutCatalogueValue: a Null is reported, the cell keeps its text
            if (v.isNull())
                data::Alert(QStringLiteral("错误号：94"), 0, data::AlertSound::Warning);
            else
                grid.setTextMatrix(1, col, v.toString());
        });
        QCOMPARE(grid.textMatrix(1, 2), after);
        // Only texts containing error 94 are counted; an alert with another text would not change
        // the number.
        QCOMPARE(int(capture.texts.filter(QStringLiteral("错误号：94")).size()), reports);
    }

    // The catalogue columns a kind reads come once each, with what every fill needs.
    void catalogueColumns()
    {
        const QStringList columns = CatalogueColumns(fCHyprk::Fields().lines);
        // A count of exactly 1 catches a column left out as well as one asked for twice, as could
        // happen where several fields need the same ratio.
        for (const char* c : {"编号", "名称", "进价", "售价", "零售价", "整量单位", "散量单位", "整散比"})
            QVERIFY2(columns.count(QString::fromUtf8(c)) == 1, c);
        // Names are quoted one by one and keep the order given.
        QCOMPARE(CatalogueSelectList({QStringLiteral("编号"), QStringLiteral("整散比")}), QStringLiteral("\"编号\", \"整散比\""));
    }

    // Every kind's grid: a role names one cell, a cell has one editor and one role (the batch row's
    // key rides behind the batch cell), so a picker or a slip that names a role finds the cell
    // the window shows it in.
    void oneCellPerRole_data()
    {
        // The column count sets the upper bound for every cell number. It is cast to int in the
        // rows because QTest requires a value's type to match its column's.
        QTest::addColumn<QList<LineField>>("lines");
        QTest::addColumn<int>("columns");
        QTest::newRow("stock-in") << fCHyprk::Fields().lines << int(fCHyprk::ColCount);
        QTest::newRow("sales") << fCHSalePX::Fields().lines << int(fCHSalePX::ColCount);
        QTest::newRow("plan") << fCHcgjh::Fields().lines << int(fCHcgjh::ColCount);
        QTest::newRow("stock-taking") << fCHkcpd::Fields().lines << int(fCHkcpd::ColCount);
        QTest::newRow("return") << fCHkctz::Fields().lines << int(fCHkctz::ColCount);
        QTest::newRow("stock-out") << StockOutLineFields(QStringLiteral("数量"), QString(), {}, {}, {})
                                   << int(StockOutWindow::ColCount);
    }

    // Walks the list once in order, collecting roles and cells as it goes, then checks the lookups
    // derived from the same list.
    void oneCellPerRole()
    {
        QFETCH(QList<LineField>, lines);
        QFETCH(int, columns);
        // Two records are needed: seen catches a role declared twice, even in different cells,
        // while roleOfCell catches two roles in one cell.
        QHash<int, LineRole> roleOfCell;
        QSet<int> seen;
        for (const LineField& f : lines) {
            // A field with a negative column has no cell in the grid, so none of the rules below
            // apply to it.
            if (f.col < 0)
                continue;
            // Column 0 is refused too: a declared cell lies from 1 up to columns − 1.
            QVERIFY2(f.col > 0 && f.col < columns, qPrintable(f.column));
            QVERIFY2(f.role != LineRole::None, qPrintable(f.column));
            QVERIFY2(!seen.contains(int(f.role)), qPrintable(f.column));
            seen.insert(int(f.role));
            // The key shares the batch's cell, so it must skip the one-role check below, which it
            // would fail. Its partner is looked up among the cells met so far, so the batch field
            // has to stand before its key in the list.
            if (f.role == LineRole::BatchKey) {
                QCOMPARE(f.kind, FieldKind::BatchKey);
                QCOMPARE(roleOfCell.value(f.col), LineRole::Batch);
                continue;
            }
            QVERIFY2(!roleOfCell.contains(f.col), qPrintable(f.column));
            roleOfCell.insert(f.col, f.role);
        }
        const data::LineColumns cols = ColumnsOf(lines);
        // Code in column 1 and name in column 2 hold for every kind; tests that type into a grid
        // by number rely on such fixed places.
        QCOMPARE(cols[LineRole::Code], 1);
        QCOMPARE(cols[LineRole::Name], 2);
        QCOMPARE(EditorsOf(lines, columns).at(cols[LineRole::Code]), CellEditor::Code);
        // The editor list has one entry per grid column, column 0 and columns without a field
        // included, which is what lets it be indexed by column number.
        QCOMPARE(EditorsOf(lines, columns).size(), columns);
    }

    // The grid rewrites a line's amounts from the very products the document declares and stores
    // (a margin as the difference of its two amounts), and its totals read the declared columns.
    void declaredGrid_data()
    {
        QTest::addColumn<DocumentKind>("kind");
        QTest::addColumn<QList<LineField>>("lines");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QStringList>("amounts"); // "amount = left × right − minus", margins with "amounts"
        QTest::addColumn<QList<int>>("totals");   // quantity, cost, sale; none: the window sets its own
        QTest::addColumn<int>("expiry");
        using Y = fCHyprk;
        using P = fCHcgjh;
        using T = fCHkcpd;
        using S = fCHSalePX;
        using O = StockOutWindow;
        // Shared by the return and the transfer rows. The margin is quantity × sale less quantity
        // × cost, flagged as a difference of amounts.
        const QStringList threeOut = {amount(O::ColCostAmount, O::ColQty, O::ColCost),
                                      amount(O::ColSaleAmount, O::ColQty, O::ColSale),
                                      amount(O::ColMargin, O::ColQty, O::ColSale, O::ColCost, true)};
        QTest::newRow("stock-in") << DocumentKind::StockIn << Y::Fields().lines << int(Y::ColCount)
                                  << QStringList{amount(Y::ColAmount, Y::ColQty, Y::ColCost)}
                                  << QList<int>{Y::ColQty, Y::ColCost, Y::ColSale} << int(Y::ColExpiry);
        QTest::newRow("plan") << DocumentKind::PurchasePlan << P::Fields().lines << int(P::ColCount)
                              << QStringList{amount(P::ColCostSum, P::ColQty, P::ColCost),
                                             amount(P::ColSaleSum, P::ColQty, P::ColSale),
                                             amount(P::ColMargin, P::ColQty, P::ColSale, P::ColCost, true)}
                              << QList<int>{P::ColQty, P::ColCost, P::ColSale} << -1;
        // the count's difference is a quantity, not an amount the grid rewrites
        QTest::newRow("stock-taking") << DocumentKind::StockTaking << T::Fields().lines << int(T::ColCount)
                                      << QStringList{amount(T::ColDiffAmount, T::ColCost, T::ColAfter, T::ColBefore)}
                                      << QList<int>{} << -1;
        // The fields and the column count are the return window's own, but the expected numbers
        // are StockOutWindow's, so the row also fails if the two numberings drift apart.
        QTest::newRow("return") << DocumentKind::Return << fCHkctz::Fields().lines << int(fCHkctz::ColCount) << threeOut
                                << QList<int>{O::ColQty, O::ColCost, O::ColSale} << -1;
        QTest::newRow("transfer") << DocumentKind::Transfer << StockOutFields(StockOutTraitsOf(DocumentKind::Transfer)).lines
                                  << int(O::ColCount) << threeOut << QList<int>{O::ColQty, O::ColCost, O::ColSale} << -1;
        // the expiry comes with the batch: no editor checks it
        QTest::newRow("sales") << DocumentKind::Sale << S::Fields().lines << int(S::ColCount)
                               << QStringList{amount(S::ColAmount, S::ColQty, S::ColPrice)}
                               << QList<int>{} << -1;
    }

    // Derives the grid layout from a kind and its fields and compares it with the row's
    // expectations.
    void declaredGrid()
    {
        QFETCH(DocumentKind, kind);
        QFETCH(QList<LineField>, lines);
        QFETCH(int, columns);
        QFETCH(QStringList, amounts);
        QFETCH(QList<int>, totals);
        QFETCH(int, expiry);
        const LineGridLayout s = DeclaredGridLayout(KindUi(kind), lines);
        // Each amount column is turned into text by the same helper that wrote the expected ones,
        // so order matters and a mismatch prints as a formula.
        QStringList shown;
        for (const AmountColumn& a : s.amounts)
            shown << amount(a.column, a.left, a.right, a.minus, a.ofAmounts);
        QCOMPARE(shown, amounts);
        // An empty list leaves the three total columns unchecked rather than expecting them to be
        // unset.
        if (!totals.isEmpty())
            QCOMPARE((QList<int>{s.quantityColumn, s.costColumn, s.saleColumn}), totals);
        QCOMPARE(s.expiryColumn, expiry);
        QCOMPARE(s.editors, EditorsOf(lines, columns));
        QCOMPARE(s.tag, KindUi(kind).gridTag);
    }

private:
    // Writes an amount rule as text, the numbers being grid columns, not values: amount(5, 3, 4)
    // gives "5 = 3 × 4 − -1", where -1 means nothing is subtracted, and amount(7, 3, 5, 4, true)
    // gives "7 = 3 × 5 − 4 amounts".
    static QString amount(int column, int left, int right, int minus = -1, bool ofAmounts = false)
    {
        return QStringLiteral("%1 = %2 × %3 − %4%5").arg(column).arg(left).arg(right).arg(minus).arg(ofAmounts ? " amounts" : "");
    }
};

// The test class with its Q_OBJECT lives in this source file, so the moc output has to be included
// after it.
QTEST_MAIN(tst_DocumentFields)
#include "tst_documentfields.moc"
