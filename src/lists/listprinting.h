// The one front through which lists without a print layout of their own are printed,
// previewed and exported: a record of a master-data or the stock window, a document's line
// grid (print format 0), a list view, the list viewer's selected rows and the reports' summary
// tables. All printing goes through the list report (TheListReport()); an error stops the
// routine and is shown by ShowError(0).
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTreeWidget;

namespace qz::dao { class Recordset; }
namespace qz::ui { class FlexGrid; }

namespace qz::lists {

class ListRows;

// The header fields of the next document or report printout: the names in print order, the
// values by name (a name may have none). The document windows and the reports fill them right
// before PrintGridList or PrintCollectionList.
QStringList& PrintFieldNames();
QHash<QString, QString>& PrintFieldValues();

// The current record of rs, field by field, as a name/value table (kind 5). Nothing happens
// when rs has no current record. No header fields.
void PrintRecordsetList(bool preview, dao::Recordset& rs, const QString& title);

// A document's line grid under the header fields of PrintFieldNames/PrintFieldValues. number,
// date, note and flag are the callers' and not printed. A cell of a column headed exactly
// "进价", "售价", "入库价" or "出库价" gets "元" after it, or stays empty when it reads 0.
void PrintGridList(const QString& number, const QString& date, const QString& note, bool preview,
                   ui::FlexGrid& grid, const QString& title, int flag = 0);

// A list view's shown columns and rows. No header fields. rows: which rows of what the list
// shows, as the print is known by (ListPrintKey); empty: the list is known by its title.
void PrintListViewList(bool preview, QTreeWidget* list, const QString& title, const QString& rows = {});

// A prepared list: one name per column, the cells row after row; kind 0 prints as 1. With
// headerFields the fields of PrintFieldNames/PrintFieldValues head it (the reports), without
// it none (the list viewer's selected rows). rows as PrintListViewList's.
void PrintCollectionList(bool preview, const QStringList& names, const QStringList& values, const QString& title,
                         int kind, bool headerFields = true, const QString& rows = {});
// The same for a prepared list too long to hold as cells (the stock table of every room): the
// rows are read a page at a time while the pages are laid out. Header fields as above.
void PrintCollectionRows(bool preview, const QStringList& names, std::shared_ptr<ListRows> rows, const QString& title,
                         int kind);

// The list's columns and rows to the export window, with fileName (the list's title) and the
// program's folder as the place to save. Does nothing until an exporter is set. Errors pass
// to the caller.
void ExportListView(QTreeWidget* list, const QString& fileName);

// The export window's entry (DataOutWhithListView): the list, the folder to save in, the file
// name; false when it refused. Setting it also lets the list menu's 输出 and the list viewer's
// 导出 export (MenuHooks().exportListView); an empty function takes that back.
using ListExporter = std::function<bool(QTreeWidget* list, const QString& savePath, const QString& fileName)>;
void SetListExporter(ListExporter exporter);
bool HasListExporter();

// Connects the list menu, the list viewer and the record windows to these routines. Called
// once at start-up.
void RegisterListPrinting();

} // namespace qz::lists
