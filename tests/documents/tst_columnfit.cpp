// What a clerk reads in a list of batches or lines is whole on the screen the test runs on (ctest
// runs it on the offscreen screen and at 1280×800, 1366×768 and 1920×1080): every column of the
// batch chooser and of the sales, stock-in and stock-taking grids that shows a code, a batch
// number, a date, a quantity, a price or an amount, heading and cells, drawn in the list's own
// font, over two batches of one drug sold in 盒 of 7 at 1399 (199.85714286 a 片). The chooser's
// widths follow its font; a width the clerk dragged comes back as dragged.
#include "documents/fAddToGrdSel.h"
#include "documents/fCHSalePX.h"
#include "documents/fCHkcpd.h"
#include "documents/fCHyprk.h"
#include "documents/linegrid.h"
#include "documents/pickerrules.h"
#include "data/document.h"
#include "data/documentstore.h"
#include "data/shareddata.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/runtime/dates.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/twips.h"
#include "shell/core/optionglobals.h"
#include "widgets/listfill.h"
#include "support/fitcheck.h"
#include "support/shots.h"
#include "support/testhelpers.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QTableWidget>
#include <QTreeWidget>
#include <QtTest>

using namespace qz;
using namespace qz::documents;

namespace {

const QString Code = QStringLiteral("7001399");
const QString Room = QStringLiteral("01");

// A 盒 of 7 片: 999 at cost, 1299 and 1350 to sell, 1399 at the till; the batches keep a 片's.
constexpr double Ratio = 7;
constexpr double Cost = 999, Sale = 1299, Sale2 = 1350, Retail = 1399;

// Texts whose columns keep the widths they were laid out with: names and words, not figures.
const QStringList TextHeadings{QStringLiteral("名称"),   QStringLiteral("规格"),     QStringLiteral("产地"),
                               QStringLiteral("单位"),   QStringLiteral("批准文号"), QStringLiteral("生产企业"),
                               QStringLiteral("剂型"),   QStringLiteral("包装规格"), QStringLiteral("备注")};

QString heading(const QString& text)
{
    return text.simplified().remove(QLatin1Char(' '));
}

data::DocumentLine line(int dindex, const QVariantMap& cells)
{
    data::DocumentLine l;
    l.dindex = dindex;
    l.cells = cells;
    l.cells.insert(QStringLiteral("Dindex"), dindex);
    l.cells.insert(QStringLiteral("编号"), Code);
    l.cells.insert(QStringLiteral("名称"), QStringLiteral("头孢克肟分散片"));
    l.cells.insert(QStringLiteral("规格"), QStringLiteral("0.1g×7片"));
    return l;
}

// Drags the right edge of a heading by dx pixels with the mouse, as a clerk widens or narrows a
// column.
void dragEdge(QHeaderView* header, int section, int dx)
{
    QWidget* at = header->viewport();
    const QPoint edge(header->sectionViewportPosition(section) + header->sectionSize(section) - 1, header->height() / 2);
    QTest::mousePress(at, Qt::LeftButton, Qt::NoModifier, edge);
    QTest::mouseMove(at, edge + QPoint(dx / 2, 0));
    QTest::mouseMove(at, edge + QPoint(dx, 0));
    QTest::mouseRelease(at, Qt::LeftButton, Qt::NoModifier, edge + QPoint(dx, 0));
}

#define QZ_VERIFY_WHOLE(found) QVERIFY2((found).isEmpty(), qPrintable((found).join(QStringLiteral("\n   "))))

} // namespace

