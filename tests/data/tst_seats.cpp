// The list of signed-on seats: moving this seat's row to another operator.
#include "data/passwords.h"
#include "data/seats.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "support/testhome.h"

#include <QtTest>

#include <memory>

using namespace qz;

namespace {

const QString OtherComputer = QStringLiteral("OTHER-PC");

// A fresh data file with this seat (admin) signed on, and 张三 signed on at another computer.
struct SeatsFixture {
    test::TestHome home;
    std::unique_ptr<dao::Database> database;
    SeatsFixture()
    {
        database = dao::Database::open(home.makeDataFile(), data::MainPassword());
        const QString seat = QStringLiteral(
            "INSERT INTO \"NetUser\" (\"UserName\", \"Time\", \"Computer\") VALUES (?, '2026-03-09 08:00:00', ?)");
        database->execute(seat, {QStringLiteral("admin"), os::ComputerName()});
        database->execute(seat, {QStringLiteral("张三"), OtherComputer});
    }
    dao::Database& db() { return *database; }

    // "name@computer" of every NetUser row, in table order.
    QStringList seats()
    {
        QStringList out;
        auto rs = db().openRecordset(
            QStringLiteral("SELECT \"UserName\", \"Computer\" FROM \"NetUser\" ORDER BY rowid"),
            dao::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext())
            out << rs->field(0).toString() + QLatin1Char('@') + rs->field(1).toString();
        return out;
    }
};

} // namespace

class tst_Seats : public QObject {
    Q_OBJECT

private slots:
    void seatKeepsOneRow();
};

void tst_Seats::seatKeepsOneRow()
{
    SeatsFixture f;
    const QString here = os::ComputerName();
    // A row 张三 left at this computer by a run that did not end normally.
    f.db().execute(QStringLiteral("INSERT INTO \"NetUser\" (\"UserName\", \"Computer\") VALUES ('张三', ?)"), {here});
    data::MoveSeat(f.db(), QStringLiteral("admin"), QStringLiteral("张三"), here);
    QCOMPARE(f.seats(), (QStringList{QStringLiteral("张三@") + here, QStringLiteral("张三@") + OtherComputer}));
    // Back again: admin's row at this computer, the other computer's row untouched.
    data::MoveSeat(f.db(), QStringLiteral("张三"), QStringLiteral("admin"), here);
    QCOMPARE(f.seats(), (QStringList{QStringLiteral("admin@") + here, QStringLiteral("张三@") + OtherComputer}));
}

QTEST_MAIN(tst_Seats)
#include "tst_seats.moc"
