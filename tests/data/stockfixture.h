// A data file opened the way the program holds it after login, for the stock-ledger tests: a
// private program folder with a fresh data file, the main workspace and database, and the
// shared catalogue and batch-stock recordsets in Shared(). Alerts are recorded from empty.
#pragma once

#include "alerts/AlertRecord.h"
#include "data/shareddata.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "support/testhelpers.h"

#include <QStringList>
#include <QVariant>

namespace qz::test {

class StockFixture : public SharedDataFile {
public:
    StockFixture()
    {
        auto& shared = data::Shared();
        shared.DrugCatalogRs = shared.MainDatabase->openRecordset(QStringLiteral("药品名录"), dao::RecordsetType::Table);
        shared.StockRs = shared.MainDatabase->openRecordset(QStringLiteral("FCKC"), dao::RecordsetType::Table);
        test::clearAlerts();
    }

    void addDrug(const QString& code, const QString& name = QStringLiteral("阿莫西林胶囊"),
                 const QString& whole = QStringLiteral("盒"), const QString& loose = QStringLiteral("粒"),
                 const QVariant& ratio = 10)
    {
        db().execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\", \"整量单位\", \"散量单位\", \"整散比\") "
                                    "VALUES (?, ?, ?, ?, ?)"),
                     {code, name, whole, loose, ratio});
    }

    void addBatch(const QString& index, const QString& room, const QString& drug, const QString& batch, double qty,
                  double price, const QVariant& form = QVariant(), const QVariant& packing = QVariant())
    {
        db().execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\", \"库房\", \"编号\", \"名称\", \"批号\", \"数量\", \"进价\", "
                                    "\"售价\", \"剂型\", \"包装规格\", \"效期\") VALUES (?, ?, ?, '阿莫西林胶囊', ?, ?, ?, 1, ?, ?, ?)"),
                     {index, room, drug, batch, qty, price, form, packing, QDate(2027, 6, 30)});
    }

    // A column of the batch row with this key (Null when the row is missing: see hasStock).
    QVariant stock(const QString& index, const QString& column)
    {
        auto rs = db().openRecordset(QStringLiteral("SELECT * FROM \"FCKC\" WHERE \"Index\" = ?"),
                                     dao::RecordsetType::Snapshot, {index});
        return rs->eof() ? QVariant() : rs->field(column).value();
    }
    bool hasStock(const QString& index)
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"FCKC\" WHERE \"Index\" = ?"), {index}).toInt() == 1;
    }
    int stockRows() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"FCKC\"")).toInt(); }

    static QStringList alertTexts() { return test::alertTexts(); }
    static void clearAlerts() { test::clearAlerts(); }
};

} // namespace qz::test
