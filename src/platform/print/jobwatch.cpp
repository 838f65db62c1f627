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

QString JobWatch::BusyText(const QString& printer, int ahead)
{
    if (ahead < 0)
        return QStringLiteral("打印机“%1”前面还有打印任务，这次打印将在它们之后打出，请不要重复打印。").arg(printer);
    return QStringLiteral("打印机“%1”前面还有%2个打印任务，这次打印将在它们之后打出，请不要重复打印。").arg(printer).arg(ahead);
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

QString JobWatch::LostPagesText(const QString& printer, bool cancelled, const QString& pages, const QString& reason,
                                bool remain)
{
    const QString why = reason.isEmpty() ? QString() : QStringLiteral("（%1）").arg(reason);
    const QString what = (cancelled ? QStringLiteral("已被取消") : QStringLiteral("出错中止")) + why;
    // A page cancelled leaves the others as they were; a page a queue aborted on an error
    // says nothing of those after it, which the same error may stop too.
    if (remain && cancelled)
        return QStringLiteral("打印机“%1”上这次打印的第%2页%3，没有打印，其余各页仍会打出。").arg(printer, pages, what);
    return QStringLiteral("打印机“%1”上这次打印的第%2页%3，没有打印。").arg(printer, pages, what);
}

QString JobWatch::GoneText(const QString& printer)
{
    return QStringLiteral("打印机“%1”上的这次打印已不在打印队列中，不能确定是否已打出。请先查看打印机，确实没有打出再重新打印。")
        .arg(printer);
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

void JobWatch::follow(const QString& printer, int job, Kind kind, bool told, const QString& document, int run,
                      int pages, int page)
{
    if (printer.isEmpty() || job <= 0)
        return;
    const int first = run > 0 ? run : job;
    m_jobs.append({printer, job, kind, told, told, document, first, std::max(1, pages), std::max(0, page)});
    const RunKey key{printer, first};
    if (kind == Kind::Pages && !told && !m_runs.contains(key)) {
        // What is ahead of the run when it is handed over: a printer that gets through some of
        // it within the run's time is working, not switched off.
        Run r;
        r.since = now();
        const JobsAhead ahead = CurrentSpooler().jobsAhead(printer, first);
        r.ahead = ahead.shown;
        r.unseen = ahead.unseen;
        m_runs.insert(key, r);
    }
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

JobWatch::Verdict JobWatch::judge(const RunKey& key, Run& run, qint64 at, int* busyAhead)
{
    const JobsAhead ahead = CurrentSpooler().jobsAhead(key.first, key.second);
    if (!ahead.known)
        return Verdict::Waits; // the print system did not answer: judged at the next look
    // Progress: a job that was ahead has finished, fewer jobs the queue does not show are
    // left, or a page of the run itself came out.
    bool progress = run.done > run.doneThen || ahead.unseen < run.unseen;
    for (int id : std::as_const(run.ahead))
        progress = progress || !ahead.shown.contains(id);
    if (!progress)
        return Verdict::Late;
    const int unseenBefore = run.unseen;
    run.since = at;
    run.ahead = ahead.shown;
    run.unseen = ahead.unseen;
    run.doneThen = run.done;
    if (ahead.unseen == 0 && !ahead.shown.isEmpty()) {
        *busyAhead = int(ahead.shown.size());
        return Verdict::Busy;
    }
    // Jobs it does not show may be behind this run as well as ahead of it: told only while
    // some are seen to go.
    if (ahead.unseen > 0 && (!ahead.shown.isEmpty() || ahead.unseen < unseenBefore)) {
        *busyAhead = -1;
        return Verdict::Busy;
    }
    return Verdict::Waits; // the printer has come to this run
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
    // Jobs found lost in this look: told once the look knows what is left of their runs.
    struct LostJob {
        RunKey run;
        Kind kind = Kind::Pages;
        int page = 0;
        JobFate fate = JobFate::Cancelled; // Cancelled, Aborted or Gone
        QString reason;
    };
    QList<LostJob> lostJobs;
    QList<bool> finished(m_jobs.size(), false);
    QHash<QString, JobHistory> histories; // asked once a look, where a job is no longer known
    // A page of a run seen finished: the pages left are given their time from now, when it is
    // seen, not from whenever the run is next judged.
    const auto pageFinished = [&](const RunKey& key) {
        if (const auto run = m_runs.find(key); run != m_runs.end()) {
            ++run->done;
            run->since = at;
            run->doneThen = run->done;
        }
    };
    const auto tell = [&](const QString& printer, const QString& text) {
        if (!toldNow.contains(printer + QLatin1Char('\n') + text)) {
            toldNow.insert(printer + QLatin1Char('\n') + text);
            TellPrinterNotice(printer, text, NoticeKind::Held);
        }
    };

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
        const RunKey key{f.printer, f.run};
        const JobStatus status = spooler.jobStatus(f.printer, f.job);
        switch (status.fate) {
        case JobFate::Gone:
            if (f.kind == Kind::Pages) {
                // The print system no longer knows a job never seen printed. Where it keeps
                // its finished jobs on record, it let go of this one without finishing it (a
                // print service that ended before it wrote the job down): it may never come
                // out. Where it keeps none, a job forgets itself the moment it printed: only
                // one told of as held or not out is said to be in doubt, and the clerk who
                // heard that is told it is no longer waited for.
                if (!f.told) {
                    if (!histories.contains(f.printer))
                        histories.insert(f.printer, spooler.jobHistory(f.printer));
                    const JobHistory history = histories.value(f.printer);
                    if (history == JobHistory::Unknown)
                        continue; // asked again at the next look
                    if (history == JobHistory::None) {
                        // Most likely printed; in any case it may have come out.
                        finished[i] = true;
                        ++m_runPast[key].out;
                        pageFinished(key);
                        continue;
                    }
                }
                lostJobs.append({key, f.kind, f.page, JobFate::Gone, {}});
                finished[i] = true;
                continue;
            }
            // A drawer pulse opens the drawer or does not, as the clerk sees.
            finished[i] = true;
            continue;
        case JobFate::Printed:
            finished[i] = true;
            ++m_runPast[key].out;
            pageFinished(key);
            continue;
        case JobFate::Cancelled:
        case JobFate::Aborted:
            lostJobs.append({key, f.kind, f.page, status.fate, status.reason});
            finished[i] = true;
            continue;
        case JobFate::Unknown:
            continue; // the print system did not answer: asked again at the next look
        default:
            break;
        }
        if (f.settled)
            continue;
        if (!states.contains(f.printer))
            states.insert(f.printer, spooler.printerState(f.printer));
        const PrinterState state = states.value(f.printer);
        const bool paused = state == PrinterState::Paused;
        // Five bytes a printer is still busy with after the moment have not reached it,
        // whatever the print system says of the printer (it often says nothing).
        const bool held = paused || state == PrinterState::Unreachable
                          || (f.kind == Kind::Drawer && status.fate == JobFate::Printing);
        if (!held)
            continue;
        tell(f.printer, HeldText(f.printer, f.kind, paused));
        f.told = f.settled = true;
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
    // The pages each run still has to print; a run none of whose jobs is left is forgotten.
    QHash<RunKey, int> pending;
    for (const Followed& f : std::as_const(m_jobs))
        pending[RunKey{f.printer, f.run}] += f.pages;

    // What was lost, told by run: a run of which nothing came out, nothing is left and no
    // page was named before is told as a whole; pages lost from a run some of whose pages came
    // out, are still to come or were named are named, as printing the whole run again would
    // give the others twice.
    struct PagesLost {
        QList<int> pages;
        QStringList reasons;
    };
    QList<QPair<QString, QString>> lost; // printer, text
    QList<QPair<RunKey, bool>> byPages;  // run and cancelled (not aborted), in the order found
    QHash<QPair<RunKey, bool>, PagesLost> lostPages;
    for (const LostJob& j : std::as_const(lostJobs)) {
        QString text;
        const bool cancelled = j.fate == JobFate::Cancelled;
        const RunPast past = m_runPast.value(j.run);
        if (j.fate == JobFate::Gone) {
            text = GoneText(j.run.first);
        } else if (j.kind == Kind::Pages && j.page > 0 && (pending.contains(j.run) || past.out > 0 || past.named > 0)) {
            const QPair<RunKey, bool> group{j.run, cancelled};
            if (!lostPages.contains(group))
                byPages << group;
            PagesLost& entry = lostPages[group];
            entry.pages << j.page;
            if (!j.reason.isEmpty() && !entry.reasons.contains(j.reason))
                entry.reasons << j.reason;
            continue;
        } else {
            text = LostText(j.run.first, j.kind, cancelled, j.reason);
        }
        if (!lost.contains(qMakePair(j.run.first, text)))
            lost << qMakePair(j.run.first, text);
    }
    for (const auto& group : std::as_const(byPages)) {
        PagesLost found = lostPages.value(group);
        m_runPast[group.first].named += int(found.pages.size());
        std::sort(found.pages.begin(), found.pages.end());
        QStringList parts;
        for (qsizetype k = 0; k < found.pages.size();) {
            qsizetype end = k;
            while (end + 1 < found.pages.size() && found.pages[end + 1] == found.pages[end] + 1)
                ++end;
            parts << (end == k ? QString::number(found.pages[k])
                               : QStringLiteral("%1–%2").arg(found.pages[k]).arg(found.pages[end]));
            k = end + 1;
        }
        lost << qMakePair(group.first.first,
                          LostPagesText(group.first.first, group.second, parts.join(QStringLiteral("、")),
                                        found.reasons.join(QStringLiteral("；")), pending.contains(group.first)));
    }
    for (auto run = m_runs.begin(); run != m_runs.end();)
        run = pending.contains(run.key()) ? std::next(run) : m_runs.erase(run);
    for (auto past = m_runPast.begin(); past != m_runPast.end();)
        past = pending.contains(past.key()) ? std::next(past) : m_runPast.erase(past);

    // A run a working printer would have printed by now has not come out, all its pages judged
    // as one: the printer is off or cut off (the print system may say no more than a message),
    // unless it is still getting through what was ahead of the run.
    QHash<RunKey, Verdict> verdicts;
    for (const Followed& f : std::as_const(m_jobs)) {
        const RunKey key{f.printer, f.run};
        const auto run = m_runs.find(key);
        if (f.kind != Kind::Pages || f.settled || verdicts.contains(key) || run == m_runs.end()
            || at - run->since < RunBoundMs(pending.value(key)))
            continue;
        int ahead = 0;
        const Verdict verdict = judge(key, *run, at, &ahead);
        verdicts.insert(key, verdict);
        if (verdict == Verdict::Busy) {
            tell(f.printer, BusyText(f.printer, ahead));
        } else if (verdict == Verdict::Late) {
            if (!messages.contains(f.printer))
                messages.insert(f.printer, spooler.stateMessage(f.printer));
            tell(f.printer, LateText(f.printer, messages.value(f.printer)));
        }
    }
    for (Followed& f : m_jobs) {
        const Verdict verdict = verdicts.value(RunKey{f.printer, f.run}, Verdict::Waits);
        if (verdict != Verdict::Waits && !f.settled) {
            f.told = true;
            f.settled = verdict == Verdict::Late;
        }
    }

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
        // The next look: in a while, or when a run reaches its bound, whichever comes first.
        qint64 next = AgainMs;
        for (const Followed& f : std::as_const(m_jobs)) {
            const auto run = m_runs.constFind(RunKey{f.printer, f.run});
            if (f.settled || run == m_runs.cend())
                continue;
            const qint64 due = run->since + RunBoundMs(pending.value(run.key())) - at;
            if (due > 0)
                next = std::min(next, due);
        }
        lookAgainIn(next);
    }
    return true;
}

void JobWatch::clear()
{
    m_jobs.clear();
    m_runs.clear();
    m_runPast.clear();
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
