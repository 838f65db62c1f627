// The stock-in window for real, offscreen: golden cases (header and grid as typed → the
// document value handed to the store), a stock-in through the store to the data file's rows,
// the line fill, the key walks of the cell editors, the price coefficient and the supplier
// search.
#include "documents/goldenjson.h"
#include "documents/fCHyprk.h"
#include "documents/fAddToGrdrk.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"
#include "data/batchprice.h"
#include "data/stockkey.h"
#include "documents/cellvalues.h"
#include "data/document.h"
#include "data/shareddata.h"
#include "widgets/gridhelpers.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/runtime/dates.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messageboxscript.h"
#include "shell/core/fmenu.h"
#include "shell/core/optionglobals.h"
#include "support/testhelpers.h"
#include "support/whenup.h"
#include "support/shots.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using namespace qz;
using qz::test::readJson;
using qz::test::same;
using namespace qz::documents;

namespace {

QString fixtures()
{
    return QStringLiteral(QZ_FIXTURES);
}

// A stored value against an expected JSON value: numbers within 1e-9, dates by their day,
// null as Null.
bool sameValue(const QVariant& got, const QJsonValue& want, QString* why)
{
    if (want.isNull()) {
        if (got.isNull())
            return true;
        *why = QStringLiteral("expected Null, got ") + got.toString();
        return false;
    }
    if (want.isDouble()) {
        if (!got.isNull() && std::abs(got.toDouble() - want.toDouble()) < 1e-9)
            return true;
        *why = QStringLiteral("expected %1, got %2").arg(want.toDouble()).arg(got.toString());
        return false;
    }
    QString g = got.typeId() == QMetaType::QDate ? got.toDate().toString(Qt::ISODate)
              : got.typeId() == QMetaType::QDateTime ? got.toDateTime().date().toString(Qt::ISODate)
                                                     : got.toString();
    if (want.toString().size() == 10 && g.size() > 10 && g.at(4) == QLatin1Char('-'))
        g = g.left(10);
    if (g == want.toString())
        return true;
    *why = QStringLiteral("expected '%1', got '%2'").arg(want.toString(), g);
    return false;
}

data::Document documentOf(const QJsonObject& o)
{
    data::Document d;
    d.kind = data::DocumentKind::StockIn;
    d.header = o.value(QStringLiteral("header")).toObject().toVariantMap();
    const QDate day = QDate::fromString(d.header.value(QStringLiteral("日期")).toString(), Qt::ISODate);
    d.header.insert(QStringLiteral("日期"), day);
    for (const QJsonValue& v : o.value(QStringLiteral("lines")).toArray()) {
        data::DocumentLine l;
        l.cells = v.toObject().toVariantMap();
        l.dindex = l.cells.value(QStringLiteral("Dindex")).toInt();
        if (l.cells.contains(QStringLiteral("效期")))
            l.cells.insert(QStringLiteral("效期"),
                           QDate::fromString(l.cells.value(QStringLiteral("效期")).toString(), Qt::ISODate));
        d.lines << l;
    }
    return d;
}

} // namespace

class tst_fCHyprk : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::SharedDataFile> m_file;
    std::unique_ptr<fCHyprk> m_w;
    std::optional<data::Document> m_handed;

    dao::Database& db() { return m_file->db(); }

    void freshFile()
    {
        m_w.reset();
        m_file = std::make_unique<test::SharedDataFile>();
        auto& d = db();
        d.execute(QStringLiteral("DELETE FROM \"库房资料\""));
        d.execute(QStringLiteral("INSERT INTO \"库房资料\"(\"编号\",\"名称\") VALUES('01','药库'),('02','门市')"));
        d.execute(QStringLiteral("INSERT INTO \"供货单位\"(\"编号\",\"名称\",\"联系人\",\"发生金额\") VALUES"
                                 "('G1','供货甲','赵',100),('G2','华北医药(50%)公司','钱',0),('G3','O''Neil药业','孙',0)"));
        d.execute(QStringLiteral("INSERT INTO \"药品名录\"(\"编号\",\"名称\",\"规格\",\"产地\",\"整量单位\",\"散量单位\",\"整散比\","
                                 "\"进价\",\"售价\",\"售价2\",\"零售价\",\"批准文号\",\"生产企业\",\"剂型\",\"无批号\") VALUES"
                                 "('2030011','阿莫西林胶囊','0.25g','石家庄','盒','粒',10,1.2,1.5,1.4,1.8,'国药准字H1','石药集团','胶囊剂',0),"
                                 "('3040022','创可贴','100片',NULL,'盒','片',100,0.05,0.08,NULL,NULL,NULL,NULL,NULL,1)"));
        auto& s = data::Shared();
        s.StoreRoomRs = d.openRecordset(QStringLiteral("库房资料"), dao::RecordsetType::Snapshot);
        s.SupplierRs = d.openRecordset(QStringLiteral("供货单位"), dao::RecordsetType::Table);
        s.DrugCatalogRs = d.openRecordset(QStringLiteral("药品名录"), dao::RecordsetType::Table);
        data::session().CurrentOperator = QStringLiteral("操作员");
        data::session().LoginDay = rt::Today();
    }

    void openWindow()
    {
        m_w = std::make_unique<fCHyprk>(db());
        m_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
    }

    ui::FlexGrid& grid() { return *m_w->mfG(); }

    // Enters a cell as a click would, also the one that is current already.
    void enter(int row, int col)
    {
        grid().setRow(row);
        grid().setCol(col);
        if (!m_w->lineGrid().visibleEditor())
            m_w->lineGrid().EnterCell();
    }

    void setHeader(const QJsonObject& h)
    {
        for (auto it = h.begin(); it != h.end(); ++it) {
            QWidget* w = m_w->control(it.key());
            QVERIFY2(w, qPrintable(it.key()));
            if (auto* e = qobject_cast<QLineEdit*>(w))
                e->setText(it.value().toString());
            else if (auto* c = qobject_cast<QComboBox*>(w))
                c->setEditText(it.value().toString());
            else if (auto* d = qobject_cast<QDateEdit*>(w))
                d->setDate(QDate::fromString(it.value().toString(), Qt::ISODate));
            widgets::SetControlTag(w, QStringLiteral("T")); // visited: the golden case is about values
        }
    }

    void checkAgainst(const data::Document& got, const QJsonObject& want)
    {
        QString why;
        const QJsonObject h = want.value(QStringLiteral("header")).toObject();
        for (auto it = h.begin(); it != h.end(); ++it)
            QVERIFY2(sameValue(got.header.value(it.key()), it.value(), &why), qPrintable(it.key() + QStringLiteral(": ") + why));
        const QJsonArray lines = want.value(QStringLiteral("lines")).toArray();
        QCOMPARE(got.lines.size(), lines.size());
        for (int i = 0; i < lines.size(); ++i) {
            const QJsonObject l = lines.at(i).toObject();
            QCOMPARE(got.lines.at(i).dindex, l.value(QStringLiteral("Dindex")).toInt());
            for (auto it = l.begin(); it != l.end(); ++it)
                QVERIFY2(sameValue(got.lines.at(i).value(it.key()), it.value(), &why),
                         qPrintable(QStringLiteral("line %1 %2: ").arg(i + 1).arg(it.key()) + why));
        }
    }

