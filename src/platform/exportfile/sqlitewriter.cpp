// The Access kinds: one plain SQLite database (no key) holding one table named
// after the file, with these declared types: 文本型 VARCHAR(length), 整数型
// SMALLINT, 长整型 INTEGER, 单精度型 REAL, 双精度型 DOUBLE, 货贝型 DECIMAL(19,4),
// 是否型 BOOLEAN (1 or 0), 日期时间型 DATETIME (text "YYYY-MM-DD HH:MM:SS", the
// form the program's own data file keeps). All rows go in one transaction; the
// file is a fresh hidden one, so it needs no journal.

#include "tablewriter.h"

#include <sqlite3.h>

#include <QFile>

namespace qz::exportfile {

namespace {

// Doubling inner quotes lets a field or table name hold any punctuation or SQL keyword: a"b
// becomes "a""b".
QString Quoted(const QString &identifier)
{
    QString q = identifier;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// SQLite derives only a column affinity from these names and doesn't enforce the length or scale.
// DATETIME gets numeric affinity, yet a value such as 2024-01-31 08:00:00 stays text because it
// doesn't read as a number.
QString DeclaredType(const ExportField &f)
{
    switch (f.type) {
    case FieldType::Text: return QStringLiteral("VARCHAR(%1)").arg(f.length);
    case FieldType::Integer: return QStringLiteral("SMALLINT");
    case FieldType::Long: return QStringLiteral("INTEGER");
    case FieldType::Single: return QStringLiteral("REAL");
    case FieldType::Double: return QStringLiteral("DOUBLE");
    case FieldType::Currency: return QStringLiteral("DECIMAL(19,4)");
    case FieldType::Boolean: return QStringLiteral("BOOLEAN");
    case FieldType::DateTime: return QStringLiteral("DATETIME");
    }
    // The switch has no default; this is reached only by a value outside the listed types.
    return QStringLiteral("TEXT");
}

class SqliteWriter final : public TableWriter
{
public:
    // Harmless after finish() or an earlier abandon(), since both leave the handles null.
    ~SqliteWriter() override { abandon(); }

    void open(const QString &path, const QString &tableName, const QList<ExportField> &fields) override
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr)
            != SQLITE_OK)
            fail();
        exec("PRAGMA journal_mode=OFF");
        exec("PRAGMA synchronous=OFF");
        QStringList columns;
        QStringList marks;
        // Fields a (Long) and b (Text, 20) in table t give CREATE TABLE "t" ("a" INTEGER, "b"
        // VARCHAR(20)) and INSERT INTO "t" VALUES (?,?).
        for (const ExportField &f : fields) {
            columns << Quoted(f.name) + u' ' + DeclaredType(f);
            marks << QStringLiteral("?");
        }
        const QString table = Quoted(tableName);
        exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(table, columns.join(QStringLiteral(", "))).toUtf8());
        exec("BEGIN");
        // Prepared once for all rows, and only after CREATE TABLE, because SQLite looks up the
        // table while compiling.
        const QByteArray insert = QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(table, marks.join(u',')).toUtf8();
        if (sqlite3_prepare_v2(m_db, insert.constData(), int(insert.size()), &m_insert, nullptr) != SQLITE_OK)
            fail();
    }

    void writeRow(const QList<CellValue> &values, qint64) override
    {
        for (int k = 0; k < values.size(); ++k) {
            const CellValue &v = values.at(k);
            // SQLite numbers parameters from 1.
            const int at = k + 1;
            switch (v.kind) {
            // Needed even for Null: sqlite3_reset keeps old bindings, so the previous row's value
            // would otherwise be stored again.
            case CellValue::Kind::Null: sqlite3_bind_null(m_insert, at); break;
            case CellValue::Kind::Text: {
                const QByteArray utf8 = v.text.toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, which are gone before sqlite3_step
                // runs.
                sqlite3_bind_text(m_insert, at, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
                break;
            }
            case CellValue::Kind::Integer: sqlite3_bind_int64(m_insert, at, v.integer); break;
            case CellValue::Kind::Number: sqlite3_bind_double(m_insert, at, v.number); break;
            case CellValue::Kind::Boolean: sqlite3_bind_int(m_insert, at, v.boolean ? 1 : 0); break;
            case CellValue::Kind::DateTime: {
                // Fractions of a second are dropped: 08:05:09.750 is stored as 08:05:09.
                const QByteArray text = (v.date.toString(u"yyyy-MM-dd") + u' ' + v.time.toString(u"HH:mm:ss")).toLatin1();
                sqlite3_bind_text(m_insert, at, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                break;
            }
            }
        }
        // An INSERT returns no rows, so SQLITE_DONE is its one successful result.
        if (sqlite3_step(m_insert) != SQLITE_DONE)
            fail();
        sqlite3_reset(m_insert);
    }

    void finish() override
    {
        // The statement goes first: sqlite3_close refuses with SQLITE_BUSY while one is still
        // open. If COMMIT fails, m_db stays set for abandon() to close.
        sqlite3_finalize(m_insert);
        m_insert = nullptr;
        exec("COMMIT");
        const int rc = sqlite3_close(m_db);
        m_db = nullptr;
        if (rc != SQLITE_OK)
            throw ExportFailure{QStringLiteral("不能写入数据库文件：%1").arg(QString::fromUtf8(sqlite3_errstr(rc)))};
    }

    void abandon() override
    {
        if (m_insert)
            sqlite3_finalize(m_insert);
        m_insert = nullptr;
        if (m_db)
            sqlite3_close(m_db); // the open transaction goes with the file
        m_db = nullptr;
    }

private:
    void exec(const QByteArray &sql)
    {
        if (sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            fail();
    }

    // Releases nothing itself; abandon() does. The message is copied out of the connection while
    // it is still open, and a null handle means SQLite couldn't allocate one.
    [[noreturn]] void fail()
    {
        const QString text = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
        throw ExportFailure{QStringLiteral("不能写入数据库文件：%1").arg(text)};
    }

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_insert = nullptr;
};

} // namespace

std::unique_ptr<TableWriter> MakeSqliteWriter()
{
    return std::make_unique<SqliteWriter>();
}

} // namespace qz::exportfile
