// The print spooler (CUPS) behind every printed page and raw job: the printers it knows, a
// document handed to a printer as one job, and what became of that job. A SpoolerScript stands
// in for it in tests (a spooler that refuses, or one that is not running).
#pragma once

#include "platform/ui/scriptstack.h"

#include <QByteArray>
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

using SpoolOptions = QList<QPair<QByteArray, QByteArray>>;

class Spooler
{
public:
    virtual ~Spooler() = default;
    // The printers it knows, its default first.
    virtual QStringList printers() = 0;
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

    struct Job {
        QString printer;
        QString title;
        QByteArray format;
        QByteArray data;
        SpoolOptions options;
    };
    const QList<Job>& jobs() const { return m_jobs; }

    QStringList printers() override { return m_printers; }
    SpoolAnswer submit(const QString& printer, const QString& title, const QByteArray& format, const QByteArray& data,
                       const SpoolOptions& options) override;
    JobFate fate(const QString& printer, int job) override;

private:
    QStringList m_printers;
    QList<Job> m_jobs;
    int m_status = 0;
    QString m_text;
    JobFate m_fate = JobFate::Queued;
};

} // namespace qz::print
