#include "data/stockkey.h"

#include "platform/dao/recordset.h"
#include "platform/runtime/format.h"

namespace qz::data {

namespace {

const QString PricePattern = QStringLiteral("0.###");

bool sameText(const QString& stored, const QString& wanted)
{
    return stored.compare(wanted, Qt::CaseInsensitive) == 0;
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

KeyPriceTexts KeyPriceTextsOf(double price)
{
    // The posting style is the formatted text without a trailing point: one Format for both.
    KeyPriceTexts t;
    t.formatted = FormattedPriceText(price);
    t.posting = t.formatted;
    if (t.posting.endsWith(QLatin1Char('.')))
        t.posting.chop(1);
    return t;
}

bool StockRowIsBatch(const StockRowKey& row, const QString& room, const QString& drug, const QString& batch,
                     const KeyPriceTexts* price)
{
    if (!sameText(row.room, room) || !sameText(row.drug, drug) || !sameText(row.batch, batch))
        return false;
    if (!price)
        return true;
    // The key's price text, not the row's 进价, names the batch: a 进价 changed since the row
    // was keyed (older files, other writers) must not make the batch unreachable.
    const QStringView priceText = QStringView(row.index).mid(room.size() + drug.size() + batch.size());
    return priceText == price->posting || priceText == price->formatted;
}

bool StockRowIsBatch(dao::Recordset& row, const QString& room, const QString& drug, const QString& batch,
                     std::optional<double> price)
{
    const StockRowKey key{row.field(QStringLiteral("Index")).value().toString(),
                          row.field(QStringLiteral("库房")).value().toString(),
                          row.field(QStringLiteral("编号")).value().toString(),
                          row.field(QStringLiteral("批号")).value().toString()};
    if (!price)
        return StockRowIsBatch(key, room, drug, batch, nullptr);
    const KeyPriceTexts texts = KeyPriceTextsOf(*price);
    return StockRowIsBatch(key, room, drug, batch, &texts);
}

QString StockKeyCollisionText(const QString& room, const QString& drug, const QString& batch)
{
    return QStringLiteral("库房 ") + room + QStringLiteral(" 中药品 ") + drug + QStringLiteral(" 批号为 ") + batch
        + QStringLiteral(" 的库存索引与另一批号或进价的库存记录相同，不能更新库存！请在‘库存’->‘库存药品资料’中核对此药品的批号和进价。");
}

} // namespace qz::data
