// The export front: turns what is on the screen (a list, or the line grid of the active document
// window) into named columns and whole rows, and opens an export window `DataOut` on them.
// Each export window keeps its own set (ExportState), so a second export started while a list's
// window is still open does not change what the first one writes.
//
// Use: make a DataToOut, set Lvw (for a list) and strErrmsg, call DataOutWhithListView or
// DataToOutRows; the grid menu's 导出本单明细表 is mnuDataOut_Click.
#pragma once

#include "exchange/DataOut.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class QTreeWidget;

namespace qz::ui { class FlexGrid; }

namespace qz::exchange {

// What one export window writes and its field editor changes.
struct ExportState {
    QStringList ExportNames;       // one field name per column
    QList<QStringList> ExportRows; // whole rows: one text per name each
    QList<int> ExportTypes;        // per column: the engine's type number (10 text, 3 整数型 …)
    QList<int> ExportSizes;        // per column: the field length
    QString ExportFolder;          // proposed, then the folder chosen in the save dialog
    QString ExportFileName;        // proposed file name, without folder
    QString ExportErrorSuffix;     // added behind a failure's message
};

// A new state: every column a text field of length 100.
std::shared_ptr<ExportState> MakeExportState(const QStringList& names, const QList<QStringList>& rows,
                                             const QString& folder, const QString& fileName,
                                             const QString& errorSuffix);

// The document grid's share of an export: the headings of the columns wider than 10 twips (a
// width of 10 or less counts as hidden) and, for each line row whose drug code (column 1) is not
// empty, its cells in those columns. A row without a code is left out whole, also when column 1
// itself is hidden.
struct GridExport {
    QStringList names;
    QList<QStringList> rows;
};
GridExport GatherGrid(const ui::FlexGrid& grid);

class DataToOut : public QObject {
    Q_OBJECT

public:
    explicit DataToOut(QObject* parent = nullptr);

    // The list to export (DataOutWhithListView).
    QTreeWidget* Lvw = nullptr;
    // Added behind the message of a failed export.
    QString strErrmsg;

    // The folder and proposed file name of the window this instance opened last, joined as
    // they stand ("" before any): after a save dialog, the folder chosen there.
    QString sGetPath() const;

    // Lvw's columns (headings) and every item's cells, to a modeless export window, owned by the
    // main window. False, with the alert "无内容字段(无列名)", for a list without columns.
    bool DataOutWhithListView(const QString& sSavePath, const QString& sFileName);

    // The given names and whole rows to a modal export window over the main window; returns
    // once it has been closed. False when names is empty or a row is not as long as names.
    bool DataToOutRows(const QStringList& cNme, const QList<QStringList>& rows, const QString& sSavePath,
                       const QString& sFileName);

    // The export window DataOutWhithListView opened (while it is open).
    DataOut* window() const { return m_window.data(); }

private:
    std::shared_ptr<ExportState> m_state;
    QPointer<DataOut> m_window;
};

// 导出本单明细表 of the grid menu (also the sales window's 导出): the active document window's
// grid (GatherGrid) to a modal export window, proposing the document number as the file name in
// the program folder. The sales window comes to the front first. Nothing to export: the alert
// "没有资料可导出！".
void mnuDataOut_Click();

} // namespace qz::exchange
