// The print spooler (CUPS) behind every printed page and raw job: whether it runs, the printers
// it knows, the state each is in and what each can print, a document handed to a printer as one
// job, and what became of that job. The window's thread asks it through the print service's
// seam (printservice.h), which waits about a second at most; a SpoolerScript stands in for it in
// tests (a spooler that refuses, a paused or unreachable queue, a raw queue, a spooler that is not
// running or that takes requests and answers none).
#pragma once

#include "platform/ui/scriptstack.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QObject;

namespace qz::print {

// What the spooler answered: a job number, or 0 with the print system's status and own text.
struct SpoolAnswer {
    int job = 0;
    int status = 0;   // the IPP status of a refusal (0x0506 not accepting jobs, …); 0 when accepted
    QString text;     // the spooler's own words, English
    bool accepted() const { return job > 0; }
};

// The fate of a job handed over, as far as it is known when asked: waiting its turn, being
// printed (the printer is working on it, or trying to reach its device), finished one way or
// another, no longer known to the print system (its history let it go), or not known now (the
// print system did not answer).
enum class JobFate { Queued, Printing, Printed, Stopped, Cancelled, Aborted, Gone, Unknown };

// A job's fate, and why it was cancelled or aborted where the print system says: in the clerk's
// words where there are some, else the print system's own (the printer's last message).
struct JobStatus {
    JobFate fate = JobFate::Unknown;
    QString reason;
};

// Whether the print system keeps a record of the jobs it finished, as far as can be seen: a
// finished job of any of its printers is listed (Kept), none is (None: it may forget a job the
// moment it printed it, or it has finished none yet), or it did not answer.
enum class JobHistory { Kept, None, Unknown };

// What a printer's queue does with a job handed to it now.
enum class PrinterState {
    Ready,       // prints it (idle, or busy with earlier jobs)
    Paused,      // takes it and holds it until the queue is resumed
    Unreachable, // takes it, but reports that it cannot print now (offline, out of paper, a
                 // device it cannot reach …): it waits until the printer is back. The print
                 // system says so only once it has tried a job.
    Refusing,    // does not take it
    Missing,     // the spooler knows no printer of that name
    ServiceDown, // the print service is not running (nothing takes a connection)
    Silent,      // the print service took the request and did not answer it in time (stopped,
                 // or hung): nothing can be known of the printer now
};

// Whether the print service can be asked at all: it answers, nothing takes a connection (not
// running), or it takes requests and does not answer them in time.
enum class ServiceState { Running, Down, Silent };

using SpoolOptions = QList<QPair<QByteArray, QByteArray>>;

// The printers the print service named when it last answered, its default first; or that it has
// not answered yet, or that it is not running. Not answered is never an empty list: "没有安装打印机"
// is said only where the service answered that it has none.
struct PrinterList {
    enum class Known { NotYet, Answered, ServiceDown };
    Known known = Known::NotYet;
    QStringList names;
    bool answered() const { return known == Known::Answered; }
    bool noneInstalled() const { return known == Known::Answered && names.isEmpty(); }
};

// The jobs at a printer that were handed over before a given job and have not finished, as far
// as its queue shows them; a queue that does not show other users' jobs still tells how many
// jobs it holds in all, and those it did not show are counted, not placed.
struct JobsAhead {
    bool known = false; // the print system answered
    QList<int> shown;   // the jobs ahead it showed
    int unseen = 0;     // jobs it holds but did not show (ahead or behind: not known)
};

// What became of handing a document over as one job, asked at once: taken (the job number, what
// became of it then, whether its queue holds it paused, and what is ahead of it where wanted),
// refused (the reason), not answered before anything was handed over (nothing will print), or
// begun and not answered since (the job is created: it is finished, or cancelled, when the
// service answers, and must be followed as a print whose fate is not known).
struct HandOver {
    enum class Outcome { Taken, Refused, Unanswered, Pending };
    Outcome outcome = Outcome::Unanswered;
    SpoolAnswer answer; // the job number (Taken, Pending), or the refusal
    QString printer;    // where it went: the service's default, where none was named
    JobFate fate = JobFate::Unknown;
    bool paused = false;
    JobsAhead ahead;
};

class Spooler
{
public:
    virtual ~Spooler() = default;
    // Whether the print service answers at all: with none, no printer can be known or used.
    virtual bool running() = 0;
    // The same, telling a service that does not answer in time from one that is not running.
    virtual ServiceState service() { return running() ? ServiceState::Running : ServiceState::Down; }
    // The printers it knows, its default first (none while it is not running).
    virtual QStringList printers() = 0;
    virtual PrinterState printerState(const QString& printer) = 0;
    // The document formats (MIME types) the printer prints as what they are; empty where the
    // print system does not say. A raw queue passes whatever it is given to its device
    // untouched and so prints only raw bytes (application/vnd.cups-raw): a PDF sent there comes
    // out as its source text, if at all.
    virtual QList<QByteArray> documentFormats(const QString& printer) = 0;
    // Hands `data` to `printer` as one job in `format` (a MIME type: application/pdf,
    // application/vnd.cups-raw).
    virtual SpoolAnswer submit(const QString& printer, const QString& title, const QByteArray& format,
                               const QByteArray& data, const SpoolOptions& options) = 0;
    // Hands `data` over as submit does and asks at once what became of the job, whether its
    // queue holds it paused and, where `wantAhead`, what is ahead of it.
    virtual HandOver handOver(const QString& printer, const QString& title, const QByteArray& format,
                              const QByteArray& data, const SpoolOptions& options, bool wantAhead);
    // What a hand-over that was taken asks after it: the job's fate, whether its queue holds it
    // paused and, where `wantAhead`, what is ahead of it.
    void askAfterHandOver(const QString& printer, HandOver& out, bool wantAhead);
    // What became of one job handed over: one request for that job alone, however long the
    // print system's history of jobs is.
    virtual JobStatus jobStatus(const QString& printer, int job) = 0;
    JobFate fate(const QString& printer, int job) { return jobStatus(printer, job).fate; }
    // The jobs ahead of `job` at the printer: the jobs not finished there (never the history
    // of jobs), and how many it holds in all.
    virtual JobsAhead jobsAhead(const QString& printer, int job) = 0;
    // Whether finished jobs are kept on record, any printer's (one request, for one of them).
    virtual JobHistory jobHistory() = 0;
    // The printer's own last words on its state (a device that does not answer is often told
    // only here: "The printer may not exist or is unavailable at this time."); empty when none.
    virtual QString stateMessage(const QString& printer) = 0;
};

// The spooler of this computer as the window's thread asks it (through the print service, each
// request answered within about a second or taken as not answered), or the innermost
// SpoolerScript alive.
Spooler& CurrentSpooler();

// Asks the spooler off the window's thread (a test's stand-in answers at once, before this
// returns), then tells `done` on the window's thread, from its event loop, where `context` is
// still there: what the window shows of the service without waiting for it.
void AskSpoolerLater(QObject* context, std::function<void(Spooler&)> request, std::function<void()> done);

// Whether the printer prints pages (a PDF), as every slip, list and sheet is sent: false only
// where the print system says it prints other formats alone (a raw queue).
bool TakesPages(Spooler& spooler, const QString& printer);

// The reason of a refusal in the clerk's words; empty where the print system's reason has none
// worth telling (its English text is never shown).
QString RefusalReason(const SpoolAnswer& answer);
QString FateReason(JobFate fate);
// Why a job was cancelled or aborted, from the print system's reasons (keywords) and the
// printer's message at the time; empty when it says nothing worth telling.
QString JobReason(JobFate fate, const QList<QByteArray>& reasons, const QString& message);
// What the clerk is told of a printer's state before or after handing it a job; empty for a
// printer that prints.
QString StateReason(PrinterState state);
// Why nothing was printed when the print service did not answer in time (after "打印机错误：").
QString SilentReason();
// What the clerk is told of a drawer pulse not sent for the same reason.
QString SilentDrawerText();

// Stands in for the spooler while it lives: printers by name, every job kept in order, and, when
// told, a refusal (status and English text) or a job that the spooler aborts after taking it.
class SpoolerScript : public Spooler, public ui::ScriptStack<SpoolerScript>
{
public:
    explicit SpoolerScript(const QStringList& printers);
    // The jobs it took go with it: the job watch forgets every job it follows.
    ~SpoolerScript() override;

