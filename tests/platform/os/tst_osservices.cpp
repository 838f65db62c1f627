/*
 * Checks the helpers for the program folder, file existence and computer name against real files
 * in a temporary folder. initTestCase builds the fixtures once, and the data rows name them
 * relative to that folder. The program folder is state shared by the whole process, so the tests
 * that set it end by passing an empty string, which restores the application's own folder.
 */
#include "platform/os/computername.h"
#include "platform/os/fileexists.h"
#include "platform/os/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace qz::os;

class tst_OsServices : public QObject
{
    Q_OBJECT

private:
    // Removed with its contents when the test object is destroyed, after cleanupTestCase.
    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    void writeFile(const QString& name, const QByteArray& bytes)
    {
        // The destructor closes the file, so the bytes are written before a later step changes
        // permissions or links to it.
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private slots:
    void initTestCase()
    {
        // A failure here makes Qt Test skip the test functions, which all need these fixtures.
        QVERIFY(m_dir.isValid());
        // The fallback for an unwritable program folder stays in the sandbox.
        qputenv("XDG_DATA_HOME", path(QStringLiteral("xdgdata")).toUtf8());
        QVERIFY(QDir().mkpath(path(QStringLiteral("folder"))));
        QVERIFY(QDir().mkpath(path(QStringLiteral("readonly"))));
        // A build folder (build/bin beside build/CMakeCache.txt, or the build folder itself): a
        // clean rebuild deletes it, and with it whatever the pharmacy wrote there.
        QVERIFY(QDir().mkpath(path(QStringLiteral("build/bin"))));
        writeFile(QStringLiteral("build/CMakeCache.txt"), "CMAKE_BUILD_TYPE:STRING=RelWithDebInfo\n");
        // Read and enter but not write: creating a file in it fails for an ordinary user.
        QVERIFY(QFile::setPermissions(path(QStringLiteral("readonly")),
                                      QFile::ReadOwner | QFile::ExeOwner));
        writeFile(QStringLiteral("qzData.dat"), "data");
        writeFile(QStringLiteral("empty.dat"), QByteArray());
        writeFile(QStringLiteral("secret.dat"), "x");
        // Done after the write; from here the file exists but its owner cannot open it for
        // reading.
        QVERIFY(QFile::setPermissions(path(QStringLiteral("secret.dat")), QFile::WriteOwner));
        QVERIFY(QFile::link(path(QStringLiteral("qzData.dat")), path(QStringLiteral("link.dat"))));
        // gone.dat is never created, so this link leads nowhere.
        QVERIFY(QFile::link(path(QStringLiteral("gone.dat")), path(QStringLiteral("dangling.dat"))));
    }

    void cleanupTestCase()
    {
        // Without the write permission, anything inside the folder could not be deleted with
        // m_dir.
        QFile::setPermissions(path(QStringLiteral("readonly")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        SetProgramFolder(QString());
    }

    void programFolderOverride()
    {
        // Needs a program folder nobody has set yet: Qt Test runs the slots in declaration order,
        // so this one comes first.
        QCOMPARE(ProgramFolder(), QCoreApplication::applicationDirPath());
        SetProgramFolder(path(QStringLiteral("folder")) + QLatin1Char('/'));
        QCOMPARE(ProgramFolder(), path(QStringLiteral("folder"))); // no trailing slash: callers append "/name"
        SetProgramFolder(QString());
        QCOMPARE(ProgramFolder(), QCoreApplication::applicationDirPath());
    }

    void writableFolder_data()
    {
        QTest::addColumn<QString>("programFolder");
        QTest::addColumn<bool>("usesProgramFolder");
        QTest::newRow("writable") << QStringLiteral("folder") << true;
        QTest::newRow("missing") << QStringLiteral("nowhere/bin") << false;
        QTest::newRow("a file, not a folder") << QStringLiteral("qzData.dat") << false;
        QTest::newRow("read-only") << QStringLiteral("readonly") << false;
        // Both build rows name writable folders, so only CMakeCache.txt can rule them out.
        QTest::newRow("build/bin") << QStringLiteral("build/bin") << false;
        QTest::newRow("build folder") << QStringLiteral("build") << false;
    }

    void writableFolder()
    {
        QFETCH(QString, programFolder);
        QFETCH(bool, usesProgramFolder);
        // Root bypasses permission bits. The skip returns before SetProgramFolder, leaving nothing
        // to restore.
        if (programFolder == QLatin1String("readonly") && geteuid() == 0)
            QSKIP("root may write into a read-only folder");

        SetProgramFolder(path(programFolder));
        const QString expected = usesProgramFolder ? path(programFolder) : path(QStringLiteral("xdgdata/qzgsp"));
        QCOMPARE(WritableFolder(), expected);
        // initTestCase does not create xdgdata/qzgsp, so on a fallback row such as "missing"
        // WritableFolder() must have made it.
        QVERIFY(QFileInfo(expected).isDir());
        QCOMPARE(ProgramFolder(), path(programFolder)); // reading still looks in the program folder
        SetProgramFolder(QString());
    }

    void fileExists_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("exists");
        QTest::newRow("file") << QStringLiteral("qzData.dat") << true;
        QTest::newRow("empty file") << QStringLiteral("empty.dat") << true;
        QTest::newRow("link to a file") << QStringLiteral("link.dat") << true;
        QTest::newRow("folder") << QStringLiteral("folder") << false;
        QTest::newRow("missing") << QStringLiteral("missing.dat") << false;
        QTest::newRow("dangling link") << QStringLiteral("dangling.dat") << false;
        // A file that is there but cannot be read counts as not existing.
        QTest::newRow("unreadable") << QStringLiteral("secret.dat") << false;
        QTest::newRow("empty path") << QString() << false;
    }

    void fileExists()
    {
        QFETCH(QString, name);
        QFETCH(bool, exists);
        if (name == QLatin1String("secret.dat") && geteuid() == 0)
            QSKIP("root reads any file");
        // path() would turn an empty name into the temporary folder's path, so the empty path is
        // passed as it is.
        QCOMPARE(FileExists(name.isEmpty() ? QString() : path(name)), exists);
    }

    void computerName()
    {
        const QString name = ComputerName();
        QVERIFY(!name.isEmpty());
        // No whitespace, such as a newline, at either end.
        QCOMPARE(name, name.trimmed());
    }
};

// Creates the QCoreApplication that applicationDirPath() needs, without requiring a display.
QTEST_GUILESS_MAIN(tst_OsServices)
#include "tst_osservices.moc"
