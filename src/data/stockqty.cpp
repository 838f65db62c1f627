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

// The error of a quantity in the whole unit of a drug without a pack ratio, naming the drug as
// the postings' refusal does: by its 名称, or its code where the file lost the name.
dao::EngineError unsetRatio(const QString& name, const QString& code)
{
    return UnsetRatioError(name.isEmpty() ? code : name);
}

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
    // Read as values: an empty unit is Null as often as it is "".
    const QString wholeUnit = drugs.field(QStringLiteral("整量单位")).value().toString();
    const QString looseUnit = drugs.field(QStringLiteral("散量单位")).value().toString();
    double result = dblShuLiang;
    if (IsWholeUnit(sDanWei, wholeUnit)) {
        // A ratio nobody set is no number to multiply by: the caller's error, never a quantity
        // taken for stock at a guessed ratio.
        const std::optional<double> ratio = PackRatio(drugs.field(QStringLiteral("整散比")).value(), wholeUnit, looseUnit);
        if (!ratio)
            throw unsetRatio(drugs.field(QStringLiteral("名称")).value().toString(), sBianHao);
        result = dblShuLiang * *ratio;
    }
    sSanDanWei = looseUnit;
    return result;
}

double GetStockQty(const QString& sKuFang, const QString& sBianHao, const QString& sDanWei)
{
    dao::Database& db = SharedDatabase();
    // One statement, answered from the index over 编号, 库房 and 数量 and one catalogue row:
    // the total in the loose unit, or divided by the pack ratio (PackRatio's rule) when the unit
    // asked is the drug's whole unit. No rows: 0. Null only for a drug without a ratio.
    static const QString statement =
        QStringLiteral("SELECT CASE WHEN d.\"整量单位\" = ? COLLATE BINARY AND d.\"整量单位\" <> ''"
                       " THEN TOTAL(k.\"数量\") / (%1) ELSE TOTAL(k.\"数量\") END"
                       " FROM \"FCKC\" AS k LEFT JOIN \"药品名录\" AS d ON d.\"编号\" = k.\"编号\""
                       " WHERE k.\"编号\" = ? AND k.\"库房\" = ?")
            .arg(PackRatioSql(QStringLiteral("d")));
    const QVariant total = db.scalar(statement, {sDanWei, sBianHao, sKuFang});
    if (total.isNull()) {
        const QVariant name = db.scalar(QStringLiteral("SELECT \"名称\" FROM \"药品名录\" WHERE \"编号\" = ?"), {sBianHao});
        throw unsetRatio(name.toString(), sBianHao);
    }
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
    if (drug->ratioMissingFor(unit))
        throw UnsetRatioError(drug->shownName());
    return *loose / (IsWholeUnit(unit, drug->wholeUnit) ? drug->ratio : 1.0);
}

} // namespace qz::data
