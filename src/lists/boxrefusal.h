// Why a record window's box cannot go into its column, said in the clerk's words: the engine
// only knows "conversion error 3421", which names neither the box nor what it takes.
#pragma once

#include <QString>

class QWidget;

namespace qz::dao { class Recordset; }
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

} // namespace qz::lists
