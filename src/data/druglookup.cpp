#include "data/druglookup.h"

#include "platform/dao/database.h"
#include "platform/dao/recordset.h"

namespace qz::data {

std::optional<DrugUnits> FindDrug(dao::Database& db, const QString& code)
{
    auto rs = db.openRecordset(QStringLiteral("SELECT \"名称\", \"整量单位\", \"散量单位\", \"整散比\", \"进价\", \"售价\" "
                                              "FROM \"药品名录\" WHERE \"编号\" = ?"),
                               dao::RecordsetType::Snapshot, {code});
    if (rs->eof())
        return std::nullopt;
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

QString MissingDrugText()
{
    return QStringLiteral("未找到药品名录!不能更新该药品库存!请查找录入药品编号是否正确。");
}

} // namespace qz::data
