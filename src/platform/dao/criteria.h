#pragma once

// A typed find condition for Recordset::findFirst() and its kin: the column, how to
// compare and the value, never a text to be parsed. Several criteria are ANDed.
// Texts compare like the engine's NOCASE (ASCII letters without regard to case); the
// value is matched literally, so ', *, ?, #, [ and % mean themselves.

#include <QList>
#include <QString>
#include <QVariant>

namespace qz::dao {

enum class CompareOp {
    Equal,        // with a Null value: the field is Null
    NotEqual,     // with a Null value: the field is not Null
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    BeginsWith,   // text that starts with the value
    Contains,     // text that contains the value
};

struct Criterion
{
    QString field;
    CompareOp op = CompareOp::Equal;
    QVariant value;
};

using Criteria = QList<Criterion>;

} // namespace qz::dao
