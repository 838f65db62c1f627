/*
 * Reads drugs from 药品名录, singly or in bulk, and settles how a drug's whole and loose units relate.
 * Both lookups turn a row into DrugUnits through current, which gets the ratio from PackRatio.
 * PackRatioSql puts the same rule into a statement, so the two must be changed together. The rest
 * offers the units to choose from, words the refusals and gives the unit to show for a stock row.
 */
#include "data/druglookup.h"

#include "data/columnvalue.h"
#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/query.h"

#include <algorithm>

namespace qz::data {

namespace {

// Ends at the compared column so that each lookup can append its own condition. current reads the
// columns by position, so a change of order here needs the same change there.
const QString Columns = QStringLiteral("SELECT \"编号\", \"名称\", \"整量单位\", \"散量单位\", \"整散比\", \"进价\", \"售价\" "
                                       "FROM \"药品名录\" WHERE \"编号\" ");

// The drug on the query's row, read in the order of Columns.
DrugUnits current(const dao::Query& q)
{
    DrugUnits d;
    d.code = q.value(0).toString();
    d.name = q.value(1).toString();
    d.wholeUnit = q.value(2).toString();
    d.looseUnit = q.value(3).toString();
    // Without a usable ratio, ratio still holds 1.0; only ratioSet tells that apart from a real 1.
    const std::optional<double> ratio = PackRatio(q.value(4), d.wholeUnit, d.looseUnit);
    d.ratioSet = ratio.has_value();
    d.ratio = ratio.value_or(1.0);
    d.costPrice = q.value(5).toDouble();
    d.salePrice = q.value(6).toDouble();
    return d;
}

} // namespace

std::optional<DrugUnits> FindDrug(dao::Database& db, const QString& code)
{
    dao::Query q(db, Columns + QStringLiteral("= ?"));
    q.bind(1, code);
    if (!q.next())
        return std::nullopt;
    return current(q);
}

// The keys are the codes as the rows hold them. A code without a row is absent from the result,
// and an empty list runs no statement.
QHash<QString, DrugUnits> FindDrugs(dao::Database& db, const QStringList& codes)
{
    QHash<QString, DrugUnits> found;
    // In slices, so that the statement text (and its cached plan) repeats for long documents.
    constexpr qsizetype Slice = 50;
    // 120 codes run as 50, 50 and 20; the first two statements have the same text.
    for (qsizetype from = 0; from < codes.size(); from += Slice) {
        const qsizetype n = std::min(Slice, codes.size() - from);
        QStringList marks(n, QStringLiteral("?"));
        // Read by a statement, not a recordset: a save reads a hundred drugs at a time.
        dao::Query q(db, Columns + QStringLiteral("IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')'));
        for (qsizetype i = 0; i < n; ++i)
            q.bind(int(i + 1), codes.at(from + i));
        while (q.next())
            found.insert(q.value(0).toString(), current(q));
    }
    return found;
}

// The whole unit comes first, and a loose unit equal to it is dropped. With both empty the list
// holds one empty string, so it is never empty.
QStringList DrugUnitChoices(const QString& wholeUnit, const QString& looseUnit)
{
    QStringList offered;
    for (const QString& unit : {wholeUnit, looseUnit})
        if (!unit.isEmpty() && !offered.contains(unit))
            offered << unit;
    if (offered.isEmpty())
        offered << QString();
    return offered;
}

QString UnitRefusalText(const QString& drugName, const QStringList& units, const QString& unit)
{
    QStringList quoted;
    for (const QString& u : units)
        quoted << QLatin1Char('\'') + u + QLatin1Char('\'');
    const QString choose = QStringLiteral("，请选择") + quoted.join(QStringLiteral("或"));
    if (unit.trimmed().isEmpty())
        return QStringLiteral("药品'%1'的单位不能为空").arg(drugName) + choose;
    // Both values go in through one arg call, so a drug name that itself contains %2 is not filled
    // in a second time.
    return QStringLiteral("药品'%1'没有'%2'这个单位").arg(drugName, unit) + choose;
}

QString MissingDrugText()
{
    return QStringLiteral("未找到药品名录!不能更新该药品库存!请查找录入药品编号是否正确。");
}

QString UnsetRatioText(const QString& drugName)
{
    return QStringLiteral("药品'%1'的整散比未设置，请先在药品名录中设置").arg(drugName);
}

dao::EngineError UnsetRatioError(const QString& drugName)
{
    return dao::EngineError(dao::ErrorNumber::InvalidUseOfNull, UnsetRatioText(drugName));
}

// With 盒 and 片, a ratio of 12 gives 12, while 0, null or the text "12" gives nothing. Without a
// distinct loose unit the result is 1, whatever ratio is stored.
std::optional<double> PackRatio(const QVariant& ratio, const QString& wholeUnit, const QString& looseUnit)
{
    if (looseUnit.isEmpty() || looseUnit == wholeUnit)
        return 1.0;
    // A number as the engine holds one, as the statement asks with typeof: a text is no ratio.
    if (IsNumberValue(ratio) && ratio.toDouble() > 0)
        return ratio.toDouble();
    return std::nullopt;
}

// The CASE has no ELSE, so an unusable ratio comes out as NULL, the counterpart of nullopt.
// COLLATE BINARY keeps the unit comparison as exact as the one in PackRatio. row is spliced into
// the text, not bound, so it has to be a table name or alias.
QString PackRatioSql(const QString& row)
{
    return QStringLiteral("CASE WHEN coalesce(%1.\"散量单位\", '') = '' OR %1.\"散量单位\" = %1.\"整量单位\" COLLATE BINARY THEN 1"
                          " WHEN typeof(%1.\"整散比\") IN ('integer', 'real') AND %1.\"整散比\" > 0 THEN %1.\"整散比\" END")
        .arg(row);
}

// A blank unit is replaced by the drug's whole unit only when the drug has no loose unit. With two
// units the blank could mean either, so it stays as stored, as it does when the drug is not found.
QString ShownStockUnitSql(const QString& row)
{
    return QStringLiteral("CASE WHEN coalesce(%1.\"单位\", '') <> '' THEN %1.\"单位\" ELSE coalesce((SELECT d.\"整量单位\""
                          " FROM \"药品名录\" AS d WHERE d.\"编号\" = %1.\"编号\" AND coalesce(d.\"散量单位\", '') = ''),"
                          " %1.\"单位\") END")
        .arg(row);
}

} // namespace qz::data
