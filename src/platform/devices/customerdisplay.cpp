#include "platform/devices/customerdisplay.h"

#include "platform/exportfile/gbkcodec.h"
#include "platform/settings/settingsstore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSerialPort>

namespace qz::devices {

namespace {

Q_LOGGING_CATEGORY(lcDisplay, "qz.devices.display")

// The display takes a few bytes at 2400 baud: a second is far more than any message needs, and
// a port that takes longer is not going to take them.
constexpr int WriteTimeoutMs = 1000;

QString programName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

// Opens the port, writes each part as one whole write, waits until it has left, closes.
// Empty on success, else the port's description of what failed.
QString sendParts(std::initializer_list<QByteArray> parts)
{
    QSerialPort port;
    port.setPortName(CustomerDisplayPort());
    if (!port.open(QIODevice::ReadWrite))
        return port.errorString();
    const bool settled = port.setBaudRate(QSerialPort::Baud2400) && port.setParity(QSerialPort::NoParity)
                         && port.setDataBits(QSerialPort::Data8) && port.setStopBits(QSerialPort::OneStop)
                         && port.setFlowControl(QSerialPort::NoFlowControl);
    QString error = settled ? QString() : port.errorString();
    for (const QByteArray& part : parts) {
        if (!error.isEmpty())
            break;
        if (port.write(part) != part.size() || !port.waitForBytesWritten(WriteTimeoutMs))
            error = port.errorString();
    }
    port.close();
    return error;
}

} // namespace

QString CustomerDisplayPort()
{
    return settings::GetSetting(programName(), QStringLiteral("Devices"), QStringLiteral("CustomerDisplay"),
                                QStringLiteral("/dev/ttyS0"));
}

QByteArray DisplayNumberBytes(const QString& number)
{
    QByteArray bytes("\x1bQA");
    exportfile::GbkCodec gbk;
    // Character by character, so one character the page lacks costs only itself, as the
    // system's 8-bit conversion did.
    for (qsizetype i = 0; i < number.size();) {
        const QString ch = exportfile::GbkCodec::characterAt(number, i);
        if (gbk.encode(ch, bytes) != -1)
            bytes.append('?');
        i += ch.size();
    }
    bytes.append('\r');
    return bytes;
}

void SendDisplayMessage(const QByteArray& selector, const QString& number)
{
    const QString error = sendParts({selector, DisplayNumberBytes(number)});
    if (!error.isEmpty())
        qCInfo(lcDisplay) << "customer display not reached:" << error;
}

QString SendDisplaySelector(const QByteArray& selector)
{
    return sendParts({selector});
}

QString OpenDisplayDrawer()
{
    return SendDisplaySelector(QByteArray("\x02M"));
}

} // namespace qz::devices
