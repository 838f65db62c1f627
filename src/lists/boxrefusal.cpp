#include "lists/boxrefusal.h"

#include "data/columnvalue.h"
#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/field.h"
#include "platform/dao/recordset.h"
#include "platform/ui/recordbinder.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace qz::lists {

namespace {

// Only what a clerk types can be wrong: labels and read-only boxes show what the file holds.
bool typedInto(const QWidget* box)
{
    if (!box->isEnabled())
        return false;
    if (auto* e = qobject_cast<const QLineEdit*>(box))
        return !e->isReadOnly();
    if (auto* c = qobject_cast<const QComboBox*>(box))
        return c->isEditable();
    if (auto* p = qobject_cast<const QPlainTextEdit*>(box))
        return !p->isReadOnly();
    return false;
}

QString textOf(const QWidget* box)
{
    if (auto* e = qobject_cast<const QLineEdit*>(box))
        return e->text();
    if (auto* c = qobject_cast<const QComboBox*>(box))
        return c->currentText();
    if (auto* p = qobject_cast<const QPlainTextEdit*>(box))
        return p->toPlainText();
    return {};
}

QString nameOf(QWidget* box, const QString& column)
{
    if (!box)
        return column;
    for (const QLabel* label : box->window()->findChildren<QLabel*>())
        if (label->buddy() == box) {
            QString name = label->text();
            name.remove(QLatin1Char(' ')).remove(QLatin1Char(':')).remove(QChar(0xFF1A)); // "："
            if (!name.isEmpty())
                return name;
        }
    return column;
}

} // namespace

BoxRefusal FindBoxRefusal(const ui::RecordBinder& binder, dao::Recordset& rs)
{
    for (QWidget* box : binder.boxes()) {
        if (!box || !typedInto(box))
            continue;
        const QString column = binder.fieldOf(box);
        if (rs.fieldIndex(column) < 0)
            continue;
        QVariant value;
        try {
            value = binder.value(box);
        } catch (const dao::EngineError&) {
            // The binder refuses the text of a number or date column that reads as neither.
            const QString text = rs.field(column).type() == dao::FieldType::Date
                                     ? QStringLiteral("“%1”只能填日期（如2024-05-02），“%2”不是日期。")
                                     : QStringLiteral("“%1”只能填数字，“%2”不是数字。");
            return {box, text.arg(nameOf(box, column), textOf(box).trimmed())};
        }
        const int size = rs.field(column).size();
        if (rs.field(column).type() == dao::FieldType::Text && size > 0 && value.toString().size() > size)
            return {box, QStringLiteral("“%1”最多%2个字符，现有%3个。").arg(nameOf(box, column)).arg(size).arg(value.toString().size())};
    }
    return {};
}

BoxRefusal FindTextRefusal(dao::Database& db, const QString& table, QHash<QString, QVariant>& values,
                           const std::function<QWidget*(const QString& column)>& boxOf)
{
    // A text the file already holds where it is looked up is written as it is, as at the store.
    data::ValueDoor door;
    door.storedAlready = data::StoredTextLookup(db, table);
    for (dao::FieldInfo column : db.columns(table)) {
        const auto value = values.find(column.name);
        if (value == values.end() || (column.type != dao::FieldType::Text && column.type != dao::FieldType::Memo))
            continue;
        column.size = 0; // the size has its own words (FindBoxRefusal)
        QString why;
        if (const std::optional<QVariant> written = data::ValueForColumn(*value, column, &why, door)) {
            if (value->typeId() == QMetaType::QString)
                *value = *written;
            continue;
        }
        QWidget* box = boxOf ? boxOf(column.name) : nullptr;
        return {box, QStringLiteral("“%1”%2。").arg(nameOf(box, column.name), why)};
    }
    return {};
}

} // namespace qz::lists
