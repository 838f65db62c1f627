/*
 * Keeps a list of databases and passes transaction and close calls on to them. Opening or creating
 * appends to the list and nothing takes an entry out, so closed databases stay in it. The
 * transaction calls therefore go through openOnes, which picks the open ones in list order and
 * throws when there are none.
 */
#include "workspace.h"

#include "connection_p.h"

namespace qz::dao {

Workspace::Workspace(const QString &name, const QString &userName)
    : m_name(name)
    , m_userName(userName)
{
}

Workspace::~Workspace()
{
    close();
}

Database &Workspace::openDatabase(const QString &path, const QString &key, bool readOnly)
{
    // The vector holds pointers, so the returned reference stays good when a later open makes it
    // grow.
    m_databases.push_back(Database::open(path, key, readOnly));
    return *m_databases.back();
}

Database &Workspace::createDatabase(const QString &path, const QString &key)
{
    m_databases.push_back(Database::create(path, key));
    return *m_databases.back();
}

QList<Database *> Workspace::databases() const
{
    QList<Database *> out;
    for (const auto &db : m_databases)
        out << db.get();
    return out;
}

namespace {

QList<Database *> openOnes(const std::vector<std::unique_ptr<Database>> &dbs)
{
    QList<Database *> out;
    for (const auto &db : dbs)
        if (db->isOpen())
            out << db.get();
    if (out.isEmpty())
        throw EngineError(ErrorNumber::ObjectInvalid, detail::ClosedText);
    return out;
}

} // namespace

void Workspace::beginTrans()
{
    const QList<Database *> dbs = openOnes(m_databases);
    int begun = 0;
    try {
        for (Database *db : dbs) {
            db->beginTrans();
            ++begun;
        }
    } catch (...) {
        // If the third database fails to begin, begun is 2 and only the first two are rolled back.
        for (int i = 0; i < begun; ++i)
            dbs[i]->rollback();
        throw;
    }
}

void Workspace::commitTrans()
{
    for (Database *db : openOnes(m_databases))
        db->commitTrans();
}

void Workspace::rollback()
{
    for (Database *db : openOnes(m_databases))
        db->rollback();
}

void Workspace::close()
{
    for (const auto &db : m_databases)
        db->close();
}

} // namespace qz::dao
