// The text that keys a batch row of FCKC (`StockBatchKey`): store room, drug, batch number and
// a price text joined without a separator. Data files hold three styles of the price text and
// every look-up tries them; this header is the one place that writes each style.
#pragma once

#include <QString>
#include <optional>

namespace qz::dao { class Recordset; }

namespace qz::data {

// The purchase price as the keys and the posting keep it: rounded to three decimals, halves
// away from zero, on the decimal value (the number behind its "0.###" text).
double RoundedPrice(double price);

// Posting style, written for every row the posting builds: 12 -> "12", 12.5 -> "12.5",
// 0.1256 -> "0.126", 0 -> "0".
QString PostingPriceText(double price);
// Formatted style, the "0.###" text: a whole price keeps its point: 12 -> "12.".
QString FormattedPriceText(double price);

// Room 02, drug 2030011, batch K0508, price 12: "022030011K050812".
QString StockBatchKey(const QString& room, const QString& drug, const QString& batch, double price);
// The same with the formatted price: "022030011K050812.".
QString FormattedStockBatchKey(const QString& room, const QString& drug, const QString& batch, double price);
// No price text at all, as imported documents write it: "022030011K0508".
QString StockBatchKeyWithoutPrice(const QString& room, const QString& drug, const QString& batch);

// Because the parts are joined without a separator, two batches can share one key text
// (batch "B001" at 12 and batch "B0011" at 2). Whether the FCKC row on which `row` stands
// really is the batch asked for: same room, drug and batch number (ASCII case aside, as the
// keys compare), and, when `price` is given (the key carried a price text), a key whose price
// text is that price's (either style); the row's own 进价 does not decide. A row keyed without
// price text is looked up without a price.
bool StockRowIsBatch(dao::Recordset& row, const QString& room, const QString& drug, const QString& batch,
                     std::optional<double> price);

// The columns of an FCKC row that say which batch it is, as a look-up read them.
struct StockRowKey {
    QString index, room, drug, batch;
};
// A key price's text in both styles, worked out once for the several keys of one look-up.
struct KeyPriceTexts {
    QString posting, formatted;
};
KeyPriceTexts KeyPriceTextsOf(double price);
// The same check on a row already read; price: none when the key carried no price text.
bool StockRowIsBatch(const StockRowKey& row, const QString& room, const QString& drug, const QString& batch,
                     const KeyPriceTexts* price);

// The refusal shown when a key leads to the row of another batch.
QString StockKeyCollisionText(const QString& room, const QString& drug, const QString& batch);

} // namespace qz::data
