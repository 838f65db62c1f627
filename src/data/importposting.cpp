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
#include "platform/runtime/decimalrounding.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"

#include <QStringList>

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

// The loose quantity and unit of a line, as ToLooseQty gives them, read on db. None, told, for
// the whole unit of a drug whose pack ratio is not set: no ratio is guessed for it.
std::optional<double> looseQuantity(dao::Database& db, const QString& drug, const QVariant& unit, double quantity,
                                    QVariant& looseUnit)
{
    auto rs = db.openRecordset(QStringLiteral("SELECT \"整量单位\", \"整散比\", \"散量单位\", \"名称\" FROM \"药品名录\" WHERE \"编号\" = ?"),
                               dao::RecordsetType::Snapshot, {drug});
    if (rs->eof()) {
        Alert(QStringLiteral("未找到药品名录!不能更新该药品库存!请查找录入药品编号是否正确。"), 3000, AlertSound::Warning);
        looseUnit = QVariant();
        return 0;
    }
    looseUnit = rs->field(2).value();
    const QString whole = rs->field(0).value().toString(); // Null as ""
    if (!IsWholeUnit(unit.toString(), whole))
        return quantity;
    if (const std::optional<double> ratio = PackRatio(rs->field(1).value(), whole, looseUnit.toString()))
        return quantity * *ratio;
    const QString name = rs->field(3).value().toString();
    Alert(UnsetRatioText(name.isEmpty() ? drug : name), 3000, AlertSound::Warning);
    return std::nullopt;
}

// The rows of a batch in a room, key and 进价, cheapest first.
QList<std::pair<QString, QVariant>> batchRows(dao::Database& db, const QString& room, const QString& drug,
                                              const QString& batch)
{
    QList<std::pair<QString, QVariant>> rows;
    db.forEachRow(QStringLiteral("SELECT \"Index\", \"进价\" FROM \"FCKC\" WHERE \"库房\" = ? AND \"编号\" = ? AND \"批号\" = ? "
                                 "ORDER BY \"进价\", \"Index\""),
                  {room, drug, batch}, [&rows](const QVariantList& r) {
                      rows.append({r.value(0).toString(), r.value(1)});
                      return true;
                  });
    return rows;
}

// A price per loose unit as the messages name it: "0.5125元/片"; with all its digits
// ("0.513333333333333元/片") where the eight decimals a price shows would not tell it apart.
QString PriceOf(double price, const QString& looseUnit, bool allDigits = false)
{
    return (allDigits ? rt::NumberText(price) : rt::PriceText(price, 2)) + QStringLiteral("元")
           + (looseUnit.isEmpty() ? QString() : QLatin1Char('/') + looseUnit);
}

// A price as the program shows it: rounded half away from zero to the eight decimals a price
// shows (rt::PriceDecimals).
rt::detail::ScaledDecimal shownPrice(double price)
{
    return rt::detail::RoundScaled(price, rt::PriceDecimals, rt::detail::Tie::AwayFromZero);
}

bool showsAs(double a, double b)
{
    const rt::detail::ScaledDecimal x = shownPrice(a), y = shownPrice(b);
    return x.negative == y.negative && x.digits == y.digits;
}

QString QuantityOf(double quantity, const QString& looseUnit)
{
    return rt::NumberText(quantity) + looseUnit;
}

QString LineName(int lineNumber, const QString& drug, const QString& batch)
{
    return (lineNumber > 0 ? QStringLiteral("第") + QString::number(lineNumber) + QStringLiteral("行药品") : QStringLiteral("药品"))
           + drug + QStringLiteral("（批号") + batch + QStringLiteral("）");
}

} // namespace

