#pragma once

// One statement held prepared for as long as this object lives, run again and again with new
// parameters and read by column number. For the hot loops of a save (a look-up per document
// line) that would otherwise pay for a recordset, or for the statement text and a lookup in the
// statement cache, per row. Values are typed as Database::scalar() types them. Every failure
// is an EngineError, as with Database::execute().
//     Query q(db, "SELECT \"数量\" FROM \"FCKC\" WHERE \"Index\" = ?");
//     q.bind(1, key);
//     if (q.next()) qty = q.number(0);

#include <QString>
#include <QVariant>
#include <memory>

namespace qz::dao {

class Database;


class Query
{
public:
    Query(Database &db, const QString &sql);
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    // Parameters are numbered from 1. Binding starts a new run: the previous one is reset.
    void bind(int index, const QVariant &value);
    void bind(int index, const QString &text); // a null QString binds an empty text, as a QVariant would
    // Steps to the next row: false when the statement is done (a write has run by then).
    bool next();
    // Ends the current run early; the bound parameters stay.
    void reset();

    // The result's columns; read them after next() has found a row, when the statement is sure
    // to describe the tables as they are now.
    int columnCount() const;
    QString columnName(int column) const;

    // The current row's values, columns numbered from 0.
    QVariant value(int column) const;
    QString text(int column) const; // Null reads as a null QString
    double number(int column) const; // Null reads as 0
    bool isNull(int column) const;
    // Rows the last write changed.
    int changes() const;

private:
    void startRun();

    struct State;
    Database &m_db;
    std::unique_ptr<State> d;
};

} // namespace qz::dao
