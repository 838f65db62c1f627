// The rules of the sales item picker without its window: where an Enter of the entry walk
// stops, the net price at the discount factor's single precision, the price-list markups, the
// factor comparison with the customer's stored one, and the preset-price basis (the catalogue
// keeps 售价 per loose unit; a line in the whole unit carries it × 整散比).
#pragma once

#include "documents/pickerrules.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace qz::documents {

struct SaleWalk {
    bool unitsEqual = false;  // item 0 and item 1 of the unit combo are the same text
    QString unitText;         // the combo's text
    bool unitDone = false;    // bUnitDone
    double stock = 0;         // the leading number of the stock text
    double quantity = 0;
    bool batchDone = false;   // the search box's Tag "T"
    bool priceVisited = false;
    double price = 0;         // the sale-price box
    bool factorShown = false;
    bool factorVisited = false;
    double cost = 0;          // the batch's cost
    double net = 0;           // the net price the line receives (see BelowCost)
};

enum class SaleStop {
    NoStock,      // "没有库存,不能继续！请填写入库单录入库存！", back to the search box
    Unit,         // the unit combo (once per drug unless its units are the same)
    TooMuch,      // "库存数小于您输入的数量,不能继续！", the quantity box
    BatchStep,    // open the batch chooser
    Quantity,     // quantity 0: the box gets "1"
    PriceVisit,   // the price box, the first time
    PriceZero,    // the price box while it holds 0
    FactorVisit,  // the factor box, the first time, while it is shown
    BelowCost,    // the net price is below the batch's cost
    WriteLine,
};

// Where this Enter stops once a drug is shown and the search for its text was run. Updates
// walk.unitDone as the walk does. After the batch step the caller sets batchDone, reads the
// boxes again and asks once more within the same Enter.
SaleStop NextSaleStop(SaleWalk& walk);

// The discount factor of a box text as the net price uses it: held at single precision and read
// back at its 7 significant digits; 0 (also an empty or non-numeric text) counts as 1.
double FactorOf(const QString& factorText);

// The net price text: price × factor (rt::PriceTimes) with every digit it has, at least three,
// so that a loose unit's price is charged as offered, not cut, and 整散比 of them at a factor
// cost what the whole unit costs at it.
QString NetPriceText(const QString& priceText, const QString& factorText);

// Whether a sale's price is below the batch's cost as both show: each to the eight decimals a
// price shows anywhere. A price typed as the chooser shows the cost (0.14285714 for 1.00 a box
// of 7) is the cost; one a last decimal lower is below it. The picker and the save ask this one
// question.
bool BelowCost(double price, double cost);

// A price-list button: p + p × percent / 100 (a negative percent lowers it; rt::PriceTimes), with
// every digit it has, at least two: a loose unit's price keeps its own (0.0012346 up 10% is
// 0.00135806).
QString MarkupText(double price, double percent);

// The 数量 cell: plain number from 1 up, "0.####" below 1.
QString SaleQuantityText(double quantity);

// Whether the factor typed differs from the customer's stored 折扣系数 (a single-precision
// column): an empty or unreadable stored value counts as changed; the comparison is made at
// single precision, so a factor shown unchanged (0.9) is unchanged.
bool FactorChanged(const QVariant& stored, const QString& factorText);

// The price per loose unit of a price per the line's unit: a whole-unit price ÷ the pack ratio
// (data::PackRatio: a drug of one unit divides by nothing); any other as it stands. None for the
// whole unit of a drug whose ratio nobody set: no loose price follows from a guessed ratio.
std::optional<double> LoosePrice(double linePrice, const QString& lineUnit, const CatalogDrug& drug);

} // namespace qz::documents
