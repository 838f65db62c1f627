#include "structuredquery.h"

#include "lists/stockrules.h"
#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/sqltext.h"
#include "platform/runtime/overflowerror.h"
#include "platform/runtime/readtext.h"
#include "platform/runtime/rounding.h"

#include <algorithm>
#include <cmath>

namespace qz::lists {

using dao::FieldType;

namespace {

bool isOrderedNumber(FieldType type)
{
    switch (type) {
    case FieldType::Integer:
    case FieldType::Long:
    case FieldType::Currency:
    case FieldType::Double:
    case FieldType::BigInt:
        return true;
    default:
        return false;
    }
}

bool isWholeNumber(FieldType type)
{
    return type == FieldType::Integer || type == FieldType::Long || type == FieldType::BigInt
        || type == FieldType::Byte;
}

bool isNumber(FieldType type)
{
    return isOrderedNumber(type) || type == FieldType::Single || type == FieldType::Byte;
}

bool isLike(QueryOperator op)
{
    return op == QueryOperator::LeftLike || op == QueryOperator::Contains || op == QueryOperator::RightLike;
}

[[noreturn]] void refuseValue(const QueryCondition& c)
{
    throw dao::EngineError(3464, QStringLiteral("标准表达式中数据类型不匹配。(") + c.field + QStringLiteral(")"));
}

QString sortText(const StructuredQuery& q, bool display)
{
    // A first key without an order sorts nothing: a second key alone would leave a dangling
    // ", key" after the WHERE part, which the engine refuses.
    if (q.first.field.isEmpty() || q.first.order == SortOrder::None)
        return {};
    const auto name = [&](const QString& f) { return display ? f : dao::quoteIdentifier(f); };
    QString s = QStringLiteral(" ORDER BY ") + name(q.first.field);
    if (q.first.order == SortOrder::Descending)
        s += QStringLiteral(" DESC");
    if (!q.second.field.isEmpty()) {
        if (q.second.order == SortOrder::Ascending)
            s += (display ? QStringLiteral(",") : QStringLiteral(", ")) + name(q.second.field);
        else if (q.second.order == SortOrder::Descending)
            s += QStringLiteral(", ") + name(q.second.field) + QStringLiteral(" DESC");
    }
    return s;
}

QString joinWord(const QueryCondition& c)
{
    return c.connector == Connector::And ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
}

} // namespace

QString OperatorCaption(QueryOperator op)
{
    switch (op) {
    case QueryOperator::Equal: return QStringLiteral("= ");
    case QueryOperator::Greater: return QStringLiteral(">");
    case QueryOperator::Less: return QStringLiteral("<");
    case QueryOperator::LeftLike: return QStringLiteral("左含");
    case QueryOperator::Contains: return QStringLiteral("包含");
    case QueryOperator::RightLike: return QStringLiteral("右含");
    }
    return {};
}

QString ConnectorText(Connector connector)
{
    return connector == Connector::And ? QStringLiteral("与") : QStringLiteral("或");
}

SortOrder SortOrderFromText(const QString& text)
{
    if (text == QStringLiteral("升序"))
        return SortOrder::Ascending;
    if (text == QStringLiteral("降序"))
        return SortOrder::Descending;
    return SortOrder::None;
}

bool IsOperatorOffered(FieldType type, QueryOperator op)
{
    if (op == QueryOperator::Equal)
        return true;
    if (type == FieldType::Boolean)
        return false;
    const bool ordered = isOrderedNumber(type) || type == FieldType::Date;
    if (op == QueryOperator::Greater || op == QueryOperator::Less)
        return ordered;
    return !ordered;
}

bool IsSortable(FieldType type)
{
    return isOrderedNumber(type) || type == FieldType::Date;
}

ValueCheck CheckConditionValue(const QString& field, FieldType type, const QString& value)
{
    if (value.isEmpty() || field.isEmpty())
        return {ValueCheck::Empty, {}};
    QString why;
    switch (type) {
    case FieldType::Boolean:
        if (value != QLatin1String("0") && value != QLatin1String("1"))
            why = field == QStringLiteral("性别") ? QStringLiteral("只能是“0”（男)或“1”（女）。")
                                                  : QStringLiteral("只能是“0”（否)或“1”（是）。");
        break;
    case FieldType::Integer: {
        const auto n = rt::ReadAsExactNumber(value);
        if (!n) {
            why = QStringLiteral("只能是整数!");
            break;
        }
        try {
            if (double(rt::RoundToInt16(*n)) != *n)
                why = QStringLiteral("只能是整数!");
        } catch (const rt::OverflowError& e) {
            return {ValueCheck::Overflow, e.text()};
        }
        break;
    }
    case FieldType::Long:
    case FieldType::Currency:
    case FieldType::Double:
    case FieldType::BigInt:
        if (!rt::ReadAsExactNumber(value))
            why = QStringLiteral("只能是数字！");
        break;
    case FieldType::Date:
        if (!ReadTypedDate(value))
            why = QStringLiteral("只能是日期!");
        break;
    default:
        break;
    }
    if (why.isEmpty())
        return {ValueCheck::Accepted, {}};
    return {ValueCheck::Refused, field + why + QStringLiteral("请重新输入条件值!")};
}

QString ConditionText(const QueryCondition& c)
{
    const QString& v = c.value;
    const bool text = c.type == FieldType::Text;
    const bool date = c.type == FieldType::Date;
    switch (c.op) {
    case QueryOperator::Equal:
        if (text)
            return QStringLiteral(" = '") + v + QLatin1Char('\'');
        if (date)
            return QStringLiteral(" = # ") + v + QStringLiteral(" #");
        return QStringLiteral(" = ") + v;
    case QueryOperator::Greater:
        if (date)
            return QStringLiteral(" > # ") + v + QStringLiteral(" #");
        return QStringLiteral(" > ") + v;
    case QueryOperator::Less:
        if (date)
            return QStringLiteral(" < # ") + v + QStringLiteral(" #");
        return QStringLiteral(" < ") + v;
    case QueryOperator::Contains:
        return QStringLiteral(" LIKE '*") + v + QStringLiteral("*'");
    case QueryOperator::LeftLike:
        return QStringLiteral(" LIKE '") + v + QStringLiteral("*'");
    case QueryOperator::RightLike:
        return QStringLiteral(" LIKE '*") + v + QLatin1Char('\'');
    }
    return {};
}

QString DisplayWhere(const StructuredQuery& q)
{
    if (q.conditions.isEmpty())
        return {};
    QString s = QStringLiteral(" WHERE ");
    for (qsizetype i = 0; i < q.conditions.size(); ++i) {
        const QueryCondition& c = q.conditions.at(i);
        if (i > 0)
            s += joinWord(q.conditions.at(i - 1));
        s += QLatin1Char('(') + c.field + ConditionText(c) + QLatin1Char(')');
    }
    return s;
}

QString DisplaySql(const StructuredQuery& q)
{
    return QStringLiteral("SELECT * FROM ") + q.table + DisplayWhere(q) + sortText(q, true);
}

dao::Recordset::Source BuildStatement(const StructuredQuery& q)
{
    dao::Recordset::Source out;
    QString where;
    for (qsizetype i = 0; i < q.conditions.size(); ++i) {
        const QueryCondition& c = q.conditions.at(i);
        if (i > 0)
            where += joinWord(q.conditions.at(i - 1));
        const QString column = dao::quoteIdentifier(c.field);
        QString term;
        if (isLike(c.op)) {
            // LIKE compares as text whatever the column: the user's text matches literally.
            QString pattern = dao::escapeLike(c.value);
            if (c.op != QueryOperator::LeftLike)
                pattern.prepend(QLatin1Char('%'));
            if (c.op != QueryOperator::RightLike)
                pattern.append(QLatin1Char('%'));
            term = column + QStringLiteral(" LIKE ? ESCAPE '\\'");
            out.values.append(pattern);
        } else {
            const QString cmp = c.op == QueryOperator::Equal ? QStringLiteral(" = ")
                                : c.op == QueryOperator::Greater ? QStringLiteral(" > ")
                                                                 : QStringLiteral(" < ");
            if (c.type == FieldType::Boolean) {
                // Stored as 1/0; a flag that is on may also have been written as -1 by older files.
                if (c.op != QueryOperator::Equal || (c.value != QLatin1String("0") && c.value != QLatin1String("1")))
                    refuseValue(c);
                term = column + (c.value == QLatin1String("0") ? QStringLiteral(" = 0") : QStringLiteral(" <> 0"));
            } else if (c.type == FieldType::Date) {
                const auto day = ReadTypedDate(c.value);
                if (!day)
                    refuseValue(c);
                term = column + cmp + QLatin1Char('?');
                out.values.append(*day);
            } else if (isNumber(c.type)) {
                term = column + cmp + QLatin1Char('?');
                const auto n = rt::ReadAsExactNumber(c.value);
                if (!n)
                    out.values.append(c.value); // a number column compared with a text: no row
                else if (isWholeNumber(c.type) && std::trunc(*n) == *n && std::fabs(*n) < 9.0e15)
                    out.values.append(qint64(*n));
                else
                    out.values.append(*n);
            } else {
                // Text, Memo and the rest compare as text, as typed.
                term = column + cmp + QLatin1Char('?');
                out.values.append(c.value);
            }
        }
        where += QLatin1Char('(') + term + QLatin1Char(')');
    }
    out.sql = QStringLiteral("SELECT * FROM ") + dao::quoteIdentifier(q.table);
    if (!where.isEmpty())
        out.sql += QStringLiteral(" WHERE ") + where;
    out.sql += sortText(q, false);
    return out;
}

std::unique_ptr<dao::Recordset> OpenStructuredQuery(dao::Database& db, const StructuredQuery& q,
                                                    dao::Recordset::Source* ran)
{
    dao::Recordset::Source s = BuildStatement(q);
    std::unique_ptr<dao::Recordset> rs;
    const bool like = std::any_of(q.conditions.begin(), q.conditions.end(),
                                  [](const QueryCondition& c) { return isLike(c.op); });
    const bool sorted = !q.first.field.isEmpty() && q.first.order != SortOrder::None;
    if (sorted) {
        // Rows equal in the user's keys come as stored, in the direction of the last key, as a
        // list of the statement pages them. Said so, the order is one whatever index the engine
        // reads, and the dynaset takes its keys from the index that holds the sort instead of
        // looking up every row found for the last key. The statement kept is the one built.
        const bool lastDown = (q.second.field.isEmpty() || q.second.order == SortOrder::None)
                                  ? q.first.order == SortOrder::Descending
                                  : q.second.order == SortOrder::Descending;
        try {
            rs = db.openRecordset(s.sql + (lastDown ? QStringLiteral(", _rowid_ DESC") : QStringLiteral(", _rowid_")),
                                  dao::RecordsetType::Dynaset, s.values);
        } catch (const dao::EngineError&) {
            // A view has no row id: its equal rows come in the engine's order.
            rs = db.openRecordset(s.sql, dao::RecordsetType::Dynaset, s.values);
        }
    } else if (like) {
        // A LIKE, which no index serves in stored order: as built.
        rs = db.openRecordset(s.sql, dao::RecordsetType::Dynaset, s.values);
    } else {
        // Without a sort the rows come in the order they were stored. Said so, the dynaset takes
        // its keys from the index that finds the rows (a fifth of the batches by 库房 in a few
        // milliseconds) instead of reading every column of every row found. A LIKE would have
        // the engine read a name index and then sort what it found: it stays as built.
        dao::Recordset::Source inOrder{s.sql + QStringLiteral(" ORDER BY _rowid_"), s.values};
        try {
            rs = db.openRecordset(inOrder.sql, dao::RecordsetType::Dynaset, inOrder.values);
            s = std::move(inOrder);
        } catch (const dao::EngineError&) {
            // A view has no row id: its rows come in the engine's order, as the statement says.
            rs = db.openRecordset(s.sql, dao::RecordsetType::Dynaset, s.values);
        }
    }
    if (rs->recordCount() != 0) {
        rs->moveLast();
        rs->moveFirst();
    }
    if (ran)
        *ran = std::move(s);
    return rs;
}

} // namespace qz::lists
