#pragma once

// A failure of the database engine or of the dao layer, carrying the error number the
// windows act on (3022 duplicate key, 3031 wrong password …) and the engine's own text.

#include <QString>
#include <QByteArray>
#include <exception>

namespace qz::dao {

// The numbers the rest of the program tests for.
namespace ErrorNumber {
constexpr int TypeMismatch = 13;             // a strict accessor on a value of another kind
constexpr int InvalidUseOfNull = 94;         // a Null read into a value that cannot be Null
constexpr int GenericEngine = 3000;          // anything the engine reports that has no number of its own
constexpr int InvalidArgument = 3001;        // a position or seek key that cannot be
constexpr int NoCurrentIndex = 3019;         // seek() on a table recordset without setIndex()
constexpr int UpdateWithoutEdit = 3020;      // update()/setValue() without addNew()/edit()
constexpr int NoCurrentRecord = 3021;        // BOF, EOF, or a deleted row
constexpr int DuplicateKey = 3022;           // unique index or primary key
constexpr int FileNotFound = 3024;           // open() of a file that is not there
constexpr int ReadOnly = 3027;               // snapshot, or a read-only database
constexpr int WrongPassword = 3031;
constexpr int NoTransaction = 3034;          // commit or rollback with no transaction open
constexpr int FileInUse = 3045;              // compaction onto the open file itself
constexpr int TableNotFound = 3078;
constexpr int SyntaxError = 3075;
constexpr int InvalidBookmark = 3159;
constexpr int ChangedByOtherUser = 3197;     // an edited column another seat changed since edit()
constexpr int RelatedRecords = 3200;         // delete (or key change) of a row still referenced
constexpr int NoRelatedRecord = 3201;        // insert/update naming a parent that does not exist
constexpr int DatabaseExists = 3204;         // create() over an existing file
constexpr int Locked = 3218;                 // another seat holds the lock beyond the busy timeout
constexpr int InvalidOperation = 3219;       // a table recordset on an SQL text
constexpr int NotSupported = 3251;           // seek()/setIndex() on a dynaset or snapshot
constexpr int ItemNotFound = 3265;           // unknown table column, field or index name
constexpr int FieldRequired = 3314;          // NOT NULL column left Null
constexpr int UnrecognizedFormat = 3343;     // not a database file
constexpr int ObjectInvalid = 3420;          // closed database or recordset
constexpr int ConversionError = 3421;        // a value the column refuses
}

// The text of error 3265 for an item (a column, field or index) that is not there, with the
// table and the file it was looked for in where they are known.
QString ItemNotFoundText(const QString &item, const QString &table = QString(), const QString &file = QString());

class EngineError : public std::exception
{
public:
    // engineCode: the engine's own (extended) result code behind it; 0 for a failure of the dao
    // layer itself.
    EngineError(int number, const QString &text, int engineCode = 0);

    int number() const noexcept { return m_number; }
    QString text() const { return m_text; }
    const char *what() const noexcept override { return m_what.constData(); }
    int engineCode() const noexcept { return m_engineCode; }

    // Whether the engine failed on what the pages of a file it read hold, whatever the statement:
    // a page it finds malformed, a page of another key or none at all, a value longer than any
    // it gives. Not told here: a page that fails its checksum, which the engine answers as a plain
    // failure and after which the connection fails every statement.
    bool onContent() const noexcept;
    // Whether the disk refused a read or a write (of whichever file the statement touched).
    bool onDisk() const noexcept;
    // Whether it was a value longer than any the engine gives: the same row fails however often
    // it is read.
    bool valueTooLong() const noexcept;
    // Whether the engine answered that memory is short: also what it answers for some pages
    // changed behind a valid checksum, and for one that fails its checksum.
    bool memoryShort() const noexcept;
    // Whether the data file refused the statement whatever it wrote: the file is read-only or was
    // replaced under the program, its disk is full, cannot be written or failed, its pages are
    // damaged or of another key, or it was closed under the statement. Nothing in the row would
    // make the write pass; it may once the file or its disk is seen to. Not told here: a value the
    // file takes no row of (a duplicate, a missing parent, a value too long), another seat's lock
    // or change.
    bool refusedByFile() const noexcept;

private:
    int m_number;
    int m_engineCode = 0;
    QString m_text;
    QByteArray m_what;
};

} // namespace qz::dao
