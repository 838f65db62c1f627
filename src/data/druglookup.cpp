#include "data/druglookup.h"

#include "platform/dao/database.h"
#include "platform/dao/recordset.h"

namespace qz::data {

namespace {

const QString Columns = QStringLiteral("SELECT \"编号\", \"名称\", \"整量单位\", \"散量单位\", \"整散比\", \"进价\", \"售价\" "
                                       "FROM \"药品名录\" WHERE \"编号\" ");

DrugUnits current(dao::Recordset* rs)
{
    DrugUnits d;
    d.name = rs->field(QStringLiteral("名称")).value().toString();
    d.wholeUnit = rs->field(QStringLiteral("整量单位")).value().toString();
    d.looseUnit = rs->field(QStringLiteral("散量单位")).value().toString();
    const QVariant ratio = rs->field(QStringLiteral("整散比")).value();
    d.ratio = ratio.isNull() ? 1.0 : ratio.toDouble();
    d.costPrice = rs->field(QStringLiteral("进价")).value().toDouble();
    d.salePrice = rs->field(QStringLiteral("售价")).value().toDouble();
    return d;
}

} // namespace

std::optional<DrugUnits> FindDrug(dao::Database& db, const QString& code)
{
    auto rs = db.openRecordset(Columns + QStringLiteral("= ?"), dao::RecordsetType::Snapshot, {code});
    if (rs->eof())
        return std::nullopt;
    return current(rs.get());
}

QHash<QString, DrugUnits> FindDrugs(dao::Database& db, const QStringList& codes)
{
    QHash<QString, DrugUnits> found;
    // In slices, so that the statement text (and its cached plan) repeats for long documents.
    constexpr qsizetype Slice = 50;
    for (qsizetype from = 0; from < codes.size(); from += Slice) {
        const QStringList part = codes.mid(from, Slice);
        QStringList marks;
        QVariantList params;
        for (const QString& c : part) {
            marks << QStringLiteral("?");
            params << c;
        }
        auto rs = db.openRecordset(Columns + QStringLiteral("IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                                   dao::RecordsetType::Snapshot, params);
        for (; !rs->eof(); rs->moveNext())
            found.insert(rs->field(QStringLiteral("编号")).value().toString(), current(rs.get()));
    }
    return found;
}

QString MissingDrugText()
{
    return QStringLiteral("未找到药品名录!不能更新该药品库存!请查找录入药品编号是否正确。");
}

} // namespace qz::data
