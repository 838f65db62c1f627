// The shared document window, mostly through the stock-in and the purchase plan: enables per
// mode, the four presses of a new document, where 取消 lands, the close refusal and the released
// state, lookups refused while entering, the store's refusals shown, GeShi → print path and mode,
// the fields of the list print; and through every kind, golden cases of what a save stores and
// shows (every amount as shown) and of an edit that changes nothing.
#include "documents/fCHSalePX.h"
#include "documents/fCHcgjh.h"
#include "documents/fCHkcpd.h"
#include "documents/stockoutkinds.h"
#include "documents/fCHkctz.h"
#include "documents/fCHyprk.h"
#include "documents/goldenjson.h"
#include "documents/pickerfixture.h"
#include "data/stockkey.h"
#include "widgets/gridhelpers.h"
#include "data/document.h"
#include "data/documentstore.h"
#include "data/passwords.h"
#include "data/shareddata.h"
#include "widgets/documentlookup.h"
#include "lists/fFind.h"
#include "lists/fPView.h"
#include "lists/listprinting.h"
#include "lists/pagedsource.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/print/printscript.h"
#include "platform/runtime/dates.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/fieldnotice.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messageboxscript.h"
#include "platform/ui/twips.h"
#include "printing/tblprint.h"
#include "shell/core/optionglobals.h"
#include "support/otherseatwait.h"
#include "support/fitcheck.h"
#include "support/standinframe.h"
#include "support/shots.h"
#include "support/testhelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QScopeGuard>
#include <QDateEdit>
#include <QDir>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace qz;
using namespace qz::documents;

Q_DECLARE_METATYPE(qz::data::DocumentKind)

namespace {

data::Document stockIn(const QString& number, const QDate& day, const QString& batch)
{
    data::Document d;
    d.kind = data::DocumentKind::StockIn;
    d.header = {{QStringLiteral("单号"), number},        {QStringLiteral("日期"), day},
                {QStringLiteral("库房"), QStringLiteral("01")}, {QStringLiteral("供货商"), QStringLiteral("供货甲")},
                {QStringLiteral("行数"), 1},             {QStringLiteral("进价合计"), 24}};
    data::DocumentLine l;
    l.dindex = 1;
    l.cells = {{QStringLiteral("Dindex"), 1},          {QStringLiteral("编号"), QStringLiteral("2030011")},
               {QStringLiteral("名称"), QStringLiteral("阿莫西林胶囊")}, {QStringLiteral("单位"), QStringLiteral("盒")},
               {QStringLiteral("数量"), 2},             {QStringLiteral("进价"), 12},
               {QStringLiteral("售价"), 15},            {QStringLiteral("批号"), batch},
               {QStringLiteral("效期"), QDate(2027, 6, 30)}, {QStringLiteral("进价合计"), 24}};
    d.lines << l;
    return d;
}

// A sale of 1 粒 from the stock-in's batch K1 (1.2 a 粒) to 客户甲.
data::Document sale(const QString& number, const QDate& day)
{
    data::Document d;
    d.kind = data::DocumentKind::Sale;
    d.header = {{QStringLiteral("单号"), number},        {QStringLiteral("日期"), day},
                {QStringLiteral("库房"), QStringLiteral("01")}, {QStringLiteral("客户"), QStringLiteral("客户甲")},
                {QStringLiteral("行数"), 1}};
    data::DocumentLine l;
    l.dindex = 1;
    l.cells = {{QStringLiteral("Dindex"), 1},          {QStringLiteral("编号"), QStringLiteral("2030011")},
               {QStringLiteral("名称"), QStringLiteral("阿莫西林胶囊")}, {QStringLiteral("单位"), QStringLiteral("粒")},
               {QStringLiteral("数量"), 1},             {QStringLiteral("进价"), 1.2},
               {QStringLiteral("单价"), 1.5},           {QStringLiteral("批号"), QStringLiteral("K1")}};
    d.lines << l;
    return d;
}

// A transfer of 1 粒 of the stock-in's batch K1 from room 01 to room 02.
data::Document transfer(const QString& number, const QDate& day)
{
    data::Document d;
    d.kind = data::DocumentKind::Transfer;
    d.header = {{QStringLiteral("单号"), number},           {QStringLiteral("日期"), day},
                {QStringLiteral("源库房"), QStringLiteral("01")}, {QStringLiteral("目标库房"), QStringLiteral("02")},
                {QStringLiteral("行数"), 1}};
    data::DocumentLine l;
    l.dindex = 1;
    l.cells = {{QStringLiteral("Dindex"), 1},          {QStringLiteral("编号"), QStringLiteral("2030011")},
               {QStringLiteral("名称"), QStringLiteral("阿莫西林胶囊")}, {QStringLiteral("单位"), QStringLiteral("粒")},
               {QStringLiteral("调拨数量"), 1},         {QStringLiteral("进价"), 1.2},
               {QStringLiteral("售价"), 1.5},           {QStringLiteral("批号"), QStringLiteral("K1")}};
    d.lines << l;
    return d;
}

data::Document plan(const QString& number, const QDate& day)
{
    data::Document d;
    d.kind = data::DocumentKind::PurchasePlan;
    d.header = {{QStringLiteral("单号"), number}, {QStringLiteral("日期"), day}, {QStringLiteral("行数"), 1}};
    data::DocumentLine l;
    l.dindex = 1;
    l.cells = {{QStringLiteral("Dindex"), 1},
               {QStringLiteral("编号"), QStringLiteral("2030011")},
               {QStringLiteral("名称"), QStringLiteral("阿莫西林胶囊")},
               {QStringLiteral("单位"), QStringLiteral("盒")},
               {QStringLiteral("采购数量"), 2},
               {QStringLiteral("进价"), 12},
               {QStringLiteral("售价"), 15}};
    d.lines << l;
    return d;
}

} // namespace

class tst_DocumentWindowBase : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::SharedDataFile> m_file;
    std::unique_ptr<DocumentWindowBase> m_w;

    dao::Database& db() { return m_file->db(); }

    void open(data::DocumentKind kind)
    {
        if (kind == data::DocumentKind::StockIn)
            m_w = std::make_unique<fCHyprk>(db());
        else
            m_w = std::make_unique<fCHcgjh>(db());
        m_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
    }
    void store(const data::Document& d)
    {
        const data::StoreOutcome o = data::SaveNewDocument(db(), d);
        QVERIFY2(o.stored, qPrintable(o.alerts.join(QLatin1Char('|'))));
    }
    QString shownNumber() { return m_w->txtDanHao()->text(); }
    // Another seat, a real second process, changes (备注 "seat2") or voids a stored document.
    void otherSeatOn(const QString& theirs, data::DocumentKind kind, const QString& number)
    {
        QProcess seat;
        seat.start(QCoreApplication::applicationDirPath() + QStringLiteral("/store_seat"),
                   {m_file->path(), theirs, QString::number(int(kind)), number});
        QVERIFY(seat.waitForFinished(60000));
        QVERIFY2(seat.exitStatus() == QProcess::NormalExit && seat.exitCode() == 0, seat.readAllStandardError().constData());
    }

    // A new stock-in of one line (1 盒 of 2030011 at 12 from 供货甲) typed into the window and
    // taken through its sign-off boxes: the next 确定 saves it.
    void typeStockIn(fCHyprk* w)
    {
        QTest::mouseClick(w->cmdNew(), Qt::LeftButton);
        w->cboKF()->setEditText(QStringLiteral("01"));
        w->cboGHS()->setEditText(QStringLiteral("供货甲"));
        w->txtCaiGouYuan()->setText(QStringLiteral("王"));
        ui::FlexGrid& g = *w->mfG();
        const QStringList cells{"2030011", "阿莫西林胶囊", "", "", "盒", "1", "12", "", "15", "", "", "B", "2027-01-01"};
        for (int c = 0; c < cells.size(); ++c)
            g.setTextMatrix(1, c + 1, cells.at(c));
    }
    fCHyprk* typeStockInUpToSave()
    {
        open(data::DocumentKind::StockIn);
        auto* w = static_cast<fCHyprk*>(m_w.get());
        typeStockIn(w);
        for (int press = 0; press < 3; ++press)
            QTest::mouseClick(w->cmdNew(), Qt::LeftButton);
        return w;
    }
    // 确定 from the keyboard, as the clerk presses it: its access key to whatever has the focus.
    void pressOk()
    {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY2(focus && m_w->isAncestorOf(focus), focus ? focus->metaObject()->className() : "no focus");
        QTest::keyClick(focus, Qt::Key_O, Qt::AltModifier);
    }
    // What a stock-in stores, counted: headers, lines, the batch's quantity, the supplier's amount.
    QList<double> storedStockIn()
    {
        return {db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"入库资料\"")).toDouble(),
                db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"入库药品\"")).toDouble(),
                db().scalar(QStringLiteral("SELECT coalesce(sum(\"数量\"), 0) FROM \"FCKC\"")).toDouble(),
                db().scalar(QStringLiteral("SELECT \"发生金额\" FROM \"供货单位\"")).toDouble()};
    }

    void openWindow(const QString& name)
    {
        dao::Database& d = db();
        if (name == QStringLiteral("fCHyprk"))
            m_w = std::make_unique<fCHyprk>(d);
        else if (name == QStringLiteral("fCHSalePX"))
            m_w = std::make_unique<fCHSalePX>(d);
        else if (name == QStringLiteral("fCHypql"))
            m_w = std::make_unique<fCHypql>(d);
        else if (name == QStringLiteral("fCHypsh"))
            m_w = std::make_unique<fCHypsh>(d);
        else if (name == QStringLiteral("fCHkctb"))
            m_w = std::make_unique<fCHkctb>(d);
        else if (name == QStringLiteral("fCHkctz"))
            m_w = std::make_unique<fCHkctz>(d);
        else if (name == QStringLiteral("fCHkcpd"))
            m_w = std::make_unique<fCHkcpd>(d);
        else
            m_w = std::make_unique<fCHcgjh>(d);
        m_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
    }

    // A case folder's rows in the file, a second room and a customer beside them, and the case's
    // window open on it.
    QJsonObject openOnCase(const QString& folder)
    {
        const QJsonObject c = test::readJson(QStringLiteral(QZ_FIXTURES) + QLatin1Char('/') + folder + QStringLiteral("/case.json"));
        if (c.isEmpty()) {
            QTest::qFail(qPrintable(folder + QStringLiteral(": no case")), __FILE__, __LINE__);
            return c;
        }
        auto& d = db();
        d.execute(QStringLiteral("INSERT INTO \"库房资料\"(\"编号\",\"名称\") VALUES('02','门市')"));
        d.execute(QStringLiteral("INSERT INTO \"分销客户\"(\"编号\",\"名称\",\"发生金额\") VALUES('K1','客户甲',100)"));
        fill(c.value(QStringLiteral("file")).toObject());
        auto& s = data::Shared();
        s.StoreRoomRs = d.openRecordset(QStringLiteral("库房资料"), dao::RecordsetType::Snapshot);
        s.CustomerRs = d.openRecordset(QStringLiteral("分销客户"), dao::RecordsetType::Table);
        s.DrugCatalogRs = d.openRecordset(QStringLiteral("药品名录"), dao::RecordsetType::Table);
        s.StockRs = d.openRecordset(QStringLiteral("FCKC"), dao::RecordsetType::Table);
        openWindow(c.value(QStringLiteral("window")).toString());
        return c;
    }

    // Rows of the case's tables into the file; a batch row without its key gets the store's key.
    void fill(const QJsonObject& tables)
    {
        QStringList order = tables.keys(); // the catalogue before the rows that name its drugs
        if (order.removeOne(QStringLiteral("药品名录")))
            order.prepend(QStringLiteral("药品名录"));
        for (const QString& table : order) {
            for (const QJsonValue& v : tables.value(table).toArray()) {
                QVariantMap row = v.toObject().toVariantMap();
                if (table == QStringLiteral("FCKC") && !row.contains(QStringLiteral("Index")))
                    row.insert(QStringLiteral("Index"),
                               data::StockBatchKey(row.value(QStringLiteral("库房")).toString(),
                                                   row.value(QStringLiteral("编号")).toString(),
                                                   row.value(QStringLiteral("批号")).toString(),
                                                   row.value(QStringLiteral("进价")).toDouble()));
                QStringList names, marks;
                QVariantList values;
                for (auto c = row.cbegin(); c != row.cend(); ++c) {
                    names << QLatin1Char('"') + c.key() + QLatin1Char('"');
                    marks << QStringLiteral("?");
                    values << c.value();
                }
                db().execute(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                                 .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                             values);
            }
        }
    }

    // Every row of the document's tables, the batches and the partners, as text with Null marked.
    QStringList dump(data::DocumentKind kind)
    {
        const data::DocumentKindInfo& info = data::KindInfo(kind);
        QStringList rows;
        for (const QString& table : {info.headerTable, info.lineTable, QStringLiteral("FCKC"), QStringLiteral("供货单位"),
                                     QStringLiteral("分销客户")}) {
            db().forEachRow(QStringLiteral("SELECT * FROM \"%1\" ORDER BY 1, 2, 3").arg(table), {},
                            [&](const QVariantList& row) {
                                QStringList cells;
                                for (const QVariant& v : row)
                                    cells << (v.isNull() ? QStringLiteral("<Null>") : v.toString());
                                rows << table + QLatin1Char(':') + cells.join(QLatin1Char('|'));
                                return true;
                            });
        }
        return rows;
    }

    void compareValues(const QVariantMap& got, const QJsonObject& want, const QString& where)
    {
        for (auto it = want.begin(); it != want.end(); ++it)
            QVERIFY2(it.value().isNull() ? got.value(it.key()).isNull() : test::same(got.value(it.key()), it.value()),
                     qPrintable(where + it.key() + QStringLiteral(": ") + got.value(it.key()).toString()));
    }

    // A new document typed into the window's boxes and cells and saved as the operator would.
    void typeAndSave(const QJsonObject& c)
    {
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        QCOMPARE(m_w->mode(), 1);
        const QJsonObject header = c.value(QStringLiteral("header")).toObject();
        for (bool listed : {true, false}) // a listed choice first: the return's type refills its partner box
            for (auto it = header.begin(); it != header.end(); ++it) {
                auto* combo = qobject_cast<QComboBox*>(m_w->control(it.key()));
                QVERIFY2(combo, qPrintable(it.key()));
                if (listed && !combo->isEditable())
                    combo->setCurrentIndex(combo->findText(it.value().toString()));
                else if (!listed && combo->isEditable())
                    combo->setEditText(it.value().toString());
            }
        for (const SignOffBox& b : m_w->kindUi().signOffBoxes)
            widgets::SetControlTag(m_w->control(b.box), QStringLiteral("T")); // visited: the case is about values
        ui::FlexGrid& g = *m_w->mfG();
        const QJsonObject rows = c.value(QStringLiteral("rows")).toObject();
        for (auto r = rows.begin(); r != rows.end(); ++r) {
            const QJsonObject cells = r.value().toObject();
            for (auto k = cells.begin(); k != cells.end(); ++k)
                g.setTextMatrix(r.key().toInt(), k.key().toInt(), k.value().toString());
        }
        const QJsonObject cost = c.value(QStringLiteral("cost")).toObject();
        for (auto r = cost.begin(); r != cost.end(); ++r)
            m_w->mfg2()->setTextMatrix(r.key().toInt(), fCHSalePX::CostPrice, r.value().toString());
        m_w->CeckMoney();
        g.setRow(g.rows() - 1); // the sales window saves from an empty row only
        ui::MessageBoxScript script;
        for (const QJsonValue& a : c.value(QStringLiteral("answers")).toArray())
            script.answer(a.toString() == QStringLiteral("No") ? ui::Answer::No : ui::Answer::Yes);
        for (int press = 0; press < 4 && m_w->mode() == 1; ++press)
            QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        QVERIFY2(m_w->mode() == 0 && m_w->lastOutcome().stored, qPrintable(test::alertTexts().join(QLatin1Char('|'))));
    }
    QStringList enabledButtons()
    {
        QStringList on;
        for (const char* n : {"cmdNew", "cmdCancel", "cmdEdit", "cmdDelete", "cmdChongXiao", "cmdFindBanHao", "cmdFind",
                              "cmdAll", "cmdList", "cmdPrintSet", "cmdPrint", "cmdPreview", "cmdFindKeHu", "cmdJiaGe"})
            if (QWidget* w = m_w->control(QString::fromLatin1(n)); w && w->isEnabled())
                on << QString::fromLatin1(n);
        return on;
    }

