#include "engineerror.h"

#include <QStringList>

namespace qz::dao {

QString ItemNotFoundText(const QString &item, const QString &table, const QString &file)
{
    QStringList where;
    if (!table.isEmpty())
        where << QStringLiteral("表'%1'").arg(table);
    if (!file.isEmpty())
        where << QStringLiteral("文件'%1'").arg(file);
    return QStringLiteral("在此集合中找不到项目：") + item
           + (where.isEmpty() ? QString() : QStringLiteral("（") + where.join(QStringLiteral("，")) + QStringLiteral("）"));
}

EngineError::EngineError(int number, const QString &text)
    : m_number(number)
    , m_text(text)
    , m_what(QStringLiteral("%1: %2").arg(number).arg(text).toUtf8())
{
}

} // namespace qz::dao
