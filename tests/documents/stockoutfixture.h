// What the stock-out window tests share: a data file with two rooms, a catalogue drug and a
// stored batch of it, the golden-case runner (controls as typed → the value handed to the
// store → the data file's rows) and the grid's cell helpers.
#pragma once

#include "documents/goldenjson.h"
#include "documents/fAddToGrd.h"
#include "documents/fAddToGrdSel.h"
#include "data/document.h"
#include "data/documentstore.h"
#include "data/shareddata.h"
#include "widgets/gridhelpers.h"
#include "documents/stockoutkinds.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/runtime/dates.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messageboxscript.h"
#include "shell/core/optionglobals.h"
#include "support/testhelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

namespace stockout_test {

using namespace qz;
using qz::test::readJson;
using qz::test::same;
using namespace qz::documents;

// QStringLiteral accepts only a literal, so the build has to define QZ_FIXTURES as a quoted
// string.
inline QString fixtures()
{
    return QStringLiteral(QZ_FIXTURES);
}

// A value against an expected JSON value: numbers within 1e-9, dates by their day.
inline bool sameValue(const QVariant& got, const QJsonValue& want, QString* why)
{
    if (want.isDouble()) {
        if (!got.isNull() && std::abs(got.toDouble() - want.toDouble()) < 1e-9)
            return true;
        *why = QStringLiteral("expected %1, got %2").arg(want.toDouble()).arg(got.toString());
        return false;
    }
    // Everything but a number is compared as text. A JSON null reads as empty text, so it matches
    // a null or empty value.
    QString g = got.typeId() == QMetaType::QDate ? got.toDate().toString(Qt::ISODate) : got.toString();
    // A date with a time loses its time only when the expected text is ten characters long:
    // 2026-03-01T00:00:00.000 is cut to 2026-03-01. The hyphen test keeps other long texts from
    // being shortened into a false match.
    if (want.toString().size() == 10 && g.size() > 10 && g.at(4) == QLatin1Char('-'))
        g = g.left(10);
    if (g == want.toString())
        return true;
    *why = QStringLiteral("expected '%1', got '%2'").arg(want.toString(), g);
    return false;
}

// Call fresh() first, then create w over db(), since fresh() drops the window it finds. Nothing in
// the class fills handed; the test has to do that when the window hands its document over, or
// runGolden() fails. The file is declared before the window so that it is destroyed after it.
class Fixture {
public:
    std::unique_ptr<test::SharedDataFile> file;
    std::unique_ptr<StockOutWindow> w;
    std::optional<data::Document> handed;

    dao::Database& db() { return file->db(); }
    // Dereferences w, so it may be used only once the test has made its window.
    ui::FlexGrid& grid() { return *w->mfG(); }

    // Two rooms, one drug (10 粒 a 盒), batch K0508 of 10 盒 at cost 12 in room 01.
    void fresh()
    {
        // The window goes before its data file is replaced, so it never stands over a closed
        // database.
        w.reset();
        file = std::make_unique<test::SharedDataFile>();
        auto& d = db();
        // Emptied first so that the two rooms inserted next are the only ones, whatever the new
        // file starts with.
        d.execute(QStringLiteral("DELETE FROM \"库房资料\""));
        d.execute(QStringLiteral("INSERT INTO \"库房资料\"(\"编号\",\"名称\") VALUES('01','药库'),('02','门市')"));
        d.execute(QStringLiteral("INSERT INTO \"供货单位\"(\"编号\",\"名称\",\"联系人\",\"发生金额\") VALUES('G1','供货甲','赵',0)"));
        // Catalogue prices are per 粒: with 10 to the 盒, 1.2 and 1.5 here agree with the 12 and 15
        // a 盒 on the stock-in line below.
        d.execute(QStringLiteral("INSERT INTO \"药品名录\"(\"编号\",\"名称\",\"规格\",\"产地\",\"整量单位\",\"散量单位\",\"整散比\","
                                 "\"进价\",\"售价\",\"售价2\",\"零售价\",\"无批号\") VALUES"
                                 "('2030011','阿莫西林胶囊','0.25g','石家庄','盒','粒',10,1.2,1.5,1.4,1.8,0)"));
        auto& s = data::Shared();
        // Opened after the inserts, so the room snapshot includes both rooms.
        s.StoreRoomRs = d.openRecordset(QStringLiteral("库房资料"), dao::RecordsetType::Snapshot);
        s.SupplierRs = d.openRecordset(QStringLiteral("供货单位"), dao::RecordsetType::Table);
        s.DrugCatalogRs = d.openRecordset(QStringLiteral("药品名录"), dao::RecordsetType::Table);
        s.StockRs = d.openRecordset(QStringLiteral("FCKC"), dao::RecordsetType::Table);
        data::session().CurrentOperator = QStringLiteral("操作员");
        data::session().LoginDay = rt::Today();

        // The batch is made by storing a stock-in document, not by inserting into FCKC, so its row
        // has the form the store itself writes.
        data::Document in;
        in.kind = data::DocumentKind::StockIn;
        in.header = {{QStringLiteral("单号"), QStringLiteral("RK2603010")},
                     {QStringLiteral("日期"), QDate(2026, 3, 1)},
                     {QStringLiteral("库房"), QStringLiteral("01")},
                     {QStringLiteral("供货商"), QStringLiteral("供货甲")},
                     {QStringLiteral("行数"), 1}};
        data::DocumentLine l;
        // The line number stands both in the field and in the Dindex cell; keep the two equal.
        l.dindex = 1;
        l.cells = {{QStringLiteral("Dindex"), 1},          {QStringLiteral("编号"), QStringLiteral("2030011")},
                   {QStringLiteral("名称"), QStringLiteral("阿莫西林胶囊")}, {QStringLiteral("单位"), QStringLiteral("盒")},
                   {QStringLiteral("数量"), 10},           {QStringLiteral("进价"), 12},
                   {QStringLiteral("售价"), 15},           {QStringLiteral("批号"), QStringLiteral("K0508")},
                   {QStringLiteral("效期"), QDate(2027, 6, 30)}};
        in.lines << l;
        const data::StoreOutcome o = data::SaveNewDocument(d, in);
        // A failed check returns from fresh() alone. A caller that must not go on should look at
        // QTest::currentTestFailed().
        QVERIFY2(o.stored, qPrintable(o.alerts.join(QLatin1Char('|'))));
        d.execute(QStringLiteral("DELETE FROM \"入库资料\"")); // only the batch matters here
    }