    static SpoolerScript* active() { return current(); }

    // Jobs are refused with status and text (e.g. 0x0506 and
    // "Destination \"RAWQ\" is not accepting jobs."): every later one, or, from the fromJob-th
    // job handed to this script on (counting every job, taken or refused, from 1), that one and
    // every one after it. Status 0 accepts again.
    void refuse(int status, const QString& text, int fromJob = 0);
    // Jobs are taken, then found in this state when asked (by default: printed, or waiting while
    // their printer holds them).
    void setFate(JobFate fate) { m_fate = fate; }
    // The job-th job taken (from 1) is found in this state from now on, for this reason (a job
    // cancelled or aborted in the print system after it was taken).
    void setJobFate(int job, JobFate fate, const QString& reason = {});
    // The named printer's device does not answer while the print system says nothing of it but
    // in its state message: the printer looks ready and its jobs stay printing. Answering
    // again, it prints what it held.
    void setAnswering(const QString& printer, bool answering, const QString& message = {});
    // The named printer's queue in this state. Paused: its jobs are taken and held (Queued).
    // Unreachable: its jobs are taken and wait (Printing), and the state is told only once a
    // job has been handed to it, as the print system does. Refusing: refused as a queue that
    // does not accept jobs. Back to Ready, it prints what it held.
    void setState(const QString& printer, PrinterState state);
    // What the named printer prints (by default PDF and raw bytes alike; a raw queue: raw only).
    void setFormats(const QString& printer, const QList<QByteArray>& formats) { m_formats.insert(printer, formats); }
    // The print service stops answering: no printers, every job refused as the real one is
    // when it cannot be reached; true starts it again.
    void setRunning(bool running) { m_running = running; }
    // The print service takes requests and answers none, as a stopped scheduler does: nothing
    // is known, and nothing is handed over. Answering again, it finishes what it took, and its
    // printers print.
    void setSilent(bool silent);
    // The next hand-over creates its job, and then the service stops answering (setSilent):
    // the hand-over is begun and not answered.
    void silenceAtNextHandOver() { m_silenceAtHandOver = true; }
    // The named printer's queue shows other users' jobs (by default), or only counts them: every
    // job ahead counts as another user's then.
    void setShowsOthers(const QString& printer, bool shows);

