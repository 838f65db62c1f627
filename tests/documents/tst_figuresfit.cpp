// The figures a clerk reads outside the line grids are whole on the screen the test runs on (ctest
// runs it on the offscreen screen and at 1280×800, 1366×768 and 1920×1080): each picker's 现库存
// after a loose sale has left a fraction of a 盒 ("130.285714285714盒(库房:01)", on two lines broken
// before "(库房:" where one does not hold it), the picker inside the screen; and the document number,
// the date and the totals of each of the eight document windows, opened maximised in the work area
// as the menu opens them, over a stored document of wide figures ("TH261220150", 17946380.70).
// Beyond the document windows: every figure box of the record windows and of the pickers' preset
// prices whole, a box the clerk types into (交来, 单号) never pushing its row apart however long
// the text, a partner's name of thirty characters shown from its start with a list that tells
// it from its neighbour, and the stock table's preview on the screen (under a window manager, framed
// inside it from its first showing). Pictures of each land in the shots folder (figures/).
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
#include "lists/fCHKc.h"
#include "masterdata/fZLGHS.h"
#include "masterdata/fZLKeHu.h"
#include "masterdata/fZLMingLu.h"
#include "masterdata/fZLcangKu.h"
#include "reports/fHuiZong.h"
#include "reports/fRptKuCun.h"
#include "reports/recordquery.h"
#include "reports/statisticswindow.h"
#include "shell/top/applicationsetup.h"
#include "data/documentkinds.h"
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/runtime/dates.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/messageboxscript.h"
#include "shell/core/activedocument.h"
#include "shell/core/optionglobals.h"
#include "support/fitcheck.h"
#include "support/shots.h"
#include "support/standinframe.h"
#include "support/testhelpers.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QPushButton>
#include <QTimer>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QAbstractNativeEventFilter>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <QtTest>

#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <cstdlib>
#include <optional>

using namespace qz;
using namespace qz::documents;

namespace {

using K = data::DocumentKind;

const QString Code = QStringLiteral("7001399");
const QString Room = QStringLiteral("01");
// 130 盒 of 7 and 2 片 left over: the stock in 盒 is a fraction.
constexpr double LooseStock = 912;
const QString StockShown = QStringLiteral("130.285714285714盒(库房:01)");
// Two suppliers (and two customers) of thirty characters that differ only at their start.
const QString LongName = QStringLiteral("湖北省武汉市江汉区九州通达医药股份有限公司第一批发分公司");
const QString OtherLongName = QStringLiteral("广东省广州市越秀区九州通达医药股份有限公司第一批发分公司");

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

// Why a control is not (all) in sight in the work area; empty when it is.
QString beyondArea(const QWidget* w, QMdiArea* area)
{
    const QRect inArea(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
    if (area->viewport()->rect().contains(inArea))
        return {};
    return QStringLiteral("%1 at %2,%3 %4×%5 beyond the work area's %6×%7")
        .arg(w->objectName())
        .arg(inArea.x())
        .arg(inArea.y())
        .arg(inArea.width())
        .arg(inArea.height())
        .arg(area->viewport()->width())
        .arg(area->viewport()->height());
}

// Why a box of a figure is not read whole: its text cut by the box, or the box not (all) in sight
// in the work area.
QString figureCut(QWidget* box, QMdiArea* area)
{
    QWidget* textBox = box;
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(box))
        textBox = spin->findChild<QLineEdit*>();
    QString why = test::textCut(textBox);
    if (const QString beyond = beyondArea(box, area); !beyond.isEmpty())
        why += (why.isEmpty() ? QString() : QStringLiteral("; ")) + beyond;
    return why;
}

// Where the window manager first shows a top-level window known by its object name: its frame
// when the frame is mapped, as the X server reports it, whatever the program does after hearing
// of that frame. What the clerk sees first.
class FirstFraming : public QAbstractNativeEventFilter {
public:
    explicit FirstFraming(const QString& name)
        : m_name(name)
    {
        qApp->installNativeEventFilter(this);
    }
    ~FirstFraming() override { qApp->removeNativeEventFilter(this); }

