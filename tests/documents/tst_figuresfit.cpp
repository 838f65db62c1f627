// The figures a clerk reads outside the line grids are whole on the screen the test runs on (ctest
// runs it on the offscreen screen and at 1280×800, 1366×768 and 1920×1080): each picker's 现库存
// after a loose sale has left a fraction of a 盒 ("130.285714285714盒(库房:01)", on two lines broken
// before "(库房:" where one does not hold it), the picker inside the screen; and the document number,
// the date and the totals of each of the eight document windows, opened maximised in the work area
// as the menu opens them, over a stored document of wide figures ("TH261220150", 17946380.70).
// Pictures of each land in the shots folder (figures/).
#include "documents/fAddToGrd.h"
#include "documents/fAddToGrdSale.h"
#include "documents/fAddToGrdpd.h"
#include "documents/fAddToGrdrk.h"
#include "documents/fCHSalePX.h"
#include "documents/fCHcgjh.h"
#include "documents/fCHkcpd.h"
#include "documents/fCHkctz.h"
#include "documents/fCHyprk.h"
#include "documents/stockoutkinds.h"
#include "data/documentkinds.h"
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/runtime/dates.h"
#include "platform/settings/settingsstore.h"
#include "shell/core/activedocument.h"
#include "shell/core/optionglobals.h"
#include "support/fitcheck.h"
#include "support/shots.h"
#include "support/standinframe.h"
#include "support/testhelpers.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QtTest>

using namespace qz;
using namespace qz::documents;

namespace {

using K = data::DocumentKind;

const QString Code = QStringLiteral("7001399");
const QString Room = QStringLiteral("01");
// 130 盒 of 7 and 2 片 left over: the stock in 盒 is a fraction.
constexpr double LooseStock = 912;
const QString StockShown = QStringLiteral("130.285714285714盒(库房:01)");

// The main window's work area: the document windows open maximised in it, the pickers are owned
// by it.
class WorkArea : public test::StandInFrame {
public:
    WorkArea()
    {
        area = new QMdiArea(&main);
        main.setCentralWidget(area);
        main.showMaximized();
    }
    QWidget* window() override { return &main; }

    QMainWindow main;
    QMdiArea* area;
};

QString screenName()
{
    const QSize s = QGuiApplication::primaryScreen()->size();
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

// Why a box of a figure is not read whole: its text cut by the box, or the box not (all) in sight
// in the work area.
QString figureCut(QWidget* box, QMdiArea* area)
{
    QWidget* textBox = box;
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(box))
        textBox = spin->findChild<QLineEdit*>();
    QString why = test::textCut(textBox);
    const QRect inArea(box->mapTo(area->viewport(), QPoint(0, 0)), box->size());
    if (!area->viewport()->rect().contains(inArea))
        why += QStringLiteral("%1%2 at %3,%4 %5×%6 beyond the work area's %7×%8")
                   .arg(why.isEmpty() ? QString() : QStringLiteral("; "), box->objectName())
                   .arg(inArea.x())
                   .arg(inArea.y())
                   .arg(inArea.width())
                   .arg(inArea.height())
                   .arg(area->viewport()->width())
                   .arg(area->viewport()->height());
    return why;
}

#define QZ_VERIFY_WHOLE(found) QVERIFY2((found).isEmpty(), qPrintable((found).join(QStringLiteral("\n   "))))

} // namespace

