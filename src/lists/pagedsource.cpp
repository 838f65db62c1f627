#include "lists/pagedsource.h"

#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/recordset.h"
#include "platform/dao/sqltext.h"

#include <QSet>

#include <algorithm>

namespace qz::lists {

namespace {

QString selectOf(const QString& sqlOrTable)
{
    QString inner = sqlOrTable.trimmed();
    while (inner.endsWith(QLatin1Char(';')))
        inner.chop(1);
    const bool select = inner.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive)
                        || inner.startsWith(QLatin1String("WITH"), Qt::CaseInsensitive);
    return select ? inner : QStringLiteral("SELECT * FROM ") + dao::quoteIdentifier(inner);
}

// The number of "?" in some SQL text, outside literals, quoted names and comments; -1 when a
// parameter of another form (?NNN, :name, @name, $name) is there, which the keyed statements
// cannot interleave with their own.
int placeholders(const QString& sql)
{
    int n = 0;
    for (const dao::SqlToken& t : dao::topLevelTokens(sql)) {
        if (t.kind == dao::SqlToken::Group) {
            const int inner = placeholders(sql.mid(t.begin + 1, t.end - t.begin - 2));
            if (inner < 0)
                return -1;
            n += inner;
        } else if (t.kind == dao::SqlToken::Symbol) {
            const QChar c = sql.at(t.begin);
            if (c == QLatin1Char(':') || c == QLatin1Char('@') || c == QLatin1Char('$'))
                return -1;
            if (c == QLatin1Char('?')) {
                if (t.end < sql.size() && sql.at(t.end).isDigit())
                    return -1;
                ++n;
            }
        } else if (t.kind == dao::SqlToken::Word && sql.at(t.begin) == QLatin1Char('$')) {
            return -1;
        }
    }
    return n;
}

// The tokens from..to (exclusive) as text.
QString span(const QString& sql, const QList<dao::SqlToken>& tokens, qsizetype from, qsizetype to)
{
    if (from >= to)
        return {};
    return sql.mid(tokens[from].begin, tokens[to - 1].end - tokens[from].begin);
}

} // namespace

// One arm: its SELECT with the hidden columns added, its own WHERE, the values that WHERE binds,
// and the expression of each order key in it.
struct PagedSource::KeyedPlan {
    struct Arm {
        QString select; // SELECT <columns>, <hidden> FROM <table>
        QString where;  // the arm's own condition, empty when none
        QVariantList values;
        QStringList keys; // per order key: the arm's expression, with the term's collation
    };
    struct Key {
        QString term; // the ORDER BY term without its direction
        bool desc = false;
    };
    QList<Arm> arms;
    QList<Key> keys;
    int visible = 0; // result columns shown; the hidden ones follow
    bool byArm() const { return arms.size() > 1; }
    // Rows of equal keys come as the engine gives them through an index: arm after arm (the
    // left one first), and within an arm in the last key's direction, as its index is walked.
    bool rowidUp() const { return keys.isEmpty() || !keys.last().desc; }
};

