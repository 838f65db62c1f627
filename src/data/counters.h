// The daily document counters in `AutoNum` and the document numbers drawn from them: the day
// check that restarts the counters, the number a new document shows, and the save protocol
// that stores a new document in one transaction and answers a number taken by another seat.
// Document windows call DocumentNumber when they start a document; the document store stores a
// new one through StoreUnderFreeNumber.
#pragma once

#include "data/documentkinds.h"

#include <QList>
#include <QString>
#include <exception>
#include <functional>

namespace qz::dao { class Database; }

namespace qz::data {


// Refuses a clock set back behind `LoginDay`; on a new day restarts every counter, stamps
// `System`/`Date` and sets `LoginDay`. True when the counters are ready. Errors are reported
// through ShowError and give False. Works on Shared().MainDatabase unless told otherwise.
bool CheckDocumentDay();
bool CheckDocumentDay(dao::Database& db);

// prefix + today as yymmdd + the kind's counter as it reads now ("RK2603090").
QString DocumentNumber(DocumentKind kind);
QString DocumentNumber(dao::Database& db, DocumentKind kind);

// The table of every number a document was stored under, kept when the document is voided or
// deleted, so that no number is ever given twice. Programs of earlier versions ignore it.
inline const QString IssuedNumbersTable = QStringLiteral("已发单号");

// The statement that makes that table, as the first save of a file without it runs it.
QString IssuedNumbersStatement();

// Notes number as given (a document stored by an earlier version being voided or deleted),
// creating the table in a file that lacks it. Inside the caller's transaction.
void RecordIssuedNumber(dao::Database& db, const QString& number);

// What the clerk is told before a save when this computer's day is behind the day the file's
// counters carry (its clock is late: another seat already numbered a later day); empty when it
// is that day or later, or the file carries no day.
QString CounterDayNotice(dao::Database& db);

// Adds 1 to one `AutoNum` column. Throws the engine's error; inside a transaction it is part of it.
void BumpDocCounter(dao::Database& db, const QString& counterColumn);

// The error step after a duplicate number (3022): after more than five duplicates in a row
// raises the counter here (the other seat's raise is not visible) and sets retryCount to 0;
// returns the number rebuilt from the counter as it reads now. The caller adds 1 to
// retryCount before each call, as it owns the count.
QString RetryDocumentNumber(dao::Database& db, const QString& counterColumn, int& retryCount, const QString& prefix);

// Thrown by a writeDocument that stops its save after telling the user itself (a posting that
// did not post) or to put a question to the user (a posting that needs an answer): the save
// rolls back and ends with false without a report of its own, so that RunWithQuestions
// (postinganswers.h) around it can ask and run the save again.
class SaveAbandoned : public std::exception {
public:
    const char* what() const noexcept override { return "save abandoned"; }
};

// Numbers and stores a new document of `kind` in one transaction (BEGIN IMMEDIATE), retrying on
// a number another seat took: writeDocument(number)
// writes the header, lines and postings, then the counter is raised and all is committed.
// Each attempt takes *numberShown when it holds a number, else the counter's number, and checks
// it under the write lock against the header table and the issued numbers: a number another
// seat stored, and perhaps voided, meanwhile (before midnight too) is replaced silently by the
// next free number of today. The counter gives today's numbers only while it carries today;
// otherwise today's numbers follow those the day has given, and that counter is left alone.
// CounterDayNotice is told before the first attempt.
// A duplicate number that the header table already holds (another seat stored it) rolls back,
// rebuilds the number (RetryDocumentNumber) and runs the whole transaction again, silently; a
// duplicate elsewhere is reported at once and moves no counter. A file locked by other seats
// beyond the busy timeout is waited for and the transaction run again (writeretry.h). SaveAbandoned rolls back silently. Any other error rolls back
// and is reported with ShowError(0) at once. True when stored; *numberShown then holds the
// stored number.
bool StoreUnderFreeNumber(dao::Database& db, DocumentKind kind,
                          const std::function<void(const QString& number)>& writeDocument, QString* numberShown);

// How many attempts a save makes before it gives up on duplicates that never clear
// (e.g. a duplicate in a table other than the header).
inline constexpr int MaxSaveAttempts = 100;

} // namespace qz::data
