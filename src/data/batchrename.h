// Carries a corrected batch number from a batch row into the lines of every document that
// moved the batch, so that documents and stock keep agreeing. The stock window calls it after
// it has saved the batch row with its new number.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace qz::dao { class Database; }

namespace qz::data {

// A batch row whose key changed: the key its lines name it by (their LineBatchKeyColumn) and the
// key they name it by from now on.
struct RowKeyChange {
    QString from, to;
};

// Carries a batch row's new batch number into the lines of the documents that moved it. A line
// that names its row follows it exactly: the lines naming one of rows (by its old key) take
// sNewBatch and the row's new key, whatever their date; a line naming any other row stays,
// whatever its 批号 or date. Lines stored before lines named their row go by date: those of drug
// sBianHao under sOldBatch in documents dated on or after the batch's 进货日期 take sNewBatch
// (an older delivery of the same 批号 keeps it).
//
// RenameBatchInDocuments renames the lines that name no row (it is told no row's key), one
// statement per batch-carrying line table, all in one transaction (a savepoint inside the
// caller's), then shows the count per table. sFromDay is "yyyy-MM-dd". True when every table was
// renamed. A day that is empty or no date (a batch row without 进货日期) is refused with an alert
// and nothing is renamed; on any other failure nothing is renamed either, the error is reported
// and the result is false.
bool RenameBatchInDocuments(const QString& sBianHao, const QString& sOldBatch, const QString& sNewBatch,
                            const QString& sFromDay);

// The renaming alone, for a caller that renames the rows in the same transaction and reports
// after its commit: the lines changed per line table, in the order BatchRenameReport lists them.
// Runs in a savepoint of the caller's transaction; an engine failure is thrown.
QList<int> RenameBatchLines(dao::Database& db, const QString& sBianHao, const QString& sOldBatch,
                            const QString& sNewBatch, const QDate& fromDay, const QList<RowKeyChange>& rows = {});
// Carries a batch row's new key into the lines that name it (their LineBatchKeyColumn is sOldKey),
// so that an edit or a void still finds the row: those lines of drug sBianHao (under either code,
// for a code change) take sNewKey and the row's batch number sBatch, whatever their 批号 or date.
// Returns the lines changed. A table without the column (a file not yet opened by this program)
// is passed over. Engine failures are thrown.
int ReKeyBatchLines(dao::Database& db, const QStringList& drugCodes, const QString& sBatch, const QString& sOldKey,
                    const QString& sNewKey);

// The alert text reporting those counts.
QString BatchRenameReport(const QList<int>& counts);

// Sets 批号 on every row of a query over one line table (SQL with bound parameters, opened as
// a dynaset on Shared().MainDatabase) and returns the number of rows changed; after an error,
// which is reported as an alert, 0 (rows changed before it stay changed unless the caller's
// transaction rolls back).
float SetBatchInQuery(const QString& sql, const QVariantList& params, const QString& sNewBatch);

} // namespace qz::data
