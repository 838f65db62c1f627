// The small stock routines every stock-moving window shares: a quantity turned into the drug's
// loose unit, the total stock of a drug in a room, and the check that a batch exists before a
// stock-out is saved. They work on the shared DrugCatalogRs and StockRs (Shared()).
#pragma once

#include <QString>

#include <optional>

namespace qz::dao { class Database; }

namespace qz::data {

// The quantity in the drug's loose unit: times its pack ratio (PackRatio) when sDanWei is
// exactly the drug's whole unit, unchanged for any other unit name (the empty one too).
// sSanDanWei receives 散量单位. A drug missing from the catalogue: alert, 0, sSanDanWei
// untouched. Leaves DrugCatalogRs on the index 编号 and on the drug (or on no row). Database
// errors are thrown to the caller, and so is the whole unit of a drug without a pack ratio (94,
// with UnsetRatioText naming the drug): no ratio is guessed.
double ToLooseQty(const QString& sBianHao, const QString& sDanWei, double dblShuLiang, QString& sSanDanWei);

// The total of 数量 over every batch row of the drug in the room (zero and negative rows too),
// in the loose unit, or in the whole unit when sDanWei is the drug's whole unit (divided by
// its pack ratio, PackRatio's rule in the statement). No rows: 0. Reads the pack ratio itself
// and moves no shared recordset. Database errors are thrown to the caller, and so is the whole
// unit of a drug without a pack ratio, as ToLooseQty throws it.
double GetStockQty(const QString& sKuFang, const QString& sBianHao, const QString& sDanWei);

// Whether the batch has a row in the room at the price in sJinJia (the leading number of the
// caller's price text, per loose unit): today's key of that price, or an older row whose 进价 is
// the price. Found: StockRs (index 编号) stands on the row. Not found: alert, false. A row that a
// key leads to but that belongs to another batch does not count. Errors: alert, false.
bool SeekStockBatch(const QString& sKuFang, const QString& sBianHao, const QString& sPiHao, const QString& sJinJia);

// The key of the row a line takes: index, when it is a key of the room, drug and batch and that
// row is there; else, for a line that names none, the row of its price per loose unit
// (FindBatchRowOfPrice). None when the room holds no such row. Database errors are thrown.
std::optional<QString> LineBatchRow(dao::Database& db, const QString& room, const QString& drug, const QString& batch,
                                    const QString& index, double loosePrice);

// The same for a line that may name its row: sIndex, when it is a key of the room, drug and
// batch, is the row looked for; else the row of the price per loose unit.
bool SeekLineBatch(const QString& sKuFang, const QString& sBianHao, const QString& sPiHao, const QString& sIndex,
                   double loosePrice);

// The 数量 (loose) of the row a line names (index, when it is a key of the batch) or else of the
// batch's row at keyPrice (per loose unit); none when the room holds no such row. Database errors
// are thrown to the caller.
std::optional<double> BatchLooseQty(dao::Database& db, const QString& room, const QString& drug, const QString& batch,
                                    double keyPrice, const QString& index = QString());

// The book quantity of one batch row (the one index names, else the one of the purchase price
// per unit that the line shows) in unit: its 数量 divided by 整散比 when unit is the drug's whole
// unit, else as stored (loose). None when the room holds no such row. What a stock-taking
// proposes as the count before. Database errors are thrown to the caller.
std::optional<double> BatchBookQty(dao::Database& db, const QString& room, const QString& code, const QString& batch,
                                   double price, const QString& unit, const QString& index = QString());

} // namespace qz::data
