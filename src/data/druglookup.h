// A drug's units, pack ratio, name and default prices read straight from the catalogue of a
// given data file, for the rules that must not move the shared catalogue recordset and must
// fail, not post 0, when a drug is missing.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace qz::dao { class Database; }

namespace qz::data {

struct DrugUnits {
    QString name;       // 名称
    QString wholeUnit;  // 整量单位
    QString looseUnit;  // 散量单位
    double ratio = 1;   // 整散比
    double costPrice = 0; // 进价 per loose unit
    double salePrice = 0; // 售价 per loose unit

    // The quantity in the loose unit: a quantity in the whole unit (exact text) times the ratio,
    // any other unit as it stands.
    double toLoose(const QString& unit, double quantity) const
    {
        return unit == wholeUnit ? quantity * ratio : quantity;
    }
};

// The catalogue row of the drug, or none when the catalogue has no such code. Engine errors throw.
std::optional<DrugUnits> FindDrug(dao::Database& db, const QString& code);

// The catalogue rows of several drugs at once, by code; codes the catalogue lacks are absent.
QHash<QString, DrugUnits> FindDrugs(dao::Database& db, const QStringList& codes);

// The alert of a drug missing from the catalogue when its stock is to change.
QString MissingDrugText();

} // namespace qz::data