QString ImportedSaleRowRefusalText(int lineNumber, const QString& room, const QString& drug, const QString& batch,
                                   const QString& looseUnit, double linePrice, const QList<double>& rowPrices)
{
    // Two prices that show alike are named with all their digits: the refusal never names as
    // missing a price it lists as present.
    bool alike = false;
    for (qsizetype i = 0; i < rowPrices.size() && !alike; ++i) {
        alike = showsAs(rowPrices[i], linePrice);
        for (qsizetype j = 0; j < i && !alike; ++j)
            alike = showsAs(rowPrices[i], rowPrices[j]);
    }
    const QString head = LineName(lineNumber, drug, batch) + QStringLiteral("的进价") + PriceOf(linePrice, looseUnit, alike)
                         + QStringLiteral("在库房") + room + QStringLiteral("中没有库存记录，");
    QStringList prices;
    for (double p : rowPrices)
        prices << PriceOf(p, looseUnit, alike);
    const QString rows = rowPrices.isEmpty()
                             ? QStringLiteral("该批号在此库房没有库存记录")
                             : QStringLiteral("该批号在此库房的库存记录进价为") + prices.join(QStringLiteral("、"))
                                   + QStringLiteral("，不能确定从哪一条出库");
    return head + rows + QStringLiteral("，导入单据不成功！");
}

QString ImportedOtherPriceText(const QList<OtherPriceLine>& lines, bool stockIn)
{
    const QString moved = stockIn ? QStringLiteral("已入该库存记录") : QStringLiteral("已从该库存记录出库");
    QStringList parts;
    for (const OtherPriceLine& l : lines) {
        const QString line = LineName(l.lineNumber, l.drug, l.batch) + QStringLiteral("的进价");
        if (l.shownAlike)
            parts << line + PriceOf(l.linePrice, l.looseUnit) + QStringLiteral("是库房") + l.room
                         + QStringLiteral("中该批号库存记录的进价") + PriceOf(l.rowPrice, l.looseUnit, true)
                         + QStringLiteral("保留8位小数的结果，") + moved;
        else
            parts << line + PriceOf(l.linePrice, l.looseUnit) + QStringLiteral("在库房") + l.room
                         + QStringLiteral("中没有库存记录，已从该批号唯一的库存记录（进价") + PriceOf(l.rowPrice, l.looseUnit)
                         + QStringLiteral("）出库");
    }
    return parts.join(QStringLiteral("；")) + QStringLiteral("。这些行的进价、进价合计和差价已按")
           + (stockIn ? QStringLiteral("所入") : QStringLiteral("所出")) + QStringLiteral("库存记录的进价计算。");
}

QString ImportedNewRowText(const QList<NewRowLine>& lines)
{
    QStringList parts;
    for (const NewRowLine& l : lines)
        parts << LineName(l.lineNumber, l.drug, l.batch) + QStringLiteral("在库房") + l.room
                     + QStringLiteral("中没有库存记录，已新建进价") + PriceOf(l.price, l.looseUnit) + QStringLiteral("的库存记录");
    return parts.join(QStringLiteral("；")) + QStringLiteral("。");
}

QString ImportedBelowZeroText(const QList<BelowZeroRow>& rows)
{
    QStringList parts;
    for (const BelowZeroRow& r : rows)
        parts << QStringLiteral("库房") + r.room + QStringLiteral("中药品") + r.drug + QStringLiteral("（批号") + r.batch
                     + QStringLiteral("，进价") + PriceOf(r.price, r.looseUnit) + QStringLiteral("）由")
                     + QuantityOf(r.before, r.looseUnit) + QStringLiteral("变为") + QuantityOf(r.after, r.looseUnit);
    return QStringLiteral("导入后以下库存记录的数量小于零：") + parts.join(QStringLiteral("；")) + QStringLiteral("。");
}