    double batchQty(const QString& room = QStringLiteral("01"))
    {
        // A null quantity is returned as 0, so 0 alone does not prove that the batch was used up.
        return db().scalar(QStringLiteral("SELECT \"数量\" FROM \"FCKC\" WHERE \"库房\" = ? AND \"批号\" = 'K0508'"), {room}).toDouble();
    }

    // Enters a cell as a click would.
    void enter(int row, int col)
    {
        grid().setRow(row);
        grid().setCol(col);
        // Setting the row and column may already have opened the editor, so the cell is entered by
        // hand only when no editor is showing.
        if (!w->lineGrid().visibleEditor())
            w->lineGrid().EnterCell();
    }

    // One line picked through the picker opened from the code cell of row 1 with "+": the drug,
    // its unit (Down for the loose one), quantity in the batch chooser; check runs while the
    // chooser's prices stand in the picker's boxes. The window must be the active document form.
    void pick(const QString& code, bool loose, const QString& quantity,
              const std::function<void(fAddToGrd&)>& check = {})
    {
        enter(1, 1);
        QTest::keyClick(w->lineGrid().txtBianMa(), Qt::Key_Plus);
        // The guarded pointer becomes null if the picker is destroyed on its way, which keeps the
        // delete at the end harmless.
        QPointer<fAddToGrd> picker = fAddToGrd::instance(false);
        QVERIFY(picker && picker->isVisible());
        picker->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(picker));
        picker->txtEnter->setFocus();
        QTest::keyClicks(picker->txtEnter, code);
        QTest::keyClick(picker->txtEnter, Qt::Key_Return); // the search
        // Sent to whichever widget the search left in focus; the comparison after it proves that
        // the focus then reached the unit box.
        QTest::keyClick(picker->focusWidget(), Qt::Key_Return); // the unit
        QCOMPARE(picker->focusWidget(), picker->cboDanWei);
        if (loose)
            QTest::keyClick(picker->cboDanWei, Qt::Key_Down);
        // Queued before the Return that opens the chooser: the chooser is modal and holds up that
        // key click, so only a timer run by its own event loop can type into it. The quantity is
        // captured by value because the lambda runs later.
        QTimer::singleShot(0, [quantity] {
            auto* chooser = qobject_cast<fAddToGrdSel*>(QApplication::activeModalWidget());
            QVERIFY(chooser);
            chooser->txtKC->setText(quantity);
            QTest::keyClick(chooser->txtKC, Qt::Key_Return); // arms
            QTest::keyClick(chooser->txtKC, Qt::Key_Return); // writes back and closes
        });
        QTest::keyClick(picker->cboDanWei, Qt::Key_Return);
        // Focus on the first price box shows that the chooser has closed. The check has to run
        // here, before the next two Returns turn the prices into a line.
        QCOMPARE(picker->focusWidget(), picker->txtRuKuJia);
        if (check)
            check(*picker);
        QTest::keyClick(picker->txtRuKuJia, Qt::Key_Return);
        QTest::keyClick(picker->txtChuKuJia, Qt::Key_Return); // the line
        delete picker.data();
    }

