#include "data/documentcheck.h"

#include "data/documenttotals.h"
#include "data/columnvalue.h"
#include "platform/dao/database.h"
#include "platform/dao/fieldinfo.h"
#include "platform/dao/sqltext.h"
#include "platform/runtime/overflowerror.h"

#include <QHash>
#include <QStringList>
#include <cmath>

namespace qz::data {

namespace {

using dao::FieldInfo;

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

bool blank(const QVariant& v)
{
    return v.isNull() || v.toString().trimmed().isEmpty();
}

// The door of a header (line false) or line table of db: a line's expiry may still be in the
// grid's own form; every number stays within what a document may carry; a text the file already
// holds where it is looked up passes.
ValueDoor documentDoor(dao::Database& db, const QString& table, bool line)
{
    return ValueDoor{MaxDocumentNumber, line, StoredTextLookup(db, table)};
}

// Why the value does not fit the column, or an empty text when it does. A text the door writes
// otherwise than given (a new code folded) goes into *written, when given.
QString misfit(const QVariant& value, const FieldInfo& column, const ValueDoor& door, QVariant* written)
{
    QString why;
    const std::optional<QVariant> v = ValueForColumn(value, column, &why, door);
    if (!v)
        return why;
    if (written && value.typeId() == QMetaType::QString && v->typeId() == QMetaType::QString
        && v->toString() != value.toString())
        *written = *v;
    return {};
}

// DocumentRefusal; with admitted given (a copy of doc), its texts become what the store writes.
std::optional<QString> refusal(dao::Database& db, const Document& doc, DocumentOrigin origin, Document* admitted);

} // namespace

bool IsKnownKind(DocumentKind kind)
{
    return int(kind) >= 0 && int(kind) < DocumentKinds().size();
}

QString UnknownKindText()
{
    return QStringLiteral("未知的单据类型，单据不能保存！");
}

QString EmptyColumnText(const QString& column, DocumentOrigin origin)
{
    return QStringLiteral("'%1'为空").arg(column) + tail(origin);
}

std::optional<QString> DocumentRefusal(dao::Database& db, const Document& doc, DocumentOrigin origin)
{
    return refusal(db, doc, origin, nullptr);
}

std::optional<QString> AdmitDocument(dao::Database& db, Document& doc, DocumentOrigin origin)
{
    // Read from a copy that shares doc's values until one is written.
    const Document given = doc;
    return refusal(db, given, origin, &doc);
}

namespace {

std::optional<QString> refusal(dao::Database& db, const Document& doc, DocumentOrigin origin, Document* admitted)
{
    if (!IsKnownKind(doc.kind))
        return UnknownKindText();
    const DocumentKindInfo& info = KindInfo(doc.kind);
    const QString end = tail(origin);

    for (const QString& column : {info.roomColumn, info.targetRoomColumn})
        if (!column.isEmpty() && blank(doc.header.value(column)))
            return EmptyColumnText(column, origin);
    if (!info.partnerTable.isEmpty() && blank(doc.header.value(info.partnerColumn)))
        return EmptyColumnText(info.partnerColumn, origin);

    // A document without a day is found by no list, sheet or clearing.
    if (blank(doc.header.value(QStringLiteral("日期"))))
        return EmptyColumnText(QStringLiteral("日期"), origin);

    const QHash<QString, FieldInfo> headerColumns = liveColumns(db, info.headerTable);
    const ValueDoor headerDoor = documentDoor(db, info.headerTable, false);
    for (auto it = doc.header.cbegin(); it != doc.header.cend(); ++it) {
        const auto column = headerColumns.constFind(it.key());
        if (column == headerColumns.constEnd())
            continue; // not stored: a column an older file lacks
        QVariant written;
        const QString why = misfit(it.value(), *column, headerDoor, admitted ? &written : nullptr);
        if (!why.isEmpty())
            return QStringLiteral("'%1'%2").arg(it.key(), why) + end;
        if (written.isValid())
            admitted->header.insert(it.key(), written);
    }

    // A stored document without lines can be neither shown, edited nor voided.
    if (doc.lines.isEmpty())
        return QStringLiteral("单据中没有药品") + end;
    const QHash<QString, FieldInfo> lineColumns = liveColumns(db, info.lineTable);
    const ValueDoor lineDoor = documentDoor(db, info.lineTable, true);
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        const DocumentLine& line = doc.lines.at(i);
        const auto where = [i] { return QStringLiteral("第%1行药品的").arg(i + 1); };
        if (blank(line.value(QStringLiteral("编号"))))
            return where() + QStringLiteral("'编号'为空") + end;
        // A line without a quantity would be stored and post nothing.
        if (info.effect != StockEffect::None && line.value(info.quantityColumn).isNull())
            return where() + QStringLiteral("'%1'为空").arg(info.quantityColumn) + end;
        // An exchange file adds a drug the catalogue lacks under the line's name: without one,
        // the catalogue would hold a drug no list can show.
        if (origin == DocumentOrigin::ExchangeFile && blank(line.value(QStringLiteral("名称")))
            && db.scalar(QStringLiteral("SELECT 1 FROM \"药品名录\" WHERE \"编号\" = ?"), {line.value(QStringLiteral("编号"))})
                   .isNull())
            return where() + QStringLiteral("'名称'为空") + end;
        // The quantity first: an amount worked out from a quantity beyond any number is no
        // number either, and the clerk has to be told which one he typed.
        std::optional<QString> refused;
        const auto check = [&](const QString& name, const QVariant& value) {
            const auto column = lineColumns.constFind(name);
            if (column == lineColumns.constEnd())
                return true;
            QVariant written;
            const QString why = misfit(value, *column, lineDoor, admitted ? &written : nullptr);
            if (written.isValid())
                admitted->lines[i].cells.insert(name, written);
            if (why.isEmpty())
                return true;
            refused = where() + QStringLiteral("'%1'%2").arg(name, why) + end;
            return false;
        };
        const auto quantity = line.cells.constFind(info.quantityColumn);
        if (quantity != line.cells.cend() && !check(quantity.key(), quantity.value()))
            return refused;
        for (auto it = line.cells.cbegin(); it != line.cells.cend(); ++it)
            if (it != quantity && !check(it.key(), it.value()))
                return refused;
        // The line's amounts are worked out from its quantity and prices: each must be storable.
        if (info.effect != StockEffect::SetToCount) {
            const double q = line.number(info.quantityColumn);
            for (const auto& [price, amount] : {std::pair{QStringLiteral("进价"), QStringLiteral("进价合计")},
                                                std::pair{SalePriceColumn(doc.kind), QStringLiteral("售价合计")}})
                if (!(std::abs(q * line.number(price)) <= MaxDocumentNumber))
                    return where() + QStringLiteral("'%1'超出范围").arg(amount) + end;
        }
    }
    try {
        CheckTotalsFit(doc);
    } catch (const rt::OverflowError&) {
        return QStringLiteral("'进价合计'或'售价合计'超出范围") + end;
    }
    return std::nullopt;
}

} // namespace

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

std::optional<QString> NamedPartner(dao::Database& db, DocumentKind kind, const QString& typed)
{
    const QString table = KindInfo(kind).partnerTable;
    if (table.isEmpty())
        return std::nullopt;
    const QString from = QStringLiteral("SELECT \"名称\" FROM ") + dao::quoteIdentifier(table);
    if (!db.scalar(from + QStringLiteral(" WHERE \"名称\" = ?"), {typed}).isNull())
        return typed;
    const QString named = db.scalar(from + QStringLiteral(" WHERE \"编号\" = ?"), {typed}).toString();
    if (named.isEmpty())
        return std::nullopt;
    return named;
}

std::optional<QString> LooseQuantityRefusal(double loose, int line, const QString& column, DocumentOrigin origin)
{
    if (std::isfinite(loose) && std::abs(loose) <= MaxDocumentNumber)
        return std::nullopt;
    return QStringLiteral("第%1行药品的'%2'超出范围").arg(line).arg(column) + tail(origin);
}

} // namespace qz::data
