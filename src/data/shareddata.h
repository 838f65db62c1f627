// The program-wide state of a logged-in seat, in one place with one owner: the open data file
// and its shared recordsets (opened by OpenDataFile, released by the exit), and the session
// values every window reads (settings name, data-file path, operator, login day, open windows).
// Touched only on the user-interface thread.
#pragma once

#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/workspace.h"

#include <QDate>
#include <QString>
#include <memory>

namespace qz::data {

// The shared data objects. A new OpenDataFile builds a complete set and swaps it in whole.
struct DataObjects {
    std::unique_ptr<dao::Workspace> MainWorkspace;
    dao::Database* MainDatabase = nullptr; // owned by MainWorkspace
    std::unique_ptr<dao::Recordset> SystemRs;
    std::unique_ptr<dao::Recordset> PrintSetupRs;
    std::unique_ptr<dao::Recordset> UsersRs;
    std::unique_ptr<dao::Recordset> OperatorListRs;
    std::unique_ptr<dao::Recordset> AutoNumRs;
    std::unique_ptr<dao::Recordset> DrugCatalogRs;
    std::unique_ptr<dao::Recordset> StoreRoomRs;
    std::unique_ptr<dao::Recordset> StockRs;
    std::unique_ptr<dao::Recordset> SupplierRs;
    std::unique_ptr<dao::Recordset> CustomerRs;

    bool isOpen() const { return MainDatabase != nullptr && MainDatabase->isOpen(); }
    // Opens the recordsets the windows and pickers look drugs, batches, rooms and partners up in.
    void openLookupRecordsets(dao::Database& db);
    // Closes the recordsets, then the database and the workspace (the exit's order).
    void release();
};

struct Session {
    QString SettingsAppName;   // product title immediately followed by the program folder
    QString DataFilePath;      // full path of the data file in use
    QString CurrentOperator;   // 姓名 of the logged-in operator
    // The operator whose NetUser row the login wrote: a change of operator leaves that row, so
    // the exit signs off the login's row, not another seat's of the new operator's name.
    QString LoginOperator;
    QString seatOperator() const { return LoginOperator.isEmpty() ? CurrentOperator : LoginOperator; }
    QDate LoginDay;            // day of login or of this seat's last counter reset
    int OpenWindowCount = 0;   // open counted data windows
};

DataObjects& Shared();
Session& session();

// The open data file, or the engine's error 3420 (object no longer valid) when none is open:
// the error on which the login window opens the file again and retries.
dao::Database& SharedDatabase();
// One of the shared recordsets, or error 3420 when it is not open.
dao::Recordset& SharedRecordset(const std::unique_ptr<dao::Recordset>& rs);

} // namespace qz::data