    bool seen = false;
    QRect frame;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        if (seen || type != "xcb_generic_event_t" || !x11)
            return false;
        xcb_connection_t* c = x11->connection();
        switch (static_cast<const xcb_generic_event_t*>(message)->response_type & ~0x80) {
        case XCB_REPARENT_NOTIFY: {
            // The frame the window goes into: followed from here on, from its state now.
            const auto* reparent = static_cast<const xcb_reparent_notify_event_t*>(message);
            const QWidget* w = QWidget::find(WId(reparent->window));
            if (!w || w->objectName() != m_name || m_frame)
                break;
            m_frame = reparent->parent;
            const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(c, m_frame, XCB_CW_EVENT_MASK, &mask);
            if (xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, m_frame), nullptr)) {
                m_geometry = QRect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
                std::free(g);
            }
            if (xcb_get_window_attributes_reply_t* a =
                    xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, m_frame), nullptr)) {
                if (a->map_state == XCB_MAP_STATE_VIEWABLE)
                    shown();
                std::free(a);
            }
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto* configure = static_cast<const xcb_configure_notify_event_t*>(message);
            if (m_frame && configure->window == m_frame)
                m_geometry = QRect(configure->x, configure->y, configure->width + 2 * configure->border_width,
                                   configure->height + 2 * configure->border_width);
            break;
        }
        case XCB_MAP_NOTIFY:
            if (m_frame && static_cast<const xcb_map_notify_event_t*>(message)->window == m_frame)
                shown();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void shown()
    {
        seen = true;
        frame = m_geometry;
    }

    QString m_name;
    xcb_window_t m_frame = 0;
    QRect m_geometry;
};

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
            values << LongName;
        } else if (kind == K::Sale) {
            columns << QStringLiteral("客户");
            values << QStringLiteral("客户甲");
        } else if (kind == K::Return) {
            columns << QStringLiteral("退货单位") << QStringLiteral("单据类型");
            values << LongName << data::ReturnToSupplier;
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

    // The picker of the kind's window, as the window opens it (the shared one on room 01).
    static ItemPicker* openPicker(K kind, DocumentWindowBase* w)
    {
        switch (kind) {
        case K::StockIn: return fAddToGrdrk::ShowFor(*w, false);
        case K::Sale: fAddToGrdSale::ShowFor(*static_cast<fCHSalePX*>(w), false); return fAddToGrdSale::instance(false);
        case K::StockTaking: return fAddToGrdpd::ShowFor(*static_cast<fCHkcpd*>(w), false);
        default:
            shell::SetActiveDocumentForm(*w);
            fAddToGrd::instance()->sKF = Room;
            return fAddToGrd::Open(false);
        }
    }

    // A document being entered is cancelled (Yes to the question) before its window closes.
    static void cancelAndClose(DocumentWindowBase* w)
    {
        if (w->Entering()) {
            ui::MessageBoxScript script;
            script.answer(ui::Answer::Yes);
            QTest::mouseClick(w->cmdCancel(), Qt::LeftButton);
        }
        closeWindow(w);
    }

    static void closeWindow(DocumentWindowBase* w)
    {
        if (!w)
            return;
        w->bEdit() = false;
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The figure boxes of a window read whole, the window inside the screen.
    static QStringList figureMisfits(QWidget* w, const QString& name)
    {
        return test::misfits(w, QStringLiteral("figures/%1").arg(name));
    }

    // The controls of a panel that stand over each other (a panel behind a control is none).
    static QStringList overlaps(const QWidget* panel)
    {
        QStringList found;
        QList<const QWidget*> shown;
        for (const QObject* o : panel->children())
            if (const auto* c = qobject_cast<const QWidget*>(o); c && c->isVisibleTo(panel) && !c->isWindow())
                shown << c;
        for (int i = 0; i < shown.size(); ++i)
            for (int j = i + 1; j < shown.size(); ++j) {
                const QRect a = shown.at(i)->geometry();
                const QRect b = shown.at(j)->geometry();
                const QRect both = a.intersected(b);
                if (both.width() > 1 && both.height() > 1 && !a.contains(b) && !b.contains(a))
                    found << QStringLiteral("%1 over %2").arg(shown.at(i)->objectName(), shown.at(j)->objectName());
            }
        for (const QWidget* c : shown)
            if (!panel->rect().contains(c->geometry()))
                found << QStringLiteral("%1 at %2,%3 %4×%5 beyond its panel's %6×%7")
                             .arg(c->objectName())
                             .arg(c->x())
                             .arg(c->y())
                             .arg(c->width())
                             .arg(c->height())
                             .arg(panel->width())
                             .arg(panel->height());
        return found;
    }

    // combo's list opened: every entry whole in it (what is cut added to found), its picture kept
    // under name; closed again.
    static void listShowsNamesWhole(QComboBox* combo, const QString& name, QStringList& found)
    {
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        QTRY_VERIFY(view->isVisible());
        QVERIFY(view->window()->grab().save(test::shotPath(QStringLiteral("figures/%1-list-%2.png").arg(name, screenName()))));
        for (int i = 0; i < combo->count(); ++i) {
            const QModelIndex index = view->model()->index(i, combo->modelColumn());
            const int need = view->sizeHintForIndex(index).width();
            if (need > view->viewport()->width())
                found << QStringLiteral("the list is %1 pixels wide, \"%2\" needs %3").arg(view->viewport()->width()).arg(combo->itemText(i)).arg(need);
        }
        combo->hidePopup();
    }

private slots:
    void initTestCase()
    {
        shell::SetUpApplication(*qApp); // as the program starts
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
        for (const char* table : {"供货单位", "分销客户"})
            d.execute(QStringLiteral("INSERT INTO \"%1\"(\"编号\",\"名称\",\"电话\",\"发生金额\") VALUES "
                                     "('%2',?,'0571-88886666',17946380.7),('%3',?,'027-85556789',-441864.66)")
                          .arg(QString::fromUtf8(table), QString::fromUtf8(table) == QStringLiteral("供货单位") ? QStringLiteral("G1") : QStringLiteral("K1"),
                               QString::fromUtf8(table) == QStringLiteral("供货单位") ? QStringLiteral("G2") : QStringLiteral("K2")),
                      {LongName, OtherLongName});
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
        QPointer<ItemPicker> picker = openPicker(K(kind), w);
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

    // Every box of a record window that shows a figure shows it whole, over the widest figures
    // (a batch's prices at eight decimals, a partner's turnover in the tens of millions), and the
    // window stands inside the screen.
    void recordWindowsWhole_data()
    {
        QTest::addColumn<int>("window");
        QTest::addRow("stock") << 0;
        QTest::addRow("catalogue") << 1;
        QTest::addRow("suppliers") << 2;
        QTest::addRow("customers") << 3;
        QTest::addRow("rooms") << 4;
    }
    void recordWindowsWhole()
    {
        QFETCH(int, window);
        QWidget* w = nullptr;
        switch (window) {
        case 0: lists::fCHKc::ShowFromMenu(); w = lists::fCHKc::instance(); break;
        case 1: masterdata::fZLMingLu::ShowFromMenu(); w = masterdata::fZLMingLu::instance(); break;
        case 2: masterdata::fZLGHS::ShowFromMenu(); w = masterdata::fZLGHS::instance(); break;
        case 3: masterdata::fZLKeHu::ShowFromMenu(); w = masterdata::fZLKeHu::instance(); break;
        default: masterdata::fZLcangKu::ShowFromMenu(); w = masterdata::fZLcangKu::instance(); break;
        }
        QVERIFY(w);
        QPointer<QWidget> guard(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        // Where a window manager frames it, the window stands inside the screen once framed.
        const QRect area = w->screen()->availableGeometry();
        QTRY_VERIFY(area.contains(w->frameGeometry()));
        const QStringList found = figureMisfits(w, w->objectName());
        w->close();
        QTRY_VERIFY(!guard);
        QZ_VERIFY_WHOLE(found);
    }

    // Each picker's preset prices in the loose unit, at eight decimals ("142.71428571"), whole
    // in their boxes, off their neighbours.
    void presetPricesWhole_data()
    {
        stockReadsWhole_data();
    }
    void presetPricesWhole()
    {
        QFETCH(int, kind);
        DocumentWindowBase* w = openWindow(K(kind));
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QPointer<ItemPicker> picker = openPicker(K(kind), w);
        QVERIFY(picker);
        QVERIFY(QTest::qWaitForWindowExposed(picker));
        picker->txtEnter->setText(Code);
        const int loose = picker->cboDanWei->findText(QStringLiteral("片"));
        QVERIFY(loose >= 0);
        picker->cboDanWei->setCurrentIndex(loose);
        emit picker->cboDanWei->activated(loose);
        QStringList prices;
        for (QLineEdit* box : {picker->txtRuKuJia, picker->txtChuKuJia})
            if (box && box->isVisibleTo(picker))
                prices << box->text();
        QVERIFY2(prices.contains(QStringLiteral("142.71428571")) || prices.contains(QStringLiteral("185.57142857"))
                     || prices.contains(QStringLiteral("199.85714286")),
                 qPrintable(prices.join(QStringLiteral(", "))));
        QStringList found;
        // A label's figure settles once it has been drawn; a box's at once.
        (void)QTest::qWaitFor([&] { return (found = figureMisfits(picker, picker->objectName() + QStringLiteral("-prices"))).isEmpty(); }, 2000);
        picker->close();
        closeWindow(w);
        QZ_VERIFY_WHOLE(found);
    }

    // Thirty characters the clerk types into 交来 (the till) or 单号 scroll in the box: it asks
    // its row for no more room than before, and no control of the row lies over another or runs
    // past the window's panel (找赎 showing the change of such a tender whole beside it).
    void typedBoxesBounded_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("box");
        QTest::addRow("交来") << int(K::Sale) << QStringLiteral("txtJiaoLai");
        QTest::addRow("单号") << int(K::StockIn) << QStringLiteral("txtDanHao");
    }
    void typedBoxesBounded()
    {
        QFETCH(int, kind);
        QFETCH(QString, box);
        DocumentWindowBase* w = openWindow(K(kind));
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        if (K(kind) == K::Sale)
            static_cast<fCHSalePX*>(w)->SetRetail(true);
        QTest::mouseClick(w->cmdNew(), Qt::LeftButton);
        QTRY_VERIFY(w->Entering());
        auto* edit = w->findChild<QLineEdit*>(box);
        QVERIFY(edit);
        QTRY_VERIFY(edit->isEnabled() && edit->isVisible());
        QTest::mouseClick(edit, Qt::LeftButton);
        QTRY_COMPARE(QApplication::focusWidget(), edit);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        const int asked = edit->minimumWidth();
        // Thirty characters, a figure the till still reads (its change as wide as a figure gets).
        const QString typed = QStringLiteral("12345678901234.567890123456789");
        QTest::keyClicks(QApplication::focusWidget(), typed);
        QCOMPARE(edit->text(), typed);
        QVERIFY(w->grab().save(test::shotPath(QStringLiteral("figures/%1-typed-%2-%3.png").arg(w->objectName(), box, screenName()))));
        QStringList found;
        if (edit->minimumWidth() > asked)
            found << QStringLiteral("%1 asks its row for %2 pixels after the typing, %3 before").arg(box).arg(edit->minimumWidth()).arg(asked);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        found << overlaps(edit->parentWidget());
        if (const QString beyond = beyondArea(edit->parentWidget(), m_work->area); !beyond.isEmpty())
            found << QStringLiteral("the row's panel ") + beyond;
        cancelAndClose(w);
        QZ_VERIFY_WHOLE(found);
    }

    // A partner's name of thirty characters shows from its start in the document's partner box,
    // however narrow the box gives way, and its list shows every partner whole, so the two that
    // differ only at their start are told apart.
    void namesShowTheirStart_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("box");
        QTest::addRow("stock-in") << int(K::StockIn) << QStringLiteral("cboGHS");
        QTest::addRow("return") << int(K::Return) << QStringLiteral("cboGYS");
    }
    void namesShowTheirStart()
    {
        QFETCH(int, kind);
        QFETCH(QString, box);
        DocumentWindowBase* w = openWindow(K(kind));
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        auto* combo = w->findChild<QComboBox*>(box);
        QVERIFY(combo && combo->lineEdit());
        QTRY_COMPARE(combo->currentText(), LongName);
        QStringList found;
        if (const QString why = test::startHidden(combo->lineEdit()); !why.isEmpty())
            found << why;
        QVERIFY(w->grab().save(test::shotPath(QStringLiteral("figures/%1-%2-%3.png").arg(w->objectName(), box, screenName()))));
        // The return's partners are listed once a return is being entered and its type chosen.
        if (combo->count() < 2) {
            QTest::mouseClick(w->cmdNew(), Qt::LeftButton);
            QTRY_VERIFY(w->Entering());
            auto* type = w->findChild<QComboBox*>(QStringLiteral("cboLeiXing"));
            QVERIFY(type);
            type->setCurrentIndex(type->findText(data::ReturnToSupplier));
        }
        QTRY_VERIFY(combo->count() >= 2);
        listShowsNamesWhole(combo, w->objectName() + QLatin1Char('-') + box, found);
        QVERIFY(!QTest::currentTestFailed());
        cancelAndClose(w);
        QZ_VERIFY_WHOLE(found);
    }

    // The same in every statistics window's partner box: the clerk chooses the partner of thirty
    // characters from the list with the keyboard and leaves the box with Tab; its name shows from
    // its start and its list shows every partner whole.
    void partnerNamesShowTheirStart_data()
    {
        QTest::addColumn<QString>("window");
        for (const char* w : {"销售汇总", "入库汇总", "销售统计单", "入库统计单", "销售记录", "入库记录"})
            QTest::newRow(w) << QString::fromUtf8(w);
    }
    void partnerNamesShowTheirStart()
    {
        QFETCH(QString, window);
        QPointer<QWidget> w;
        QString box = QStringLiteral("cboOptions");
        if (window == QStringLiteral("销售汇总") || window == QStringLiteral("入库汇总")) {
            w = reports::fHuiZong::open(window == QStringLiteral("销售汇总") ? 7 : 2, QString(), &m_work->main);
        } else if (window.endsWith(QStringLiteral("统计单"))) {
            w = new reports::StatisticsWindow(window == QStringLiteral("销售统计单") ? reports::StatisticsKindId::Sale
                                                                                  : reports::StatisticsKindId::RuKu,
                                              &m_work->main);
            w->setAttribute(Qt::WA_DeleteOnClose);
        } else {
            w = new reports::RecordQueryWindow(window == QStringLiteral("销售记录") ? reports::SalesRecords()
                                                                                   : reports::PurchaseRecords(),
                                               &m_work->main);
            w->setAttribute(Qt::WA_DeleteOnClose);
            box = QStringLiteral("cboGYS");
        }
        QVERIFY(w);
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        auto* combo = w->findChild<QComboBox*>(box);
        QVERIFY(combo && combo->lineEdit());
        QTest::mouseClick(combo->lineEdit(), Qt::LeftButton);
        QTRY_COMPARE(QApplication::focusWidget(), combo);
        for (int press = 0; press < 4 && !combo->currentText().contains(LongName); ++press)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QVERIFY2(combo->currentText().contains(LongName), qPrintable(combo->currentText()));
        // Tab as the window system delivers it: its release to the box the focus went to.
        QTest::keyPress(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_VERIFY(QApplication::focusWidget() != combo);
        QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(combo->currentText(), LongName);
        QStringList found;
        if (const QString why = test::startHidden(combo->lineEdit()); !why.isEmpty())
            found << why;
        QVERIFY(w->grab().save(test::shotPath(QStringLiteral("figures/%1-%2-%3.png").arg(w->objectName(), box, screenName()))));
        listShowsNamesWhole(combo, w->objectName() + QLatin1Char('-') + box, found);
        QVERIFY(!QTest::currentTestFailed());
        w->close();
        QTRY_VERIFY(!w);
        QZ_VERIFY_WHOLE(found);
    }

    // The stock table's preview (库存报表 of 药品库存表) opens inside the screen: its buttons, the
    // page count and 关闭 in sight, whatever the screen. Under a window manager its frame stands
    // inside the work area from the moment the window is first shown (never its title bar above
    // the screen, where the clerk could not take hold of it), and it is looked at once the window
    // manager has framed it.
    void stockTablePreviewFits()
    {
        // As a desk that lets the clerk set the page up: 页面设置 and 字体 in the row too.
        shell::Options().PrintSetupAllowed = true;
        auto* report = reports::fRptKuCun::showWindow(&m_work->main);
        QVERIFY(report);
        QPointer<QWidget> guard(report);
        QVERIFY(QTest::qWaitForWindowExposed(report));
        const bool framed = QGuiApplication::platformName() == QLatin1String("xcb");
        std::optional<FirstFraming> first;
        if (framed)
            first.emplace(QStringLiteral("printPreview"));
        QStringList found;
        bool seen = false;
        QTimer modal;
        modal.setInterval(20);
        connect(&modal, &QTimer::timeout, this, [&] {
            auto* preview = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!preview || !preview->isVisible() || seen)
                return;
            seen = true;
            // Shown: exposed, and framed where a window manager frames it.
            if (!QTest::qWaitFor(
                    [&] {
                        return preview->windowHandle() && preview->windowHandle()->isExposed()
                               && (!framed || preview->frameGeometry() != preview->geometry());
                    },
                    30000))
                found << QStringLiteral("the preview was never shown");
            found << figureMisfits(preview, QStringLiteral("stocktable-preview"));
            // The right-hand end of the button row: 关闭 and the page count.
            for (QWidget* c : preview->findChildren<QWidget*>()) {
                auto* b = qobject_cast<QPushButton*>(c);
                if (!(b && b->text().startsWith(QStringLiteral("关闭"))) && !c->inherits("QLabel"))
                    continue;
                const QRect onScreen(c->mapToGlobal(QPoint(0, 0)), c->size());
                if (!preview->screen()->availableGeometry().contains(onScreen))
                    found << QStringLiteral("%1 at %2,%3 %4×%5 off the screen").arg(c->objectName().isEmpty() ? QString::fromLatin1(c->metaObject()->className()) : c->objectName()).arg(onScreen.x()).arg(onScreen.y()).arg(onScreen.width()).arg(onScreen.height());
            }
            preview->reject();
        });
        modal.start();
        QTest::mouseClick(report->cmdRptKuCun, Qt::LeftButton);
        QTRY_VERIFY(seen);
        modal.stop();
        shell::Options().PrintSetupAllowed = false;
        report->close();
        QTRY_VERIFY(!guard);
        if (first) {
            QVERIFY(first->seen);
            const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
            if (!area.contains(first->frame))
                found << QStringLiteral("first shown with its frame at %1,%2 %3×%4 outside %5×%6")
                             .arg(first->frame.x())
                             .arg(first->frame.y())
                             .arg(first->frame.width())
                             .arg(first->frame.height())
                             .arg(area.width())
                             .arg(area.height());
        }
        QZ_VERIFY_WHOLE(found);
    }
};

QTEST_MAIN(tst_FiguresFit)
#include "tst_figuresfit.moc"
