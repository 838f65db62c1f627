// The text that keys a batch row of FCKC (`StockBatchKey`): store room, drug, batch number and
// a price text joined without a separator. This header is the one place that writes a key.
//
// A row holds one price, so the price text of a key tells every price from every other: it is
// the price per loose unit to fifteen significant digits (as far as a double is sure of it),
// written out with at least four decimals: 12 -> "12.0000", 0.513 -> "0.5130",
// 12.32 / 24 -> "0.513333333333333", 1.2346 / 1000 -> "0.0012346".
// Files written before keyed rows with the price rounded to three decimals ("12", "12.",
// "0.513") or with no price text at all. Those texts never have four decimals, so a key of
// today never equals an older key, and an older row found by its key is a row of the price only
// when its 进价 is that price (an older key may stand for several prices merged into one row).
#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace qz::dao { class Recordset; }

namespace qz::data {

// The line column, in every stock document's line table, that keeps the key of the batch row the
// line posted to (a transfer's: the source row), so that an edit or a void finds that very row
// again. Empty or Null on lines stored before lines kept it.
inline const QString LineBatchKeyColumn = QStringLiteral("库存索引");

// The price text of a key written today (see above). A price that is not finite counts as 0.
QString BatchPriceText(double price);
// Whether two prices are one price for a batch row: their key texts are the same.
bool SameBatchPrice(double a, double b);
// Whether a key's price text is of the older forms: none, or at most three decimals.
bool IsOlderKeyPriceText(QStringView priceText);

// Room 02, drug 2030011, batch K0508, price 12: "022030011K050812.0000".
QString StockBatchKey(const QString& room, const QString& drug, const QString& batch, double price);
// No price text at all, as the older document import wrote it: "022030011K0508". Also the part
// of every key before its price text.
QString StockBatchKeyWithoutPrice(const QString& room, const QString& drug, const QString& batch);

// The older styles, for finding rows of older files only; never written for a new row.
// The price rounded to three decimals, halves away from zero, on the decimal value.
double RoundedPrice(double price);
// Posting style: 12 -> "12", 12.5 -> "12.5", 0.1256 -> "0.126", 0 -> "0".
QString PostingPriceText(double price);
// Formatted style, the "0.###" text: a whole price keeps its point: 12 -> "12.".
QString FormattedPriceText(double price);
// The older keys of a price, in the order the older postings tried them: posting style, no
// price text, formatted style.
struct OlderKeys {
    QString posting, bare, formatted;
};
OlderKeys OlderStockBatchKeys(const QString& room, const QString& drug, const QString& batch, double price);

// Whether key names a row of room, drug and batch: it begins with their joined text (ASCII case
// aside, as keys compare). A key that does not cannot be the row of that line.
bool KeyIsOfBatch(const QString& key, const QString& room, const QString& drug, const QString& batch);

// The batch number a key holds, read back from the key alone (for rows known only by their key,
// as a damaged table's indexes keep them): the key of room and drug, less the text of price in
// any style a key was written with, or in none. Without the price a batch ending in digits
// cannot be told from the price, so it is asked for. Empty when the key is not of room and drug.
std::optional<QString> BatchOfStockKey(const QString& key, const QString& room, const QString& drug, double price);

// The columns of an FCKC row that say which batch it is, as a look-up read them.
struct StockRowKey {
    QString index, room, drug, batch;
};
// Because the parts are joined without a separator, two batches can share one key text
// (batch "B001" at 12 and batch "B0011" at 2). Whether the row really is the batch asked for:
// same room, drug and batch number (ASCII case aside, as the keys compare).
bool StockRowIsBatch(const StockRowKey& row, const QString& room, const QString& drug, const QString& batch);
// The same on the FCKC row on which `row` stands.
bool StockRowIsBatch(dao::Recordset& row, const QString& room, const QString& drug, const QString& batch);

// The refusal shown when a key leads to the row of another batch.
QString StockKeyCollisionText(const QString& room, const QString& drug, const QString& batch);

} // namespace qz::data
