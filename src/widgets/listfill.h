// Shared fillers of lists and combo boxes: any open recordset into the columns and rows of a
// list view, and code—name items of store rooms, partners, units and operators into combos.
// The "list view" is a QTreeWidget used as a flat report list (root items only).
#pragma once

#include <QChar>
#include <QList>
#include <QString>

class QComboBox;
class QTreeWidget;

namespace qz::dao { class Recordset; }

namespace qz::widgets {

// One flag per field position of the recordset being listed; true = the field gets no column.
// The list viewer, its column chooser, the data tree view and the pickers size and edit it
// right before they fill; a position outside it counts as shown. Owned here, one for all.
QList<bool>& HiddenColumns();

// The separator of a code—name item (U+2014).
inline constexpr QChar CodeNameSeparator = QChar(0x2014);

// A value as text with no display rule, as the first column of a list shows it (a date
// without its time when that is midnight).
QString PlainText(const QVariant& value);

// Clears the list (columns and items), then one column per shown field and one item per row,
// with the display rules of the windows (Null "", 性别 女/男, PWD 隐藏, yes/no 是/否, numbers
// "0.00##"; the first shown field as plain text). Over 5000 rows it asks whether to go on;
// it stops after 10001 rows with an alert. False when the recordset has no rows.
bool FillListView(dao::Recordset& rs, QTreeWidget* list);

// Appends one item "编号—名称" per row of the recordset (or of the shared store rooms);
// the combo is not cleared first.
void FillStoreRoomCombo(QComboBox* combo);
void FillCodeNameCombo(QComboBox* combo, dao::Recordset& rs);

// Appends the non-Null values of one field (the first when field is empty) of the recordset,
// or of source (a table name or a SELECT) opened on the shared database when source is given.
void FillFieldCombo(QComboBox* combo, const QString& source, dao::Recordset* rs, const QString& field);

// Turns the selected code—name item back into its code (part 0) or its name (any other part),
// as the combo's text. Nothing happens when no item is selected.
void SplitCodeName(QComboBox* combo, int part);

} // namespace qz::widgets
