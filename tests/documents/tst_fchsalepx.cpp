// The sales window for real, offscreen: its modes and the till row, a wholesale sale typed in,
// saved, edited to another customer and room and voided through the store down to the data
// file's rows (golden folders window-sale-*), the below-cost refusal before the store, the
// totals over coded rows only, and the key walk of the cell editors; the confirm's Enter walk and
// the retail fifth press, the print question and change message after a save, the exit
// password, print modes, 价格, the till keys and the grid menu's tax-invoice item.
#include "documents/goldenjson.h"
#include "documents/cellvalues.h"
#include "documents/fCHSalePX.h"
#include "documents/fAddToGrdSale.h"
#include "documents/pickermenu.h"
#include "data/document.h"
#include "data/shareddata.h"
#include "data/stockkey.h"
#include "data/stockposting.h"
#include "widgets/gridhelpers.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/sqltext.h"
#include "platform/devices/customerdisplay.h"
#include "platform/settings/settingsstore.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messageboxscript.h"
#include "shell/core/optionglobals.h"
#include "shell/core/fmenu.h"
#include "shell/core/settingkeys.h"
#include "lists/fPView.h"
#include "printing/tblprint.h"
#include "widgets/documentlookup.h"
#include "support/testhelpers.h"
#include "support/whenup.h"
#include "support/shots.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QtTest>

#include <stdexcept>
#include <tuple>

using namespace qz;
using qz::test::readJson;
using qz::test::same;
using namespace qz::documents;

namespace {

bool sameValue(const QVariant& got, const QJsonValue& want, QString* why)
{
    if (want.isDouble()) {
        if (!got.isNull() && std::abs(got.toDouble() - want.toDouble()) < 1e-9)
            return true;
        *why = QStringLiteral("expected %1, got %2").arg(want.toDouble()).arg(got.toString());
        return false;
    }
    QString g = got.typeId() == QMetaType::QDate || got.typeId() == QMetaType::QDateTime
                    ? got.toDate().toString(Qt::ISODate)
                    : got.toString();
    if (g == want.toString())
        return true;
    *why = QStringLiteral("expected '%1', got '%2'").arg(want.toString(), g);
    return false;
}

} // namespace