class tst_ColumnFit : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::SharedDataFile> m_file;
    std::unique_ptr<fAddToGrdSel> m_chooser;
    std::unique_ptr<DocumentWindowBase> m_w;

    dao::Database& db() { return m_file->db(); }

    void store(data::DocumentKind kind, const QVariantMap& header, const QList<data::DocumentLine>& lines)
    {
        data::Document d;
        d.kind = kind;
        d.header = header;
        d.header.insert(QStringLiteral("行数"), lines.size());
        d.lines = lines;
        const data::StoreOutcome o = data::SaveNewDocument(db(), d);
        QVERIFY2(o.stored, qPrintable(o.alerts.join(QLatin1Char('|'))));
    }

    // The chooser over the drug's batches, as a picker opens it.
    void openChooser()
    {
        m_chooser = std::make_unique<fAddToGrdSel>();
        const BoundQuery q = BatchQuery(Code, Room, true);
        auto rs = db().openRecordset(q.sql, dao::RecordsetType::Snapshot, q.values);
        widgets::HiddenColumns() = QList<bool>(rs->fieldCount(), false);
        QVERIFY(widgets::FillListView(*rs, m_chooser->Lvw));
        QCOMPARE(m_chooser->Lvw->topLevelItemCount(), 2);
        m_chooser->ShowPricesApart();
        m_chooser->lblDanWei->setText(QStringLiteral("片"));
        m_chooser->doWidth();
        m_chooser->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_chooser.get()));
    }

    template <typename W>
    void openWindow()
    {
        m_w = std::make_unique<W>(db());
        m_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
    }

    void closeWindow()
    {
        if (!m_w)
            return;
        m_w->bEdit() = false;
        m_w->close();
        m_w.reset();
    }

    // The columns of figures of a list whose heading or shown texts are not drawn whole.
    static QStringList cutColumns(QAbstractItemView& view, QHeaderView& header, const QStringList& headings,
                                  const std::function<QString(int row, int col)>& shown, int rows, int firstRow = 0)
    {
        QStringList cut;
        for (int col = 0; col < headings.size(); ++col) {
            if (header.isSectionHidden(col) || heading(headings.at(col)).isEmpty() || TextHeadings.contains(heading(headings.at(col))))
                continue;
            if (const QString why = test::headingCut(view, header, col); !why.isEmpty())
                cut << why;
            for (int r = firstRow; r < rows; ++r) {
                const QString text = shown(r, col);
                const QString drawn = test::drawnItemText(view, view.model()->index(r, col));
                if (drawn != text)
                    cut << QStringLiteral("%1 row %2 draws \"%3\" for \"%4\"").arg(heading(headings.at(col))).arg(r).arg(drawn, text);
            }
        }
        return cut;
    }

    // The grid's line cells and headings of figures, each line in use.
    QStringList gridCut()
    {
        ui::FlexGrid& g = *m_w->mfG();
        QStringList headings;
        for (int col = 1; col < g.cols(); ++col)
            headings << g.textMatrix(0, col);
        int rows = 0;
        while (rows + 1 < g.rows() && !g.textMatrix(rows + 1, 1).isEmpty())
            ++rows;
        if (rows == 0)
            return {QStringLiteral("no lines shown")};
        return cutColumns(*g.view(), *g.view()->horizontalHeader(), headings,
                          [&g](int r, int c) { return g.shownText(r + 1, c + 1); }, rows);
    }

    // Where the picture of a window goes; on a desktop the whole screen is taken beside it, the
    // window manager's frames with it.
    QString shot(const QString& name) const
    {
        QScreen* screen = QGuiApplication::primaryScreen();
        const QString size = QStringLiteral("%1x%2").arg(screen->size().width()).arg(screen->size().height());
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            screen->grabWindow(0).save(test::shotPath(QStringLiteral("columnfit/%1-%2-screen.png").arg(name, size)));
        return test::shotPath(QStringLiteral("columnfit/%1-%2.png").arg(name, size));
    }