bool PostImportedStockLine(dao::Database& db, qint16 iPostMode, const QString& sKuFang, const QString& sBianHao,
                           const QString& sPiHao, double dblShuLiang, const ImportedStockLine& rsLine,
                           const QDate& dtDate, ImportedLinePosting* posting, int lineNumber)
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
        QVariant rowCost = looseCost;
        bool otherPrice = false;
        bool shownAlike = false;
        if (found.isNull()) {
            // A file carries a price as the program printed it: the one row whose 进价 shows as
            // the line's takes the line, a stock-in's as a sale's, so that one batch received at
            // one price stays one row (0.51291667 printed for a row at 0.512916666666667).
            const QList<std::pair<QString, QVariant>> rows = batchRows(db, sKuFang, sBianHao, sPiHao);
            QList<std::pair<QString, QVariant>> alike;
            for (const auto& row : rows)
                if (showsAs(row.second.toDouble(), price))
                    alike << row;
            if (alike.size() == 1) {
                found = alike.first().first;
                rowCost = alike.first().second;
                otherPrice = shownAlike = true;
            } else if (iPostMode == PostMode::Subtract) {
                // A sale took stock that was there: else the batch's one row in the room,
                // whatever its price. Among several nothing is guessed and the read-in is
                // refused; a batch the room has no row of gets one below zero, as a new row is
                // made for a stock-in line.
                if (rows.size() == 1) {
                    found = rows.first().first;
                    rowCost = rows.first().second;
                    otherPrice = true;
                } else if (!rows.isEmpty()) {
                    QList<double> prices;
                    for (const auto& row : rows)
                        prices << row.second.toDouble();
                    Alert(ImportedSaleRowRefusalText(lineNumber, sKuFang, sBianHao, sPiHao,
                                                     drug ? drug->looseUnit : QString(), price, prices),
                          3000, AlertSound::Stop);
                    if (posting)
                        posting->refused = true;
                    return false;
                }
            }
        }
        const QString key = StockBatchKey(sKuFang, sBianHao, sPiHao, price);
        if (found.isNull() && lookUp(db, key, sKuFang, sBianHao, sPiHao) == KeyLookup::OtherBatch) {
            Alert(StockKeyCollisionText(sKuFang, sBianHao, sPiHao), 3000, AlertSound::Stop);
            return false;
        }

        if (!found.isNull()) {
            auto row = db.openRecordset(QStringLiteral("SELECT \"进价\", coalesce(\"数量\", 0) FROM \"FCKC\" WHERE \"Index\" = ?"),
                                        dao::RecordsetType::Snapshot, {found});
            if (!otherPrice)
                rowCost = row->field(0).value();
            const double before = row->field(1).toDouble();
            row.reset();
            // The engine adds to the stored quantity itself, so no other seat's posting is lost;
            // the quantity before is what the clerk is told of a row left below zero.
            double after = dblShuLiang;
            if (iPostMode == -1 || iPostMode == 0) {
                const double change = iPostMode == -1 ? dblShuLiang : -dblShuLiang;
                db.execute(QStringLiteral("UPDATE \"FCKC\" SET \"数量\" = coalesce(\"数量\", 0) + ? WHERE \"Index\" = ?"),
                           {change, found});
                after = before + change;
            } else {
                db.execute(QStringLiteral("UPDATE \"FCKC\" SET \"数量\" = ? WHERE \"Index\" = ?"), {dblShuLiang, found});
            }
            if (posting) {
                posting->key = found;
                posting->rowCost = rowCost;
                posting->otherPrice = otherPrice;
                posting->shownAlike = shownAlike;
                posting->before = before;
                posting->after = after;
            }
            return true;
        }

        QVariant looseUnit;
        const std::optional<double> loose = looseQuantity(db, sBianHao, rsLine.unit, rsLine.quantity.toDouble(), looseUnit);
        if (!loose) {
            if (posting)
                posting->refused = true;
            return false;
        }
        const double qty = *loose;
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
        const double created = iPostMode == 0 ? -qty : qty;
        set("数量", created);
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
        if (posting) {
            posting->key = key;
            posting->rowCost = looseCost;
            posting->newRow = true;
            posting->after = created;
        }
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
        ImportedLinePosting posted;
        if (!PostImportedStockLine(db, iPostMode, sKuFang, sBianHao, sPiHao, dblShuLiang, rsLine, dtDate, &posted))
            return false;
        const QString& key = posted.key;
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
