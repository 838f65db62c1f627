// A batch row of FCKC keeps its prices per loose unit, like its 数量; a document line states
// its prices per its own unit. This is the one conversion between the two, so that 进价 × 数量
// values a batch alike whichever unit its lines used, and the one way a line names the batch
// it takes from. Use it wherever a batch's price is shown, compared or stored for a line.
#pragma once

#include "data/druglookup.h"

#include <QString>

namespace qz::dao { class Database; }

namespace qz::data {

// Whether unit counts as the drug's whole unit for a price, as ToLooseQty decides it for a
// quantity (IsWholeUnit of druglookup.h); a pack ratio of 0 or less, which PackRatio never
// gives, converts nothing, as it would make stock without a value.
bool IsWholeUnit(const QString& unit, const QString& wholeUnit, double ratio);

// The whole unit's price a loose price came from: the shortest that divides by 整散比 back to it,
// as a line's price per its unit comes to a batch row's (LooseBatchPrice, keyed to fifteen
// digits), or that shares out to it (rt::PriceShare), as a sale price per loose unit is made:
// 5.80 for 0.241666666666667 a 粒 of a box of 24, where 24 × it is 5.80000000000001; 0.335 for
// 0.0139583333333334, where 24 × it is 0.335000000000002. A loose price no shorter whole price
// gives back is multiplied out.
double WholeUnitPrice(double loosePrice, double ratio);

// A batch's price per loose unit as a line in `unit` shows and uses it: for the whole unit the
// price it was divided from (WholeUnitPrice), so that the line states what the shop paid or
// asked and its price divides back to the row's.
double BatchPriceInUnit(double loosePrice, const QString& unit, const QString& wholeUnit, double ratio);
inline double BatchPriceInUnit(double loosePrice, const QString& unit, const DrugUnits& drug)
{
    return BatchPriceInUnit(loosePrice, unit, drug.wholeUnit, drug.ratio);
}

// The price a sales line in `unit` charges for a batch's (or the catalogue's) sale price per
// loose unit. The whole unit's is the price the loose one came from (WholeUnitPrice: 0.335 for
// 0.0139583333333333 a 粒 of a box of 24, not 24 × it); the loose unit's is that whole price
// shared out by 整散比 (rt::PriceShare), so that 整散比 loose units cost what one whole unit
// costs: the stored loose price, rounded to its nearest fifteen digits, can fall short of the
// whole (24 × 0.0139583333333333 come to 0.33 where the box comes to 0.34). A price that comes
// from no shorter whole price is shared out as it stands.
double SalePriceInUnit(double loosePrice, const QString& unit, const QString& wholeUnit, const QString& looseUnit,
                       double ratio);
inline double SalePriceInUnit(double loosePrice, const QString& unit, const DrugUnits& drug)
{
    return SalePriceInUnit(loosePrice, unit, drug.wholeUnit, drug.looseUnit, drug.ratio);
}

// Whether a line's price in `unit` is the catalogue's price per loose unit as it stands, so that
// keeping it asks nothing: divided or shared out by 整散比 it gives that price, or it is the
// price that one is offered at in `unit` (SalePriceInUnit). Compared to fifteen digits, not to
// the eight decimals shown: a catalogue price cut to them (0.01395833 a 片 of a box of 24 at
// 0.335) is a change to offer.
bool IsCataloguePrice(double linePrice, const QString& unit, const QString& wholeUnit, const QString& looseUnit,
                      double ratio, double catalogueLoose);

// A line's price in `unit` per loose unit, as a batch row stores it: ÷ 整散比 for the whole unit.
double LooseBatchPrice(double linePrice, const QString& unit, const QString& wholeUnit, double ratio);
inline double LooseBatchPrice(double linePrice, const QString& unit, const DrugUnits& drug)
{
    return LooseBatchPrice(linePrice, unit, drug.wholeUnit, drug.ratio);
}

// For a line of a document stored before lines kept the key of their row: the price whose
// older key names the row the line took from, as the postings of then found it. Its loose price,
// or, when that key is not there and the line's price went through the whole unit, the price of
// the older key nearest to it within what the roundings of the loose price, its key and the
// line's cell can have moved it (a batch at 0.12345 a 粒 is keyed 0.123 but shows 1.235 a 盒,
// which divides back to a key of 0.124). Keys of today's form are never among them: no line
// written since is found this way.
double OlderLineBatchKeyPrice(dao::Database& db, const QString& room, const QString& drug, const QString& batch,
                              double linePrice, const QString& unit, const DrugUnits& drugUnits);

} // namespace qz::data
