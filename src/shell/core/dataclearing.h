// Emptying the data file of a system not yet in real use: all documents of chosen kinds, the
// batch stock, or the drug catalogue. Each clearing is one transaction: it is stored whole or
// not at all, and a failure throws (qz::dao::EngineError) with the data file as it was.
// Ask every question before calling: nothing here waits for a person while the file is locked.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace qz::dao { class Database; }

namespace qz::shell {

// The document kinds in the order the clearing asks about them.
struct DocumentClearing {
    const char* header;   // header table; its line table goes with it
    const char* question; // UTF-8
};
const QList<DocumentClearing>& DocumentClearingOrder();

struct ClearingResult {
    int deleted = 0; // header rows (documents), batch-stock rows or drugs removed
    int kept = 0;    // rows left because documents or stock still name them
};

// Deletes every document of the given header tables, their lines included, and when stock is
// set every row of the batch stock `FCKC`. Nothing names documents or batch rows, so nothing is
// kept. Header names not among the eight document kinds are refused (3078) before anything runs.
ClearingResult ClearDocumentsAndStock(dao::Database& db, const QStringList& headers, bool stock);

// Deletes every drug of `药品名录` that no document line and no batch-stock row names; kept
// counts the drugs left for that reason.
ClearingResult ClearDrugCatalog(dao::Database& db);

} // namespace qz::shell
