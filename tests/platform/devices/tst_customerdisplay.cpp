// The display's bytes as they arrive at the far end of a pseudo-terminal pair, the port being
// chosen through the device-path setting exactly as at the till.
#include "platform/devices/customerdisplay.h"
#include "platform/settings/settingsstore.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QtTest>

using namespace qz::devices;

// The slots run in the order declared and share one pseudo-terminal pair, so initTestCase must
// succeed before any message test. Each test that reads the far end first empties it.
class tst_CustomerDisplay : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void messages_data();
    void messages();
    void tenderedPerKeystroke();
    void displayDrawer();
    void unreachablePort();

private:
    void usePort(const QString& path);
    QByteArray readFarEnd(int expected);

    QTemporaryDir m_dir;
    QProcess m_socat;
    QSerialPort m_far;
};

// Stores the path in the section named after the running executable, without its last suffix.
// CustomerDisplayPort then returns it, as unreachablePort checks.
void tst_CustomerDisplay::usePort(const QString& path)
{
    QVERIFY(qz::settings::SaveSetting(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName(),
                                      QStringLiteral("Devices"), QStringLiteral("CustomerDisplay"), path));
}

void tst_CustomerDisplay::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The settings file has to move into the empty temporary directory first, or the default
    // checked next could come from the machine's own settings.
    qz::settings::SetSettingsFilePath(m_dir.filePath(QStringLiteral("settings.ini")));
    QCOMPARE(CustomerDisplayPort(), QStringLiteral("/dev/ttyS0")); // COM1 when nothing is set

    const QString a = m_dir.filePath(QStringLiteral("A"));
    const QString b = m_dir.filePath(QStringLiteral("B"));
    // Raw mode without echo passes each byte unchanged; ordinary terminal handling could translate
    // the closing carriage return or send bytes back. The links give both ends names known in
    // advance.
    m_socat.start(QStringLiteral("socat"), {QStringLiteral("-d"), QStringLiteral("-d"),
                                            QStringLiteral("pty,raw,echo=0,link=") + a,
                                            QStringLiteral("pty,raw,echo=0,link=") + b});
    QVERIFY2(m_socat.waitForStarted(), "socat is needed (scripts/setup installs it)");
    // A started process has not necessarily created its terminals yet, so both links are awaited
    // for up to ten seconds.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(a) && QFile::exists(b), 10000);

    usePort(a);
    m_far.setPortName(QFileInfo(b).symLinkTarget());
    QVERIFY2(m_far.open(QIODevice::ReadOnly), qPrintable(m_far.errorString()));
}

void tst_CustomerDisplay::cleanupTestCase()
{
    m_far.close();
    m_socat.terminate();
    m_socat.waitForFinished(5000);
    qz::settings::SetSettingsFilePath(QString());
}

// Gathers input until the expected count has arrived or 30 seconds have passed, and returns
// whatever came. A short message therefore fails the caller's comparison instead of hanging the
// run.
QByteArray tst_CustomerDisplay::readFarEnd(int expected)
{
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    while (got.size() < expected && clock.elapsed() < 30000) {
        // Bytes already buffered are taken first, because waitForReadyRead waits for new ones
        // only.
        if (m_far.bytesAvailable() > 0 || m_far.waitForReadyRead(200))
            got += m_far.readAll();
    }
    // Anything more that is already on its way belongs to this message too.
    if (m_far.waitForReadyRead(100))
        got += m_far.readAll();
    return got;
}

void tst_CustomerDisplay::messages_data()
{
    QTest::addColumn<QByteArray>("selector");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QByteArray>("bytes");
    // The bytes split into 1b 73 32, the selector; 1b 51 41, which precedes the number; 31 32 2e
    // 35 30, the text 12.50; and 0d, the end.
    QTest::newRow("total, two decimals as shown")
        << QByteArray("\x1bs2") << QStringLiteral("12.50") << QByteArray::fromHex("1b73321b514131322e35300d");
    QTest::newRow("tendered 100") << QByteArray("\x1bs3") << QStringLiteral("100") << QByteArray::fromHex("1b73331b51413130300d");
    // An empty number still sends the prefix and the carriage return, seven bytes in all.
    QTest::newRow("wholesale save: change box empty")
        << QByteArray("\x1bs4") << QString() << QByteArray::fromHex("1b73341b51410d");
    QTest::newRow("negative change") << QByteArray("\x1bs4") << QStringLiteral("-12.5")
                                     << QByteArray::fromHex("1b73341b51412d31322e350d");
    QTest::newRow("text typed into 交来 goes in GBK")
        << QByteArray("\x1bs3") << QStringLiteral("10元") << QByteArray::fromHex("1b73331b51413130d4aa0d");
    // The emoji takes two UTF-16 units in the QString yet becomes a single 3f, a question mark,
    // and the 2 after it survives.
    QTest::newRow("a character GBK lacks costs only itself")
        << QByteArray("\x1bs3") << QStringLiteral("1😀2") << QByteArray::fromHex("1b73331b5141313f320d");
}

void tst_CustomerDisplay::messages()
{
    QFETCH(QByteArray, selector);
    QFETCH(QString, number);
    QFETCH(QByteArray, bytes);
    // The table's last column is the whole message: selector and number write together.
    QCOMPARE(selector + DisplayNumberBytes(number), bytes);
    // Leftovers from an earlier row would otherwise be counted as part of this message.
    m_far.readAll();
    SendDisplayMessage(selector, number);
    QCOMPARE(readFarEnd(bytes.size()).toHex(' '), bytes.toHex(' '));
}

// One message per keystroke, the port opened and closed each time: a port held between
// messages would show here as a failure to reopen.
void tst_CustomerDisplay::tenderedPerKeystroke()
{
    m_far.readAll();
    for (const QString& text : {QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("100")})
        SendDisplayMessage("\x1bs3", text);
    // The three messages take 8, 9 and 10 bytes, so 27 must arrive in order, each with its own
    // selector and carriage return.
    const QByteArray expected = QByteArray("\x1bs3\x1bQA" "1\r" "\x1bs3\x1bQA" "10\r" "\x1bs3\x1bQA" "100\r");
    QCOMPARE(readFarEnd(expected.size()).toHex(' '), expected.toHex(' '));
}

void tst_CustomerDisplay::displayDrawer()
{
    m_far.readAll();
    // An empty string means success; unreachablePort expects text from the same call.
    QCOMPARE(OpenDisplayDrawer(), QString());
    QCOMPARE(readFarEnd(2).toHex(' '), QByteArray("02 4d"));
}

// No display: messages end quietly, F5 says why with the port error's own words.
void tst_CustomerDisplay::unreachablePort()
{
    const QString port = CustomerDisplayPort();
    const QString missing = m_dir.filePath(QStringLiteral("no-such-tty"));
    usePort(missing);
    QCOMPARE(CustomerDisplayPort(), missing);
    SendDisplayMessage("\x1bs2", QStringLiteral("12.50"));
    const QString error = OpenDisplayDrawer();
    // The working port is restored before the last check, since a failing QVERIFY2 leaves the
    // function at once.
    usePort(port);
    QVERIFY2(!error.isEmpty(), qPrintable(error));
}

QTEST_GUILESS_MAIN(tst_CustomerDisplay)
#include "tst_customerdisplay.moc"