class tst_FiguresFit : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::SharedDataFile> m_file;
    std::unique_ptr<WorkArea> m_work;

    dao::Database& db() { return m_file->db(); }

    // A stored document of the kind, its figures as wide as a busy day makes them.
    void storeDocument(K kind)
    {
        const data::DocumentKindInfo& info = data::KindInfo(kind);
        const bool stockTaking = kind == K::StockTaking;
        QStringList columns{QStringLiteral("单号"), QStringLiteral("日期"), stockTaking ? QStringLiteral("盘点行数") : QStringLiteral("行数")};
        QVariantList values{info.prefix + QStringLiteral("261220150"), QDate(2026, 12, 20), 1};
        const QStringList totals = stockTaking ? QStringList{QStringLiteral("盘点前货值"), QStringLiteral("盘点后货值"), QStringLiteral("损益合计")}
                                               : QStringList{QStringLiteral("进价合计"), QStringLiteral("售价合计"), QStringLiteral("差价合计")};
        columns << totals;
        values << 17946380.70 << 18388245.36 << -441864.66;
        if (!info.roomColumn.isEmpty()) {
            columns << info.roomColumn;
            values << Room;
        }
        if (!info.targetRoomColumn.isEmpty()) {
            columns << info.targetRoomColumn;
            values << QStringLiteral("02");
        }
        if (kind == K::StockIn) {
            columns << QStringLiteral("供货商");
            values << QStringLiteral("供货甲");
        } else if (kind == K::Sale) {
            columns << QStringLiteral("客户");
            values << QStringLiteral("客户甲");
        } else if (kind == K::Return) {
            columns << QStringLiteral("退货单位") << QStringLiteral("单据类型");
            values << QStringLiteral("供货甲") << data::ReturnToSupplier;
        }
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i) {
            columns[i] = QLatin1Char('"') + columns[i] + QLatin1Char('"');
            marks << QStringLiteral("?");
        }
        db().execute(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)").arg(info.headerTable, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                     values);
        db().execute(QStringLiteral("INSERT INTO \"%1\" (\"单号\",\"Dindex\",\"编号\",\"名称\",\"单位\",\"%2\") VALUES (?,1,?,'头孢克肟分散片','盒',?)")
                         .arg(info.lineTable, info.quantityColumn),
                     {values.first(), Code, 12345.5});
    }

    // The window of the kind as the menu opens it.
    static DocumentWindowBase* openWindow(K kind)
    {
        switch (kind) {
        case K::PurchasePlan: fCHcgjh::ShowFromMenu(); return fCHcgjh::instance(false);
        case K::StockIn: fCHyprk::ShowFromMenu(); return fCHyprk::instance(false);
        case K::Requisition: fCHypql::ShowFromMenu(); return fCHypql::instance(false);
        case K::Loss: fCHypsh::ShowFromMenu(); return fCHypsh::instance(false);
        case K::Transfer: fCHkctb::ShowFromMenu(); return fCHkctb::instance(false);
        case K::Return: fCHkctz::ShowFromMenu(); return fCHkctz::instance(false);
        case K::StockTaking: fCHkcpd::ShowFromMenu(); return fCHkcpd::instance(false);
        case K::Sale: fCHSalePX::ShowFromMenu(false); return fCHSalePX::instance(false);
        }
        return nullptr;
    }

    static void closeWindow(DocumentWindowBase* w)
    {
        if (!w)
            return;
        w->bEdit() = false;
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private slots:
    void initTestCase()
    {
        test::useScriptedBoxes();
        // The windows open on their last document.
        shell::Options().ShowDocumentStatus = true;
        m_file = std::make_unique<test::SharedDataFile>();
        data::session().SettingsAppName = QStringLiteral("figuresfit");
        settings::SetSettingsFilePath(m_file->home.filePath(QStringLiteral("settings.ini")));
        rt::SetTodayForTesting(QDate(2026, 12, 20));
        data::session().CurrentOperator = QStringLiteral("操作员");
        data::session().LoginDay = rt::Today();
        auto& d = db();
        d.execute(QStringLiteral("DELETE FROM \"库房资料\""));
        d.execute(QStringLiteral("INSERT INTO \"库房资料\"(\"编号\",\"名称\") VALUES('01','药库'),('02','门诊药房')"));
        d.execute(QStringLiteral("INSERT INTO \"供货单位\"(\"编号\",\"名称\") VALUES('G1','供货甲')"));
        d.execute(QStringLiteral("INSERT INTO \"分销客户\"(\"编号\",\"名称\") VALUES('K1','客户甲')"));
        d.execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\",\"名称\",\"拼音码\",\"规格\",\"整量单位\",\"散量单位\",\"整散比\","
                                 "\"进价\",\"售价\",\"售价2\",\"零售价\") VALUES (?,'头孢克肟分散片','tbkw','0.1g×7片','盒','片',7,?,?,?,?)"),
                  {Code, 999 / 7.0, 1299 / 7.0, 1350 / 7.0, 1399 / 7.0});
        d.execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\",\"库房\",\"编号\",\"批号\",\"数量\",\"单位\",\"进价\",\"售价\",\"售价2\",\"零售价\","
                                 "\"效期\",\"进货日期\") VALUES ('01700139920261201',?,?,'20261201',?,'片',?,?,?,?,?,?)"),
                  {Room, Code, LooseStock, 999 / 7.0, 1299 / 7.0, 1350 / 7.0, 1399 / 7.0, QDate(2027, 3, 31), QDate(2026, 12, 1)});
        for (K kind : {K::PurchasePlan, K::StockIn, K::Requisition, K::Loss, K::Transfer, K::Return, K::StockTaking, K::Sale})
            storeDocument(kind);
        auto& s = data::Shared();
        s.openLookupRecordsets(d);
        m_work = std::make_unique<WorkArea>();
        data::SetMainFrame(m_work.get());
        QVERIFY(QTest::qWaitForWindowExposed(&m_work->main));
    }
    void cleanupTestCase()
    {
        for (QMdiSubWindow* sub : m_work->area->subWindowList())
            if (auto* w = qobject_cast<DocumentWindowBase*>(sub->widget()))
                closeWindow(w);
        data::SetMainFrame(nullptr);
        m_work.reset();
        auto& s = data::Shared();
        s.StoreRoomRs.reset();
        s.CustomerRs.reset();
        s.SupplierRs.reset();
        s.DrugCatalogRs.reset();
        s.StockRs.reset();
        m_file.reset();
    }

    // Each picker shows the stock of room 01 in 盒 whole, its text as the walk reads it, and the
    // picker stays inside the screen.
    void stockReadsWhole_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addRow("stock-in") << int(K::StockIn);
        QTest::addRow("requisition") << int(K::Requisition);
        QTest::addRow("sales") << int(K::Sale);
        QTest::addRow("stock-taking") << int(K::StockTaking);
    }
    void stockReadsWhole()
    {
        QFETCH(int, kind);
        DocumentWindowBase* w = openWindow(K(kind));
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->cboKF()->currentText(), Room);
        QPointer<ItemPicker> picker;
        switch (K(kind)) {
        case K::StockIn: picker = fAddToGrdrk::ShowFor(*w, false); break;
        case K::Sale: fAddToGrdSale::ShowFor(*static_cast<fCHSalePX*>(w), false); picker = fAddToGrdSale::instance(false); break;
        case K::StockTaking: picker = fAddToGrdpd::ShowFor(*static_cast<fCHkcpd*>(w), false); break;
        default:
            shell::SetActiveDocumentForm(*w);
            fAddToGrd::instance()->sKF = Room;
            picker = fAddToGrd::Open(false);
            break;
        }
        QVERIFY(picker);
        QVERIFY(QTest::qWaitForWindowExposed(picker));
        picker->txtEnter->setText(Code);
        // The stock-taking offers the loose unit first: the clerk chooses the 盒.
        if (picker->cboDanWei->currentText() != QStringLiteral("盒")) {
            const int box = picker->cboDanWei->findText(QStringLiteral("盒"));
            QVERIFY(box >= 0);
            picker->cboDanWei->setCurrentIndex(box);
            emit picker->cboDanWei->activated(box);
        }
        QCOMPARE(picker->lblKc->text(), StockShown);
        QStringList found = test::misfits(picker, QStringLiteral("figures/%1-stock").arg(picker->objectName()));
        QStringList lines;
        if (const QString cut = test::drawnTextCut(picker->lblKc, &lines); !cut.isEmpty())
            found << cut;
        else if (lines != QStringList{StockShown} && lines != QStringList{QStringLiteral("130.285714285714盒"), QStringLiteral("(库房:01)")})
            found << QStringLiteral("lblKc draws the lines \"%1\"").arg(lines.join(QStringLiteral("\", \"")));
        picker->close();
        closeWindow(w);
        QZ_VERIFY_WHOLE(found);
    }

    // The number, the date and every total a window shows read whole, in sight in the work area.
    void windowFiguresWhole_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addRow("plan") << int(K::PurchasePlan);
        QTest::addRow("stock-in") << int(K::StockIn);
        QTest::addRow("requisition") << int(K::Requisition);
        QTest::addRow("loss") << int(K::Loss);
        QTest::addRow("transfer") << int(K::Transfer);
        QTest::addRow("return") << int(K::Return);
        QTest::addRow("stock-taking") << int(K::StockTaking);
        QTest::addRow("sales") << int(K::Sale);
    }
    void windowFiguresWhole()
    {
        QFETCH(int, kind);
        DocumentWindowBase* w = openWindow(K(kind));
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const QString number = data::KindInfo(K(kind)).prefix + QStringLiteral("261220150");
        QTRY_COMPARE(w->txtDanHao()->text(), number);
        QVERIFY(w->grab().save(test::shotPath(QStringLiteral("figures/%1-%2.png").arg(w->objectName(), screenName()))));
        QStringList found;
        int totals = 0;
        for (const char* name : {"txtDanHao", "dtpDate", "lblRuKuSum", "lblChuKuSum", "lblMoney", "lblRMB", "txtJiaoLai", "txtZhaoShu"}) {
            QWidget* box = w->findChild<QWidget*>(QString::fromLatin1(name));
            if (!box || !box->isVisibleTo(w))
                continue;
            if (QByteArray(name).startsWith("lbl"))
                ++totals;
            if (const QString why = figureCut(box, m_work->area); !why.isEmpty())
                found << why;
        }
        closeWindow(w);
        QVERIFY(totals > 0);
        QZ_VERIFY_WHOLE(found);
    }
};

QTEST_MAIN(tst_FiguresFit)
#include "tst_figuresfit.moc"
