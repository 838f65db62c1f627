#include "platform/print/spooler.h"

#include "platform/print/jobwatch.h"
#include "platform/print/printservice.h"

#include <cups/ipp.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace qz::print {

Spooler& CurrentSpooler()
{
    // Looked up on each call, so a reference kept from an earlier call does not follow a script
    // that starts or ends later.
    if (SpoolerScript* script = SpoolerScript::active())
        return *script;
    return PrintService::instance().spooler();
}

void AskSpoolerLater(QObject* context, std::function<void(Spooler&)> request, std::function<void()> done)
{
    if (SpoolerScript* script = SpoolerScript::active()) {
        // With a script, both callbacks run here in the caller's own stack and context is not
        // used, so a caller must be ready for done before this function returns.
        request(*script);
        if (done)
            done();
        return;
    }
    PrintService::instance().post(std::move(request), context, std::move(done));
}

HandOver Spooler::handOver(const QString& printer, const QString& title, const QByteArray& format,
                           const QByteArray& data, const SpoolOptions& options, bool wantAhead)
{
    HandOver out;
    out.printer = printer;
    out.answer = submit(printer, title, format, data, options);
    // A refusal ends here with its status and text in the answer; there is no job to ask about, so
    // the fate stays Unknown.
    if (!out.answer.accepted()) {
        out.outcome = HandOver::Outcome::Refused;
        return out;
    }
    out.outcome = HandOver::Outcome::Taken;
    askAfterHandOver(printer, out, wantAhead);
    return out;
}

void Spooler::askAfterHandOver(const QString& printer, HandOver& out, bool wantAhead)
{
    out.fate = fate(printer, out.answer.job);
    out.paused = printerState(printer) == PrinterState::Paused;
    // A paused queue is not asked what is ahead, so ahead.known stays false there, which means not
    // asked or not answered rather than nothing ahead.
    if (wantAhead && !out.paused)
        out.ahead = jobsAhead(printer, out.answer.job);
}

bool TakesPages(Spooler& spooler, const QString& printer)
{
    // A printer the print system says nothing about is not taken for a raw one: handed a PDF
    // it cannot print, it refuses it with its own error, which the clerk hears.
    const QList<QByteArray> formats = spooler.documentFormats(printer);
    return formats.isEmpty() || formats.contains(QByteArrayLiteral("application/pdf"));
}

QString RefusalReason(const SpoolAnswer& answer)
{
    // The status decides alone. A status not listed gives an empty string, and the answer's
    // English text is not passed on, so the caller has to cope with having no reason.
    switch (answer.status) {
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
        return QStringLiteral("打印机暂不接受打印作业");
    case IPP_STATUS_ERROR_NOT_FOUND:
        return QStringLiteral("打印机无效");
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
        return QStringLiteral("打印服务没有运行");
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
        return QStringLiteral("没有使用该打印机的权限");
    case IPP_STATUS_ERROR_BUSY:
    case IPP_STATUS_ERROR_TOO_MANY_JOBS:
        return QStringLiteral("打印机忙");
    case IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED:
        return QStringLiteral("打印机不支持该文档格式");
    default:
        return {};
    }
}

QString FateReason(JobFate fate)
{
    // Only these two fates have words here; Stopped, Gone and Unknown give an empty string just as
    // Printed does, so empty does not mean the job was printed.
    switch (fate) {
    case JobFate::Cancelled:
        return QStringLiteral("打印作业已被取消");
    case JobFate::Aborted:
        return QStringLiteral("打印作业已中止");
    default:
        return {};
    }
}

QString JobReason(JobFate fate, const QList<QByteArray>& reasons, const QString& message)
{
    static const std::pair<const char*, const char*> words[] = {
        {"job-canceled-by-user", "由用户取消"},
        {"job-canceled-by-operator", "由打印管理员取消"},
        {"job-canceled-at-device", "在打印机上取消"},
        {"aborted-by-system", "被打印系统中止"},
        {"unsupported-document-format", "打印机不支持该文档格式"},
        {"document-format-error", "文档无法打印"},
        {"document-unprintable-error", "文档无法打印"},
        {"job-data-insufficient", "打印数据不完整"},
    };
    // The table's order decides, not the order of the reasons: a job with both
    // job-canceled-at-device and job-canceled-by-user is told as cancelled by the user. Keywords
    // must match whole.
    for (const auto& [keyword, text] : words)
        if (reasons.contains(QByteArray(keyword)))
            return QString::fromUtf8(text);
    // A job cancelled by hand carries the printer's last message too, which then says nothing
    // of why; a job aborted stopped on what that message says.
    return fate == JobFate::Aborted ? message.trimmed() : QString();
}

QString StateReason(PrinterState state)
{
    // Each state is named and there is no default, so a compiler that checks switches over enums
    // can point out a state added later.
    switch (state) {
    case PrinterState::Paused:
        return QStringLiteral("打印机已暂停");
    case PrinterState::Unreachable:
        return QStringLiteral("打印机没有响应");
    case PrinterState::Refusing:
        return QStringLiteral("打印机暂不接受打印作业");
    case PrinterState::Missing:
        return QStringLiteral("打印机无效");
    case PrinterState::ServiceDown:
        return QStringLiteral("打印服务没有运行");
    case PrinterState::Silent:
        return QStringLiteral("打印服务没有响应");
    case PrinterState::Ready:
        break;
    }
    return {};
}

