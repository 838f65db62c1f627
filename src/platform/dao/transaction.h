#pragma once

// Scoped transaction: begun on construction, rolled back on destruction unless commit()
// was called. Nested guards nest as savepoints.
//     Transaction t(db); …; t.commit();

#include "database.h"

namespace qz::dao {

class Transaction
{
public:
    explicit Transaction(Database &db)
        : m_db(db)
    {
        m_db.beginTrans();
    }
    ~Transaction()
    {
        if (!m_done) {
            try {
                m_db.rollback();
            } catch (...) {
                // The database may be closed already; nothing is left to undo then.
            }
        }
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit()
    {
        m_db.commitTrans();
        m_done = true;
    }
    void rollback()
    {
        m_done = true;
        m_db.rollback();
    }

private:
    Database &m_db;
    bool m_done = false;
};

} // namespace qz::dao
