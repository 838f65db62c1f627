#pragma once

// Scoped read transaction: the rows of a report and its totals, read by several statements,
// come from one state of the file even while other seats commit. BEGIN DEFERRED takes only
// a shared lock at the first read, so writers on other seats wait no longer than the read
// lasts. Inside a transaction already begun on the database it does nothing: that one is
// the consistent view. Nothing may write or begin a write transaction while it is open.
//     ReadTransaction read(db); rows = …; total = …;   // ended when it leaves scope

namespace qz::dao {

class Database;

class ReadTransaction
{
public:
    explicit ReadTransaction(Database &db);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction &) = delete;
    ReadTransaction &operator=(const ReadTransaction &) = delete;

    // Ends the read now (the destructor then does nothing).
    void end();
    // True while this guard holds a transaction of its own.
    bool isActive() const { return m_began; }

private:
    Database &m_db;
    bool m_began = false;
};

} // namespace qz::dao
