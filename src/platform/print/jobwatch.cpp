#include "platform/print/jobwatch.h"

#include "platform/print/spooler.h"

#include <QCoreApplication>
#include <QSet>
#include <QTimer>

#include <algorithm>

namespace qz::print {

namespace {

PrinterNotice& printerNotice()
{
    static PrinterNotice notice;
    return notice;
}

bool waiting(JobFate fate)
{
    return fate == JobFate::Queued || fate == JobFate::Printing || fate == JobFate::Stopped;
}

} // namespace

void SetPrinterNotice(PrinterNotice notice)
{
    printerNotice() = std::move(notice);
}

void TellPrinterNotice(const QString& printer, const QString& text)
{
    if (printerNotice())
        printerNotice()(printer, text);
}

JobWatch& JobWatch::instance()
{
    static JobWatch watch;
    return watch;
}

QString JobWatch::HeldText(const QString& printer, Kind kind, bool paused)
{
    if (kind == Kind::Drawer)
        return paused ? QStringLiteral("打印机“%1”已暂停，钱箱将在打印机恢复后打开。").arg(printer)
                      : QStringLiteral("打印机“%1”没有响应，钱箱将在打印机恢复后打开，请不要重复开钱箱。").arg(printer);
    return paused ? QStringLiteral("打印机“%1”已暂停，这次打印将在打印机恢复后打出，请不要重复打印。").arg(printer)
                  : QStringLiteral("打印机“%1”没有响应，这次打印将在打印机恢复后打出，请不要重复打印。").arg(printer);
}

void JobWatch::follow(const QString& printer, int job, Kind kind, bool told)
{
    if (printer.isEmpty() || job <= 0)
        return;
    m_jobs.append({printer, job, kind, told});
    lookAgainIn(MomentMs);
}

bool JobWatch::drawerWaiting(const QString& printer)
{
    Spooler& spooler = CurrentSpooler();
    return std::any_of(m_jobs.cbegin(), m_jobs.cend(), [&](const Followed& f) {
        return f.kind == Kind::Drawer && f.printer == printer && waiting(spooler.fate(f.printer, f.job));
    });
}

bool JobWatch::lookNow()
{
    if (m_timer)
        m_timer->stop();
    if (m_jobs.isEmpty())
        return false;
    Spooler& spooler = CurrentSpooler();
    QSet<QString> told;
    for (const Followed& f : std::as_const(m_jobs))
        if (f.told)
            told.insert(f.printer);
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        const JobFate fate = spooler.fate(it->printer, it->job);
        if (!waiting(fate)) {
            it = m_jobs.erase(it); // printed, or gone one way or another: nothing more to tell
            continue;
        }
        if (!it->told) {
            const PrinterState state = spooler.printerState(it->printer);
            // Five bytes a printer is still busy with after the moment have not reached it,
            // whatever the print system says of the printer (it often says nothing).
            const bool held = state == PrinterState::Paused || state == PrinterState::Unreachable
                              || (it->kind == Kind::Drawer && fate == JobFate::Printing);
            if (!held) {
                it = m_jobs.erase(it); // waiting its turn at a printer that prints
                continue;
            }
            TellPrinterNotice(it->printer, HeldText(it->printer, it->kind, state == PrinterState::Paused));
            it->told = true;
            told.insert(it->printer);
        }
        ++it;
    }
    for (const QString& printer : std::as_const(told)) {
        const bool stillHeld = std::any_of(m_jobs.cbegin(), m_jobs.cend(),
                                           [&](const Followed& f) { return f.told && f.printer == printer; });
        if (!stillHeld)
            TellPrinterNotice(printer, QString()); // it has printed what it held: the notice goes
    }
    if (!m_jobs.isEmpty())
        lookAgainIn(AgainMs);
    return true;
}

void JobWatch::clear()
{
    m_jobs.clear();
    if (m_timer)
        m_timer->stop();
}

void JobWatch::lookAgainIn(int ms)
{
    if (!m_timer) {
        if (!QCoreApplication::instance())
            return; // no event loop to look from: only lookNow() does
        m_timer = new QTimer(QCoreApplication::instance());
        m_timer->setSingleShot(true);
        QObject::connect(m_timer, &QTimer::timeout, m_timer, [] { JobWatch::instance().lookNow(); });
    }
    if (!m_timer->isActive() || m_timer->remainingTime() > ms)
        m_timer->start(ms);
}

} // namespace qz::print
