// Boxes bound to a recordset's columns: shown on each move, read back typed for their column.
#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/recordset.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/recordbinder.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

using namespace qz;

class tst_RecordBinder : public QObject {
    Q_OBJECT

private slots:
    void showsWritesAndTypes();
};

void tst_RecordBinder::showsWritesAndTypes()
{
    // Declared first so that it is destroyed last, after the recordset and database that use its
    // file.
    QTemporaryDir dir;
    auto db = dao::Database::create(dir.filePath(QStringLiteral("t.dat")), QString());
    db->execute(QStringLiteral("CREATE TABLE \"t\" (\"名称\" TEXT(50) COLLATE NOCASE, \"数量\" DOUBLE, \"日期\" DATETIME, \"库房\" TEXT(20))"));
    // The second row has a Null number and a Null date, which the checks after the move depend on.
    db->execute(QStringLiteral("INSERT INTO \"t\" VALUES ('甲', 2.5, '2024-03-01 00:00:00', '01'), ('乙', NULL, NULL, '02')"));
    auto rs = db->openRecordset(QStringLiteral("t"), dao::RecordsetType::Dynaset);

    ui::DataControl dta;
    ui::RecordBinder binder(&dta);
    QLineEdit name, qty;
    QDateEdit day;
    QLabel room;
    binder.bind(&name, QStringLiteral("名称"));
    binder.bind(&qty, QStringLiteral("数量"));
    binder.bind(&day, QStringLiteral("日期"));
    binder.bind(&room, QStringLiteral("库房"));
    // Setting the recordset fills the boxes bound before it from the current row, without a move.
    dta.setRecordset(rs.get());
    QCOMPARE(name.text(), QStringLiteral("甲"));
    QCOMPARE(qty.text(), QStringLiteral("2.5"));
    QCOMPARE(day.date(), QDate(2024, 3, 1));
    QCOMPARE(room.text(), QStringLiteral("01"));

    rs->moveNext();
    // The move was made on the recordset directly, so the control has to be told before the boxes
    // change.
    dta.notifyMoved();
    QCOMPARE(qty.text(), QString());
    // A date edit can't be empty, so one reserved date stands for Null and is read back as Null.
    QCOMPARE(day.date(), ui::RecordBinder::nullDate()); // a Null date shows blank
    QVERIFY(binder.value(&day).isNull());
    QVERIFY(binder.value(&qty).isNull());
    QVERIFY(!binder.values().contains(QStringLiteral("库房"))); // a label only shows

    // Written back typed: a number for a number column, a text that is none refused (3421).
    rs->edit();
    // The blanks around the 7 are dropped and it is stored as a real, not as text.
    qty.setText(QStringLiteral(" 7 "));
    day.setDate(QDate(2025, 1, 2));
    // Writing goes between edit() and update(): it fills the row being edited, and update() stores
    // it.
    binder.write(*rs);
    rs->update();
    QCOMPARE(db->scalar(QStringLiteral("SELECT typeof(\"数量\") FROM \"t\" WHERE \"名称\" = '乙'")).toString(), QStringLiteral("real"));
    QCOMPARE(db->scalar(QStringLiteral("SELECT \"日期\" FROM \"t\" WHERE \"名称\" = '乙'")).toDateTime().date(), QDate(2025, 1, 2));
    qty.setText(QStringLiteral("abc"));
    try {
        // Reading the box is enough to raise the error; nothing needs to be written.
        binder.value(&qty);
        QFAIL("a text that is no number was taken");
    } catch (const dao::EngineError& e) {
        QCOMPARE(e.number(), dao::ErrorNumber::ConversionError);
    }

    // No row: every box empty.
    dta.setRecordset(nullptr);
    QCOMPARE(name.text(), QString());
    QCOMPARE(room.text(), QString());
}

QTEST_MAIN(tst_RecordBinder)
#include "tst_recordbinder.moc"