private slots:
    void initTestCase()
    {
        test::useScriptedBoxes();
        rt::SetTodayForTesting(QDate(2026, 3, 9));
    }
    void init()
    {
        shell::Options() = shell::OptionGlobals();
        shell::Options().ShowDocumentStatus = true;
        shell::Options().MinGridRows = 11;
        m_file = std::make_unique<test::SharedDataFile>();
        auto& d = db();
        d.execute(QStringLiteral("DELETE FROM \"库房资料\""));
        d.execute(QStringLiteral("INSERT INTO \"库房资料\"(\"编号\",\"名称\") VALUES('01','药库')"));
        d.execute(QStringLiteral("INSERT INTO \"供货单位\"(\"编号\",\"名称\",\"发生金额\") VALUES('G1','供货甲',100)"));
        d.execute(QStringLiteral("INSERT INTO \"药品名录\"(\"编号\",\"名称\",\"规格\",\"整量单位\",\"散量单位\",\"整散比\",\"进价\",\"售价\")"
                                 " VALUES('2030011','阿莫西林胶囊','0.25g','盒','粒',10,1.2,1.5)"));
        auto& s = data::Shared();
        s.StoreRoomRs = d.openRecordset(QStringLiteral("库房资料"), dao::RecordsetType::Snapshot);
        s.SupplierRs = d.openRecordset(QStringLiteral("供货单位"), dao::RecordsetType::Table);
        s.DrugCatalogRs = d.openRecordset(QStringLiteral("药品名录"), dao::RecordsetType::Table);
        data::session().CurrentOperator = QStringLiteral("操作员");
        data::session().LoginDay = rt::Today();
        data::session().SettingsAppName = QStringLiteral("qzgsp-test");
        test::clearAlerts();
    }
    void cleanup()
    {
        if (m_w) {
            m_w->bEdit() = false;
            m_w.reset();
        }
        m_file.reset();
    }
    void cleanupTestCase() { rt::ResetToday(); }

    // The main window's status panel says the window is loading while it loads, and 就绪 once
    // the first document shows.
    void statusPanelWhileLoading()
    {
        struct Frame : test::StandInFrame {
            void setStatusPanel(const QString& text) override { texts << text; }
            QStringList texts;
        } frame;
        data::SetMainFrame(&frame);
        const auto restore = qScopeGuard([] { data::SetMainFrame(nullptr); });
        for (auto kind : {data::DocumentKind::StockIn, data::DocumentKind::PurchasePlan}) {
            frame.texts.clear();
            open(kind);
            QCOMPARE(frame.texts, QStringList({QStringLiteral("正在加载中，请稍候..."), QStringLiteral("就绪")}));
        }
    }

    // Enables per mode, as the operator sees them.
    void enablesPerMode_data()
    {
        QTest::addColumn<data::DocumentKind>("kind");
        QTest::addColumn<bool>("docs");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("enabled");
        const auto in = data::DocumentKind::StockIn;
        const auto pl = data::DocumentKind::PurchasePlan;
        QTest::newRow("stock-in empty browse") << in << false << 0 << QStringList{"cmdNew", "cmdAll"};
        QTest::newRow("stock-in browse")
            << in << true << 0
            << QStringList{"cmdNew", "cmdEdit", "cmdChongXiao", "cmdFindBanHao", "cmdFind", "cmdAll",
                           "cmdList", "cmdPrintSet", "cmdPrint", "cmdPreview"};
        QTest::newRow("stock-in new") << in << true << 1 << QStringList{"cmdNew", "cmdCancel", "cmdFindKeHu", "cmdJiaGe"};
        QTest::newRow("stock-in edit") << in << true << 2 << QStringList{"cmdCancel", "cmdEdit", "cmdFindKeHu", "cmdJiaGe"};
        QTest::newRow("plan browse")
            << pl << true << 0
            << QStringList{"cmdNew", "cmdEdit", "cmdDelete", "cmdFindBanHao", "cmdFind", "cmdAll", "cmdList",
                           "cmdPrintSet", "cmdPrint", "cmdPreview"};
        QTest::newRow("plan new") << pl << true << 1 << QStringList{"cmdNew", "cmdCancel"};
    }
    void enablesPerMode()
    {
        QFETCH(data::DocumentKind, kind);
        QFETCH(bool, docs);
        QFETCH(int, mode);
        QFETCH(QStringList, enabled);
        if (docs)
            store(kind == data::DocumentKind::StockIn ? stockIn(QStringLiteral("RK2603010"), QDate(2026, 3, 1), QStringLiteral("K1"))
                                                      : plan(QStringLiteral("JH2603010"), QDate(2026, 3, 1)));
        open(kind);
        if (mode == 1)
            QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        else if (mode == 2)
            QTest::mouseClick(m_w->cmdEdit(), Qt::LeftButton);
        QCOMPARE(m_w->mode(), mode);
        QCOMPARE(m_w->bEdit(), mode != 0);
        QCOMPARE(enabledButtons(), enabled);
        if (mode == 1)
            QCOMPARE(m_w->dataControl().caption(), QStringLiteral("正在增加记录..."));
    }

    // The default key walk, read off a grid's editors: a column without an editor is stepped
    // over, the name's Right passes the unit, the last editor leads to the next row's code; an
    // exception for one column replaces that column's row only, one for any column all of its key.
    void defaultKeyWalk_data()
    {
        QTest::addColumn<bool>("exceptions");
        QTest::addColumn<int>("editor");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("fill");
        using E = CellEditor;
        using W = WalkStep;
        auto row = [](const char* name, bool ex, E e, int key, int col, W step, int target, bool fill) {
            QTest::newRow(name) << ex << int(e) << key << col << int(step) << target << fill;
        };
        row("code right passes the name, fills", false, E::Code, Qt::Key_Right, 1, W::Column, 4, true);
        row("code left: row above, last editor", false, E::Code, Qt::Key_Left, 1, W::PreviousRowAt, 8, false);
        row("code down fills", false, E::Code, Qt::Key_Down, 1, W::NextRow, -1, true);
        row("name right passes the unit", false, E::Name, Qt::Key_Right, 2, W::Column, 5, false);
        row("name left: code", false, E::Name, Qt::Key_Left, 2, W::Column, 1, false);
        row("unit left steps over the empty column", false, E::Unit, Qt::Key_Left, 4, W::Column, 2, false);
        row("unit up is the list's own", false, E::Unit, Qt::Key_Up, 4, W::Editor, -1, false);
        row("number left: unit", false, E::Number, Qt::Key_Left, 5, W::Column, 4, false);
        row("number right steps over the amount", false, E::Number, Qt::Key_Right, 6, W::Column, 8, false);
        row("last editor right: next row's code", false, E::Text, Qt::Key_Right, 8, W::NextRowAt, 1, false);
        row("text left steps over the amount", false, E::Text, Qt::Key_Left, 8, W::Column, 6, false);
        row("text up", false, E::Text, Qt::Key_Up, 8, W::PreviousRow, -1, false);
        row("exception for its column", true, E::Number, Qt::Key_Left, 5, W::Column, 1, false);
        row("the next column keeps the default", true, E::Number, Qt::Key_Left, 6, W::Column, 5, false);
        row("exception for any column", true, E::Text, Qt::Key_Up, 8, W::PreviousRow, -1, true);
        row("one for any column replaces the columns' own rows", true, E::Text, Qt::Key_Left, 8, W::Drop, -1, false);
    }
    void defaultKeyWalk()
    {
        QFETCH(bool, exceptions);
        QFETCH(int, editor);
        QFETCH(int, key);
        QFETCH(int, column);
        QFETCH(int, step);
        QFETCH(int, target);
        QFETCH(bool, fill);
        using E = CellEditor;
        LineGridLayout layout;
        layout.editors = {E::None, E::Code, E::Name, E::None, E::Unit, E::Number, E::Number, E::None, E::Text};
        layout.unitColumn = 4;
        if (exceptions)
            layout.walks = {{E::Number, Qt::Key_Left, 5, WalkStep::Column, 1},
                            {E::Text, Qt::Key_Up, -1, WalkStep::PreviousRow, -1, true},
                            {E::Text, Qt::Key_Left, -1, WalkStep::Drop}};
        layout.walks = KeyWalkWithExceptions(layout);
        QWidget window;
        ui::FlexGrid grid(&window);
        LineGrid lines(&window, &grid, layout, {});
        const std::optional<KeyWalk> w = lines.FindWalk(CellEditor(editor), key, column);
        QVERIFY(w.has_value());
        QCOMPARE(int(w->step), step);
        QCOMPARE(w->column, target);
        QCOMPARE(w->fillFirst, fill);
    }

    // 全部 lands on the newest stock-in and the oldest plan; 取消 re-runs the stock-in list
    // (first row shown), the plan shows the current row again.
    void landingAndCancel_data()
    {
        QTest::addColumn<data::DocumentKind>("kind");
        QTest::addColumn<QString>("afterAll");
        QTest::addColumn<QString>("afterCancel");
        QTest::newRow("stock-in") << data::DocumentKind::StockIn << "RK2603050" << "RK2603010";
        QTest::newRow("plan") << data::DocumentKind::PurchasePlan << "JH2603010" << "JH2603010";
    }
    void landingAndCancel()
    {
        QFETCH(data::DocumentKind, kind);
        QFETCH(QString, afterAll);
        QFETCH(QString, afterCancel);
        const bool in = kind == data::DocumentKind::StockIn;
        for (int day : {1, 5, 3})
            store(in ? stockIn(QStringLiteral("RK26030") + QString::number(day) + QLatin1Char('0'), QDate(2026, 3, day),
                               QStringLiteral("K") + QString::number(day))
                     : plan(QStringLiteral("JH26030") + QString::number(day) + QLatin1Char('0'), QDate(2026, 3, day)));
        open(kind);
        QCOMPARE(shownNumber(), afterAll);
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        QVERIFY(shownNumber().startsWith(in ? QStringLiteral("RK260309") : QStringLiteral("JH260309")));
        QTest::mouseClick(m_w->cmdCancel(), Qt::LeftButton);
        QCOMPARE(m_w->mode(), 0);
        QCOMPARE(shownNumber(), afterCancel);
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + (in ? QStringLiteral("\"入库资料\"") : QStringLiteral("\"采购计划\""))).toInt(), 3);
    }

    // A complete new document stops on the three sign-off boxes and saves on the fourth
    // press; 取消 and a new document visit them again.
    void fourPresses()
    {
        open(data::DocumentKind::StockIn);
        auto* w = static_cast<fCHyprk*>(m_w.get());
        for (int round = 0; round < 2; ++round) {
            typeStockIn(w);
            QTest::mouseClick(w->cmdNew(), Qt::LeftButton);
            QCOMPARE(w->focusWidget(), w->txtYaoPingKaiJi());
            QTest::mouseClick(w->cmdNew(), Qt::LeftButton);
            QCOMPARE(w->focusWidget(), w->txtCangGuanYuan());
            QTest::mouseClick(w->cmdNew(), Qt::LeftButton);
            QCOMPARE(w->focusWidget(), w->txtCaiGouYuan());
            QCOMPARE(w->txtCaiGouYuan()->text(), QStringLiteral("王")); // no proposal: kept
            QCOMPARE(w->mode(), 1);
            if (round == 0)
                QTest::mouseClick(w->cmdCancel(), Qt::LeftButton);
        }
        QTest::mouseClick(w->cmdNew(), Qt::LeftButton);
        QCOMPARE(w->mode(), 0);
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"入库资料\"")).toInt(), 1);
    }

    // The document's day as the clerk types it into the date box (2000-01-01 in a new
    // document), from wherever the caret stands, then 确定 from the keyboard until it is
    // stored: the day typed is the day stored. A text that is no day is named, and the box
    // keeps the day it held (the first 确定 then puts in today).
    void typedDay_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("ok"); // how 确定 is pressed: Alt+O or Enter
        QTest::addColumn<QString>("stored");
        QTest::newRow("Home, Alt+O") << "home" << "2026-03-05" << "alt" << "2026-03-05";
        QTest::newRow("select all, Enter") << "selectall" << "20260305" << "enter" << "2026-03-05";
        QTest::newRow("Shift+Tab back in, Alt+O") << "backtab" << "2026-3-5" << "alt" << "2026-03-05";
        QTest::newRow("clicked into, Enter") << "" << "2026-03-05" << "enter" << "2026-03-05";
        QTest::newRow("no such day, Alt+O") << "home" << "2026-02-30" << "alt" << "2026-03-09";
        QTest::newRow("two-digit year 99") << "home" << "99-12-31" << "alt" << "1999-12-31";
        QTest::newRow("two-digit year 30") << "selectall" << "30-06-30" << "enter" << "2030-06-30";
    }
    void typedDay()
    {
        QFETCH(QString, how);
        QFETCH(QString, text);
        QFETCH(QString, ok);
        QFETCH(QString, stored);
        open(data::DocumentKind::StockIn);
        m_w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
        auto* w = static_cast<fCHyprk*>(m_w.get());
        typeStockIn(w);
        for (const SignOffBox& b : m_w->kindUi().signOffBoxes)
            widgets::SetControlTag(m_w->control(b.box), QStringLiteral("T")); // the day is the matter here
        QDateEdit* box = m_w->dtpDate();
        QCOMPARE(box->date(), QDate(2000, 1, 1));
        // A click lands on the text of the box, as a clerk's does.
        QWidget* start = how == QLatin1String("backtab") ? static_cast<QWidget*>(m_w->txtDanHao()) : box->findChild<QLineEdit*>();
        QTest::mouseClick(start, Qt::LeftButton);
        auto key = [](int k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), m); };
        if (how == QLatin1String("backtab"))
            key(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), box);
        if (how == QLatin1String("home"))
            key(Qt::Key_Home);
        else if (how == QLatin1String("selectall"))
            QTest::keySequence(QApplication::focusWidget(), QKeySequence::SelectAll);
        QTest::keyClicks(QApplication::focusWidget(), text);
        for (int press = 0; press < 3 && m_w->mode() == 1; ++press) {
            if (!m_w->isActiveWindow()) { // offscreen an alert's window takes the activation with it
                m_w->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
            }
            QWidget* focus = QApplication::focusWidget();
            if (ok == QLatin1String("alt"))
                QTest::keyClick(focus, Qt::Key_O, Qt::AltModifier);
            else
                QTest::keyClick(focus, Qt::Key_Return);
        }
        QCOMPARE(m_w->mode(), 0);
        QCOMPARE(db().scalar(QStringLiteral("SELECT substr(\"日期\", 1, 10) FROM \"入库资料\"")).toString(), stored);
        if (stored == QLatin1String("2026-03-09"))
            QCOMPARE(test::alertTexts().value(0), QStringLiteral("“2026-02-30”不是日期，请按2027-09-30的样式填写。"));
    }

    // A day the date box cannot read holds the save: 确定 pressed at once after "2026-02-30"
    // (its access key, or a click) names the text and stores nothing, and the box shows the day
    // it held; the next 确定 stores that day. On an X server the text and Alt+O are typed on
    // its keyboard in one burst (Alt down, o, Alt up), as the clerk typed them.
    void unreadDayHoldsTheSave_data()
    {
        QTest::addColumn<bool>("click");
        QTest::newRow("Alt+O") << false;
        QTest::newRow("click on 确定") << true;
    }
    void unreadDayHoldsTheSave()
    {
        QFETCH(bool, click);
        fCHyprk* w = typeStockInUpToSave();
        m_w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
        QDateEdit* box = m_w->dtpDate();
        const QDate held = box->date();
        QVERIFY(held != QDate(2026, 2, 28));
        QTest::mouseClick(box->findChild<QLineEdit*>(), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), box);
        QTest::keyClick(box, Qt::Key_Home);
        const QStringList burst{QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("6"),
                                QStringLiteral("minus"), QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("minus"),
                                QStringLiteral("3"), QStringLiteral("0"), QStringLiteral("alt+o")};
        if (!click && test::TypeAtOnce(burst)) {
            QTRY_VERIFY(!test::alertTexts().isEmpty());
        } else {
            QTest::keyClicks(box, QStringLiteral("2026-02-30"));
            if (click)
                QTest::mouseClick(w->cmdNew(), Qt::LeftButton);
            else
                pressOk();
        }
        QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("“2026-02-30”不是日期，请按2027-09-30的样式填写。")});
        QCOMPARE(m_w->mode(), 1);
        QCOMPARE(storedStockIn().value(0), 0.0);
        QCOMPARE(box->date(), held);
        QCOMPARE(m_w->focusWidget(), box);
        if (!m_w->isActiveWindow()) { // offscreen an alert's window takes the activation with it
            m_w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
        }
        pressOk();
        QCOMPARE(m_w->mode(), 0);
        QCOMPARE(db().scalar(QStringLiteral("SELECT substr(\"日期\", 1, 10) FROM \"入库资料\"")).toString(),
                 held.toString(Qt::ISODate));
    }

    // The sign-off boxes the clerk typed before 确定 keep what was typed: the walk still stops
    // at each once, but puts the operator's name only into a box nobody typed in.
    void typedSignOffsKept_data()
    {
        QTest::addColumn<QString>("accountant"); // typed into 药品会计; empty: not typed
        QTest::addColumn<QString>("keeper");     // typed into 仓管员
        QTest::newRow("both typed") << "张会计" << "李仓管";
        QTest::newRow("仓管员 typed") << "" << "李仓管";
        QTest::newRow("none typed") << "" << "";
    }
    void typedSignOffsKept()
    {
        QFETCH(QString, accountant);
        QFETCH(QString, keeper);
        open(data::DocumentKind::StockIn);
        m_w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
        auto* w = static_cast<fCHyprk*>(m_w.get());
        typeStockIn(w);
        auto typeInto = [](QLineEdit* box, const QString& text) {
            QTest::mouseClick(box, Qt::LeftButton);
            QCOMPARE(QApplication::focusWidget(), box);
            for (QChar c : text)
                QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        };
        if (!accountant.isEmpty())
            typeInto(w->txtYaoPingKaiJi(), accountant);
        if (!keeper.isEmpty())
            typeInto(w->txtCangGuanYuan(), keeper);
        for (int press = 0; press < 6 && m_w->mode() == 1; ++press)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::AltModifier);
        QCOMPARE(m_w->mode(), 0);
        const QString op = data::session().CurrentOperator;
        QCOMPARE(db().scalar(QStringLiteral("SELECT \"药品会计\" FROM \"入库资料\"")).toString(),
                 accountant.isEmpty() ? op : accountant);
        QCOMPARE(db().scalar(QStringLiteral("SELECT \"仓管员\" FROM \"入库资料\"")).toString(), keeper.isEmpty() ? op : keeper);
    }

    // Another seat (a real second process) holds a long read of the file while 确定 saves a
    // stock-in: the first wait gives up and the save runs again whole, stored once the read ends.
    // The clerk presses 确定 and clicks 新增 again meanwhile (posted while the save waits, as the
    // program reads no input then): neither starts the next document afterwards.
    void saveBehindALongReadStoredOnce()
    {
        fCHyprk* w = typeStockInUpToSave();
        const QString number = shownNumber();
        test::LongRead reader;
        QVERIFY(reader.start(m_file->path()));
        bool posted = false, ended = false;
        test::WaitScript script(std::chrono::milliseconds(100), std::chrono::seconds(60), [&](int wait) {
            if (wait == 1 && !posted) {
                posted = true;
                test::postKey(QApplication::focusWidget() ? QApplication::focusWidget() : w, Qt::Key_O, Qt::AltModifier);
                test::postClick(w->cmdNew());
            }
            if (wait == 2 && !ended) {
                ended = true;
                reader.end();
            }
        });
        pressOk();
        test::afterTheWait();
        QVERIFY(script.waits() >= 2);
        QVERIFY2(w->lastOutcome().stored, qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        QCOMPARE(w->mode(), 0);
        QCOMPARE(w->lastOutcome().number, number);
        QCOMPARE(shownNumber(), number);
        QCOMPARE(storedStockIn(), (QList<double>{1, 1, 10, 112}));
        QCOMPARE(db().scalar(QStringLiteral("SELECT \"单号\" FROM \"入库资料\"")).toString(), number);
        QVERIFY(reader.finished());
    }

    // The read outlasts every wait: the clerk is told in Chinese, nothing of the document is
    // stored, and the window still holds it as typed; 确定 once the read is over stores it.
    void saveBehindALongReadGivesUp()
    {
        fCHyprk* w = typeStockInUpToSave();
        const QString number = shownNumber();
        test::LongRead reader;
        QVERIFY(reader.start(m_file->path()));
        test::clearAlerts();
        {
            // Short statement waits inside a whole wait long enough for a second try even when a
            // busy machine stretches the first well past its 50 ms.
            test::WaitScript script(std::chrono::milliseconds(50), std::chrono::seconds(3), {});
            pressOk();
            QVERIFY(script.waits() >= 2);
        }
        test::afterTheWait();
        QVERIFY(!w->lastOutcome().stored);
        QCOMPARE(test::alertTexts(),
                 QStringList{QStringLiteral("错误号：3218\n数据文件正被其他用户使用，请稍后再试。")});
        QCOMPARE(storedStockIn(), (QList<double>{0, 0, 0, 100}));
        QCOMPARE(w->mode(), 1);
        QCOMPARE(shownNumber(), number);
        QCOMPARE(w->cboGHS()->currentText(), QStringLiteral("供货甲"));
        QCOMPARE(w->mfG()->textMatrix(1, 1), QStringLiteral("2030011"));
        QCOMPARE(w->mfG()->textMatrix(1, 6), QStringLiteral("1"));

        reader.end();
        QVERIFY(reader.finished());
        pressOk();
        QVERIFY2(w->lastOutcome().stored, qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        QCOMPARE(w->mode(), 0);
        QCOMPARE(storedStockIn(), (QList<double>{1, 1, 10, 112}));
    }

    // A quantity beyond any amount keeps the document from being saved with its line and field
    // named, as the store's door names it, rather than with a bare overflow error.
    void hugeQuantityNamed()
    {
        open(data::DocumentKind::StockIn);
        auto* w = static_cast<fCHyprk*>(m_w.get());
        QTest::mouseClick(w->cmdNew(), Qt::LeftButton);
        w->cboGHS()->setEditText(QStringLiteral("供货甲"));
        w->txtCaiGouYuan()->setText(QStringLiteral("王"));
        ui::FlexGrid& g = *w->mfG();
        const QStringList cells{"2030011", "阿莫西林胶囊", "", "", "盒", "1e308", "12", "", "15", "", "", "B", "2027-01-01"};
        for (int c = 0; c < cells.size(); ++c)
            g.setTextMatrix(1, c + 1, cells.at(c));
        test::clearAlerts();
        w->cboKF()->setEditText(QStringLiteral("01"));
        for (int press = 0; press < 4; ++press)
            QTest::mouseClick(w->cmdNew(), Qt::LeftButton);
        QVERIFY2(test::alertTexts().contains(QStringLiteral("第1行药品的'数量'超出范围，单据不能保存！")),
                 qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        QCOMPARE(w->mode(), 1);
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"入库资料\"")).toInt(), 0);
    }

    // 确定 with a store room left empty stops in the room box and says why in the store's words,
    // in a tip that leaves the keyboard there: what the clerk types next goes into the box.
    void emptyRoomNamed_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("notices"); // one 确定 each, a room typed after each
        QTest::addColumn<QString>("lastBox");
        const QString room = QStringLiteral("'库房'为空，单据不能保存！");
        QTest::newRow("stock-in") << QStringLiteral("fCHyprk") << QStringList{room} << QStringLiteral("cboKF");
        QTest::newRow("sale") << QStringLiteral("fCHSalePX") << QStringList{room} << QStringLiteral("cboKF");
        QTest::newRow("requisition") << QStringLiteral("fCHypql") << QStringList{room} << QStringLiteral("cboKF");
        QTest::newRow("stock-taking") << QStringLiteral("fCHkcpd") << QStringList{QStringLiteral("'盘点库房'为空，单据不能保存！")}
                                      << QStringLiteral("cboKF");
        QTest::newRow("transfer, then its target") << QStringLiteral("fCHkctb")
                                         << QStringList{QStringLiteral("'源库房'为空，单据不能保存！"),
                                                        QStringLiteral("'目标库房'为空，单据不能保存！")}
                                         << QStringLiteral("cboMuBiao");
    }
    void emptyRoomNamed()
    {
        QFETCH(QString, window);
        QFETCH(QStringList, notices);
        QFETCH(QString, lastBox);
        db().execute(QStringLiteral("INSERT INTO \"库房资料\"(\"编号\",\"名称\") VALUES('02','门市')"));
        openWindow(window);
        m_w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
        ui::FieldNoticeScript told;
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton); // 新增
        QCOMPARE(m_w->mode(), 1);
        const QStringList typed{QStringLiteral("01"), QStringLiteral("02")};
        for (int i = 0; i < notices.size(); ++i) {
            QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton); // 确定
            QCOMPARE(told.shown(), notices.mid(0, i + 1));
            QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(m_w.get()));
            for (QWidget* tip : QApplication::topLevelWidgets())
                if (tip->inherits("QTipLabel") && tip->isVisible())
                    tip->grab().save(test::shotPath(QStringLiteral("documents/emptyroom-%1-%2.png").arg(window).arg(i)));
            auto* box = qobject_cast<QComboBox*>(QApplication::focusWidget() ? QApplication::focusWidget()->parentWidget() : nullptr);
            if (!box)
                box = qobject_cast<QComboBox*>(QApplication::focusWidget());
            QVERIFY(box);
            QTest::keyClicks(QApplication::focusWidget(), typed.at(i));
            QVERIFY2(box->currentText().startsWith(typed.at(i)), qPrintable(box->currentText())); // completed to code—name
            if (i == notices.size() - 1)
                QCOMPARE(box->objectName(), lastBox);
        }
        QCOMPARE(m_w->mode(), 1);
    }

    // Every kind's grid shows its unit prices as a clerk reads a price, at eight decimals at most
    // and whole in a column as wide as its format gives it, the cell keeping every digit for the
    // store and the slip; a quantity is no price and shows as written.
    void pricesShownInEveryGrid_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("prices"); // the headings of its price columns
        const QString cost = QStringLiteral("进价"), sale = QStringLiteral("售价");
        QTest::newRow("stock-in") << QStringLiteral("fCHyprk")
                                  << QStringList{cost, sale, QStringLiteral("售价2"), QStringLiteral("零售价")};
        QTest::newRow("sale") << QStringLiteral("fCHSalePX") << QStringList{QStringLiteral("单价"), QStringLiteral("零售价")};
        QTest::newRow("requisition") << QStringLiteral("fCHypql") << QStringList{cost, sale};
        QTest::newRow("loss") << QStringLiteral("fCHypsh") << QStringList{cost, sale};
        QTest::newRow("transfer") << QStringLiteral("fCHkctb") << QStringList{cost, sale};
        QTest::newRow("return") << QStringLiteral("fCHkctz") << QStringList{cost, sale};
        QTest::newRow("stock-taking") << QStringLiteral("fCHkcpd") << QStringList{cost};
        QTest::newRow("purchase plan") << QStringLiteral("fCHcgjh") << QStringList{cost, sale};
    }
    void pricesShownInEveryGrid()
    {
        QFETCH(QString, window);
        QFETCH(QStringList, prices);
        openWindow(window);
        ui::FlexGrid& g = *m_w->mfG();
        const QString exact = QStringLiteral("14.2857142857143"); // 100.00 a box of 7, a tablet
        QStringList found;
        for (int col = 1; col < g.cols(); ++col) {
            const QString heading = g.textMatrix(0, col).simplified().remove(QLatin1Char(' '));
            const bool price = prices.contains(heading);
            const bool quantity = heading.contains(QStringLiteral("数量"));
            if (!price && !quantity)
                continue;
            found << heading;
            g.setTextMatrix(1, col, exact);
            QCOMPARE(g.textMatrix(1, col), exact);
            QCOMPARE(g.shownText(1, col), price ? QStringLiteral("14.28571429") : exact);
            if (price) {
                const QString cut = test::cellCut(g, 1, col);
                QVERIFY2(cut.isEmpty(), qPrintable(heading + QLatin1Char(' ') + cut));
            }
        }
        for (const QString& p : prices)
            QVERIFY2(found.contains(p), qPrintable(p));
    }

    // Every kind's grid at its default widths holds what its columns are made for whole in the
    // grid's font: a date (the sales window cut 效期 to "2027…"), a code, a unit price at eight
    // decimals, an amount of thousands. A width the clerk set stays as set.
    void defaultWidthsHoldTheirTexts_data()
    {
        QTest::addColumn<QString>("window");
        for (const char* w : {"fCHyprk", "fCHSalePX", "fCHypql", "fCHypsh", "fCHkctb", "fCHkctz", "fCHkcpd", "fCHcgjh"})
            QTest::newRow(w) << QString::fromLatin1(w);
    }
    void defaultWidthsHoldTheirTexts()
    {
        QFETCH(QString, window);
        openWindow(window);
        ui::FlexGrid& g = *m_w->mfG();
        const LineGridLayout& layout = m_w->lineGrid().layout();
        QList<std::pair<int, QString>> cells{{layout.codeColumn, QStringLiteral("2030011")}};
        QList<int> dates;
        for (int col = 1; col < g.cols(); ++col)
            if (g.textMatrix(0, col).contains(QStringLiteral("效期"))) {
                dates << col;
                cells.append({col, QStringLiteral("2028-08-28")});
            }
        for (auto p = layout.priceColumns.cbegin(); p != layout.priceColumns.cend(); ++p)
            cells.append({p.key(), QStringLiteral("28.28571429")});
        for (const AmountColumn& a : layout.amounts)
            cells.append({a.column, QStringLiteral("88888.88")});
        for (const auto& [col, text] : cells) {
            QVERIFY2(layout.wholeColumns.contains(col), qPrintable(g.textMatrix(0, col).simplified() + QStringLiteral(" not read whole")));
            g.setTextMatrix(1, col, text);
            const QString cut = test::cellCut(g, 1, col);
            QVERIFY2(cut.isEmpty(), qPrintable(g.textMatrix(0, col).simplified() + QLatin1Char(' ') + cut));
        }
        if (window == QStringLiteral("fCHSalePX"))
            QVERIFY(m_w->grab().save(qz::test::shotPath(QStringLiteral("sales-default-widths.png"))));
        if (dates.isEmpty())
            return;
        // A narrower width the clerk dragged the date column to comes back so.
        const int date = dates.first();
        g.view()->horizontalHeader()->resizeSection(date - 1, ui::TwipsToPixels(600, ui::TwipsPerPixel(&g)));
        QCOMPARE(g.colWidth(date), 600);
        m_w->lineGrid().SaveGridColWidths();
        m_w->bEdit() = false;
        m_w.reset();
        openWindow(window);
        QCOMPARE(m_w->mfG()->colWidth(date), 600);
    }

    // A line typed by its code takes the catalogue's cost with every digit, in the whole unit the
    // price it was divided from, so that the line states the batch's very cost: saved, it
    // posts to the batch's one row (a requisition at 0.01395833 found no row of 0.0139583333333333;
    // a receipt at 0.29629629 a 盒 made a second row of the batch), and a plan stores the price.
    void catalogueCostKeptWhole_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<double>("loose"); // the catalogue's cost a 片, the batch's too
        QTest::addColumn<QString>("unit"); // the unit the look-up gives the line
        QTest::addColumn<QString>("cost"); // the cost cell the look-up writes
        QTest::addColumn<int>("qtyCol");
        QTest::addColumn<int>("batchCol"); // -1: no batch (the plan)
        QTest::addColumn<double>("left");  // the batch's 片 in room 01 after the save
        const double r24 = 0.0139583333333333;      // 0.335 a 盒 of 24, divided
        const double tenPlaces = 0.0123456789;      // received by the 片
        const int so = StockOutWindow::ColQty, sb = StockOutWindow::ColBatch;
        QTest::newRow("requisition, 片") << "fCHypql" << r24 << "片" << "0.0139583333333333" << so << sb << 46.0;
        QTest::newRow("loss, 片") << "fCHypsh" << r24 << "片" << "0.0139583333333333" << so << sb << 46.0;
        QTest::newRow("transfer, 盒") << "fCHkctb" << tenPlaces << "盒" << "0.2962962936" << so << sb << 0.0;
        QTest::newRow("transfer, 盒 at 0.335") << "fCHkctb" << r24 << "盒" << "0.335" << so << sb << 0.0;
        QTest::newRow("stock-in, 盒") << "fCHyprk" << tenPlaces << "盒" << "0.2962962936" << int(fCHyprk::ColQty)
                                      << int(fCHyprk::ColBatch) << 96.0;
        QTest::newRow("stock-in, 盒 at 0.335") << "fCHyprk" << r24 << "盒" << "0.335" << int(fCHyprk::ColQty)
                                               << int(fCHyprk::ColBatch) << 96.0;
        QTest::newRow("plan, 盒") << "fCHcgjh" << tenPlaces << "盒" << "0.2962962936" << int(fCHcgjh::ColQty) << -1 << 48.0;
    }
    void catalogueCostKeptWhole()
    {
        QFETCH(QString, window);
        QFETCH(double, loose);
        QFETCH(QString, unit);
        QFETCH(QString, cost);
        QFETCH(int, qtyCol);
        QFETCH(int, batchCol);
        QFETCH(double, left);
        const QString code = QStringLiteral("2030077");
        auto& d = db();
        d.execute(QStringLiteral("INSERT INTO \"库房资料\"(\"编号\",\"名称\") VALUES('02','门市')"));
        // Every price the stock-in's look-up fills is set: a missing one is told as an error.
        d.execute(QStringLiteral("INSERT INTO \"药品名录\"(\"编号\",\"名称\",\"规格\",\"整量单位\",\"散量单位\",\"整散比\",\"进价\",\"售价\",\"售价2\",\"零售价\",\"无批号\")"
                                 " VALUES(?,'头孢散片','0.1g','盒','片',24,?,?,?,?,0)"),
                     {code, loose, loose * 2, loose * 2, loose * 3});
        const QString key = data::StockBatchKey(QStringLiteral("01"), code, QStringLiteral("P9"), loose);
        d.execute(QStringLiteral("INSERT INTO \"FCKC\"(\"Index\",\"库房\",\"编号\",\"名称\",\"单位\",\"批号\",\"数量\",\"进价\",\"售价\",\"效期\") "
                                 "VALUES(?,'01',?,'头孢散片','片','P9',48,?,?,'2027-06-30 00:00:00')"),
                     {key, code, loose, loose * 2});
        data::Shared().StoreRoomRs = d.openRecordset(QStringLiteral("库房资料"), dao::RecordsetType::Snapshot);
        data::Shared().StockRs = d.openRecordset(QStringLiteral("FCKC"), dao::RecordsetType::Table);
        openWindow(window);
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        QCOMPARE(m_w->mode(), 1);
        for (const auto& [box, text] : {std::pair{"cboKF", "01"}, {"cboMuBiao", "02"}, {"cboGHS", "供货甲"}})
            if (auto* combo = qobject_cast<QComboBox*>(m_w->control(QString::fromLatin1(box))))
                combo->setEditText(QString::fromUtf8(text));
        for (const SignOffBox& b : m_w->kindUi().signOffBoxes)
            widgets::SetControlTag(m_w->control(b.box), QStringLiteral("T"));
        ui::FlexGrid& g = *m_w->mfG();
        const auto type = [&](int col, QLineEdit* editor, const QString& text) {
            g.setRow(1);
            g.setCol(col);
            if (!m_w->lineGrid().visibleEditor())
                m_w->lineGrid().EnterCell();
            QCOMPARE(QApplication::focusWidget(), editor);
            editor->selectAll();
            QTest::keyClicks(editor, text);
        };
        type(1, m_w->lineGrid().txtBianMa(), code);
        QCOMPARE(g.textMatrix(1, 2), QStringLiteral("头孢散片"));
        const int costCol = m_w->lineGrid().layout().costColumn;
        QCOMPARE(g.textMatrix(1, m_w->lineGrid().layout().unitColumn), unit);
        QCOMPARE(g.textMatrix(1, costCol), cost);
        QVERIFY2(test::cellCut(g, 1, costCol).isEmpty(), qPrintable(test::cellCut(g, 1, costCol)));
        type(qtyCol, m_w->lineGrid().txtMoney(), QStringLiteral("2"));
        if (batchCol > 0)
            type(batchCol, m_w->lineGrid().txtGuiGe(), QStringLiteral("P9"));
        if (window == QStringLiteral("fCHyprk"))
            type(fCHyprk::ColExpiry, m_w->lineGrid().txtGuiGe(), QStringLiteral("2027-06-30"));
        {
            ui::MessageBoxScript script; // no question is expected
            for (int press = 0; press < 4 && m_w->mode() == 1; ++press)
                QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
            QVERIFY2(script.shown().isEmpty(), qPrintable(script.shown().value(0).text));
        }
        QVERIFY2(m_w->mode() == 0 && m_w->lastOutcome().stored, qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        const data::DocumentKindInfo& info = data::KindInfo(m_w->kindUi().kind);
        QCOMPARE(d.scalar(QStringLiteral("SELECT \"进价\" FROM \"%1\"").arg(info.lineTable)).toDouble(), cost.toDouble());
        QCOMPARE(d.scalar(QStringLiteral("SELECT COUNT(*) FROM \"FCKC\" WHERE \"编号\" = ? AND \"库房\" = '01'"), {code}).toInt(), 1);
        QCOMPARE(d.scalar(QStringLiteral("SELECT \"数量\" FROM \"FCKC\" WHERE \"Index\" = ?"), {key}).toDouble(), left);
    }

    // Closing while entering is refused with the alert; a deactivation answered No releases
    // bEdit (mode kept), after which the window closes.
    void closeRefusalAndRelease()
    {
        open(data::DocumentKind::StockIn);
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        QVERIFY(!m_w->close());
        QVERIFY(test::alertTexts().contains(QStringLiteral(
            "在增加或修改数据时,必须确定此操作再执行其它操作或退出!您可以按下‘取消’或‘确定’按扭。")));
        {
            ui::MessageBoxScript script;
            script.answer(ui::Answer::No);
            m_w->WindowDeactivated();
            QTRY_COMPARE(script.pending(), 0);
        }
        QCOMPARE(m_w->mode(), 1);
        QVERIFY(!m_w->bEdit());
        QVERIFY(m_w->close());
    }

    // A lookup (定位, the list viewer, the import) is refused in new and edit mode, released
    // too, and moves nothing.
    void lookupRefusedWhileEntering()
    {
        store(stockIn(QStringLiteral("RK2603010"), QDate(2026, 3, 1), QStringLiteral("K1")));
        store(stockIn(QStringLiteral("RK2603020"), QDate(2026, 3, 2), QStringLiteral("K2")));
        open(data::DocumentKind::StockIn);
        QTest::mouseClick(m_w->cmdEdit(), Qt::LeftButton);
        m_w->bEdit() = false; // released
        test::clearAlerts();
        QVERIFY(!widgets::FindDocument(*m_w, QStringLiteral("RK2603010")));
        QCOMPARE(test::alertTexts(), QStringList{QStringLiteral(
            "在增加或修改数据时,必须确定此操作再执行其它操作或退出!您可以按下‘取消’或‘确定’按扭。")});
        QCOMPARE(m_w->headerRecordset()->field(QStringLiteral("单号")).value().toString(), QStringLiteral("RK2603020"));
        QCOMPARE(shownNumber(), QStringLiteral("RK2603020"));
        QCOMPARE(m_w->editNumber(), QStringLiteral("RK2603020"));
    }

    // 列表 lists the window's stored headers in the viewer, read from the window's own
    // statement; paging there leaves the window on its row.
    void listsTheHeaders()
    {
        store(stockIn(QStringLiteral("RK2603010"), QDate(2026, 3, 1), QStringLiteral("K1")));
        store(stockIn(QStringLiteral("RK2603020"), QDate(2026, 3, 2), QStringLiteral("K2")));
        open(data::DocumentKind::StockIn);
        m_w->findChild<QPushButton*>(QStringLiteral("cmdList"))->click();
        lists::fPView* v = lists::fPView::loaded();
        QVERIFY(v);
        QCOMPARE(v->Lvw->topLevelItemCount(), 2);
        QStringList numbers;
        for (int i = 0; i < 2; ++i)
            numbers << lists::fPView::rowKey(v->Lvw->topLevelItem(i));
        numbers.sort();
        QCOMPARE(numbers, (QStringList{QStringLiteral("RK2603010"), QStringLiteral("RK2603020")}));
        QCOMPARE(v->source()->statement(), m_w->headerRecordset()->source().sql);
        QCOMPARE(shownNumber(), QStringLiteral("RK2603020"));
        delete v;
    }

    // The store's refusals reach the operator with their texts and change nothing: a void
    // whose batch is gone, an edit whose take-back fails (then the list is reloaded).
    void storeRefusalsShown()
    {
        store(stockIn(QStringLiteral("RK2603010"), QDate(2026, 3, 1), QStringLiteral("K1")));
        db().execute(QStringLiteral("DELETE FROM \"FCKC\""));
        open(data::DocumentKind::StockIn);
        {
            ui::MessageBoxScript script;
            script.answer(ui::Answer::Yes).answer(ui::Answer::No); // void it; do not rebuild the batch
            QVERIFY(m_w->cmdChongXiao()->isEnabled());
            QTest::mouseClick(m_w->cmdChongXiao(), Qt::LeftButton);
            QVERIFY2(script.pending() == 0, qPrintable(script.unexpected().join(QLatin1Char('|'))));
        }
        QVERIFY2(test::alertTexts().contains(QStringLiteral("由于批号药品的库存数据已删除，此单不能作废！")),
                 qPrintable(test::alertTexts().join(QLatin1Char('|')) + QLatin1Char('#') + m_w->lastOutcome().alerts.join(QLatin1Char('|'))
                            + QString::number(m_w->lastOutcome().stored) + m_w->lastOutcome().number));
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"入库资料\"")).toInt(), 1);

        test::clearAlerts();
        QTest::mouseClick(m_w->cmdEdit(), Qt::LeftButton);
        {
            ui::MessageBoxScript script;
            script.answer(ui::Answer::No); // do not rebuild the batch to take it back from
            QTest::mouseClick(m_w->cmdEdit(), Qt::LeftButton);
        }
        QVERIFY(!m_w->lastOutcome().stored);
        const QStringList alerts = test::alertTexts();
        QVERIFY2(alerts.contains(data::EditStockFailedText(QStringLiteral("01"), QStringLiteral("阿莫西林胶囊"))),
                 qPrintable(alerts.join(QLatin1Char('|'))));
        QCOMPARE(alerts.last(), QStringLiteral("数据表已被重新打开！"));
        QCOMPARE(m_w->mode(), 0);
        QCOMPARE(shownNumber(), QStringLiteral("RK2603010"));
    }

    // Another seat (a real second process) corrects the stock-in this window shows to 数量 5,
    // or voids it: this window's edit (only 备注 changed) or void is refused with the reason (a
    // void before its question), nothing is written, and the window shows what is stored now.
    void changedByAnotherSeatMeanwhile_data()
    {
        QTest::addColumn<QString>("theirs");
        QTest::addColumn<bool>("voiding");
        QTest::newRow("corrected, then edited") << "change" << false;
        QTest::newRow("corrected, then voided") << "change" << true;
        QTest::newRow("voided, then edited") << "void" << false;
    }
    void changedByAnotherSeatMeanwhile()
    {
        QFETCH(QString, theirs);
        QFETCH(bool, voiding);
        store(stockIn(QStringLiteral("RK2603010"), QDate(2026, 3, 1), QStringLiteral("K1")));
        open(data::DocumentKind::StockIn);
        QCOMPARE(shownNumber(), QStringLiteral("RK2603010"));
        if (!voiding)
            QTest::mouseClick(m_w->cmdEdit(), Qt::LeftButton);

        QProcess seat;
        seat.start(QCoreApplication::applicationDirPath() + QStringLiteral("/store_seat"),
                   {m_file->path(), theirs, QString::number(int(data::DocumentKind::StockIn)), QStringLiteral("RK2603010"),
                    QStringLiteral("5")});
        QVERIFY(seat.waitForFinished(60000));
        QVERIFY2(seat.exitCode() == 0, seat.readAllStandardError().constData());
        const bool gone = theirs == QLatin1String("void");
        const QString stock = QStringLiteral("SELECT coalesce(sum(\"数量\"), 0) FROM \"FCKC\"");
        const double stockBefore = db().scalar(stock).toDouble();
        QCOMPARE(stockBefore, gone ? 0.0 : 50.0);

        test::clearAlerts();
        if (voiding) {
            ui::MessageBoxScript script;
            QTest::mouseClick(m_w->cmdChongXiao(), Qt::LeftButton);
            QVERIFY2(script.shown().isEmpty(), "told before the question"); // nothing to ask about
        } else {
            QTest::mouseClick(m_w->txtBeiZhu(), Qt::LeftButton);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("mine"));
            QTest::mouseClick(m_w->cmdEdit(), Qt::LeftButton);
        }

        const data::StoreAction action = voiding ? data::StoreAction::Void : data::StoreAction::Edit;
        QCOMPARE(test::alertTexts(), QStringList{data::DocumentChangedText(action, gone)});
        QVERIFY(!m_w->lastOutcome().stored);
        QCOMPARE(m_w->mode(), 0);
        QCOMPARE(db().scalar(stock).toDouble(), stockBefore);
        const std::optional<data::Document> stored =
            data::ReadStoredDocument(db(), data::DocumentKind::StockIn, QStringLiteral("RK2603010"));
        QCOMPARE(bool(stored), !gone);
        if (gone) {
            QCOMPARE(shownNumber(), QString()); // no document left to show
            return;
        }
        QCOMPARE(stored->headerText(QStringLiteral("备注")), QStringLiteral("seat2"));
        QCOMPARE(stored->lines.value(0).number(QStringLiteral("数量")), 5.0);
        QCOMPARE(shownNumber(), QStringLiteral("RK2603010"));
        QCOMPARE(m_w->txtBeiZhu()->text(), QStringLiteral("seat2"));
        QCOMPARE(m_w->rLines().value(0).number(QStringLiteral("数量")), 5.0);
    }

    // The kinds whose 取消 of a new document shows the current row again, after another seat (a
    // real second process) voided (deleted, the plan) the document on screen: said in words, the
    // list read again on its neighbour, whose 修改 then works.
    void cancelAfterAnotherSeatsVoid_data()
    {
        QTest::addColumn<data::DocumentKind>("kind");
        QTest::newRow("purchase plan") << data::DocumentKind::PurchasePlan;
        QTest::newRow("transfer") << data::DocumentKind::Transfer;
    }
    void cancelAfterAnotherSeatsVoid()
    {
        QFETCH(data::DocumentKind, kind);
        const bool isPlan = kind == data::DocumentKind::PurchasePlan;
        const QStringList numbers = isPlan ? QStringList{QStringLiteral("JH2603010"), QStringLiteral("JH2603011")}
                                           : QStringList{QStringLiteral("DB2603010"), QStringLiteral("DB2603011")};
        if (isPlan) {
            store(plan(numbers.at(0), QDate(2026, 3, 1)));
            store(plan(numbers.at(1), QDate(2026, 3, 2)));
            openWindow(QStringLiteral("fCHcgjh"));
        } else {
            db().execute(QStringLiteral("INSERT INTO \"库房资料\"(\"编号\",\"名称\") VALUES('02','门市')"));
            store(stockIn(QStringLiteral("RK2603010"), QDate(2026, 3, 1), QStringLiteral("K1")));
            store(transfer(numbers.at(0), QDate(2026, 3, 1)));
            store(transfer(numbers.at(1), QDate(2026, 3, 2)));
            openWindow(QStringLiteral("fCHkctb"));
        }
        QCOMPARE(m_w->kindUi().cancel, CancelStyle::ShowCurrent);
        const QString shown = shownNumber(); // the kind's landing row: the plan's oldest, else the newest
        QVERIFY(numbers.contains(shown));
        const QString other = numbers.at(1 - numbers.indexOf(shown));
        otherSeatOn(QStringLiteral("void"), kind, shown);

        test::clearAlerts();
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        QCOMPARE(m_w->mode(), 1);
        QTest::mouseClick(m_w->cmdCancel(), Qt::LeftButton);
        QCOMPARE(test::alertTexts(), QStringList{data::DocumentChangedText(data::StoreAction::Look, true, kind)});
        QCOMPARE(m_w->mode(), 0);
        QCOMPARE(shownNumber(), other);
        QVERIFY(m_w->cmdEdit()->isEnabled());
        QVERIFY(m_w->control(m_w->kindUi().removeButton)->isEnabled());
        QTest::mouseClick(m_w->cmdEdit(), Qt::LeftButton);
        QCOMPARE(m_w->mode(), 2);
    }

    // Every kind: another seat (a real second process) voids the last document of the list while
    // the window shows it. 打印 tells the clerk and reads the list again, empty now: nothing
    // is shown and nothing is left to press but 新增 (and 全部 where the kind offers it), so a
    // second 打印 cannot print an empty slip.
    void emptiedByAnotherSeat_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("purchase plan") << "shown-plan-third-of-a-cent";
        QTest::newRow("stock-in") << "shown-stockin-third-of-a-cent";
        QTest::newRow("requisition") << "shown-requisition-two-lines";
        QTest::newRow("loss") << "shown-loss-two-lines";
        QTest::newRow("transfer") << "shown-transfer-two-lines";
        QTest::newRow("return") << "shown-return-two-lines";
        QTest::newRow("stock-taking") << "shown-stocktaking-ratio-three";
        QTest::newRow("sale") << "shown-sale-three-margins";
    }
    void emptiedByAnotherSeat()
    {
        QFETCH(QString, folder);
        const QJsonObject c = openOnCase(folder);
        if (QTest::currentTestFailed())
            return;
        typeAndSave(c);
        if (QTest::currentTestFailed())
            return;
        const data::DocumentKind kind = m_w->kindUi().kind;
        const QString number = shownNumber();
        QCOMPARE(m_w->headerRecordset()->recordCount(), 1);
        QVERIFY(m_w->cmdPrint()->isEnabled());
        otherSeatOn(QStringLiteral("void"), kind, number);

        test::clearAlerts();
        const int runs = int(printing::TblPrint::Runs().size());
        QTest::mouseClick(m_w->cmdPrint(), Qt::LeftButton);
        QCOMPARE(test::alertTexts(), QStringList{data::DocumentChangedText(data::StoreAction::Print, true, kind)});
        QCOMPARE(m_w->mode(), 0);
        QCOMPARE(m_w->headerRecordset()->recordCount(), 0);
        QCOMPARE(shownNumber(), QString());
        QCOMPARE(m_w->mfG()->textMatrix(1, 1), QString());
        QVERIFY(m_w->cmdNew()->isEnabled());
        for (const QString& name : {QStringLiteral("cmdPrint"), QStringLiteral("cmdPreview"), QStringLiteral("cmdEdit"),
                                    m_w->kindUi().removeButton, QStringLiteral("cmdList"), QStringLiteral("cmdPrintSet"),
                                    QStringLiteral("cmdFind"), QStringLiteral("cmdFindBanHao"), QStringLiteral("cmdData")})
            if (QWidget* b = m_w->control(name))
                QVERIFY2(!b->isEnabled(), qPrintable(name));
        QCOMPARE(int(printing::TblPrint::Runs().size()), runs);
        QVERIFY(m_w->grab().save(test::shotPath(QStringLiteral("emptied-") + m_w->objectName() + QStringLiteral(".png"))));
    }

    // The navigator steps onto a row whose document another seat voided since the list was read:
    // said so, and the list read again, instead of the previous document kept on screen.
    void navigatorOntoAVoidedRow()
    {
        store(stockIn(QStringLiteral("RK2603010"), QDate(2026, 3, 1), QStringLiteral("K1")));
        store(stockIn(QStringLiteral("RK2603011"), QDate(2026, 3, 2), QStringLiteral("K2")));
        store(stockIn(QStringLiteral("RK2603012"), QDate(2026, 3, 3), QStringLiteral("K3")));
        open(data::DocumentKind::StockIn);
        QCOMPARE(shownNumber(), QStringLiteral("RK2603012"));
        otherSeatOn(QStringLiteral("void"), data::DocumentKind::StockIn, QStringLiteral("RK2603011"));

        test::clearAlerts();
        QTest::mouseClick(m_w->dataControl().findChild<QToolButton*>(QStringLiteral("previous")), Qt::LeftButton);
        QCOMPARE(test::alertTexts(), QStringList{data::DocumentChangedText(data::StoreAction::Look, true)});
        QCOMPARE(m_w->headerRecordset()->recordCount(), 2);
        QVERIFY(shownNumber() == QStringLiteral("RK2603010") || shownNumber() == QStringLiteral("RK2603012"));
        QCOMPARE(m_w->headerRecordset()->field(QStringLiteral("单号")).value().toString(), shownNumber());
        QCOMPARE(m_w->rLines().size(), 1);
        QVERIFY(m_w->cmdEdit()->isEnabled());
    }

    // 定位 with the list holding a filter result: a number another seat (a real second process)
    // stored since is found in the file, the list read again as 全部 reads it; a number the file
    // does not hold either is the alert, the filter result kept.
    void findReadsTheFile()
    {
        store(stockIn(QStringLiteral("RK2603010"), QDate(2026, 3, 1), QStringLiteral("K1")));
        store(stockIn(QStringLiteral("RK2603011"), QDate(2026, 3, 2), QStringLiteral("K2")));
        open(data::DocumentKind::StockIn);
        // 过滤 to 单号 = RK2603010, the conditions given in the query designer as a clerk does.
        const auto filter = [this] {
            QTimer::singleShot(0, this, [] {
                auto* find = qobject_cast<lists::fFind*>(QApplication::activeModalWidget());
                QVERIFY(find);
                const auto items = find->ListFindItem->findItems(QStringLiteral("单号"), Qt::MatchExactly);
                QVERIFY(!items.isEmpty());
                QTest::mouseClick(find->ListFindItem->viewport(), Qt::LeftButton, {},
                                  find->ListFindItem->visualItemRect(items.first()).center());
                QTest::mouseClick(find->OptDongYu, Qt::LeftButton, {}, QPoint(6, find->OptDongYu->height() / 2));
                QTest::keyClicks(find->TxtTiaoJianZhi, QStringLiteral("RK2603010"));
                QTest::mouseClick(find->CmdFindAdd, Qt::LeftButton);
                QTest::keyClick(find->TxtTiaoJianZhi, Qt::Key_Return);
            });
            QTest::mouseClick(m_w->cmdFind(), Qt::LeftButton);
        };
        filter();
        QCOMPARE(m_w->headerRecordset()->recordCount(), 1);
        QVERIFY2(m_w->dataControl().caption().contains(QStringLiteral("查询结果:")), qPrintable(m_w->dataControl().caption()));

        db().execute(QStringLiteral("INSERT INTO \"药品名录\"(\"编号\",\"名称\",\"整量单位\",\"散量单位\",\"整散比\")"
                                    " VALUES('1010001','阿莫西林','盒','粒',10)"));
        QProcess seat;
        seat.start(QCoreApplication::applicationDirPath() + QStringLiteral("/store_seat"),
                   {m_file->path(), QStringLiteral("1"), QStringLiteral("0")});
        QVERIFY(seat.waitForReadyRead(60000));
        QCOMPARE(seat.readLine().trimmed(), QByteArray("ready"));
        seat.write("\n");
        QVERIFY(seat.waitForFinished(60000));
        QVERIFY2(seat.exitCode() == 0, seat.readAllStandardError().constData());
        const QString theirs = QString::fromUtf8(seat.readLine().trimmed());
        QVERIFY(theirs.startsWith(QStringLiteral("RK")));

        test::clearAlerts();
        {
            ui::MessageBoxScript script;
            script.answerInput(theirs);
            QTest::mouseClick(m_w->cmdFindBanHao(), Qt::LeftButton);
        }
        QCOMPARE(test::alertTexts(), QStringList());
        QCOMPARE(shownNumber(), theirs);
        QCOMPARE(m_w->headerRecordset()->recordCount(), 3);
        QCOMPARE(m_w->dataControl().caption(), QStringLiteral("已找到'") + theirs + QLatin1Char('\''));
        QVERIFY(m_w->cmdEdit()->isEnabled());

        filter(); // the filter again
        QCOMPARE(m_w->headerRecordset()->recordCount(), 1);
        {
            ui::MessageBoxScript script;
            script.answerInput(QStringLiteral("RK2612134"));
            QTest::mouseClick(m_w->cmdFindBanHao(), Qt::LeftButton);
        }
        QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("没有找到单据 'RK2612134' ！")});
        QCOMPARE(m_w->headerRecordset()->recordCount(), 1);
        QCOMPARE(shownNumber(), QStringLiteral("RK2603010"));
    }

    // 预览, 打印, 明细 and 列表 ask the file as 修改 does: after another seat (a real second process)
    // voided the document on screen, or changed it, nothing is printed or listed; the clerk is
    // told, the list read again (voided) or the document shown as stored (changed); the next
    // press goes through.
    void printAndListAskTheFile_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("theirs");
        QTest::newRow("预览 after a void") << "cmdPreview" << "void";
        QTest::newRow("打印 after a change") << "cmdPrint" << "change";
        QTest::newRow("打印 after a void") << "cmdPrint" << "void";
        QTest::newRow("明细 after a void") << "cmdPrintSet" << "void";
        QTest::newRow("列表 after a change") << "cmdList" << "change";
    }
    void printAndListAskTheFile()
    {
        QFETCH(QString, button);
        QFETCH(QString, theirs);
        store(stockIn(QStringLiteral("RK2603010"), QDate(2026, 3, 1), QStringLiteral("K1")));
        store(stockIn(QStringLiteral("RK2603011"), QDate(2026, 3, 2), QStringLiteral("K2")));
        open(data::DocumentKind::StockIn);
        QCOMPARE(shownNumber(), QStringLiteral("RK2603011"));
        otherSeatOn(theirs, data::DocumentKind::StockIn, QStringLiteral("RK2603011"));
        const bool gone = theirs == QLatin1String("void");
        const bool printing = button == QLatin1String("cmdPreview") || button == QLatin1String("cmdPrint");
        delete lists::fPView::loaded();
        printing::TblPrint::Runs().clear();
        auto* press = qobject_cast<QPushButton*>(m_w->control(button));
        QVERIFY(press && press->isEnabled());

        test::clearAlerts();
        {
            ui::MessageBoxScript script;
            script.answer(ui::Answer::Yes);
            QTest::mouseClick(press, Qt::LeftButton);
        }
        const data::StoreAction action = printing ? data::StoreAction::Print : data::StoreAction::Look;
        const QString told = data::DocumentChangedText(action, gone);
        QCOMPARE(test::alertTexts(), QStringList{told});
        QVERIFY(printing::TblPrint::Runs().isEmpty());
        QVERIFY(!lists::fPView::loaded());
        QCOMPARE(m_w->mode(), 0);
        QCOMPARE(shownNumber(), gone ? QStringLiteral("RK2603010") : QStringLiteral("RK2603011"));
        if (!gone)
            QCOMPARE(m_w->txtBeiZhu()->text(), QStringLiteral("seat2"));

        test::clearAlerts();
        {
            ui::MessageBoxScript script;
            script.answer(ui::Answer::Yes);
            QTest::mouseClick(press, Qt::LeftButton);
        }
        QVERIFY(!test::alertTexts().contains(told)); // what the print job says of itself aside
        if (printing)
            QCOMPARE(printing::TblPrint::Runs().size(), 1);
        else
            QVERIFY(lists::fPView::loaded());
        delete lists::fPView::loaded();
    }

    // A failed display: missing lines leave 修改/冲销 disabled and rLines empty.
    void failedDisplay()
    {
        store(stockIn(QStringLiteral("RK2603010"), QDate(2026, 3, 1), QStringLiteral("K1")));
        db().execute(QStringLiteral("DELETE FROM \"入库药品\""));
        open(data::DocumentKind::StockIn);
        QVERIFY(test::alertTexts().contains(QStringLiteral("找不到该单药品名录!")));
        QVERIFY(!m_w->cmdEdit()->isEnabled());
        QVERIFY(!m_w->cmdChongXiao()->isEnabled());
        QVERIFY(m_w->rLines().isEmpty());
    }

    // Two seats run real windows of one kind on one file, both showing the newest document; seat
    // 2 voids it; seat 1, still showing it, presses 修改 or 冲销 (a click, its access key, Enter
    // on the button; the sales window's 修改 is its own). Seat 1 lives, says another seat voided
    // it (before anything was typed, or before the question), stays in browse mode on the list as
    // the file has it, and its next click works.
    void anotherSeatsVoidIsTold_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("ours");
        QTest::addColumn<int>("action");
        const int edit = int(data::StoreAction::BeginEdit), voiding = int(data::StoreAction::Void);
        QTest::newRow("stock-in 修改 clicked") << "stockin" << "edit click" << edit;
        QTest::newRow("stock-in 修改 by its access key") << "stockin" << "edit key" << edit;
        QTest::newRow("stock-in 修改 by Enter") << "stockin" << "edit enter" << edit;
        QTest::newRow("stock-in 冲销 clicked") << "stockin" << "void click" << voiding;
        QTest::newRow("stock-in 冲销 by its access key") << "stockin" << "void key" << voiding;
        QTest::newRow("stock-in 冲销 by Enter") << "stockin" << "void enter" << voiding;
        QTest::newRow("sales 修改 clicked") << "sale" << "edit click" << edit;
        QTest::newRow("sales 冲销 clicked") << "sale" << "void click" << voiding;
    }
    void anotherSeatsVoidIsTold()
    {
        QFETCH(QString, kind);
        QFETCH(QString, ours);
        QFETCH(int, action);
        store(stockIn(QStringLiteral("RK2603010"), QDate(2026, 3, 1), QStringLiteral("K1")));
        store(stockIn(QStringLiteral("RK2603011"), QDate(2026, 3, 2), QStringLiteral("K2")));
        const bool sales = kind == QLatin1String("sale");
        if (sales) {
            db().execute(QStringLiteral("INSERT INTO \"分销客户\" (\"编号\", \"名称\", \"发生金额\") VALUES ('1', '客户甲', 0)"));
            store(sale(QStringLiteral("XS2603010"), QDate(2026, 3, 3)));
            store(sale(QStringLiteral("XS2603011"), QDate(2026, 3, 4)));
        }
        const QString older = sales ? QStringLiteral("XS2603010") : QStringLiteral("RK2603010");
        const QString newest = sales ? QStringLiteral("XS2603011") : QStringLiteral("RK2603011");
        const QString header = sales ? QStringLiteral("药品销售") : QStringLiteral("入库资料");

        struct Seat {
            QProcess p;
            ~Seat()
            {
                if (p.state() != QProcess::NotRunning) {
                    p.kill();
                    p.waitForFinished(30000);
                }
            }
            QByteArray line()
            {
                while (!p.canReadLine())
                    if (!p.waitForReadyRead(60000))
                        return "(no answer: " + QByteArray::number(int(p.state())) + " exit " + QByteArray::number(p.exitCode())
                            + " " + p.readAllStandardError() + ")";
                return p.readLine().trimmed();
            }
            QString say(const QByteArray& command)
            {
                p.write(command + '\n');
                return QString::fromUtf8(line());
            }
        };
        Seat one, two;
        for (Seat* seat : {&one, &two}) {
            seat->p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/document_seat"), {m_file->path(), kind});
            QCOMPARE(seat->line(), "ready " + newest.toUtf8());
        }
        QCOMPARE(two.say("void"), QStringLiteral("0|%1|1|").arg(older));
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(header)).toInt(), 1);

        const QString told = data::DocumentChangedText(data::StoreAction(action), true);
        QCOMPARE(one.say(ours.toUtf8()), QStringLiteral("0|%1|0|").arg(older) + told);
        QCOMPARE(one.say("edit"), QStringLiteral("2|%1|0|").arg(older)); // the next click works
        for (Seat* seat : {&one, &two}) {
            seat->p.write("quit\n");
            QVERIFY2(seat->p.waitForFinished(60000), seat->p.readAllStandardError().constData());
            QCOMPARE(seat->p.exitStatus(), QProcess::NormalExit);
            QCOMPARE(seat->p.exitCode(), 0);
        }
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(header)).toInt(), 1);
    }

    // The document saved is stored, but reading it back fails (another seat holds the file):
    // the window shows no stored document, and 冲销 voids nothing, unchecked or not.
    void failedReadBackDoesNotVoid()
    {
        fCHyprk* w = typeStockInUpToSave();
        auto other = dao::Database::open(m_file->path(), data::MainPassword());
        // Once stored, before it is read back: another seat takes the file for itself.
        connect(w, &DocumentWindowBase::documentChanged, this, [&] { other->execute(QStringLiteral("BEGIN EXCLUSIVE")); },
                Qt::SingleShotConnection);
        {
            test::WaitScript quick(std::chrono::milliseconds(50), std::chrono::milliseconds(100), {});
            QTest::mouseClick(w->cmdNew(), Qt::LeftButton);
        }
        other->execute(QStringLiteral("COMMIT"));
        QVERIFY2(test::alertTexts().join(QLatin1Char('|')).contains(QStringLiteral("错误号：")),
                 qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        QVERIFY(w->lastOutcome().stored);
        QCOMPARE(w->mode(), 0);
        QVERIFY(w->rLines().isEmpty());
        const QString number = w->lastOutcome().number;
        QVERIFY(data::ReadStoredDocument(db(), data::DocumentKind::StockIn, number));

        QVERIFY(w->cmdChongXiao()->isEnabled()); // the list stands on it

        ui::MessageBoxScript script;
        script.answer(ui::Answer::Yes);
        QTest::mouseClick(w->cmdChongXiao(), Qt::LeftButton);
        QVERIFY(data::ReadStoredDocument(db(), data::DocumentKind::StockIn, number));
        QVERIFY(script.shown().isEmpty()); // not even asked
    }

    // GeShi → path and mode, per kind.
    void printRoute_data()
    {
        QTest::addColumn<data::DocumentKind>("kind");
        QTest::addColumn<QString>("geShi");
        QTest::addColumn<bool>("gridList");
        QTest::addColumn<int>("mode");
        const auto in = data::DocumentKind::StockIn;
        const auto pl = data::DocumentKind::PurchasePlan;
        QTest::newRow("in unset") << in << QString() << false << 1;
        QTest::newRow("in 0") << in << "0" << true << 0;
        QTest::newRow("in empty") << in << "" << true << 0;
        QTest::newRow("in abc") << in << "abc" << true << 0;
        QTest::newRow("in ' 3'") << in << " 3" << false << 3;
        QTest::newRow("in 5") << in << "5" << false << 5;
        QTest::newRow("in 6") << in << "6" << false << 0;
        QTest::newRow("in 2.5") << in << "2.5" << false << 0;
        QTest::newRow("in -1") << in << "-1" << false << 0;
        QTest::newRow("plan 1") << pl << "1" << false << 100;
        QTest::newRow("plan 2") << pl << "2" << false << 101;
        QTest::newRow("plan 3") << pl << "3" << false << 0;
        QTest::newRow("plan 0") << pl << "0" << true << 0;
    }
    void printRoute()
    {
        QFETCH(data::DocumentKind, kind);
        QFETCH(QString, geShi);
        QFETCH(bool, gridList);
        QFETCH(int, mode);
        const QString section = KindUi(kind).printSection;
        if (geShi.isNull())
            settings::DeleteSetting(data::session().SettingsAppName, section, QStringLiteral("GeShi"));
        else
            settings::SaveSetting(data::session().SettingsAppName, section, QStringLiteral("GeShi"), geShi);
        open(kind);
        const PrintRoute r = m_w->printRoute();
        QCOMPARE(r.gridList, gridList);
        if (!gridList) {
            QCOMPARE(r.mode, mode);
            printing::TblPrint::Runs().clear();
            QTest::mouseClick(m_w->cmdPrint(), Qt::LeftButton); // disabled without documents
            m_w->OnPrint(true);
            QCOMPARE(printing::TblPrint::Runs().size(), 1);
            QCOMPARE(printing::TblPrint::Runs().last().mode, mode);
            QCOMPARE(printing::TblPrint::Runs().last().result, printing::TblPrint::Result::NoLayout);
        }
    }

    // The list print's fields: 11 names, 10 values for an unknown room; the grid printed
    // under them (read back from the PDF).
    void printFields()
    {
        store(stockIn(QStringLiteral("RK2603010"), QDate(2026, 3, 1), QStringLiteral("K1")));
        settings::SaveSetting(data::session().SettingsAppName, QStringLiteral("PrintRuKuDan"), QStringLiteral("GeShi"),
                              QStringLiteral("0"));
        open(data::DocumentKind::StockIn);
        auto* w = static_cast<fCHyprk*>(m_w.get());
        DocumentWindowBase::PrintFields f = w->BuildPrintFields();
        QCOMPARE(f.names.size(), 11);
        QCOMPARE(f.values.at(9), QStringLiteral("药库"));
        w->cboKF()->setEditText(QStringLiteral("99"));
        f = w->BuildPrintFields();
        QVERIFY(f.values.at(9).isNull());

        QTemporaryDir dir;
        print::PrintScript script(dir.path());
        w->OnPrint(false);
        QCOMPARE(lists::PrintFieldNames().size(), 11);
        QCOMPARE(lists::PrintFieldValues().size(), 10);
        QVERIFY(!lists::PrintFieldValues().contains(QStringLiteral("入库库房")));
        QCOMPARE(lists::PrintFieldValues().value(QStringLiteral("单号")), QStringLiteral("RK2603010"));
        QVERIFY(!script.files().isEmpty());
        const QString text = print::PrintScript::pdfText(script.files().last());
        QVERIFY2(text.contains(QStringLiteral("K1")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("药品入库单")));
        QVERIFY(text.contains(QStringLiteral("单号:RK2603010")));
    }

    // Every kind: a document whose amounts round when shown is stored as shown (header totals
    // from the captions, line amounts as their cells show them, the partner moved by the stored
    // total), and the window then shows the stored document; 修改 then 确定 with nothing changed
    // leaves every row of the file as it was, Nulls and unrounded old values included; and
    // 修改, typing, then 取消 leaves 修改 mode with the stored document shown again.
    void storedAsShown_data()
    {
        QTest::addColumn<QString>("folder");
        for (const QString& c : QDir(QStringLiteral(QZ_FIXTURES)).entryList({QStringLiteral("shown-*")}, QDir::Dirs))
            QTest::newRow(qPrintable(c)) << c;
    }
    void storedAsShown()
    {
        QFETCH(QString, folder);
        const QJsonObject c = openOnCase(folder);
        if (QTest::currentTestFailed())
            return;
        auto& d = db();
        const data::DocumentKind kind = m_w->kindUi().kind;

        if (c.contains(QStringLiteral("rows"))) {
            typeAndSave(c);
            if (QTest::currentTestFailed())
                return;
            const QJsonObject want = c.value(QStringLiteral("saved")).toObject();
            const auto stored = data::ReadStoredDocument(d, kind, m_w->txtDanHao()->text());
            QVERIFY(stored);
            compareValues(stored->header, want.value(QStringLiteral("header")).toObject(), QStringLiteral("header "));
            const QJsonArray lines = want.value(QStringLiteral("lines")).toArray();
            QCOMPARE(stored->lines.size(), lines.size());
            for (int i = 0; i < lines.size(); ++i)
                compareValues(stored->lines.at(i).cells, lines.at(i).toObject(), QStringLiteral("line %1 ").arg(i + 1));
            const QJsonObject partner = want.value(QStringLiteral("partner")).toObject();
            if (!partner.isEmpty())
                QVERIFY(test::same(d.scalar(QStringLiteral("SELECT \"发生金额\" FROM \"%1\" WHERE \"名称\" = ?")
                                                .arg(partner.value(QStringLiteral("table")).toString()),
                                            {partner.value(QStringLiteral("name")).toString()}),
                                   partner.value(QStringLiteral("amount"))));
            // the window shows what was stored, as a slip printed now would
            const QJsonObject shown = want.value(QStringLiteral("shown")).toObject();
            for (auto it = shown.begin(); it != shown.end(); ++it)
                QCOMPARE(qobject_cast<QLabel*>(m_w->control(it.key()))->text(), it.value().toString());
            const QJsonObject cells = want.value(QStringLiteral("cells")).toObject();
            for (auto r = cells.begin(); r != cells.end(); ++r) {
                const QJsonObject row = r.value().toObject();
                for (auto k = row.begin(); k != row.end(); ++k)
                    QCOMPARE(m_w->mfG()->textMatrix(r.key().toInt(), k.key().toInt()), k.value().toString());
            }
        }

        const QStringList before = dump(kind);
        QTest::mouseClick(m_w->cmdEdit(), Qt::LeftButton);
        QCOMPARE(m_w->mode(), 2);
        QTest::mouseClick(m_w->cmdEdit(), Qt::LeftButton);
        QVERIFY2(m_w->mode() == 0 && m_w->lastOutcome().stored, qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        QCOMPARE(dump(kind), before);

        m_w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
        const QString note = m_w->txtBeiZhu()->text();
        const QString firstCell = m_w->mfG()->textMatrix(1, 1);
        QTest::mouseClick(m_w->cmdEdit(), Qt::LeftButton);
        QVERIFY(m_w->cmdCancel()->isEnabled());
        QTest::mouseClick(m_w->txtBeiZhu(), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), m_w->txtBeiZhu());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" changed"));
        m_w->mfG()->setTextMatrix(1, 1, QString());
        QTest::mouseClick(m_w->cmdCancel(), Qt::LeftButton);
        QCOMPARE(m_w->mode(), 0);
        QVERIFY(!m_w->bEdit());
        QVERIFY(!m_w->cmdCancel()->isEnabled());
        QCOMPARE(m_w->cmdEdit()->text(), QStringLiteral("修改 &E"));
        QCOMPARE(m_w->txtBeiZhu()->text(), note);
        QCOMPARE(m_w->mfG()->textMatrix(1, 1), firstCell);
        QCOMPARE(dump(kind), before);
    }
};

QTEST_MAIN(tst_DocumentWindowBase)
#include "tst_documentwindowbase.moc"
