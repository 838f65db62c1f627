#pragma once

// What a column is: its field type (numbered as the windows and exports expect), its size
// and whether it may be Null; plus the description of an index. Also the mapping between
// these and the declared column types the schema writes.

#include <QString>
#include <QStringList>
#include <QVariant>

namespace qz::dao {

enum class FieldType {
    Boolean = 1,
    Byte = 2,
    Integer = 3,     // 16-bit whole number
    Long = 4,        // 32-bit whole number
    Currency = 5,
    Single = 6,
    Double = 7,
    Date = 8,
    Binary = 9,
    Text = 10,
    LongBinary = 11,
    Memo = 12,
    BigInt = 16,
};

// A whole or fractional number of any width (not Boolean, not Date).
constexpr bool IsNumberType(FieldType type)
{
    switch (type) {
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

struct FieldInfo
{
    QString name;
    FieldType type = FieldType::Text;
    int size = 0;          // characters for Text; the byte width of the type otherwise
    bool required = false; // NOT NULL
    QVariant defaultValue; // a literal default (number or text); Null when there is none

    // The declared column type written for this field, e.g. "TEXT(20) COLLATE NOCASE".
    QString declaredType() const;
};

struct IndexInfo
{
    QString name;     // the name windows seek by: "编号" for the engine index "药品名录.编号"
    QString sqlName;  // the engine's name of the index
    bool unique = false;
    QStringList columns;
};

// Field type and size of a declared type as the engine reports it ("TEXT(20)", "DOUBLE").
// An empty declared type (an expression) gives Text with size 0.
FieldInfo fieldInfoFromDeclaredType(const QString &declaredType);

// The width DAO reports for the non-text types (Long 4, Double 8 …).
int fixedSizeOf(FieldType type);

} // namespace qz::dao
