#include "readtransaction.h"

#include "connection_p.h"
#include "database.h"

namespace qz::dao {

ReadTransaction::ReadTransaction(Database &db)
    : m_db(db)
{
    detail::Connection &conn = m_db.connection();
    if (m_db.transactionLevel() > 0 || !sqlite3_get_autocommit(conn.db))
        return;
    const int rc = sqlite3_exec(conn.db, "BEGIN DEFERRED", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        detail::throwEngine(conn.db, rc, nullptr);
    m_began = true;
}

ReadTransaction::~ReadTransaction()
{
    try {
        end();
    } catch (...) {
        // A read changes nothing; a failed end (the file closed under it) loses nothing.
    }
}

void ReadTransaction::end()
{
    if (!m_began)
        return;
    m_began = false;
    if (!m_db.isOpen())
        return;
    sqlite3 *db = m_db.connection().db;
    if (sqlite3_get_autocommit(db))
        return; // the engine ended it already
    // COMMIT of a transaction that wrote nothing only drops the shared lock.
    const int rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        detail::throwEngine(db, rc, nullptr);
}

} // namespace qz::dao
