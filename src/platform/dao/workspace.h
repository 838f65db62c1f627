#pragma once

// The session in which databases are opened (name "Ws", user "admin" for the program's own
// session). It owns its databases; its transaction calls reach every database it holds.

#include "database.h"

#include <QList>
#include <QString>
#include <memory>
#include <vector>

namespace qz::dao {

class Workspace
{
public:
    explicit Workspace(const QString &name = QStringLiteral("Ws"), const QString &userName = QStringLiteral("admin"));
    ~Workspace();
    Workspace(const Workspace &) = delete;
    Workspace &operator=(const Workspace &) = delete;

    QString name() const { return m_name; }
    QString userName() const { return m_userName; }

    Database &openDatabase(const QString &path, const QString &key, bool readOnly = false);
    Database &createDatabase(const QString &path, const QString &key);
    QList<Database *> databases() const;

    void beginTrans();
    void commitTrans();
    void rollback();

    // Closes every database; they stay listed until the workspace goes (3420 on use).
    void close();

private:
    QString m_name;
    QString m_userName;
    std::vector<std::unique_ptr<Database>> m_databases;
};

} // namespace qz::dao
