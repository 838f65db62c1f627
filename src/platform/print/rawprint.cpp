#include "platform/print/rawprint.h"

#include "platform/print/jobwatch.h"
#include "platform/print/printservice.h"
#include "platform/print/sharedprinter.h"
#include "platform/print/spooler.h"

#include <QDir>
#include <QFile>

#include <cups/ipp.h>


namespace qz::print {

namespace {

QString invalidPrinter()
{
    return QStringLiteral("打印机无效");
}

// The spooler's reason in the clerk's words before the port error, or the port error alone:
// its English text never reaches the till.
QString portError(const QString& description)
{
    if (description.isEmpty())
        return QStringLiteral("打开端口出错。");
    return description + QStringLiteral(",打开端口出错。");
}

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

    JobWatch& watch = JobWatch::instance();
    // A pulse still waiting opens the drawer when its printer, or the print service, comes back:
    // a second one would open it twice. Asked first, as a service that does not answer knows no
    // printer; where none is named (the default printer), a pulse waiting at any printer answers.
    if (const QString waits = watch.drawerWaits(printer); !waits.isEmpty())
        return waits;
    Spooler& spooler = CurrentSpooler();
    PrintService::Press press;
    // The printers as the service named them last: never waited for. Where it has not named
    // them yet, the pulse goes to the printer asked for, or to the default it names then.
    const PrinterList printers = InstalledPrinters();
    const QString name = printer.isEmpty() ? printers.names.value(0) : printer;
    if (printers.known == PrinterList::Known::ServiceDown && spooler.service() == ServiceState::Down)
        return portError(StateReason(PrinterState::ServiceDown));
    // Not named yet, and not answering now: nothing is handed over.
    if (printers.known == PrinterList::Known::NotYet && KnownServiceState() == ServiceState::Silent)
        return SilentDrawerText();
    if (printers.answered() && (name.isEmpty() || !printers.names.contains(name)))
        return invalidPrinter();
    const HandOver handed = spooler.handOver(name, RawJobTitle(), "application/vnd.cups-raw", data, {}, false);
    const QString at = handed.printer.isEmpty() ? name : handed.printer;
    switch (handed.outcome) {
    case HandOver::Outcome::Unanswered:
        return SilentDrawerText();
    case HandOver::Outcome::Refused:
        // A printer deleted since the service named its printers is no printer, as before.
        if (handed.answer.status == IPP_STATUS_ERROR_NOT_FOUND)
            return invalidPrinter();
        return portError(RefusalReason(handed.answer));
    case HandOver::Outcome::Pending:
        // Taken and not answered since: the pulse is on its way and the drawer opens when the
        // service answers, so a second pulse is not sent meanwhile.
        watch.followUnanswered(at, handed.answer.job, JobWatch::Kind::Drawer);
        return JobWatch::SilentText(at, JobWatch::Kind::Drawer);
    case HandOver::Outcome::Taken:
        break;
    }
    // Taken and then thrown out at once is a drawer that did not open: said so, as a refusal is.
    if (handed.fate == JobFate::Aborted || handed.fate == JobFate::Cancelled)
        return portError(FateReason(handed.fate));
    // A paused queue opens the drawer when it is resumed: the cashier who presses F4 again
    // then opens it twice. A printer that does not answer is found out a moment later.
    watch.follow(at, handed.answer.job, JobWatch::Kind::Drawer, handed.paused, {}, 0, 1, 0, nullptr, handed.fate);
    if (handed.paused)
        return JobWatch::HeldText(at, JobWatch::Kind::Drawer, true);
    return {};
}

QString OpenCashDrawer(const QByteArray& bytes)
{
    return SendRawJob(ChosenPrinterName(), bytes);
}

} // namespace qz::print
