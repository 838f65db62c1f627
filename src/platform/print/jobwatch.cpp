#include "platform/print/jobwatch.h"

#include "platform/print/spooler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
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

void TellPrinterNotice(const QString& printer, const QString& text, NoticeKind kind)
{
    if (printerNotice())
        printerNotice()(printer, text, kind);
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

QString JobWatch::LateText(const QString& printer, const QString& message)
{
    QString text = QStringLiteral("打印机“%1”还没有打出这次打印（可能没有开机或没有连接），打印机恢复后将打出，请不要重复打印。")
                       .arg(printer);
    if (!message.isEmpty())
        text += QStringLiteral("打印机报告：") + message;
    return text;
}

QString JobWatch::LostText(const QString& printer, Kind kind, bool cancelled, const QString& reason)
{
    const QString why = reason.isEmpty() ? QString() : QStringLiteral("（%1）").arg(reason);
    if (kind == Kind::Drawer)
        return cancelled ? QStringLiteral("打印机“%1”上的开钱箱指令已被取消%2，钱箱没有打开。").arg(printer, why)
                         : QStringLiteral("打印机“%1”上的开钱箱指令出错中止%2，钱箱没有打开。").arg(printer, why);
    return cancelled ? QStringLiteral("打印机“%1”上的这次打印已被取消%2，没有打印。").arg(printer, why)
                     : QStringLiteral("打印机“%1”上的这次打印出错中止%2，没有打印。").arg(printer, why);
}

qint64 JobWatch::now() const
{
    if (m_clock)
        return m_clock();
    static const QElapsedTimer steady = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return steady.elapsed();
}

void JobWatch::setClock(Clock clock)
{
    m_clock = std::move(clock);
    if (m_clock && m_timer)
        m_timer->stop();
}

void JobWatch::follow(const QString& printer, int job, Kind kind, bool told, bool slip, const QString& document)
{
    if (printer.isEmpty() || job <= 0)
        return;
    m_jobs.append({printer, job, kind, told, slip, document, now()});
    lookAgainIn(MomentMs);
}

bool JobWatch::drawerWaiting(const QString& printer)
{
    Spooler& spooler = CurrentSpooler();
    return std::any_of(m_jobs.cbegin(), m_jobs.cend(), [&](const Followed& f) {
        return f.kind == Kind::Drawer && f.printer == printer && waiting(spooler.fate(f.printer, f.job));
    });
}

bool JobWatch::documentWaiting(const QString& document)
{
    if (document.isEmpty())
        return false;
    Spooler& spooler = CurrentSpooler();
    return std::any_of(m_jobs.cbegin(), m_jobs.cend(), [&](const Followed& f) {
        return f.document == document && waiting(spooler.fate(f.printer, f.job));
    });
}

bool JobWatch::lookNow()
{
    if (m_timer)
        m_timer->stop();
    if (m_jobs.isEmpty())
        return false;
    Spooler& spooler = CurrentSpooler();
    const qint64 at = now();
    QElapsedTimer spent;
    spent.start();

    QSet<QString> heldBefore;
    for (const Followed& f : std::as_const(m_jobs))
        if (f.told)
            heldBefore.insert(f.printer);
    QHash<QString, PrinterState> states;
    QHash<QString, QString> messages;
    QSet<QString> toldNow;             // printer and text told in this look: a run's pages are told once
    QList<QPair<QString, QString>> lost; // printer, text
    QList<bool> finished(m_jobs.size(), false);

    // One request per job; a look that has asked for long enough leaves the rest to the next
    // one, which starts with them: the window is never held up by a long run's jobs.
    const qsizetype count = m_jobs.size();
    const qsizetype start = m_next < count ? m_next : 0;
    qsizetype resume = -1;
    for (qsizetype k = 0; k < count; ++k) {
        const qsizetype i = (start + k) % count;
        if (k > 0 && spent.elapsed() >= LookBudgetMs) {
            resume = i;
            break;
        }
        Followed& f = m_jobs[i];
        const JobStatus status = spooler.jobStatus(f.printer, f.job);
        switch (status.fate) {
        case JobFate::Printed:
        case JobFate::Gone: // the print system no longer keeps it: nothing more will be heard of it
            finished[i] = true;
            continue;
        case JobFate::Cancelled:
        case JobFate::Aborted: {
            const QPair<QString, QString> told{
                f.printer, LostText(f.printer, f.kind, status.fate == JobFate::Cancelled, status.reason)};
            if (!lost.contains(told))
                lost << told;
            finished[i] = true;
            continue;
        }
        case JobFate::Unknown:
            continue; // the print system did not answer: asked again at the next look
        default:
            break;
        }
        if (f.told)
            continue;
        if (!states.contains(f.printer))
            states.insert(f.printer, spooler.printerState(f.printer));
        const PrinterState state = states.value(f.printer);
        const bool paused = state == PrinterState::Paused;
        // Five bytes a printer is still busy with after the moment have not reached it,
        // whatever the print system says of the printer (it often says nothing).
        const bool held = paused || state == PrinterState::Unreachable
                          || (f.kind == Kind::Drawer && status.fate == JobFate::Printing);
        // A slip a working printer would have printed by now has not come out: the printer
        // is off or cut off, though the print system may say no more than a message.
        const bool late = f.kind == Kind::Pages && f.slip && at - f.handedAt >= SlipBoundMs;
        if (!held && !late)
            continue;
        QString text;
        if (held) {
            text = HeldText(f.printer, f.kind, paused);
        } else {
            if (!messages.contains(f.printer))
                messages.insert(f.printer, spooler.stateMessage(f.printer));
            text = LateText(f.printer, messages.value(f.printer));
        }
        if (!toldNow.contains(f.printer + QLatin1Char('\n') + text)) {
            toldNow.insert(f.printer + QLatin1Char('\n') + text);
            TellPrinterNotice(f.printer, text, NoticeKind::Held);
        }
        f.told = true;
    }

    QList<Followed> left;
    m_next = 0;
    for (qsizetype i = 0; i < count; ++i) {
        if (i == resume)
            m_next = left.size();
        if (!finished.at(i))
            left << m_jobs.at(i);
    }
    m_jobs = std::move(left);

    // A printer that has printed (or lost) all it held: its notice goes; a job lost is told.
    for (const QString& printer : std::as_const(heldBefore)) {
        const bool stillHeld = std::any_of(m_jobs.cbegin(), m_jobs.cend(),
                                           [&](const Followed& f) { return f.told && f.printer == printer; });
        if (!stillHeld)
            TellPrinterNotice(printer, QString(), NoticeKind::Held);
    }
    for (const auto& [printer, text] : std::as_const(lost))
        TellPrinterNotice(printer, text, NoticeKind::Lost);

    if (!m_jobs.isEmpty()) {
        // The next look: in a while, or when a slip reaches its bound, whichever comes first.
        qint64 next = AgainMs;
        for (const Followed& f : std::as_const(m_jobs))
            if (f.slip && !f.told && f.handedAt + SlipBoundMs > at)
                next = std::min(next, f.handedAt + SlipBoundMs - at);
        lookAgainIn(next);
    }
    return true;
}

void JobWatch::clear()
{
    m_jobs.clear();
    m_next = 0;
    if (m_timer)
        m_timer->stop();
}

void JobWatch::lookAgainIn(qint64 ms)
{
    if (m_clock)
        return; // the test that set the clock runs the looks
    if (!m_timer) {
        if (!QCoreApplication::instance())
            return; // no event loop to look from: only lookNow() does
        m_timer = new QTimer(QCoreApplication::instance());
        m_timer->setSingleShot(true);
        QObject::connect(m_timer, &QTimer::timeout, m_timer, [] { JobWatch::instance().lookNow(); });
    }
    if (!m_timer->isActive() || m_timer->remainingTime() > ms)
        m_timer->start(int(std::max<qint64>(ms, 0)));
}

} // namespace qz::print
