#include "platform/print/rawprint.h"

#include "platform/print/sharedprinter.h"

#include <cups/cups.h>

#include <QDir>
#include <QFile>

#include <memory>

namespace qz::print {

namespace {

QString invalidPrinter()
{
    return QStringLiteral("打印机无效");
}

QString portError(const QString& description)
{
    return description + QStringLiteral(",打开端口出错。");
}

QString cupsError()
{
    return QString::fromUtf8(cupsLastErrorString());
}

struct DestDeleter {
    void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};

} // namespace

QString RawJobTitle()
{
    return QStringLiteral("瑞禾远达医药进销存");
}

RawPrintScript::RawPrintScript(const QString& folder, const QStringList& printers)
    : m_folder(folder)
    , m_printers(printers)
{
    QDir().mkpath(folder);
}

QString RawPrintScript::writeJob(const QString& printer, const QString& title, const QByteArray& data)
{
    const QString name = printer.isEmpty() && !m_printers.isEmpty() ? m_printers.first() : printer;
    if (!m_printers.contains(name))
        return invalidPrinter();
    QFile file(QDir(m_folder).filePath(QStringLiteral("rawjob%1.bin").arg(m_files.size() + 1)));
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return portError(file.errorString());
    m_files << file.fileName();
    m_jobPrinters << name;
    m_jobTitles << title;
    return {};
}

QString SendRawJob(const QString& printer, const QByteArray& data)
{
    if (RawPrintScript* script = RawPrintScript::active())
        return script->writeJob(printer, RawJobTitle(), data);

    const QByteArray name = printer.toUtf8();
    std::unique_ptr<cups_dest_t, DestDeleter> dest(
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.isEmpty() ? nullptr : name.constData(), nullptr));
    if (!dest)
        return invalidPrinter();

    const QByteArray title = RawJobTitle().toUtf8();
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, dest->name, title.constData(), 0, nullptr);
    if (job == 0)
        return portError(cupsError());
    // A job that was created but not fed would sit in the queue forever: every failure from here
    // on cancels it, and is reported, so F4 never looks as if the drawer had been told to open.
    const auto fail = [&] {
        const QString error = portError(cupsError());
        cupsCancelJob2(CUPS_HTTP_DEFAULT, dest->name, job, 0);
        return error;
    };
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, dest->name, job, title.constData(), CUPS_FORMAT_RAW, 1)
        != HTTP_STATUS_CONTINUE)
        return fail();
    if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, data.constData(), size_t(data.size())) != HTTP_STATUS_CONTINUE)
        return fail();
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, dest->name) != IPP_STATUS_OK)
        return fail();
    return {};
}

QString OpenCashDrawer(const QByteArray& bytes)
{
    return SendRawJob(SharedPrinter().printerName(), bytes);
}

} // namespace qz::print
