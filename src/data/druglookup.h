// A drug's units, pack ratio, name and default prices read straight from the catalogue of a
// given data file, for the rules that must not move the shared catalogue recordset and must
// fail, not post 0, when a drug is missing; and the one rule (PackRatio) by which whatever reads
// a drug's units decides its pack ratio.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace qz::dao {
class Database;
class EngineError;
}

namespace qz::data {

// The one rule of a drug's pack ratio, which every reader of 药品名录 follows (GetStockQty's
// statement through PackRatioSql): a drug whose 散量单位 is empty or is its 整量单位 (exact text)
// has one unit, and its ratio is 1 whatever 整散比 holds; a drug of two units has the ratio its
// 整散比 holds when that is a number above 0, and none when it is empty, 0, below 0 or a text.
// A quantity in the whole unit of a drug without a ratio is refused naming the drug
// (UnsetRatioText) until the ratio is set in the catalogue: no ratio is guessed for it.
std::optional<double> PackRatio(const QVariant& ratio, const QString& wholeUnit, const QString& looseUnit);

// PackRatio as an SQL expression over the catalogue row called `row` in the statement: the
// ratio, or Null where the drug has none.
QString PackRatioSql(const QString& row);

// The unit a batch row is listed in, as an SQL expression over the FCKC row called `row` in the
// statement: the row's own 单位; where that is empty and its drug has one unit with no 散量单位,
// the drug's 整量单位, the unit its stock counts in. Shown only: the row keeps its empty unit,
// which is how giving the drug a 散量单位 later finds the rows to name.
QString ShownStockUnitSql(const QString& row);

// Whether a quantity in unit is in the drug's whole unit: the exact text of 整量单位. The empty
// unit never is; it counts as loose, as any other unit name does.
inline bool IsWholeUnit(const QString& unit, const QString& wholeUnit)
{
    return !unit.isEmpty() && unit == wholeUnit;
}

// The units a line of a drug may carry, as the pickers offer them: 整量单位, then 散量单位 where
// it is another one. An empty unit is none: a drug whose 散量单位 is empty has its 整量单位
// alone. Only a drug that names no unit at all has the empty one.
QStringList DrugUnitChoices(const QString& wholeUnit, const QString& looseUnit);

// The refusal of a unit a drug does not have (typed, or a line's at the save), naming the drug
// and the units it has (DrugUnitChoices): "药品'…'没有'箱'这个单位，请选择'盒'或'粒'", or for
// nothing typed "药品'…'的单位不能为空，请选择…".
QString UnitRefusalText(const QString& drugName, const QStringList& units, const QString& unit);

struct DrugUnits {
    QString code;       // 编号
    QString name;       // 名称
    QString wholeUnit;  // 整量单位
    QString looseUnit;  // 散量单位
    double ratio = 1;   // 整散比 as PackRatio reads it; 1 where it is not set (ratioSet), which nothing may convert by
    bool ratioSet = true; // false: a drug of two units whose 整散比 is no ratio (PackRatio)
    double costPrice = 0; // 进价 per loose unit
    double salePrice = 0; // 售价 per loose unit

    // Whether a quantity in unit cannot be turned into the loose unit: the whole unit of a drug
    // whose pack ratio nobody knows. Taking it as any ratio would move stock by a guess; a
    // posting refuses it (UnsetRatioText) until the ratio is set in the catalogue.
    bool ratioMissingFor(const QString& unit) const { return !ratioSet && IsWholeUnit(unit, wholeUnit); }

    // The quantity in the loose unit: a quantity in the whole unit times the ratio, any other
    // unit as it stands; none for a unit ratioMissingFor names.
    std::optional<double> toLoose(const QString& unit, double quantity) const
    {
        if (ratioMissingFor(unit))
            return std::nullopt;
        return IsWholeUnit(unit, wholeUnit) ? quantity * ratio : quantity;
    }
    // The name a message gives the drug: its 名称, or its code where the file lost the name.
    QString shownName() const { return name.isEmpty() ? code : name; }
    // DrugUnitChoices of the drug, and whether unit is one of them.
    QStringList units() const { return DrugUnitChoices(wholeUnit, looseUnit); }
    bool hasUnit(const QString& unit) const
    {
        return unit.isEmpty() ? wholeUnit.isEmpty() && looseUnit.isEmpty() : unit == wholeUnit || unit == looseUnit;
    }
};

// The catalogue row of the drug, or none when the catalogue has no such code. Engine errors throw.
std::optional<DrugUnits> FindDrug(dao::Database& db, const QString& code);

// The catalogue rows of several drugs at once, by code; codes the catalogue lacks are absent.
QHash<QString, DrugUnits> FindDrugs(dao::Database& db, const QStringList& codes);

// The alert of a drug missing from the catalogue when its stock is to change.
QString MissingDrugText();

// The refusal of a quantity in the whole unit of a drug whose 整散比 is not set.
QString UnsetRatioText(const QString& drugName);

// The same refusal as the error a routine that returns a quantity throws for it (94, as for any
// value that is not there, with UnsetRatioText as its text).
dao::EngineError UnsetRatioError(const QString& drugName);

} // namespace qz::data
