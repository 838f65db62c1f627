// A private program folder for one test: a temporary directory that holds the settings file,
// stands in for the program folder, and (on request) a fresh data file written by the same code
// as qzgsp-newdata. Create one per test function or per test case; it is removed when it dies.
#pragma once

#include <QDate>
#include <QString>
#include <QTemporaryDir>

namespace qz::test {

class TestHome {
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

    // The data file of this home (qzData.dat in the program folder).
    QString dataFilePath() const { return filePath(QStringLiteral("qzData.dat")); }

    // Writes a new data file (current version unless told otherwise) and returns its path.
    QString makeDataFile(const QString& version = QString(), const QString& name = QStringLiteral("qzData.dat"),
                         const QString& key = QString(), const QDate& today = QDate::currentDate()) const;

private:
    QTemporaryDir m_dir;
};

} // namespace qz::test
