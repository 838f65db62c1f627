#include "data/documentcheck.h"

#include "data/exchangefile.h"
#include "platform/dao/database.h"
#include "platform/dao/fieldinfo.h"
#include "platform/runtime/dates.h"

#include <QHash>
#include <cmath>

namespace qz::data {

namespace {

using dao::FieldInfo;
using dao::FieldType;

QString tail(DocumentOrigin origin)
{
    return origin == DocumentOrigin::ExchangeFile ? QStringLiteral("，导入单据不成功！") : QStringLiteral("，单据不能保存！");
}

QHash<QString, FieldInfo> liveColumns(dao::Database& db, const QString& table)
{
    QHash<QString, FieldInfo> out;
    for (const FieldInfo& f : db.columns(table))
        out.insert(f.name, f);
    return out;
}

bool isNumberColumn(FieldType t)
{
    switch (t) {
    case FieldType::Byte:
    case FieldType::Integer:
    case FieldType::Long:
    case FieldType::Currency:
    case FieldType::Single:
    case FieldType::Double:
    case FieldType::BigInt:
        return true;
    default:
        return false;
    }
}

bool blank(const QVariant& v)
{
    return v.isNull() || v.toString().trimmed().isEmpty();
}

// Why the value does not fit the column, or an empty text when it does.
QString misfit(const QVariant& value, const FieldInfo& column, bool line)
{
    if (line && column.type == FieldType::Date && value.typeId() == QMetaType::QString) {
        // A line without expiry comes as an empty text, and the grid's own forms ("2027/6/30")
        // are turned into dates by the store as it writes the line.
        const QString text = value.toString().trimmed();
        if (text.isEmpty() || rt::ParseExpiryText(text))
            return {};
    }
    if (column.type == FieldType::Date && value.typeId() == QMetaType::QDate) {
        // A date of the calendar's usual years fits; it is not turned into a time of day in the
        // local zone only to be checked, as a document has a date on every line.
        const QDate date = value.toDate();
        if (date.isValid() && date.year() >= 1 && date.year() <= 9999)
            return {};
    }
    QString why;
    const std::optional<QVariant> v = ValueForColumn(value, column, &why);
    if (!v)
        return why;
    if (isNumberColumn(column.type) && !v->isNull() && std::abs(v->toDouble()) > MaxDocumentNumber)
        return QStringLiteral("超出范围");
    return {};
}

} // namespace

bool IsKnownKind(DocumentKind kind)
{
    return int(kind) >= 0 && int(kind) < DocumentKinds().size();
}

QString UnknownKindText()
{
    return QStringLiteral("未知的单据类型，单据不能保存！");
}

std::optional<QString> DocumentRefusal(dao::Database& db, const Document& doc, DocumentOrigin origin)
{
    if (!IsKnownKind(doc.kind))
        return UnknownKindText();
    const DocumentKindInfo& info = KindInfo(doc.kind);
    const QString end = tail(origin);

    for (const QString& column : {info.roomColumn, info.targetRoomColumn})
        if (!column.isEmpty() && blank(doc.header.value(column)))
            return QStringLiteral("'%1'为空").arg(column) + end;
    if (!info.partnerTable.isEmpty() && blank(doc.header.value(info.partnerColumn)))
        return QStringLiteral("'%1'为空").arg(info.partnerColumn) + end;

    const QHash<QString, FieldInfo> headerColumns = liveColumns(db, info.headerTable);
    for (auto it = doc.header.cbegin(); it != doc.header.cend(); ++it) {
        const auto column = headerColumns.constFind(it.key());
        if (column == headerColumns.constEnd())
            continue; // not stored: a column an older file lacks
        const QString why = misfit(it.value(), *column, false);
        if (!why.isEmpty())
            return QStringLiteral("'%1'%2").arg(it.key(), why) + end;
    }

    if (doc.lines.isEmpty() && origin == DocumentOrigin::Window)
        return QStringLiteral("单据中没有药品") + end;
    const QHash<QString, FieldInfo> lineColumns = liveColumns(db, info.lineTable);
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        const DocumentLine& line = doc.lines.at(i);
        const QString where = QStringLiteral("第%1行药品的").arg(i + 1);
        if (blank(line.value(QStringLiteral("编号"))))
            return where + QStringLiteral("'编号'为空") + end;
        for (auto it = line.cells.cbegin(); it != line.cells.cend(); ++it) {
            const auto column = lineColumns.constFind(it.key());
            if (column == lineColumns.constEnd())
                continue;
            const QString why = misfit(it.value(), *column, true);
            if (!why.isEmpty())
                return where + QStringLiteral("'%1'%2").arg(it.key(), why) + end;
        }
    }
    return std::nullopt;
}

std::optional<QString> MissingRoomRefusal(dao::Database& db, const Document& doc)
{
    const DocumentKindInfo& info = KindInfo(doc.kind);
    for (const QString& column : {info.roomColumn, info.targetRoomColumn}) {
        if (column.isEmpty())
            continue;
        const QString room = doc.headerText(column);
        if (db.scalar(QStringLiteral("SELECT 1 FROM \"库房资料\" WHERE \"编号\" = ?"), {room}).isNull())
            return QStringLiteral("%1'%2'不存在，单据不能保存！").arg(column, room);
    }
    return std::nullopt;
}

std::optional<QString> LooseQuantityRefusal(double loose, int line, const QString& column, DocumentOrigin origin)
{
    if (std::isfinite(loose) && std::abs(loose) <= MaxDocumentNumber)
        return std::nullopt;
    return QStringLiteral("第%1行药品的'%2'超出范围").arg(line).arg(column) + tail(origin);
}

} // namespace qz::data
