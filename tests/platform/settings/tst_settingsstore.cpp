/*
 * Exercises the settings store against real INI files in a temporary folder: saving, reading with
 * a default, deleting, and the names under which entries are filed. An entry is addressed by
 * application, section and key, and each of these must stay a single level of the file whatever
 * characters it holds. The store's file path is shared state, so init() points it at a new file
 * before each test function and data row. One test also starts this same program as a child
 * process to show that entries pass between processes through the file.
 */
#include "platform/settings/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace qz::settings;

namespace {
// Used bare or with a folder appended as the application name, which brings slashes, backslashes
// and non-ASCII text into the names under test.
const QString kTitle = QStringLiteral("瑞远医药进销存及GSP达标软件");
}

class tst_SettingsStore : public QObject
{
    Q_OBJECT

private:
    // Removes the folder and everything in it when the test object is destroyed.
    QTemporaryDir m_dir;
    QString m_file;

private slots:
    void initTestCase()
    {
        // A failure in initTestCase keeps Qt Test from running the other tests, so none of them
        // works without a valid folder.
        QVERIFY(m_dir.isValid());
        // Also keep the default location inside the sandbox, whatever a test forgets.
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("xdg")).toUtf8());
    }

    void init()
    {
        // A fresh file for every test and every row.
        static int n = 0;
        // The counter is static, so the paths run 1/settings.ini, 2/settings.ini and so on.
        // Neither the numbered folder nor the file is created here; the first SaveSetting has to
        // bring both into being.
        m_file = m_dir.filePath(QStringLiteral("%1/settings.ini").arg(++n));
        SetSettingsFilePath(m_file);
    }

    void defaultLocation()
    {
        // An empty path puts the store back on its default, which lies under the XDG_CONFIG_HOME
        // set in initTestCase.
        SetSettingsFilePath(QString());
        QCOMPARE(SettingsFilePath(), m_dir.filePath(QStringLiteral("xdg/qzgsp/settings.ini")));
        SetSettingsFilePath(m_file);
        QCOMPARE(SettingsFilePath(), m_file);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");

        const QString linuxApp = kTitle + QStringLiteral("/home/x/qzgsp/build/bin");
        QTest::newRow("app holds a Linux folder")
            << linuxApp << QStringLiteral("Options") << QStringLiteral("GridRows") << QStringLiteral("12");
        QTest::newRow("section is a folder path")
            << linuxApp << QStringLiteral("/home/x/qzgsp/build/bin") << QStringLiteral("DataPath")
            << QStringLiteral("/home/x/qzgsp/build/bin/qzData.dat");
        QTest::newRow("backslashes")
            << kTitle + QStringLiteral("C:\\Program Files\\qz") << QStringLiteral("C:\\Program Files\\qz")
            << QStringLiteral("DataPath") << QStringLiteral("D:\\数据\\qzData.dat");
        // The percent sign itself has to be encoded as well, or a name holding a%2Fb could not be
        // told from the encoded form of a/b.
        QTest::newRow("percent signs look like our escapes")
            << kTitle + QStringLiteral("/srv/a%2Fb%25c%") << QStringLiteral("%5C/%") << QStringLiteral("k%2F")
            << QStringLiteral("100%");
        QTest::newRow("Chinese and spaces everywhere")
            << kTitle + QStringLiteral("/home/张 三/我的 程序") << QStringLiteral("药品 名录")
            << QStringLiteral("列 宽") << QStringLiteral("  前后空格  ");
        // QSettings normalises slashes in its keys, so unencoded names like these would collapse
        // or merge.
        QTest::newRow("trailing slash and doubled slashes")
            << kTitle + QStringLiteral("/a//b/") << QStringLiteral("//") << QStringLiteral("/") << QStringLiteral("v");
        // The INI format of QSettings treats General specially, as the home of keys that have no
        // group.
        QTest::newRow("General is not the INI default group")
            << QStringLiteral("General") << QStringLiteral("General") << QStringLiteral("General") << QStringLiteral("g");
        QTest::newRow("INI syntax in names and value")
            << QStringLiteral("[a]=b;c") << QStringLiteral("#x") << QStringLiteral("k=v")
            << QStringLiteral("a=b; c # d [e]");
        QTest::newRow("line breaks kept")
            << kTitle << QStringLiteral("PrintSaleDan") << QStringLiteral("ShuoMing")
            << QStringLiteral("第一行\r\n第二行\n第三行\r");
        // QSettings reads unquoted commas in an INI value as a list of strings, so the text has to
        // be stored in a way that keeps it whole.
        QTest::newRow("commas and quotes stay one text")
            << kTitle << QStringLiteral("ListOut") << QStringLiteral("Cols")
            << QStringLiteral("编号, \"名称\", 规格,");
        // QSettings marks serialised non-text values with a leading @Variant(, so ordinary text
        // that starts this way must still come back as text.
        QTest::newRow("looks like a QSettings variant")
            << kTitle << QStringLiteral("S") << QStringLiteral("K") << QStringLiteral("@Variant(\\0\\0\\0\\x7f)");
        QTest::newRow("empty value is stored, not missing")
            << kTitle << QStringLiteral("S") << QStringLiteral("Empty") << QString(QLatin1String(""));
    }

    void roundTrip()
    {
        QFETCH(QString, app);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);

        // The default comes back before the save, which shows that the later read is answered by
        // this row's own entry.
        QCOMPARE(GetSetting(app, section, key, QStringLiteral("missing")), QStringLiteral("missing"));
        QVERIFY(SaveSetting(app, section, key, value));
        const QString read = GetSetting(app, section, key, QStringLiteral("missing"));
        QCOMPARE(read, value);
        // QCOMPARE treats a null QString and an empty one as equal, so the row with the empty
        // value needs this separate check.
        QVERIFY(!read.isNull());

        // The name is one level each: no neighbour group or key was created by a separator.
        QSettings raw(m_file, QSettings::IniFormat);
        // Each list must hold exactly one name. A raw slash in the application name would open
        // further groups, and the name found here would then be only its first part.
        QCOMPARE(raw.childGroups(), QStringList{EncodeSettingName(app)});
        raw.beginGroup(EncodeSettingName(app));
        QCOMPARE(raw.childGroups(), QStringList{EncodeSettingName(section)});
        raw.beginGroup(EncodeSettingName(section));
        QCOMPARE(raw.childKeys(), QStringList{EncodeSettingName(key)});
    }

    void missingAndOverwrite()
    {
        const QString app = kTitle + QStringLiteral("/opt/qz");
        QCOMPARE(GetSetting(app, QStringLiteral("Options"), QStringLiteral("Repair"), QStringLiteral("1")),
                 QStringLiteral("1"));
        QVERIFY(!QFile::exists(m_file)); // reading never creates the file
        QVERIFY(SaveSetting(app, QStringLiteral("Options"), QStringLiteral("Repair"), QStringLiteral("0")));
        QVERIFY(QFile::exists(m_file));
        QVERIFY(SaveSetting(app, QStringLiteral("Options"), QStringLiteral("Repair"), QStringLiteral("1")));
        // The default is x, not 1, so the answer can only come from the overwritten entry.
        QCOMPARE(GetSetting(app, QStringLiteral("Options"), QStringLiteral("Repair"), QStringLiteral("x")),
                 QStringLiteral("1"));
        // Another key of the same section, and the same key in another section, stay missing.
        QCOMPARE(GetSetting(app, QStringLiteral("Options"), QStringLiteral("Rows"), QStringLiteral("10")),
                 QStringLiteral("10"));
        QCOMPARE(GetSetting(app, QStringLiteral("System"), QStringLiteral("Repair"), QString()), QString());
    }

    // The same program in two folders, and folders that are prefixes or encodings of each other.
    void applicationNamesAreSeparate()
    {
        // The names differ by a trailing slash, a deeper folder, an already encoded slash, the
        // kind of separator, or the lack of a folder.
        const QStringList apps = {
            kTitle + QStringLiteral("/opt/qz"),
            kTitle + QStringLiteral("/opt/qz/"),
            kTitle + QStringLiteral("/opt/qz/bin"),
            kTitle + QStringLiteral("/opt%2Fqz"),
            kTitle + QStringLiteral("\\opt\\qz"),
            kTitle,
            QStringLiteral("qzgsp"),
        };
        // All names are written before the first is read. If the first two shared an entry,
        // apps[0] would read back 1 instead of 0.
        for (int i = 0; i < apps.size(); ++i)
            QVERIFY(SaveSetting(apps[i], QStringLiteral("System"), QStringLiteral("Title"), QString::number(i)));
        for (int i = 0; i < apps.size(); ++i)
            QCOMPARE(GetSetting(apps[i], QStringLiteral("System"), QStringLiteral("Title")), QString::number(i));
    }

    void deleteSetting()
    {
        const QString app = kTitle + QStringLiteral("/opt/qz");
        QVERIFY(SaveSetting(app, QStringLiteral("Options"), QStringLiteral("Repair"), QStringLiteral("0")));
        QVERIFY(SaveSetting(app, QStringLiteral("Options"), QStringLiteral("Rows"), QStringLiteral("20")));
        // A neighbour whose folder is a prefix of the other one, with the same section and key;
        // the deletion below must not reach it.
        QVERIFY(SaveSetting(kTitle + QStringLiteral("/opt"), QStringLiteral("Options"), QStringLiteral("Repair"),
                            QStringLiteral("0")));

        DeleteSetting(app, QStringLiteral("Options"), QStringLiteral("Repair"));
        // Deleting a key that was never stored must leave the other entries alone.
        DeleteSetting(app, QStringLiteral("Options"), QStringLiteral("NeverStored"));
        // The stored value was 0, so getting the default 1 proves that the entry is gone.
        QCOMPARE(GetSetting(app, QStringLiteral("Options"), QStringLiteral("Repair"), QStringLiteral("1")),
                 QStringLiteral("1"));
        QCOMPARE(GetSetting(app, QStringLiteral("Options"), QStringLiteral("Rows")), QStringLiteral("20"));
        QCOMPARE(GetSetting(kTitle + QStringLiteral("/opt"), QStringLiteral("Options"), QStringLiteral("Repair")),
                 QStringLiteral("0"));
    }

    void emptyNamesAreNotStored_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::newRow("app") << QString() << QStringLiteral("S") << QStringLiteral("K");
        QTest::newRow("section") << kTitle << QString() << QStringLiteral("K");
        QTest::newRow("key") << kTitle << QStringLiteral("S") << QString();
    }

    void emptyNamesAreNotStored()
    {
        QFETCH(QString, app);
        QFETCH(QString, section);
        QFETCH(QString, key);
        // One empty name out of three is enough: the save reports false, the read gives the
        // default, and neither these calls nor the deletion creates the file.
        QVERIFY(!SaveSetting(app, section, key, QStringLiteral("v")));
        QCOMPARE(GetSetting(app, section, key, QStringLiteral("d")), QStringLiteral("d"));
        DeleteSetting(app, section, key);
        QVERIFY(!QFile::exists(m_file));
    }

    // A value saved here is on disk at once: a separate program reading the file sees it,
    // and a value that program writes is read back here.
    void visibleToOtherProcesses()
    {
        const QString app = kTitle + QStringLiteral("/opt/qz");
        QVERIFY(SaveSetting(app, QStringLiteral("/opt/qz"), QStringLiteral("DataPath"),
                            QStringLiteral("/opt/qz/qzData.dat")));

        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        // A test function's name as argument makes the Qt Test program run just that function.
        child.setArguments({QStringLiteral("childReadWrite")});
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child's own init() picks a path in its own temporary folder, so the parent's path
        // has to travel in the environment.
        env.insert(QStringLiteral("QZ_SETTINGS_CHILD"), m_file);
        child.setProcessEnvironment(env);
        child.start();
        QVERIFY(child.waitForFinished(30000));
        // A Qt Test program exits with the number of failures, but a skipped test also gives 0.
        // The read below is what proves that the child really wrote.
        QCOMPARE(child.exitCode(), 0);

        // This process never saved Title, so the value must have come from the file after the
        // child changed it.
        QCOMPARE(GetSetting(app, QStringLiteral("System"), QStringLiteral("Title")), QStringLiteral("子进程"));
    }

    // Runs only in the child started by visibleToOtherProcesses.
    void childReadWrite()
    {
        // In an ordinary run the variable is unset and the test skips itself.
        const QString file = qEnvironmentVariable("QZ_SETTINGS_CHILD");
        if (file.isEmpty())
            QSKIP("runs as the child of visibleToOtherProcesses");
        // Replaces the path that init() has just set, so both processes work on the same file.
        SetSettingsFilePath(file);
        const QString app = kTitle + QStringLiteral("/opt/qz");
        QCOMPARE(GetSetting(app, QStringLiteral("/opt/qz"), QStringLiteral("DataPath")),
                 QStringLiteral("/opt/qz/qzData.dat"));
        QVERIFY(SaveSetting(app, QStringLiteral("System"), QStringLiteral("Title"), QStringLiteral("子进程")));
    }

    // A folder in the file's place blocks writing even for root, whom file permissions would not
    // stop.
    void unwritableFileIsReported()
    {
        // A folder where the file should be: nothing can be written, and nothing pretends it was.
        QVERIFY(QDir().mkpath(m_file));
        QVERIFY(!SaveSetting(kTitle, QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v")));
        QCOMPARE(GetSetting(kTitle, QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("d")),
                 QStringLiteral("d"));
    }
};

// Creates a QCoreApplication without a GUI; applicationFilePath() in visibleToOtherProcesses needs
// one.
QTEST_GUILESS_MAIN(tst_SettingsStore)
#include "tst_settingsstore.moc"
