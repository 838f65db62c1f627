/*
 * Carries the current row of a recordset into widgets and back, and tells edited widgets from
 * untouched ones by comparing snapshots. A reposition runs show(), which reads the row once into
 * m_shownRow and m_shownValues, fills the boxes and ends in noteShown(), where each box's content
 * becomes its baseline. changedValues() and write() compare contentOf() with that baseline, and
 * value() types the content by its column. Boxes are held weakly, so a destroyed widget leaves a
 * null entry that these loops pass over.
 */
#include "platform/ui/recordbinder.h"

#include "platform/dao/engineerror.h"
#include "platform/dao/recordset.h"
#include "platform/ui/datacontrol.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>

namespace qz::ui {

namespace {

// A widget of another kind reads as empty and setTextOf() ignores it, so such a box never counts
// as changed.
QString textOf(const QWidget* box)
{
    if (auto* e = qobject_cast<const QLineEdit*>(box))
        return e->text();
    if (auto* l = qobject_cast<const QLabel*>(box))
        return l->text();
    if (auto* p = qobject_cast<const QPlainTextEdit*>(box))
        return p->toPlainText();
    if (auto* c = qobject_cast<const QComboBox*>(box))
        return c->currentText();
    return {};
}

void setTextOf(QWidget* box, const QString& text)
{
    if (auto* e = qobject_cast<QLineEdit*>(box)) {
        e->setText(text);
        e->setCursorPosition(0);
    } else if (auto* l = qobject_cast<QLabel*>(box)) {
        l->setText(text);
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(box)) {
        p->setPlainText(text);
    } else if (auto* c = qobject_cast<QComboBox*>(box)) {
        // A fixed list can show only its own entries: findText() gives -1 for a text it lacks,
        // which leaves nothing selected and the box reading as empty.
        if (c->isEditable())
            c->setEditText(text);
        else
            c->setCurrentIndex(c->findText(text));
    }
}

QString shownText(const QVariant& v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen digits hide binary noise: 0.1 + 0.2 shows as 0.3. The text is
        // locale-independent, as value() needs when it parses it again.
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QDateTime: {
        // A time of midnight counts as no time: 2024-03-05 00:00:00 shows as 2024-03-05.
        const QDateTime dt = v.toDateTime();
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    default:
        return v.toString();
    }
}

[[noreturn]] void conversionError()
{
    throw dao::EngineError(dao::ErrorNumber::ConversionError,
                           QStringLiteral("由于数据类型不同或转换错误，导致更新数据失败!"));
}

} // namespace

RecordBinder::RecordBinder(DataControl* dta, QObject* parent)
    : QObject(parent)
    , m_dta(dta)
{
    if (dta)
        connect(dta, &DataControl::reposition, this, &RecordBinder::show);
}

QDate RecordBinder::nullDate()
{
    return QDate(1753, 1, 1);
}

// Only registers the box and does not fill it. Its baseline starts empty, so show() or clear()
// must run after binding before changed() means anything.
void RecordBinder::bind(QWidget* box, const QString& field, bool shownOnly)
{
    // A date edit cannot hold a null date, so its minimum stands for Null. Qt shows the special
    // text at the minimum, and only if that text is not empty, hence the single space.
    if (auto* d = qobject_cast<QDateEdit*>(box)) {
        d->setMinimumDate(nullDate());
        d->setSpecialValueText(QStringLiteral(" "));
    }
    if (qobject_cast<QLabel*>(box))
        shownOnly = true;
    m_bindings.append({box, field, shownOnly, QString()});
}

const RecordBinder::Binding* RecordBinder::find(const QWidget* box) const
{
    for (const Binding& b : m_bindings)
        if (b.box == box)
            return &b;
    return nullptr;
}

QString RecordBinder::fieldOf(const QWidget* box) const
{
    const Binding* b = find(box);
    return b ? b->field : QString();
}

QWidget* RecordBinder::boxOf(const QString& field) const
{
    for (const Binding& b : m_bindings)
        if (b.field == field)
            return b.box;
    return nullptr;
}

QList<QWidget*> RecordBinder::boxes() const
{
    QList<QWidget*> list;
    for (const Binding& b : m_bindings)
        if (b.box)
            list << b.box;
    return list;
}

dao::Recordset* RecordBinder::recordset() const
{
    return m_dta ? m_dta->recordset() : nullptr;
}

// The form used for comparing, not for storing: an ISO date, 1 or 0 for a check box, else the
// text.
QString RecordBinder::contentOf(const QWidget* box)
{
    if (auto* d = qobject_cast<const QDateEdit*>(box))
        return d->date().toString(Qt::ISODate);
    if (auto* c = qobject_cast<const QCheckBox*>(box))
        return c->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    return textOf(box);
}

void RecordBinder::noteShown()
{
    for (Binding& b : m_bindings)
        if (b.box)
            b.shown = contentOf(b.box);
}

// Compares content, not keystrokes: 12 typed over to 13 and back to 12 is unchanged. Unlike
// changedValues(), it also answers for boxes that are shown only.
bool RecordBinder::changed(const QWidget* box) const
{
    const Binding* b = find(box);
    return b && b->box && contentOf(b->box) != b->shown;
}

// Leaves the baseline alone, so a text that differs from it counts as a change and gets written.
// Date edits and check boxes are not touched.
void RecordBinder::retype(const QString& field, const QString& text)
{
    if (QWidget* box = boxOf(field))
        setTextOf(box, text);
}

void RecordBinder::noteShown(QWidget* box)
{
    for (Binding& b : m_bindings)
        if (b.box == box)
            b.shown = contentOf(box);
}

QVariant RecordBinder::shownValue(const QString& field) const
{
    // The exact name is a quick hash lookup; the scan after it lets a binding spell the column in
    // another case.
    if (const auto exact = m_shownValues.constFind(field); exact != m_shownValues.cend())
        return exact.value();
    for (auto it = m_shownValues.cbegin(); it != m_shownValues.cend(); ++it)
        if (it.key().compare(field, Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}

void RecordBinder::clear()
{
    m_shownRow = {};
    m_shownValues.clear();
    for (const Binding& b : m_bindings) {
        if (!b.box)
            continue;
        if (auto* d = qobject_cast<QDateEdit*>(b.box.data()))
            d->setDate(nullDate());
        else if (auto* c = qobject_cast<QCheckBox*>(b.box.data()))
            c->setChecked(false);
        else
            setTextOf(b.box, QString());
    }
    // Taken after the blanks are set, so a cleared window reports no changes until something is
    // entered.
    noteShown();
}

void RecordBinder::show()
{
    dao::Recordset* rs = recordset();
    bool row = false;
    try {
        row = rs && rs->isOpen() && !rs->bof() && !rs->eof();
    } catch (const dao::EngineError&) {
        row = false; // a closed recordset shows as no row
    }
    if (!row) {
        clear();
        return;
    }
    // The row is read once: the boxes show exactly the values an edit of it starts from.
    m_shownRow = {};
    m_shownValues.clear();
    try {
        // Record and field values are read in one try block, so a failure at any column drops both
        // and showsRow() turns false.
        m_shownRow = rs->currentRecord();
        for (int i = 0; i < rs->fieldCount(); ++i) {
            const dao::Field f = rs->field(i);
            m_shownValues.insert(f.name(), f.value());
        }
    } catch (const dao::EngineError&) {
        // A row gone meanwhile shows empty and gives no row to edit from.
        m_shownRow = {};
        m_shownValues.clear();
    }
    for (const Binding& b : m_bindings) {
        if (!b.box)
            continue;
        const QVariant v = shownValue(b.field); // a column the recordset lacks shows empty
        if (auto* d = qobject_cast<QDateEdit*>(b.box.data())) {
            const QDate date = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
            d->setDate(date.isValid() ? date : nullDate());
        } else if (auto* c = qobject_cast<QCheckBox*>(b.box.data())) {
            c->setChecked(!v.isNull() && v.toBool());
        } else {
            setTextOf(b.box, shownText(v));
        }
    }
    // Must come last. Setting a box can emit its change signals, and a slot that asks changed()
    // during the fill still compares with the former baseline.
    noteShown();
}

// Date edits and check boxes give their own type; for the others the column type in the binder's
// recordset decides how the text is parsed.
QVariant RecordBinder::value(const QWidget* box) const
{
    const Binding* b = find(box);
    if (!b || !b->box)
        return {};
    // An empty QVariant of type QDate, so the blank date goes back as Null and not as 1753-01-01.
    if (auto* d = qobject_cast<const QDateEdit*>(box))
        return d->date() == nullDate() ? QVariant(QMetaType(QMetaType::QDate)) : QVariant(d->date());
    if (auto* c = qobject_cast<const QCheckBox*>(box))
        return c->isChecked();

    dao::FieldType type = dao::FieldType::Text;
    if (dao::Recordset* rs = recordset()) {
        try {
            if (rs->isOpen() && rs->fieldIndex(b->field) >= 0)
                type = rs->field(b->field).type();
        } catch (const dao::EngineError&) {
            type = dao::FieldType::Text; // no recordset to tell: the text as it stands
        }
    }
    // Trimmed for parsing only: " 12 " is the number 12, while a text column gets its spaces back
    // unchanged from the last return.
    const QString text = textOf(box).trimmed();
    if (dao::IsNumberType(type)) {
        if (text.isEmpty())
            return QVariant(QMetaType(QMetaType::Double));
        bool ok = false;
        const double number = QLocale::c().toDouble(text, &ok);
        if (!ok)
            conversionError();
        return number;
    }
    if (type == dao::FieldType::Date) {
        if (text.isEmpty())
            return QVariant(QMetaType(QMetaType::QDate));
        QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid())
            conversionError();
        return date;
    }
    // The first word is the one shownText() writes for true; other text, an empty box included, is
    // false.
    if (type == dao::FieldType::Boolean)
        return text == QStringLiteral("是") || text == QLatin1String("1") || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    return textOf(box);
}

// One text that cannot be converted throws out of the whole call. If two writable boxes share a
// column, the one bound later wins.
QHash<QString, QVariant> RecordBinder::values() const
{
    QHash<QString, QVariant> all;
    for (const Binding& b : m_bindings)
        if (b.box && !b.shownOnly)
            all.insert(b.field, value(b.box));
    return all;
}

QHash<QString, QVariant> RecordBinder::changedValues() const
{
    QHash<QString, QVariant> all;
    for (const Binding& b : m_bindings)
        if (b.box && !b.shownOnly && contentOf(b.box) != b.shown)
            all.insert(b.field, value(b.box));
    return all;
}

// A new row has no earlier content, so each writable box is written. In an edit an untouched box
// is skipped, which also keeps stored digits beyond the fifteen shown. Saving the row is left to
// the caller.
void RecordBinder::write(dao::Recordset& rs) const
{
    const bool adding = rs.editMode() == dao::EditMode::AddNew;
    for (const Binding& b : m_bindings)
        if (b.box && !b.shownOnly && (adding || contentOf(b.box) != b.shown))
            rs.field(b.field).setValue(value(b.box));
}

} // namespace qz::ui