class tst_fCHSalePX : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::SharedDataFile> m_file;
    std::unique_ptr<fCHSalePX> m_w;
    std::optional<data::Document> m_handed;

    dao::Database& db() { return m_file->db(); }
    ui::FlexGrid& grid() { return *m_w->mfG(); }

    void insertRows(const QJsonObject& tables)
    {
        // the catalogue first: batch rows refer to it
        QStringList order = tables.keys();
        order.removeAll(QStringLiteral("药品名录"));
        if (tables.contains(QStringLiteral("药品名录")))
            order.prepend(QStringLiteral("药品名录"));
        for (const QString& table : order) {
            for (const QJsonValue& row : tables.value(table).toArray()) {
                const QJsonObject o = row.toObject();
                QStringList cols, marks;
                QVariantList values;
                for (auto c = o.begin(); c != o.end(); ++c) {
                    cols << dao::quoteIdentifier(c.key());
                    marks << QStringLiteral("?");
                    values << c.value().toVariant();
                }
                db().execute(QStringLiteral("INSERT INTO ") + dao::quoteIdentifier(table) + QStringLiteral("(")
                                 + cols.join(QLatin1Char(',')) + QStringLiteral(") VALUES(") + marks.join(QLatin1Char(','))
                                 + QStringLiteral(")"),
                             values);
            }
        }
    }

    void freshFile(const QJsonObject& rows = {})
    {
        m_w.reset();
        m_file = std::make_unique<test::SharedDataFile>();
        auto& d = db();
        d.execute(QStringLiteral("DELETE FROM \"库房资料\""));
        d.execute(QStringLiteral("INSERT INTO \"库房资料\"(\"编号\",\"名称\") VALUES('01','药库'),('02','门市')"));
        insertRows(rows);
        auto& s = data::Shared();
        s.StoreRoomRs = d.openRecordset(QStringLiteral("库房资料"), dao::RecordsetType::Snapshot);
        s.CustomerRs = d.openRecordset(QStringLiteral("分销客户"), dao::RecordsetType::Table);
        s.DrugCatalogRs = d.openRecordset(QStringLiteral("药品名录"), dao::RecordsetType::Table);
        s.StockRs = d.openRecordset(QStringLiteral("FCKC"), dao::RecordsetType::Table);
        data::session().CurrentOperator = QStringLiteral("操作员");
        data::session().LoginDay = rt::Today();
    }

    void openWindow()
    {
        m_w = std::make_unique<fCHSalePX>(db());
        m_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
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
        }
    }

    // Cells as typed, then the batch looked up as leaving the batch cell does.
    void typeRows(const QJsonObject& rows, bool lookUp)
    {
        for (auto r = rows.begin(); r != rows.end(); ++r) {
            const QJsonObject cells = r.value().toObject();
            grid().setRow(r.key().toInt());
            for (auto c = cells.begin(); c != cells.end(); ++c)
                grid().setTextMatrix(r.key().toInt(), c.key().toInt(), c.value().toString());
            if (lookUp)
                QVERIFY2(m_w->FindYaoPingZiLiao(), qPrintable(r.key()));
        }
        m_w->CeckMoney();
    }

    // A new retail sale of 5 of 2030011 (batch K0508) from room 01 to 王'氏药房, 7.50 in all.
    void startRetailSale()
    {
        m_w->SetRetail(true);
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        setHeader({{QStringLiteral("cboKF"), QStringLiteral("01")}, {QStringLiteral("cboKeHu"), QStringLiteral("王'氏药房")}});
        typeRows({{QStringLiteral("1"), QJsonObject{{QStringLiteral("1"), QStringLiteral("2030011")},
                                                     {QStringLiteral("9"), QStringLiteral("K0508")},
                                                     {QStringLiteral("6"), QStringLiteral("5")}}}},
                 true);
    }

    void checkDocument(const data::Document& got, const QJsonObject& want)
    {
        QString why;
        const QJsonObject h = want.value(QStringLiteral("header")).toObject();
        for (auto it = h.begin(); it != h.end(); ++it)
            QVERIFY2(sameValue(got.header.value(it.key()), it.value(), &why), qPrintable(it.key() + QStringLiteral(": ") + why));
        const QJsonArray lines = want.value(QStringLiteral("lines")).toArray();
        QCOMPARE(got.lines.size(), lines.size());
        for (int i = 0; i < lines.size(); ++i) {
            const QJsonObject l = lines.at(i).toObject();
            for (auto it = l.begin(); it != l.end(); ++it)
                QVERIFY2(sameValue(got.lines.at(i).value(it.key()), it.value(), &why),
                         qPrintable(QStringLiteral("line %1 %2: ").arg(i + 1).arg(it.key()) + why));
        }
    }

    void checkFile(const QJsonObject& want)
    {
        const QJsonObject stock = want.value(QStringLiteral("FCKC")).toObject();
        for (auto it = stock.begin(); it != stock.end(); ++it)
            QVERIFY2(std::abs(db().scalar(QStringLiteral("SELECT \"数量\" FROM \"FCKC\" WHERE \"Index\" = ?"), {it.key()}).toDouble()
                              - it.value().toDouble())
                         < 1e-9,
                     qPrintable(it.key()));
        const QJsonObject customers = want.value(QStringLiteral("分销客户")).toObject();
        for (auto it = customers.begin(); it != customers.end(); ++it)
            QVERIFY2(std::abs(db().scalar(QStringLiteral("SELECT \"发生金额\" FROM \"分销客户\" WHERE \"名称\" = ?"), {it.key()})
                                  .toDouble()
                              - it.value().toDouble())
                         < 1e-9,
                     qPrintable(it.key()));
        for (const QString& table : {QStringLiteral("药品销售"), QStringLiteral("销售药品")})
            if (want.contains(table))
                QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + dao::quoteIdentifier(table)).toInt(),
                         want.value(table).toInt());
    }

    void checkShown(const QJsonObject& shown)
    {
        for (auto r = shown.begin(); r != shown.end(); ++r) {
            const QJsonObject cells = r.value().toObject();
            for (auto k = cells.begin(); k != cells.end(); ++k)
                QCOMPARE(grid().textMatrix(r.key().toInt(), k.key().toInt()), k.value().toString());
        }
    }

    // 确定 until the window leaves the new or edit mode (the sign-off walk takes three presses).
    void confirm(QPushButton* button)
    {
        for (int i = 0; i < 5 && m_w->mode() != 0; ++i)
            QTest::mouseClick(button, Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        test::useScriptedBoxes();
        data::session().SettingsAppName = QStringLiteral("qzgsp-test-sales");
        rt::SetTodayForTesting(QDate(2026, 3, 9));
        DocumentWindowBase::StoreObserver() = [this](const data::Document& d) { m_handed = d; };
    }
    void init()
    {
        shell::Options() = shell::OptionGlobals();
        shell::Options().ShowDocumentStatus = true;
        shell::Options().MinGridRows = 11;
        m_handed.reset();
        test::clearAlerts();
    }
    void cleanup()
    {
        if (m_w)
            m_w->bEdit() = false;
        m_w.reset();
        m_file.reset();
    }
    void cleanupTestCase()
    {
        DocumentWindowBase::StoreObserver() = nullptr;
        rt::ResetToday();
    }

    // Wholesale and retail: the till row; new mode opens the customer search; the cost grid
    // keeps the line grid's rows; 删除 stays off.
    void modes()
    {
        freshFile();
        openWindow();
        QCOMPARE(m_w->windowTitle(), QStringLiteral("药品销售"));
        QCOMPARE(m_w->mode(), 0);
        QVERIFY(!m_w->txtJiaoLai()->isVisible());
        QVERIFY(!m_w->Cek()->isChecked());
        m_w->SetRetail(true);
        QVERIFY(m_w->Cek()->isChecked());
        QVERIFY(m_w->txtJiaoLai()->isVisible());
        QVERIFY(m_w->txtZhaoShu()->isVisible());
        QVERIFY(m_w->lblChuKuSum()->isVisible());
        m_w->grab().save(qz::test::shotPath(QStringLiteral("fchsalepx-retail.png")));
        m_w->Cek()->setChecked(false);
        QVERIFY(!m_w->txtJiaoLai()->isVisible());
        QVERIFY(!m_w->cmdFindKeHu()->isEnabled());
        QVERIFY(!m_w->cmdDelete()->isEnabled());
        QCOMPARE(grid().cols(), int(fCHSalePX::ColCount));
        QCOMPARE(m_w->mfg2()->rows(), grid().rows());
        QVERIFY(!m_w->mfg2()->isVisible());

        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        QCOMPARE(m_w->mode(), 1);
        QCOMPARE(m_w->txtDanHao()->text(), QStringLiteral("XS2603090"));
        QVERIFY(m_w->cmdFindKeHu()->isEnabled());
        QVERIFY(m_w->cmdCancel()->isEnabled());
        QVERIFY(!m_w->cmdDelete()->isEnabled());
        grid().setRows(15);
        m_w->SetFistColNum();
        QCOMPARE(m_w->mfg2()->rows(), 15);
        QTest::mouseClick(m_w->cmdCancel(), Qt::LeftButton);
        QCOMPARE(m_w->mode(), 0);
    }

    void golden_data()
    {
        QTest::addColumn<QString>("folder");
        for (const QString& c : QDir(QStringLiteral(QZ_FIXTURES)).entryList({QStringLiteral("window-sale-*")}, QDir::Dirs))
            QTest::newRow(qPrintable(c)) << c;
    }
    // A sale typed in, saved, edited to another customer and room, voided: the document handed
    // to the store at each step and the rows of the data file after it.
    void golden()
    {
        QFETCH(QString, folder);
        const QJsonObject c = readJson(QStringLiteral(QZ_FIXTURES) + QLatin1Char('/') + folder + QStringLiteral("/case.json"));
        QVERIFY(!c.isEmpty());
        freshFile(c.value(QStringLiteral("file")).toObject());
        openWindow();

        const QJsonObject n = c.value(QStringLiteral("new")).toObject();
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        QCOMPARE(m_w->mode(), 1);
        setHeader(n.value(QStringLiteral("header")).toObject());
        typeRows(n.value(QStringLiteral("rows")).toObject(), true);
        // cells typed over after the look-ups (a code deleted)
        typeRows(n.value(QStringLiteral("typed")).toObject(), false);
        checkShown(n.value(QStringLiteral("shown")).toObject());
        ui::MessageBoxScript printQuestion;
        printQuestion.answer(ui::Answer::No);
        confirm(m_w->cmdNew());
        QVERIFY2(m_handed.has_value(), qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        checkDocument(*m_handed, n.value(QStringLiteral("document")).toObject());
        QVERIFY2(m_w->lastOutcome().stored, qPrintable(m_w->lastOutcome().alerts.join(QLatin1Char('|'))));
        checkFile(n.value(QStringLiteral("check")).toObject());
        m_w->grab().save(qz::test::shotPath(QStringLiteral("fchsalepx.png")));

        const QJsonObject e = c.value(QStringLiteral("edit")).toObject();
        m_handed.reset();
        if (e.value(QStringLiteral("reshow")).toBool()) {
            // browsed onto again: the stored values behind the shown texts
            m_w->DoSplash();
            checkShown(e.value(QStringLiteral("shown")).toObject());
        }
        QTest::mouseClick(m_w->cmdEdit(), Qt::LeftButton);
        QCOMPARE(m_w->mode(), 2);
        setHeader(e.value(QStringLiteral("header")).toObject());
        typeRows(e.value(QStringLiteral("cells")).toObject(), false);
        confirm(m_w->cmdEdit());
        QVERIFY2(m_handed.has_value(), qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        checkDocument(*m_handed, e.value(QStringLiteral("document")).toObject());
        QVERIFY2(m_w->lastOutcome().stored, qPrintable(m_w->lastOutcome().alerts.join(QLatin1Char('|'))));
        checkFile(e.value(QStringLiteral("check")).toObject());

        {
            ui::MessageBoxScript script;
            script.answer(ui::Answer::Yes);
            QTest::mouseClick(m_w->cmdChongXiao(), Qt::LeftButton);
        }
        checkFile(c.value(QStringLiteral("void")).toObject().value(QStringLiteral("check")).toObject());
    }

    // With 禁止低于进价销售 on, a price below the batch's cost stops the save before the store;
    // the cost itself passes, also as the picker shows a cost of more decimals (1/7 a 片 shows
    // 0.14285714); with the option off both pass.
    void belowCost_data()
    {
        QTest::addColumn<bool>("forbid");
        QTest::addColumn<double>("cost");
        QTest::addColumn<QString>("price");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("named"); // the price as the refusal names it: at eight decimals at most, no trailing zeros
        QTest::newRow("1.4 below 1.5 refused") << true << 1.5 << QStringLiteral("1.4") << false << "1.4";
        QTest::newRow("5 below 5.5 refused") << true << 5.5 << QStringLiteral("5") << false << "5";
        QTest::newRow("a small price named without an exponent")
            << true << 0.0001 << QStringLiteral("0.0000123") << false << "0.0000123";
        QTest::newRow("1.5 equal passes") << true << 1.5 << QStringLiteral("1.5") << true << "";
        QTest::newRow("option off") << false << 1.5 << QStringLiteral("1.4") << true << "";
        QTest::newRow("1/7 at its shown cost passes") << true << 1.0 / 7 << QStringLiteral("0.14285714") << true << "";
        QTest::newRow("1/7 a last decimal below refused") << true << 1.0 / 7 << QStringLiteral("0.14285713") << false << "0.14285713";
        QTest::newRow("1/7 a long price below refused")
            << true << 1.0 / 7 << QStringLiteral("0.142857129999999") << false << "0.14285713";
    }
    void belowCost()
    {
        QFETCH(bool, forbid);
        QFETCH(double, cost);
        QFETCH(QString, price);
        QFETCH(bool, saved);
        QJsonObject rows = readJson(QStringLiteral(QZ_FIXTURES) + QStringLiteral("/window-sale-save-edit-void/case.json"))
                               .value(QStringLiteral("file"))
                               .toObject();
        freshFile(rows);
        db().execute(QStringLiteral("UPDATE \"FCKC\" SET \"进价\" = ?"), {cost});
        shell::Options().ForbidBelowCost = forbid;
        openWindow();
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        setHeader({{QStringLiteral("cboKF"), QStringLiteral("01")}, {QStringLiteral("cboKeHu"), QStringLiteral("客户甲")}});
        typeRows({{QStringLiteral("2"),
                   QJsonObject{{QStringLiteral("1"), QStringLiteral("2030011")}, {QStringLiteral("9"), QStringLiteral("K0508")},
                               {QStringLiteral("6"), QStringLiteral("2")}, {QStringLiteral("7"), price}}}},
                 true);
        QCOMPARE(m_w->mfg2()->textMatrix(2, fCHSalePX::CostPrice), rt::NumberText(cost));
        confirm(m_w->cmdNew());
        QCOMPARE(m_handed.has_value(), saved);
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"药品销售\"")).toInt(), saved ? 1 : 0);
        if (!saved) {
            QCOMPARE(m_w->mode(), 1);
            QVERIFY(test::alertTexts().contains(fCHSalePX::BelowCostText(2, price.toDouble())));
            QFETCH(QString, named);
            QVERIFY2(test::alertTexts().join(QLatin1Char('|')).contains(QStringLiteral("第2行销售实价") + named + QStringLiteral("小于当前进价！")),
                     qPrintable(test::alertTexts().join(QLatin1Char('|'))));
            QCOMPARE(grid().row(), 2);
            QCOMPARE(grid().col(), int(fCHSalePX::ColPrice));
        }
    }

    // A row whose code was deleted keeps its 金额 text but charges nothing.
    void totalsCountCodedRowsOnly()
    {
        freshFile();
        openWindow();
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        for (int r : {1, 2}) {
            grid().setTextMatrix(r, fCHSalePX::ColCode, QStringLiteral("2030011"));
            grid().setTextMatrix(r, fCHSalePX::ColQty, QStringLiteral("3"));
            grid().setTextMatrix(r, fCHSalePX::ColPrice, QStringLiteral("0.37"));
            m_w->mfg2()->setTextMatrix(r, fCHSalePX::CostPrice, QStringLiteral("0.123"));
        }
        m_w->CalcMoney();
        QCOMPARE(m_w->mfg2()->textMatrix(1, fCHSalePX::CostTotal), QStringLiteral("0.37")); // to the cent, as stored
        QCOMPARE(m_w->lblChuKuSum()->text(), QStringLiteral("2.22"));
        QCOMPARE(m_w->lblRMB()->text(), QStringLiteral("￥：2.22"));
        grid().setTextMatrix(2, fCHSalePX::ColCode, QString());
        m_w->CalcMoney();
        QCOMPARE(m_w->lblChuKuSum()->text(), QStringLiteral("1.11"));
        QCOMPARE(m_w->lblRuKuSum()->text(), QStringLiteral("0.37"));
        QCOMPARE(m_w->lblMoney()->text(), QStringLiteral("0.74"));
    }

    // Retail: 交来 gives 找赎 in currency (black above 0, else red, any text read by its
    // leading number); the display gets the total and tendered messages; none without a device.
    void till_data()
    {
        QTest::addColumn<QString>("tendered");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("red");
        QTest::newRow("more") << QStringLiteral("10") << QStringLiteral("2.13") << false;
        QTest::newRow("exact") << QStringLiteral("7.87") << QStringLiteral("0") << true;
        QTest::newRow("less") << QStringLiteral("5") << QStringLiteral("-2.87") << true;
        QTest::newRow("leading number") << QStringLiteral("10A") << QStringLiteral("2.13") << false;
        QTest::newRow("text") << QStringLiteral("abc") << QStringLiteral("-7.87") << true;
        QTest::newRow("tenths") << QStringLiteral("8.1") << QStringLiteral("0.23") << false;
    }
    void till()
    {
        QFETCH(QString, tendered);
        QFETCH(QString, change);
        QFETCH(bool, red);
        freshFile();
        openWindow();
        QList<QPair<QByteArray, QString>> sent;
        fCHSalePX::CustomerDisplay() = [&](const QByteArray& sel, const QString& n) { sent << qMakePair(sel, n); };
        m_w->SetRetail(true);
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        grid().setTextMatrix(1, fCHSalePX::ColCode, QStringLiteral("2030011"));
        grid().setTextMatrix(1, fCHSalePX::ColQty, QStringLiteral("3"));
        grid().setTextMatrix(1, fCHSalePX::ColPrice, QStringLiteral("2.6233"));
        m_w->CalcMoney();
        QCOMPARE(m_w->lblChuKuSum()->text(), QStringLiteral("7.87"));
        QVERIFY(sent.contains(qMakePair(QByteArray("\x1bs2"), QStringLiteral("7.87"))));
        m_w->txtJiaoLai()->setText(tendered);
        QCOMPARE(m_w->txtZhaoShu()->text(), change);
        QCOMPARE(m_w->txtZhaoShu()->palette().color(QPalette::Text) == QColor(Qt::red), red);
        QCOMPARE(sent.last(), qMakePair(QByteArray("\x1bs3"), tendered));
        fCHSalePX::CustomerDisplay() = nullptr;
        sent.clear();
        m_w->SetRetail(false);
        m_w->CalcMoney();
        QVERIFY(sent.isEmpty());
    }

    // The key walk of the cell editors; a row with a code and no batch keeps its code.
    void keyWalk_data()
    {
        QTest::addColumn<int>("editor");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("lookUp");
        using E = CellEditor;
        using W = WalkStep;
        auto row = [](const char* name, E e, int key, int col, W step, int target, bool look) {
            QTest::newRow(name) << int(e) << key << col << int(step) << target << look;
        };
        row("code right → quantity, looks up", E::Code, Qt::Key_Right, 1, W::Column, 6, true);
        row("code left → row above, batch", E::Code, Qt::Key_Left, 1, W::PreviousRowAt, 9, false);
        row("name right → quantity", E::Name, Qt::Key_Right, 2, W::Column, 6, false);
        row("quantity right → price", E::Number, Qt::Key_Right, 6, W::Column, 7, false);
        row("price right → batch", E::Number, Qt::Key_Right, 7, W::Column, 9, false);
        row("price left → quantity", E::Number, Qt::Key_Left, 7, W::Column, 6, false);
        row("quantity left → code", E::Number, Qt::Key_Left, 6, W::Column, 1, false);
        row("batch right → next row code, looks up", E::Text, Qt::Key_Right, 9, W::NextRowAt, 1, true);
        row("batch left → price, looks up", E::Text, Qt::Key_Left, 9, W::Column, 7, true);
        row("batch down, looks up", E::Text, Qt::Key_Down, 9, W::NextRow, -1, true);
    }
    void keyWalk()
    {
        QFETCH(int, editor);
        QFETCH(int, key);
        QFETCH(int, column);
        QFETCH(int, step);
        QFETCH(int, target);
        QFETCH(bool, lookUp);
        if (!m_file)
            freshFile();
        if (!m_w)
            openWindow();
        const std::optional<KeyWalk> w = m_w->lineGrid().FindWalk(CellEditor(editor), key, column);
        QVERIFY(w.has_value());
        QCOMPARE(int(w->step), step);
        QCOMPARE(w->column, target);
        QCOMPARE(w->fillFirst, lookUp);
    }

    // A key released in the code editor of a line with a batch asks nothing and keeps the line.
    void noLookUpPerKey()
    {
        freshFile();
        openWindow();
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        grid().setRow(1);
        grid().setTextMatrix(1, fCHSalePX::ColCode, QStringLiteral("2030011"));
        grid().setTextMatrix(1, fCHSalePX::ColBatch, QStringLiteral("K0508"));
        ui::MessageBoxScript script;
        QLineEdit* code = m_w->lineGrid().txtBianMa();
        code->setText(QStringLiteral("20300"));
        QTest::keyRelease(code, Qt::Key_0);
        QVERIFY(script.shown().isEmpty());
        QCOMPARE(grid().textMatrix(1, fCHSalePX::ColBatch), QStringLiteral("K0508"));
        QTest::qWait(1);
        // confirmed: the look-up runs and asks
        script.answer(ui::Answer::Yes);
        QVERIFY(!m_w->FindYaoPingZiLiao());
        QCOMPARE(script.shown().size(), 1);
    }

    // The Enter walk: an empty row lets the confirm go on; a zero quantity is visited; a complete
    // last row adds a row to both grids and moves to its name.
    void enterWalk()
    {
        freshFile();
        openWindow();
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        const int last = grid().rows() - 1;
        grid().setRow(1);
        QVERIFY(m_w->CheckKey());
        grid().setRow(last);
        grid().setTextMatrix(last, fCHSalePX::ColName, QStringLiteral("阿莫西林胶囊"));
        grid().setTextMatrix(last, fCHSalePX::ColQty, QStringLiteral("abc"));
        QVERIFY(!m_w->CheckKey());
        QCOMPARE(grid().col(), int(fCHSalePX::ColQty));
        QCOMPARE(grid().rows(), last + 1);
        grid().setTextMatrix(last, fCHSalePX::ColQty, QStringLiteral("2"));
        QVERIFY(!m_w->CheckKey());
        QCOMPARE(grid().rows(), last + 2);
        QCOMPARE(m_w->mfg2()->rows(), last + 2);
        QCOMPARE(grid().row(), last + 1);
        QCOMPARE(grid().col(), int(fCHSalePX::ColName));
        QVERIFY(m_w->CheckKey());
    }

    // Enter walks a new sale's header as a clerk types it; the Enter that finds no line opens the
    // sales picker beside the window with the keyboard in its search box, as the stock-in
    // window opens its own.
    void confirmWithoutLineOpensPicker()
    {
        freshFile(QJsonDocument::fromJson(R"({"分销客户": [{"编号": "101", "名称": "人民医院", "发生金额": 0}]})")
                      .object());
        RegisterItemPickers();
        openWindow();
        m_w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(m_w->cboKF()));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("01"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cboKeHu"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("101"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QPointer<fAddToGrdSale> picker = fAddToGrdSale::instance(false);
        QVERIFY(picker && picker->isVisible());
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(picker.data()));
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("txtEnter"));
        QCOMPARE(m_w->mode(), 1);
        fAddToGrdSale::Unload();
    }

    // A sale at the till from the keyboard: the customer box starts empty and the walk stops
    // there with nothing proposed (the first customer on the list was put in), wholesale or
    // retail, for the first sale and the next.
    void customerStartsEmpty_data()
    {
        QTest::addColumn<bool>("retail");
        QTest::addColumn<QString>("defaultRoom");
        QTest::newRow("retail") << true << "";
        QTest::newRow("wholesale") << false << "";
        QTest::newRow("retail, default room") << true << "01";
    }
    void customerStartsEmpty()
    {
        QFETCH(bool, retail);
        QFETCH(QString, defaultRoom);
        shell::Options().DefaultStoreRoom = defaultRoom;
        freshFile(QJsonDocument::fromJson(R"({"分销客户": [{"编号": "101", "名称": "批发客户", "发生金额": 0},
                                                           {"编号": "102", "名称": "人民医院", "发生金额": 0}]})")
                      .object());
        openWindow();
        m_w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
        m_w->SetRetail(retail);
        for (int round = 0; round < 2; ++round) {
            QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
            QCOMPARE(m_w->cboKeHu()->currentText(), QString());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            if (defaultRoom.isEmpty()) {
                QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(m_w->cboKF()));
                QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("01"));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            }
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(m_w->cboKeHu()));
            QCOMPARE(m_w->cboKeHu()->currentText(), QString());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // nothing typed: it stays empty
            QCOMPARE(m_w->cboKeHu()->currentText(), QString());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // and back in with Tab
            QCOMPARE(m_w->cboKeHu()->currentText(), QString());
            QTest::mouseClick(m_w->cmdCancel(), Qt::LeftButton);
        }
    }

    // 药品零售 from the menu leaves the keyboard on 新增, as browse mode does: Enter starts a sale.
    void menuLeavesKeyboardOnNew()
    {
        freshFile();
        fCHSalePX::ShowFromMenu(true);
        QPointer<fCHSalePX> w = fCHSalePX::instance(false);
        QVERIFY(w && QTest::qWaitForWindowActive(w.data()));
        QVERIFY(w->Cek()->isChecked());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->cmdNew()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(w->mode(), 1);
        w->bEdit() = false;
        delete w.data();
    }

    void codeWithoutBatchKept()
    {
        freshFile();
        openWindow();
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        grid().setRow(1);
        grid().setTextMatrix(1, fCHSalePX::ColCode, QStringLiteral("2030011"));
        QVERIFY(m_w->FindYaoPingZiLiao());  // leaving the code: kept
        QVERIFY(!m_w->LookUpBatch());       // but no batch was found
        QCOMPARE(grid().textMatrix(1, fCHSalePX::ColCode), QStringLiteral("2030011"));
        QVERIFY(test::alertTexts().isEmpty());
    }

    // A line keyed to its batch row (looked up when typed) whose row another seat (a real second
    // process) renamed before the save: the save is refused, saying so, before anything is asked
    // or posted; no row of the old batch is made beside the renamed one.
    void keyedLineWhoseRowWasRenamed()
    {
        freshFile(readJson(QStringLiteral(QZ_FIXTURES) + QStringLiteral("/window-sale-save-edit-void/case.json"))
                      .value(QStringLiteral("file"))
                      .toObject());
        openWindow();
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        setHeader({{QStringLiteral("cboKF"), QStringLiteral("01")}, {QStringLiteral("cboKeHu"), QStringLiteral("客户甲")}});
        typeRows({{QStringLiteral("1"), QJsonObject{{QStringLiteral("1"), QStringLiteral("2030011")},
                                                     {QStringLiteral("9"), QStringLiteral("K0508")},
                                                     {QStringLiteral("6"), QStringLiteral("10")}}}},
                 true);
        QCOMPARE(widgets::LineBatchKey(grid(), 1, fCHSalePX::ColBatch), QStringLiteral("012030011K05081.2"));
        QProcess seat;
        seat.start(QCoreApplication::applicationDirPath() + QStringLiteral("/record_seat"),
                   {m_file->path(), QStringLiteral("sql"),
                    QStringLiteral("UPDATE \"FCKC\" SET \"批号\" = 'K0508X', \"Index\" = '012030011K0508X1.2' "
                                   "WHERE \"Index\" = '012030011K05081.2'")});
        QVERIFY(seat.waitForFinished(60000));
        QVERIFY2(seat.exitCode() == 0, seat.readAllStandardError().constData());
        grid().setRow(grid().rows() - 1); // the sales window saves from an empty row only

        test::clearAlerts();
        ui::MessageBoxScript script;
        for (int press = 0; press < 5 && m_w->mode() == 1 && test::alertTexts().isEmpty(); ++press)
            QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        QCOMPARE(test::alertTexts(), QStringList{data::ChosenRowGoneText(QStringLiteral("2030011"), QStringLiteral("K0508"))});
        QVERIFY2(script.shown().isEmpty(), qPrintable(script.shown().value(0).text));
        QCOMPARE(m_w->mode(), 1);
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"药品销售\"")).toInt(), 0);
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"FCKC\" WHERE \"库房\" = '01'")).toInt(), 1);
        QCOMPARE(db().scalar(QStringLiteral("SELECT \"数量\" FROM \"FCKC\" WHERE \"Index\" = '012030011K0508X1.2'")).toDouble(),
                 100.0);
    }

    // GeShi × 零售方式: the grid list for 0 in both modes, the wholesale slips 10–15, the retail
    // slip for any other number, and mode 0 (no layout) for an unknown wholesale format.
    void printMode_data()
    {
        QTest::addColumn<QString>("geShi");
        QTest::addColumn<bool>("retail");
        QTest::addColumn<bool>("gridList");
        QTest::addColumn<int>("mode");
        const QList<std::tuple<const char*, const char*, bool, bool, int>> rows{
            {"0 wholesale", "0", false, true, 0},    {"0 retail", "0", true, true, 0},
            {"text reads 0", "abc", false, true, 0}, {"1", "1", false, false, 10},
            {"3", "3", false, false, 12},            {"6", "6", false, false, 15},
            {"7 wholesale", "7", false, false, 0},   {"7 retail", "7", true, false, 20},
            {"1.5 is no format", "1.5", false, false, 0}, {"3 retail", "3", true, false, 20},
        };
        for (const auto& [name, g, retail, list, mode] : rows)
            QTest::newRow(name) << QString::fromUtf8(g) << retail << list << mode;
    }
    void printMode()
    {
        QFETCH(QString, geShi);
        QFETCH(bool, retail);
        QFETCH(bool, gridList);
        QFETCH(int, mode);
        const PrintRoute r = fCHSalePX::SalePrintRoute(geShi, retail);
        QCOMPARE(r.gridList, gridList);
        if (!gridList)
            QCOMPARE(r.mode, mode);
    }

    // 打印 with the format unset: wholesale slip 10, retail slip 20, each one job.
    void printPress()
    {
        freshFile();
        openWindow();
        for (const auto& [retail, mode] : {std::pair{false, 10}, std::pair{true, 20}}) {
            m_w->SetRetail(retail);
            printing::TblPrint::Runs().clear();
            m_w->OnPrintSale(false);
            QCOMPARE(printing::TblPrint::Runs().size(), 1);
            QCOMPARE(printing::TblPrint::Runs().last().mode, mode);
            QVERIFY(!printing::TblPrint::Runs().last().preview);
        }
    }

    // 价格: the coefficient held as a Single, prices "0.000", empty or 0 prices kept; out of
    // range alerts and asks again, 0 or text asks again silently, Cancel ends.
    void jiaGe_data()
    {
        QTest::addColumn<QStringList>("answers"); // "" = Cancel
        QTest::addColumn<QStringList>("prices");  // rows 1–3 after
        QTest::addColumn<bool>("rangeAlert");
        const QStringList start{QStringLiteral("10"), QStringLiteral("3.333"), QString()};
        QTest::newRow("0.15") << QStringList{QStringLiteral("0.15")}
                              << QStringList{QStringLiteral("11.500"), QStringLiteral("3.833"), QString()} << false;
        QTest::newRow("1 doubles") << QStringList{QStringLiteral("1")}
                                   << QStringList{QStringLiteral("20.000"), QStringLiteral("6.666"), QString()} << false;
        QTest::newRow("-1 zeroes") << QStringList{QStringLiteral("-1")}
                                   << QStringList{QStringLiteral("0.000"), QStringLiteral("0.000"), QString()} << false;
        QTest::newRow("1.5 refused then cancel") << QStringList{QStringLiteral("1.5"), QString()} << start << true;
        QTest::newRow("0 and text ask again") << QStringList{QStringLiteral("0"), QStringLiteral("abc"), QStringLiteral("0.15")}
                                              << QStringList{QStringLiteral("11.500"), QStringLiteral("3.833"), QString()}
                                              << false;
        QTest::newRow("cancel") << QStringList{QString()} << start << false;
    }
    void jiaGe()
    {
        QFETCH(QStringList, answers);
        QFETCH(QStringList, prices);
        QFETCH(bool, rangeAlert);
        freshFile();
        openWindow();
        const QStringList start{QStringLiteral("10"), QStringLiteral("3.333"), QString()};
        for (int r = 1; r <= 3; ++r) {
            grid().setTextMatrix(r, fCHSalePX::ColCode, QStringLiteral("2030011"));
            grid().setTextMatrix(r, fCHSalePX::ColQty, QStringLiteral("1"));
            grid().setTextMatrix(r, fCHSalePX::ColPrice, start.at(r - 1));
            m_w->mfg2()->setTextMatrix(r, fCHSalePX::CostPrice, QStringLiteral("1"));
        }
        QVERIFY(m_w->cmdJiaGe()->isEnabled()); // also while a stored document is only shown
        ui::MessageBoxScript script;
        for (const QString& a : answers)
            a.isEmpty() ? script.answer(ui::Answer::Cancel) : script.answerInput(a);
        QTest::mouseClick(m_w->cmdJiaGe(), Qt::LeftButton);
        QCOMPARE(script.pending(), 0);
        for (int r = 1; r <= 3; ++r)
            QCOMPARE(grid().textMatrix(r, fCHSalePX::ColPrice), prices.at(r - 1));
        QCOMPARE(m_w->mfg2()->textMatrix(1, fCHSalePX::CostPrice), QStringLiteral("1"));
        QCOMPARE(test::alertTexts().contains(QStringLiteral("价格系数太高或太小，更改价格没意义！")), rangeAlert);
    }

    // 价格 on whole and loose lines at pack ratios 1, 24 and 1,000, up 15 % and down 5 %: a
    // whole unit's price to three decimals, a loose unit's that price shared out, so ten whole
    // units' worth of loose units cost what the ten whole units cost; no price turns 0 (0.335 a
    // 件 of 1,000 is 0.000335 a 片); the stored lines and total are the grid's.
    void jiaGeLooseLines_data()
    {
        QTest::addColumn<QString>("coefficient");
        QTest::addColumn<double>("from10125"); // 10.125 a whole unit afterwards
        QTest::addColumn<double>("from0335");  // 0.335 a whole unit afterwards
        QTest::newRow("up 15%") << QStringLiteral("0.15") << 11.644 << 0.385;
        QTest::newRow("down 5%") << QStringLiteral("-0.05") << 9.619 << 0.318;
    }
    void jiaGeLooseLines()
    {
        QFETCH(QString, coefficient);
        QFETCH(double, from10125);
        QFETCH(double, from0335);
        freshFile();
        db().execute(QStringLiteral("INSERT INTO \"分销客户\"(\"编号\",\"名称\",\"发生金额\") VALUES('K1','客户甲',0)"));
        struct Drug {
            const char* code;
            const char* whole;
            const char* loose;
            double ratio, price; // the sale price per whole unit
        };
        const Drug drugs[] = {{"5000001", "瓶", "瓶", 1, 10.125},
                              {"5000024", "盒", "片", 24, 0.335},
                              {"5001000", "件", "片", 1000, 10.125},
                              {"5001001", "件", "片", 1000, 0.335}};
        QJsonObject rows;
        QList<std::pair<int, int>> wholeAndLoose; // the grid rows of a drug's two lines
        int r = 0;
        for (const Drug& d : drugs) {
            const QString code = QString::fromLatin1(d.code);
            const double sale = rt::PriceShare(d.price, d.ratio);
            db().execute(QStringLiteral("INSERT INTO \"药品名录\"(\"编号\",\"名称\",\"规格\",\"整量单位\",\"散量单位\",\"整散比\","
                                        "\"进价\",\"售价\") VALUES(?,?,'0.1g',?,?,?,?,?)"),
                         {code, QStringLiteral("散片") + code, QString::fromUtf8(d.whole), QString::fromUtf8(d.loose), d.ratio,
                          sale / 2, sale});
            db().execute(QStringLiteral("INSERT INTO \"FCKC\"(\"Index\",\"库房\",\"编号\",\"名称\",\"规格\",\"单位\",\"批号\",\"数量\","
                                        "\"进价\",\"售价\",\"零售价\",\"效期\",\"剂型\") VALUES(?,'01',?,?,'0.1g',?,'P1',?,?,?,?,?,'片剂')"),
                         {data::StockBatchKey(QStringLiteral("01"), code, QStringLiteral("P1"), sale / 2), code,
                          QStringLiteral("散片") + code, QString::fromUtf8(d.loose), 100 * d.ratio, sale / 2, sale, sale,
                          QDate(2027, 6, 30)});
            rows.insert(QString::number(++r), QJsonObject{{QStringLiteral("1"), code},
                                                          {QStringLiteral("5"), QString::fromUtf8(d.whole)},
                                                          {QStringLiteral("6"), QStringLiteral("10")},
                                                          {QStringLiteral("9"), QStringLiteral("P1")}});
            if (d.ratio == 1)
                continue;
            rows.insert(QString::number(++r), QJsonObject{{QStringLiteral("1"), code},
                                                          {QStringLiteral("5"), QString::fromUtf8(d.loose)},
                                                          {QStringLiteral("6"), rt::NumberText(10 * d.ratio)},
                                                          {QStringLiteral("9"), QStringLiteral("P1")}});
            wholeAndLoose << std::pair{r - 1, r};
        }
        data::Shared().CustomerRs = db().openRecordset(QStringLiteral("分销客户"), dao::RecordsetType::Table);
        data::Shared().DrugCatalogRs = db().openRecordset(QStringLiteral("药品名录"), dao::RecordsetType::Table);
        data::Shared().StockRs = db().openRecordset(QStringLiteral("FCKC"), dao::RecordsetType::Table);
        openWindow();
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        setHeader({{QStringLiteral("cboKF"), QStringLiteral("01")}, {QStringLiteral("cboKeHu"), QStringLiteral("客户甲")}});
        typeRows(rows, true);
        {
            ui::MessageBoxScript script;
            script.answerInput(coefficient);
            QTest::mouseClick(m_w->cmdJiaGe(), Qt::LeftButton);
            QCOMPARE(script.pending(), 0);
        }
        m_w->grab().save(qz::test::shotPath(QStringLiteral("fchsalepx-jiage-%1.png").arg(coefficient)));
        // What each cell holds (the price behind its text where it shows a shorter one).
        QList<double> prices, amounts;
        for (int i = 1; i <= r; ++i) {
            prices << m_w->lineGrid().CellValue(i, fCHSalePX::ColPrice, true).toDouble();
            amounts << m_w->lineGrid().CellValue(i, fCHSalePX::ColAmount, true).toDouble();
        }
        const double shownTotal = numberOf(m_w->lblChuKuSum()->text());
        ui::MessageBoxScript printQuestion;
        printQuestion.answer(ui::Answer::No);
        confirm(m_w->cmdNew());
        QVERIFY2(m_w->lastOutcome().stored, qPrintable(test::alertTexts().join(QLatin1Char('|'))));

        QList<double> storedPrices, storedAmounts;
        db().forEachRow(QStringLiteral("SELECT \"单价\", \"金额\" FROM \"销售药品\" ORDER BY \"Dindex\""), {},
                        [&](const QVariantList& row) {
                            storedPrices << row.at(0).toDouble();
                            storedAmounts << row.at(1).toDouble();
                            return true;
                        });
        QCOMPARE(storedPrices, prices);
        QCOMPARE(storedAmounts, amounts);
        double sum = 0;
        for (int i = 0; i < r; ++i) {
            QVERIFY2(storedPrices.at(i) > 0, qPrintable(QStringLiteral("line %1").arg(i + 1)));
            sum += storedAmounts.at(i);
        }
        const double total = db().scalar(QStringLiteral("SELECT \"售价合计\" FROM \"药品销售\"")).toDouble();
        QCOMPARE(rt::Format(total, QStringLiteral("0.00")), rt::Format(sum, QStringLiteral("0.00")));
        QCOMPARE(total, shownTotal);
        // Each whole unit at its new price; its loose units, shared out of it, cost the same.
        QCOMPARE(storedPrices.at(0), from10125);
        QCOMPARE(storedPrices.at(1), from0335);
        QCOMPARE(storedPrices.at(3), from10125);
        QCOMPARE(storedPrices.at(5), from0335);
        for (const auto& [whole, loose] : wholeAndLoose)
            QCOMPARE(storedAmounts.at(loose - 1), storedAmounts.at(whole - 1));
    }

    // The exit password: off by the option, none without a stored password; else asked until
    // right (wrong asks again) or refused by an empty answer or Cancel; on close and 列表.
    void exitPassword_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("pwd");
        QTest::addColumn<QStringList>("answers"); // "" = Cancel
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("asked");
        QTest::newRow("option on") << "1" << "Ab1" << QStringList{} << false << 0;
        QTest::newRow("no password") << "0" << "" << QStringList{} << false << 0;
        QTest::newRow("right") << "0" << "Ab1" << QStringList{QStringLiteral("Ab1")} << false << 1;
        QTest::newRow("wrong, case, right") << "0" << "Ab1"
                                            << QStringList{QStringLiteral("x"), QStringLiteral("ab1"), QStringLiteral("Ab1")}
                                            << false << 3;
        QTest::newRow("wrong then cancel") << "0" << "Ab1" << QStringList{QStringLiteral("x"), QString()} << true << 2;
        QTest::newRow("empty") << "0" << "Ab1" << QStringList{QStringLiteral("")} << true << 1;
    }
    void exitPassword()
    {
        QFETCH(QString, option);
        QFETCH(QString, pwd);
        QFETCH(QStringList, answers);
        QFETCH(bool, refused);
        QFETCH(int, asked);
        freshFile();
        shell::SaveSetting(shell::keys::cekExitSaleMode, option);
        db().execute(QStringLiteral("DELETE FROM \"Users\""));
        db().execute(QStringLiteral("INSERT INTO \"Users\"(\"编号\",\"姓名\",\"PWD\") VALUES('01','操作员', ?)"), {pwd});
        data::Shared().UsersRs = db().openRecordset(QStringLiteral("Users"), dao::RecordsetType::Snapshot);
        openWindow();
        for (const bool viaClose : {false, true}) {
            ui::MessageBoxScript script;
            for (const QString& a : answers)
                a.isEmpty() && !a.isNull() ? script.answerInput(QString()) : a.isNull() ? script.answer(ui::Answer::Cancel)
                                                                                         : script.answerInput(a);
            if (viaClose) {
                QCOMPARE(m_w->close(), !refused);
            } else {
                QCOMPARE(m_w->AskExitPassword(), refused);
            }
            QCOMPARE(int(script.shown().size()), asked);
            for (const ui::ShownBox& b : script.shown())
                QCOMPARE(b.text, QStringLiteral("请输入退出销售模式密码！"));
            if (!viaClose && refused) {
                // 列表 behind the refused password lists nothing
                ui::MessageBoxScript again;
                again.answer(ui::Answer::Cancel);
                auto title = [] { return lists::fPView::loaded() ? lists::fPView::loaded()->title() : QString(); };
                const QString before = title();
                m_w->OnListSale();
                QCOMPARE(title(), before);
            }
        }
        shell::SaveSetting(shell::keys::cekExitSaleMode, QStringLiteral("1"));
        data::Shared().UsersRs.reset();
    }

    // A close is refused while a sale is entered, even with bEdit held down by a picker.
    void closeRefusedWhileEntering()
    {
        freshFile();
        openWindow();
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        m_w->bEdit() = false;
        QVERIFY(!m_w->close());
        QVERIFY(test::alertTexts().join(QString()).contains(QStringLiteral("在增加或修改数据时")));
        QCOMPARE(m_w->mode(), 1);
        QVERIFY(!m_w->bEdit());
    }

    // Retail: the fourth press proposes 交来 with the total (change 0, red), the fifth saves;
    // the display gets the change before, then the tendered, then with the save the total once
    // and after it the change again; the print question comes after the save.
    void retailFifthPress()
    {
        freshFile(readJson(QStringLiteral(QZ_FIXTURES) + QStringLiteral("/window-sale-save-edit-void/case.json"))
                      .value(QStringLiteral("file"))
                      .toObject());
        openWindow();
        QList<QPair<QByteArray, QString>> sent;
        fCHSalePX::CustomerDisplay() = [&](const QByteArray& sel, const QString& n) { sent << qMakePair(sel, n); };
        startRetailSale();
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton); // the Enter walk: to the next row
        QCOMPARE(grid().row(), 2);
        QCOMPARE(grid().col(), int(fCHSalePX::ColName));
        QCOMPARE(m_w->txtYaoPingKaiJi()->text(), QString());
        for (int press = 1; press <= 3; ++press)
            QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        QVERIFY(m_w->txtJiaoLai()->text().isEmpty());
        sent.clear();
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton); // 4: 交来
        QCOMPARE(m_w->mode(), 1);
        QCOMPARE(m_w->txtJiaoLai()->text(), QStringLiteral("7.50"));
        QCOMPARE(m_w->focusWidget(), m_w->txtJiaoLai());
        QCOMPARE(m_w->txtZhaoShu()->text(), QStringLiteral("0"));
        QCOMPARE(m_w->txtZhaoShu()->palette().color(QPalette::Text), QColor(Qt::red));
        QCOMPARE(sent.value(0), qMakePair(QByteArray("\x1bs4"), QString()));
        QVERIFY(sent.contains(qMakePair(QByteArray("\x1bs3"), QStringLiteral("7.50"))));
        m_w->txtJiaoLai()->setText(QStringLiteral("10"));
        sent.clear();
        {
            ui::MessageBoxScript script;
            script.answer(ui::Answer::No);
            QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton); // 5: saved
            QCOMPARE(script.shown().size(), 1);
            QCOMPARE(script.shown().first().text, QStringLiteral("成功保存单据，打印销售单吗？"));
        }
        QCOMPARE(m_w->mode(), 0);
        QCOMPARE(db().scalar(QStringLiteral("SELECT \"发生金额\" FROM \"分销客户\" WHERE \"名称\" = ?"), {QStringLiteral("王'氏药房")})
                     .toDouble(),
                 57.5);
        QCOMPARE(sent.last(), qMakePair(QByteArray("\x1bs4"), QStringLiteral("2.5")));
        // the save works the amounts out once: the total goes to the display once
        QCOMPARE(sent.count(qMakePair(QByteArray("\x1bs2"), QStringLiteral("7.50"))), 1);
        fCHSalePX::CustomerDisplay() = nullptr;
    }

    // The question after a retail sale is saved, shown for real and answered with one key:
    // the box takes its own keys (Alt+N is its 否(&N), not the window's 新增 &N behind it), no
    // new sale is begun, and the display's last message is the change.
    void saveQuestionTakesItsOwnKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<bool>("print");
        QTest::newRow("Alt+N") << int(Qt::Key_N) << int(Qt::AltModifier) << false;
        QTest::newRow("N") << int(Qt::Key_N) << 0 << false;
        QTest::newRow("Esc") << int(Qt::Key_Escape) << 0 << false;
        QTest::newRow("Alt+Y") << int(Qt::Key_Y) << int(Qt::AltModifier) << true;
        QTest::newRow("Y") << int(Qt::Key_Y) << 0 << true;
        QTest::newRow("Enter: 是 the default") << int(Qt::Key_Return) << 0 << true;
    }
    void saveQuestionTakesItsOwnKeys()
    {
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(bool, print);
        freshFile(readJson(QStringLiteral(QZ_FIXTURES) + QStringLiteral("/window-sale-save-edit-void/case.json"))
                      .value(QStringLiteral("file"))
                      .toObject());
        openWindow();
        m_w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
        QList<QPair<QByteArray, QString>> sent;
        fCHSalePX::CustomerDisplay() = [&](const QByteArray& sel, const QString& n) { sent << qMakePair(sel, n); };
        auto noDisplay = qScopeGuard([] { fCHSalePX::CustomerDisplay() = nullptr; });
        startRetailSale();
        for (int press = 1; press <= 5 && m_w->focusWidget() != m_w->txtJiaoLai(); ++press)
            QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton); // the walk up to 交来
        QCOMPARE(m_w->focusWidget(), m_w->txtJiaoLai());
        m_w->txtJiaoLai()->setText(QStringLiteral("10"));
        const QString number = m_w->txtDanHao()->text();
        printing::TblPrint::Runs().clear();
        {
            test::KeyForRealBox answer(QStringLiteral("成功保存单据，打印销售单吗？"), key, Qt::KeyboardModifiers(mods));
            QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton); // saved, then the question
            QVERIFY(answer.shown());
            QVERIFY(answer.closedByTheKey());
        }
        QCOMPARE(m_w->mode(), 0);
        QCOMPARE(m_w->txtDanHao()->text(), number);
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"药品销售\" WHERE \"单号\" = ?"), {number}).toInt(), 1);
        QCOMPARE(printing::TblPrint::Runs().size(), print ? 1 : 0);
        QVERIFY(!sent.isEmpty());
        QCOMPARE(sent.last(), qMakePair(QByteArray("\x1bs4"), QStringLiteral("2.5")));
    }

    // The till through its real port, a pseudo-terminal pair as the display's line: a retail
    // sale confirmed with Enter from the keyboard, 10 tendered for 7.50, the print question
    // answered from the keyboard too. Whatever the window does after the save (the question
    // going, the keyboard coming back), the last message on the line is the change.
    void displayEndsWithTheChange()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("the print question for real: run under tests/support/underwm.sh");
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("A"));
        const QString b = dir.filePath(QStringLiteral("B"));
        QProcess socat;
        socat.start(QStringLiteral("socat"), {QStringLiteral("-d"), QStringLiteral("-d"), QStringLiteral("pty,raw,echo=0,link=") + a,
                                              QStringLiteral("pty,raw,echo=0,link=") + b});
        QVERIFY2(socat.waitForStarted(), "socat is needed (scripts/setup installs it)");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(a) && QFile::exists(b), 10000);
        auto stopSocat = qScopeGuard([&] {
            socat.terminate();
            socat.waitForFinished(5000);
        });
        QSerialPort far;
        far.setPortName(QFileInfo(b).symLinkTarget());
        QVERIFY2(far.open(QIODevice::ReadOnly), qPrintable(far.errorString()));

        freshFile(readJson(QStringLiteral(QZ_FIXTURES) + QStringLiteral("/window-sale-save-edit-void/case.json"))
                      .value(QStringLiteral("file"))
                      .toObject());
        QVERIFY(settings::SaveSetting(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName(),
                                      QStringLiteral("Devices"), QStringLiteral("CustomerDisplay"), a));
        // The program's own sink: each message opens the port, writes and closes it.
        fCHSalePX::CustomerDisplay() = [](const QByteArray& sel, const QString& n) { devices::SendDisplayMessage(sel, n); };
        auto noDisplay = qScopeGuard([] { fCHSalePX::CustomerDisplay() = nullptr; });
        openWindow();
        m_w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
        startRetailSale();
        // The print question for real, answered No from the keyboard: the window gets the
        // keyboard back from it as on a desktop.
        ui::MessageBoxScript::setNonBlocking(false);
        auto blocking = qScopeGuard([] { ui::MessageBoxScript::setNonBlocking(true); });
        bool asked = false;
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isActiveWindow()) {
                asked = true;
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); // No: no slip
            }
        });
        answer.start(20);
        for (int press = 0; press < 8 && m_w->mode() == 1; ++press) {
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
            if (focus == m_w->txtJiaoLai()) {
                QTest::keySequence(focus, QKeySequence::SelectAll);
                QTest::keyClicks(focus, QStringLiteral("10"));
            }
            QTest::keyClick(focus, Qt::Key_Return);
        }
        QCOMPARE(m_w->mode(), 0);
        QVERIFY(asked);
        QTRY_COMPARE(QApplication::activeWindow(), m_w.get());

        const QByteArray change = QByteArray("\x1bs4") + devices::DisplayNumberBytes(QStringLiteral("2.5"));
        // Read until the change is in (or a generous bound has passed): a busy machine may hand
        // the last bytes over late, and a lull is no sign that nothing more comes.
        QByteArray got = far.readAll();
        QDeadlineTimer bound(30000);
        while (!got.endsWith(change) && !bound.hasExpired()) {
            if (far.bytesAvailable() > 0 || far.waitForReadyRead(200))
                got += far.readAll();
        }
        const QByteArray shown = got.toHex(' ');
        QVERIFY2(got.endsWith(change), shown.constData());
    }

    // A quantity beyond any number typed into the quantity cell: no bare overflow error while
    // typing, and 确定 stops with the line and the field named, as the store's door names them.
    void hugeQuantityTypedNamed()
    {
        freshFile(readJson(QStringLiteral(QZ_FIXTURES) + QStringLiteral("/window-sale-save-edit-void/case.json"))
                      .value(QStringLiteral("file"))
                      .toObject());
        openWindow();
        m_w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        setHeader({{QStringLiteral("cboKF"), QStringLiteral("01")}, {QStringLiteral("cboKeHu"), QStringLiteral("客户甲")}});
        typeRows({{QStringLiteral("1"), QJsonObject{{QStringLiteral("1"), QStringLiteral("2030011")},
                                                     {QStringLiteral("9"), QStringLiteral("K0508")},
                                                     {QStringLiteral("6"), QStringLiteral("2")}}}},
                 true);
        test::clearAlerts();
        const QRect cell = grid().cellRect(1, fCHSalePX::ColQty);
        QTest::mouseClick(grid().view()->viewport(), Qt::LeftButton, {},
                          grid().view()->viewport()->mapFrom(&grid(), cell.center()));
        QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        // The editor takes digits only: 1e308 is a 1 and 308 noughts, a key held down.
        const QString huge = QLatin1Char('1') + QString(308, QLatin1Char('0'));
        QTest::keyClicks(QApplication::focusWidget(), huge);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(grid().textMatrix(1, fCHSalePX::ColQty), huge);
        ui::MessageBoxScript script;
        for (int press = 0; press < 6 && !test::alertTexts().contains(QStringLiteral("第1行药品的'数量'超出范围，单据不能保存！"));
             ++press)
            QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        const QStringList alerts = test::alertTexts();
        QVERIFY2(alerts.contains(QStringLiteral("第1行药品的'数量'超出范围，单据不能保存！")), qPrintable(alerts.join(QLatin1Char('|'))));
        QVERIFY2(!alerts.join(QLatin1Char('|')).contains(QStringLiteral("溢出")), qPrintable(alerts.join(QLatin1Char('|'))));
        QCOMPARE(m_w->mode(), 1);
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"药品销售\"")).toInt(), 0);
    }

    // The customer typed into the header: Enter takes the item the typing completed to (the
    // sale stores its name), and a name nobody on file has is said, not passed over in silence.
    void customerTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // empty: not saved
        QTest::newRow("completed code") << QStringLiteral("K1") << QStringLiteral("客户甲");
        QTest::newRow("not on file") << QStringLiteral("XYZ") << QString();
    }
    void customerTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        freshFile(readJson(QStringLiteral(QZ_FIXTURES) + QStringLiteral("/window-sale-save-edit-void/case.json"))
                      .value(QStringLiteral("file"))
                      .toObject());
        openWindow();
        m_w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        setHeader({{QStringLiteral("cboKF"), QStringLiteral("01")}});
        typeRows({{QStringLiteral("1"), QJsonObject{{QStringLiteral("1"), QStringLiteral("2030011")},
                                                     {QStringLiteral("9"), QStringLiteral("K0508")},
                                                     {QStringLiteral("6"), QStringLiteral("2")}}}},
                 true);
        auto* customer = qobject_cast<QComboBox*>(m_w->control(QStringLiteral("cboKeHu")));
        QTest::mouseClick(customer->lineEdit(), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), customer); // the box holds the focus for its line edit
        QTest::keyClicks(QApplication::focusWidget(), typed);
        ui::MessageBoxScript script;
        script.answer(ui::Answer::No);
        for (int press = 0; press < 6 && m_w->mode() != 0; ++press)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        if (stored.isEmpty()) {
            QCOMPARE(m_w->mode(), 1);
            QVERIFY2(test::alertTexts().contains(
                         QStringLiteral("客户资料中没有编号为“XYZ”或名称含“XYZ”的客户：请键入或选择已有的客户，或先在‘客户资料’中增加。")),
                     qPrintable(test::alertTexts().join('\n')));
            QCOMPARE(m_w->focusWidget(), customer);
            return;
        }
        QCOMPARE(m_w->mode(), 0);
        QCOMPARE(db().scalar(QStringLiteral("SELECT \"客户\" FROM \"药品销售\"")).toString(), stored);
    }

    // The cashier types what was handed over before the confirm walk reaches 交来: every Enter
    // after it keeps the 20, and the change saved with the sale is the change given.
    void typedTenderedStays()
    {
        freshFile(readJson(QStringLiteral(QZ_FIXTURES) + QStringLiteral("/window-sale-save-edit-void/case.json"))
                      .value(QStringLiteral("file"))
                      .toObject());
        openWindow();
        m_w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
        QList<QPair<QByteArray, QString>> sent;
        fCHSalePX::CustomerDisplay() = [&](const QByteArray& sel, const QString& n) { sent << qMakePair(sel, n); };
        startRetailSale();
        QTest::mouseClick(m_w->txtJiaoLai(), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), m_w->txtJiaoLai());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("20"));
        QCOMPARE(m_w->txtZhaoShu()->text(), QStringLiteral("12.5"));
        ui::MessageBoxScript script;
        script.answer(ui::Answer::No);
        for (int press = 0; press < 8 && m_w->mode() != 0; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(m_w->txtJiaoLai()->text(), QStringLiteral("20"));
        }
        QCOMPARE(m_w->mode(), 0);
        QCOMPARE(m_w->txtZhaoShu()->text(), QStringLiteral("12.5"));
        QCOMPARE(sent.last(), qMakePair(QByteArray("\x1bs4"), QStringLiteral("12.5")));
        fCHSalePX::CustomerDisplay() = nullptr;
    }

    // A wholesale save still sends the change message (empty); Yes to the question prints the
    // slip; after a stored edit the tip names the POS drawer only.
    void afterSave()
    {
        freshFile(readJson(QStringLiteral(QZ_FIXTURES) + QStringLiteral("/window-sale-save-edit-void/case.json"))
                      .value(QStringLiteral("file"))
                      .toObject());
        openWindow();
        QList<QPair<QByteArray, QString>> sent;
        fCHSalePX::CustomerDisplay() = [&](const QByteArray& sel, const QString& n) { sent << qMakePair(sel, n); };
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        setHeader({{QStringLiteral("cboKF"), QStringLiteral("01")}, {QStringLiteral("cboKeHu"), QStringLiteral("客户甲")}});
        typeRows({{QStringLiteral("1"), QJsonObject{{QStringLiteral("1"), QStringLiteral("2030011")},
                                                     {QStringLiteral("9"), QStringLiteral("K0508")},
                                                     {QStringLiteral("6"), QStringLiteral("2")}}}},
                 true);
        printing::TblPrint::Runs().clear();
        {
            ui::MessageBoxScript script;
            script.answer(ui::Answer::Yes);
            confirm(m_w->cmdNew());
        }
        QCOMPARE(m_w->mode(), 0);
        QCOMPARE(printing::TblPrint::Runs().size(), 1);
        QCOMPARE(printing::TblPrint::Runs().first().mode, 10);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first(), qMakePair(QByteArray("\x1bs4"), QString()));

        QTest::mouseClick(m_w->cmdEdit(), Qt::LeftButton);
        QVERIFY(m_w->mfG()->toolTip().startsWith(QStringLiteral("1、要增加药品项目")));
        confirm(m_w->cmdEdit());
        QCOMPARE(m_w->mode(), 0);
        QVERIFY(m_w->lblTip()->text().endsWith(QStringLiteral("销售界面F4打开POS钱箱。")));
        fCHSalePX::CustomerDisplay() = nullptr;
    }

    // F4: the drawer bytes to the printer (unusable: "打印机无效"); F5: STX "M" to the display,
    // an unreachable port reported with ",打开端口出错。".
    void tillKeys()
    {
        freshFile();
        openWindow();
        m_w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
        QByteArray drawer;
        QList<QByteArray> display;
        fCHSalePX::CashDrawerHook() = nullptr;
        // The main menu binds F4 and F5 to other windows: inside the sales window the till wins.
        QAction menuF4;
        menuF4.setShortcut(QKeySequence(Qt::Key_F4));
        menuF4.setShortcutContext(Qt::ApplicationShortcut);
        int menuTriggered = 0;
        connect(&menuF4, &QAction::triggered, [&] { ++menuTriggered; });
        m_w->addAction(&menuF4);
        QTest::keyClick(m_w->txtBeiZhu(), Qt::Key_F4);
        m_w->removeAction(&menuF4);
        QCOMPARE(menuTriggered, 0);
        QVERIFY(test::alertTexts().contains(QStringLiteral("打印机无效")));
        test::clearAlerts();
        fCHSalePX::CashDrawerHook() = [&](const QByteArray& b) { drawer = b; return QString(); };
        m_w->activateWindow(); // the alert balloon took the activation
        QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
        m_w->mfG()->setFocus();
        QTest::keyClick(m_w->mfG()->view(), Qt::Key_F4);
        QCOMPARE(drawer, QByteArray("\x1b\x70\x00\x3c\xff", 5));
        QVERIFY(test::alertTexts().isEmpty());
        fCHSalePX::CustomerDisplay() = [&](const QByteArray& sel, const QString& n) {
            QVERIFY(n.isNull());
            display << sel;
        };
        QTest::keyClick(m_w->txtBeiZhu(), Qt::Key_F5);
        QCOMPARE(display, QList<QByteArray>{QByteArray("\x02M")});
        fCHSalePX::CustomerDisplay() = [](const QByteArray&, const QString&) {
            throw std::runtime_error("端口不存在");
        };
        QVERIFY(m_w->HandleTillKey(Qt::Key_F5));
        QVERIFY(test::alertTexts().contains(QStringLiteral("端口不存在,打开端口出错。")));
        fCHSalePX::CustomerDisplay() = nullptr;
        fCHSalePX::CashDrawerHook() = nullptr;
    }

    // The grid's right click: 税票辅助打印 enabled only while the sales menu is up, and it
    // reaches the tax-invoice hook. 格式 for admin only.
    void gridMenuAndFormat()
    {
        freshFile();
        openWindow();
        int taxInvoice = 0;
        fCHSalePX::TaxInvoiceHook() = [&](fCHSalePX& w) {
            QCOMPARE(&w, m_w.get());
            ++taxInvoice;
        };
        shell::fmenu& menu = shell::fmenu::instance();
        bool enabledWhileUp = false;
        test::WhenUp whenUp(menu.mnuCGJH, [&](QWidget*) {
            enabledWhileUp = menu.mnuPrintShui->isEnabled();
            menu.mnuPrintShui->trigger();
            menu.mnuCGJH->close();
        });
        QTest::mouseClick(m_w->mfG()->view()->viewport(), Qt::RightButton, {}, QPoint(60, 40));
        QTRY_VERIFY_WITH_TIMEOUT(whenUp.done(), 30000);
        QTRY_VERIFY(!menu.mnuCGJH->isVisible());
        QVERIFY(enabledWhileUp);
        QVERIFY(!menu.mnuPrintShui->isEnabled());
        QCOMPARE(taxInvoice, 1);
        fCHSalePX::TaxInvoiceHook() = nullptr;

        int opened = 0;
        fCHSalePX::FormatSettingsHook() = [&](QWidget*) { ++opened; };
        QTest::mouseClick(m_w->cmdGeShi(), Qt::LeftButton);
        QCOMPARE(opened, 0);
        QVERIFY(test::alertTexts().contains(QStringLiteral("只有系统管理员‘admin’才能进入此操作！")));
        data::session().CurrentOperator = QStringLiteral("admin");
        QTest::mouseClick(m_w->cmdGeShi(), Qt::LeftButton);
        QCOMPARE(opened, 1);
        fCHSalePX::FormatSettingsHook() = nullptr;
    }
};

QTEST_MAIN(tst_fCHSalePX)
#include "tst_fchsalepx.moc"
