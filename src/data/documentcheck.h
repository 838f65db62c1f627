// The door of the document store: the values of a document checked against its kind's row and
// the live columns before anything of it is written, so that bad input is refused whole with an
// alert that names the field (and the line). The store and the exchange-file reader call it;
// the per-value rule is ValueForColumn (columnvalue.h), which the master-data reader uses too.
#pragma once

#include "data/document.h"

#include <QString>
#include <optional>

namespace qz::dao { class Database; }

namespace qz::data {

// Where a document comes from. A document read from an exchange file may carry a room this
// data file does not list, as documents carried between data files do.
enum class DocumentOrigin { Window, ExchangeFile };

// The largest amount or quantity a document may carry: the range of the engine's currency.
inline constexpr double MaxDocumentNumber = 922337203685477.0;

// True when kind is a row of the kinds table.
bool IsKnownKind(DocumentKind kind);

// Why doc cannot be stored, or nothing when it may: a known kind; a date; every value of a live
// header or line column fits it (ValueForColumn: numbers, dates, yes/no, text sizes), numbers
// within MaxDocumentNumber; the rooms and the partner the kind needs present; at least one line;
// every line names a drug and, where the kind moves stock, has a quantity; a drug an exchange
// file would add to the catalogue has a name; the amounts and totals worked out from the lines
// (documenttotals.h) fit as well. Reads only the live columns. Engine errors throw.
std::optional<QString> DocumentRefusal(dao::Database& db, const Document& doc, DocumentOrigin origin);

// DocumentRefusal, and doc's texts put as the store writes them (ValueForColumn): a new code,
// number or batch number typed in full-width forms is the code it looks like, and one the file
// already holds stays as it is. The store passes every document through it before writing.
std::optional<QString> AdmitDocument(dao::Database& db, Document& doc, DocumentOrigin origin);

// Inside the store's transaction, before anything is written: the rooms a window's document
// names exist in 库房资料. Why not, or nothing.
std::optional<QString> MissingRoomRefusal(dao::Database& db, const Document& doc);

// The partner a document of kind names by what the clerk typed in its partner box, as the
// document stores it: the 名称 the text is, else the 名称 of the partner whose 编号 it is (one
// added after the window filled the box's list). Nothing when the file has neither, or the kind
// names no partner.
std::optional<QString> NamedPartner(dao::Database& db, DocumentKind kind, const QString& typed);

// A line's quantity in the loose unit that cannot be posted (beyond MaxDocumentNumber or not
// finite, e.g. 1e308 boxes of 10): the refusal naming the line (1-based) and the column.
std::optional<QString> LooseQuantityRefusal(double loose, int line, const QString& column,
                                            DocumentOrigin origin = DocumentOrigin::Window);

QString UnknownKindText(); // "未知的单据类型，单据不能保存！"

// The refusal of a header value that is missing: "'库房'为空，单据不能保存！".
QString EmptyColumnText(const QString& column, DocumentOrigin origin = DocumentOrigin::Window);

} // namespace qz::data
