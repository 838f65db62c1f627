// The small stock routines every stock-moving window shares: a quantity turned into the drug's
// loose unit, the total stock of a drug in a room, and the check that a batch exists before a
// stock-out is saved. They work on the shared DrugCatalogRs and StockRs (Shared()).
#pragma once

#include <QString>

#include <optional>

namespace qz::dao { class Database; }

namespace qz::data {

// The quantity in the drug's loose unit: times 整散比 when sDanWei is exactly the drug's whole
// unit, unchanged for any other unit name (the empty one too). sSanDanWei receives 散量单位.
// A drug missing from the catalogue: alert, 0, sSanDanWei untouched. Leaves DrugCatalogRs on
// the index 编号 and on the drug (or on no row). Database errors are thrown to the caller.
double ToLooseQty(const QString& sBianHao, const QString& sDanWei, double dblShuLiang, QString& sSanDanWei);

// The total of 数量 over every batch row of the drug in the room (zero and negative rows too),
// in the loose unit, or in the whole unit when sDanWei is the drug's whole unit. No rows: 0.
// Reads the pack ratio itself and moves no shared recordset. Database errors, and a pack
// ratio of 0 or none when one is needed, are thrown to the caller.
double GetStockQty(const QString& sKuFang, const QString& sBianHao, const QString& sDanWei);

// Whether the batch has a row in the room, under any of the key styles: no price text, the
// caller's price text sJinJia ("0.###" of its price cell), or the posting style of that
// price. Found: StockRs (index 编号) stands on the row. Not found: alert, false. A row that a
// key leads to but that belongs to another batch or price does not count. Errors: alert, false.
bool SeekStockBatch(const QString& sKuFang, const QString& sBianHao, const QString& sPiHao, const QString& sJinJia);

// The 数量 (loose) of the batch whose key carries keyPrice (per loose unit) in any style, or
// none when the room holds no such batch. Database errors are thrown to the caller.
std::optional<double> BatchLooseQty(dao::Database& db, const QString& room, const QString& drug, const QString& batch,
                                    double keyPrice);

// The book quantity of one batch (room, drug, batch number, and the purchase price per unit that
// a line shows for it) in unit: its 数量 divided by 整散比 when unit is the drug's whole unit,
// else as stored (loose). None when the room holds no such batch. What a stock-taking proposes
// as the count before. Database errors are thrown to the caller.
std::optional<double> BatchBookQty(dao::Database& db, const QString& room, const QString& code, const QString& batch,
                                   double price, const QString& unit);

} // namespace qz::data