    // Each key names a control of the window, and an unknown one fails. Values are read as
    // strings, so a JSON number would arrive as empty text, and dates must be in ISO form. With
    // visited false the texts are set but the controls' tags stay as they were.
    void setHeader(const QJsonObject& h, bool visited = true)
    {
        for (auto it = h.begin(); it != h.end(); ++it) {
            QWidget* c = w->control(it.key());
            QVERIFY2(c, qPrintable(it.key()));
            if (auto* e = qobject_cast<QLineEdit*>(c))
                e->setText(it.value().toString());
            else if (auto* b = qobject_cast<QComboBox*>(c))
                b->setEditText(it.value().toString());
            else if (auto* d = qobject_cast<QDateEdit*>(c))
                d->setDate(QDate::fromString(it.value().toString(), Qt::ISODate));
            if (visited)
                widgets::SetControlTag(c, QStringLiteral("T"));
        }
    }

    // A golden folder: the typed controls, the value handed over, the rows in the file.
    void runGolden(const QString& folder)
    {
        const QString dir = fixtures() + QLatin1Char('/') + folder;
        const QJsonObject in = readJson(dir + QStringLiteral("/input.json"));
        const QJsonObject want = readJson(dir + QStringLiteral("/expected.json"));
        // An empty object on either side must fail, or the loops below would have nothing to
        // compare and the case would pass.
        QVERIFY(!in.isEmpty() && !want.isEmpty());
        // The same button serves twice: this click starts a new document (mode 1), and the one
        // after the cells are filled stores it (mode 0).
        QTest::mouseClick(w->cmdNew(), Qt::LeftButton);
        QCOMPARE(w->mode(), 1);
        setHeader(in.value(QStringLiteral("header")).toObject());
        const QJsonObject rows = in.value(QStringLiteral("rows")).toObject();
        // Rows are keyed by grid row and their cells start at column 1: "2": ["a", "b"] puts a in
        // row 2, column 1 and b in column 2. Cells must be strings here too.
        for (auto r = rows.begin(); r != rows.end(); ++r) {
            const QJsonArray cells = r.value().toArray();
            for (int c = 0; c < cells.size(); ++c)
                grid().setTextMatrix(r.key().toInt(), c + 1, cells.at(c).toString());
        }
        // The cells were set without going through the editors, so this is called directly before
        // storing.
        w->CeckMoney();
        QTest::mouseClick(w->cmdNew(), Qt::LeftButton);
        // Checked before handed is dereferenced. The alerts tell why the window kept the document
        // back; the next check covers one handed over but refused by the store.
        QVERIFY2(handed.has_value(), qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        QVERIFY2(w->lastOutcome().stored, qPrintable(w->lastOutcome().alerts.join(QLatin1Char('|'))));
        QCOMPARE(w->mode(), 0);

        QString why;
        const QJsonObject h = want.value(QStringLiteral("header")).toObject();
        // Only the fields named in expected.json are compared; others in the header go unnoticed.
        for (auto it = h.begin(); it != h.end(); ++it)
            QVERIFY2(sameValue(handed->header.value(it.key()), it.value(), &why), qPrintable(it.key() + QStringLiteral(": ") + why));
        const QJsonArray lines = want.value(QStringLiteral("lines")).toArray();
        // The counts must agree exactly, which also keeps the indexing below within range.
        QCOMPARE(handed->lines.size(), lines.size());
        for (int i = 0; i < lines.size(); ++i) {
            const QJsonObject l = lines.at(i).toObject();
            // Every expected line needs its Dindex, since a missing one reads as 0.
            QCOMPARE(handed->lines.at(i).dindex, l.value(QStringLiteral("Dindex")).toInt());
            for (auto it = l.begin(); it != l.end(); ++it)
                QVERIFY2(sameValue(handed->lines.at(i).value(it.key()), it.value(), &why),
                         qPrintable(QStringLiteral("line %1 %2: ").arg(i + 1).arg(it.key()) + why));
        }
        // Each entry pairs a query with the single value it should yield, read from the data file
        // after storing. Without a "file" list no rows are checked.
        for (const QJsonValue& v : want.value(QStringLiteral("file")).toArray()) {
            const QJsonObject o = v.toObject();
            const QString sql = o.value(QStringLiteral("sql")).toString();
            QVERIFY2(sameValue(db().scalar(sql), o.value(QStringLiteral("want")), &why), qPrintable(sql + QStringLiteral(": ") + why));
        }
    }
};

} // namespace stockout_test
