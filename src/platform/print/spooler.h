// The print spooler (CUPS) behind every printed page and raw job: whether it runs, the printers
// it knows and the state each is in, a document handed to a printer as one job, and what became
// of that job. A SpoolerScript stands in for it in tests (a spooler that refuses, a paused
// queue, or a spooler that is not running).
#pragma once

#include "platform/ui/scriptstack.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace qz::print {

// What the spooler answered: a job number, or 0 with the print system's status and own text.
struct SpoolAnswer {
    int job = 0;
    int status = 0;   // the IPP status of a refusal (0x0506 not accepting jobs, …); 0 when accepted
    QString text;     // the spooler's own words, English
    bool accepted() const { return job > 0; }
};

// The fate of a job just handed over, as far as it is known at once.
enum class JobFate { Queued, Printed, Stopped, Cancelled, Aborted, Unknown };

// What a printer's queue does with a job handed to it now.
enum class PrinterState {
    Ready,       // prints it (idle, or busy with earlier jobs)
    Paused,      // takes it and holds it until the queue is resumed
    Refusing,    // does not take it
    Missing,     // the spooler knows no printer of that name
    ServiceDown, // the print service does not answer
};

using SpoolOptions = QList<QPair<QByteArray, QByteArray>>;

class Spooler
{
public:
    virtual ~Spooler() = default;
    // Whether the print service answers at all: with none, no printer can be known or used.
    virtual bool running() = 0;
    // The printers it knows, its default first (none while it is not running).
    virtual QStringList printers() = 0;
    virtual PrinterState printerState(const QString& printer) = 0;
    // Hands `data` to `printer` as one job in `format` (a MIME type: application/pdf,
    // application/vnd.cups-raw).
    virtual SpoolAnswer submit(const QString& printer, const QString& title, const QByteArray& format,
                               const QByteArray& data, const SpoolOptions& options) = 0;
    virtual JobFate fate(const QString& printer, int job) = 0;
};

// The spooler of this computer, or the innermost SpoolerScript alive.
Spooler& CurrentSpooler();

// The reason of a refusal in the clerk's words; empty where the print system's reason has none
// worth telling (its English text is never shown).
QString RefusalReason(const SpoolAnswer& answer);
QString FateReason(JobFate fate);
// What the clerk is told of a printer's state before or after handing it a job; empty for a
// printer that prints.
QString StateReason(PrinterState state);

// Stands in for the spooler while it lives: printers by name, every job kept in order, and, when
// told, a refusal (status and English text) or a job that the spooler aborts after taking it.
class SpoolerScript : public Spooler, public ui::ScriptStack<SpoolerScript>
{
public:
    explicit SpoolerScript(const QStringList& printers);

    static SpoolerScript* active() { return current(); }

    // Every later job is refused with status and text (e.g. 0x0506 and
    // "Destination \"RAWQ\" is not accepting jobs."); status 0 accepts again.
    void refuse(int status, const QString& text);
    // Jobs are taken, then found in this state when asked.
    void setFate(JobFate fate) { m_fate = fate; }
    // The named printer's queue in this state (Paused: its jobs are taken and held; Refusing:
    // refused as a queue that does not accept jobs).
    void setState(const QString& printer, PrinterState state) { m_states.insert(printer, state); }
    // The print service stops answering: no printers, every job refused as the real one is
    // when it cannot be reached; true starts it again.
    void setRunning(bool running) { m_running = running; }

    struct Job {
        QString printer;
        QString title;
        QByteArray format;
        QByteArray data;
        SpoolOptions options;
    };
    const QList<Job>& jobs() const { return m_jobs; }

    bool running() override { return m_running; }
    QStringList printers() override { return m_running ? m_printers : QStringList(); }
    PrinterState printerState(const QString& printer) override;
    SpoolAnswer submit(const QString& printer, const QString& title, const QByteArray& format, const QByteArray& data,
                       const SpoolOptions& options) override;
    JobFate fate(const QString& printer, int job) override;

private:
    QStringList m_printers;
    QList<Job> m_jobs;
    int m_status = 0;
    QString m_text;
    JobFate m_fate = JobFate::Queued;
    QHash<QString, PrinterState> m_states;
    bool m_running = true;
};

} // namespace qz::print