QString SilentReason()
{
    return QStringLiteral("打印服务没有响应，没有打印，请稍后再打印。");
}

QString SilentDrawerText()
{
    return QStringLiteral("打印机错误：打印服务没有响应，钱箱没有打开。");
}

SpoolerScript::SpoolerScript(const QStringList& printers)
    : m_printers(printers)
{
}

SpoolerScript::~SpoolerScript()
{
    // Its job numbers mean nothing to the spooler that answers next.
    JobWatch::instance().clear();
}

void SpoolerScript::refuse(int status, const QString& text, int fromJob)
{
    // The count of jobs handed over is not reset here. With fromJob 3 the first two jobs of the
    // script's life pass and the third is refused; with 0 the refusal starts at the next job.
    m_status = status;
    m_text = text;
    m_refuseFrom = fromJob;
}

void SpoolerScript::setState(const QString& printer, PrinterState state)
{
    // Jobs already let go are not held again by a later pause; only release and setSilent change
    // the flag of a job once it is taken.
    m_states.insert(printer, state);
    release(printer);
}

void SpoolerScript::setAnswering(const QString& printer, bool answering, const QString& message)
{
    if (answering)
        m_silent.remove(printer);
    else
        m_silent.insert(printer, message);
    release(printer);
}

void SpoolerScript::release(const QString& printer)
{
    // Both causes of waiting must be over: a printer set back to Ready whose device still does not
    // answer keeps its jobs, and so does one that answers again but is paused.
    if (m_states.value(printer, PrinterState::Ready) != PrinterState::Ready || m_silent.contains(printer))
        return;
    for (qsizetype k = 0; k < m_jobs.size(); ++k)
        if (m_jobs.at(k).printer == printer)
            m_held[k] = false; // printed now that the printer is back
}

void SpoolerScript::setJobFate(int job, JobFate fate, const QString& reason)
{
    // Read before the script-wide fate and the held flag, so this job keeps the given fate even
    // when its printer releases it.
    m_jobFates.insert(job, JobStatus{fate, reason});
}

void SpoolerScript::setShowsOthers(const QString& printer, bool shows)
{
    // Removed first in both cases, so a name stands in the list at most once however often this is
    // called.
    m_hidesOthers.removeAll(printer);
    if (!shows)
        m_hidesOthers << printer;
}

JobsAhead SpoolerScript::jobsAhead(const QString& printer, int job)
{
    JobsAhead ahead;
    if (!m_running || m_serviceSilent)
        return ahead;
    ahead.known = true;
    const auto waits = [](JobFate f) { return f == JobFate::Queued || f == JobFate::Printing || f == JobFate::Stopped; };
    // Only lower job numbers count as ahead. If jobs 1 and 2 wait at this printer and 3 at
    // another, asking about job 4 shows 1 and 2, or gives unseen 2 where the queue hides them.
    for (int k = 1; k < job && k <= m_jobs.size(); ++k) {
        if (m_jobs.at(k - 1).printer != printer || !waits(jobStatus(printer, k).fate))
            continue;
        if (m_hidesOthers.contains(printer))
            ++ahead.unseen;
        else
            ahead.shown << k;
    }
    return ahead;
}

JobHistory SpoolerScript::jobHistory()
{
    if (!m_running || m_serviceSilent)
        return JobHistory::Unknown;
    for (int k = 1; k <= m_jobs.size(); ++k) {
        // Asked with the job's own printer, as any other name would make jobStatus answer Gone.
        const JobFate fate = jobStatus(m_jobs.at(k - 1).printer, k).fate;
        if (fate == JobFate::Printed || fate == JobFate::Cancelled || fate == JobFate::Aborted)
            return JobHistory::Kept;
    }
    return JobHistory::None;
}

QString SpoolerScript::stateMessage(const QString& printer)
{
    return m_running && !m_serviceSilent ? m_silent.value(printer) : QString();
}

QList<QByteArray> SpoolerScript::documentFormats(const QString& printer)
{
    // Empty means not known, and TakesPages reads that as a printer that takes pages.
    if (!m_running || m_serviceSilent || !m_printers.contains(printer))
        return {};
    return m_formats.value(printer, {QByteArrayLiteral("application/pdf"), QByteArrayLiteral("application/vnd.cups-raw")});
}

