// Another seat on the same data file, for the record-window tests: one operation, then exit
// code 0 when it was stored.
//   record_seat <data file> sale <quantity> <amount>  a sale from batch B1 of room 01 to 客户甲
//   record_seat <data file> set <table> <编号> <column> <text>  a record window's kind of edit
//   record_seat <data file> sql <statement>…  statements of its own, in one transaction
#include "data/documentstore.h"
#include "data/passwords.h"
#include "data/reporter.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/transaction.h"

#include <QCoreApplication>
#include <QDate>
#include <QTextStream>

using namespace qz;

namespace {

struct Silent : data::Reporter {
    void alert(const QString& text, int, data::AlertSound) override { QTextStream(stderr) << text << '\n'; }
    bool ask(const QString&, int) override { return false; }
};

bool sale(dao::Database& db, double qty, double amount)
{
    data::Document d;
    d.kind = data::DocumentKind::Sale;
    const data::DocumentKindInfo& k = data::KindInfo(d.kind);
    d.header = {{QStringLiteral("日期"), QDate::currentDate()}, {QStringLiteral("行数"), 1},
                {k.roomColumn, QStringLiteral("01")},         {QStringLiteral("客户"), QStringLiteral("客户甲")},
                {QStringLiteral("售价合计"), amount}};
    data::DocumentLine l;
    l.dindex = 1;
    l.cells = {{QStringLiteral("编号"), QStringLiteral("1010001")}, {QStringLiteral("名称"), QStringLiteral("阿莫西林")},
               {QStringLiteral("单位"), QStringLiteral("粒")},      {QStringLiteral("批号"), QStringLiteral("B1")},
               {QStringLiteral("进价"), 2.0},                        {QStringLiteral("售价"), amount / qty},
               {QStringLiteral("售价2"), amount / qty},              {QStringLiteral("零售价"), amount / qty},
               {QStringLiteral("单价"), amount / qty}, // a sale's amount is its quantity × 单价
               {QStringLiteral("效期"), QDate(2028, 1, 1)},          {k.quantityColumn, qty}};
    d.lines = {l};
    return data::SaveNewDocument(db, d).stored;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    Silent reporter;
    data::SetReporter(&reporter);
    try {
        auto db = dao::Database::open(args[1], data::MainPassword());
        if (args[2] == QLatin1String("sale") && args.size() == 5)
            return sale(*db, args[3].toDouble(), args[4].toDouble()) ? 0 : 1;
        if (args[2] == QLatin1String("set") && args.size() == 7) {
            auto rs = db->openRecordset(QStringLiteral("SELECT * FROM \"%1\" WHERE \"编号\" = ?").arg(args[3]),
                                        dao::RecordsetType::Dynaset, {args[4]});
            rs->edit();
            rs->field(args[5]).setValue(args[6]);
            rs->update();
            return 0;
        }
        if (args[2] == QLatin1String("sql")) {
            dao::Transaction tx(*db);
            for (const QString& statement : args.mid(3))
                db->execute(statement);
            tx.commit();
            return 0;
        }
    } catch (const std::exception& e) {
        QTextStream(stderr) << e.what() << '\n';
        return 1;
    }
    return 2;
}
