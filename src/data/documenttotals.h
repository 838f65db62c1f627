// A document's money as its lines give it: each line's amounts are quantity × price rounded
// once to the cent (rt::CentsOf), and the header's totals are the sums of those amounts.
// The store applies it to every document it writes, from a window or an exchange file, so a
// total handed in is never trusted and a slip's lines always add up to its total.
#pragma once

#include "data/document.h"
#include "platform/runtime/currency.h"

#include <QSet>

#include <vector>

namespace qz::data {

// Sets the amount columns of doc's lines and its header totals from the lines' quantities and
// prices. stored: the document as it stands in the file when doc replaces it, or null; when
// doc's lines are the stored ones (same drugs, units, quantities and prices, in order), the
// stored amounts and totals stand, so an edit that changes nothing stores nothing different,
// even for a document saved under an older rule. The stock-taking is left alone: its amounts
// depend on the stock at the moment of the save (the store sets them then).
// A sum beyond the currency range throws rt::OverflowError.
void TakeTotalsFromLines(Document& doc, const Document* stored);

// Throws rt::OverflowError exactly when TakeTotalsFromLines(doc, nullptr) would, and changes
// nothing: the door's check, without a copy of the document to work on.
void CheckTotalsFit(const Document& doc);

// The line columns of the stored document that TakeTotalsFromLines reads (its header is read
// whole), so that an edit reads no more of the stored lines than it needs.
QSet<QString> LineColumnsTotalsRead(DocumentKind kind);

// The line column that prices a line's sale side: 单价 for a sale, 售价 for the other kinds.
QString SalePriceColumn(DocumentKind kind);

// One counted line of a stock-taking: the quantities before and after the count and 进价, in
// the line's unit.
struct CountLine {
    double before = 0;
    double after = 0;
    double price = 0;
};

// The money of a stock-taking as it is shown, stored and printed. 损益合计 is the sum of the
// lines' 盘点损益金额, each (after − before) × 进价 to the cent, so the lines add up to it;
// 盘点前货值 is Σ before × 进价 rounded once; 盘点后货值 is 盘点前货值 + 损益合计, so that the
// two values shown differ by exactly the profit or loss shown (it may be a fen from
// Σ after × 进价). A sum beyond the currency range throws rt::OverflowError.
struct CountTotals {
    rt::Currency before, after, difference;
};
rt::Currency CountLineAmount(const CountLine& line);
// lineAmounts: the lines' stored 盘点损益金额 where the caller has them (as many as lines),
// else computed by CountLineAmount.
CountTotals CountTotalsOf(const std::vector<CountLine>& lines, const std::vector<rt::Currency>* lineAmounts = nullptr);

} // namespace qz::data