private slots:
    void initTestCase()
    {
        test::useScriptedBoxes();
        rt::SetTodayForTesting(QDate(2026, 3, 9));
        DocumentWindowBase::StoreObserver() = [this](const data::Document& d) { m_handed = d; };
    }
    void init()
    {
        shell::Options() = shell::OptionGlobals();
        shell::Options().ShowDocumentStatus = true;
        shell::Options().MinGridRows = 11;
        freshFile();
        m_handed.reset();
        test::clearAlerts();
    }
    void cleanup()
    {
        if (m_w)
            m_w->bEdit() = false; // let the window close at the end of a case
        m_w.reset();
        m_file.reset();
    }
    void cleanupTestCase()
    {
        DocumentWindowBase::StoreObserver() = nullptr;
        rt::ResetToday();
    }

    void golden_data()
    {
        QTest::addColumn<QString>("folder");
        for (const QString& c : QDir(fixtures()).entryList({QStringLiteral("window-*")}, QDir::Dirs))
            if (!c.startsWith(QStringLiteral("window-plan-")) && !c.startsWith(QStringLiteral("window-return-"))
                && !c.startsWith(QStringLiteral("window-stocktaking-"))
                && !c.startsWith(QStringLiteral("window-sale-")) && !c.startsWith(QStringLiteral("window-requisition-"))
                && !c.startsWith(QStringLiteral("window-loss-"))
                && !c.startsWith(QStringLiteral("window-transfer-"))) // other windows' cases
                QTest::newRow(qPrintable(c)) << c;
    }
    void golden()
    {
        QFETCH(QString, folder);
        const QString dir = fixtures() + QLatin1Char('/') + folder;
        const QJsonObject in = readJson(dir + QStringLiteral("/input.json"));
        const QJsonObject want = readJson(dir + QStringLiteral("/expected.json"));
        QVERIFY(!in.isEmpty() && !want.isEmpty());

        if (in.value(QStringLiteral("action")).toString() == QStringLiteral("edit")) {
            const data::StoreOutcome stored =
                data::SaveNewDocument(db(), documentOf(in.value(QStringLiteral("stored")).toObject()));
            QVERIFY2(stored.stored, qPrintable(stored.alerts.join(QLatin1Char('|'))));
            openWindow();
            // how the stored document shows: formatted cells, Null as ""
            const QJsonObject shownRows = in.value(QStringLiteral("shown")).toObject();
            for (auto r = shownRows.begin(); r != shownRows.end(); ++r) {
                const QJsonObject cells = r.value().toObject();
                for (auto c = cells.begin(); c != cells.end(); ++c)
                    QCOMPARE(grid().textMatrix(r.key().toInt(), c.key().toInt()), c.value().toString());
            }
            QTest::mouseClick(m_w->cmdEdit(), Qt::LeftButton);
            QCOMPARE(m_w->mode(), 2);
            for (const QJsonValue& t : in.value(QStringLiteral("typeOver")).toArray()) {
                const QJsonObject o = t.toObject();
                enter(o.value(QStringLiteral("row")).toInt(), o.value(QStringLiteral("col")).toInt());
                QLineEdit* ed = m_w->lineGrid().txtMoney();
                QVERIFY(ed->isVisible());
                ed->selectAll();
                QTest::keyClicks(ed, o.value(QStringLiteral("text")).toString());
            }
            setHeader(in.value(QStringLiteral("header")).toObject());
            QTest::mouseClick(m_w->cmdEdit(), Qt::LeftButton);
        } else {
            openWindow();
            QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
            QCOMPARE(m_w->mode(), 1);
            setHeader(in.value(QStringLiteral("header")).toObject());
            const QJsonObject rows = in.value(QStringLiteral("rows")).toObject();
            for (auto r = rows.begin(); r != rows.end(); ++r) {
                const QJsonArray cells = r.value().toArray();
                for (int c = 0; c < cells.size(); ++c)
                    grid().setTextMatrix(r.key().toInt(), c + 1, cells.at(c).toString());
            }
            m_w->CeckMoney();
            QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        }
        QVERIFY2(m_handed.has_value(), qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        checkAgainst(*m_handed, want);
        QVERIFY2(m_w->lastOutcome().stored, qPrintable(m_w->lastOutcome().alerts.join(QLatin1Char('|'))));
        QCOMPARE(m_w->mode(), 0);

        // what reached the file
        const QJsonObject fileWant = want.value(QStringLiteral("stored")).toObject();
        if (fileWant.contains(QStringLiteral("count")))
            QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"入库资料\"")).toInt(),
                     fileWant.value(QStringLiteral("count")).toInt());
        for (const QJsonValue& row : fileWant.value(QStringLiteral("入库资料")).toArray()) {
            const QJsonObject o = row.toObject();
            QCOMPARE(db().scalar(QStringLiteral("SELECT \"进价合计\" FROM \"入库资料\" WHERE \"单号\" = ?"),
                                 {o.value(QStringLiteral("单号")).toString()})
                         .toDouble(),
                     o.value(QStringLiteral("进价合计")).toDouble());
        }
    }

    // A stock-in typed through the window and saved: header, lines, batch stock, supplier
    // amount and counter in the data file; the window stays on the saved document.
    void stockInThroughTheStore()
    {
        openWindow();
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        QCOMPARE(m_w->txtDanHao()->text(), QStringLiteral("RK2603090"));
        m_w->cboKF()->setEditText(QStringLiteral("01"));
        m_w->cboGHS()->setEditText(QStringLiteral("供货甲"));
        enter(1, 1);
        QLineEdit* code = m_w->lineGrid().txtBianMa();
        QVERIFY(code->isVisible());
        QTest::keyClicks(code, QStringLiteral("2030011")); // the fill starts at the 4th character
        QCOMPARE(grid().textMatrix(1, 2), QStringLiteral("阿莫西林胶囊"));
        QCOMPARE(grid().textMatrix(1, 5), QStringLiteral("盒"));
        QCOMPARE(grid().textMatrix(1, 7), QStringLiteral("12.000"));
        grid().setCol(6);
        QTest::keyClicks(m_w->lineGrid().txtMoney(), QStringLiteral("3"));
        QCOMPARE(grid().textMatrix(1, 8), QStringLiteral("36.00"));
        QCOMPARE(m_w->lblRuKuSum()->text(), QStringLiteral("36.00"));
        grid().setCol(12);
        QTest::keyClicks(m_w->lineGrid().txtGuiGe(), QStringLiteral("K0508"));
        grid().setCol(13);
        QTest::keyClicks(m_w->lineGrid().txtGuiGe(), QStringLiteral("2027-06-30"));

        // three presses stop on the sign-off boxes, the fourth saves
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        QCOMPARE(m_w->txtYaoPingKaiJi()->text(), QStringLiteral("操作员"));
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        QCOMPARE(m_w->txtCangGuanYuan()->text(), QStringLiteral("操作员"));
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        QCOMPARE(m_w->mode(), 1);
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        QVERIFY2(m_w->lastOutcome().stored, qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        QCOMPARE(m_w->mode(), 0);
        QCOMPARE(m_w->rLines().size(), 1);

        auto& d = db();
        QCOMPARE(d.scalar(QStringLiteral("SELECT \"库房\" FROM \"入库资料\" WHERE \"单号\"='RK2603090'")).toString(),
                 QStringLiteral("01"));
        QCOMPARE(d.scalar(QStringLiteral("SELECT \"行数\" FROM \"入库资料\"")).toInt(), 1);
        QCOMPARE(d.scalar(QStringLiteral("SELECT \"数量\" FROM \"入库药品\"")).toDouble(), 3.0);
        QCOMPARE(d.scalar(QStringLiteral("SELECT \"数量\" FROM \"FCKC\" WHERE \"批号\"='K0508'")).toDouble(), 30.0);
        QCOMPARE(d.scalar(QStringLiteral("SELECT \"发生金额\" FROM \"供货单位\" WHERE \"名称\"='供货甲'")).toDouble(), 136.0);
        QCOMPARE(d.scalar(QStringLiteral("SELECT \"入库资料\" FROM \"AutoNum\"")).toInt(), 1);
        QCOMPARE(m_w->dataControl().recordset()->field(QStringLiteral("单号")).value().toString(),
                 QStringLiteral("RK2603090"));
        m_w->grab().save(qz::test::shotPath(QStringLiteral("fchyprk.png")));
    }

    // The save's question, shown for real and answered with one key: a new default cost for
    // the drug. The box takes its own keys (Alt+N is its 否(&N)), and the window stays on the
    // stored document: no new one is begun.
    void saveQuestionTakesItsOwnKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<double>("cost"); // the catalogue's 进价 afterwards
        QTest::newRow("Alt+N") << int(Qt::Key_N) << int(Qt::AltModifier) << 1.2;
        QTest::newRow("N") << int(Qt::Key_N) << 0 << 1.2;
        QTest::newRow("Esc") << int(Qt::Key_Escape) << 0 << 1.2;
        QTest::newRow("Alt+Y") << int(Qt::Key_Y) << int(Qt::AltModifier) << 1.3;
        QTest::newRow("Y") << int(Qt::Key_Y) << 0 << 1.3;
        QTest::newRow("Enter: 是 the default") << int(Qt::Key_Return) << 0 << 1.3;
    }
    void saveQuestionTakesItsOwnKeys()
    {
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(double, cost);
        openWindow();
        m_w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        m_w->cboKF()->setEditText(QStringLiteral("01"));
        m_w->cboGHS()->setEditText(QStringLiteral("供货甲"));
        enter(1, 1);
        QTest::keyClicks(m_w->lineGrid().txtBianMa(), QStringLiteral("2030011"));
        grid().setCol(6);
        QTest::keyClicks(m_w->lineGrid().txtMoney(), QStringLiteral("3"));
        grid().setCol(7);
        m_w->lineGrid().txtMoney()->selectAll();
        QTest::keyClicks(m_w->lineGrid().txtMoney(), QStringLiteral("13")); // 1.30 a 粒, not 1.20
        grid().setCol(12);
        QTest::keyClicks(m_w->lineGrid().txtGuiGe(), QStringLiteral("K0508"));
        grid().setCol(13);
        QTest::keyClicks(m_w->lineGrid().txtGuiGe(), QStringLiteral("2027-06-30"));
        for (int press = 0; press < 3; ++press) // the sign-off boxes
            QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        QCOMPARE(m_w->mode(), 1);
        {
            test::KeyForRealBox answer(
                QStringLiteral("入库进价已改变，是否更改药品'阿莫西林胶囊'的缺省入库参考进价为每粒1.3元?"), key,
                Qt::KeyboardModifiers(mods));
            QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
            QVERIFY(answer.shown());
            QVERIFY(answer.closedByTheKey());
        }
        QVERIFY2(m_w->lastOutcome().stored, qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        QCOMPARE(m_w->mode(), 0);
        QCOMPARE(m_w->txtDanHao()->text(), QStringLiteral("RK2603090"));
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"入库资料\"")).toInt(), 1);
        QCOMPARE(db().scalar(QStringLiteral("SELECT \"进价\" FROM \"药品名录\" WHERE \"编号\" = '2030011'")).toDouble(), cost);
    }

    // Whether a receipt's cost is a new default cost is asked of the price itself, not of its
    // first eight decimals: a default cut to 0.01395833 a 片 (a 盒 at 0.33499992) is offered to
    // be put right by a receipt at 0.335 a 盒, and Yes keeps the cost whole; the catalogue's own
    // price, divided or shared out, asks nothing.
    void defaultCostAskedOfTheWholePrice_data()
    {
        QTest::addColumn<double>("preset"); // the catalogue's 进价 a 片
        QTest::addColumn<QString>("typed"); // a 盒's cost typed over the fill; empty: as filled
        QTest::addColumn<double>("stored"); // the 进价 a 片 after the save; the preset: not asked
        QTest::newRow("a default cut to eight decimals, 0.335 typed") << 0.01395833 << "0.335" << 0.0139583333333333;
        QTest::newRow("as filled") << 0.0139583333333333 << "" << 0.0139583333333333;
        QTest::newRow("0.335 typed, the default shared out") << 0.0139583333333334 << "0.335" << 0.0139583333333334;
        QTest::newRow("0.34 typed") << 0.0139583333333334 << "0.34" << 0.0141666666666667;
    }
    void defaultCostAskedOfTheWholePrice()
    {
        QFETCH(double, preset);
        QFETCH(QString, typed);
        QFETCH(double, stored);
        db().execute(QStringLiteral("INSERT INTO \"药品名录\"(\"编号\",\"名称\",\"规格\",\"整量单位\",\"散量单位\",\"整散比\",\"进价\",\"售价\",\"无批号\")"
                                    " VALUES('2030077','头孢散片','0.1g','盒','片',24,?,0.02,0)"),
                     {preset});
        openWindow();
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        m_w->cboKF()->setEditText(QStringLiteral("01"));
        m_w->cboGHS()->setEditText(QStringLiteral("供货甲"));
        enter(1, fCHyprk::ColCode);
        QTest::keyClicks(m_w->lineGrid().txtBianMa(), QStringLiteral("2030077"));
        QCOMPARE(grid().textMatrix(1, fCHyprk::ColUnit), QStringLiteral("盒"));
        QCOMPARE(grid().textMatrix(1, fCHyprk::ColSale), QStringLiteral("0.480"));
        enter(1, fCHyprk::ColQty);
        QTest::keyClicks(m_w->lineGrid().txtMoney(), QStringLiteral("2"));
        if (!typed.isEmpty()) {
            enter(1, fCHyprk::ColCost);
            m_w->lineGrid().txtMoney()->selectAll();
            QTest::keyClicks(m_w->lineGrid().txtMoney(), typed);
        }
        enter(1, fCHyprk::ColBatch);
        QTest::keyClicks(m_w->lineGrid().txtGuiGe(), QStringLiteral("P9"));
        enter(1, fCHyprk::ColExpiry);
        QTest::keyClicks(m_w->lineGrid().txtGuiGe(), QStringLiteral("2027-06-30"));
        for (int press = 0; press < 3; ++press) // the sign-off boxes
            QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        const bool asked = stored != preset;
        {
            ui::MessageBoxScript script;
            if (asked)
                script.answer(ui::Answer::Yes);
            QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
            QCOMPARE(script.shown().size(), asked ? 1 : 0);
            if (asked)
                QCOMPARE(script.shown().at(0).text, QStringLiteral("入库进价已改变，是否更改药品'头孢散片'的缺省入库参考进价为每片")
                                                        + rt::PriceWords(stored) + QStringLiteral("元?"));
        }
        QVERIFY2(m_w->lastOutcome().stored, qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        QCOMPARE(db().scalar(QStringLiteral("SELECT \"进价\" FROM \"药品名录\" WHERE \"编号\" = '2030077'")).toDouble(), stored);
    }

    // The line fill: units and whole-unit prices only into empty cells, the amount as plain
    // text; an unknown code clears the row but its number.
    void lineFill()
    {
        openWindow();
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        grid().setTextMatrix(1, 6, QStringLiteral("5"));
        grid().setRow(1);
        QVERIFY(m_w->FindYaoPingZiLiao(QStringLiteral("编号"), QStringLiteral("2030011")));
        QCOMPARE(grid().textMatrix(1, 7), QStringLiteral("12.000"));
        QCOMPARE(grid().textMatrix(1, 8), QStringLiteral("60.00")); // the amount to the cent, as it is stored
        QCOMPARE(grid().textMatrix(1, 11), QStringLiteral("18.000"));
        QCOMPARE(m_w->lineGrid().cboDanWei()->count(), 2);

        grid().setRow(2);
        grid().setTextMatrix(2, 5, QStringLiteral("片"));
        grid().setTextMatrix(2, 6, QStringLiteral("5"));
        grid().setTextMatrix(2, 7, QStringLiteral("0.100"));
        QVERIFY(m_w->FindYaoPingZiLiao(QStringLiteral("名称"), QStringLiteral("创可贴")));
        QCOMPARE(grid().textMatrix(2, 5), QStringLiteral("片"));
        QCOMPARE(grid().textMatrix(2, 7), QStringLiteral("0.100"));
        QCOMPARE(grid().textMatrix(2, 8), QStringLiteral("0.50"));
        QVERIFY(grid().textMatrix(2, 4).isEmpty()); // Null 产地 leaves the cell

        QVERIFY(!m_w->FindYaoPingZiLiao(QStringLiteral("编号"), QStringLiteral("2030011' OR '1'='1")));
        QCOMPARE(grid().textMatrix(2, 1), QString());
        QCOMPARE(grid().textMatrix(2, 0), QStringLiteral("2"));
    }

    // Key walks of the editors, as a table: editor column, key, caret at end, → cell.
    void keyWalk_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("toRow");
        QTest::addColumn<int>("toCol");
        QTest::newRow("code Left row 1 dropped") << 1 << 1 << int(Qt::Key_Left) << 1 << 1;
        QTest::newRow("code Left row 2 → 17 above") << 2 << 1 << int(Qt::Key_Left) << 1 << 17;
        QTest::newRow("code Right → 3") << 1 << 1 << int(Qt::Key_Right) << 1 << 3;
        QTest::newRow("name Left → 1") << 1 << 2 << int(Qt::Key_Left) << 1 << 1;
        QTest::newRow("规格 Right → unit") << 1 << 3 << int(Qt::Key_Right) << 1 << 5;
        QTest::newRow("unit Left → 3") << 1 << 5 << int(Qt::Key_Left) << 1 << 3;
        QTest::newRow("unit Right → 6") << 1 << 5 << int(Qt::Key_Right) << 1 << 6;
        QTest::newRow("cost Right skips amount") << 1 << 7 << int(Qt::Key_Right) << 1 << 9;
        QTest::newRow("sale Left skips amount") << 1 << 9 << int(Qt::Key_Left) << 1 << 7;
        QTest::newRow("retail Right → batch") << 1 << 11 << int(Qt::Key_Right) << 1 << 12;
        QTest::newRow("maker Right skips form") << 1 << 15 << int(Qt::Key_Right) << 1 << 17;
        QTest::newRow("packing Left skips form") << 1 << 17 << int(Qt::Key_Left) << 1 << 15;
        QTest::newRow("packing Right → next row") << 1 << 17 << int(Qt::Key_Right) << 2 << 1;
        QTest::newRow("number Down last row adds") << 10 << 6 << int(Qt::Key_Down) << 11 << 6;
        QTest::newRow("number Up row 1 stays") << 1 << 6 << int(Qt::Key_Up) << 1 << 6;
        QTest::newRow("expiry not a date holds") << 1 << 13 << int(Qt::Key_Right) << 1 << 13;
    }
    void keyWalk()
    {
        QFETCH(int, row);
        QFETCH(int, col);
        QFETCH(int, key);
        QFETCH(int, toRow);
        QFETCH(int, toCol);
        openWindow();
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        enter(row, col);
        QWidget* ed = m_w->lineGrid().visibleEditor();
        QVERIFY(ed);
        if (auto* le = qobject_cast<QLineEdit*>(ed))
            le->end(false);
        QTest::keyClick(ed, Qt::Key(key));
        QCOMPARE(grid().row(), toRow);
        QCOMPARE(grid().col(), toCol);
        if (toRow == 11)
            QCOMPARE(grid().textMatrix(11, 0), QStringLiteral("11"));
    }

    // Caret rule: Left inside a text moves the caret, not the cell.
    void caretKeepsTheCell()
    {
        openWindow();
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        grid().setRow(1);
        grid().setCol(12);
        QLineEdit* ed = m_w->lineGrid().txtGuiGe();
        grid().setTextMatrix(1, 1, QStringLiteral("2030011"));
        QTest::keyClicks(ed, QStringLiteral("AB"));
        QTest::keyClick(ed, Qt::Key_Left);
        QCOMPARE(grid().col(), 12);
        QCOMPARE(ed->cursorPosition(), 1);
        QTest::keyClick(ed, Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(grid().col(), 11);
    }

    // The coefficient: bounds refused with the alert, "abc" asks again, 0.15 on 10 gives
    // 11.500 and the amount follows; only while entering.
    void priceCoefficient()
    {
        openWindow();
        QVERIFY(!m_w->cmdJiaGe()->isEnabled());
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        QVERIFY(m_w->cmdJiaGe()->isEnabled());
        grid().setTextMatrix(1, 1, QStringLiteral("2030011"));
        grid().setTextMatrix(1, 6, QStringLiteral("3"));
        grid().setTextMatrix(1, 7, QStringLiteral("10"));
        grid().setTextMatrix(2, 7, QStringLiteral("0"));
        {
            ui::MessageBoxScript script;
            script.answer(ui::Answer::Yes)
                .answerInput(QStringLiteral("1.01"))
                .answerInput(QStringLiteral("abc"))
                .answerInput(QStringLiteral("0.15"));
            m_w->OnJiaGe();
            QCOMPARE(script.pending(), 0);
        }
        QVERIFY(test::alertTexts().contains(QStringLiteral("价格系数太高或太小，更改价格没意义！")));
        QCOMPARE(grid().textMatrix(1, 7), QStringLiteral("11.500"));
        QCOMPARE(grid().textMatrix(1, 8), QStringLiteral("34.50")); // the amount to the cent
        QCOMPARE(grid().textMatrix(2, 7), QStringLiteral("0"));
        QCOMPARE(m_w->lblRuKuSum()->text(), QStringLiteral("34.50"));
        {
            ui::MessageBoxScript script;
            script.answer(ui::Answer::No).answerInput(QString());
            m_w->OnJiaGe(); // an empty answer changes nothing
        }
        QCOMPARE(grid().textMatrix(1, 7), QStringLiteral("11.500"));
    }

    // 价格 on the 进价 or the 售价 of whole and loose lines at pack ratios 1, 24 and 1,000: a
    // whole unit's price goes to three decimals; a loose 进价 is its whole unit's scaled so and
    // divided by 整散比, as a line in the whole unit keys the batch (0.0012346 a 片 up 15 % is
    // 1.42 a 件, 0.00142 a 片); a loose 售价 keeps its digits, as one typed would (0.00141979,
    // not 0.001). The stored lines, the rows they made and the total are the grid's.
    void jiaGeLooseLines_data()
    {
        QTest::addColumn<bool>("cost"); // 进价 (是), else 售价 (否)
        QTest::addColumn<QString>("coefficient");
        QTest::addColumn<QStringList>("prices"); // line by line, as the lines start below
        QTest::newRow("进价 up 15%") << true << QStringLiteral("0.15")
                                   << QStringList{"11.644", "0.385", "0.0160416666666667", "1.42", "0.00142"};
        QTest::newRow("进价 down 5%") << true << QStringLiteral("-0.05")
                                    << QStringList{"9.619", "0.318", "0.01325", "1.173", "0.001173"};
        QTest::newRow("售价 up 15%") << false << QStringLiteral("0.15")
                                   << QStringList{"11.644", "0.385", "0.016052045", "1.42", "0.00141979"};
        QTest::newRow("售价 down 5%") << false << QStringLiteral("-0.05")
                                    << QStringList{"9.619", "0.318", "0.013260385", "1.173", "0.00117287"};
    }
    void jiaGeLooseLines()
    {
        QFETCH(bool, cost);
        QFETCH(QString, coefficient);
        QFETCH(QStringList, prices);
        db().execute(QStringLiteral("INSERT INTO \"药品名录\"(\"编号\",\"名称\",\"规格\",\"整量单位\",\"散量单位\",\"整散比\",\"无批号\") "
                                    "VALUES('5000001','葡萄糖','250ml','瓶','瓶',1,0),('5000024','维生素片','0.1g','盒','片',24,0),"
                                    "('5001000','甘草片','0.1g','件','片',1000,0)"));
        data::Shared().DrugCatalogRs = db().openRecordset(QStringLiteral("药品名录"), dao::RecordsetType::Table);
        struct Line {
            const char* code;
            const char* unit;
            const char* price; // 进价 and 售价 alike
        };
        const Line lines[] = {{"5000001", "瓶", "10.125"},
                              {"5000024", "盒", "0.335"},
                              {"5000024", "片", "0.0139583"},
                              {"5001000", "件", "1.2346"},
                              {"5001000", "片", "0.0012346"}};
        const int col = cost ? int(fCHyprk::ColCost) : int(fCHyprk::ColSale);
        openWindow();
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        m_w->cboKF()->setEditText(QStringLiteral("01"));
        m_w->cboGHS()->setEditText(QStringLiteral("供货甲"));
        int r = 0;
        for (const Line& l : lines) {
            grid().setRow(++r);
            grid().setTextMatrix(r, fCHyprk::ColUnit, QString::fromUtf8(l.unit));
            grid().setTextMatrix(r, fCHyprk::ColQty, QStringLiteral("10"));
            grid().setTextMatrix(r, fCHyprk::ColCost, QString::fromLatin1(l.price));
            grid().setTextMatrix(r, fCHyprk::ColSale, QString::fromLatin1(l.price));
            grid().setTextMatrix(r, fCHyprk::ColBatch, QStringLiteral("B%1").arg(r));
            grid().setTextMatrix(r, fCHyprk::ColExpiry, QStringLiteral("2027-06-30"));
            QVERIFY(m_w->FindYaoPingZiLiao(QStringLiteral("编号"), QString::fromLatin1(l.code)));
        }
        // On to the empty line below, as the clerk's walk goes: the code box the grid put on the
        // last line holds nothing typed, and leaving it for 价格 would look that nothing up.
        grid().setRow(r + 1);
        m_w->CeckMoney();
        {
            ui::MessageBoxScript script;
            script.answer(cost ? ui::Answer::Yes : ui::Answer::No).answerInput(coefficient);
            QTest::mouseClick(m_w->cmdJiaGe(), Qt::LeftButton);
            QCOMPARE(script.pending(), 0);
        }
        // What each cell holds (the price behind its text where it shows a shorter one).
        QStringList held;
        QList<double> amounts;
        for (int i = 1; i <= r; ++i) {
            held << rt::NumberText(m_w->lineGrid().CellValue(i, col, true).toDouble());
            amounts << m_w->lineGrid().CellValue(i, fCHyprk::ColAmount, true).toDouble();
        }
        QCOMPARE(held, prices);
        const double shownTotal = numberOf(m_w->lblRuKuSum()->text());
        ui::MessageBoxScript questions; // the offers of new default prices take their defaults
        for (int press = 0; press < 5 && m_w->mode() != 0; ++press)
            QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        QVERIFY2(m_w->lastOutcome().stored, qPrintable(test::alertTexts().join(QLatin1Char('|'))));

        QList<QVariantList> stored;
        db().forEachRow(QStringLiteral("SELECT \"编号\", \"单位\", \"进价\", \"售价\", \"进价合计\", \"批号\" FROM \"入库药品\" "
                                       "ORDER BY \"Dindex\""),
                        {}, [&](const QVariantList& row) {
                            stored << row;
                            return true;
                        });
        QCOMPARE(stored.size(), r);
        const QHash<QString, double> ratios{{QStringLiteral("5000001"), 1}, {QStringLiteral("5000024"), 24}, {QStringLiteral("5001000"), 1000}};
        double sum = 0;
        for (int i = 0; i < r; ++i) {
            const QVariantList& row = stored.at(i);
            QCOMPARE(row.at(cost ? 2 : 3).toDouble(), prices.at(i).toDouble());
            QCOMPARE(row.at(4).toDouble(), amounts.at(i));
            sum += row.at(4).toDouble();
            // The row the line made holds its 数量 in 片 under the key of its 进价 per 片.
            const double perUnit = row.at(1).toString() == QStringLiteral("片") ? 1 : ratios.value(row.at(0).toString());
            const QString key = data::StockBatchKey(QStringLiteral("01"), row.at(0).toString(), row.at(5).toString(),
                                                    row.at(2).toDouble() / perUnit);
            QCOMPARE(db().scalar(QStringLiteral("SELECT \"数量\" FROM \"FCKC\" WHERE \"Index\" = ?"), {key}).toDouble(), 10 * perUnit);
        }
        const double total = db().scalar(QStringLiteral("SELECT \"进价合计\" FROM \"入库资料\"")).toDouble();
        QCOMPARE(total, shownTotal);
        QCOMPARE(rt::Format(total, QStringLiteral("0.00")), rt::Format(sum, QStringLiteral("0.00")));
    }

    // One batch received in both units, 10 盒 at its cost and 23 片 at the share of it the picker
    // offers, stays on one row when 价格 (Alt+J) scales the costs: the 片's cost is the 盒's
    // scaled cost divided by 整散比, as the 盒 line keys the row, not the share scaled with every
    // digit (at 24 a 盒, 12.31 up 33.3 %: 16.409 / 24 = 0.683708333333333, not 0.683717916666668).
    void jiaGeKeepsOneBatchOnOneRow_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("cost");         // a 盒's
        QTest::addColumn<QString>("coefficient"); // empty: no 价格
        for (double ratio : {7.0, 24.0, 1000.0})
            for (double cost : {12.31, 10.0, 5.80})
                for (const char* k : {"", "0.1", "-0.05", "0.333"})
                    QTest::addRow("%g a 盒 at %.2f, %s", ratio, cost, *k ? k : "no 价格") << ratio << cost << QString::fromLatin1(k);
    }
    void jiaGeKeepsOneBatchOnOneRow()
    {
        QFETCH(double, ratio);
        QFETCH(double, cost);
        QFETCH(QString, coefficient);
        const QString code = QStringLiteral("5100001");
        const double loose = rt::NumberText(cost / ratio).toDouble(); // as a receipt of 盒 at that cost left it
        db().execute(QStringLiteral("INSERT INTO \"药品名录\"(\"编号\",\"名称\",\"规格\",\"整量单位\",\"散量单位\",\"整散比\",\"进价\","
                                    "\"售价\",\"售价2\",\"零售价\",\"无批号\") VALUES(?,'维生素片','0.1g','盒','片',?,?,?,?,?,0)"),
                     {code, ratio, loose, loose * 2, loose * 2, loose * 3});
        data::Shared().DrugCatalogRs = db().openRecordset(QStringLiteral("药品名录"), dao::RecordsetType::Table);
        openWindow();
        m_w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        m_w->cboKF()->setEditText(QStringLiteral("01"));
        m_w->cboGHS()->setEditText(QStringLiteral("供货甲"));
        // Typed as a clerk types them: the 盒 line at the cost the code's fill offers, the 片 line
        // at the share of it the picker offers.
        for (int r = 1; r <= 2; ++r) {
            enter(r, fCHyprk::ColCode);
            QTest::keyClicks(m_w->lineGrid().txtBianMa(), code);
            QCOMPARE(grid().textMatrix(r, fCHyprk::ColUnit), QStringLiteral("盒"));
            if (r == 2) {
                enter(r, fCHyprk::ColUnit);
                QTest::keyClick(m_w->lineGrid().cboDanWei(), Qt::Key_Down);
                enter(r, fCHyprk::ColCost);
                m_w->lineGrid().txtMoney()->selectAll();
                QTest::keyClicks(m_w->lineGrid().txtMoney(), rt::FullPriceText(loose, 3));
            }
            enter(r, fCHyprk::ColQty);
            QTest::keyClicks(m_w->lineGrid().txtMoney(), r == 1 ? QStringLiteral("10") : QStringLiteral("23"));
            enter(r, fCHyprk::ColBatch);
            QTest::keyClicks(m_w->lineGrid().txtGuiGe(), QStringLiteral("K1"));
            enter(r, fCHyprk::ColExpiry);
            QTest::keyClicks(m_w->lineGrid().txtGuiGe(), QStringLiteral("2027-06-30"));
        }
        QCOMPARE(grid().textMatrix(2, fCHyprk::ColUnit), QStringLiteral("片"));
        QCOMPARE(rt::NumberText(m_w->lineGrid().CellValue(1, fCHyprk::ColCost, true).toDouble()), rt::NumberText(cost));
        QVERIFY2(test::alertTexts().isEmpty(), qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        if (!coefficient.isEmpty()) {
            ui::MessageBoxScript script;
            script.answer(ui::Answer::Yes).answerInput(coefficient);
            QWidget* at = QApplication::focusWidget();
            QVERIFY(at && m_w->isAncestorOf(at));
            QTest::keyClick(at, Qt::Key_J, Qt::AltModifier);
            QCOMPARE(script.pending(), 0);
        }
        ui::MessageBoxScript questions; // the offers of new default prices take their defaults
        for (int press = 0; press < 5 && m_w->mode() != 0; ++press)
            QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        QVERIFY2(m_w->lastOutcome().stored, qPrintable(test::alertTexts().join(QLatin1Char('|'))));

        QList<double> rows;
        db().forEachRow(QStringLiteral("SELECT \"进价\" FROM \"FCKC\" WHERE \"编号\" = ?"), {code}, [&](const QVariantList& row) {
            rows << row.at(0).toDouble();
            return true;
        });
        QStringList shown;
        for (double p : rows)
            shown << rt::NumberText(p);
        QVERIFY2(rows.size() == 1, qPrintable(shown.join(QStringLiteral(", "))));
        QCOMPARE(db().scalar(QStringLiteral("SELECT \"数量\" FROM \"FCKC\" WHERE \"编号\" = ?"), {code}).toDouble(), 10 * ratio + 23);
        // The row's cost is the 盒 line's divided: a 盒 of it is what that line stored.
        const double boxCost = db().scalar(QStringLiteral("SELECT \"进价\" FROM \"入库药品\" WHERE \"单位\" = '盒'")).toDouble();
        QCOMPARE(rt::NumberText(data::WholeUnitPrice(rows.first(), ratio)), rt::NumberText(boxCost));
    }

    // The offer of a new preset price names the price per loose unit as the clerk reads it: no
    // trailing zeros (3, 0.5, 11.2), at most eight decimals, never in exponent form.
    void presetPriceOfferNamesThePrice_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("cost"); // typed in the line's unit
        QTest::addColumn<QString>("sale");
        QTest::addColumn<QStringList>("named"); // 进价's, then 售价's
        QTest::newRow("粒 at 3, 售价 0.5") << "2030011" << "粒" << "3" << "0.5" << QStringList{"每粒3元", "每粒0.5元"};
        QTest::newRow("盒 of 10 at 112") << "2030011" << "盒" << "112" << "5" << QStringList{"每粒11.2元", "每粒0.5元"};
        QTest::newRow("盒 of 100, eight decimals") << "3040022" << "盒" << "1.23456789" << "0.00123"
                                                  << QStringList{"每片0.01234568元", "每片0.0000123元"};
    }
    void presetPriceOfferNamesThePrice()
    {
        QFETCH(QString, code);
        QFETCH(QString, unit);
        QFETCH(QString, cost);
        QFETCH(QString, sale);
        QFETCH(QStringList, named);
        openWindow();
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        m_w->cboKF()->setEditText(QStringLiteral("01"));
        m_w->cboGHS()->setEditText(QStringLiteral("供货甲"));
        grid().setRow(1);
        grid().setTextMatrix(1, fCHyprk::ColUnit, unit);
        grid().setTextMatrix(1, fCHyprk::ColQty, QStringLiteral("2"));
        grid().setTextMatrix(1, fCHyprk::ColCost, cost);
        grid().setTextMatrix(1, fCHyprk::ColSale, sale);
        grid().setTextMatrix(1, fCHyprk::ColBatch, QStringLiteral("P1"));
        grid().setTextMatrix(1, fCHyprk::ColExpiry, QStringLiteral("2027-06-30"));
        QVERIFY(m_w->FindYaoPingZiLiao(QStringLiteral("编号"), code));
        m_w->CeckMoney();
        ui::MessageBoxScript script;
        script.answer(ui::Answer::No).answer(ui::Answer::No);
        for (int press = 0; press < 5 && m_w->mode() != 0; ++press)
            QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        QVERIFY2(m_w->lastOutcome().stored, qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        const QString name = code == QStringLiteral("2030011") ? QStringLiteral("阿莫西林胶囊") : QStringLiteral("创可贴");
        QStringList shown;
        for (const auto& box : script.shown())
            shown << box.text;
        QCOMPARE(shown, (QStringList{QStringLiteral("入库进价已改变，是否更改药品'") + name + QStringLiteral("'的缺省入库参考进价为")
                                         + named.at(0) + QStringLiteral("?"),
                                     QStringLiteral("预设销售出库价格已改变，是否更改药品'") + name + QStringLiteral("'的缺省销售参考价为")
                                         + named.at(1) + QStringLiteral("?")}));
    }

    // One batch received twice at one price is one row: 1 盒 at the 10.00 the picker offers,
    // then a 盒's worth of 片 at the cost the picker offers per 片. That is the catalogue's own
    // cost to its last digit (0.416666666666667 at 24, 1.42857142857143 at 7), as the first
    // receipt keyed its row, not the eight decimals a price shows (0.41666667).
    void pickerReceiptsKeepOneRow_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::newRow("24 a 盒") << 24.0;
        QTest::newRow("7 a 盒") << 7.0;
    }
    void pickerReceiptsKeepOneRow()
    {
        QFETCH(double, ratio);
        const QString code = QStringLiteral("5000010");
        const double loose = rt::NumberText(10 / ratio).toDouble(); // as a receipt of 10.00 a 盒 left it
        db().execute(QStringLiteral("INSERT INTO \"药品名录\"(\"编号\",\"名称\",\"规格\",\"整量单位\",\"散量单位\",\"整散比\",\"进价\","
                                    "\"售价\",\"售价2\",\"零售价\",\"无批号\") VALUES(?,'维生素片','0.1g','盒','片',?,?,?,?,?,0)"),
                     {code, ratio, loose, rt::NumberText(20 / ratio).toDouble(), rt::NumberText(20 / ratio).toDouble(),
                      rt::NumberText(30 / ratio).toDouble()});
        data::Shared().DrugCatalogRs = db().openRecordset(QStringLiteral("药品名录"), dao::RecordsetType::Table);
        openWindow();
        m_w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
        for (const bool inPieces : {false, true}) {
            const QString quantity = inPieces ? rt::NumberText(ratio) : QStringLiteral("1");
            QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
            m_w->cboKF()->setEditText(QStringLiteral("01"));
            m_w->cboGHS()->setEditText(QStringLiteral("供货甲"));
            enter(1, 1);
            QTest::keyClick(m_w->lineGrid().txtBianMa(), Qt::Key_Plus);
            QPointer<fAddToGrdrk> picker = fAddToGrdrk::instance(false);
            QVERIFY(picker && picker->isVisible());
            picker->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(picker));
            picker->txtEnter->setFocus();
            QTest::keyClicks(picker->txtEnter, code);
            QTest::keyClick(picker->txtEnter, Qt::Key_Return); // the search, then the unit
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(picker->cboDanWei));
            if (inPieces)
                QTest::keyClick(picker->cboDanWei, Qt::Key_Down);
            // Enter on every stop, with the quantity and the batch typed where the walk holds.
            for (int i = 0; i < 20 && grid().textMatrix(1, fCHyprk::ColCode).isEmpty(); ++i) {
                QWidget* at = QApplication::focusWidget();
                QVERIFY(at && picker->isAncestorOf(at));
                if (at == picker->txtNum && picker->txtNum->text().isEmpty())
                    QTest::keyClicks(at, quantity);
                if (at == picker->txtPiHao && picker->txtPiHao->text().trimmed().isEmpty())
                    QTest::keyClicks(at, QStringLiteral("K1"));
                QTest::keyClick(at, Qt::Key_Return);
            }
            QCOMPARE(grid().textMatrix(1, fCHyprk::ColUnit), inPieces ? QStringLiteral("片") : QStringLiteral("盒"));
            QCOMPARE(rt::NumberText(m_w->lineGrid().CellValue(1, fCHyprk::ColCost, true).toDouble()),
                     rt::NumberText(inPieces ? loose : 10.0));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QTRY_VERIFY(!picker); // closed, and so unloaded
            ui::MessageBoxScript questions; // no offer of a new default price is looked for
            for (int press = 0; press < 5 && m_w->mode() != 0; ++press)
                QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
            QVERIFY2(m_w->lastOutcome().stored, qPrintable(test::alertTexts().join(QLatin1Char('|'))));
            QVERIFY(questions.shown().isEmpty());
        }
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"FCKC\" WHERE \"编号\" = ?"), {code}).toInt(), 1);
        QCOMPARE(db().scalar(QStringLiteral("SELECT \"数量\" FROM \"FCKC\" WHERE \"Index\" = ?"),
                             {data::StockBatchKey(QStringLiteral("01"), code, QStringLiteral("K1"), loose)})
                     .toDouble(),
                 2 * ratio);
    }

    // Opened as the menu opens it, the window leaves the keyboard on 新增: Enter starts a
    // document and the next Enter walks to the first empty box: Enter on a focused button
    // presses it, as a clerk expects of a window without a dialog's default button.
    void enterFromOpening()
    {
        m_w = std::make_unique<fCHyprk>(db());
        DocumentWindowBase::ShowInWorkArea(m_w.get());
        QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(m_w->cmdNew()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(m_w->mode(), 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(m_w->cboKF()));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("01"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(m_w->cboGHS()));
    }

    // The grid menu from the keyboard: the menu key and Shift+F10 pop it up under the cell the
    // keyboard is in, and the arrows and Enter choose from it without the mouse. A menu up is
    // no leaving of the document: nothing asks the clerk to finish it first (where the window
    // system gives the menu the keyboard, that question came up and shut the menu).
    void gridMenuFromTheKeyboard()
    {
        ui::MessageBoxScript boxes;
        m_w = std::make_unique<fCHyprk>(db());
        DocumentWindowBase::ShowInWorkArea(m_w.get());
        QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // 新增
        QCOMPARE(m_w->mode(), 1);
        grid().setTextMatrix(1, 1, QStringLiteral("2030011"));
        grid().setTextMatrix(2, 1, QStringLiteral("2030012"));
        const QRect cell = grid().cellRect(1, 2);
        QTest::mouseClick(grid().view()->viewport(), Qt::LeftButton, {},
                          grid().view()->viewport()->mapFrom(&grid(), cell.center()));
        QVERIFY(QApplication::focusWidget() != m_w->cmdNew());
        QMenu* menu = shell::fmenu::instance().mnuCGJH;
        // Answers the menu once it is up, where it came up.
        auto answer = [](QList<Qt::Key> keys, QPoint* at) {
            return [keys, at](QWidget* up) {
                *at = up->pos();
                for (Qt::Key k : keys)
                    QTest::keyClick(up, k);
            };
        };
        const QPoint under = grid().mapToGlobal(cell.bottomLeft());
        for (const QKeyCombination key : {QKeyCombination(Qt::Key_Menu), QKeyCombination(Qt::ShiftModifier, Qt::Key_F10)}) {
            QPoint at(-1000, -1000);
            test::WhenUp whenUp(menu, answer({Qt::Key_Escape}, &at));
            QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
            QTRY_VERIFY_WITH_TIMEOUT(whenUp.done(), 30000);
            QVERIFY2((at - under).manhattanLength() < 40,
                     qPrintable(QStringLiteral("%1,%2 vs %3,%4").arg(at.x()).arg(at.y()).arg(under.x()).arg(under.y())));
            QTRY_VERIFY(!menu->isVisible());
            // The next key is the clerk's once the keyboard is back in the cell it left.
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == m_w.get() && QApplication::focusWidget()
                                         && m_w->isAncestorOf(QApplication::focusWidget()), 30000);
            QVERIFY2(QApplication::focusWidget()->objectName() == QStringLiteral("txtMingCheng"),
                     qPrintable(QApplication::focusWidget()->objectName()));
        }
        // The window system's own keyboard menu event (the menu key under X) lands on the focus
        // too; the first item is 移除第1行 (it has no letter while it names the row).
        QPoint at;
        test::WhenUp whenUp(menu, answer({Qt::Key_Down, Qt::Key_Return}, &at));
        QContextMenuEvent fromKeys(QContextMenuEvent::Keyboard, QPoint(2, 2), QPoint(2, 2));
        QApplication::sendEvent(QApplication::focusWidget(), &fromKeys);
        QTRY_VERIFY_WITH_TIMEOUT(whenUp.done(), 30000);
        QTRY_VERIFY(!menu->isVisible());
        QCOMPARE(grid().textMatrix(1, 1), QStringLiteral("2030012"));
        QVERIFY2(boxes.shown().isEmpty(), qPrintable(boxes.shown().value(0).text));
    }

    // The supplier typed by its code: one the box lists, one added while the window was open
    // (the box's list was filled when it opened, the file has it), and one nobody has, which is
    // said in words that name what was looked for.
    void supplierTypedByCode_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("addedAfterOpening");
        QTest::addColumn<QString>("stored"); // empty: not saved
        QTest::newRow("listed") << QStringLiteral("G1") << false << QStringLiteral("供货甲");
        QTest::newRow("added while open") << QStringLiteral("102") << true << QStringLiteral("供货乙");
        QTest::newRow("nobody's") << QStringLiteral("999") << true << QString();
    }
    void supplierTypedByCode()
    {
        QFETCH(QString, typed);
        QFETCH(bool, addedAfterOpening);
        QFETCH(QString, stored);
        openWindow();
        if (addedAfterOpening)
            db().execute(QStringLiteral("INSERT INTO \"供货单位\"(\"编号\",\"名称\") VALUES('102','供货乙')"));
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        m_w->cboKF()->setEditText(QStringLiteral("01"));
        QTest::mouseClick(m_w->cboGHS()->lineEdit(), Qt::LeftButton);
        QTest::keyClicks(QApplication::focusWidget(), typed);
        enter(1, 1);
        QTest::keyClicks(m_w->lineGrid().txtBianMa(), QStringLiteral("2030011"));
        grid().setCol(6);
        QTest::keyClicks(m_w->lineGrid().txtMoney(), QStringLiteral("3"));
        grid().setCol(12);
        QTest::keyClicks(m_w->lineGrid().txtGuiGe(), QStringLiteral("K0508"));
        grid().setCol(13);
        QTest::keyClicks(m_w->lineGrid().txtGuiGe(), QStringLiteral("2027-06-30"));
        for (int press = 0; press < 6 && m_w->mode() != 0; ++press)
            QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        if (stored.isEmpty()) {
            QCOMPARE(m_w->mode(), 1);
            QCOMPARE(test::alertTexts().value(0),
                     QStringLiteral("供货单位中没有编号为“999”或名称含“999”的单位：请键入或选择已有的供货单位，"
                                    "或先在‘供货单位’中增加。"));
            QCOMPARE(m_w->focusWidget(), static_cast<QWidget*>(m_w->cboGHS()));
            return;
        }
        QVERIFY2(m_w->lastOutcome().stored, qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        QCOMPARE(db().scalar(QStringLiteral("SELECT \"供货商\" FROM \"入库资料\"")).toString(), stored);
        QCOMPARE(m_w->cboGHS()->currentText(), stored);
    }

    // The supplier search matches quotes and wildcards literally; an unknown supplier on 确定
    // opens it instead of saving.
    void supplierSearch()
    {
        openWindow();
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        m_w->cboGHS()->setEditText(QStringLiteral("50%"));
        bool shown = false;
        QTimer::singleShot(0, [&] {
            if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                shown = true;
                dlg->accept();
            }
        });
        m_w->OnFindKeHu();
        QVERIFY(shown);
        QCOMPARE(m_w->cboGHS()->currentText(), QStringLiteral("华北医药(50%)公司"));

        m_w->cboGHS()->setEditText(QStringLiteral("_"));
        shown = false;
        QTimer::singleShot(0, [&] {
            if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                shown = true;
                dlg->reject();
            }
        });
        m_w->OnFindKeHu();
        QVERIFY(!shown); // "_" is no wildcard: no supplier holds it
        QCoreApplication::processEvents(); // the unused answer must not meet the next list
        m_w->cboGHS()->setEditText(QStringLiteral("O'Neil"));
        QTimer::singleShot(0, [&] {
            if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dlg->accept();
        });
        m_w->OnFindKeHu();
        QCOMPARE(m_w->cboGHS()->currentText(), QStringLiteral("O'Neil药业"));
    }
};

QTEST_MAIN(tst_fCHyprk)
#include "tst_fchyprk.moc"
