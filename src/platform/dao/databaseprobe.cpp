// What is learned about a file without opening it for work, and scratch databases in memory.
#include "database.h"

#include "connection_p.h"

#include <QFile>
#include <QFileInfo>

namespace qz::dao {

std::unique_ptr<Database> Database::createInMemory()
{
    std::unique_ptr<Database> db(new Database);
    db->openConnection(QStringLiteral(":memory:"), QString(), true, false, Trust::Own, 0);
    return db;
}

bool Database::firstPageOpens(const QString &path, const QString &key)
{
    // An empty file would read as a new, empty database.
    if (QFileInfo(path).size() < OlderPageSize)
        return false;
    const QByteArray file = QFile::encodeName(path);
    const QByteArray pass = key.toUtf8();
    for (const int pageSize : {DataPageSize, OlderPageSize}) {
        sqlite3 *handle = nullptr;
        int rc = sqlite3_open_v2(file.constData(), &handle, SQLITE_OPEN_READONLY, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_key(handle, pass.constData(), int(pass.size()));
        // The process default is the data file's page size (engineinit.c).
        if (rc == SQLITE_OK && pageSize != DataPageSize)
            rc = sqlite3_exec(handle, QByteArray("PRAGMA cipher_page_size = " + QByteArray::number(pageSize)), nullptr,
                              nullptr, nullptr);
        // The header's cookie lies on the first page: reading it decrypts and checks that page
        // alone, without the table of objects that may lie on later ones.
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(handle, "PRAGMA user_version", nullptr, nullptr, nullptr);
        sqlite3_close(handle);
        // A page that fails its checksum reads as "not a database"; one that decrypts but
        // does not fit the rest of the file (a file cut short) as damaged.
        if (rc == SQLITE_OK || (rc & 0xff) == SQLITE_CORRUPT)
            return true;
    }
    return false;
}

} // namespace qz::dao
