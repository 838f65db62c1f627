// A batch row of FCKC keeps its prices per loose unit, like its 数量; a document line states
// its prices per its own unit. This is the one conversion between the two, so that 进价 × 数量
// values a batch alike whichever unit its lines used, and the one way a line names the batch
// it takes from. Use it wherever a batch's price is shown, compared or stored for a line.
#pragma once

#include "data/druglookup.h"

#include <QString>

namespace qz::dao { class Database; }

namespace qz::data {

// Whether unit counts as the drug's whole unit, as ToLooseQty decides it (the exact text);
// a pack ratio of 0 or less converts nothing, as it would make stock without a value.
bool IsWholeUnit(const QString& unit, const QString& wholeUnit, double ratio);

// A batch's price per loose unit as a line in `unit` shows and uses it: × 整散比 for the whole unit.
double BatchPriceInUnit(double loosePrice, const QString& unit, const QString& wholeUnit, double ratio);
inline double BatchPriceInUnit(double loosePrice, const QString& unit, const DrugUnits& drug)
{
    return BatchPriceInUnit(loosePrice, unit, drug.wholeUnit, drug.ratio);
}

// A line's price in `unit` per loose unit, as a batch row stores it: ÷ 整散比 for the whole unit.
double LooseBatchPrice(double linePrice, const QString& unit, const QString& wholeUnit, double ratio);
inline double LooseBatchPrice(double linePrice, const QString& unit, const DrugUnits& drug)
{
    return LooseBatchPrice(linePrice, unit, drug.wholeUnit, drug.ratio);
}

// The price whose key names the batch (room, drug, batch number) that a line at linePrice per
// `unit` takes from: its loose price, or, when that key is not there and the line's price went
// through the whole unit, the price of the stored key nearest to it within what the roundings
// of the loose price, its key and the line's cell can have moved it (a batch at 0.12345 a 粒 is
// keyed 0.123 but shows 1.235 a 盒, which divides back to a key of 0.124). Never the batch of
// another key's price farther away. A drug missing from the catalogue converts nothing.
double LineBatchKeyPrice(dao::Database& db, const QString& room, const QString& drug, const QString& batch,
                         double linePrice, const QString& unit);
// The same with the drug's catalogue row already read (drugUnits of the code `drug`).
double LineBatchKeyPrice(dao::Database& db, const QString& room, const QString& drug, const QString& batch,
                         double linePrice, const QString& unit, const DrugUnits& drugUnits);

} // namespace qz::data