private slots:
    void initTestCase()
    {
        test::useScriptedBoxes();
        // The windows open on their last document.
        shell::Options().ShowDocumentStatus = true;
        m_file = std::make_unique<test::SharedDataFile>();
        data::session().SettingsAppName = QStringLiteral("columnfit");
        settings::SetSettingsFilePath(m_file->home.filePath(QStringLiteral("settings.ini")));
        rt::SetTodayForTesting(QDate(2026, 12, 20));
        data::session().CurrentOperator = QStringLiteral("操作员");
        data::session().LoginDay = rt::Today();
        auto& d = db();
        d.execute(QStringLiteral("DELETE FROM \"库房资料\""));
        d.execute(QStringLiteral("INSERT INTO \"库房资料\"(\"编号\",\"名称\") VALUES('01','药库')"));
        d.execute(QStringLiteral("INSERT INTO \"供货单位\"(\"编号\",\"名称\") VALUES('G1','供货甲')"));
        d.execute(QStringLiteral("INSERT INTO \"分销客户\"(\"编号\",\"名称\") VALUES('K1','客户甲')"));
        d.execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\",\"名称\",\"拼音码\",\"规格\",\"整量单位\",\"散量单位\",\"整散比\","
                                 "\"进价\",\"售价\",\"售价2\",\"零售价\") VALUES (?,'头孢克肟分散片','tbkw','0.1g×7片','盒','片',?,?,?,?,?)"),
                  {Code, Ratio, Cost / Ratio, Sale / Ratio, Sale2 / Ratio, Retail / Ratio});
        auto& s = data::Shared();
        s.openLookupRecordsets(d);

        // Two batches bought together: 10 盒 of one, 23 片 of the other, to expire in March and August.
        using K = data::DocumentKind;
        const QVariantMap boxes{{QStringLiteral("单位"), QStringLiteral("盒")}, {QStringLiteral("数量"), 10},
                                {QStringLiteral("进价"), Cost}, {QStringLiteral("售价"), Sale},
                                {QStringLiteral("售价2"), Sale2}, {QStringLiteral("零售价"), Retail},
                                {QStringLiteral("批号"), QStringLiteral("20261201")}, {QStringLiteral("效期"), QDate(2027, 3, 31)},
                                {QStringLiteral("进价合计"), 9990}};
        const QVariantMap loose{{QStringLiteral("单位"), QStringLiteral("片")}, {QStringLiteral("数量"), 23},
                                {QStringLiteral("进价"), Cost / Ratio}, {QStringLiteral("售价"), Sale / Ratio},
                                {QStringLiteral("售价2"), Sale2 / Ratio}, {QStringLiteral("零售价"), Retail / Ratio},
                                {QStringLiteral("批号"), QStringLiteral("20261215")}, {QStringLiteral("效期"), QDate(2027, 8, 31)},
                                {QStringLiteral("进价合计"), 3282.43}};
        store(K::StockIn, {{QStringLiteral("单号"), QStringLiteral("RK2612010")}, {QStringLiteral("日期"), QDate(2026, 12, 1)},
                           {QStringLiteral("库房"), Room}, {QStringLiteral("供货商"), QStringLiteral("供货甲")},
                           {QStringLiteral("进价合计"), 13272.43}},
              {line(1, boxes), line(2, loose)});
        // Sold at the till: 8 片 of the first batch, 2 盒 of the second.
        store(K::Sale, {{QStringLiteral("单号"), QStringLiteral("XS2612200")}, {QStringLiteral("日期"), QDate(2026, 12, 20)},
                        {QStringLiteral("库房"), Room}, {QStringLiteral("客户"), QStringLiteral("客户甲")},
                        {QStringLiteral("售价合计"), 4396.86}},
              {line(1, {{QStringLiteral("单位"), QStringLiteral("片")}, {QStringLiteral("数量"), 8},
                        {QStringLiteral("进价"), Cost / Ratio}, {QStringLiteral("单价"), Retail / Ratio},
                        {QStringLiteral("零售价"), Retail / Ratio}, {QStringLiteral("批号"), QStringLiteral("20261201")},
                        {QStringLiteral("效期"), QDate(2027, 3, 31)}, {QStringLiteral("金额"), 1598.86}}),
               line(2, {{QStringLiteral("单位"), QStringLiteral("盒")}, {QStringLiteral("数量"), 2},
                        {QStringLiteral("进价"), Cost}, {QStringLiteral("单价"), Retail}, {QStringLiteral("零售价"), Retail},
                        {QStringLiteral("批号"), QStringLiteral("20261215")}, {QStringLiteral("效期"), QDate(2027, 8, 31)},
                        {QStringLiteral("金额"), 2798}})});
        // Counted in 片: 3 short of the first batch, 1 over in the second.
        store(K::StockTaking, {{QStringLiteral("单号"), QStringLiteral("PD2612200")}, {QStringLiteral("日期"), QDate(2026, 12, 20)},
                               {QStringLiteral("盘点库房"), Room}},
              {line(1, {{QStringLiteral("单位"), QStringLiteral("片")}, {QStringLiteral("进价"), Cost / Ratio},
                        {QStringLiteral("批号"), QStringLiteral("20261201")}, {QStringLiteral("盘点后库存数"), 59}}),
               line(2, {{QStringLiteral("单位"), QStringLiteral("片")}, {QStringLiteral("进价"), Cost / Ratio},
                        {QStringLiteral("批号"), QStringLiteral("20261215")}, {QStringLiteral("盘点后库存数"), 10}})});
    }
    void cleanup()
    {
        m_chooser.reset();
        closeWindow();
        test::clearAlerts();
    }
    void cleanupTestCase()
    {
        auto& s = data::Shared();
        s.StoreRoomRs.reset();
        s.CustomerRs.reset();
        s.SupplierRs.reset();
        s.DrugCatalogRs.reset();
        s.StockRs.reset();
        m_file.reset();
    }

    // The two batches read apart whole in the chooser, each as it is drawn chosen (bold) and not;
    // the columns of names keep the design's widths grown as the font grew.
    void chooserReadsWhole()
    {
        settings::DeleteSetting(data::session().SettingsAppName, QStringLiteral("LvwColWidth ") + fAddToGrdSel::ChooserCaption(),
                                QStringLiteral("Col1"));
        openChooser();
        QTreeWidget* list = m_chooser->Lvw;
        QStringList headings;
        for (int c = 0; c < list->columnCount(); ++c)
            headings << list->headerItem()->text(c);
        QVERIFY(m_chooser->grab().save(shot(QStringLiteral("chooser"))));
        QStringList found;
        for (int chosen = 0; chosen < list->topLevelItemCount(); ++chosen) {
            QTreeWidgetItem* item = list->topLevelItem(chosen);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(item).center());
            QCOMPARE(item->font(0).bold(), true);
            found << cutColumns(*list, *list->header(), headings,
                                [list](int r, int c) { return list->topLevelItem(r)->text(c); }, list->topLevelItemCount());
        }
        QZ_VERIFY_WHOLE(found);

        const double grown = list->font().pointSizeF() / QApplication::font().pointSizeF();
        const int name = headings.indexOf(QStringLiteral("名称"));
        QVERIFY(name > 0);
        QVERIFY2(std::abs(list->columnWidth(name) - 1600 * grown / ui::TwipsPerPixel(list)) <= 1.0,
                 qPrintable(QStringLiteral("名称 %1 pixels at a font grown %2 times").arg(list->columnWidth(name)).arg(grown)));
    }

    // Every line of a shown document reads whole in its grid: a sale at the till (199.85714286 a
    // 片, 2,798.00 for 2 盒), the stock-in of both batches, the count of both; at the grid's own
    // widths and over the narrow widths an earlier day left in the settings.
    void gridReadsWhole_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("stored");
        for (bool stored : {false, true}) {
            const char* how = stored ? "stored widths" : "own widths";
            QTest::addRow("sale, %s", how) << QStringLiteral("fCHSalePX") << QStringLiteral("Sale") << stored;
            QTest::addRow("stock-in, %s", how) << QStringLiteral("fCHyprk") << QStringLiteral("RuKu") << stored;
            QTest::addRow("stock-taking, %s", how) << QStringLiteral("fCHkcpd") << QStringLiteral("PanDian") << stored;
        }
    }
    void gridReadsWhole()
    {
        QFETCH(QString, window);
        QFETCH(QString, tag);
        QFETCH(bool, stored);
        const QString app = data::session().SettingsAppName;
        for (int n = 0; n < 20; ++n) {
            const QString key = QStringLiteral("Col") + QString::number(n);
            if (stored)
                settings::SaveSetting(app, tag, key, QStringLiteral("600"));
            else
                settings::DeleteSetting(app, tag, key);
        }
        if (window == QStringLiteral("fCHSalePX"))
            openWindow<fCHSalePX>();
        else if (window == QStringLiteral("fCHyprk"))
            openWindow<fCHyprk>();
        else
            openWindow<fCHkcpd>();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_w->grab().save(shot(window + (stored ? QStringLiteral("-stored") : QString()))));
        const QStringList found = gridCut();
        QZ_VERIFY_WHOLE(found);
    }

    // A price typed into a cell that outgrows its column widens the column, and the editor over
    // the cell widens with it: what is typed is never half under the editor, half beside it.
    void editorGrowsWithItsCell()
    {
        openWindow<fCHSalePX>();
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        ui::FlexGrid& g = *m_w->mfG();
        g.setTextMatrix(1, fCHSalePX::ColCode, Code);
        g.setRow(1);
        g.setCol(fCHSalePX::ColPrice);
        QLineEdit* editor = m_w->lineGrid().txtMoney();
        QTRY_VERIFY(editor->isVisible());
        const int before = g.view()->columnWidth(fCHSalePX::ColPrice - 1);
        QTest::keyClicks(editor, QStringLiteral("19999.85714286"));
        QCOMPARE(g.textMatrix(1, fCHSalePX::ColPrice), QStringLiteral("19999.85714286"));
        QVERIFY(g.view()->columnWidth(fCHSalePX::ColPrice - 1) > before);
        const QString cut = test::cellCut(g, 1, fCHSalePX::ColPrice);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
        QCOMPARE(editor->width(), g.cellRect(1, fCHSalePX::ColPrice).width());
        QCOMPARE(editor->x(), g.mapTo(m_w.get(), g.cellRect(1, fCHSalePX::ColPrice).topLeft()).x());
    }

    // A width the clerk drags, narrower than its text, comes back as dragged: in the chooser and
    // in the sales grid.
    void draggedWidthsKept()
    {
        openChooser();
        QHeaderView* header = m_chooser->Lvw->header();
        const int cost = 8;
        QCOMPARE(m_chooser->Lvw->headerItem()->text(cost), QStringLiteral("进价"));
        dragEdge(header, cost, header->minimumSectionSize() - header->sectionSize(cost));
        const int dragged = header->sectionSize(cost);
        const QModelIndex costCell = m_chooser->Lvw->model()->index(0, cost);
        QVERIFY2(test::drawnItemText(*m_chooser->Lvw, costCell) != costCell.data().toString(), "dragged wider than its text");
        m_chooser->close();
        openChooser();
        QCOMPARE(m_chooser->Lvw->header()->sectionSize(cost), dragged);

        openWindow<fCHSalePX>();
        QHeaderView* gridHeader = m_w->mfG()->view()->horizontalHeader();
        const int price = fCHSalePX::ColPrice - 1;
        m_w->mfG()->view()->scrollTo(m_w->mfG()->view()->model()->index(0, price));
        dragEdge(gridHeader, price, gridHeader->minimumSectionSize() - gridHeader->sectionSize(price));
        const int draggedPrice = gridHeader->sectionSize(price);
        QVERIFY2(!test::cellCut(*m_w->mfG(), 1, fCHSalePX::ColPrice).isEmpty(), "dragged wider than its text");
        closeWindow();
        openWindow<fCHSalePX>();
        QCOMPARE(m_w->mfG()->view()->horizontalHeader()->sectionSize(price), draggedPrice);
    }
};

QTEST_MAIN(tst_ColumnFit)
#include "tst_columnfit.moc"
