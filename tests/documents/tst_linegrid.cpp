// The line grid on its own: totals over rows in use only (and beyond the currency range), the
// stored value behind a shown cell until it is typed over or its row changes, a price cell's
// digits kept behind the price shown, numbering, and editors placed only while editing.
#include "documents/linegrid.h"
#include "platform/ui/flexgrid.h"
#include "support/fitcheck.h"

#include <QApplication>
#include <QLabel>
#include <QTableWidget>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>

using namespace qz;
using namespace qz::documents;

class tst_LineGrid : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QWidget> m_window;
    ui::FlexGrid* m_grid = nullptr;
    LineGrid* m_lines = nullptr;
    bool m_editing = true;
    int m_totals = 0;

private slots:
    void init()
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 400);
        m_grid = new ui::FlexGrid(m_window.get());
        m_grid->setGeometry(0, 0, 900, 400);
        LineGridLayout layout;
        layout.tag = QStringLiteral("Test");
        layout.format = QStringLiteral("^|^ 编码 |^ 名称 |^ 规格 |^ 产地 |^ 单位 |^ 数量 |^ 进价 |^ 金额 |^ 售价 ;序号|1|2");
        layout.editors = {CellEditor::None, CellEditor::Code, CellEditor::Name, CellEditor::Text, CellEditor::None,
                        CellEditor::Unit, CellEditor::Number, CellEditor::Number, CellEditor::None, CellEditor::Number};
        layout.amounts = {{8, 6, 7}};
        layout.priceColumns = {{7, 3}, {9, 3}};
        layout.wholeColumns = {1, 6, 7, 8, 9};
        LineGridHooks hooks;
        hooks.isEditing = [this] { return m_editing; };
        hooks.totalsChanged = [this] { ++m_totals; };
        m_lines = new LineGrid(m_window.get(), m_grid, layout, hooks);
        m_lines->DoClear(5);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_editing = true;
        m_totals = 0;
    }
    void cleanup() { m_window.reset(); }

    // A seven-digit drug code shows whole in the code column the format made too narrow for it,
    // and an amount of thousands to the cent in the amount column; so they do again when all
    // columns are shown at the format's widths.
    void codeAndAmountColumnsFit()
    {
        m_grid->setTextMatrix(1, 1, QStringLiteral("7001399"));
        m_grid->setTextMatrix(1, 8, QStringLiteral("23040.00"));
        for (bool all : {false, true}) {
            m_lines->ShowAllColumns(all);
            for (int col : {1, 8}) {
                const QString cut = test::cellCut(*m_grid, 1, col);
                QVERIFY2(cut.isEmpty(), qPrintable(cut));
            }
        }
    }

    void numbering()
    {
        QCOMPARE(m_grid->rows(), 5);
        QCOMPARE(m_grid->textMatrix(4, 0), QStringLiteral("4"));
        m_grid->setRows(8);
        m_lines->SetFistColNum(5);
        QCOMPARE(m_grid->rows(), 8);
        QCOMPARE(m_grid->textMatrix(7, 0), QStringLiteral("7"));
    }

    // Rows without a code count nothing, whatever they hold.
    void totalsOverRowsInUse_data()
    {
        QTest::addColumn<QStringList>("row1");
        QTest::addColumn<QStringList>("row2");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("sale");
        QTest::addColumn<QString>("margin");
        QTest::newRow("empty grid") << QStringList{"", "", "", ""} << QStringList{"", "", "", ""} << "0.00" << "0.00" << "0.00";
        QTest::newRow("unused row ignored") << QStringList{"A1", "2", "1.5", "2"} << QStringList{"", "9", "9", "9"}
                                            << "3.00" << "4.00" << "1.00";
        QTest::newRow("text and blanks") << QStringList{"A1", " 3盒", "abc", "1.005"} << QStringList{"B", "-1", "2", "3"}
                                         << "-2.00" << "0.02" << "2.02";
    }
    void totalsOverRowsInUse()
    {
        QFETCH(QStringList, row1);
        QFETCH(QStringList, row2);
        QFETCH(QString, cost);
        QFETCH(QString, sale);
        QFETCH(QString, margin);
        const QList<int> cols{1, 6, 7, 9};
        for (int i = 0; i < 4; ++i) {
            m_grid->setTextMatrix(1, cols[i], row1[i]);
            m_grid->setTextMatrix(2, cols[i], row2[i]);
        }
        const LineTotals t = m_lines->Totals();
        QVERIFY(t.ok);
        QCOMPARE(LineTotals::Show(t.cost), cost);
        QCOMPARE(LineTotals::Show(t.sale), sale);
        QCOMPARE(LineTotals::Show(t.margin), margin);
    }

    void totalsBeyondCurrency()
    {
        m_grid->setTextMatrix(1, 1, QStringLiteral("A"));
        m_grid->setTextMatrix(1, 6, QStringLiteral("1e12"));
        m_grid->setTextMatrix(1, 7, QStringLiteral("1e9"));
        QVERIFY(!m_lines->Totals().ok);
    }

    // The stored value stays behind its shown text until the text changes or the row's code
    // does; typing over it makes the typed number count.
    void storedValues()
    {
        m_grid->setTextMatrix(1, 1, QStringLiteral("A"));
        m_lines->SetStoredCell(1, 7, QStringLiteral("1.235"), 1.23456);
        QCOMPARE(m_lines->CellValue(1, 7).toDouble(), 1.23456);
        m_grid->setTextMatrix(1, 1, QStringLiteral("B"));
        QVERIFY(!m_lines->StoredValue(1, 7));
        m_grid->setTextMatrix(1, 1, QStringLiteral("A"));
        m_grid->setRow(1);
        m_grid->setCol(7);
        QLineEdit* ed = m_lines->txtMoney();
        QVERIFY(ed->isVisible());
        ed->selectAll();
        QTest::keyClicks(ed, QStringLiteral("2"));
        QCOMPARE(m_grid->textMatrix(1, 7), QStringLiteral("2"));
        QVERIFY(!m_lines->StoredValue(1, 7));
        QCOMPARE(m_lines->CellValue(1, 7).toDouble(), 2.0);
        QVERIFY(m_totals > 0);
        m_lines->DoClear(5);
        QVERIFY(m_grid->textMatrix(1, 7).isEmpty());
    }

    // A cell entered by a click or an arrow takes the first typed key in place of its text
    // (5 then 4 must read 4, not 54); keys after it go on typing.
    void typingReplacesEnteredCell()
    {
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        m_grid->setTextMatrix(1, 1, QStringLiteral("A"));
        m_grid->setTextMatrix(1, 6, QStringLiteral("5"));
        m_grid->setTextMatrix(1, 7, QStringLiteral("8"));
        m_grid->setTextMatrix(1, 3, QStringLiteral("10粒"));
        QWidget* viewport = m_grid->view()->viewport();
        const QPoint at = viewport->mapFrom(m_grid, m_grid->cellRect(1, 6).center());
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QCOMPARE(QApplication::focusWidget(), m_lines->txtMoney());
        QTest::keyClick(QApplication::focusWidget(), '4');
        QCOMPARE(m_grid->textMatrix(1, 6), QStringLiteral("4"));
        QCOMPARE(m_grid->textMatrix(1, 8), QStringLiteral("32.00"));
        QTest::keyClick(QApplication::focusWidget(), '2');
        QCOMPARE(m_grid->textMatrix(1, 6), QStringLiteral("42"));
        for (const auto& [col, typed] : {std::pair{7, "9"}, std::pair{3, "2ml"}}) {
            QTest::mouseClick(viewport, Qt::LeftButton, {}, viewport->mapFrom(m_grid, m_grid->cellRect(1, col).center()));
            QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(typed));
            QCOMPARE(m_grid->textMatrix(1, col), QString::fromLatin1(typed));
        }
    }

    // A price cell shows the price at eight decimals and so does its editor; an editor left
    // untouched leaves every digit in the cell (24 × 0.0139583333333334 = 0.34, where the digits
    // shown give 0.33); digits typed are the clerk's price, the same digits as shown included.
    void priceCellKeepsItsDigits()
    {
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        const QString exact = QStringLiteral("0.0139583333333334");
        m_grid->setTextMatrix(1, 1, QStringLiteral("A"));
        m_grid->setTextMatrix(1, 6, QStringLiteral("24"));
        m_grid->setTextMatrix(1, 7, exact);
        QCOMPARE(m_grid->shownText(1, 7), QStringLiteral("0.01395833"));
        QCOMPARE(m_grid->shownText(1, 6), QStringLiteral("24")); // no price column
        QWidget* viewport = m_grid->view()->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, viewport->mapFrom(m_grid, m_grid->cellRect(1, 7).center()));
        QLineEdit* editor = m_lines->txtMoney();
        QCOMPARE(QApplication::focusWidget(), editor);
        QCOMPARE(editor->text(), QStringLiteral("0.01395833"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(m_grid->textMatrix(1, 7), exact);
        QCOMPARE(m_grid->textMatrix(1, 8), QStringLiteral("0.34"));
        QCOMPARE(LineTotals::Show(m_lines->Totals().cost), QStringLiteral("0.34"));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, viewport->mapFrom(m_grid, m_grid->cellRect(1, 7).center()));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("0.01395833"));
        QCOMPARE(m_grid->textMatrix(1, 7), QStringLiteral("0.01395833"));
        QCOMPARE(m_grid->textMatrix(1, 8), QStringLiteral("0.33"));
    }

    // Amount on each key release of a row in use, none on an unused row; no editor in browse.
    void numberEditorAndBrowse()
    {
        m_grid->setTextMatrix(1, 1, QStringLiteral("A"));
        m_grid->setTextMatrix(1, 7, QStringLiteral("2.5"));
        m_grid->setRow(1);
        m_grid->setCol(6);
        QTest::keyClicks(m_lines->txtMoney(), QStringLiteral("3a"));
        QCOMPARE(m_grid->textMatrix(1, 6), QStringLiteral("3"));
        QCOMPARE(m_grid->textMatrix(1, 8), QStringLiteral("7.50"));
        m_grid->setRow(2);
        QTest::keyClicks(m_lines->txtMoney(), QStringLiteral("4"));
        QVERIFY(m_grid->textMatrix(2, 8).isEmpty());

        m_editing = false;
        m_lines->CltVisible(false, true);
        m_grid->setRow(3);
        QVERIFY(!m_lines->visibleEditor());
        QVERIFY(m_lines->Img()->isHidden());
    }
};

QTEST_MAIN(tst_LineGrid)
#include "tst_linegrid.moc"
