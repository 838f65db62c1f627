#include "data/stockkey.h"

#include "platform/dao/recordset.h"
#include "platform/runtime/format.h"

namespace qz::data {

namespace {

const QString PricePattern = QStringLiteral("0.###");

bool sameText(const QVariant& stored, const QString& wanted)
{
    return stored.toString().compare(wanted, Qt::CaseInsensitive) == 0;
}

} // namespace

double RoundedPrice(double price)
{
    return rt::Format(price, PricePattern).toDouble();
}

QString PostingPriceText(double price)
{
    QString text = rt::Format(price, PricePattern);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QString FormattedPriceText(double price)
{
    return rt::Format(price, PricePattern);
}

QString StockBatchKey(const QString& room, const QString& drug, const QString& batch, double price)
{
    return room + drug + batch + PostingPriceText(price);
}

QString FormattedStockBatchKey(const QString& room, const QString& drug, const QString& batch, double price)
{
    return room + drug + batch + FormattedPriceText(price);
}

QString StockBatchKeyWithoutPrice(const QString& room, const QString& drug, const QString& batch)
{
    return room + drug + batch;
}

bool StockRowIsBatch(dao::Recordset& row, const QString& room, const QString& drug, const QString& batch,
                     std::optional<double> price)
{
    if (!sameText(row.field(QStringLiteral("库房")).value(), room)
        || !sameText(row.field(QStringLiteral("编号")).value(), drug)
        || !sameText(row.field(QStringLiteral("批号")).value(), batch))
        return false;
    if (!price)
        return true;
    // The key's price text, not the row's 进价, names the batch: a 进价 changed since the row
    // was keyed (older files, other writers) must not make the batch unreachable.
    const QString index = row.field(QStringLiteral("Index")).value().toString();
    const QString priceText = index.mid(room.size() + drug.size() + batch.size());
    return priceText == PostingPriceText(*price) || priceText == FormattedPriceText(*price);
}

QString StockKeyCollisionText(const QString& room, const QString& drug, const QString& batch)
{
    return QStringLiteral("库房 ") + room + QStringLiteral(" 中药品 ") + drug + QStringLiteral(" 批号为 ") + batch
        + QStringLiteral(" 的库存索引与另一批号或进价的库存记录相同，不能更新库存！请在‘库存’->‘库存药品资料’中核对此药品的批号和进价。");
}

} // namespace qz::data
