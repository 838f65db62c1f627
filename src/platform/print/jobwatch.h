// Follows every job handed to a printer until it has printed, was cancelled or was aborted, so
// that the clerk hears of a print that has not come out and of one the print system threw away,
// and is not left with a notice once it has printed. A paused queue is told at the hand-over; a
// short moment after each hand-over, and every few seconds after it while a job waits, the
// watch asks the print system again, one request per job it follows (never the whole history of
// jobs), as the print system reports a printer it cannot reach only once it has tried, and often
// not even then: a job still waiting on a printer that reports it cannot print, a drawer pulse
// the printer is still trying to deliver, or a run of pages that has not come out within the
// time a working printer takes for it (RunBoundMs: it grows with the run's pages), is told as a
// paused queue is. A run whose printer is still working through the jobs ahead of it (one of
// them came out within that time) is not late: the clerk is told how many jobs are ahead, or
// nothing, and the run is given its time again. Each page of the run seen out gives the pages
// left their time from that look on: a run that stops after its first page is told within the
// time of the pages it still has. (The print system itself may mark as printed a page its
// device never read, when it gives up on the device after a timeout of its own; the watch
// cannot see past that.) When every job told of at a printer has printed, its notice is taken
// away; a job cancelled or aborted is told as lost instead (by its page where other pages of its
// run come out, remain or were named), with why. A job never seen printed that the print
// system no longer knows may have come out or not (a print service that ended before it wrote
// the job down, or one that keeps no record of finished jobs and forgot it as it printed): it
// is told so, and the clerk asked to look before printing again, wherever the print system
// keeps its finished jobs on record, and where it keeps none, when the clerk was told of it
// as held or not out (a job never told of is then most likely printed). Whether the service
// keeps such a record is known from a finished job of any of its printers, or from a job the
// watch itself saw finished; a service that has finished no job at all since it started cannot
// be told from one that keeps none. Lost pages of a run some of whose pages came out, are
// still to come or were named are named by their numbers, whatever lost them.
//
// A look asks the print service on the service's own thread (printservice.h), never on the
// window's: its findings are judged and told on the window's thread, where the watch's state,
// the notices and every question stay; documentWaiting and drawerWaits ask the service (its
// answer bounded) and, where it does not answer, answer from the last look. A look the service
// has not answered within SilentAfterMs has each printer with a followed job told once that the
// service does not answer (SilentText), once a silence: the notice goes when a look is answered
// within that bound again (a look answered later, by a slow service, ends no silence and gives no
// run its time again), or, for a printer, when nothing is followed there any more; a printer's
// own words (held, late, busy) found meanwhile replace the service's for it. The looks run on a
// timer of the event loop on the watch's clock; a
// test sets a clock of its own and runs each look with lookNow() instead: no timer of the watch
// runs then.
#pragma once

#include "platform/print/spooler.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>

#include <algorithm>
#include <functional>

class QObject;
class QTimer;

namespace qz::print {

// Held: a printer took a job it will not print yet (a paused queue, a printer that does not
// answer): the notice stays until the clerk closes it or the same printer's notice comes again
// with an empty text, once it has printed what it held. Lost: a job the print system cancelled
// or aborted after it took it, which never comes out; it stays until the clerk closes it.
enum class NoticeKind { Held, Lost };
// Told what the clerk should know of a printer's jobs after their hand-over. Installed once by
// whoever shows the clerk messages; none installed: nobody is told.
using PrinterNotice = std::function<void(const QString& printer, const QString& text, NoticeKind kind)>;
void SetPrinterNotice(PrinterNotice notice);
// Tells the installed notice, if any.
void TellPrinterNotice(const QString& printer, const QString& text, NoticeKind kind = NoticeKind::Held);

class JobWatch
{
public:
    enum class Kind { Pages, Drawer };

    // Milliseconds on a steady clock.
    using Clock = std::function<qint64()>;

    static JobWatch& instance();

