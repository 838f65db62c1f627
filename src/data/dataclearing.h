// Clearing documents out of the data file: the old documents before a day (the maintenance
// window's 清除), and the emptying of a system not yet in real use (all documents of chosen
// kinds, the batch stock, or the drug catalogue; the options window). Each clearing is one
// transaction: it is stored whole or not at all, and a failure throws (qz::dao::EngineError)
// with the data file as it was. Ask every question before calling: nothing here waits for a
// person while the file is locked.
#pragma once

#include "platform/os/computername.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace qz::dao { class Database; }

namespace qz::data {

// The document kinds in the order the clearings go through them.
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

// --- Old documents before a day ----------------------------------------------------------

struct OldDocumentsResult {
    bool ok = false;        // false: refused before anything changed; message says why
    QString message;        // the refusal, in Chinese, for an alert
    int documents = 0;      // header rows deleted, all kinds
    int lines = 0;          // line rows deleted with them
    int suppliersReset = 0; // suppliers whose 发生金额 was set to 0
};

// Told the header table of each kind just before it is cleared (a status text).
using ClearingStep = std::function<void(const QString& headerTable)>;

// Deletes every document of the eight kinds dated before day (a document of 23:59:59 the day
// before goes, one of 00:00:00 on the day stays), its lines with it, and sets every supplier's
// running amount 发生金额 to 0; the customers' amounts, the batch stock and the master data
// stay. One transaction, taken before anything is read, so that no seat can sign on or save
// in between. Refused, with nothing changed, while a seat of another computer than `computer`
// is signed on: they could be entering documents into the days being cleared; clearSeats are
// such seats the user agreed to clear (data::StaleSeats, asked before), cleared under the lock
// when they are still all that is listed and still no other program has the file. An engine
// failure at any kind rolls back all kinds and throws.
OldDocumentsResult ClearDocumentsBefore(dao::Database& db, const QDate& day, const ClearingStep& step = {},
                                        const QString& computer = os::ComputerName(),
                                        const QStringList& clearSeats = {});

// "正在清理" & table & "数据...": what the status bar shows while a kind is cleared.
QString ClearingStatusText(const QString& headerTable);

} // namespace qz::data