    struct Job {
        QString printer;
        QString title;
        QByteArray format;
        QByteArray data;
        SpoolOptions options;
    };
    const QList<Job>& jobs() const { return m_jobs; }

    // Its printers as the print service names them: not yet while it does not answer.
    PrinterList listed() const;

    bool running() override { return m_running; }
    ServiceState service() override;
    QStringList printers() override { return m_running && !m_serviceSilent ? m_printers : QStringList(); }
    PrinterState printerState(const QString& printer) override;
    QList<QByteArray> documentFormats(const QString& printer) override;
    SpoolAnswer submit(const QString& printer, const QString& title, const QByteArray& format, const QByteArray& data,
                       const SpoolOptions& options) override;
    HandOver handOver(const QString& printer, const QString& title, const QByteArray& format, const QByteArray& data,
                      const SpoolOptions& options, bool wantAhead) override;
    JobStatus jobStatus(const QString& printer, int job) override;
    JobsAhead jobsAhead(const QString& printer, int job) override;
    // Kept where a job is found printed, cancelled or aborted, as the print system lists it.
    JobHistory jobHistory() override;
    QString stateMessage(const QString& printer) override;

private:
    void release(const QString& printer);

    QStringList m_printers;
    QList<Job> m_jobs;
    QList<bool> m_held; // per job taken: still waiting on its printer
    int m_handed = 0;   // jobs handed to this script, taken or refused
    int m_status = 0;
    QString m_text;
    int m_refuseFrom = 0;
    std::optional<JobFate> m_fate;
    QHash<QString, PrinterState> m_states;
    QHash<QString, QList<QByteArray>> m_formats;
    QHash<int, JobStatus> m_jobFates;
    QHash<QString, QString> m_silent; // printers whose device does not answer, and what they say
    QStringList m_hidesOthers;
    bool m_running = true;
    bool m_serviceSilent = false;
    bool m_silenceAtHandOver = false;
    QList<int> m_unanswered; // jobs created while silent: not known until it answers again
};

} // namespace qz::print
