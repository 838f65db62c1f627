// A drug's units, pack ratio, name and default prices read straight from the catalogue of a
// given data file, for the rules that must not move the shared catalogue recordset and must
// fail, not post 0, when a drug is missing.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace qz::dao { class Database; }

namespace qz::data {

struct DrugUnits {
    QString code;       // 编号
    QString name;       // 名称
    QString wholeUnit;  // 整量单位
    QString looseUnit;  // 散量单位
    double ratio = 1;   // 整散比; 1 where it is not set (ratioSet), which nothing may convert by
    bool ratioSet = true; // false: 整散比 empty while the two units differ (a drug a repair stood in for)
    double costPrice = 0; // 进价 per loose unit
    double salePrice = 0; // 售价 per loose unit

    // Whether a quantity in unit cannot be turned into the loose unit: the whole unit (exact
    // text) of a drug whose pack ratio nobody knows. Taking it as any ratio would move stock by
    // a guess; a posting refuses it (UnsetRatioText) until the ratio is set in the catalogue.
    bool ratioMissingFor(const QString& unit) const { return !ratioSet && !unit.isEmpty() && unit == wholeUnit; }

    // The quantity in the loose unit: a quantity in the whole unit (exact text) times the ratio,
    // any other unit as it stands; none for a unit ratioMissingFor names.
    std::optional<double> toLoose(const QString& unit, double quantity) const
    {
        if (ratioMissingFor(unit))
            return std::nullopt;
        return unit == wholeUnit ? quantity * ratio : quantity;
    }
    // The name a message gives the drug: its 名称, or its code where the file lost the name.
    QString shownName() const { return name.isEmpty() ? code : name; }
};

// The catalogue row of the drug, or none when the catalogue has no such code. Engine errors throw.
std::optional<DrugUnits> FindDrug(dao::Database& db, const QString& code);

// The catalogue rows of several drugs at once, by code; codes the catalogue lacks are absent.
QHash<QString, DrugUnits> FindDrugs(dao::Database& db, const QStringList& codes);

// The alert of a drug missing from the catalogue when its stock is to change.
QString MissingDrugText();

// The refusal of a quantity in the whole unit of a drug whose 整散比 is not set.
QString UnsetRatioText(const QString& drugName);

// Whether a catalogue row's 整散比 counts as not set: empty while its 整量单位 and 散量单位
// differ. With one unit there is nothing to convert, and 1 is what the ratio is.
bool RatioUnset(const QVariant& ratio, const QString& wholeUnit, const QString& looseUnit);

} // namespace qz::data