namespace {

using Plan = PagedSource::KeyedPlan;

// Parses statement into a keyed plan; false where it is not of the shape that can be paged by
// key (the caller then pages by offset).
bool parsePlan(dao::Database& db, const QString& statement, const QVariantList& values, const QStringList& columns,
               Plan& plan)
{
    const QList<dao::SqlToken> tokens = dao::topLevelTokens(statement);
    if (tokens.isEmpty())
        return false;
    // The ORDER BY, last of all.
    qsizetype orderAt = tokens.size();
    for (qsizetype i = 0; i + 1 < tokens.size(); ++i) {
        if (tokens[i].isWord(statement, QLatin1String("ORDER")) && tokens[i + 1].isWord(statement, QLatin1String("BY")))
            orderAt = i;
    }
    for (qsizetype i = orderAt; i < tokens.size(); ++i)
        if (tokens[i].isWord(statement, QLatin1String("LIMIT")) || tokens[i].isWord(statement, QLatin1String("OFFSET")))
            return false;
    // The order's terms: a result column by name, perhaps with a collation and a direction; a
    // last rowid term (a table recordset's order) is the tie the pages break by anyway.
    QList<int> keyColumns;
    for (qsizetype i = orderAt + 2; i < tokens.size();) {
        qsizetype end = i;
        while (end < tokens.size() && !tokens[end].isSymbol(statement, QLatin1Char(',')))
            ++end;
        qsizetype last = end;
        bool desc = false;
        if (last - 1 > i && (tokens[last - 1].isWord(statement, QLatin1String("ASC"))
                             || tokens[last - 1].isWord(statement, QLatin1String("DESC")))) {
            desc = tokens[last - 1].isWord(statement, QLatin1String("DESC"));
            --last;
        }
        const dao::SqlToken& name = tokens[i];
        const bool named = name.kind == dao::SqlToken::Word || name.kind == dao::SqlToken::Quoted;
        const bool collated = last - i == 3 && tokens[i + 1].isWord(statement, QLatin1String("COLLATE"));
        if (!named || (last - i != 1 && !collated))
            return false;
        QString bare = name.text(statement);
        if (name.kind == dao::SqlToken::Quoted)
            bare = bare.mid(1, bare.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        const bool rowid = name.kind == dao::SqlToken::Word
                           && (bare.compare(QLatin1String("_rowid_"), Qt::CaseInsensitive) == 0
                               || bare.compare(QLatin1String("rowid"), Qt::CaseInsensitive) == 0
                               || bare.compare(QLatin1String("oid"), Qt::CaseInsensitive) == 0);
        if (rowid) {
            if (end != tokens.size() || desc || collated || columns.contains(bare, Qt::CaseInsensitive))
                return false;
        } else {
            const int column = int(columns.indexOf(bare));
            if (column < 0 || columns.lastIndexOf(bare) != column) // ambiguous without case, too
                return false;
            for (int c = 0; c < columns.size(); ++c)
                if (c != column && columns[c].compare(bare, Qt::CaseInsensitive) == 0)
                    return false;
            keyColumns << column;
            plan.keys.append({span(statement, tokens, i, last), desc});
        }
        i = end + 1;
    }

    // The arms: SELECT <columns> FROM <table> [WHERE …], joined by UNION ALL.
    QList<std::pair<qsizetype, qsizetype>> arms;
    qsizetype start = 0;
    for (qsizetype i = 0; i < orderAt; ++i) {
        const dao::SqlToken& t = tokens[i];
        for (const char* kw : {"INTERSECT", "EXCEPT", "GROUP", "HAVING", "LIMIT", "WINDOW", "JOIN", "DISTINCT", "VALUES"})
            if (t.isWord(statement, QLatin1String(kw)))
                return false;
        if (t.isWord(statement, QLatin1String("UNION"))) {
            if (i + 1 >= orderAt || !tokens[i + 1].isWord(statement, QLatin1String("ALL")))
                return false;
            arms.append({start, i});
            start = i + 2;
            ++i;
        }
    }
    arms.append({start, orderAt});
    int valueAt = 0;
    for (int a = 0; a < arms.size(); ++a) {
        const auto [from, to] = arms[a];
        if (to - from < 4 || !tokens[from].isWord(statement, QLatin1String("SELECT")))
            return false;
        qsizetype fromAt = from + 1;
        while (fromAt < to && !tokens[fromAt].isWord(statement, QLatin1String("FROM")))
            ++fromAt;
        const qsizetype tableAt = fromAt + 1;
        if (tableAt >= to)
            return false;
        const dao::SqlToken& table = tokens[tableAt];
        if (table.kind != dao::SqlToken::Word && table.kind != dao::SqlToken::Quoted)
            return false;
        const bool hasWhere = tableAt + 1 < to;
        if (hasWhere && (!tokens[tableAt + 1].isWord(statement, QLatin1String("WHERE")) || tableAt + 2 >= to))
            return false;
        for (qsizetype i = from; i < to; ++i)
            if (tokens[i].isSymbol(statement, QLatin1Char(',')) && i > tableAt)
                return false;

        // The expression of each result column.
        QString tableName = table.text(statement);
        if (table.kind == dao::SqlToken::Quoted)
            tableName = tableName.mid(1, tableName.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        QStringList expressions;
        for (qsizetype i = from + 1; i < fromAt;) {
            qsizetype end = i;
            while (end < fromAt && !tokens[end].isSymbol(statement, QLatin1Char(',')))
                ++end;
            const bool star = (end - i == 1 && tokens[i].isSymbol(statement, QLatin1Char('*')))
                              || (end - i == 3 && tokens[i + 2].isSymbol(statement, QLatin1Char('*')));
            if (star) {
                for (const dao::FieldInfo& f : db.columns(tableName))
                    expressions << dao::quoteIdentifier(f.name);
            } else {
                qsizetype exprEnd = end;
                if (end - i >= 3 && tokens[end - 2].isWord(statement, QLatin1String("AS")))
                    exprEnd = end - 2;
                if (exprEnd == i)
                    return false;
                expressions << span(statement, tokens, i, exprEnd);
            }
            i = end + 1;
        }
        if (expressions.size() != columns.size())
            return false;

        Plan::Arm arm;
        QString hidden;
        for (int k = 0; k < keyColumns.size(); ++k) {
            const QString& expression = expressions[keyColumns[k]];
            // Unary plus: the key's value as stored, not read as its column's type, so that it
            // binds back exactly.
            hidden += QStringLiteral(", +(") + expression + QStringLiteral(") AS \"qz$k%1\"").arg(k);
            const QString term = plan.keys[k].term;
            const qsizetype collate = term.indexOf(QLatin1String(" COLLATE "), 0, Qt::CaseInsensitive);
            arm.keys << QLatin1Char('(') + expression + QLatin1Char(')')
                            + (collate >= 0 ? term.mid(collate) : QString());
        }
        if (arms.size() > 1)
            hidden += QStringLiteral(", %1 AS \"qz$arm\"").arg(a);
        hidden += QStringLiteral(", _rowid_ AS \"qz$rowid\" ");
        arm.select = span(statement, tokens, from, fromAt) + hidden + span(statement, tokens, fromAt, tableAt + 1);
        if (hasWhere)
            arm.where = span(statement, tokens, tableAt + 2, to);
        const int used = placeholders(arm.select) + (hasWhere ? placeholders(arm.where) : 0);
        if (placeholders(arm.select) != 0 || used < 0 || valueAt + used > values.size())
            return false;
        arm.values = values.mid(valueAt, used);
        valueAt += used;
        plan.arms.append(arm);
    }
    if (valueAt != values.size() || placeholders(span(statement, tokens, orderAt, tokens.size())) != 0)
        return false;
    plan.visible = int(columns.size());
    return true;
}

// Which way a key runs as the pages are read: towards larger values (Null the smallest).
bool upward(const Plan::Key& key, bool forward)
{
    return key.desc != forward;
}

// The rows of arm a that follow the anchor (forward) or precede it, from key i on; the
// values bound go to values in the order of their "?".
QString follows(const Plan& plan, const Plan::Arm& arm, int a, const QVariantList& keys, qint64 anchorArm, qint64 rowid, bool forward, int i, QVariantList& values)
{
    if (i >= plan.keys.size()) {
        // Without an order the arms come one after the other, each by rowid.
        if (plan.keys.isEmpty() && a != anchorArm)
            return (a > anchorArm) == forward ? QStringLiteral("1") : QStringLiteral("0");
        // Rows of equal keys: by rowid, then by arm. An arm after the anchor's also takes the
        // anchor's own rowid.
        values << rowid;
        const bool after = a != anchorArm && (a > anchorArm) == forward;
        if (plan.rowidUp() == forward)
            return after ? QStringLiteral("_rowid_ >= ?") : QStringLiteral("_rowid_ > ?");
        return after ? QStringLiteral("_rowid_ <= ?") : QStringLiteral("_rowid_ < ?");
    }
    const QString& k = arm.keys[i];
    const bool up = upward(plan.keys[i], forward);
    QVariantList rest;
    const QString next = follows(plan, arm, a, keys, anchorArm, rowid, forward, i + 1, rest);
    if (keys[i].isNull()) {
        values << rest;
        if (up)
            return QStringLiteral("(") + k + QStringLiteral(" IS NOT NULL OR (") + k + QStringLiteral(" IS NULL AND ")
                   + next + QStringLiteral("))");
        return QStringLiteral("(") + k + QStringLiteral(" IS NULL AND ") + next + QLatin1Char(')');
    }
    values << keys[i] << keys[i] << rest;
    if (up)
        return QStringLiteral("(") + k + QStringLiteral(" > ? OR (") + k + QStringLiteral(" = ? AND ") + next
               + QStringLiteral("))");
    return QStringLiteral("(") + k + QStringLiteral(" < ? OR ") + k + QStringLiteral(" IS NULL OR (") + k
           + QStringLiteral(" = ? AND ") + next + QStringLiteral("))");
}

// The rows of arm a beyond the anchor in one of two phases, or empty when the phase holds none.
// The first phase seeks the first key from the anchor's value; the Nulls that lie beyond it
// the other way round (or the values beyond a Null) are the second, each a range of its own
// that the index can seek, where one condition joining both could not.
QString phaseCondition(const Plan& plan, int a, const QVariantList& keys, qint64 anchorArm, qint64 rowid,
                       bool forward, int phase, QVariantList& values)
{
    const Plan::Arm& arm = plan.arms[a];
    if (plan.keys.isEmpty())
        return phase == 0 ? follows(plan, arm, a, keys, anchorArm, rowid, forward, 0, values) : QString();
    const QString& k = arm.keys[0];
    const bool up = upward(plan.keys[0], forward);
    if (phase == 1) {
        if (keys[0].isNull())
            return up ? k + QStringLiteral(" IS NOT NULL") : QString();
        return up ? QString() : k + QStringLiteral(" IS NULL");
    }
    QVariantList rest;
    const QString next = follows(plan, arm, a, keys, anchorArm, rowid, forward, 1, rest);
    if (keys[0].isNull()) {
        values << rest;
        return k + QStringLiteral(" IS NULL AND ") + next;
    }
    values << keys[0] << keys[0] << keys[0] << rest;
    const QString op = up ? QStringLiteral(" >") : QStringLiteral(" <");
    return k + op + QStringLiteral("= ? AND (") + k + op + QStringLiteral(" ? OR (") + k + QStringLiteral(" = ? AND ")
           + next + QStringLiteral("))");
}

// The ORDER BY of the keyed statement, reversed for reading backwards.
QString orderOf(const Plan& plan, bool forward)
{
    QStringList terms;
    for (const Plan::Key& key : plan.keys)
        terms << key.term + (key.desc == forward ? QStringLiteral(" DESC") : QString());
    // The rowid before the arm: with the arm's constant between the keys and the rowid the
    // engine no longer reads each arm along the order's index but sorts it whole.
    terms << QStringLiteral("\"qz$rowid\"") + (plan.rowidUp() == forward ? QString() : QStringLiteral(" DESC"));
    if (plan.byArm())
        terms << QStringLiteral("\"qz$arm\"") + (forward ? QString() : QStringLiteral(" DESC"));
    return QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
}

// The keyed statement: the arms, each limited to what lies beyond the anchor in the phase
// (all of each without an anchor), in the order, LIMIT ? appended; empty when the phase holds
// no rows.
QString keyedStatement(const Plan& plan, const QVariantList* keys, qint64 anchorArm, qint64 rowid, bool forward,
                       int phase, QVariantList& values)
{
    QStringList arms;
    for (int a = 0; a < plan.arms.size(); ++a) {
        const Plan::Arm& arm = plan.arms[a];
        QVariantList condValues;
        QString condition;
        if (keys) {
            condition = phaseCondition(plan, a, *keys, anchorArm, rowid, forward, phase, condValues);
            if (condition.isEmpty())
                return {};
        }
        // The anchor's range comes first: of two bounds on the order's column the engine seeks
        // by the first, and a list's own bound (效期 < the limit) would have 上一页 start there
        // and walk all the way down to the anchor.
        QStringList where;
        if (!condition.isEmpty())
            where << condition;
        if (!arm.where.isEmpty())
            where << QLatin1Char('(') + arm.where + QLatin1Char(')');
        arms << arm.select + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")));
        values << condValues << arm.values;
    }
    // Unordered: arm after arm, each in rowid order, as the statement itself reads them.
    const QString order = plan.keys.isEmpty() ? QString() : orderOf(plan, forward);
    return arms.join(QStringLiteral(" UNION ALL ")) + order + QStringLiteral(" LIMIT CAST(? AS INTEGER)");
}

// Unordered, one arm: its rows after (before) the rowid, or all of them, in rowid order, LIMIT ?
// appended.
QString armStatement(const Plan& plan, int a, const qint64* rowid, bool forward, QVariantList& values)
{
    const Plan::Arm& arm = plan.arms[a];
    QStringList where;
    if (!arm.where.isEmpty())
        where << QLatin1Char('(') + arm.where + QLatin1Char(')');
    values << arm.values;
    if (rowid) {
        where << (forward ? QStringLiteral("_rowid_ > ?") : QStringLiteral("_rowid_ < ?"));
        values << *rowid;
    }
    return arm.select + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")))
           + (forward ? QStringLiteral(" ORDER BY _rowid_ LIMIT CAST(? AS INTEGER)") : QStringLiteral(" ORDER BY _rowid_ DESC LIMIT CAST(? AS INTEGER)"));
}

// What the engine's program for a statement does, read from its opcodes rather than from the
// wording of its query plan, which changes between engine versions.
struct Program
{
    bool sorts = false;           // rows pass through a sorter or a sorted temporary tree
    bool sortsAll = false;        // ... which orders all of them, not group by group
    bool temporary = false;       // a temporary table or automatic index is built
    bool readsIndex = false;      // an index (or a table without rowid) is opened
    bool scansTableWhole = false; // some table is read from its first or last row on
};

Program programOf(dao::Database& db, const QString& sql, const QVariantList& values)
{
    Program p;
    QSet<qint64> tables, rewound;
    // A sorter emptied between groups orders only the rows of equal leading keys, which the
    // index delivers in order: the right part of an ORDER BY, a page's worth at a time.
    QSet<qint64> sorted, emptiedByGroup;
    // Columns of EXPLAIN: addr, opcode, p1, p2, p3, p4, p5, comment.
    db.forEachRow(QStringLiteral("EXPLAIN ") + sql, values, [&](const QVariantList& row) {
        const QString op = row.value(1).toString();
        const qint64 cursor = row.value(2).toLongLong();

        if (op == QLatin1String("OpenRead")) {
            // An index cursor carries the key's description; a table cursor its column count.
            if (row.value(5).toString().startsWith(QLatin1String("k(")))
                p.readsIndex = true;
            else
                tables.insert(cursor);
        } else if (op == QLatin1String("Rewind") || op == QLatin1String("Last")) {
            rewound.insert(cursor);
        } else if (op == QLatin1String("SorterSort") || op == QLatin1String("Sort")) {
            p.sorts = true;
            sorted.insert(cursor);
        } else if (op == QLatin1String("ResetSorter")) {
            emptiedByGroup.insert(cursor);
        } else if (op == QLatin1String("OpenEphemeral") || op == QLatin1String("OpenAutoindex")) {
            p.temporary = true;
        }
        return true;
    });
    for (const qint64 cursor : std::as_const(rewound))
        if (tables.contains(cursor))
            p.scansTableWhole = true;
    for (const qint64 cursor : std::as_const(sorted))
        if (!emptiedByGroup.contains(cursor))
            p.sortsAll = true;
    return p;
}

// Whether the engine reads the keyed statement in its order from indexes, so that a page
// costs a seek and the page's rows: each table is reached through an index or by rowid, never
// read whole, and no sorter orders all of its rows (one that orders rows of equal leading keys
// does not read ahead of the page).
bool seeksItsOrder(dao::Database& db, const QString& sql, const QVariantList& values)
{
    const Program p = programOf(db, sql, values);
    return !p.sortsAll && !p.scansTableWhole;
}

// Whether an unordered statement reads each table whole in rowid order, arm after arm, as the
// keyed statement ordered by arm and rowid does: table cursors only, no index, sorter or
// temporary table in between.
bool readsInRowidOrder(dao::Database& db, const QString& sql, const QVariantList& values)
{
    const Program p = programOf(db, sql, values);
    return !p.sorts && !p.temporary && !p.readsIndex;
}

} // namespace

PagedSource::PagedSource(dao::Database& db, const QString& sqlOrTable, const QVariantList& values)
    : StatementPages(db, sqlOrTable, values)
    , m_database(db)
    , m_statement(selectOf(sqlOrTable))
    , m_boundValues(values)
{
}

std::shared_ptr<PagedSource> PagedSource::ofRecordset(dao::Recordset& rs)
{
    dao::Database* db = rs.database();
    if (!db)
        throw dao::EngineError(dao::ErrorNumber::ObjectInvalid, QStringLiteral("对象无效或不再设置。"));
    const dao::Recordset::Source source = rs.source();
    return std::make_shared<PagedSource>(*db, source.sql, source.values);
}

std::shared_ptr<PagedSource> PagedSource::again() const
{
    auto source = std::make_shared<PagedSource>(m_database, m_statement, m_boundValues);
    if (m_rowKeys)
        source->setRowKeys(*m_rowKeys);
    return source;
}

void PagedSource::setRowKeys(RowKeys keys)
{
    m_rowKeys = std::move(keys);
    m_rowKeysRead = false;
    m_keys.clear();
    m_keyNull.clear();
}

PagedSource::Page PagedSource::readByRowKeys(qint64 offset, int rows)
{
    if (!m_rowKeysRead) {
        m_keys.clear();
        m_keyNull.clear();
        m_keyWidth = 0;
        m_database.forEachRow(m_rowKeys->keys, m_boundValues, [&](const QVariantList& row) {
            m_keyWidth = int(row.size());
            for (const QVariant& v : row) {
                m_keyNull.push_back(v.isNull());
                m_keys.push_back(v.isNull() ? 0 : v.toLongLong());
            }
            return true;
        });
        m_rowKeysRead = true;
    }
    Page p;
    const qint64 total = m_keyWidth > 0 ? qint64(m_keys.size()) / m_keyWidth : 0;
    if (offset >= total)
        return p;
    const qint64 end = std::min(total, offset + rows);
    p.more = end < total;
    // A few hundred keys a statement: the engine binds at most 999 values in one.
    constexpr qint64 Chunk = 200;
    QStringList names{QStringLiteral("\"n\"")};
    for (int k = 0; k < m_keyWidth; ++k)
        names << QStringLiteral("\"k%1\"").arg(k);
    const QString tuple = QLatin1Char('(') + QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    for (qint64 from = offset; from < end; from += Chunk) {
        const qint64 to = std::min(end, from + Chunk);
        QVariantList values;
        QStringList tuples;
        for (qint64 r = from; r < to; ++r) {
            values << r;
            for (int k = 0; k < m_keyWidth; ++k) {
                const size_t at = size_t(r * m_keyWidth + k);
                values << (m_keyNull[at] ? QVariant() : QVariant(m_keys[at]));
            }
            tuples << tuple;
        }
        const QString sql = QStringLiteral("WITH \"qz$keys\"(") + names.join(QLatin1Char(',')) + QStringLiteral(") AS (VALUES ")
                            + tuples.join(QLatin1Char(',')) + QStringLiteral(") ") + m_rowKeys->rows;
        m_database.forEachRow(sql, values, [&](const QVariantList& row) {
            p.rows << row;
            return true;
        });
    }
    return p;
}

PagedSource::Page PagedSource::read(qint64 offset, int rows)
{
    Page p;
    if (rows <= 0 || offset < 0)
        return p;
    if (m_rowKeys)
        return readByRowKeys(offset, rows);
    if (!pagesByKey()) {
        // One row beyond the page tells whether another page follows, without a count.
        p.rows = page(offset, rows + 1);
        if (p.rows.size() > rows) {
            p.more = true;
            p.rows.resize(rows);
        }
        return p;
    }
    const bool next = m_lastOffset >= 0 && offset == m_lastOffset + m_lastCount && m_lastCount > 0;
    const bool previous = m_lastOffset >= 0 && offset + rows == m_lastOffset && m_lastCount > 0 && offset >= 0;
    QList<QVariantList> read;
    if (previous) {
        read = readKeyed(&m_first, false, rows, 0);
        std::reverse(read.begin(), read.end());
        p.more = true; // the page it came back from follows
    } else {
        read = readKeyed(next ? &m_last : nullptr, true, rows + 1, next || offset == 0 ? 0 : offset);
        if (read.size() > rows) {
            p.more = true;
            read.resize(rows);
        }
    }
    p.rows = keepAnchors(std::move(read), offset);
    return p;
}

// Keeps the first and last rows' keys of a page read by key at offset, for the pages next to
// it, and returns the rows without their hidden columns.
QList<QVariantList> PagedSource::keepAnchors(QList<QVariantList> read, qint64 offset)
{
    const int hidden = int(m_keyed->keys.size()) + (m_keyed->byArm() ? 1 : 0) + 1;
    const auto anchorOf = [&](const QVariantList& row) {
        Anchor a;
        const int m = int(m_keyed->keys.size());
        a.keys = row.mid(m_keyed->visible, m);
        a.arm = m_keyed->byArm() ? row.value(m_keyed->visible + m).toLongLong() : 0;
        a.rowid = row.value(m_keyed->visible + hidden - 1).toLongLong();
        return a;
    };
    if (read.isEmpty()) {
        m_lastOffset = -1; // nothing to go on from: the next read starts by offset
        m_lastCount = 0;
        return read;
    }
    m_first = anchorOf(read.front());
    m_last = anchorOf(read.back());
    m_lastOffset = offset;
    m_lastCount = read.size();
    for (QVariantList& row : read)
        row.resize(m_keyed->visible);
    return read;
}

QList<QVariantList> PagedSource::readLast(qint64 total, int rows)
{
    rows = int(std::min<qint64>(rows, total));
    if (rows <= 0)
        return {};
    if (m_rowKeys || !pagesByKey())
        return read(total - rows, rows).rows;
    QList<QVariantList> got = readKeyed(nullptr, false, rows, 0);
    std::reverse(got.begin(), got.end());
    const qint64 offset = total - qint64(got.size());
    return keepAnchors(std::move(got), offset);
}

bool PagedSource::pagesByKey()
{
    if (!m_planned)
        planKeyed();
    return m_keyed != nullptr;
}

void PagedSource::planKeyed()
{
    m_planned = true;
    auto plan = std::make_shared<KeyedPlan>();
    try {
        if (!parsePlan(m_database, m_statement, m_boundValues, columnNames(), *plan))
            return;
        // The plan is judged on a page after a row, where the seek matters.
        QVariantList values;
        if (plan->keys.isEmpty()) {
            if (!readsInRowidOrder(m_database, m_statement, m_boundValues))
                return;
            for (int a = 0; a < plan->arms.size(); ++a) {
                values.clear();
                const qint64 rowid = 0;
                const QString sql = armStatement(*plan, a, &rowid, true, values);
                values << 1;
                if (!readsInRowidOrder(m_database, sql, values))
                    return;
            }
        } else {
            const QVariantList keys(plan->keys.size(), QString());
            const QString sql = keyedStatement(*plan, &keys, 0, 0, true, 0, values);
            values << 1;
            if (!seeksItsOrder(m_database, sql, values))
                return;
        }
    } catch (const std::exception&) {
        // A statement the keyed form does not fit is read by offset, as it always could be.
        return;
    }
    m_keyed = std::move(plan);
}

QList<QVariantList> PagedSource::readKeyed(const Anchor* anchor, bool forward, int rows, qint64 offset)
{
    QList<QVariantList> out;
    const auto collect = [&](const QString& sql, const QVariantList& values) {
        m_database.forEachRow(sql, values, [&](const QVariantList& row) {
            out << row;
            return true;
        });
    };
    if (m_keyed->keys.isEmpty() && (anchor || !forward)) {
        // Arm by arm from the anchor's (or back from the last arm), each read by rowid from where
        // the last one stopped.
        const int start = anchor ? int(anchor->arm) : int(m_keyed->arms.size()) - 1;
        for (int a = start; a >= 0 && a < m_keyed->arms.size() && out.size() < rows; a += forward ? 1 : -1) {
            QVariantList values;
            const QString sql = armStatement(*m_keyed, a, anchor && a == anchor->arm ? &anchor->rowid : nullptr, forward, values);
            values << qint64(rows - out.size());
            collect(sql, values);
        }
        return out;
    }
    for (int phase = 0; phase < 2 && out.size() < rows; ++phase) {
        if (!anchor && phase > 0)
            break;
        QVariantList values;
        QString sql = keyedStatement(*m_keyed, anchor ? &anchor->keys : nullptr, anchor ? anchor->arm : 0,
                                     anchor ? anchor->rowid : 0, forward, phase, values);
        if (sql.isEmpty())
            continue;
        values << qint64(rows - out.size());
        if (offset > 0) {
            sql += QStringLiteral(" OFFSET ?");
            values << offset;
        }
        collect(sql, values);
    }
    return out;
}

qint64 PagedSource::countUpTo(qint64 limit)
{
    if (limit <= 0)
        return 0;
    if (m_rowKeys && m_rowKeysRead && m_keyWidth > 0)
        return std::min(limit, qint64(m_keys.size()) / m_keyWidth);
    QVariantList values = m_boundValues;
    values << limit;
    return m_database
        .scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM (") + m_statement + QStringLiteral(") LIMIT CAST(? AS INTEGER))"),
                values)
        .toLongLong();
}

} // namespace qz::lists
