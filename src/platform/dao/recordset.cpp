#include "recordset.h"

#include "connection_p.h"
#include "rowedit.h"
#include "sqltext.h"

#include <QHash>
#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>

namespace qz::dao {

using namespace detail;

namespace {

const QString NoCurrentText = QStringLiteral("无当前记录。");

constexpr int FirstPage = 16;   // rows fetched when a position is first taken
constexpr int LargestPage = 1024; // pages grow to this while the caller keeps moving
constexpr int FindPage = 256;
// A dynaset reads this many rows ahead at most, in one statement (each a bound key, within
// the engine's limit of bound values).
constexpr int LargestKeyPage = 512;
// Rows read ahead serve a dynaset's moves for this long. A walk in code passes a page in far
// less; a person moving row by row gets each row as it is now, other seats' changes included.
constexpr std::chrono::milliseconds KeyPageLifetime(50);
// The most keys the connection's key buffer keeps room for between reads (2 MB): a list of
// a few hundred thousand rows; a longer one gives its memory back after each read.
constexpr size_t KeyBufferKept = size_t(1) << 18;

// A table recordset copies only the columns read so far (and the index keys); the others
// hold this type until first read, which fetches the row again with them.
constexpr int NotLoaded = 0;

enum Cmp { CmpNone, CmpGt, CmpLt, CmpNotNull, CmpIsNull, CmpRowidGt, CmpRowidLt };

struct Range
{
    int eq;   // leading key columns equal to the probe
    Cmp cmp;  // condition on the next key column (or the rowid)
    bool desc;
};

struct FieldDef
{
    FieldInfo info;
    bool typed = true;   // has a declared type; expressions read by their stored class
    QString column;      // quoted column of the base table when updatable
    bool updatable = false;
};

struct KeyCol
{
    int field;
    QString term; // "col" COLLATE coll
};

struct Cond
{
    int field;
    CompareOp op;
    Cell value;
    bool nullTest;
    bool textField;
};

bool isSqlText(const QString &source)
{
    const QString t = source.trimmed();
    for (const char *kw : {"SELECT", "WITH", "VALUES"}) {
        const QLatin1String k(kw);
        if (t.startsWith(k, Qt::CaseInsensitive) && (t.size() == k.size() || !t.at(k.size()).isLetterOrNumber()))
            return true;
    }
    return false;
}

// Adds the rowid as the first result column of a plain SELECT; empty when it cannot.
QString withRowid(const QString &sql)
{
    int pos = 0;
    while (pos < sql.size() && sql.at(pos).isSpace())
        ++pos;
    if (sql.mid(pos, 6).compare(QLatin1String("SELECT"), Qt::CaseInsensitive) != 0)
        return {};
    pos += 6;
    if (pos < sql.size() && !sql.at(pos).isSpace() && sql.at(pos) != QLatin1Char('*')
        && sql.at(pos) != QLatin1Char('"'))
        return {};
    const QString rest = sql.mid(pos);
    const QString next = rest.trimmed().section(QLatin1Char(' '), 0, 0);
    if (next.compare(QLatin1String("DISTINCT"), Qt::CaseInsensitive) == 0
        || next.compare(QLatin1String("ALL"), Qt::CaseInsensitive) == 0)
        return {};
    return QStringLiteral("SELECT _rowid_ AS \"qz$rowid\",") + rest;
}

// The plan the engine has for a statement, an index that covers it named as one that does not:
// two statements with the same plan give their rows in the same order.
QStringList planOf(Connection &conn, const QString &sql)
{
    QStringList plan;
    Stmt st(conn, QStringLiteral("EXPLAIN QUERY PLAN ") + sql, Stmt::Fresh);
    while (st.step()) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st.get(), 3));
        plan << QString::fromUtf8(text ? text : "").replace(QLatin1String("COVERING INDEX"), QLatin1String("INDEX"));
    }
    return plan;
}

// The statement that takes a dynaset's keys, empty where the one with every column (keyed)
// stays. Its rowids alone where the result columns are the table's own columns by name (no
// alias, no expression, so the WHERE and ORDER BY mean the same without them) and the engine
// walks the same plan for both (so rows of equal order keys come in the same order), reading
// the index that holds the order instead of every row of the table. An order by a result
// column's number keeps the columns in front of the rowid, which it counts.
QString keysetStatement(Connection &conn, const QString &sql, const QString &keyed)
{
    const QList<SqlToken> tokens = topLevelTokens(sql);
    if (tokens.size() < 4 || !tokens.front().isWord(sql, QLatin1String("SELECT")))
        return {};
    qsizetype from = 1;
    while (from < tokens.size() && !tokens[from].isWord(sql, QLatin1String("FROM")))
        ++from;
    if (from >= tokens.size())
        return {};
    bool ordered = false, byNumber = false, inOrder = false, termStart = false;
    qsizetype lastTerm = -1, lastTermEnd = -1; // the tokens of the order's last term
    for (qsizetype k = from + 1; k < tokens.size(); ++k) {
        const SqlToken &t = tokens[k];
        for (const char *kw : {"GROUP", "HAVING", "UNION", "INTERSECT", "EXCEPT", "WINDOW"})
            if (t.isWord(sql, QLatin1String(kw)))
                return {};
        if (t.isWord(sql, QLatin1String("LIMIT")))
            inOrder = false;
        if (inOrder && termStart && t.kind == SqlToken::Word && sql.at(t.begin).isDigit())
            byNumber = true;
        if (inOrder && termStart)
            lastTerm = k;
        if (inOrder)
            lastTermEnd = k + 1;
        termStart = false;
        if (t.isWord(sql, QLatin1String("BY")) && tokens[k - 1].isWord(sql, QLatin1String("ORDER"))) {
            ordered = inOrder = termStart = true;
        } else if (inOrder && t.isSymbol(sql, QLatin1Char(','))) {
            termStart = true;
        }
    }
    if (byNumber)
        return QStringLiteral("SELECT \"qz$rowid\" FROM (") + sql.left(tokens[from].begin)
               + QStringLiteral(", _rowid_ AS \"qz$rowid\" ") + sql.mid(tokens[from].begin) + QLatin1Char(')');
    if (!ordered)
        return {};
    // Each result column: *, name, table.name or table.*.
    const auto isName = [&](const SqlToken &t) { return t.kind == SqlToken::Word || t.kind == SqlToken::Quoted; };
    for (qsizetype i = 1; i < from;) {
        qsizetype end = i;
        while (end < from && !tokens[end].isSymbol(sql, QLatin1Char(',')))
            ++end;
        const qsizetype n = end - i;
        const bool plain = (n == 1 && (tokens[i].isSymbol(sql, QLatin1Char('*')) || isName(tokens[i])))
                           || (n == 3 && isName(tokens[i]) && tokens[i + 1].isSymbol(sql, QLatin1Char('.'))
                               && (isName(tokens[i + 2]) || tokens[i + 2].isSymbol(sql, QLatin1Char('*'))));
        if (!plain || (n == 1 && tokens[i].isWord(sql, QLatin1String("DISTINCT"))))
            return {};
        i = end + 1;
    }
    const QString keys = QStringLiteral("SELECT _rowid_ AS \"qz$rowid\" ") + sql.mid(tokens[from].begin);
    // An order that ends with the rowid leaves no two rows equal: every plan gives its rows in
    // that one order, and the keys are read however the engine reads them fastest.
    const qsizetype termLength = lastTermEnd - lastTerm;
    if (lastTerm > from && tokens[lastTerm].isWord(sql, QLatin1String("_rowid_"))
        && (termLength == 1
            || (termLength == 2
                && (tokens[lastTerm + 1].isWord(sql, QLatin1String("ASC"))
                    || tokens[lastTerm + 1].isWord(sql, QLatin1String("DESC"))))))
        return keys;
    const QStringList plan = planOf(conn, keyed);
    if (planOf(conn, keys) == plan)
        return keys;
    // The engine may take another index for the rowids alone than for every column (one that
    // holds more of the order, as 进货日期 and 数量 for an order by both, where the statement
    // with every column reads the index of 进货日期 alone): the keys are then read through the
    // index the whole statement reads, which gives its rows in its order too.
    if (from + 1 >= tokens.size() || !isName(tokens[from + 1])
        || (from + 2 < tokens.size() && tokens[from + 2].kind != SqlToken::Word))
        return {}; // not one table named alone
    static const QLatin1String Using("USING INDEX ");
    QString index;
    for (const QString &step : plan) {
        const qsizetype at = step.indexOf(Using);
        if (at < 0)
            continue;
        if (!index.isEmpty())
            return {}; // more than one index read
        index = step.mid(at + Using.size()).section(QStringLiteral(" ("), 0, 0);
    }
    if (index.isEmpty())
        return {};
    const qsizetype afterTable = tokens[from + 1].end;
    const QString through = QStringLiteral("SELECT _rowid_ AS \"qz$rowid\" ") + sql.mid(tokens[from].begin, afterTable - tokens[from].begin)
                            + QStringLiteral(" INDEXED BY ") + quoteIdentifier(index) + sql.mid(afterTable);
    return planOf(conn, through) == plan ? through : QString();
}

int compareCells(const Cell &a, const Cell &b, bool noCase)
{
    const auto rank = [](int t) {
        switch (t) {
        case SQLITE_NULL: return 0;
        case SQLITE_INTEGER:
        case SQLITE_FLOAT: return 1;
        case SQLITE_TEXT: return 2;
        default: return 3;
        }
    };
    const int ra = rank(a.type), rb = rank(b.type);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra == 1) {
        if (a.type == SQLITE_INTEGER && b.type == SQLITE_INTEGER)
            return a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
        const double x = a.type == SQLITE_INTEGER ? double(a.i) : a.d;
        const double y = b.type == SQLITE_INTEGER ? double(b.i) : b.d;
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (ra == 2 && noCase)
        return compareNoCase(a.bytes, b.bytes);
    const int c = std::memcmp(a.bytes.constData(), b.bytes.constData(), size_t(std::min(a.bytes.size(), b.bytes.size())));
    if (c)
        return c < 0 ? -1 : 1;
    return a.bytes.size() < b.bytes.size() ? -1 : (a.bytes.size() > b.bytes.size() ? 1 : 0);
}

