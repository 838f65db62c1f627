#include "platform/devices/SoundPlayer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

// Q_INIT_RESOURCE must stand outside any namespace. Referencing the initialiser here also
// keeps the linker from dropping the sounds out of the static library.
static void initSoundResources()
{
    Q_INIT_RESOURCE(sounds);
}

namespace qz::devices {

namespace {

// One effect for the whole program: a new sound replaces the old one, as a single sound
// buffer would, and the old sound is stopped before its source goes away.
QPointer<QSoundEffect> g_effect;

QSoundEffect* effect()
{
    if (!g_effect) {
        // Owned by the application, so it goes before the audio backend is torn down.
        g_effect = new QSoundEffect(QCoreApplication::instance());
    }
    return g_effect;
}

void play(const QUrl& source)
{
    if (!soundOutputAvailable() || !QCoreApplication::instance())
        return;
    QSoundEffect* fx = effect();
    fx->stop();
    fx->setSource(source);
    fx->play(); // plays once loaded; never blocks
}

} // namespace

QString soundResourcePath(int id)
{
    static const bool initialised = (initSoundResources(), true);
    Q_UNUSED(initialised);
    return QStringLiteral(":/sounds/%1.wav").arg(id);
}

bool soundOutputAvailable()
{
    // Without an application there is no backend to ask yet; the answer is kept only once
    // there is one, so an early question does not silence the program for good.
    if (!QCoreApplication::instance())
        return false;
    static const bool available = [] {
        // The offscreen platform is what the tests run on; asking the audio backend there
        // only costs time and prints warnings.
        if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen"))
            return false;
        return !QMediaDevices::audioOutputs().isEmpty();
    }();
    return available;
}

void PlayResSound(int id)
{
    const QString path = soundResourcePath(id);
    if (!QFile::exists(path))
        throw SoundError(326, QStringLiteral("找不到标识符为“%1”的资源").arg(id));
    play(QUrl(QStringLiteral("qrc") + path));
}

bool PlayWaveFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    play(QUrl::fromLocalFile(info.absoluteFilePath()));
    return true;
}

} // namespace qz::devices
