// The sales window for real, offscreen: its modes and the till row, a wholesale sale typed in,
// saved, edited to another customer and room and voided through the store down to the data
// file's rows (golden folders window-sale-*), the below-cost refusal before the store, the
// totals over coded rows only, and the key walk of the cell editors.
#include "documents/goldenjson.h"
#include "documents/fCHSalePX.h"
#include "data/document.h"
#include "data/shareddata.h"
#include "data/widgets/gridhelpers.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/sqltext.h"
#include "platform/runtime/dates.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messageboxscript.h"
#include "shell/core/optionglobals.h"
#include "support/testhelpers.h"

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
#include <QtTest>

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
    QString g = got.typeId() == QMetaType::QDate ? got.toDate().toString(Qt::ISODate) : got.toString();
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
        m_w->grab().save(QDir::temp().filePath(QStringLiteral("fchsalepx-retail.png")));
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
        const QJsonObject shown = n.value(QStringLiteral("shown")).toObject();
        for (auto r = shown.begin(); r != shown.end(); ++r) {
            const QJsonObject cells = r.value().toObject();
            for (auto k = cells.begin(); k != cells.end(); ++k)
                QCOMPARE(grid().textMatrix(r.key().toInt(), k.key().toInt()), k.value().toString());
        }
        confirm(m_w->cmdNew());
        QVERIFY2(m_handed.has_value(), qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        checkDocument(*m_handed, n.value(QStringLiteral("document")).toObject());
        QVERIFY2(m_w->lastOutcome().stored, qPrintable(m_w->lastOutcome().alerts.join(QLatin1Char('|'))));
        checkFile(n.value(QStringLiteral("check")).toObject());
        m_w->grab().save(QDir::temp().filePath(QStringLiteral("fchsalepx.png")));

        const QJsonObject e = c.value(QStringLiteral("edit")).toObject();
        m_handed.reset();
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
    // the cost itself passes; with the option off both pass.
    void belowCost_data()
    {
        QTest::addColumn<bool>("forbid");
        QTest::addColumn<QString>("price");
        QTest::addColumn<bool>("saved");
        QTest::newRow("1.4 below 1.5 refused") << true << QStringLiteral("1.4") << false;
        QTest::newRow("1.5 equal passes") << true << QStringLiteral("1.5") << true;
        QTest::newRow("option off") << false << QStringLiteral("1.4") << true;
    }
    void belowCost()
    {
        QFETCH(bool, forbid);
        QFETCH(QString, price);
        QFETCH(bool, saved);
        QJsonObject rows = readJson(QStringLiteral(QZ_FIXTURES) + QStringLiteral("/window-sale-save-edit-void/case.json"))
                               .value(QStringLiteral("file"))
                               .toObject();
        freshFile(rows);
        db().execute(QStringLiteral("UPDATE \"FCKC\" SET \"进价\" = 1.5"));
        shell::Options().ForbidBelowCost = forbid;
        openWindow();
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        setHeader({{QStringLiteral("cboKF"), QStringLiteral("01")}, {QStringLiteral("cboKeHu"), QStringLiteral("客户甲")}});
        typeRows({{QStringLiteral("2"),
                   QJsonObject{{QStringLiteral("1"), QStringLiteral("2030011")}, {QStringLiteral("9"), QStringLiteral("K0508")},
                               {QStringLiteral("6"), QStringLiteral("2")}, {QStringLiteral("7"), price}}}},
                 true);
        QCOMPARE(m_w->mfg2()->textMatrix(2, fCHSalePX::CostPrice), QStringLiteral("1.5"));
        confirm(m_w->cmdNew());
        QCOMPARE(m_handed.has_value(), saved);
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"药品销售\"")).toInt(), saved ? 1 : 0);
        if (!saved) {
            QCOMPARE(m_w->mode(), 1);
            QVERIFY(test::alertTexts().contains(fCHSalePX::BelowCostText(2, 1.4)));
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
        QCOMPARE(m_w->mfg2()->textMatrix(1, fCHSalePX::CostTotal), QStringLiteral("0.369"));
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
        row("code right → name, looks up", E::Code, Qt::Key_Right, 1, W::Column, 2, true);
        row("code left → row above, batch", E::Code, Qt::Key_Left, 1, W::PreviousRowAt, 9, false);
        row("name right → quantity", E::Name, Qt::Key_Right, 2, W::Column, 6, false);
        row("quantity right → price", E::Number, Qt::Key_Right, 6, W::Column, 7, false);
        row("price right → batch", E::Number, Qt::Key_Right, 7, W::Column, 9, false);
        row("price left → quantity", E::Number, Qt::Key_Left, 7, W::Column, 6, false);
        row("quantity left → name", E::Number, Qt::Key_Left, 6, W::Column, 2, false);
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
};

QTEST_MAIN(tst_fCHSalePX)
#include "tst_fchsalepx.moc"
