// Replacing the master data of the open data file by that of another data file (as a rule a
// backup): every document and the batch stock are emptied, the nine master tables emptied and
// filled from the source by column name. Use CheckMasterImport first, ask the user, then
// ImportMasterData: the one transaction asks nothing.
#pragma once

#include "platform/dao/fieldinfo.h"

#include <QString>
#include <QStringList>
#include <QList>
#include <QVariant>

namespace qz::dao { class Database; }

namespace qz::data {

// The tables emptied (the eight document headers, their lines going with them, then FCKC) and
// the master tables replaced, in their order.
const QStringList& MasterImportEmptiedTables();
const QStringList& MasterImportTables();

// One master table as the source holds it: its columns and the live columns they go into.
struct MasterTableRows {
    QString table;
    QStringList columns; // the source's columns, all known to the live table
    QList<dao::FieldInfo> targets; // the live column of each
};

struct MasterImportCheck {
    bool ok = false;
    QString message; // why the import is refused, for an alert
    QString source;  // when ok: the file the import reads again, row by row
    QList<MasterTableRows> tables; // when ok: what the import writes, in MasterImportTables order
    QStringList clearSeats; // other computers' seats the user agreed to clear (data::StaleSeats)
};

// Everything that must hold before the user is asked the last question: source is not the
// data file itself; no data window is open (openWindows); no seat of another computer is
// logged in to live; source opens with the data key (or the older one), holds the nine master
// tables, every column of them is known to the live table, every value fits its live column,
// and its Users has "admin". The source is read row by row here and closed again.
// Seats of other computers among clearSeats (asked before, data::StaleSeats) do not refuse:
// the import clears them under its lock when they are still all that is listed.
MasterImportCheck CheckMasterImport(dao::Database& live, const QString& dataFile, const QString& source,
                                    int openWindows, const QStringList& clearSeats = {});

// The texts of the command.
QString MasterImportStartText();   // the first question
QString MasterImportConfirmText(); // "已输入要导入的数据，确定吗？注：确认后此操作将不可撤消！"
QString MasterImportDoneText();    // "成功导入数据，请退出系统重新登陆！"
inline const QString CloseWindowsText = QStringLiteral("请关闭打开的窗口!");

struct MasterImportResult {
    bool ok = false;
    QString message; // the failure as ShowError shows it ("错误号：…"), nothing changed then
};

// One transaction on live: checks again, under the write lock, that no other computer's seat
// is logged in (one that signed on after the check would lose its work), empties the documents
// and the stock, and replaces the master tables by column name, reading the source row by row.
// Any failure or refusal rolls all of it back.
MasterImportResult ImportMasterData(dao::Database& live, const MasterImportCheck& checked);

} // namespace qz::data