SpoolAnswer SpoolerScript::submit(const QString& printer, const QString& title, const QByteArray& format,
                                  const QByteArray& data, const SpoolOptions& options)
{
    SpoolAnswer answer;
    if (!m_running) {
        answer.status = IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
        answer.text = QStringLiteral("Connection refused");
        return answer;
    }
    if (m_serviceSilent)
        return answer; // taken and never answered: nothing is created
    // Counted only once the service is known to answer, so attempts while it is down or silent do
    // not move the point where refuse starts.
    ++m_handed;
    // Tested before the printer's state and name, so a scripted refusal also covers a printer that
    // is unknown or refusing.
    if (m_status != 0 && m_handed >= m_refuseFrom) {
        answer.status = m_status;
        answer.text = m_text;
        return answer;
    }
    if (m_states.value(printer) == PrinterState::Refusing) {
        answer.status = IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS;
        answer.text = QStringLiteral("Destination \"%1\" is not accepting jobs.").arg(printer);
        return answer;
    }
    if (!m_printers.contains(printer)) {
        answer.status = IPP_STATUS_ERROR_NOT_FOUND;
        answer.text = QStringLiteral("The printer or class does not exist.");
        return answer;
    }
    m_jobs.append({printer, title, format, data, options});
    const PrinterState state = m_states.value(printer, PrinterState::Ready);
    // Appended together with the job, since both lists are read by the same index. An unreachable
    // printer still takes the job and only holds it.
    m_held.append(state == PrinterState::Paused || state == PrinterState::Unreachable || m_silent.contains(printer));
    answer.job = int(m_jobs.size());
    return answer;
}

HandOver SpoolerScript::handOver(const QString& printer, const QString& title, const QByteArray& format,
                                 const QByteArray& data, const SpoolOptions& options, bool wantAhead)
{
    // While the service is down or already silent the request is kept for a later hand-over
    // instead of being used up.
    if (m_running && m_silenceAtHandOver && !m_serviceSilent) {
        // Created, and then nothing answered: the job waits for the service as it does.
        m_silenceAtHandOver = false;
        HandOver out;
        out.answer = submit(printer, title, format, data, options);
        out.outcome = HandOver::Outcome::Refused;
        if (!out.answer.accepted())
            return out;
        out.outcome = HandOver::Outcome::Pending;
        // Set only after submit, which creates no job while the service is silent. A refused job
        // returns above, leaving the service answering.
        m_serviceSilent = true;
        m_unanswered << out.answer.job;
        // Held even if the printer is ready; setSilent(false) settles it.
        m_held[out.answer.job - 1] = true;
        return out;
    }
    // A service that is down goes the usual way and comes back as Refused; only a silent one gives
    // the default Unanswered below.
    if (!m_running || !m_serviceSilent)
        return Spooler::handOver(printer, title, format, data, options, wantAhead);
    return {}; // not answered: nothing was created
}

PrinterList SpoolerScript::listed() const
{
    PrinterList list;
    if (!m_running)
        list.known = PrinterList::Known::ServiceDown;
    else if (!m_serviceSilent)
        list = PrinterList{PrinterList::Known::Answered, m_printers};
    return list;
}

ServiceState SpoolerScript::service()
{
    if (!m_running)
        return ServiceState::Down;
    return m_serviceSilent ? ServiceState::Silent : ServiceState::Running;
}

void SpoolerScript::setSilent(bool silent)
{
    m_serviceSilent = silent;
    if (silent)
        return;
    // What it took while it did not answer is finished now, and printed as its printer prints.
    for (int job : std::as_const(m_unanswered)) {
        const QString& printer = m_jobs.at(job - 1).printer;
        const PrinterState state = m_states.value(printer, PrinterState::Ready);
        // Worked out afresh rather than cleared: a job whose printer is paused stays held and is
        // found Queued, while one at a ready printer is found Printed.
        m_held[job - 1] = state == PrinterState::Paused || state == PrinterState::Unreachable || m_silent.contains(printer);
    }
    m_unanswered.clear();
}

PrinterState SpoolerScript::printerState(const QString& printer)
{
    if (!m_running)
        return PrinterState::ServiceDown;
    if (m_serviceSilent)
        return PrinterState::Silent;
    if (!m_printers.contains(printer))
        return PrinterState::Missing;
    // A device set as not answering through setAnswering is not looked at here, so its printer
    // still reads as Ready.
    const PrinterState state = m_states.value(printer, PrinterState::Ready);
    if (state == PrinterState::Unreachable) {
        // Told only once a job has been handed to it, as the print system tells it.
        const bool handed = std::any_of(m_jobs.cbegin(), m_jobs.cend(), [&](const Job& j) { return j.printer == printer; });
        return handed ? state : PrinterState::Ready;
    }
    return state;
}

JobStatus SpoolerScript::jobStatus(const QString& printer, int job)
{
    if (!m_running || m_serviceSilent)
        return {JobFate::Unknown, {}};
    // A job number asked about under another printer's name is Gone too, as if the history had let
    // it go.
    if (job <= 0 || job > m_jobs.size() || m_jobs.at(job - 1).printer != printer)
        return {JobFate::Gone, {}};
    if (const auto it = m_jobFates.constFind(job); it != m_jobFates.constEnd())
        return *it;
    if (m_fate)
        return {*m_fate, {}};
    if (!m_held.at(job - 1))
        return {JobFate::Printed, {}};
    // Held for any cause but a pause, such as an unreachable printer or a silent device, the job
    // reads as Printing.
    return {m_states.value(printer) == PrinterState::Paused ? JobFate::Queued : JobFate::Printing, {}};
}

} // namespace qz::print
