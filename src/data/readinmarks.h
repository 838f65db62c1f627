// The program's own record of the documents a read-in stored (StoreImportedDocument): their
// save moved no supplier's or customer's 发生金额, so their edit and their void move none
// either. The document store asks it before it takes a document back; the read-in marks what
// it stores; clearings drop the marks of the documents they remove.
//
// The record is a table of the file beside the documents, like the issued numbers, never a
// header column: an exchange file copies every header column (an earlier program refuses one
// with columns it lacks), and a mark carried to another file would be wrong there. A document
// without a mark was saved in its window, as every document stored before the table was.
#pragma once

#include "data/documentkinds.h"

#include <QString>

namespace qz::dao { class Database; }

namespace qz::data {

inline const QString ReadInDocumentsTable = QStringLiteral("读入单据");

// The statement that makes the table, as the first read-in into a file without it runs it.
QString ReadInDocumentsStatement();

// Notes that the read-in stored this document, making the table in a file that lacks it.
// Inside the caller's transaction.
void MarkReadIn(dao::Database& db, DocumentKind kind, const QString& number);

// Whether the read-in stored this document; false in a file without the table.
bool IsReadIn(dao::Database& db, DocumentKind kind, const QString& number);

// Forgets the mark of a voided document (nothing in a file without the table).
void UnmarkReadIn(dao::Database& db, DocumentKind kind, const QString& number);

// Drops the marks whose document is no longer stored, after a clearing; inside the caller's
// transaction. Nothing in a file without the table.
void DropMarksOfGoneDocuments(dao::Database& db);

} // namespace qz::data
