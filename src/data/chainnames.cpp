/*
 * Decides whether a shop name may be stored, returning an empty string for yes and otherwise the
 * text to show. Both refusal functions apply the column's rules before comparing the name's folded
 * key with those of the stored names, which are read afresh on each call.
 */
#include "data/chainnames.h"

#include "data/columnvalue.h"
#include "platform/dao/database.h"

#include <QStringList>

namespace qz::data {

namespace {

const QString ChainTable = QStringLiteral("Chain_Store");
const QString NameColumn = QStringLiteral("连锁店名");

// Why name breaks the rules of a name stored in the column (ValueForColumn's words); empty when
// it keeps them.
QString nameRuleBroken(dao::Database& db, const QString& name)
{
    for (const dao::FieldInfo& column : db.columns(ChainTable)) {
        if (column.name != NameColumn)
            continue;
        QString why;
        return ValueForColumn(name, column, &why) ? QString() : why;
    }
    return {};
}

// Reads every name because the keys are computed in code: an SQL equality would miss full-width
// look-alikes.
QStringList storedNames(dao::Database& db)
{
    QStringList names;
    db.forEachRow(QStringLiteral("SELECT \"连锁店名\" FROM \"Chain_Store\" WHERE \"连锁店名\" IS NOT NULL"), {},
                  [&](const QVariantList& r) {
                      names << r.value(0).toString();
                      return true;
                  });
    return names;
}

} // namespace

QString ChainNameKey(const QString& name)
{
    QList<uint> seen;
    for (const uint c : name.toUcs4())
        if (!IsUnseenCharacter(char32_t(c)))
            seen << c;
    // Unseen characters are already gone, so one at the end cannot shield a blank from trimming.
    // Folding precedes the lowering below, so a full-width Ａ becomes A, then a.
    QString key = HalfWidth(QString::fromUcs4(reinterpret_cast<const char32_t*>(seen.constData()), seen.size())).trimmed();
    for (QChar& c : key)
        if (c.unicode() < 0x80)
            c = c.toLower();
    return key;
}

QString BranchNameRefusal(dao::Database& db, const QString& branch, const QString& headOffice)
{
    const QString key = ChainNameKey(branch);
    // A name of zero-width characters alone has an empty key but is not blank, so it goes on to
    // the rule check.
    if (key.isEmpty() && branch.trimmed().isEmpty())
        return QStringLiteral("请输入分店名称！");
    if (const QString why = nameRuleBroken(db, branch); !why.isEmpty())
        return QStringLiteral("分店名称") + why + QStringLiteral("，请重新输入！");
    if (key == ChainNameKey(headOffice))
        return QStringLiteral("分店名称不能与总店名称相同，请重新输入！");
    for (const QString& stored : storedNames(db))
        if (ChainNameKey(stored) == key)
            return QStringLiteral("分店名称与已有分店名称重复，请重新输入！");
    return {};
}

QString HeadOfficeNameRefusal(dao::Database& db, const QString& name, const QString& current)
{
    if (const QString why = nameRuleBroken(db, name); !why.isEmpty())
        return QStringLiteral("本数据名称") + why + QStringLiteral("，请重新输入！");
    const QString key = ChainNameKey(name);
    // Skipping the exact current name lets the head office change only its letters' case without
    // clashing with its own row.
    for (const QString& stored : storedNames(db))
        if (stored != current && ChainNameKey(stored) == key)
            return QStringLiteral("本数据名称与已有分店名称重复，请重新输入！");
    return {};
}

} // namespace qz::data
