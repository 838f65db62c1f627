/*
 * Translates between field types and the column types written in the schema, in both directions.
 * Reading a declared type cuts it down to one upper-case word and an optional size, then matches
 * that word against known names and, failing that, against parts of names. Writing gives one fixed
 * spelling per type, followed by the NOT NULL and DEFAULT clauses. Each spelling written must read
 * back as the same field type, so a change on one side needs its match on the other.
 */
#include "fieldinfo.h"

#include "sqltext.h"

namespace qz::dao {

// 0 stands for a type without a fixed width. The 255 for Text is the length taken when none is
// declared.
int fixedSizeOf(FieldType type)
{
    switch (type) {
    case FieldType::Boolean: return 1;
    case FieldType::Byte: return 1;
    case FieldType::Integer: return 2;
    case FieldType::Long: return 4;
    case FieldType::Currency: return 8;
    case FieldType::Single: return 4;
    case FieldType::Double: return 8;
    case FieldType::Date: return 8;
    case FieldType::BigInt: return 8;
    case FieldType::Text: return 255;
    case FieldType::Binary:
    case FieldType::LongBinary:
    case FieldType::Memo: return 0;
    }
    return 0;
}

FieldInfo fieldInfoFromDeclaredType(const QString &declaredType)
{
    FieldInfo info;
    QString t = declaredType.trimmed().toUpper();
    // Stays -1 when there is no parenthesis or no number in it, so the tests for size > 0 below
    // fall back to the type's default.
    int size = -1;
    const int open = t.indexOf(QLatin1Char('('));
    if (open >= 0) {
        const int close = t.indexOf(QLatin1Char(')'), open);
        bool ok = false;
        // Only the number before a comma counts. "TEXT(20) COLLATE NOCASE" gives 20 and leaves
        // "TEXT"; "NUMERIC(10,2)" gives 10 and leaves "NUMERIC".
        const int n = t.mid(open + 1, close - open - 1).section(QLatin1Char(','), 0, 0).trimmed().toInt(&ok);
        if (ok)
            size = n;
        t = t.left(open).trimmed();
    }
    // Only the leading word names the type; a COLLATE or other clause may follow in texts
    // that come from outside the engine.
    t = t.section(QLatin1Char(' '), 0, 0);

    if (t.isEmpty()) {
        info.type = FieldType::Text;
        info.size = 0;
        return info;
    }
    if (t == QLatin1String("TEXT") || t == QLatin1String("VARCHAR") || t == QLatin1String("CHAR")
        || t == QLatin1String("NVARCHAR") || t == QLatin1String("NCHAR")) {
        info.type = FieldType::Text;
        // A declared size of 0 is treated like none and becomes 255.
        info.size = size > 0 ? size : 255;
        return info;
    }
    // Whole names are tested before the searches for a part at the end: "BIGINT" and "SMALLINT"
    // contain "INT" and would otherwise come out as Long. "MEDIUMINT" does reach that search and
    // becomes Long, while a word that matches nothing, such as "DECIMAL", becomes Double.
    if (t == QLatin1String("LONGTEXT") || t == QLatin1String("MEMO") || t == QLatin1String("CLOB"))
        info.type = FieldType::Memo;
    else if (t == QLatin1String("INTEGER") || t == QLatin1String("INT") || t == QLatin1String("LONG"))
        info.type = FieldType::Long;
    else if (t == QLatin1String("SMALLINT") || t == QLatin1String("SHORT"))
        info.type = FieldType::Integer;
    else if (t == QLatin1String("TINYINT") || t == QLatin1String("BYTE"))
        info.type = FieldType::Byte;
    else if (t == QLatin1String("BIGINT"))
        info.type = FieldType::BigInt;
    else if (t == QLatin1String("DOUBLE") || t == QLatin1String("REAL") || t == QLatin1String("NUMERIC"))
        info.type = FieldType::Double;
    else if (t == QLatin1String("FLOAT"))
        info.type = FieldType::Single;
    else if (t == QLatin1String("CURRENCY") || t == QLatin1String("MONEY"))
        info.type = FieldType::Currency;
    else if (t == QLatin1String("DATETIME") || t == QLatin1String("DATE"))
        info.type = FieldType::Date;
    else if (t == QLatin1String("BOOLEAN") || t == QLatin1String("BIT") || t == QLatin1String("YESNO"))
        info.type = FieldType::Boolean;
    else if (t == QLatin1String("BLOB") || t == QLatin1String("LONGBINARY"))
        info.type = FieldType::LongBinary;
    else if (t == QLatin1String("BINARY"))
        info.type = FieldType::Binary;
    else if (t.contains(QLatin1String("INT")))
        info.type = FieldType::Long;
    else if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("TEXT")))
        info.type = FieldType::Text;
    else
        info.type = FieldType::Double;
    // Of the types that get here only Binary keeps its declared size: "BINARY(16)" gives 16, but
    // "DOUBLE(10)" gives 8.
    info.size = (info.type == FieldType::Binary && size > 0) ? size : fixedSizeOf(info.type);
    return info;
}

QString FieldInfo::declaredType() const
{
    QString t;
    switch (type) {
    case FieldType::Text:
        // A size of 255 is left out because a plain TEXT reads back as 255; a size of 0 is written
        // the same way, and so comes back as 255 too.
        t = size > 0 && size != 255 ? QStringLiteral("TEXT(%1) COLLATE NOCASE").arg(size)
                                    : QStringLiteral("TEXT COLLATE NOCASE");
        break;
    case FieldType::Memo: t = QStringLiteral("LONGTEXT COLLATE NOCASE"); break;
    case FieldType::Long: t = QStringLiteral("INTEGER"); break;
    case FieldType::Integer: t = QStringLiteral("SMALLINT"); break;
    case FieldType::Byte: t = QStringLiteral("TINYINT"); break;
    case FieldType::BigInt: t = QStringLiteral("BIGINT"); break;
    case FieldType::Double: t = QStringLiteral("DOUBLE"); break;
    case FieldType::Single: t = QStringLiteral("FLOAT"); break;
    case FieldType::Currency: t = QStringLiteral("CURRENCY"); break;
    case FieldType::Date: t = QStringLiteral("DATETIME"); break;
    case FieldType::Boolean: t = QStringLiteral("BOOLEAN"); break;
    case FieldType::Binary: t = QStringLiteral("BINARY"); break;
    case FieldType::LongBinary: t = QStringLiteral("BLOB"); break;
    }
    if (required)
        t += QStringLiteral(" NOT NULL");
    // An empty but non-null text is still a default and gets its clause; only a Null leaves it
    // out.
    if (!defaultValue.isNull())
        t += QStringLiteral(" DEFAULT ") + sqlLiteral(defaultValue);
    return t;
}

} // namespace qz::dao
