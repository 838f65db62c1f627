// A document as a value: its header fields and its lines, each by column name, the lines in
// `Dindex` order. The windows build one from their controls and hand it to the document store;
// the store reads a stored one back with ReadStoredDocument to take it back or show it.
#pragma once

#include "data/documentkinds.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace qz::dao { class Database; }

namespace qz::data {

struct DocumentLine {
    int dindex = 0;    // the line's row in the document grid; gaps are allowed
    QVariantMap cells; // column name -> value; columns the line table lacks are not stored

    QVariant value(const QString& column) const { return cells.value(column); }
    QString text(const QString& column) const { return cells.value(column).toString(); }
    double number(const QString& column) const { return cells.value(column).toDouble(); }
    void set(const QString& column, const QVariant& v) { cells.insert(column, v); }
};

struct Document {
    DocumentKind kind = DocumentKind::StockIn;
    QVariantMap header; // column name -> value; `单号` is the number
    QList<DocumentLine> lines;

    QString number() const { return header.value(QStringLiteral("单号")).toString(); }
    QString headerText(const QString& column) const { return header.value(column).toString(); }
    double headerNumber(const QString& column) const { return header.value(column).toDouble(); }
    const DocumentKindInfo& info() const { return KindInfo(kind); }
};

// A money amount as it is stored: the value its shown text (pattern, "0.00") reads back as, so that
// the file, the window and the printed slip agree to the cent. An empty pattern keeps the value
// as it is (unit prices and quantities keep their own precision); a value the pattern cannot show
// is kept as well.
double AsShown(double value, const QString& pattern);

// The stored document of this kind and number, lines in `Dindex` order; none when no header
// row has the number. lineColumns: the line columns to read (those the table has), all when
// null; `Dindex` must be among them. Engine errors throw.
std::optional<Document> ReadStoredDocument(dao::Database& db, DocumentKind kind, const QString& number,
                                           const QSet<QString>* lineColumns = nullptr);
// The same without its lines: for a kind whose take-back needs none (it holds no stock).
std::optional<Document> ReadStoredHeader(dao::Database& db, DocumentKind kind, const QString& number);

} // namespace qz::data
