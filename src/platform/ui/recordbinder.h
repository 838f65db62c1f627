// Binds the boxes of a record window to the columns of the recordset its data control (`Dta`)
// holds: each move of the control shows the current row in the boxes, and a save reads them
// back as values typed for their columns. Use one per record window; bind every box once.
//
// Boxes: QLineEdit, QLabel (shown only), QDateEdit (a Null date shows blank), QPlainTextEdit,
// QCheckBox, QComboBox (its text). The binder owns no recordset. It keeps the row it showed
// last and what each box showed of it: an edit writes only the boxes the user changed, judged
// against that row (not the row as it reads when 修改 is pressed), and leaves every other
// column (a quantity or amount a rule keeps) as the data file holds it.
#pragma once

#include "platform/dao/recordset.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class QWidget;

namespace qz::ui {

class DataControl;

class RecordBinder : public QObject {
    Q_OBJECT

public:
    // Shows the current row whenever dta repositions.
    explicit RecordBinder(DataControl* dta, QObject* parent = nullptr);

    // shownOnly: the box shows its column but never writes it (a label, a column the window
    // writes itself).
    void bind(QWidget* box, const QString& field, bool shownOnly = false);
    QString fieldOf(const QWidget* box) const;
    QWidget* boxOf(const QString& field) const;
    QList<QWidget*> boxes() const;

    // The current row into the boxes; every box empty when there is none. A column the
    // recordset lacks leaves its box empty.
    void show();
    void clear();

    // What a box holds, typed for its column: a number for a number column (empty: Null; a
    // text that is no number: the engine's conversion error 3421), a date for a date column,
    // text otherwise.
    QVariant value(const QWidget* box) const;
    // Every writable box by its column.
    QHash<QString, QVariant> values() const;
    // The writable boxes whose content differs from what show() or clear() put there.
    QHash<QString, QVariant> changedValues() const;
    bool changed(const QWidget* box) const;
    // Writes into rs, which must be in addNew() (every writable box) or edit() (the boxes
    // changed since the row was shown).
    void write(dao::Recordset& rs) const;

    // The row show() put into the boxes, every writable column as stored then; no table when
    // none was shown. An edit of it starts from this row (Recordset::edit(const RowAtEdit&)).
    const dao::RowAtEdit& shownRow() const { return m_shownRow; }
    // Whether the boxes show a row (not cleared, not a row gone when it was read).
    bool showsRow() const { return !m_shownValues.isEmpty(); }
    // A column of that row as the recordset types it; Null when none was shown. A window that
    // fills boxes of its own (prices in its pattern) takes them from here, so that they show
    // the very row an edit starts from.
    QVariant shownValue(const QString& field) const;
    // Puts text into the box of field as if typed there: a text the window writes otherwise
    // than the clerk typed it, shown as it is written.
    void retype(const QString& field, const QString& text);
    // A box the window rewrote after show() (a bound box in the window's own pattern): its
    // text now is what it showed, so that it counts as changed only when the user changes it.
    void noteShown(QWidget* box);

    // The blank of a date box: the earliest date it takes, shown as nothing.
    static QDate nullDate();

private:
    struct Binding {
        QPointer<QWidget> box;
        QString field;
        bool shownOnly = false;
        QString shown; // the box's content as show() or clear() left it
    };
    static QString contentOf(const QWidget* box);
    void noteShown();
    const Binding* find(const QWidget* box) const;
    dao::Recordset* recordset() const;

    QPointer<DataControl> m_dta;
    QList<Binding> m_bindings;
    dao::RowAtEdit m_shownRow;
    QHash<QString, QVariant> m_shownValues; // by the recordset's field name
};

} // namespace qz::ui
