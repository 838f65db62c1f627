#include "data/stockqty.h"

#include "data/reporter.h"
#include "data/batchprice.h"
#include "data/druglookup.h"
#include "data/errorreport.h"
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "data/stockkey.h"
#include "data/stockposting.h"
#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/runtime/leadingnumber.h"

#include <optional>

namespace qz::data {

namespace {

const QString CodeIndex = QStringLiteral("编号");
constexpr int DivisionByZero = 11;

void useCodeIndex(dao::Recordset& rs)
{
    if (rs.index() != CodeIndex)
        rs.setIndex(CodeIndex);
}

} // namespace

double ToLooseQty(const QString& sBianHao, const QString& sDanWei, double dblShuLiang, QString& sSanDanWei)
{
    dao::Recordset& drugs = SharedRecordset(Shared().DrugCatalogRs);
    useCodeIndex(drugs);
    if (!drugs.seek(QStringLiteral("="), sBianHao)) {
        Alert(QStringLiteral("未找到药品名录!不能更新该药品库存!请查找录入药品编号是否正确。"), 3000,
                             AlertSound::Warning);
        return 0;
    }
    double result = dblShuLiang;
    const QVariant wholeUnit = drugs.field(QStringLiteral("整量单位")).value();
    const QString looseUnit = drugs.field(QStringLiteral("散量单位")).toString();
    if (!wholeUnit.isNull() && wholeUnit.toString() == sDanWei) {
        const QVariant ratio = drugs.field(QStringLiteral("整散比")).value();
        // An empty ratio is no number to multiply by: the caller's error, never a quantity of
        // 0 (or of 1) taken for stock. A drug of one unit has nothing to convert.
        if (RatioUnset(ratio, wholeUnit.toString(), looseUnit) && !sDanWei.isEmpty())
            throw dao::EngineError(dao::ErrorNumber::InvalidUseOfNull, QStringLiteral("无效使用 Null"));
        if (!ratio.isNull())
            result = dblShuLiang * ratio.toDouble();
    }
    sSanDanWei = looseUnit;
    return result;
}

namespace {

// The routine step by step, for a pack ratio that cannot divide (Null, 0, not a number): it
// raises the error the caller expects.
double stockQtyWithRatioChecks(dao::Database& db, const QString& sKuFang, const QString& sBianHao,
                               const QString& sDanWei)
{
    // A drug has few rows in FCKC and a room very many: the unary plus keeps the engine on an
    // index that starts with 编号 whatever it guesses about the two.
    const QVariant total = db.scalar(
        QStringLiteral("SELECT SUM(\"数量\") FROM \"FCKC\" WHERE \"编号\" = ? AND +\"库房\" = ?"), {sBianHao, sKuFang});
    if (total.isNull())
        return 0;
    const QVariant wholeUnit =
        db.scalar(QStringLiteral("SELECT \"整量单位\" FROM \"药品名录\" WHERE \"编号\" = ?"), {sBianHao});
    if (wholeUnit.isNull() || wholeUnit.toString() != sDanWei)
        return total.toDouble();
    const QVariant ratio =
        db.scalar(QStringLiteral("SELECT \"整散比\" FROM \"药品名录\" WHERE \"编号\" = ?"), {sBianHao});
    if (ratio.isNull())
        throw dao::EngineError(dao::ErrorNumber::InvalidUseOfNull, QStringLiteral("无效使用 Null"));
    const double packRatio = ratio.toDouble();
    if (packRatio == 0)
        throw dao::EngineError(DivisionByZero, QStringLiteral("除数为零"));
    return total.toDouble() / packRatio;
}

} // namespace

double GetStockQty(const QString& sKuFang, const QString& sBianHao, const QString& sDanWei)
{
    dao::Database& db = SharedDatabase();
    // One statement, answered from the index over 编号, 库房 and 数量 and one catalogue row:
    // the total in the loose unit, or divided by the pack ratio when the unit asked is the
    // drug's whole unit (compared exactly). No rows: 0. Null only when the ratio cannot divide.
    const QVariant total = db.scalar(
        QStringLiteral("SELECT CASE WHEN d.\"整量单位\" = ? COLLATE BINARY THEN"
                       " CASE WHEN typeof(d.\"整散比\") IN ('integer', 'real') AND d.\"整散比\" <> 0"
                       " THEN TOTAL(k.\"数量\") / d.\"整散比\" END"
                       " ELSE TOTAL(k.\"数量\") END"
                       " FROM \"FCKC\" AS k LEFT JOIN \"药品名录\" AS d ON d.\"编号\" = k.\"编号\""
                       " WHERE k.\"编号\" = ? AND k.\"库房\" = ?"),
        {sDanWei, sBianHao, sKuFang});
    if (total.isNull())
        return stockQtyWithRatioChecks(db, sKuFang, sBianHao, sDanWei);
    return total.toDouble();
}

std::optional<QString> LineBatchRow(dao::Database& db, const QString& room, const QString& drug, const QString& batch,
                                    const QString& index, double loosePrice)
{
    if (!index.isEmpty() && KeyIsOfBatch(index, room, drug, batch)) {
        const QVariant row = db.scalar(QStringLiteral("SELECT \"Index\" FROM \"FCKC\" WHERE \"Index\" = ? AND \"库房\" = ? "
                                                      "AND \"编号\" = ? AND \"批号\" = ?"),
                                       {index, room, drug, batch});
        return row.isNull() ? std::nullopt : std::optional<QString>(row.toString());
    }
    return FindBatchRowOfPrice(db, room, drug, batch, loosePrice);
}

bool SeekLineBatch(const QString& sKuFang, const QString& sBianHao, const QString& sPiHao, const QString& sIndex,
                   double loosePrice)
{
    try {
        dao::Recordset& stock = SharedRecordset(Shared().StockRs);
        useCodeIndex(stock);
        const std::optional<QString> key = LineBatchRow(SharedDatabase(), sKuFang, sBianHao, sPiHao, sIndex, loosePrice);
        if (key && stock.seek(QStringLiteral("="), *key))
            return true;
        Alert(QStringLiteral("没有找到该批号的库存数据！请确认药品编号或批号是否正确！"), 3000,
                             AlertSound::Warning);
        return false;
    } catch (...) {
        ShowError(0);
        return false;
    }
}

bool SeekStockBatch(const QString& sKuFang, const QString& sBianHao, const QString& sPiHao, const QString& sJinJia)
{
    return SeekLineBatch(sKuFang, sBianHao, sPiHao, QString(), rt::LeadingNumber(sJinJia));
}

std::optional<double> BatchLooseQty(dao::Database& db, const QString& room, const QString& drug, const QString& batch,
                                    double keyPrice, const QString& index)
{
    const std::optional<QString> key = LineBatchRow(db, room, drug, batch, index, keyPrice);
    if (!key)
        return std::nullopt;
    return db.scalar(QStringLiteral("SELECT coalesce(\"数量\", 0) FROM \"FCKC\" WHERE \"Index\" = ?"), {*key}).toDouble();
}

std::optional<double> BatchBookQty(dao::Database& db, const QString& room, const QString& code, const QString& batch,
                                   double price, const QString& unit, const QString& index)
{
    const std::optional<DrugUnits> drug = FindDrug(db, code);
    if (!drug)
        return BatchLooseQty(db, room, code, batch, price, index);
    const std::optional<double> loose =
        BatchLooseQty(db, room, code, batch, LooseBatchPrice(price, unit, *drug), index);
    if (!loose)
        return std::nullopt;
    if (IsWholeUnit(unit, drug->wholeUnit, drug->ratio))
        return *loose / drug->ratio;
    return *loose;
}

} // namespace qz::data
