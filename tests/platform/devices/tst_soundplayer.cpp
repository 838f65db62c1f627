/*
 * Checks the built-in sounds and the two ways of playing one, by id and by file path. The resource
 * behind each known id is read and its wave header compared field by field, then played. Unknown
 * ids must throw, whereas an unusable path only returns false.
 */
#include "platform/devices/SoundPlayer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using namespace qz::devices;

class tst_SoundPlayer : public QObject {
    Q_OBJECT

private slots:
    void builtInSounds_data();
    void builtInSounds();
    void unknownId_data();
    void unknownId();
    void waveFile();
};

void tst_SoundPlayer::builtInSounds_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("bits");
    QTest::newRow("101 stop") << 101 << 1 << 8;
    QTest::newRow("102 warning") << 102 << 2 << 16;
    QTest::newRow("103 notice") << 103 << 1 << 8;
}

// Each id holds a complete PCM wave at 22,050 Hz that a player can start from memory.
void tst_SoundPlayer::builtInSounds()
{
    QFETCH(int, id);
    QFETCH(int, channels);
    QFETCH(int, bits);

    QFile f(soundResourcePath(id));
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
    const QByteArray wav = f.readAll();
    // The header checked below takes 44 bytes, so a larger size means there are samples after it.
    QVERIFY(wav.size() > 44 && wav.size() < 64 * 1024);
    QCOMPARE(wav.left(4), QByteArray("RIFF"));
    // The RIFF size leaves out the first eight bytes: a 1,044-byte file stores 1,036 here and
    // 1,000 at offset 40.
    QCOMPARE(qFromLittleEndian<quint32>(wav.constData() + 4), quint32(wav.size() - 8));
    QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
    QCOMPARE(qFromLittleEndian<quint16>(wav.constData() + 20), quint16(1)); // PCM
    QCOMPARE(int(qFromLittleEndian<quint16>(wav.constData() + 22)), channels);
    QCOMPARE(qFromLittleEndian<quint32>(wav.constData() + 24), quint32(22050));
    QCOMPARE(int(qFromLittleEndian<quint16>(wav.constData() + 34)), bits);
    QCOMPARE(wav.mid(36, 4), QByteArray("data"));
    QCOMPARE(qFromLittleEndian<quint32>(wav.constData() + 40), quint32(wav.size() - 44));

    PlayResSound(id); // returns at once, silent here
}

// 100 and 104 sit just outside the known range, and -101 would pass for 101 if the sign were
// dropped.
void tst_SoundPlayer::unknownId_data()
{
    QTest::addColumn<int>("id");
    QTest::newRow("0") << 0;
    QTest::newRow("100") << 100;
    QTest::newRow("104") << 104;
    QTest::newRow("-101") << -101;
}

void tst_SoundPlayer::unknownId()
{
    QFETCH(int, id);
    try {
        PlayResSound(id);
        QFAIL("no error for an unknown sound");
    } catch (const SoundError& e) {
        QCOMPARE(e.number(), 326);
        // The message must name the id that was asked for, so -101 has to appear with its sign.
        QVERIFY(e.text().contains(QString::number(id)));
    }
}

void tst_SoundPlayer::waveFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // This file is never created, so a missing path must give false without throwing.
    QVERIFY(!PlayWaveFile(dir.filePath("Reminder.w")));
    QVERIFY(!PlayWaveFile(dir.path())); // a folder is no sound

    // A copy of sound 103 supplies real wave data under a name that does not end in wav.
    const QString file = dir.filePath("Click.w");
    QVERIFY(QFile::copy(soundResourcePath(103), file));
    QVERIFY(PlayWaveFile(file));
}

QTEST_GUILESS_MAIN(tst_SoundPlayer)
#include "tst_soundplayer.moc"