inline uchar fold(uchar c)
{
    return (c >= 'A' && c <= 'Z') ? uchar(c + 32) : c;
}

// Literal text search, ASCII letters without regard to case, as the engine's LIKE.
bool textMatches(const QByteArray &hay, const QByteArray &needle, bool prefixOnly)
{
    const qsizetype n = needle.size(), h = hay.size();
    if (n > h)
        return false;
    const qsizetype last = prefixOnly ? 0 : h - n;
    for (qsizetype s = 0; s <= last; ++s) {
        qsizetype k = 0;
        while (k < n && fold(uchar(hay.at(s + k))) == fold(uchar(needle.at(k))))
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

} // namespace

enum class Kind { Table, Keyset, Rows };

struct Recordset::Impl
{
    Kind kind = Kind::Rows;
    QVariantList params;
    QString table;        // base table when rows can be written
    QString quotedTable;
    bool readOnly = true;
    std::vector<FieldDef> fields;
    int ncols = 0;        // cells per row: rowid + fields

    bool bof = true, eof = true, deleted = false;

    // Table
    QString selectBase;   // SELECT _rowid_, cols FROM t
    QString selectOrdered; // … INDEXED BY the current index
    std::vector<KeyCol> keys;
    std::vector<Row> page, spare;
    int pageCount = 0, pagePos = 0, nextPage = FirstPage;
    quint64 pageStamp = 0;
    QHash<int, QString> rangeSql;
    qint64 countCache = -1;
    quint64 countStamp = 0;
    std::vector<const Cell *> keyVals;
    Row anchorCopy;
    std::vector<char> used; // per field: copied into pages

    // Keyset and Rows
    std::vector<qint64> keyset;
    std::vector<Row> rows;
    int idx = -1;
    QString keysetSql;
    // Keyset: the rowids in rowid order (most dynasets), so that a position is found by a
    // binary search; otherwise by the hash, built when first needed.
    bool ascending = true;
    qint64 keyMin = 0, keyMax = 0; // no key lies outside, though some within may be gone
    QHash<qint64, int> positions;
    bool positionsValid = false;
    // Keyset: rows of the positions [keyPageFirst, keyPageFirst + keyPageCount), read in one
    // statement and kept while this connection writes nothing (keyPageStamp), for at most
    // KeyPageLifetime; keyPresent is 0 for a row that was gone when read.
    std::vector<Row> keyPage;
    std::vector<char> keyPresent;
    int keyPageFirst = 0, keyPageCount = 0, keyPageSize = 0;
    quint64 keyPageStamp = 0;
    std::chrono::steady_clock::time_point keyPageRead;
    bool keyPageValid = false;
    QString fetchBase;    // SELECT rowid, fields FROM … ; the rows of a page follow as a WHERE
    QString rowidTerm;    // the rowid column in fetchBase
    bool fetchWithParams = false; // fetchBase holds the caller's statement and its parameters
    QHash<int, QString> keyPageSql;
    std::vector<char> leadsIndex; // per field: the first column of an index; empty until a find

    // Editing
    std::vector<QVariant> buffer;
    std::vector<char> dirty;
    // edit(): the row as it was then; an update writes a column only while it still holds this.
    Row atEdit;
    // The fields of the table's key columns (RowKeyColumns) that the rows carry, found at the
    // first update of an edit: an update also needs them to hold their values at edit.
    std::vector<int> keyFields;
    bool keyFieldsKnown = false;
    QHash<QByteArray, QString> insertSql, updateSql;
    QByteArray lastInsertMask; // the changed-field set of the last insert, to skip the lookup
    QString lastInsertSql;
    // The UTF-8 of an insert's texts, bound in place (no copy by the engine) until the
    // statement is given back; kept to reuse its room row after row.
    QByteArray insertText;
    qint64 lastModified = 0;
    bool hasLastModified = false;

    int count() const { return kind == Kind::Keyset ? int(keyset.size()) : int(rows.size()); }
};

// ---------------------------------------------------------------------------------------
// Opening

Recordset::Recordset(Database *db, const QString &source, RecordsetType type, const QVariantList &params)
    : m_db(db)
    , m_source(source)
    , m_type(type)
    , d(std::make_unique<Impl>())
{
    d->params = params;
    db->attach(this);
    try {
        Connection &conn = db->connection();
        if (type == RecordsetType::Table) {
            if (isSqlText(source))
                throwError(ErrorNumber::InvalidOperation, QStringLiteral("表类型的记录集只能打开一个表"));
            const QList<FieldInfo> cols = db->columns(source);
            d->kind = Kind::Table;
            d->table = source;
            d->quotedTable = quoteIdentifier(source);
            d->readOnly = db->isReadOnly();
            QString select = QStringLiteral("SELECT _rowid_");
            for (const FieldInfo &c : cols) {
                FieldDef f;
                f.info = c;
                f.column = quoteIdentifier(c.name);
                f.updatable = true;
                select += QLatin1Char(',') + f.column;
                d->fields.push_back(f);
            }
            d->selectBase = select + QStringLiteral(" FROM ") + d->quotedTable;
            d->selectOrdered = d->selectBase;
        } else {
            const QString sql = isSqlText(source) ? source : QStringLiteral("SELECT * FROM ") + quoteIdentifier(source);
            if (!isSqlText(source))
                db->columns(source); // 3078 for a missing table
            // Column metadata of the caller's statement decides what can be written.
            QString baseTable;
            bool single = true;
            std::vector<QString> origins;
            {
                Stmt st(conn, sql, Stmt::Fresh);
                const int n = st.columnCount();
                for (int c = 0; c < n; ++c) {
                    FieldDef f;
                    const char *decl = sqlite3_column_decltype(st.get(), c);
                    const char *tab = sqlite3_column_table_name(st.get(), c);
                    const char *orig = sqlite3_column_origin_name(st.get(), c);
                    f.info = fieldInfoFromDeclaredType(decl ? QString::fromUtf8(decl) : QString());
                    f.typed = decl != nullptr;
                    f.info.name = QString::fromUtf8(sqlite3_column_name(st.get(), c));
                    if (tab) {
                        const QString t = QString::fromUtf8(tab);
                        if (baseTable.isEmpty())
                            baseTable = t;
                        else if (baseTable.compare(t, Qt::CaseInsensitive) != 0)
                            single = false;
                    }
                    origins.push_back(orig ? QString::fromUtf8(orig) : QString());
                    d->fields.push_back(f);
                }
            }
            QString keyed;
            if (type == RecordsetType::Dynaset && single && !baseTable.isEmpty() && !db->isReadOnly())
                keyed = withRowid(sql);
            if (!keyed.isEmpty()) {
                try {
                    Stmt probe(conn, keyed);
                } catch (const EngineError &) {
                    keyed.clear(); // a view, a join or a clause the rowid does not fit
                }
            }
            if (!keyed.isEmpty()) {
                d->kind = Kind::Keyset;
                d->table = baseTable;
                d->quotedTable = quoteIdentifier(baseTable);
                d->readOnly = false;
                d->keysetSql = keyed;
                try {
                    const QString keys = keysetStatement(conn, sql, keyed);
                    if (!keys.isEmpty()) {
                        Stmt probe(conn, keys);
                        d->keysetSql = keys;
                    }
                } catch (const EngineError &) {
                    // A statement the rowid alone does not fit: the keys come with the columns.
                }
                const QList<FieldInfo> cols = db->columns(baseTable);
                bool allColumns = true;
                QString select = QStringLiteral("SELECT _rowid_");
                for (size_t i = 0; i < d->fields.size(); ++i) {
                    FieldDef &f = d->fields[i];
                    const auto it = std::find_if(cols.begin(), cols.end(), [&](const FieldInfo &c) {
                        return !origins[i].isEmpty() && c.name.compare(origins[i], Qt::CaseInsensitive) == 0;
                    });
                    if (it == cols.end()) {
                        allColumns = false;
                        continue;
                    }
                    const QString name = f.info.name;
                    f.info = *it;
                    f.info.name = name;
                    f.typed = true;
                    f.column = quoteIdentifier(it->name);
                    f.updatable = true;
                    select += QLatin1Char(',') + f.column;
                }
                if (allColumns) {
                    d->fetchBase = select + QStringLiteral(" FROM ") + d->quotedTable;
                    d->rowidTerm = QStringLiteral("_rowid_");
                } else {
                    d->fetchBase = QStringLiteral("SELECT * FROM (") + keyed + QLatin1Char(')');
                    d->rowidTerm = QStringLiteral("\"qz$rowid\"");
                    d->fetchWithParams = true;
                }
            } else {
                d->kind = Kind::Rows;
                d->readOnly = true;
                d->keysetSql = sql;
            }
        }
        d->ncols = int(d->fields.size()) + 1;
        d->buffer.resize(d->fields.size());
        d->used.assign(d->fields.size(), 0);
        d->dirty.assign(d->fields.size(), 0);
        requery();
    } catch (...) {
        db->detach(this);
        throw;
    }
}

Recordset::~Recordset()
{
    if (m_db)
        m_db->detach(this);
}

void Recordset::invalidate()
{
    m_db = nullptr;
    d->page.clear();
    d->spare.clear();
    d->rows.clear();
    d->keyset.clear();
    d->keyPage.clear();
    d->keyPageValid = false;
    d->positions.clear();
    d->positionsValid = false;
    m_mode = EditMode::None;
}

void Recordset::close()
{
    if (m_db)
        m_db->detach(this);
    invalidate();
}

Recordset::Source Recordset::source() const
{
    ensureOpen();
    if (d->kind == Kind::Table) {
        QStringList order;
        for (const KeyCol &k : d->keys)
            order << k.term;
        order << QStringLiteral("_rowid_");
        return {QStringLiteral("SELECT * FROM ") + d->quotedTable + QStringLiteral(" ORDER BY ") + order.join(QLatin1Char(',')),
                {}};
    }
    if (isSqlText(m_source))
        return {m_source, d->params};
    return {QStringLiteral("SELECT * FROM ") + quoteIdentifier(m_source), d->params};
}

bool Recordset::isOpen() const
{
    return m_db && m_db->isOpen();
}

void Recordset::ensureOpen() const
{
    if (!m_db || !m_db->m_conn->db)
        throwError(ErrorNumber::ObjectInvalid, ClosedText);
}

bool Recordset::updatable() const
{
    return isOpen() && !d->readOnly;
}

QString Recordset::baseTable() const
{
    return isOpen() ? d->table : QString();
}

// ---------------------------------------------------------------------------------------
// Table: pages of rows in index order

namespace {

const QString &rangeSqlFor(Recordset::Impl &d, const Range &r, bool count)
{
    const int key = r.eq | (int(r.cmp) << 8) | (r.desc ? 1 << 12 : 0) | (count ? 1 << 13 : 0);
    auto it = d.rangeSql.find(key);
    if (it != d.rangeSql.end())
        return it.value();
    QString sql;
    if (count) {
        sql = QStringLiteral("SELECT count(*) FROM ") + d.selectOrdered.mid(d.selectBase.indexOf(QLatin1String(" FROM ")) + 6);
    } else {
        sql = d.selectOrdered;
    }
    QStringList where;
    for (int i = 0; i < r.eq; ++i)
        where << d.keys[size_t(i)].term + QStringLiteral(" IS ?");
    switch (r.cmp) {
    case CmpGt: where << d.keys[size_t(r.eq)].term + QStringLiteral(" > ?"); break;
    case CmpLt: where << d.keys[size_t(r.eq)].term + QStringLiteral(" < ?"); break;
    case CmpNotNull: where << d.keys[size_t(r.eq)].term + QStringLiteral(" IS NOT NULL"); break;
    case CmpIsNull: where << d.keys[size_t(r.eq)].term + QStringLiteral(" IS NULL"); break;
    case CmpRowidGt: where << QStringLiteral("_rowid_ > ?"); break;
    case CmpRowidLt: where << QStringLiteral("_rowid_ < ?"); break;
    case CmpNone: break;
    }
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    if (!count) {
        const QString dir = r.desc ? QStringLiteral(" DESC") : QString();
        QStringList order;
        const int start = r.eq + (r.cmp == CmpIsNull ? 1 : 0);
        for (int i = start; i < int(d.keys.size()); ++i)
            order << d.keys[size_t(i)].term + dir;
        order << QStringLiteral("_rowid_") + dir;
        // The engine reads a plain bound LIMIT while planning, so that each new value would
        // prepare the statement again; a seek binds one for every call.
        sql += QStringLiteral(" ORDER BY ") + order.join(QLatin1Char(',')) + QStringLiteral(" LIMIT CAST(? AS INTEGER)");
    }
    return *d.rangeSql.insert(key, sql);
}

void bindRange(Stmt &st, const Range &r, const std::vector<const Cell *> &keyVals, qint64 rowid, int &b)
{
    for (int i = 0; i < r.eq; ++i)
        st.bind(b++, *keyVals[size_t(i)]);
    if (r.cmp == CmpGt || r.cmp == CmpLt)
        st.bind(b++, *keyVals[size_t(r.eq)]);
    else if (r.cmp == CmpRowidGt || r.cmp == CmpRowidLt)
        st.bindInt(b++, rowid);
}

void copyRow(const Recordset::Impl &d, sqlite3_stmt *st, Row &row)
{
    row[0].assign(st, 0);
    const bool table = d.kind == Kind::Table;
    for (int c = 1; c < d.ncols; ++c) {
        if (!table || d.used[size_t(c - 1)])
            row[size_t(c)].assign(st, c);
        else
            row[size_t(c)].type = NotLoaded;
    }
}

int runRange(Recordset::Impl &d, Connection &conn, const Range &r, qint64 rowid, int limit, std::vector<Row> &out,
             int &used)
{
    Stmt st(conn, rangeSqlFor(d, r, false));
    int b = 1;
    bindRange(st, r, d.keyVals, rowid, b);
    st.bindInt(b, limit);
    int n = 0;
    while (n < limit && st.step()) {
        if (used >= int(out.size()))
            out.emplace_back(size_t(d.ncols));
        copyRow(d, st.get(), out[size_t(used++)]);
        ++n;
    }
    return n;
}

// The ranges, in order, that together hold every row after (or before) the anchor.
void rangesAround(const Recordset::Impl &d, const Row *anchor, bool forward, std::vector<Range> &ranges)
{
    ranges.clear();
    const int m = int(d.keys.size());
    if (!anchor) {
        ranges.push_back({0, CmpNone, !forward});
        return;
    }
    ranges.push_back({m, forward ? CmpRowidGt : CmpRowidLt, !forward});
    for (int j = m - 1; j >= 0; --j) {
        const bool null = d.keyVals[size_t(j)]->isNull();
        if (forward) {
            ranges.push_back({j, null ? CmpNotNull : CmpGt, false});
        } else if (!null) {
            ranges.push_back({j, CmpLt, true});
            ranges.push_back({j, CmpIsNull, true});
        }
    }
}

void pointKeysAt(Recordset::Impl &d, const Row &row)
{
    d.keyVals.resize(d.keys.size());
    for (size_t i = 0; i < d.keys.size(); ++i)
        d.keyVals[i] = &row[size_t(d.keys[i].field + 1)];
}

// Rows after/before the anchor (from the start/end without one) into out, ascending.
int fetchTable(Recordset::Impl &d, Connection &conn, const Row *anchor, bool forward, int limit, std::vector<Row> &out)
{
    if (anchor)
        pointKeysAt(d, *anchor);
    std::vector<Range> ranges;
    rangesAround(d, anchor, forward, ranges);
    const qint64 rowid = anchor ? (*anchor)[0].i : 0;
    int used = 0;
    for (const Range &r : ranges) {
        if (used >= limit)
            break;
        runRange(d, conn, r, rowid, limit - used, out, used);
    }
    if (!forward)
        std::reverse(out.begin(), out.begin() + used);
    return used;
}

} // namespace

namespace {

void takePage(Recordset::Impl &d, int count, int pos, quint64 stamp)
{
    std::swap(d.page, d.spare);
    d.pageCount = count;
    d.pagePos = pos;
    d.pageStamp = stamp;
    d.bof = d.eof = false;
    d.deleted = false;
}

bool fetchTableRowById(Recordset::Impl &d, Connection &conn, qint64 rowid, Row &row)
{
    Stmt st(conn, d.selectBase + QStringLiteral(" WHERE _rowid_ = ?"));
    st.bindInt(1, rowid);
    if (!st.step())
        return false;
    row.resize(size_t(d.ncols));
    copyRow(d, st.get(), row);
    return true;
}

// Keyset: the statement that reads the rows of n keys (n a power of two; unused places repeat
// a key), or with n = 0 the rows of a rowid range.
const QString &keyPageSqlFor(Recordset::Impl &d, int n)
{
    auto it = d.keyPageSql.find(n);
    if (it != d.keyPageSql.end())
        return it.value();
    QString sql = d.fetchBase + QStringLiteral(" WHERE ") + d.rowidTerm;
    if (n == 0) {
        sql += QStringLiteral(" BETWEEN ? AND ?");
    } else {
        sql += QStringLiteral(" IN (?");
        for (int i = 1; i < n; ++i)
            sql += QStringLiteral(",?");
        sql += QLatin1Char(')');
    }
    return *d.keyPageSql.insert(n, sql);
}

int largestKeyPage(const Recordset::Impl &d, Connection &conn)
{
    const int room = sqlite3_limit(conn.db, SQLITE_LIMIT_VARIABLE_NUMBER, -1)
                     - (d.fetchWithParams ? int(d.params.size()) : 0);
    int n = LargestKeyPage;
    while (n > 1 && n > room)
        n /= 2;
    return n;
}

bool keyPageFresh(const Recordset::Impl &d, quint64 stamp)
{
    return d.keyPageValid && d.keyPageStamp == stamp
           && std::chrono::steady_clock::now() - d.keyPageRead < KeyPageLifetime;
}

bool keyPageHolds(const Recordset::Impl &d, quint64 stamp, int i)
{
    return i >= d.keyPageFirst && i < d.keyPageFirst + d.keyPageCount && keyPageFresh(d, stamp);
}

// Keyset: reads the rows of the positions from i on (or up to i) into the page. A walk
// doubles the page at each step; when the last page went stale (a write here, as in a walk
// that edits each row, or its lifetime, as when a person moves row by row) it reads row i
// alone, as rows read ahead would be stale too by the time they are reached.
void loadKeyPage(Recordset::Impl &d, Database &db, int i, bool forward)
{
    Connection &conn = db.connection();
    const quint64 stamp = db.dataStamp();
    int size = FirstPage;
    if (d.keyPageValid) {
        if (!keyPageFresh(d, stamp)) {
            size = 1;
        } else if (i == d.keyPageFirst + d.keyPageCount) {
            size = d.keyPageSize * 2;
            forward = true;
        } else if (i == d.keyPageFirst - 1) {
            size = d.keyPageSize * 2;
            forward = false;
        }
    }
    size = std::min(size, largestKeyPage(d, conn));
    const int first = forward ? i : std::max(0, i - size + 1);
    const int count = forward ? std::min(size, d.count() - i) : i - first + 1;

    // The keys in rowid order, each with its place in the page.
    std::vector<std::pair<qint64, int>> keys(static_cast<size_t>(count));
    bool sorted = true;
    for (int k = 0; k < count; ++k) {
        keys[size_t(k)] = {d.keyset[size_t(first + k)], k};
        sorted = sorted && (k == 0 || keys[size_t(k)].first > keys[size_t(k - 1)].first);
    }
    if (!sorted)
        std::sort(keys.begin(), keys.end());
    const qint64 lo = keys.front().first, hi = keys.back().first;
    // Keys close together are read as a range, which walks the table instead of seeking each.
    const bool range = hi - lo < qint64(count) * 2 + 16;
    const int places = range ? 0 : int(std::bit_ceil(unsigned(count)));
    Stmt st(conn, keyPageSqlFor(d, places));
    int b = 1;
    if (d.fetchWithParams)
        for (const QVariant &p : d.params)
            st.bind(b++, p);
    if (range) {
        st.bindInt(b++, lo);
        st.bindInt(b++, hi);
    } else {
        for (int k = 0; k < places; ++k)
            st.bindInt(b++, keys[size_t(std::min(k, count - 1))].first);
    }
    while (int(d.keyPage.size()) < count)
        d.keyPage.emplace_back(size_t(d.ncols));
    d.keyPresent.assign(size_t(count), 0);
    d.keyPageValid = false; // until the rows are in
    while (st.step()) {
        const qint64 rowid = sqlite3_column_int64(st.get(), 0);
        auto it = std::lower_bound(keys.begin(), keys.end(), std::pair<qint64, int>(rowid, -1));
        for (; it != keys.end() && it->first == rowid; ++it) {
            Row &row = d.keyPage[size_t(it->second)];
            for (int c = 0; c < d.ncols; ++c)
                row[size_t(c)].assign(st.get(), c);
            d.keyPresent[size_t(it->second)] = 1;
        }
    }
    d.keyPageFirst = first;
    d.keyPageCount = count;
    d.keyPageSize = size;
    d.keyPageStamp = stamp;
    d.keyPageRead = std::chrono::steady_clock::now();
    d.keyPageValid = true;
}

// Keyset: the row at position i, read through the page; nullptr when it is gone.
const Row *keysetRowAt(Recordset::Impl &d, Database &db, int i, bool forward)
{
    if (!keyPageHolds(d, db.dataStamp(), i))
        loadKeyPage(d, db, i, forward);
    const size_t slot = size_t(i - d.keyPageFirst);
    return d.keyPresent[slot] ? &d.keyPage[slot] : nullptr;
}

// Keyset: the position of a rowid, -1 when it is not in the keyset. Of equal keys the first.
int keyPosition(Recordset::Impl &d, qint64 rowid)
{
    if (d.ascending) {
        const auto it = std::lower_bound(d.keyset.begin(), d.keyset.end(), rowid);
        return it != d.keyset.end() && *it == rowid ? int(it - d.keyset.begin()) : -1;
    }
    if (!d.positionsValid) {
        d.positions.clear();
        d.positions.reserve(qsizetype(d.keyset.size()));
        for (int i = int(d.keyset.size()) - 1; i >= 0; --i)
            d.positions.insert(d.keyset[size_t(i)], i);
        d.positionsValid = true;
    }
    return d.positions.value(rowid, -1);
}

// Keyset: the key at position i is dropped (its row is gone).
void dropKey(Recordset::Impl &d, int i)
{
    d.keyset.erase(d.keyset.begin() + i);
    d.positionsValid = false;
    if (!d.keyPageValid)
        return;
    if (i < d.keyPageFirst) {
        --d.keyPageFirst;
    } else if (i < d.keyPageFirst + d.keyPageCount) {
        const auto slot = i - d.keyPageFirst;
        std::rotate(d.keyPage.begin() + slot, d.keyPage.begin() + slot + 1, d.keyPage.begin() + d.keyPageCount);
        d.keyPresent.erase(d.keyPresent.begin() + slot);
        --d.keyPageCount;
    }
}

// Table: before a move from a row that was written since it was read, read it again, so
// that the move goes on from where its index keys put it now (an edit of a key moves the row
// in index order). A row that is gone keeps the keys it had.
void refreshAnchor(Recordset::Impl &d, Connection &conn, quint64 stamp)
{
    if (d.deleted || d.pageStamp == stamp)
        return;
    const qint64 rowid = d.page[size_t(d.pagePos)][0].i;
    if (d.spare.empty())
        d.spare.emplace_back(size_t(d.ncols));
    if (fetchTableRowById(d, conn, rowid, d.spare[0])) {
        takePage(d, 1, 0, stamp);
        d.nextPage = FirstPage;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// Position

bool Recordset::bof() const
{
    ensureOpen();
    return d->bof;
}

bool Recordset::eof() const
{
    ensureOpen();
    return d->eof;
}

namespace {

// Rows/Keyset: stand on row i (or BOF/EOF beyond the ends).
void setIndexPos(Recordset::Impl &d, int i)
{
    const int n = d.count();
    d.deleted = false;
    if (n == 0) {
        d.idx = -1;
        d.bof = d.eof = true;
    } else if (i < 0) {
        d.idx = -1;
        d.bof = true;
        d.eof = false;
    } else if (i >= n) {
        d.idx = n;
        d.eof = true;
        d.bof = false;
    } else {
        d.idx = i;
        d.bof = d.eof = false;
    }
}

} // namespace

void Recordset::moveFirst()
{
    ensureOpen();
    m_mode = EditMode::None;
    if (d->kind == Kind::Table) {
        Connection &conn = m_db->connection();
        const quint64 stamp = m_db->dataStamp();
        const int n = fetchTable(*d, conn, nullptr, true, FirstPage, d->spare);
        d->nextPage = FirstPage;
        if (n == 0) {
            d->bof = d->eof = true;
            d->deleted = false;
            throwError(ErrorNumber::NoCurrentRecord, NoCurrentText);
        }
        takePage(*d, n, 0, stamp);
        return;
    }
    setIndexPos(*d, 0);
    if (d->count() == 0)
        throwError(ErrorNumber::NoCurrentRecord, NoCurrentText);
}

void Recordset::moveLast()
{
    ensureOpen();
    m_mode = EditMode::None;
    if (d->kind == Kind::Table) {
        Connection &conn = m_db->connection();
        const quint64 stamp = m_db->dataStamp();
        const int n = fetchTable(*d, conn, nullptr, false, FirstPage, d->spare);
        d->nextPage = FirstPage;
        if (n == 0) {
            d->bof = d->eof = true;
            d->deleted = false;
            throwError(ErrorNumber::NoCurrentRecord, NoCurrentText);
        }
        takePage(*d, n, n - 1, stamp);
        return;
    }
    setIndexPos(*d, d->count() - 1);
    if (d->count() == 0)
        throwError(ErrorNumber::NoCurrentRecord, NoCurrentText);
}

void Recordset::moveNext()
{
    ensureOpen();
    if (d->eof)
        throwError(ErrorNumber::NoCurrentRecord, NoCurrentText);
    m_mode = EditMode::None;
    if (d->bof) {
        if (d->kind == Kind::Table) {
            try {
                moveFirst();
            } catch (const EngineError &) {
                // An empty table: moveFirst has left it at EOF, which is where MoveNext ends.
            }
        } else {
            setIndexPos(*d, 0);
        }
        return;
    }
    if (d->kind != Kind::Table) {
        setIndexPos(*d, d->deleted ? d->idx : d->idx + 1);
        return;
    }
    const quint64 stamp = m_db->dataStamp();
    if (stamp == d->pageStamp && d->pagePos + 1 < d->pageCount) {
        ++d->pagePos;
        d->deleted = false;
        return;
    }
    Connection &conn = m_db->connection();
    refreshAnchor(*d, conn, stamp);
    const int n = fetchTable(*d, conn, &d->page[size_t(d->pagePos)], true, d->nextPage, d->spare);
    d->nextPage = std::min(d->nextPage * 2, LargestPage);
    if (n == 0) {
        d->eof = true;
        d->deleted = false;
        return;
    }
    takePage(*d, n, 0, stamp);
}

void Recordset::movePrevious()
{
    ensureOpen();
    if (d->bof)
        throwError(ErrorNumber::NoCurrentRecord, NoCurrentText);
    m_mode = EditMode::None;
    if (d->eof) {
        if (d->kind == Kind::Table) {
            try {
                moveLast();
            } catch (const EngineError &) {
                // An empty table: moveLast has left it at BOF, which is where MovePrevious ends.
            }
        } else {
            setIndexPos(*d, d->count() - 1);
        }
        return;
    }
    if (d->kind != Kind::Table) {
        setIndexPos(*d, d->idx - 1);
        return;
    }
    const quint64 stamp = m_db->dataStamp();
    if (stamp == d->pageStamp && d->pagePos > 0) {
        --d->pagePos;
        d->deleted = false;
        return;
    }
    Connection &conn = m_db->connection();
    refreshAnchor(*d, conn, stamp);
    const int n = fetchTable(*d, conn, &d->page[size_t(d->pagePos)], false, d->nextPage, d->spare);
    d->nextPage = std::min(d->nextPage * 2, LargestPage);
    if (n == 0) {
        d->bof = true;
        d->deleted = false;
        return;
    }
    takePage(*d, n, n - 1, stamp);
}

void Recordset::move(int rows)
{
    ensureOpen();
    if (rows == 0) {
        if (d->bof || d->eof)
            throwError(ErrorNumber::NoCurrentRecord, NoCurrentText);
        return;
    }
    if (d->kind != Kind::Table) {
        if (d->bof || d->eof || d->deleted)
            throwError(ErrorNumber::NoCurrentRecord, NoCurrentText);
        m_mode = EditMode::None;
        setIndexPos(*d, d->idx + rows);
        return;
    }
    for (int i = 0; i < rows && !d->eof; ++i)
        moveNext();
    for (int i = 0; i > rows && !d->bof; --i)
        movePrevious();
}

namespace {

// The current row is gone (deleted here or elsewhere). A dynaset drops its key, so that the
// next move goes to the row after it, as after deleteRow(), and never back onto the hole.
void markGone(Recordset::Impl &d)
{
    if (d.deleted)
        return;
    if (d.kind == Kind::Keyset && d.idx >= 0 && d.idx < int(d.keyset.size()))
        dropKey(d, d.idx);
    d.deleted = true;
}

// The current row, read again when this connection changed data since it was read.
const Row &currentRow(Recordset::Impl &d, Database &db)
{
    if (d.bof || d.eof || d.deleted)
        throwError(ErrorNumber::NoCurrentRecord, NoCurrentText);
    switch (d.kind) {
    case Kind::Rows:
        return d.rows[size_t(d.idx)];
    case Kind::Keyset: {
        const Row *row = keysetRowAt(d, db, d.idx, true);
        if (!row) {
            markGone(d);
            throwError(ErrorNumber::NoCurrentRecord, NoCurrentText);
        }
        return *row;
    }
    case Kind::Table: {
        const quint64 stamp = db.dataStamp();
        if (d.pageStamp != stamp) {
            const qint64 rowid = d.page[size_t(d.pagePos)][0].i;
            if (d.spare.empty())
                d.spare.emplace_back(size_t(d.ncols));
            if (!fetchTableRowById(d, db.connection(), rowid, d.spare[0])) {
                d.deleted = true;
                throwError(ErrorNumber::NoCurrentRecord, NoCurrentText);
            }
            takePage(d, 1, 0, stamp);
            d.nextPage = FirstPage;
        }
        return d.page[size_t(d.pagePos)];
    }
    }
    Q_UNREACHABLE();
}

} // namespace

namespace {

// A cell of the current row, fetching the row again when this column was not copied.
const Cell &currentCell(Recordset::Impl &d, Database &db, int field)
{
    const Cell *c = &currentRow(d, db)[size_t(field + 1)];
    if (c->type == NotLoaded) {
        d.used[size_t(field)] = 1;
        const qint64 rowid = d.page[size_t(d.pagePos)][0].i;
        if (d.spare.empty())
            d.spare.emplace_back(size_t(d.ncols));
        const quint64 stamp = db.dataStamp();
        if (!fetchTableRowById(d, db.connection(), rowid, d.spare[0])) {
            d.deleted = true;
            throwError(ErrorNumber::NoCurrentRecord, NoCurrentText);
        }
        takePage(d, 1, 0, stamp);
        d.nextPage = FirstPage;
        c = &d.page[0][size_t(field + 1)];
    }
    return *c;
}

} // namespace

int Recordset::recordCount()
{
    ensureOpen();
    if (d->kind != Kind::Table)
        return d->count();
    const quint64 stamp = m_db->dataStamp();
    if (d->countCache < 0 || d->countStamp != stamp) {
        Stmt st(m_db->connection(), QStringLiteral("SELECT count(*) FROM ") + d->quotedTable);
        st.step();
        d->countCache = sqlite3_column_int64(st.get(), 0);
        d->countStamp = stamp;
    }
    return int(d->countCache);
}

int Recordset::absolutePosition()
{
    ensureOpen();
    if (d->bof || d->eof || d->deleted)
        return -1;
    if (d->kind != Kind::Table)
        return d->idx;
    const Row &row = currentRow(*d, *m_db);
    Row anchor = row; // the count queries below must not see the page change under them
    pointKeysAt(*d, anchor);
    std::vector<Range> ranges;
    rangesAround(*d, &anchor, false, ranges);
    qint64 before = 0;
    Connection &conn = m_db->connection();
    for (const Range &r : ranges) {
        Stmt st(conn, rangeSqlFor(*d, r, true));
        int b = 1;
        bindRange(st, r, d->keyVals, anchor[0].i, b);
        st.step();
        before += sqlite3_column_int64(st.get(), 0);
    }
    return int(before);
}

void Recordset::setAbsolutePosition(int position)
{
    ensureOpen();
    m_mode = EditMode::None;
    if (position < 0 || position >= recordCount())
        throwError(ErrorNumber::InvalidArgument, QStringLiteral("无效的参数。"));
    if (d->kind != Kind::Table) {
        setIndexPos(*d, position);
        return;
    }
    const quint64 stamp = m_db->dataStamp();
    QString sql = rangeSqlFor(*d, Range{0, CmpNone, false}, false);
    Stmt st(m_db->connection(), sql + QStringLiteral(" OFFSET ?"));
    st.bindInt(1, FirstPage);
    st.bindInt(2, position);
    int used = 0;
    while (used < FirstPage && st.step()) {
        if (used >= int(d->spare.size()))
            d->spare.emplace_back(size_t(d->ncols));
        copyRow(*d, st.get(), d->spare[size_t(used++)]);
    }
    if (used == 0)
        throwError(ErrorNumber::InvalidArgument, QStringLiteral("无效的参数。"));
    takePage(*d, used, 0, stamp);
    d->nextPage = FirstPage;
}

Bookmark Recordset::bookmark()
{
    ensureOpen();
    const Row &row = currentRow(*d, *m_db);
    return Bookmark(d->kind == Kind::Rows ? qint64(d->idx) : row[0].i);
}

void Recordset::setBookmark(const Bookmark &bookmark)
{
    ensureOpen();
    if (!bookmark.isValid())
        throwError(ErrorNumber::InvalidBookmark, QStringLiteral("无效的书签。"));
    m_mode = EditMode::None;
    switch (d->kind) {
    case Kind::Rows:
        if (bookmark.m_value < 0 || bookmark.m_value >= qint64(d->rows.size()))
            throwError(ErrorNumber::InvalidBookmark, QStringLiteral("无效的书签。"));
        setIndexPos(*d, int(bookmark.m_value));
        return;
    case Kind::Keyset: {
        const int position = keyPosition(*d, bookmark.m_value);
        if (position < 0)
            throwError(ErrorNumber::InvalidBookmark, QStringLiteral("无效的书签。"));
        setIndexPos(*d, position);
        return;
    }
    case Kind::Table: {
        const quint64 stamp = m_db->dataStamp();
        if (d->spare.empty())
            d->spare.emplace_back(size_t(d->ncols));
        if (!fetchTableRowById(*d, m_db->connection(), bookmark.m_value, d->spare[0]))
            throwError(ErrorNumber::InvalidBookmark, QStringLiteral("无效的书签。"));
        takePage(*d, 1, 0, stamp);
        d->nextPage = FirstPage;
        return;
    }
    }
}

Bookmark Recordset::lastModified() const
{
    ensureOpen();
    return d->hasLastModified ? Bookmark(d->lastModified) : Bookmark();
}

// ---------------------------------------------------------------------------------------
// Index and seek

void Recordset::setIndex(const QString &name)
{
    ensureOpen();
    if (d->kind != Kind::Table)
        throwError(ErrorNumber::NotSupported, QStringLiteral("此类型的对象不支持该操作。"));
    m_mode = EditMode::None;
    std::vector<KeyCol> keys;
    QString ordered = d->selectBase;
    if (!name.isEmpty()) {
        const QList<IndexInfo> indexes = m_db->indexes(d->table);
        const auto it = std::find_if(indexes.begin(), indexes.end(), [&](const IndexInfo &i) {
            return i.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        const auto it2 = it != indexes.end() ? it : std::find_if(indexes.begin(), indexes.end(), [&](const IndexInfo &i) {
            return i.sqlName.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (it2 == indexes.end())
            throwError(ErrorNumber::ItemNotFound, ItemNotFoundText(name, d->table, m_db->name()));
        Stmt st(m_db->connection(), QStringLiteral("PRAGMA index_xinfo(") + quoteIdentifier(it2->sqlName) + QLatin1Char(')'));
        while (st.step()) {
            if (sqlite3_column_int(st.get(), 5) == 0 || sqlite3_column_int(st.get(), 1) < 0)
                continue; // the rowid, which every position ends with anyway
            const QString col = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.get(), 2)));
            const QString coll = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.get(), 4)));
            const int f = fieldIndex(col);
            if (f < 0)
                throwError(ErrorNumber::ItemNotFound, ItemNotFoundText(col, d->table, m_db->name()));
            keys.push_back({f, quoteIdentifier(col) + QStringLiteral(" COLLATE ") + coll});
            d->used[size_t(f)] = 1;
        }
        ordered += QStringLiteral(" INDEXED BY ") + quoteIdentifier(it2->sqlName);
        m_indexName = it2->name;
    } else {
        m_indexName.clear();
    }
    d->keys = std::move(keys);
    d->selectOrdered = ordered;
    d->rangeSql.clear();
    try {
        moveFirst();
    } catch (const EngineError &e) {
        if (e.number() != ErrorNumber::NoCurrentRecord)
            throw;
    }
}

bool Recordset::seek(const QString &op, const QVariantList &keyValues)
{
    ensureOpen();
    if (d->kind != Kind::Table)
        throwError(ErrorNumber::NotSupported, QStringLiteral("此类型的对象不支持该操作。"));
    if (d->keys.empty())
        throwError(ErrorNumber::NoCurrentIndex, QStringLiteral("没有当前索引时该操作无效。"));
    const int n = int(keyValues.size());
    if (n == 0 || n > int(d->keys.size()))
        throwError(ErrorNumber::InvalidArgument, QStringLiteral("无效的参数。"));
    const QString o = op.trimmed();
    bool forward;
    bool inclusive;
    if (o == QLatin1String("="))
        forward = true, inclusive = true;
    else if (o == QLatin1String(">="))
        forward = true, inclusive = true;
    else if (o == QLatin1String(">"))
        forward = true, inclusive = false;
    else if (o == QLatin1String("<="))
        forward = false, inclusive = true;
    else if (o == QLatin1String("<"))
        forward = false, inclusive = false;
    else
        throwError(ErrorNumber::InvalidArgument, QStringLiteral("无效的参数：") + op);
    m_mode = EditMode::None;

    std::vector<Cell> probe(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        variantToCell(keyValues.at(i), probe[size_t(i)]);
    d->keyVals.resize(d->keys.size());
    for (int i = 0; i < n; ++i)
        d->keyVals[size_t(i)] = &probe[size_t(i)];

    std::vector<Range> ranges;
    if (inclusive)
        ranges.push_back({n, CmpNone, !forward});
    if (o != QLatin1String("=")) {
        for (int j = n - 1; j >= 0; --j) {
            const bool null = probe[size_t(j)].isNull();
            if (forward) {
                ranges.push_back({j, null ? CmpNotNull : CmpGt, false});
            } else if (!null) {
                ranges.push_back({j, CmpLt, true});
                ranges.push_back({j, CmpIsNull, true});
            }
        }
    }
    Connection &conn = m_db->connection();
    const quint64 stamp = m_db->dataStamp();
    int used = 0;
    for (const Range &r : ranges) {
        if (runRange(*d, conn, r, 0, 1, d->spare, used) > 0)
            break;
    }
    m_noMatch = used == 0;
    if (m_noMatch) {
        d->eof = true;
        d->bof = false;
        d->deleted = false;
        return false;
    }
    takePage(*d, 1, 0, stamp);
    d->nextPage = FirstPage;
    return true;
}

// ---------------------------------------------------------------------------------------
// Find

namespace {

std::vector<Cond> compileCriteria(const Recordset &rs, const std::vector<FieldDef> &fields, std::vector<char> &used,
                                  const Criteria &criteria)
{
    std::vector<Cond> conds;
    conds.reserve(size_t(criteria.size()));
    for (const Criterion &c : criteria) {
        const int f = rs.fieldIndex(c.field);
        if (f < 0)
            throwError(ErrorNumber::ItemNotFound, ItemNotFoundText(c.field, QString(), rs.database() ? rs.database()->name() : QString()));
        const FieldDef &def = fields[size_t(f)];
        used[size_t(f)] = 1;
        Cond cond;
        cond.field = f;
        cond.op = c.op;
        cond.nullTest = c.value.isNull();
        const bool textual = def.info.type == FieldType::Text || def.info.type == FieldType::Memo;
        cond.textField = def.typed && textual;
        if (cond.nullTest) {
        } else if (c.op == CompareOp::BeginsWith || c.op == CompareOp::Contains) {
            cond.value.type = SQLITE_TEXT;
            cond.value.bytes = engineText(c.value.toString());
        } else if (!def.typed) {
            variantToCell(c.value, cond.value);
        } else {
            FieldInfo loose = def.info;
            loose.size = 0; // a longer text is no error here, it simply matches nothing
            variantToCell(normalizeForField(c.value, loose), cond.value);
        }
        conds.push_back(std::move(cond));
    }
    return conds;
}

bool rowMatches(const Row &row, const std::vector<Cond> &conds)
{
    for (const Cond &c : conds) {
        const Cell &v = row[size_t(c.field + 1)];
        if (c.nullTest) {
            const bool ok = c.op == CompareOp::Equal ? v.isNull() : (c.op == CompareOp::NotEqual && !v.isNull());
            if (!ok)
                return false;
            continue;
        }
        if (v.isNull())
            return false;
        if (c.op == CompareOp::BeginsWith || c.op == CompareOp::Contains) {
            QByteArray text;
            if (v.type == SQLITE_INTEGER)
                text = QByteArray::number(v.i);
            else if (v.type == SQLITE_FLOAT)
                text = QByteArray::number(v.d, 'g', 15);
            const QByteArray &hay = (v.type == SQLITE_TEXT || v.type == SQLITE_BLOB) ? v.bytes : text;
            if (!textMatches(hay, c.value.bytes, c.op == CompareOp::BeginsWith))
                return false;
            continue;
        }
        const int r = compareCells(v, c.value, c.textField);
        bool ok = false;
        switch (c.op) {
        case CompareOp::Equal: ok = r == 0; break;
        case CompareOp::NotEqual: ok = r != 0; break;
        case CompareOp::Less: ok = r < 0; break;
        case CompareOp::LessEqual: ok = r <= 0; break;
        case CompareOp::Greater: ok = r > 0; break;
        case CompareOp::GreaterEqual: ok = r >= 0; break;
        default: break;
        }
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

namespace {

enum class FindFrom { First, Last, Next, Previous };

// Keyset: whether a condition names the first column of an index, so that the engine can
// find its rows without reading the table.
bool servedByIndex(Recordset::Impl &d, Database &db, const std::vector<Cond> &conds)
{
    if (d.leadsIndex.empty()) {
        d.leadsIndex.assign(d.fields.size(), 0);
        for (const IndexInfo &index : db.indexes(d.table)) {
            if (index.columns.isEmpty())
                continue;
            const QString column = quoteIdentifier(index.columns.first());
            for (size_t f = 0; f < d.fields.size(); ++f)
                if (d.fields[f].column.compare(column, Qt::CaseInsensitive) == 0)
                    d.leadsIndex[f] = 1;
        }
    }
    for (const Cond &c : conds)
        if (c.op == CompareOp::Equal && d.leadsIndex[size_t(c.field)])
            return true;
    return false;
}

// Keyset: the rowid range that holds the keys to search, from start on (or back from it) when
// the keys are in rowid order, otherwise all of them.
std::pair<qint64, qint64> keyRange(const Recordset::Impl &d, int start, bool forward)
{
    if (!d.ascending)
        return {d.keyMin, d.keyMax};
    return {d.keyset[size_t(forward ? start : 0)], d.keyset[size_t(forward ? d.count() - 1 : start)]};
}

// Keyset: whether the table rows in the key range are not many more than the keys to search,
// so that reading the range costs about as much as reading the keys.
bool keysClose(const Recordset::Impl &d, int start, bool forward)
{
    const auto [lo, hi] = keyRange(d, start, forward);
    const int keys = !d.ascending ? d.count() : forward ? d.count() - start : start + 1;
    return hi - lo + 1 <= qint64(keys) * 4 + 64;
}

// Keyset: the criterion as a query on the table. Its WHERE holds the conditions the engine
// can test as rowMatches() would (equality, Null) and lets through at least every row that
// matches; rowMatches() then decides. The rows are those of the table now, as a row read by
// its key would be: a row gone since the keyset was taken is no match.
int findBySql(Recordset::Impl &d, Database &db, const std::vector<Cond> &conds, int start, bool forward)
{
    QString select = QStringLiteral("SELECT _rowid_");
    std::vector<int> columns; // fields read, in the order selected
    QStringList where;
    std::vector<const Cell *> values;
    for (const Cond &c : conds) {
        const QString &column = d.fields[size_t(c.field)].column;
        if (std::find(columns.begin(), columns.end(), c.field) == columns.end()) {
            columns.push_back(c.field);
            select += QLatin1Char(',') + column;
        }
        if (c.nullTest) {
            if (c.op == CompareOp::Equal)
                where << column + QStringLiteral(" IS NULL");
            else if (c.op == CompareOp::NotEqual)
                where << column + QStringLiteral(" IS NOT NULL");
            else
                return -1; // no order against Null holds for any row
        } else if (c.op == CompareOp::Equal) {
            // NOCASE lets through every text rowMatches() takes, with or without regard to case.
            where << column + (c.value.type == SQLITE_TEXT ? QStringLiteral(" = ? COLLATE NOCASE") : QStringLiteral(" = ?"));
            values.push_back(&c.value);
        }
    }
    where << QStringLiteral("_rowid_ BETWEEN ? AND ?");
    QString sql = select + QStringLiteral(" FROM ") + d.quotedTable + QStringLiteral(" WHERE ")
                  + where.join(QStringLiteral(" AND "));
    // Keys in rowid order: the rows come in key order, and the first that matches is the one.
    const bool ordered = d.ascending;
    if (ordered)
        sql += forward ? QStringLiteral(" ORDER BY _rowid_") : QStringLiteral(" ORDER BY _rowid_ DESC");

    Stmt st(db.connection(), sql);
    int b = 1;
    for (const Cell *v : values)
        st.bind(b++, *v);
    const auto [lo, hi] = keyRange(d, start, forward);
    st.bindInt(b++, lo);
    st.bindInt(b++, hi);
    Row row(size_t(d.ncols));
    int best = -1;
    while (st.step()) {
        for (size_t k = 0; k < columns.size(); ++k)
            row[size_t(columns[k] + 1)].assign(st.get(), int(k + 1));
        if (!rowMatches(row, conds))
            continue;
        const int p = keyPosition(d, sqlite3_column_int64(st.get(), 0));
        if (p < 0)
            continue; // a row of the table outside this dynaset
        if (ordered)
            return p;
        if (forward ? p >= start && (best < 0 || p < best) : p <= start && p > best)
            best = p;
        if (best == start)
            break;
    }
    return best;
}

// Keyset: the criterion tested on the rows in key order, read a page at a time.
int findByWalk(Recordset::Impl &d, Database &db, const std::vector<Cond> &conds, int start, bool forward)
{
    for (int i = start; i >= 0 && i < d.count(); i += forward ? 1 : -1) {
        const Row *row = keysetRowAt(d, db, i, forward);
        if (row && rowMatches(*row, conds)) // a row gone meanwhile is skipped
            return i;
    }
    return -1;
}

// Keyset: the position of the first match from start on (or back from it), -1 for none. The
// engine answers when an index serves the criterion or the keys to search lie close together
// in rowid space; otherwise the keys are read in order, which stops at the first match.
int findInKeyset(Recordset::Impl &d, Database &db, const std::vector<Cond> &conds, int start, bool forward)
{
    if (!d.fetchWithParams && (servedByIndex(d, db, conds) || keysClose(d, start, forward)))
        return findBySql(d, db, conds, start, forward);
    return findByWalk(d, db, conds, start, forward);
}

} // namespace

static bool findRow(Recordset &rs, Recordset::Impl &d, Database &db, const std::vector<Cond> &conds, FindFrom from,
                    bool &noMatch)
{
    const bool forward = from == FindFrom::First || from == FindFrom::Next;
    if (d.kind != Kind::Table) {
        int start;
        switch (from) {
        case FindFrom::First: start = 0; break;
        case FindFrom::Last: start = d.count() - 1; break;
        case FindFrom::Next: start = d.bof ? 0 : (d.deleted ? d.idx : d.idx + 1); break;
        case FindFrom::Previous: start = d.eof ? d.count() - 1 : d.idx - 1; break;
        }
        const bool inRange = start >= 0 && start < d.count();
        int found = -1;
        if (inRange && d.kind == Kind::Keyset) {
            found = findInKeyset(d, db, conds, start, forward);
        } else if (inRange) {
            for (int i = start; i >= 0 && i < d.count() && found < 0; i += forward ? 1 : -1)
                if (rowMatches(d.rows[size_t(i)], conds))
                    found = i;
        }
        noMatch = found < 0;
        if (!noMatch)
            setIndexPos(d, found);
        return !noMatch;
    }
    (void)rs;
    Connection &conn = db.connection();
    const Row *anchor = nullptr;
    if (from == FindFrom::Next || from == FindFrom::Previous) {
        if ((from == FindFrom::Next && d.eof) || (from == FindFrom::Previous && d.bof)) {
            noMatch = true;
            return false;
        }
        if (!(d.bof || d.eof)) {
            refreshAnchor(d, conn, db.dataStamp());
            d.anchorCopy.resize(size_t(d.ncols));
            const Row &cur = d.page[size_t(d.pagePos)];
            for (int c = 0; c < d.ncols; ++c)
                d.anchorCopy[size_t(c)].assign(cur[size_t(c)]);
            anchor = &d.anchorCopy;
        }
    }
    const quint64 stamp = db.dataStamp();
    for (;;) {
        const int n = fetchTable(d, conn, anchor, forward, FindPage, d.spare);
        for (int k = 0; k < n; ++k) {
            const int i = forward ? k : n - 1 - k;
            if (rowMatches(d.spare[size_t(i)], conds)) {
                takePage(d, n, i, stamp);
                d.nextPage = LargestPage;
                noMatch = false;
                return true;
            }
        }
        if (n < FindPage)
            break;
        const Row &last = d.spare[size_t(forward ? n - 1 : 0)];
        d.anchorCopy.resize(size_t(d.ncols));
        for (int c = 0; c < d.ncols; ++c)
            d.anchorCopy[size_t(c)].assign(last[size_t(c)]);
        anchor = &d.anchorCopy;
    }
    noMatch = true;
    return false;
}

bool Recordset::findFirst(const Criteria &criteria)
{
    ensureOpen();
    m_mode = EditMode::None;
    return findRow(*this, *d, *m_db, compileCriteria(*this, d->fields, d->used, criteria), FindFrom::First, m_noMatch);
}

bool Recordset::findLast(const Criteria &criteria)
{
    ensureOpen();
    m_mode = EditMode::None;
    return findRow(*this, *d, *m_db, compileCriteria(*this, d->fields, d->used, criteria), FindFrom::Last, m_noMatch);
}

bool Recordset::findNext(const Criteria &criteria)
{
    ensureOpen();
    m_mode = EditMode::None;
    return findRow(*this, *d, *m_db, compileCriteria(*this, d->fields, d->used, criteria), FindFrom::Next, m_noMatch);
}

bool Recordset::findPrevious(const Criteria &criteria)
{
    ensureOpen();
    m_mode = EditMode::None;
    return findRow(*this, *d, *m_db, compileCriteria(*this, d->fields, d->used, criteria), FindFrom::Previous, m_noMatch);
}

// ---------------------------------------------------------------------------------------
// Fields

int Recordset::fieldCount() const
{
    ensureOpen();
    return int(d->fields.size());
}

int Recordset::fieldIndex(const QString &name) const
{
    const auto &f = d->fields;
    for (size_t i = 0; i < f.size(); ++i)
        if (f[i].info.name == name)
            return int(i);
    for (size_t i = 0; i < f.size(); ++i)
        if (f[i].info.name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

Field Recordset::field(const QString &name)
{
    ensureOpen();
    const int i = fieldIndex(name);
    if (i < 0)
        throwError(ErrorNumber::ItemNotFound, ItemNotFoundText(name, d->table, m_db ? m_db->name() : QString()));
    return Field(this, i);
}

Field Recordset::field(int index)
{
    ensureOpen();
    if (index < 0 || index >= int(d->fields.size()))
        throwError(ErrorNumber::ItemNotFound, QStringLiteral("在此集合中找不到项目：%1").arg(index));
    return Field(this, index);
}

const FieldInfo &Recordset::fieldInfo(int index) const
{
    ensureOpen();
    return d->fields[size_t(index)].info;
}

bool Recordset::fieldUpdatable(int index) const
{
    ensureOpen();
    return !d->readOnly && d->fields[size_t(index)].updatable;
}

QVariant Recordset::fieldValue(int index)
{
    ensureOpen();
    const FieldDef &f = d->fields[size_t(index)];
    if (m_mode != EditMode::None && d->dirty[size_t(index)])
        return d->buffer[size_t(index)];
    if (m_mode == EditMode::AddNew)
        return f.info.defaultValue;
    return cellToVariant(currentCell(*d, *m_db, index), f.info.type, f.typed);
}

bool Recordset::storedNumber(int index, double &out)
{
    ensureOpen();
    if (m_mode != EditMode::None)
        return false;
    const Cell &c = currentCell(*d, *m_db, index);
    if (c.type == SQLITE_INTEGER) {
        out = double(c.i);
        return true;
    }
    if (c.type == SQLITE_FLOAT) {
        out = c.d;
        return true;
    }
    return false;
}

bool Recordset::storedText(int index, QString &out)
{
    ensureOpen();
    if (m_mode != EditMode::None)
        return false;
    const FieldDef &f = d->fields[size_t(index)];
    const Cell &c = currentCell(*d, *m_db, index);
    if (c.type != SQLITE_TEXT || (f.typed && f.info.type != FieldType::Text && f.info.type != FieldType::Memo))
        return false;
    out = QString::fromUtf8(c.bytes);
    return true;
}

void Recordset::setFieldValue(int index, const QVariant &value)
{
    ensureOpen();
    if (m_mode == EditMode::None)
        throwError(ErrorNumber::UpdateWithoutEdit, QStringLiteral("没有使用 AddNew 或 Edit 而进行更新或取消更新。"));
    const FieldDef &f = d->fields[size_t(index)];
    if (!f.updatable)
        throwError(ErrorNumber::ReadOnly, ReadOnlyText);
    d->buffer[size_t(index)] = normalizeForField(value, f.info);
    if (m_mode == EditMode::Edit && d->atEdit[size_t(index + 1)].type == NotLoaded)
        d->atEdit[size_t(index + 1)] = currentCell(*d, *m_db, index); // a table page reads columns as used
    d->dirty[size_t(index)] = 1;
}

// ---------------------------------------------------------------------------------------
// Editing

void Recordset::addNew()
{
    ensureOpen();
    if (d->readOnly)
        throwError(ErrorNumber::ReadOnly, ReadOnlyText);
    std::fill(d->dirty.begin(), d->dirty.end(), 0);
    m_mode = EditMode::AddNew;
}

void Recordset::edit()
{
    ensureOpen();
    if (d->readOnly)
        throwError(ErrorNumber::ReadOnly, ReadOnlyText);
    d->atEdit = currentRow(*d, *m_db);
    std::fill(d->dirty.begin(), d->dirty.end(), 0);
    m_mode = EditMode::Edit;
}

void Recordset::edit(const RowAtEdit &from)
{
    ensureOpen();
    if (d->readOnly)
        throwError(ErrorNumber::ReadOnly, ReadOnlyText);
    Row row = currentRow(*d, *m_db);
    if (row[0].i != from.rowid)
        throwError(ErrorNumber::ChangedByOtherUser, ChangedByOtherUserText());
    for (size_t i = 0; i < d->fields.size(); ++i) {
        const FieldDef &f = d->fields[i];
        const auto noted = from.stored.constFind(f.info.name);
        if (!f.updatable || noted == from.stored.cend())
            continue;
        variantToCell(noted.value(), row[i + 1]);
    }
    d->atEdit = std::move(row);
    std::fill(d->dirty.begin(), d->dirty.end(), 0);
    m_mode = EditMode::Edit;
}

RowAtEdit Recordset::currentRecord()
{
    ensureOpen();
    RowAtEdit row;
    row.table = d->table;
    row.rowid = currentRow(*d, *m_db)[0].i;
    for (size_t i = 0; i < d->fields.size(); ++i)
        if (d->fields[i].updatable)
            row.stored.insert(d->fields[i].info.name, storedValue(currentCell(*d, *m_db, int(i))));
    return row;
}

RowAtEdit Recordset::rowAtEdit()
{
    ensureOpen();
    if (m_mode != EditMode::Edit)
        throwError(ErrorNumber::UpdateWithoutEdit, QStringLiteral("没有使用 AddNew 或 Edit 而进行更新或取消更新。"));
    RowAtEdit row;
    row.table = d->table;
    row.rowid = d->atEdit[0].i;
    for (size_t i = 0; i < d->fields.size(); ++i) {
        if (!d->fields[i].updatable)
            continue;
        if (d->atEdit[i + 1].type == NotLoaded)
            d->atEdit[i + 1] = currentCell(*d, *m_db, int(i));
        row.stored.insert(d->fields[i].info.name, storedValue(d->atEdit[i + 1]));
    }
    return row;
}

void Recordset::cancelUpdate()
{
    ensureOpen();
    if (m_mode == EditMode::None)
        throwError(ErrorNumber::UpdateWithoutEdit, QStringLiteral("没有使用 AddNew 或 Edit 而进行更新或取消更新。"));
    m_mode = EditMode::None;
}

void Recordset::update()
{
    ensureOpen();
    if (m_mode == EditMode::None)
        throwError(ErrorNumber::UpdateWithoutEdit, QStringLiteral("没有使用 AddNew 或 Edit 而进行更新或取消更新。"));
    Connection &conn = m_db->connection();
    const size_t n = d->fields.size();
    if (m_mode == EditMode::AddNew) {
        const bool sameAsLast = d->lastInsertMask.size() == qsizetype(n)
            && std::memcmp(d->lastInsertMask.constData(), d->dirty.data(), n) == 0;
        if (!sameAsLast) {
            d->lastInsertMask = QByteArray(d->dirty.data(), qsizetype(n));
            const QByteArray &mask = d->lastInsertMask;
            auto it = d->insertSql.find(mask);
            if (it == d->insertSql.end()) {
            QStringList cols, marks;
            for (size_t i = 0; i < n; ++i)
                if (d->dirty[i]) {
                    cols << d->fields[i].column;
                    marks << QStringLiteral("?");
                }
            const QString sql = cols.isEmpty()
                ? QStringLiteral("INSERT INTO ") + d->quotedTable + QStringLiteral(" DEFAULT VALUES")
                : QStringLiteral("INSERT INTO ") + d->quotedTable + QStringLiteral(" (") + cols.join(QLatin1Char(','))
                    + QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
            it = d->insertSql.insert(mask, sql);
            }
            d->lastInsertSql = it.value();
        }
        // The texts are encoded into one buffer sized first, so that no text moves once bound;
        // the buffer outlives the statement, whose bindings are cleared when it is given back.
        qsizetype room = 0;
        for (size_t i = 0; i < n; ++i)
            if (d->dirty[i] && d->buffer[i].typeId() == QMetaType::QString)
                room += 3 * static_cast<const QString *>(d->buffer[i].constData())->size();
        if (d->insertText.size() < room)
            d->insertText.resize(room);
        char *at = d->insertText.data();
        Stmt st(conn, d->lastInsertSql);
        int b = 1;
        for (size_t i = 0; i < n; ++i) {
            if (!d->dirty[i])
                continue;
            const QVariant &v = d->buffer[i];
            if (v.typeId() == QMetaType::QString && !v.isNull()) {
                char *end = appendEngineText(at, *static_cast<const QString *>(v.constData()));
                sqlite3_bind_text(st.get(), b++, at, int(end - at), SQLITE_STATIC);
                at = end;
            } else {
                st.bind(b++, v);
            }
        }
        st.step();
        const qint64 rowid = sqlite3_last_insert_rowid(conn.db);
        d->lastModified = rowid;
        d->hasLastModified = true;
        if (d->kind == Kind::Keyset) {
            d->keyset.push_back(rowid);
            const int position = int(d->keyset.size()) - 1;
            d->keyMin = position == 0 ? rowid : std::min(d->keyMin, rowid);
            d->keyMax = position == 0 ? rowid : std::max(d->keyMax, rowid);
            if (d->ascending && position > 0 && rowid <= d->keyset[size_t(position - 1)])
                d->ascending = false;
            else if (!d->ascending && d->positionsValid && !d->positions.contains(rowid))
                d->positions.insert(rowid, position);
            if (d->eof && !d->bof)
                d->idx = int(d->keyset.size()); // still after the last row
        }
        m_mode = EditMode::None;
        return;
    }
    const qint64 rowid = d->atEdit[0].i;
    // Only what was changed since edit() is written, and only over the values it had then: a
    // column another seat changed meanwhile refuses the whole update, and one this edit left
    // alone keeps whatever another seat stored.
    QByteArray mask(qsizetype(n), 0);
    std::vector<Cell> after(n);
    bool any = false;
    for (size_t i = 0; i < n; ++i) {
        if (!d->dirty[i])
            continue;
        variantToCell(d->buffer[i], after[i]);
        if (sameCell(after[i], d->atEdit[i + 1]))
            continue;
        mask[qsizetype(i)] = 1;
        any = true;
    }
    if (any && !d->keyFieldsKnown) {
        for (const QString &key : RowKeyColumns(*m_db, d->table)) {
            const int field = fieldIndex(key);
            if (field >= 0 && d->fields[size_t(field)].updatable)
                d->keyFields.push_back(field);
        }
        d->keyFieldsKnown = true;
    }
    // The key columns this update leaves alone are checked too: still the record edit() began on.
    std::vector<int> keyChecks;
    if (any) {
        for (const int k : d->keyFields) {
            if (mask[qsizetype(k)])
                continue;
            if (d->atEdit[size_t(k) + 1].type == NotLoaded)
                d->atEdit[size_t(k) + 1] = currentCell(*d, *m_db, k); // a table page reads columns as used
            keyChecks.push_back(k);
        }
    }
    if (any) {
        auto it = d->updateSql.find(mask);
        if (it == d->updateSql.end()) {
            QStringList sets, checks;
            for (size_t i = 0; i < n; ++i)
                if (mask[qsizetype(i)]) {
                    sets << d->fields[i].column + QStringLiteral(" = ?");
                    checks << d->fields[i].column + QStringLiteral(" IS ? COLLATE BINARY");
                }
            for (const int k : keyChecks)
                checks << d->fields[size_t(k)].column + QStringLiteral(" IS ? COLLATE BINARY");
            it = d->updateSql.insert(mask, QStringLiteral("UPDATE ") + d->quotedTable + QStringLiteral(" SET ")
                                               + sets.join(QLatin1Char(',')) + QStringLiteral(" WHERE _rowid_ = ? AND ")
                                               + checks.join(QStringLiteral(" AND ")));
        }
        {
            Stmt st(conn, it.value());
            int b = 1;
            for (size_t i = 0; i < n; ++i)
                if (mask[qsizetype(i)])
                    st.bind(b++, after[i]);
            st.bindInt(b++, rowid);
            for (size_t i = 0; i < n; ++i)
                if (mask[qsizetype(i)])
                    st.bind(b++, d->atEdit[i + 1]);
            for (const int k : keyChecks)
                st.bind(b++, d->atEdit[size_t(k) + 1]);
            st.step();
        }
        if (sqlite3_changes(conn.db) == 0) {
            Stmt probe(conn, QStringLiteral("SELECT 1 FROM ") + d->quotedTable + QStringLiteral(" WHERE _rowid_ = ?"));
            probe.bindInt(1, rowid);
            if (probe.step())
                throwError(ErrorNumber::ChangedByOtherUser, ChangedByOtherUserText()); // still editing
            markGone(*d);
            m_mode = EditMode::None;
            throwError(ErrorNumber::NoCurrentRecord, NoCurrentText);
        }
    }
    d->lastModified = rowid;
    d->hasLastModified = true;
    m_mode = EditMode::None;
}

void Recordset::deleteRow()
{
    ensureOpen();
    if (d->readOnly)
        throwError(ErrorNumber::ReadOnly, ReadOnlyText);
    const Row &row = currentRow(*d, *m_db);
    m_mode = EditMode::None;
    Stmt st(m_db->connection(), QStringLiteral("DELETE FROM ") + d->quotedTable + QStringLiteral(" WHERE _rowid_ = ?"));
    st.bindInt(1, row[0].i);
    st.step();
    markGone(*d);
}

void Recordset::requery()
{
    ensureOpen();
    m_mode = EditMode::None;
    m_noMatch = false;
    Connection &conn = m_db->connection();
    if (d->kind == Kind::Keyset) {
        d->keyset.clear();
        d->ascending = true;
        d->positionsValid = false;
        d->keyPageValid = false;
        d->leadsIndex.clear();
        Stmt st(conn, d->keysetSql);
        st.bindAll(d->params);
        // Taken out while the keys are read, so that a read started meanwhile (none should
        // be) or a failure leaves the connection's buffer whole or merely empty.
        std::vector<qint64> keys;
        keys.swap(conn.keyBuffer);
        keys.clear();
        while (st.step()) {
            const qint64 rowid = sqlite3_column_int64(st.get(), 0);
            if (keys.empty()) {
                d->keyMin = d->keyMax = rowid;
            } else {
                d->ascending = d->ascending && rowid > keys.back();
                d->keyMin = std::min(d->keyMin, rowid);
                d->keyMax = std::max(d->keyMax, rowid);
            }
            keys.push_back(rowid);
        }
        d->keyset.assign(keys.begin(), keys.end());
        if (keys.capacity() <= KeyBufferKept)
            conn.keyBuffer.swap(keys);
    } else if (d->kind == Kind::Rows) {
        d->rows.clear();
        Stmt st(conn, d->keysetSql);
        st.bindAll(d->params);
        // The fields taken at open, also when the statement comes back from a schema change
        // with more columns (asked after the step: a step may prepare it again).
        const int n = int(d->fields.size());
        while (st.step()) {
            Row row(size_t(n + 1));
            const int have = std::min(n, st.columnCount());
            for (int c = 0; c < have; ++c)
                row[size_t(c + 1)].assign(st.get(), c);
            d->rows.push_back(std::move(row));
        }
        // An expression column takes the kind of its first value.
        for (size_t f = 0; f < d->fields.size(); ++f) {
            FieldDef &def = d->fields[f];
            if (def.typed)
                continue;
            for (const Row &row : d->rows) {
                const int t = row[f + 1].type;
                if (t == SQLITE_NULL)
                    continue;
                def.info.type = t == SQLITE_INTEGER ? FieldType::Long
                              : t == SQLITE_FLOAT   ? FieldType::Double
                              : t == SQLITE_BLOB    ? FieldType::LongBinary
                                                    : FieldType::Text;
                def.info.size = fixedSizeOf(def.info.type);
                break;
            }
        }
    }
    if (d->kind == Kind::Table) {
        try {
            moveFirst();
        } catch (const EngineError &e) {
            if (e.number() != ErrorNumber::NoCurrentRecord)
                throw;
        }
    } else {
        setIndexPos(*d, 0);
    }
}

// ---------------------------------------------------------------------------------------
// Field and Fields

QString Field::name() const { return m_rs->fieldInfo(m_index).name; }
FieldType Field::type() const { return m_rs->fieldInfo(m_index).type; }
int Field::size() const { return m_rs->fieldInfo(m_index).size; }
bool Field::required() const { return m_rs->fieldInfo(m_index).required; }
bool Field::updatable() const { return m_rs->fieldUpdatable(m_index); }
QVariant Field::value() const { return m_rs->fieldValue(m_index); }
void Field::setValue(const QVariant &value) { m_rs->setFieldValue(m_index, value); }

QVariant Field::strictValue() const
{
    QVariant v = value();
    if (v.isNull())
        throwError(ErrorNumber::InvalidUseOfNull, QStringLiteral("无效使用 Null：") + name());
    return v;
}

namespace {
[[noreturn]] void mismatch(const QString &name)
{
    throwError(ErrorNumber::TypeMismatch, QStringLiteral("类型不匹配：") + name);
}
} // namespace

double Field::toDouble() const
{
    double fast;
    if (m_rs->storedNumber(m_index, fast))
        return fast;
    bool ok = false;
    const QVariant v = strictValue();
    const double r = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
    if (!ok)
        mismatch(name());
    return r;
}

qint64 Field::toLongLong() const
{
    const double r = toDouble();
    return qint64(std::nearbyint(r));
}

int Field::toInt() const
{
    const qint64 r = toLongLong();
    if (r < INT_MIN || r > INT_MAX)
        mismatch(name());
    return int(r);
}

bool Field::toBool() const
{
    const QVariant v = strictValue();
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    return toDouble() != 0;
}

QString Field::toString() const
{
    QString fast;
    if (m_rs->storedText(m_index, fast))
        return fast;
    const QVariant v = strictValue();
    if (v.typeId() == QMetaType::QDateTime)
        return dateTimeText(v.toDateTime());
    return v.toString();
}

QDateTime Field::toDateTime() const
{
    const QVariant v = strictValue();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    const QDateTime dt = parseDateTimeText(v.toString());
    if (!dt.isValid())
        mismatch(name());
    return dt;
}

QDate Field::toDate() const
{
    return toDateTime().date();
}

int Fields::count() const { return m_rs->fieldCount(); }
Field Fields::operator[](int index) const { return m_rs->field(index); }
Field Fields::operator[](const QString &name) const { return m_rs->field(name); }
bool Fields::contains(const QString &name) const
{
    m_rs->ensureOpen();
    return m_rs->fieldIndex(name) >= 0;
}

} // namespace qz::dao
