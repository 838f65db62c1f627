// The layout of the data file: every table, column, key, named index and relation, by version,
// and the writer of a new data file. Tools and tests make their data files with this code.
#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace qz::dao { class Database; }

namespace qz::data {

inline constexpr const char* CurrentSchemaVersion = "4.7";
// Every version a data file of the program carries, oldest first; the last is the current one.
inline constexpr const char* SchemaVersions[] = {"4.0", "4.3", "4.6", CurrentSchemaVersion};

// The index one room's stock table is sought in (库房, 进货日期, 编号, 数量, 进价, 售价, 名称). A file
// an opening could not add it to, or an earlier program rebuilt, lacks it.
inline constexpr const char* StockRoomIndex = "ixStockRoom_FCKC";

// Names the dao layer resolves a table recordset's named index to ("药品名录" + "编号" -> "药品名录.编号").
QString NamedIndex(const QString& table, const QString& indexName);

// What a text column holds, for the rules its texts keep at every door (ValueForColumn). Each
// text column states its role where its table is declared, so that a new column cannot be
// declared without one:
// - Code: a code, a document number or a batch number, found again by comparing it;
// - Initials: the pinyin initials a drug is looked up by: folded as a code is, nothing refused
//   (any text was taken before), and nothing names them, so a fold changes no reference;
// - Name: the name of a drug, partner or person;
// - Free: anything else (备注, an address, a drug's 规格).
enum class TextRole { Free, Code, Name, Initials };

// The role of the texts of every column of that name: a name means the same thing in every
// table that declares it. Free for a name the schema does not declare.
TextRole TextRoleOf(const QString& column);

// Where the texts of column of table are looked up besides table itself, as (table, column):
// the rows they name (a line's 编号 in the catalogue, a document's 库房 among the rooms).
QList<QPair<QString, QString>> HomesOf(const QString& table, const QString& column);

// CREATE statements of a data file of `version` ("4.0", "4.3", "4.6" or "4.7"): the columns that
// later upgrades add are left out of older versions.
QStringList SchemaStatements(const QString& version = QString::fromLatin1(CurrentSchemaVersion));

// Adds the columns a data file written before them lacks and the program writes without a
// version step (the batch key of document lines). One that cannot be added now (another seat
// holds the write lock too long) is left for the next opening. Run when a file opens.
void AddMissingColumns(dao::Database& db);

// Creates the indexes a data file written before they were added lacks. They serve speed
// only: one that cannot be made now is left for the next opening, and once another seat's write
// lock outlasts the wait (dao::WaitLimits) no further one is tried. Costs one look at the schema
// when they are there. Run when a file opens.
void AddMissingIndexes(dao::Database& db);

// How the objects of a file stand against the program's own, compared by structure (each
// table's columns, references and indexes as the engine reports them), not by the text that
// made them: a file upgraded in place carries other texts for the same structure.
struct SchemaComparison {
    QString version;         // `System`.`Ver` as the file holds it; empty when it cannot be read
    // Objects no version of the program makes, as "type name": a view, a trigger, another
    // table, an index of another name, or one of the program's names with another shape. An
    // earlier version's numbered index, plain and on the program's own columns, is none: it
    // holds no data and today's indexes take its place.
    QStringList foreign;
    // Columns of the program's tables that the program does not have: "表'FCKC'的列'多余'".
    QStringList unplaceable;
    // The program's tables whose definition is not the program's (a reference, a default, a
    // type, a collation, a constraint, a missing column), each with what differs.
    QStringList differing;
    // The program's tables, and the named indexes of its tables, that the file lacks:
    // "表'销售药品'", "索引'FCKC.Index'".
    QStringList missing;
    bool statistics = false;     // the engine's planner statistics, which no copy takes over
    bool earlierIndexes = false; // numbered indexes of an earlier version, which today's replace

    bool isOwn() const
    {
        return foreign.isEmpty() && unplaceable.isEmpty() && differing.isEmpty() && missing.isEmpty();
    }
    // Every finding, foreign objects first, for a refusal or a question.
    QStringList all() const;
};

// Compares the objects of db with the program's own. Cheap for a file written by the program:
// an object made by the program's own statement is taken as it is.
SchemaComparison CompareWithOwnSchema(dao::Database& db);

// What gives a file of `version` the program's own schema: its CREATE statements, tables apart
// from indexes (rows go in between), and for each table the file has, the columns both have.
// Tables keep the columns of later versions that source already carries (a file upgraded
// halfway); the tables of numbers issued and of documents read in are there when source has them.
struct OwnIndex {
    QString name;        // as the file names it
    QString table;
    QStringList columns;
    bool unique = false;
};
struct OwnSchema {
    QStringList tables;
    QStringList indexes;
    QList<OwnIndex> indexDefinitions; // what each of indexes makes, in the same order
    QList<QPair<QString, QStringList>> copies; // table, columns to copy
};
OwnSchema OwnSchemaFor(dao::Database& source, const QString& version);

// Whether db holds exactly what own makes, statement for statement as the engine keeps their
// texts: nothing more, nothing less, nothing written otherwise. Such a file may be copied as it
// stands; any other is rebuilt from own.
bool HoldsOnlyOwnStatements(dao::Database& db, const OwnSchema& own);

// How many columns of table every data file holds, whatever its version: a row written by the
// oldest version that makes the table has that many fields, any later row at least as many.
// -1 for a table the program does not make.
int ColumnsInEveryVersion(const QString& table);

// The newest version whose added columns db's tables all hold ("4.0" when they hold none): what
// a file whose `System` row is lost was at, as far as its tables tell.
QString VersionByColumns(dao::Database& db);

// Writes the operator "admin" as a new data file holds it: the initial password and every right.
void WriteAdminRow(dao::Database& db);

// Writes the one row of `System`: version, with the month and day stamps of today.
void WriteSystemRow(dao::Database& db, const QString& version, const QDate& today);

// Creates the tables of `version` in an empty database and writes its one-row tables
// (`System`, `AutoNum`) and the operator "admin" with every right. `today` stamps the rows.
void WriteSchema(dao::Database& db, const QString& version, const QDate& today);

// Writes a new encrypted data file at `path`. Fails (throws qz::dao::EngineError) when the file exists.
void WriteNewDataFile(const QString& path,
                      const QString& version = QString::fromLatin1(CurrentSchemaVersion),
                      const QString& key = QString(),
                      const QDate& today = QDate::currentDate());

} // namespace qz::data
