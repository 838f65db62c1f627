#include "data/importposting.h"

#include "data/reporter.h"
#include "data/batchprice.h"
#include "data/druglookup.h"
#include "data/errorreport.h"
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "data/stockkey.h"
#include "data/stockposting.h"
#include "data/stockqty.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"

#include <optional>

namespace qz::data {

ImportedStockLine ImportedStockLine::fromColumns(const std::function<QVariant(const QString&)>& value)
{
    const auto v = [&value](const char* column) { return value(QString::fromUtf8(column)); };
    ImportedStockLine l;
    l.name = v("名称");
    l.guiGe = v("规格");
    l.origin = v("产地");
    l.unit = v("单位");
    l.quantity = v("数量");
    l.costPrice = v("进价");
    l.salePrice = v("售价");
    l.salePrice2 = v("售价2");
    l.unitPrice = v("单价");
    l.retailPrice = v("零售价");
    l.batch = v("批号");
    l.expiry = v("效期");
    l.approvalNumber = v("批准文号");
    l.maker = v("生产企业");
    l.dosageForm = v("剂型");
    l.packing = v("包装规格");
    return l;
}

ImportedStockLine ImportedStockLine::fromRecordset(dao::Recordset& rs)
{
    return fromColumns([&rs](const QString& name) { return rs.fieldIndex(name) >= 0 ? rs.field(name).value() : QVariant(); });
}

namespace {

QVariant dateOrNull(const QDate& date)
{
    return date.isValid() ? QVariant(date) : QVariant();
}

// The row of this batch under one key, or the reason it is not there.
enum class KeyLookup { Found, Missing, OtherBatch };

KeyLookup lookUp(dao::Database& db, const QString& key, const QString& room, const QString& drug, const QString& batch)
{
    auto rs = db.openRecordset(QStringLiteral("SELECT * FROM \"FCKC\" WHERE \"Index\" = ?"), dao::RecordsetType::Snapshot,
                               {key});
    if (rs->eof())
        return KeyLookup::Missing;
    return StockRowIsBatch(*rs, room, drug, batch) ? KeyLookup::Found : KeyLookup::OtherBatch;
}

// The loose quantity and unit of a line, as ToLooseQty gives them, read on db.
double looseQuantity(dao::Database& db, const QString& drug, const QVariant& unit, double quantity, QVariant& looseUnit)
{
    auto rs = db.openRecordset(QStringLiteral("SELECT \"整量单位\", \"整散比\", \"散量单位\" FROM \"药品名录\" WHERE \"编号\" = ?"),
                               dao::RecordsetType::Snapshot, {drug});
    if (rs->eof()) {
        Alert(QStringLiteral("未找到药品名录!不能更新该药品库存!请查找录入药品编号是否正确。"), 3000, AlertSound::Warning);
        looseUnit = QVariant();
        return 0;
    }
    looseUnit = rs->field(2).value();
    const QVariant whole = rs->field(0).value();
    if (!whole.isNull() && whole.toString() == unit.toString())
        return quantity * rs->field(1).toDouble();
    return quantity;
}

} // namespace

bool PostImportedStockLine(dao::Database& db, qint16 iPostMode, const QString& sKuFang, const QString& sBianHao,
                           const QString& sPiHao, double dblShuLiang, const ImportedStockLine& rsLine,
                           const QDate& dtDate, QString* postedKey)
{
    try {
        // A batch keeps its prices per loose unit; the file's line states them per its own unit.
        const std::optional<DrugUnits> drug = FindDrug(db, sBianHao);
        const QString lineUnit = rsLine.unit.toString();
        const auto loosePrice = [&](const QVariant& v) {
            return v.isNull() || !drug ? v : QVariant(LooseBatchPrice(v.toDouble(), lineUnit, *drug));
        };
        const QVariant looseCost = loosePrice(rsLine.costPrice);
        // A line read in goes to the row of its own price, as a window's line of no chosen row
        // does; a row of another price, or one keyed without a price, is never taken for it.
        const double price = looseCost.isNull() ? 0.0 : looseCost.toDouble();
        QString found = FindBatchRowOfPrice(db, sKuFang, sBianHao, sPiHao, price).value_or(QString());
        const QString key = StockBatchKey(sKuFang, sBianHao, sPiHao, price);
        if (found.isNull() && lookUp(db, key, sKuFang, sBianHao, sPiHao) == KeyLookup::OtherBatch) {
            Alert(StockKeyCollisionText(sKuFang, sBianHao, sPiHao), 3000, AlertSound::Stop);
            return false;
        }

        if (!found.isNull()) {
            // The engine adds to the stored quantity itself, so no other seat's posting is lost.
            if (iPostMode == -1 || iPostMode == 0)
                db.execute(QStringLiteral("UPDATE \"FCKC\" SET \"数量\" = coalesce(\"数量\", 0) + ? WHERE \"Index\" = ?"),
                           {iPostMode == -1 ? dblShuLiang : -dblShuLiang, found});
            else
                db.execute(QStringLiteral("UPDATE \"FCKC\" SET \"数量\" = ? WHERE \"Index\" = ?"), {dblShuLiang, found});
            if (postedKey)
                *postedKey = found;
            return true;
        }

        QVariant looseUnit;
        const double qty = looseQuantity(db, sBianHao, rsLine.unit, rsLine.quantity.toDouble(), looseUnit);
        // Through a table recordset: it refuses a value its column cannot hold (an over-long
        // text) instead of storing it.
        auto stock = db.openRecordset(QStringLiteral("FCKC"), dao::RecordsetType::Table);
        const auto set = [&stock](const char* column, const QVariant& value) {
            stock->field(QString::fromUtf8(column)).setValue(value);
        };
        stock->addNew();
        set("Index", key);
        set("库房", sKuFang);
        set("编号", sBianHao);
        set("条码", QStringLiteral("Null"));
        set("名称", rsLine.name);
        set("规格", rsLine.guiGe);
        set("产地", rsLine.origin);
        set("数量", iPostMode == 0 ? -qty : qty);
        set("进价", looseCost);
        set("售价", loosePrice(iPostMode == 0 ? rsLine.unitPrice : rsLine.salePrice));
        set("售价2", loosePrice(iPostMode == 0 ? rsLine.unitPrice : rsLine.salePrice2));
        set("零售价", loosePrice(rsLine.retailPrice));
        set("批号", rsLine.batch);
        set("效期", rsLine.expiry);
        set("批准文号", rsLine.approvalNumber);
        set("生产企业", rsLine.maker);
        set("剂型", rsLine.dosageForm);
        set("包装规格", rsLine.packing);
        set("单位", looseUnit);
        set("进货日期", dateOrNull(dtDate));
        stock->update();
        if (postedKey)
            *postedKey = key;
        return true;
    } catch (...) {
        ShowError(0);
        return false;
    }
}

bool PostImportedStockLine(qint16 iPostMode, const QString& sKuFang, const QString& sBianHao, const QString& sPiHao,
                           double dblShuLiang, const ImportedStockLine& rsLine, const QDate& dtDate)
{
    dao::Recordset* stock = nullptr;
    try {
        dao::Database& db = SharedDatabase();
        stock = &SharedRecordset(Shared().StockRs);
        QString key;
        if (!PostImportedStockLine(db, iPostMode, sKuFang, sBianHao, sPiHao, dblShuLiang, rsLine, dtDate, &key))
            return false;
        const QString codeIndex = QStringLiteral("编号");
        if (stock->index() != codeIndex)
            stock->setIndex(codeIndex);
        stock->seek(QStringLiteral("="), key);
        return true;
    } catch (...) {
        CancelEditAndShowError(stock);
        return false;
    }
}

} // namespace qz::data