    // Follows `job` at `printer` from its hand-over until it has printed, was cancelled or was
    // aborted. told: the clerk has heard already that it is held (a paused queue). document:
    // what the job printed (a document's number, a list's title), for documentWaiting. A job of
    // pages belongs to a run: run is the first job of that run (0: the job is a run of its own),
    // pages the pages the job prints; the run is judged as one, against RunBoundMs of the pages
    // it still has to print. page: the number the job's first page carries on paper (0: not
    // known), which names it when it alone is lost. ahead: what was ahead of the run's first
    // job at its hand-over (none given: the first look finds it); fate: what the hand-over found
    // of it, until a look finds more.
    void follow(const QString& printer, int job, Kind kind, bool told, const QString& document = {}, int run = 0,
                int pages = 1, int page = 0, const JobsAhead* ahead = nullptr, JobFate fate = JobFate::Queued);
    // Follows a job whose hand-over the print service has not answered (HandOver::Pending): it
    // waits as far as the clerk knows, and the clerk is told once that the service does not
    // answer (SilentText) until a look is answered again.
    void followUnanswered(const QString& printer, int job, Kind kind, const QString& document = {}, int run = 0,
                          int pages = 1, int page = 0);
    // Whether a drawer pulse handed to printer (empty: to any printer) has not been printed,
    // asked now, or as the last look found it where the service does not answer (a second one
    // is then not sent: the drawer would open twice when the printer, or the service, comes
    // back), in the drawer's words the clerk is told (held at its printer, or handed over while
    // the service did not answer: on its way); empty where none waits.
    QString drawerWaits(const QString& printer) const;
    // Whether a job of `document` handed over earlier has not come out, asked as drawerWaits
    // asks (printing it again then gives it twice once the printer is back).
    bool documentWaiting(const QString& document) const;
    // Pages of a run still being handed to the print service, known by their document and
    // numbers before they have job numbers: documentWaiting counts them. key: the run's own;
    // pages: none once the run is handed over or ended.
    void handing(int key, const QString& document, const QList<int>& pages);
    // The held notice told last of printer, while it is up (empty: none).
    QString heldText(const QString& printer) const { return m_held.value(printer); }
    // Runs the look that is due now, as the timer would, and waits for its findings (a test's
    // look); false when no job is followed.
    bool lookNow();
    // Whether a look is out on the service's thread, its findings not applied yet.
    bool looking() const { return bool(m_looking); }
    // Forgets every job followed (a test between its cases); findings of a look still out are
    // not told.
    void clear();
    // Stops watching, as the program ends: the same as clear().
    void stop() { clear(); }
    // Tells the printer's notice that it holds a job (text), or that it holds none now (empty),
    // as the watch itself does: the notice comes back once a service that did not answer does.
    void tellHeld(const QString& printer, const QString& text);
    // The clock the looks are timed on; empty: the steady clock of this machine, with the
    // watch's own timer. A test's own clock stops that timer: the test runs the looks.
    void setClock(Clock clock);

    // The first look after a hand-over, and the later ones while a job waits.
    static constexpr int MomentMs = 2000;
    static constexpr int AgainMs = 5000;
    // A run of pages a working printer has not printed by then is told as not come out: a run
    // of one or two pages within SlipBoundMs, each page after the second MorePageMs more.
    // Measured on a page queue with a generic PostScript driver, from the hand-over to
    // completed, on a machine busy with other builds: 4.5 s for a slip of one page, 9 s for one
    // of two (a job a page, printed one after the other).
    static constexpr int SlipBoundMs = 15000;
    static constexpr int MorePageMs = 5000;
    static constexpr qint64 RunBoundMs(int pages) { return SlipBoundMs + qint64(MorePageMs) * std::max(0, pages - 2); }
    // What one look may take before the jobs it has not asked about wait for the next.
    static constexpr int LookBudgetMs = 50;
    // A look the print service has not answered by then: the service does not answer.
    static constexpr int SilentAfterMs = 2000;

    // What the clerk is told of a job held at printer: a paused queue, or one that does not answer.
    static QString HeldText(const QString& printer, Kind kind, bool paused);
    // What the clerk is told of a run not come out in time; message: the printer's own words.
    static QString LateText(const QString& printer, const QString& message);
    // What the clerk is told of a run behind `ahead` jobs a working printer is still printing;
    // ahead < 0: the queue does not show how many (other users' jobs are not shown).
    static QString BusyText(const QString& printer, int ahead);
    // What the clerk is told of a job the print system cancelled or aborted, with why.
    static QString LostText(const QString& printer, Kind kind, bool cancelled, const QString& reason);
    // What the clerk is told of pages of a run the print system cancelled or aborted while other
    // pages of it came out, are still to come (remain) or were named before: printing the run
    // again would give those twice. pages: their numbers as printed ("2", "2–4", "2、5");
    // reason: why, where the print system says. Only pages cancelled promise the others.
    static QString LostPagesText(const QString& printer, bool cancelled, const QString& pages, const QString& reason,
                                 bool remain);
    // What the clerk is told of a job never seen printed that the print system no longer knows:
    // it may have come out or not, and the clerk is to look before printing it again.
    static QString GoneText(const QString& printer);
    // The same of pages of a run others of whose pages came out, are still to come or were named.
    static QString GonePagesText(const QString& printer, const QString& pages);
    // What the clerk is told while the print service does not answer and a job is followed at
    // printer (a drawer pulse alone: in the drawer's words).
    static QString SilentText(const QString& printer, Kind kind = Kind::Pages);

private:
    // What one look asks the print service, and what it found: made and judged on the window's
    // thread, asked on the service's.
    struct LookPlan;
    struct Findings;

