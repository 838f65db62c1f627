/*
 * Builds and takes apart the text that keys a stock batch row: room, drug and batch run together,
 * then a price text. BatchPriceText gives the current form and also decides whether two prices are
 * the same, while the posting and formatted texts reproduce the older forms for look-ups. Since
 * different batches can join to the same text, StockRowIsBatch checks a found row by its separate
 * columns.
 */
#include "data/stockkey.h"

#include "platform/dao/recordset.h"
#include "platform/runtime/decimalrounding.h"
#include "platform/runtime/format.h"

#include <cmath>

namespace qz::data {

namespace {

const QString PricePattern = QStringLiteral("0.###");
constexpr int KeyDecimals = 4;

bool sameText(const QString& stored, const QString& wanted)
{
    return stored.compare(wanted, Qt::CaseInsensitive) == 0;
}

} // namespace

QString BatchPriceText(double price)
{
    // Both zeros and the values that are not finite share one text, so -0.0 gets no minus sign and
    // the digit code below sees only finite, nonzero prices.
    if (!std::isfinite(price) || price == 0)
        return QStringLiteral("0.0000");
    // The fifteen digits NumberText shows, so that a price divided by the pack ratio keys alike
    // however the division's binary noise fell (1.2346 / 10 and 0.12346 are one price).
    const rt::detail::SignificantDigits s = rt::detail::FifteenDigits(price);
    const std::string digits(s.digits, size_t(s.count));
    std::string whole, fraction;
    // The exponent is the power of ten of the first digit: 0.0012346 has digits 12346 and exponent
    // -3, so two zeros go before them in the fraction.
    if (s.exponent < 0) {
        whole = "0";
        fraction = std::string(size_t(-s.exponent - 1), '0') + digits;
    } else if (digits.size() <= size_t(s.exponent) + 1) {
        // Digits 12 with exponent 3 need two zeros to make 1200.
        whole = digits + std::string(size_t(s.exponent) + 1 - digits.size(), '0');
    } else {
        whole = digits.substr(0, size_t(s.exponent) + 1);
        fraction = digits.substr(size_t(s.exponent) + 1);
    }
    // Pads but never cuts: 12.5 becomes 12.5000, while a longer fraction stays whole and keeps
    // close prices apart.
    if (fraction.size() < size_t(KeyDecimals))
        fraction.append(size_t(KeyDecimals) - fraction.size(), '0');
    const std::string text = (price < 0 ? "-" : "") + whole + '.' + fraction;
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

bool SameBatchPrice(double a, double b)
{
    return BatchPriceText(a) == BatchPriceText(b);
}

bool IsOlderKeyPriceText(QStringView priceText)
{
    // The text "12." has no decimals and "0.513" has three, so both are older; "12.0000" has four
    // and is not.
    const qsizetype point = priceText.indexOf(QLatin1Char('.'));
    return point < 0 || priceText.size() - point - 1 < KeyDecimals;
}

QString StockBatchKey(const QString& room, const QString& drug, const QString& batch, double price)
{
    return room + drug + batch + BatchPriceText(price);
}

QString StockBatchKeyWithoutPrice(const QString& room, const QString& drug, const QString& batch)
{
    return room + drug + batch;
}

double RoundedPrice(double price)
{
    // Rounds by formatting and reading the text back, so the result agrees with the digits in the
    // older price texts.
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

OlderKeys OlderStockBatchKeys(const QString& room, const QString& drug, const QString& batch, double price)
{
    // The posting style is the formatted text without a trailing point: one Format for both.
    const QString bare = StockBatchKeyWithoutPrice(room, drug, batch);
    const QString formatted = FormattedPriceText(price);
    QString posting = formatted;
    if (posting.endsWith(QLatin1Char('.')))
        posting.chop(1);
    // Filled by position, so this order must follow the members of OlderKeys.
    return {bare + posting, bare, bare + formatted};
}

bool KeyIsOfBatch(const QString& key, const QString& room, const QString& drug, const QString& batch)
{
    const QString bare = StockBatchKeyWithoutPrice(room, drug, batch);
    // A match is necessary but not sufficient: a key of batch B0011 also begins with the joined
    // text of batch B001.
    return key.size() >= bare.size() && QStringView(key).left(bare.size()).compare(bare, Qt::CaseInsensitive) == 0;
}

std::optional<QString> BatchOfStockKey(const QString& key, const QString& room, const QString& drug, double price)
{
    const QString head = room + drug;
    if (key.size() < head.size() || QStringView(key).left(head.size()).compare(head, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QString tail = key.mid(head.size());
    // The current text goes first because an older one can match its end: at price 0 the posting
    // text "0" would cut K05080.0000 to K05080.000, not to K0508.
    for (const QString& text : {BatchPriceText(price), PostingPriceText(price), FormattedPriceText(price)})
        if (!text.isEmpty() && tail.endsWith(text))
            return tail.chopped(text.size());
    return tail; // keys written without a price text
}

bool StockRowIsBatch(const StockRowKey& row, const QString& room, const QString& drug, const QString& batch)
{
    // The index takes no part, since it is the very text two batches can share.
    return sameText(row.room, room) && sameText(row.drug, drug) && sameText(row.batch, batch);
}

bool StockRowIsBatch(dao::Recordset& row, const QString& room, const QString& drug, const QString& batch)
{
    // The four fields are all strings filled by position, so a swapped pair would still compile
    // but compare the wrong columns.
    const StockRowKey key{row.field(QStringLiteral("Index")).value().toString(),
                          row.field(QStringLiteral("库房")).value().toString(),
                          row.field(QStringLiteral("编号")).value().toString(),
                          row.field(QStringLiteral("批号")).value().toString()};
    return StockRowIsBatch(key, room, drug, batch);
}

QString StockKeyCollisionText(const QString& room, const QString& drug, const QString& batch)
{
    return QStringLiteral("库房 ") + room + QStringLiteral(" 中药品 ") + drug + QStringLiteral(" 批号为 ") + batch
        + QStringLiteral(" 的库存索引与另一批号或进价的库存记录相同，不能更新库存！请在‘库存’->‘库存药品资料’中核对此药品的批号和进价。");
}

} // namespace qz::data
