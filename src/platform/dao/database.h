#pragma once

// One open data file: one engine connection with its key, pragmas, ZH collation and
// prepared-statement cache. Runs statements with bound parameters, nests transactions
// (BEGIN IMMEDIATE outermost, savepoints inside), opens recordsets, describes its tables,
// compacts itself into a new file and checks itself. Every failure is an EngineError.
//
// Opening: a missing file is error 3024 ("找不到文件"); a wrong key 3031 ("不是有效的密码。");
// a file that is not an encrypted database of this engine (a plaintext database, an empty
// file, a size no page layout gives) 3343 ("无法识别的数据库格式"). An empty key means an
// unencrypted file. A Database is used from one thread at a time.
// Values: bound dates are stored as "YYYY-MM-DD HH:MM:SS"; DATETIME columns read back as
// QDateTime (local, 00:00:00 for a day). A NOT NULL column left Null is error 3314.

#include "fieldinfo.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace qz::dao {

namespace detail {
struct Connection;
}

class Recordset;

enum class RecordsetType {
    Table = 1,    // a whole table in the order of a named index; seek()
    Dynaset = 2,  // updatable rows of a SELECT on one table, keyset taken at open/requery
    Snapshot = 4, // read-only copy of any SELECT
};

class Database
{
public:
    // The page size of an encrypted file cannot be read from it: a file whose size is no
    // multiple of 4 KiB has 1 KiB pages; any other is tried at 4 KiB, then at 1 KiB.
    static std::unique_ptr<Database> open(const QString &path, const QString &key, bool readOnly = false);
    // A file from elsewhere (another shop's, a backup, a file to repair or import from): opened
    // with the engine's defensive mode, schema functions untrusted and cell sizes checked, so
    // a crafted file cannot run code or corrupt memory while it is read. The caller checks it
    // (quickCheck(), its objects) before reading anything of it.
    static std::unique_ptr<Database> openUntrusted(const QString &path, const QString &key, bool readOnly = true);
    // The same for a file shorter than its first page says (cut short by a full disk or a copy
    // broken off), whose pages of the engine's table of objects are all there (FilePages tells):
    // read as far as it goes, a page past its end as damaged. The engine reads such a file only
    // with its protection of the table of objects against writing off; nothing here writes it.
    static std::unique_ptr<Database> openCutShort(const QString &path, const QString &key, int pageSize,
                                                  bool readOnly = true);
    // A file a rebuild reads (the source of a repair, of a compaction that cannot take the
    // engine's export, of a restore): untrusted, or cut short when cutShortPageSize is set (as
    // openCutShort), the file itself opened read-only, so that nothing run on the connection can
    // write it, while a file attached to the connection may be written (the new file its rows
    // are copied into).
    static std::unique_ptr<Database> openSource(const QString &path, const QString &key, int cutShortPageSize = 0);
    // A new, empty, encrypted file; error 3204 when the file exists. Data files have pages of
    // DataPageSize; files other programs read (exchange files) may ask for OlderPageSize.
    static constexpr int DataPageSize = 4096;
    static constexpr int OlderPageSize = 1024;
    static std::unique_ptr<Database> create(const QString &path, const QString &key, int pageSize = DataPageSize);
    // An empty database in memory, for comparing a file's objects with statements run in it.
    static std::unique_ptr<Database> createInMemory();
    // Whether the first page of the file at path opens with key (at either page size), read on
    // its own: tells a damaged file of this program (its first page opens, a later one fails)
    // from a file of another program, of another key, or damaged at its start.
    static bool firstPageOpens(const QString &path, const QString &key);

    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    QString name() const { return m_path; }
    bool isOpen() const;
    bool isReadOnly() const { return m_readOnly; }
    // Rolls back an open transaction, invalidates the recordsets (3420 afterwards).
    void close();

    // One statement with bound parameters (?); without parameters the text may hold
    // several statements separated by semicolons.
    void execute(const QString &sql, const QVariantList &params = {});
    int recordsAffected() const { return m_recordsAffected; }
    // The first column of the first row, typed by its declared column type; Null when no row.
    QVariant scalar(const QString &sql, const QVariantList &params = {});

    // Reads the rows of one statement forward, once, without copying the result: each row's
    // values (typed as scalar() types them) go to row, which returns false to stop early. The
    // statement is finished, and its read lock released, when this returns. For passes over
    // large results (totals, exports) that must not hold them in memory or re-skip by OFFSET.
    void forEachRow(const QString &sql, const QVariantList &params,
                    const std::function<bool(const QVariantList &row)> &row);

    void beginTrans();
    void commitTrans();
    void rollback();
    int transactionLevel() const { return m_level; }

    std::unique_ptr<Recordset> openRecordset(const QString &sqlOrTable, RecordsetType type,
                                             const QVariantList &params = {});

    QStringList tableNames();
    QList<FieldInfo> columns(const QString &table); // 3078 when the table is not there
    QList<IndexInfo> indexes(const QString &table);
    // The collation a column of a table of the main file compares with ("BINARY", "NOCASE" …),
    // as its definition declares it: the engine's lists of columns do not show it. 3265 when
    // the table or column is not there.
    QString columnCollation(const QString &table, const QString &column);
    void addColumn(const QString &table, const FieldInfo &field);

    // Writes a compacted copy encrypted with key beside targetPath and renames it over
    // targetPath once it is complete and opens with the key. The copy is read in one
    // transaction, so it is one consistent view even while other seats write. Not inside a
    // transaction, not on a read-only connection, and not onto this database's own file (3045).
    void compactTo(const QString &targetPath, const QString &key);

    // Problems found by the engine's integrity and foreign-key checks; empty when sound.
    QStringList integrityCheck();
    // The engine's quick check of the file's structure (no index contents); empty when sound.
    QStringList quickCheck();
    // The size of this file's pages.
    int pageSize();

    // Whether another program (on this computer too) has this file open, whether or not it
    // holds a lock of the engine now: what keeps the file from being compacted, repaired or
    // restored over. This program's own connections do not count.
    bool openElsewhere() const;

    // For the dao layer itself.
    detail::Connection &connection();
    quint64 dataStamp() const { return *m_writes; } // changes whenever rows may have changed here

private:
    Database();
    enum class Trust { Own, Untrusted, CutShort };
    void openConnection(const QString &path, const QString &key, bool create, bool readOnly, Trust trust,
                        int pageSize);
    void ensureOpen() const;
    void run(const QString &sql);
    void attachPresence();
    // Opens an existing file once no maintenance holds it, seen by the others' maintenance.
    void openWhenNotMaintained(const QString &path, const QString &key, bool readOnly, Trust trust, int pageSize = 0);
    void detachPresence();
    friend class Recordset;
    void attach(Recordset *rs);
    void detach(Recordset *rs);

    std::unique_ptr<detail::Connection> m_conn;
    const quint64 *m_writes; // the connection's write counter
    QString m_path;
    bool m_readOnly = false;
    bool m_mainReadOnly = false; // the file read-only, files attached to the connection as the connection is
    int &m_level; // the connection's, which its statements check
    int m_recordsAffected = 0;
    std::vector<Recordset *> m_recordsets;
    std::unique_ptr<QPair<quint64, quint64>> m_presence; // the file's key in the presence table
};

} // namespace qz::dao