    JobWatch() = default;
    qint64 now() const;
    void lookAgainIn(qint64 ms);
    void lookLater(); // the timer's look: asked off the window's thread
    LookPlan plan(qint64 at) const;
    static Findings gather(Spooler& spooler, const LookPlan& plan);
    // Judges a look's findings; inTime: answered within SilentAfterMs.
    void apply(const LookPlan& plan, const Findings& found, bool inTime);
    void serviceSilent();

    // What the clerk is told, decided before it is told. A notice may turn the event loop, where
    // a look is applied or a job followed: the watch decides, commits all it holds and its next
    // look, and only then tells (deliver), holding nothing of its own across a telling.
    struct Tell {
        QString printer;
        QString text;
        NoticeKind kind = NoticeKind::Held;
    };
    // Tells each in order; where the watch changed under a telling, a printer's words are
    // decided again (wordsFor) and told only where they differ from what it was told last; a
    // lost job is told as decided; nothing more once the watch was cleared.
    void deliver(const QList<Tell>& tells);
    // What the printer's notice says as the watch stands: the service's words while it does not
    // answer (unless the printer's own replaced them), else the printer's own, else nothing.
    QString wordsFor(const QString& printer) const;
    // The printer's own words (held, late, busy; empty: none), kept for wordsFor.
    void hold(const QString& printer, const QString& text);
    // The words the service's silence is told in at printer: a print's, or the drawer's where
    // only pulses are followed there.
    Kind silentKind(const QString& printer) const;

    struct Followed {
        QString printer;
        int job = 0;
        Kind kind = Kind::Pages;
        bool told = false;    // a notice of it is up
        bool settled = false; // told as held or not come out: nothing more to judge of it
        QString document;
        int run = 0;          // the first job of its run
        int pages = 1;
        int page = 0;         // the number its first page carries; 0: not known
        JobFate fate = JobFate::Queued; // as the last look (or the hand-over) found it
        bool paused = false;  // its queue held it paused then
    };
    // Whether the followed job has still not come out.
    static bool stillWaiting(const Followed& f);
    // A run of pages at a printer, judged as one: since when its time runs, and what was still
    // ahead of it then.
    struct Run {
        qint64 since = 0;     // the hand-over, or the look that last saw a page of it out
        QList<int> ahead;     // the jobs ahead the queue showed
        int unseen = 0;       // jobs at the printer the queue did not show
        int done = 0;         // jobs of the run come out
        int doneThen = 0;
        bool aheadKnown = true; // what was ahead of it is known (else the next look finds it)
    };
    using RunKey = QPair<QString, int>;
    enum class Verdict { Waits, Busy, Late };
    Verdict judge(const JobsAhead& ahead, Run& run, qint64 at, int* busyAhead);
    QList<Followed> m_jobs;
    QHash<RunKey, Run> m_runs;
    // What became of a run's jobs no longer followed, however they were followed: jobs that
    // came out (or may have: forgotten by a print system that keeps no record), and jobs lost
    // that were named by their page.
    struct RunPast {
        int out = 0;
        int named = 0;
    };
    QHash<RunKey, RunPast> m_runPast;
    qsizetype m_next = 0;         // where the next look starts asking, when the last one ran out of time
    bool m_historySeen = false;   // a followed job was seen finished: the service keeps a record
    Clock m_clock;
    QPointer<QTimer> m_timer;
    QPointer<QTimer> m_silence;   // runs out while a look waits for the service's answer
    QPointer<QObject> m_looking;  // the look out on the service's thread, if any
    QHash<QString, QString> m_held;  // per printer: its own words, while a job of it told of is followed
    QHash<QString, QString> m_shown; // per printer: what its notice was told last
    QSet<QString> m_silentTold;      // printers told that the service does not answer, this silence
    QSet<QString> m_ownWords;        // of those, printers whose own words replaced the service's
    bool m_lookLate = false;         // the look out was not answered within SilentAfterMs
    quint64 m_epoch = 0;             // counts changes of what the watch holds
    quint64 m_cleared = 0;           // counts clear()
    QHash<int, QPair<QString, QList<int>>> m_handing; // per run being handed over: document, pages
};

} // namespace qz::print
