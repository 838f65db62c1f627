// The document exchange file (`.dj`): one stored stock-in or sales document carried from one
// data file to another. Use WriteExchangeFile to write the stored document of a number and
// ReadExchangeFile to check a file completely before anything of it is stored (the store
// operation is StoreImportedDocument, importdocument.h).
//
// The file is our own encrypted database, keyed like the data file (MainPassword; the reader
// also takes the older key). It holds exactly the header and line tables of its kind, with the
// writer's live columns in order and their declared types, and no key, index, default, check,
// view or trigger. A file the reader does not accept in every part is refused whole.
#pragma once

#include "data/document.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace qz::dao { class Database; struct FieldInfo; }

namespace qz::data {

// The kinds an exchange file can carry: stock-in and sales.
bool IsExchangeKind(DocumentKind kind);

// folder, a separator unless folder ends with one, the number, ".dj".
QString ExchangeFilePath(const QString& folder, const QString& number);

// The question before an existing file is replaced: path + "已存在！覆盖吗？".
QString ExchangeOverwriteText(const QString& path);

struct ExchangeWriteResult {
    bool ok = false;
    int errorNumber = 0; // the engine's number of a failure (3021: the number is not stored)
    QString message;     // why nothing was written, for an alert; empty on success
};

// Writes the stored document (kind, number) of db to path: read in one read transaction,
// written beside path and renamed over it only when complete, so an existing file is replaced
// whole or not at all. A number with no stored header reports 3021 and writes nothing.
ExchangeWriteResult WriteExchangeFile(dao::Database& db, DocumentKind kind, const QString& number, const QString& path);

struct ExchangeReadResult {
    bool ok = false;
    QString message;  // why the file was refused, for an alert
    Document document; // header and lines by column name, values converted to the live types
    QStringList headerColumns; // the file's columns, in its order
    QStringList lineColumns;
};

// The most lines one exchange file may carry.
inline constexpr int MaxExchangeLines = 32767;

// Opens and checks the whole file against the live tables of kind in db, without writing:
// the two tables and nothing else; every column known to the live table; exactly one header
// with a number, a partner and a room; lines of that number with a drug code, distinct
// Dindex, at most MaxExchangeLines; every value fits its live column (ValueForColumn,
// columnvalue.h), then the store's door (DocumentRefusal). A number already stored is refused too.
ExchangeReadResult ReadExchangeFile(dao::Database& db, DocumentKind kind, const QString& path);

// Texts shown by the reader.
QString ExchangeNoDocumentText();                        // "没有可导入的单据资料！"
QString ExchangeNumberExistsText(const QString& number); // "要导入的单据'…'在数据库中已存在！"

} // namespace qz::data
