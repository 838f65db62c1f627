// A read of several statements that sees one state of the file and takes the file's shared
// lock once for all of them, not once per statement. The dao layer's transactions take the
// write lock (BEGIN IMMEDIATE); a reader needs only a shared one. Inside an open transaction
// the reads already share its view, and the view adds nothing.
#pragma once

#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"

#include <QString>

namespace qz::data {

class ReadView {
public:
    explicit ReadView(dao::Database& db)
        : m_db(db)
        , m_own(db.transactionLevel() == 0)
    {
        if (m_own)
            m_db.execute(QStringLiteral("BEGIN"));
    }
    ~ReadView()
    {
        if (!m_own)
            return;
        try {
            m_db.execute(QStringLiteral("COMMIT"));
        } catch (const dao::EngineError&) {
            // Nothing was written in it; a read transaction that cannot end cleanly ends with
            // the connection's next statement or its close.
        }
    }
    ReadView(const ReadView&) = delete;
    ReadView& operator=(const ReadView&) = delete;

private:
    dao::Database& m_db;
    bool m_own;
};

} // namespace qz::data
