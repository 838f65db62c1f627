// Why a record window's box cannot go into its column, said in the clerk's words: the engine
// only knows "conversion error 3421", which names neither the box nor what it takes.
#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>

class QWidget;

namespace qz::dao {
class Database;
class Recordset;
}
namespace qz::ui { class RecordBinder; }

namespace qz::lists {

struct BoxRefusal {
    QWidget* box = nullptr; // null: every box fits its column
    QString text;           // e.g. "“姓名”最多50个字符，现有60个。"
};

// The first box, in binding order, that the clerk can type into and whose text its column in
// rs does not take: not a number for a number column, more characters than a text column
// holds. The box is named by the label beside it (its buddy), else by its column.
BoxRefusal FindBoxRefusal(const ui::RecordBinder& binder, dao::Recordset& rs);

// The first of values (column -> what the window is about to write into table), in the table's
// column order, whose text its column does not take by the rules of its texts (ValueForColumn:
// a code with a blank at either end, a control, invisible or invalid character, a name with a
// control or invisible character): "“编号”前后不能有空格。", the box boxOf gives for its column
// (null: named by the column). The texts before it become what is written (a new code
// half-width; one the file already holds where it is looked up as it is). Engine errors throw.
BoxRefusal FindTextRefusal(dao::Database& db, const QString& table, QHash<QString, QVariant>& values,
                           const std::function<QWidget*(const QString& column)>& boxOf);

} // namespace qz::lists
