// Storing a stock-in or sales document read from an exchange file (ReadExchangeFile) as a new
// document of this data file: its header and lines under the number they carry, a partner and
// drugs the file names but this data file lacks, and every line posted into the batch stock
// (PostImportedStockLine), all in one transaction. Unlike a document saved in its window it
// takes no number from the counters, adds nothing to the partner's 发生金额 (and marks the
// document so, readinmarks.h: its edit and void move none either) and accepts any store room,
// as documents carried between data files always have. What was added, and the lines that took
// a row of another price, made a row or left one below zero, are told after the commit only.
//
// Questions are asked before the store runs (ImportNameMismatches); the run itself asks
// nothing while it holds the write lock.
#pragma once

#include "data/document.h"
#include "data/documentstore.h"

#include <QList>
#include <QSet>
#include <QString>
#include <functional>

namespace qz::dao { class Database; }

namespace qz::data {

// The lines (0-based, in line order) whose drug the catalogue holds under another 名称: each
// is asked ImportNameMismatchText before the store runs. Engine errors throw.
QList<int> ImportNameMismatches(dao::Database& db, const Document& doc);
QString ImportNameMismatchText(); // "当前药品名录中与要导入的药品名称不一致，继续导入吗？"

// The alerts of the store.
QString ImportPartnerAddedText(const QString& partnerTable, const QString& name);
QString ImportDrugAddedText(const QString& code);
QString ImportPostingFailedText(); // "在更新库存数时遇到错误,导入单据不成功！"

// The initials a new catalogue row takes as 拼音码 (GetPinYinCode; the data layer does not
// link the master data).
using PinYinFunction = std::function<QString(const QString& text)>;

// Stores doc (kind stock-in or sales, as ReadExchangeFile gives it). acceptedMismatches: the
// drug codes whose other catalogue name the user accepted; a mismatch found in the run that is
// not among them refuses the store (the catalogue changed since the question). A number stored
// meanwhile, a posting that fails or any engine error rolls everything back; the reason is in
// the outcome's alerts. A file locked by another seat is waited for and the run repeated.
StoreOutcome StoreImportedDocument(dao::Database& db, const Document& doc, const QSet<QString>& acceptedMismatches,
                                   const PinYinFunction& pinyin);

} // namespace qz::data
