#include "platform/print/jobwatch.h"

#include "platform/print/printservice.h"
#include "platform/print/spooler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>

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

QString JobWatch::GonePagesText(const QString& printer, const QString& pages)
{
    return QStringLiteral("打印机“%1”上这次打印的第%2页已不在打印队列中，不能确定是否已打出。请先查看打印机上有没有打出第%2页。")
        .arg(printer, pages);
}

QString JobWatch::SilentText(const QString& printer, Kind kind)
{
    // A pulse handed over is on its way: the service sends it to the printer once it answers.
    if (kind == Kind::Drawer)
        return QStringLiteral("打印服务没有响应，打印机“%1”的钱箱将在打印服务恢复后打开，请不要重复开钱箱。").arg(printer);
    return QStringLiteral("打印服务没有响应，暂时不能得知打印机“%1”上的这次打印是否已打出，请不要重复打印。").arg(printer);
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

struct JobWatch::LookPlan {
    qint64 at = 0;
    struct Ask {
        QString printer;
        int job = 0;
        Kind kind = Kind::Pages;
        bool told = false;
        bool settled = false;
    };
    QList<Ask> jobs; // in the order they are asked
    struct RunAsk {
        RunKey key;
        bool due = false; // judged in this look: the printer's words may be told
    };
    QList<RunAsk> runs; // runs whose jobs ahead are wanted: due, or not known yet
};

struct JobWatch::Findings {
    QHash<QPair<QString, int>, JobStatus> statuses;
    qsizetype asked = 0; // how many of the plan's jobs were asked before the look ran out of time
    QHash<QString, PrinterState> states;
    std::optional<JobHistory> history;
    QHash<RunKey, JobsAhead> ahead;
    QHash<QString, QString> messages;
    bool answered = false; // the service answered something
};

void JobWatch::follow(const QString& printer, int job, Kind kind, bool told, const QString& document, int run,
                      int pages, int page, const JobsAhead* ahead, JobFate fate)
{
    if (printer.isEmpty() || job <= 0)
        return;
    const int first = run > 0 ? run : job;
    Followed f{printer, job, kind, told, told, document, first, std::max(1, pages), std::max(0, page)};
    f.paused = told; // told at the hand-over only of a queue that holds it paused
    if (fate != JobFate::Unknown)
        f.fate = fate;
    m_jobs.append(f);
    ++m_epoch;
    const RunKey key{printer, first};
    if (kind == Kind::Pages && !told && !m_runs.contains(key)) {
        // What is ahead of the run when it is handed over: a printer that gets through some of
        // it within the run's time is working, not switched off.
        Run r;
        r.since = now();
        if (ahead && ahead->known) {
            r.ahead = ahead->shown;
            r.unseen = ahead->unseen;
        } else {
            r.aheadKnown = false;
        }
        m_runs.insert(key, r);
    }
    lookAgainIn(MomentMs);
}

void JobWatch::followUnanswered(const QString& printer, int job, Kind kind, const QString& document, int run,
                                int pages, int page)
{
    follow(printer, job, kind, false, document, run, pages, page);
    if (m_silentTold.contains(printer))
        return; // told once a silence
    m_silentTold.insert(printer);
    ++m_epoch;
    deliver({{printer, SilentText(printer, silentKind(printer)), NoticeKind::Held}});
}

JobWatch::Kind JobWatch::silentKind(const QString& printer) const
{
    const bool pages = std::any_of(m_jobs.cbegin(), m_jobs.cend(), [&](const Followed& f) {
        return f.printer == printer && f.kind == Kind::Pages;
    });
    return pages ? Kind::Pages : Kind::Drawer;
}

QString JobWatch::wordsFor(const QString& printer) const
{
    if (m_silentTold.contains(printer) && !m_ownWords.contains(printer))
        return SilentText(printer, silentKind(printer));
    return m_held.value(printer);
}

void JobWatch::deliver(const QList<Tell>& tells)
{
    // `tells` is the caller's own: nothing told changes it, whatever a notice does meanwhile.
    const quint64 decided = m_epoch;
    const quint64 cleared = m_cleared;
    for (qsizetype k = 0; k < tells.size(); ++k) {
        if (m_cleared != cleared)
            return; // cleared or stopped under a telling: nothing more of it is told
        const Tell tell = tells.at(k);
        if (tell.kind == NoticeKind::Lost) {
            TellPrinterNotice(tell.printer, tell.text, NoticeKind::Lost);
            continue;
        }
        QString text = tell.text;
        if (m_epoch != decided) {
            // The watch changed under a telling (a look applied, a job followed, from an event
            // loop the notice turned): the printer is told what the watch says of it now, if
            // that is not what it was told last.
            text = wordsFor(tell.printer);
            if (text == m_shown.value(tell.printer))
                continue;
        }
        if (text.isEmpty())
            m_shown.remove(tell.printer);
        else
            m_shown.insert(tell.printer, text);
        TellPrinterNotice(tell.printer, text, NoticeKind::Held);
    }
}

bool JobWatch::stillWaiting(const Followed& f)
{
    if (!waiting(f.fate))
        return false;
    // Asked now (the service's answer waits a second at most): the last look may be older than
    // the job's coming out. Where the service does not answer, as that look found it.
    const JobFate now = CurrentSpooler().fate(f.printer, f.job);
    return now == JobFate::Unknown || waiting(now);
}

QString JobWatch::drawerWaits(const QString& printer) const
{
    // Asked one by one within one bound, whatever their number; nothing is told meanwhile.
    PrintService::Press press;
    for (qsizetype k = 0; k < m_jobs.size(); ++k) {
        const Followed f = m_jobs.at(k);
        if (f.kind != Kind::Drawer || (!printer.isEmpty() && f.printer != printer) || !stillWaiting(f))
            continue;
        // Handed over while the service did not answer, and not seen since: on its way.
        if (m_silentTold.contains(f.printer) && !f.told)
            return SilentText(f.printer, Kind::Drawer);
        return HeldText(f.printer, Kind::Drawer, f.paused);
    }
    return {};
}

bool JobWatch::documentWaiting(const QString& document) const
{
    if (document.isEmpty())
        return false;
    // Pages still being handed over have no job yet, and will print.
    for (const auto& [of, pages] : std::as_const(m_handing))
        if (of == document && !pages.isEmpty())
            return true;
    PrintService::Press press; // its jobs asked within one bound, whatever their number
    return std::any_of(m_jobs.cbegin(), m_jobs.cend(), [&](const Followed& f) {
        return f.document == document && stillWaiting(f);
    });
}

void JobWatch::handing(int key, const QString& document, const QList<int>& pages)
{
    if (pages.isEmpty())
        m_handing.remove(key);
    else
        m_handing.insert(key, {document, pages});
}

void JobWatch::tellHeld(const QString& printer, const QString& text)
{
    hold(printer, text);
    ++m_epoch;
    deliver({{printer, text, NoticeKind::Held}});
}

void JobWatch::hold(const QString& printer, const QString& text)
{
    if (text.isEmpty()) {
        m_held.remove(printer);
        return;
    }
    m_held.insert(printer, text);
    // The printer's own words replace the service's for it, until the service answers again.
    if (m_silentTold.contains(printer))
        m_ownWords.insert(printer);
}

JobWatch::Verdict JobWatch::judge(const JobsAhead& ahead, Run& run, qint64 at, int* busyAhead)
{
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

JobWatch::LookPlan JobWatch::plan(qint64 at) const
{
    LookPlan p;
    p.at = at;
    const qsizetype count = m_jobs.size();
    const qsizetype start = m_next < count ? m_next : 0;
    QHash<RunKey, int> pending;
    QSet<RunKey> judged; // runs with a job of pages not settled yet
    for (qsizetype k = 0; k < count; ++k) {
        const Followed& f = m_jobs.at((start + k) % count);
        p.jobs.append({f.printer, f.job, f.kind, f.told, f.settled});
        pending[RunKey{f.printer, f.run}] += f.pages;
        if (f.kind == Kind::Pages && !f.settled)
            judged.insert(RunKey{f.printer, f.run});
    }
    for (auto run = m_runs.cbegin(); run != m_runs.cend(); ++run) {
        if (!judged.contains(run.key()))
            continue;
        const bool due = run->aheadKnown && at - run->since >= RunBoundMs(pending.value(run.key()));
        if (due || !run->aheadKnown)
            p.runs.append({run.key(), due});
    }
    return p;
}

JobWatch::Findings JobWatch::gather(Spooler& spooler, const LookPlan& plan)
{
    Findings found;
    QElapsedTimer spent;
    spent.start();
    // One request per job; a look that has asked for long enough leaves the rest to the next
    // one, which starts with them.
    for (const LookPlan::Ask& a : plan.jobs) {
        if (found.asked > 0 && spent.elapsed() >= LookBudgetMs)
            break;
        const JobStatus status = spooler.jobStatus(a.printer, a.job);
        found.statuses.insert({a.printer, a.job}, status);
        ++found.asked;
        found.answered = found.answered || status.fate != JobFate::Unknown;
        if (status.fate == JobFate::Gone && a.kind == Kind::Pages && !a.told && !found.history)
            found.history = spooler.jobHistory();
        if (waiting(status.fate) && !a.settled && !found.states.contains(a.printer))
            found.states.insert(a.printer, spooler.printerState(a.printer));
    }
    for (const LookPlan::RunAsk& r : plan.runs) {
        const JobsAhead ahead = spooler.jobsAhead(r.key.first, r.key.second);
        found.ahead.insert(r.key, ahead);
        found.answered = found.answered || ahead.known;
        if (r.due && !found.messages.contains(r.key.first))
            found.messages.insert(r.key.first, spooler.stateMessage(r.key.first));
    }
    return found;
}

bool JobWatch::lookNow()
{
    if (m_timer)
        m_timer->stop();
    m_looking = nullptr; // this look stands for the one out, if any
    if (m_silence)
        m_silence->stop();
    if (m_jobs.isEmpty())
        return false;
    const LookPlan p = plan(now());
    Findings found;
    QElapsedTimer asked;
    asked.start();
    if (SpoolerScript::active())
        found = gather(CurrentSpooler(), p);
    else
        PrintService::instance().run([&](Spooler& spooler) { found = gather(spooler, p); });
    apply(p, found, asked.elapsed() < SilentAfterMs);
    return true;
}

void JobWatch::lookLater()
{
    if (m_jobs.isEmpty() || m_looking)
        return;
    if (SpoolerScript::active()) {
        lookNow(); // a test's stand-in answers at once
        return;
    }
    // Asked on the print service's thread: the window goes on while the service takes its time.
    auto p = std::make_shared<LookPlan>(plan(now()));
    auto found = std::make_shared<Findings>();
    auto* looking = new QObject(QCoreApplication::instance());
    m_looking = looking;
    if (!m_silence) {
        m_silence = new QTimer(QCoreApplication::instance());
        m_silence->setSingleShot(true);
        QObject::connect(m_silence, &QTimer::timeout, m_silence, [] { JobWatch::instance().serviceSilent(); });
    }
    m_lookLate = false;
    m_silence->start(SilentAfterMs);
    PrintService::instance().post([p, found](Spooler& spooler) { *found = gather(spooler, *p); }, looking,
                                  [this, p, found, looking] {
                                      looking->deleteLater();
                                      if (m_looking != looking)
                                          return; // forgotten meanwhile (cleared)
                                      m_looking = nullptr;
                                      if (m_silence)
                                          m_silence->stop();
                                      apply(*p, *found, !m_lookLate);
                                  });
}

void JobWatch::serviceSilent()
{
    if (!m_looking)
        return;
    m_lookLate = true;
    // A service that answers, however slowly, is not silent: its answers to the look's (or a
    // long run's) questions keep coming. Silent once one question has gone unanswered a while.
    // The look is late all the same: its answer ends no silence and gives no run its time again.
    if (!PrintService::instance().silent()) {
        if (m_silence)
            m_silence->start(PrintService::AnswerMs);
        return;
    }
    // The look still waits for its answer: whether any job came out cannot be known now. Each
    // printer with a job followed is told so once a silence.
    QList<Tell> tells;
    for (qsizetype k = 0; k < m_jobs.size(); ++k) {
        const QString& printer = m_jobs.at(k).printer;
        if (m_silentTold.contains(printer))
            continue;
        m_silentTold.insert(printer);
        tells.append({printer, SilentText(printer, silentKind(printer)), NoticeKind::Held});
    }
    if (tells.isEmpty())
        return;
    ++m_epoch;
    deliver(tells);
}

void JobWatch::apply(const LookPlan& p, const Findings& found, bool inTime)
{
    const qint64 at = p.at;
    // What this look tells: decided here, and told only once all the watch holds is committed.
    QList<Tell> tells;
    // A service that answers within the bound again ends its silence; one that answers late (a
    // slow service) does not, nor does it give a run its time again.
    const bool silenceEnds = found.answered && inTime && !m_silentTold.isEmpty();
    if (silenceEnds) {
        // What its printers did meanwhile could not be seen: each run is given its time again,
        // before it is judged.
        const qint64 back = now();
        for (Run& run : m_runs)
            run.since = std::max(run.since, back);
    }
    const auto answeredAgain = [&] {
        // Its notice goes, and a printer's own notice comes back.
        if (!silenceEnds)
            return;
        for (const QString& printer : std::as_const(m_silentTold)) {
            if (m_ownWords.contains(printer))
                continue; // its own words are up already
            const bool told = std::any_of(m_jobs.cbegin(), m_jobs.cend(),
                                          [&](const Followed& f) { return f.told && f.printer == printer; });
            tells.append({printer, told ? m_held.value(printer) : QString(), NoticeKind::Held});
        }
        m_silentTold.clear();
        m_ownWords.clear();
    };
    const auto followedAt = [this](const QString& printer) {
        return std::any_of(m_jobs.cbegin(), m_jobs.cend(), [&](const Followed& f) { return f.printer == printer; });
    };

    // A finished job seen: the service keeps finished jobs on record, however it began.
    for (const JobStatus& status : found.statuses)
        if (status.fate == JobFate::Printed || status.fate == JobFate::Cancelled || status.fate == JobFate::Aborted)
            m_historySeen = true;
    const JobHistory history = m_historySeen ? JobHistory::Kept : found.history.value_or(JobHistory::Unknown);

    QSet<QString> heldBefore;
    for (const Followed& f : std::as_const(m_jobs))
        if (f.told)
            heldBefore.insert(f.printer);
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
            hold(printer, text);
            tells.append({printer, text, NoticeKind::Held});
        }
    };

    // The jobs in the order they were asked; one followed since the plan, or left for the next
    // look, is not judged now.
    QHash<QPair<QString, int>, qsizetype> index;
    for (qsizetype i = 0; i < m_jobs.size(); ++i)
        index.insert({m_jobs.at(i).printer, m_jobs.at(i).job}, i);
    for (qsizetype k = 0; k < found.asked && k < p.jobs.size(); ++k) {
        const auto where = index.constFind({p.jobs.at(k).printer, p.jobs.at(k).job});
        const auto status = found.statuses.constFind({p.jobs.at(k).printer, p.jobs.at(k).job});
        if (where == index.cend() || status == found.statuses.cend())
            continue;
        const qsizetype i = *where;
        Followed& f = m_jobs[i];
        const RunKey key{f.printer, f.run};
        if (status->fate != JobFate::Unknown)
            f.fate = status->fate;
        switch (status->fate) {
        case JobFate::Gone:
            if (f.kind == Kind::Pages) {
                // The print system no longer knows a job never seen printed. Where it keeps
                // its finished jobs on record, it let go of this one without finishing it (a
                // print service that ended before it wrote the job down): it may never come
                // out. Where it keeps none, a job forgets itself the moment it printed: only
                // one told of as held or not out is said to be in doubt, and the clerk who
                // heard that is told it is no longer waited for.
                if (!f.told) {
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
            lostJobs.append({key, f.kind, f.page, status->fate, status->reason});
            finished[i] = true;
            continue;
        case JobFate::Unknown:
            continue; // the print system did not answer: asked again at the next look
        default:
            break;
        }
        const auto known = found.states.constFind(f.printer);
        const PrinterState state = known != found.states.cend() ? *known : PrinterState::Ready;
        if (known != found.states.cend())
            f.paused = state == PrinterState::Paused;
        if (f.settled)
            continue;
        // Five bytes a printer is still busy with after the moment have not reached it,
        // whatever the print system says of the printer (it often says nothing).
        const bool held = f.paused || state == PrinterState::Unreachable
                          || (f.kind == Kind::Drawer && status->fate == JobFate::Printing);
        if (!held)
            continue;
        tell(f.printer, HeldText(f.printer, f.kind, f.paused));
        f.told = f.settled = true;
    }

    // The next look starts with the first job this one had no time for.
    const QPair<QString, int> resume = found.asked < p.jobs.size()
                                           ? qMakePair(p.jobs.at(found.asked).printer, p.jobs.at(found.asked).job)
                                           : qMakePair(QString(), 0);
    QList<Followed> left;
    m_next = 0;
    for (qsizetype i = 0; i < m_jobs.size(); ++i) {
        if (finished.at(i))
            continue;
        if (m_jobs.at(i).printer == resume.first && m_jobs.at(i).job == resume.second)
            m_next = left.size();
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
    using Group = QPair<RunKey, int>; // the run, and how its pages were lost (a JobFate)
    QList<QPair<QString, QString>> lost; // printer, text
    QList<Group> byPages;                // in the order found
    QHash<Group, PagesLost> lostPages;
    for (const LostJob& j : std::as_const(lostJobs)) {
        QString text;
        const RunPast past = m_runPast.value(j.run);
        if (j.kind == Kind::Pages && j.page > 0 && (pending.contains(j.run) || past.out > 0 || past.named > 0)) {
            const Group group{j.run, int(j.fate)};
            if (!lostPages.contains(group))
                byPages << group;
            PagesLost& entry = lostPages[group];
            entry.pages << j.page;
            if (!j.reason.isEmpty() && !entry.reasons.contains(j.reason))
                entry.reasons << j.reason;
            continue;
        }
        if (j.fate == JobFate::Gone)
            text = GoneText(j.run.first);
        else
            text = LostText(j.run.first, j.kind, j.fate == JobFate::Cancelled, j.reason);
        if (!lost.contains(qMakePair(j.run.first, text)))
            lost << qMakePair(j.run.first, text);
    }
    for (const Group& group : std::as_const(byPages)) {
        PagesLost named = lostPages.value(group);
        m_runPast[group.first].named += int(named.pages.size());
        std::sort(named.pages.begin(), named.pages.end());
        QStringList parts;
        for (qsizetype k = 0; k < named.pages.size();) {
            qsizetype end = k;
            while (end + 1 < named.pages.size() && named.pages[end + 1] == named.pages[end] + 1)
                ++end;
            parts << (end == k ? QString::number(named.pages[k])
                               : QStringLiteral("%1–%2").arg(named.pages[k]).arg(named.pages[end]));
            k = end + 1;
        }
        const QString& printer = group.first.first;
        const QString pages = parts.join(QStringLiteral("、"));
        const JobFate fate = JobFate(group.second);
        lost << qMakePair(printer, fate == JobFate::Gone
                                       ? GonePagesText(printer, pages)
                                       : LostPagesText(printer, fate == JobFate::Cancelled, pages,
                                                       named.reasons.join(QStringLiteral("；")), pending.contains(group.first)));
    }
    for (auto run = m_runs.begin(); run != m_runs.end();)
        run = pending.contains(run.key()) ? std::next(run) : m_runs.erase(run);
    for (auto past = m_runPast.begin(); past != m_runPast.end();)
        past = pending.contains(past.key()) ? std::next(past) : m_runPast.erase(past);

    // What was ahead of a run handed over without it being known (the service did not answer
    // then): known now, and the run's time runs from now.
    for (auto run = m_runs.begin(); run != m_runs.end(); ++run) {
        const auto ahead = found.ahead.constFind(run.key());
        if (run->aheadKnown || ahead == found.ahead.cend() || !ahead->known)
            continue;
        run->aheadKnown = true;
        run->since = at;
        run->ahead = ahead->shown;
        run->unseen = ahead->unseen;
    }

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
        const Verdict verdict = judge(found.ahead.value(key), *run, at, &ahead);
        verdicts.insert(key, verdict);
        if (verdict == Verdict::Busy)
            tell(f.printer, BusyText(f.printer, ahead));
        else if (verdict == Verdict::Late)
            tell(f.printer, LateText(f.printer, found.messages.value(f.printer)));
    }
    for (Followed& f : m_jobs) {
        const Verdict verdict = verdicts.value(RunKey{f.printer, f.run}, Verdict::Waits);
        if (verdict != Verdict::Waits && !f.settled) {
            f.told = true;
            f.settled = verdict == Verdict::Late;
        }
    }

    // A printer that has printed (or lost) all it held: its notice goes; a job lost is told.
    QSet<QString> gone;
    for (const QString& printer : std::as_const(heldBefore)) {
        const bool stillHeld = std::any_of(m_jobs.cbegin(), m_jobs.cend(),
                                           [&](const Followed& f) { return f.told && f.printer == printer; });
        if (stillHeld)
            continue;
        hold(printer, QString());
        if (!silenceEnds && m_silentTold.contains(printer) && followedAt(printer)) {
            // What is still followed there cannot be known while the service does not answer:
            // its words stand for it.
            if (m_ownWords.remove(printer))
                tells.append({printer, wordsFor(printer), NoticeKind::Held});
            continue;
        }
        gone.insert(printer);
        tells.append({printer, QString(), NoticeKind::Held});
    }
    answeredAgain();
    // A printer in a silence with nothing followed there any more: nothing is left unknown of it.
    for (const QString& printer : m_silentTold.values()) {
        if (followedAt(printer))
            continue;
        m_silentTold.remove(printer);
        m_ownWords.remove(printer);
        if (!gone.contains(printer))
            tells.append({printer, QString(), NoticeKind::Held});
    }
    for (const auto& [printer, text] : std::as_const(lost))
        tells.append({printer, text, NoticeKind::Lost});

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
    ++m_epoch;
    deliver(tells);
}

void JobWatch::clear()
{
    ++m_cleared;
    ++m_epoch;
    m_jobs.clear();
    m_runs.clear();
    m_runPast.clear();
    m_next = 0;
    m_historySeen = false;
    m_held.clear();
    m_shown.clear();
    m_silentTold.clear();
    m_handing.clear();
    m_ownWords.clear();
    m_lookLate = false;
    m_looking = nullptr; // findings still out are not told
    if (m_timer)
        m_timer->stop();
    if (m_silence)
        m_silence->stop();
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
        QObject::connect(m_timer, &QTimer::timeout, m_timer, [] { JobWatch::instance().lookLater(); });
    }
    if (!m_timer->isActive() || m_timer->remainingTime() > ms)
        m_timer->start(int(std::max<qint64>(ms, 0)));
}

} // namespace qz::print
