// The layout of the data file: every table, column, key, named index and relation, by version,
// and the writer of a new data file. Tools and tests make their data files with this code.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace qz::dao { class Database; }

namespace qz::data {

inline constexpr const char* CurrentSchemaVersion = "4.7";


// Names the dao layer resolves a table recordset's named index to ("药品名录" + "编号" -> "药品名录.编号").
QString NamedIndex(const QString& table, const QString& indexName);

// CREATE statements of a data file of `version` ("4.0", "4.3", "4.6" or "4.7"): the columns that
// later upgrades add are left out of older versions.
QStringList SchemaStatements(const QString& version = QString::fromLatin1(CurrentSchemaVersion));

// Adds the columns a data file written before them lacks and the program writes without a
// version step (the batch key of document lines). One that cannot be added now (another seat
// holds the write lock too long) is left for the next opening. Run when a file opens.
void AddMissingColumns(dao::Database& db);

// Creates the indexes a data file written before they were added lacks. They serve speed
// only: one that cannot be made now (another seat holds the write lock too long) is left for
// the next opening. Costs one look at the schema when they are there. Run when a file opens.
void AddMissingIndexes(dao::Database& db);

// The first object of db that no version of the program makes (a view, a trigger, a table or an
// index of another name), as "type name"; empty when every object is the program's own. A file
// from elsewhere with such an object is not read: the engine's export would carry it into the
// data file.
QString ForeignObject(dao::Database& db);

// Creates the tables of `version` in an empty database and writes its one-row tables
// (`System`, `AutoNum`) and the operator "admin" with every right. `today` stamps the rows.
void WriteSchema(dao::Database& db, const QString& version, const QDate& today);

// Writes a new encrypted data file at `path`. Fails (throws qz::dao::EngineError) when the file exists.
void WriteNewDataFile(const QString& path,
                      const QString& version = QString::fromLatin1(CurrentSchemaVersion),
                      const QString& key = QString(),
                      const QDate& today = QDate::currentDate());

} // namespace qz::data
