#include "platform/print/spooler.h"

#include "platform/print/jobwatch.h"

#include <cups/cups.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace qz::print {

namespace {

// Whether a reason the print system gives for a printer's state keeps it from printing what it
// was given: its faults (…-error, or a reason without a level, such as offline or
// media-jam) and offline-report, the way a switched-off device is reported. Supplies running low
// (…-warning, other …-report) do not, nor does the scheduler's own bookkeeping (cups-…), nor
// paused, which the printer's state tells.
bool holdsJobs(const QByteArray& reason)
{
    if (reason.isEmpty() || reason == "none" || reason == "paused" || reason.startsWith("cups-"))
        return false;
    if (reason.startsWith("offline"))
        return true;
    return !reason.endsWith("-warning") && !reason.endsWith("-report");
}

QByteArray printerUri(const QString& printer)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     printer.toUtf8().constData());
    return QByteArray(uri);
}

class CupsSpooler : public Spooler
{
public:
    bool running() override
    {
        // A connection is the one sure sign: with no service, an empty list of printers looks
        // just like a desk where none is installed.
        http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 3000, nullptr);
        if (!http)
            return false;
        httpClose(http);
        return true;
    }

    PrinterState printerState(const QString& printer) override
    {
        const QByteArray name = printer.toUtf8();
        cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(), nullptr);
        if (!dest) {
            // libcups says "not found" for a name it could not look up whether or not the
            // scheduler answered: only a scheduler that answers makes the printer gone.
            if (cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || !running())
                return PrinterState::ServiceDown;
            return PrinterState::Missing;
        }
        const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
        PrinterState result = ownState(dest);
        if (accepting && qstrcmp(accepting, "false") == 0)
            result = PrinterState::Refusing;
        else if (result == PrinterState::Ready && isClass(dest))
            result = membersState(printer);
        cupsFreeDests(1, dest);
        return result;
    }

    QList<QByteArray> documentFormats(const QString& printer) override
    {
        const QByteArray uri = printerUri(printer);
        ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
        static const char* const wanted[] = {"document-format-supported", "printer-make-and-model"};
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
        ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
        QList<QByteArray> formats;
        if (!response)
            return formats;
        // A raw queue (no driver) announces every type the scheduler knows, as it lets each of
        // them through to the device untouched; the device prints none of them but raw bytes.
        // The scheduler names such a queue's make and model so.
        ipp_attribute_t* model = ippFindAttribute(response, "printer-make-and-model", IPP_TAG_TEXT);
        if (model && qstrcmp(ippGetString(model, 0, nullptr), "Local Raw Printer") == 0) {
            formats << QByteArrayLiteral("application/vnd.cups-raw");
        } else if (ipp_attribute_t* supported = ippFindAttribute(response, "document-format-supported", IPP_TAG_MIMETYPE)) {
            for (int i = 0; i < ippGetCount(supported); ++i)
                formats << QByteArray(ippGetString(supported, i, nullptr));
        }
        ippDelete(response);
        return formats;
    }

    QStringList printers() override
    {
        cups_dest_t* dests = nullptr;
        const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
        QStringList names;
        for (int i = 0; i < count; ++i) {
            if (dests[i].instance)
                continue;
            const QString name = QString::fromUtf8(dests[i].name);
            if (dests[i].is_default)
                names.prepend(name);
            else
                names << name;
        }
        cupsFreeDests(count, dests);
        return names;
    }

    SpoolAnswer submit(const QString& printer, const QString& title, const QByteArray& format, const QByteArray& data,
                       const SpoolOptions& options) override
    {
        const QByteArray name = printer.toUtf8();
        const QByteArray jobTitle = title.toUtf8();
        cups_option_t* opts = nullptr;
        int count = 0;
        for (const auto& [key, value] : options)
            count = cupsAddOption(key.constData(), value.constData(), count, &opts);
        SpoolAnswer answer;
        answer.job = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), jobTitle.constData(), count, opts);
        cupsFreeOptions(count, opts);
        if (answer.job == 0)
            return refused();
        // A job created but not fed would sit in the queue for ever: any failure from here on
        // cancels it, and the refusal is what the caller hears.
        const auto fail = [&] {
            SpoolAnswer why = refused();
            cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), answer.job, 0);
            return why;
        };
        if (cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), answer.job, jobTitle.constData(), format.constData(), 1)
            != HTTP_STATUS_CONTINUE)
            return fail();
        if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, data.constData(), size_t(data.size())) != HTTP_STATUS_CONTINUE)
            return fail();
        if (cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData()) != IPP_STATUS_OK)
            return fail();
        return answer;
    }

    JobStatus jobStatus(const QString& printer, int job) override
    {
        ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        const QByteArray uri = printerUri(printer);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
        ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
        static const char* const wanted[] = {"job-state", "job-state-reasons", "job-printer-state-message",
                                             "job-printer-uri"};
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 4, nullptr, wanted);
        ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
        JobStatus status;
        const ipp_status_t answer = cupsLastError();
        if (!response || answer > IPP_STATUS_OK_CONFLICTING) {
            ippDelete(response);
            status.fate = answer == IPP_STATUS_ERROR_NOT_FOUND ? JobFate::Gone : JobFate::Unknown;
            return status;
        }
        // A job number of another printer is not this printer's job; a class's job is named
        // by the class.
        ipp_attribute_t* on = ippFindAttribute(response, "job-printer-uri", IPP_TAG_URI);
        const QByteArray onPrinter = on ? QByteArray(ippGetString(on, 0, nullptr)) : QByteArray();
        if (!onPrinter.isEmpty() && !onPrinter.endsWith("/printers/" + printer.toUtf8())
            && !onPrinter.endsWith("/classes/" + printer.toUtf8())) {
            ippDelete(response);
            status.fate = JobFate::Gone;
            return status;
        }
        switch (ippGetInteger(ippFindAttribute(response, "job-state", IPP_TAG_ENUM), 0)) {
        case IPP_JSTATE_PENDING:
        case IPP_JSTATE_HELD:
            status.fate = JobFate::Queued;
            break;
        case IPP_JSTATE_PROCESSING:
            status.fate = JobFate::Printing;
            break;
        case IPP_JSTATE_STOPPED:
            status.fate = JobFate::Stopped;
            break;
        case IPP_JSTATE_CANCELED:
            status.fate = JobFate::Cancelled;
            break;
        case IPP_JSTATE_ABORTED:
            status.fate = JobFate::Aborted;
            break;
        case IPP_JSTATE_COMPLETED:
            status.fate = JobFate::Printed;
            break;
        default:
            break;
        }
        if (status.fate == JobFate::Cancelled || status.fate == JobFate::Aborted) {
            QList<QByteArray> reasons;
            if (ipp_attribute_t* r = ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD))
                for (int i = 0; i < ippGetCount(r); ++i)
                    reasons << QByteArray(ippGetString(r, i, nullptr));
            ipp_attribute_t* m = ippFindAttribute(response, "job-printer-state-message", IPP_TAG_TEXT);
            status.reason = JobReason(status.fate, reasons, m ? QString::fromUtf8(ippGetString(m, 0, nullptr)) : QString());
        }
        ippDelete(response);
        return status;
    }

    JobsAhead jobsAhead(const QString& printer, int job) override
    {
        JobsAhead ahead;
        const std::optional<QList<int>> listed = listJobs(printer, "not-completed");
        if (!listed)
            return ahead;
        const QList<int>& active = *listed;
        const QByteArray uri = printerUri(printer);
        // How many it holds in all, every user's: what the list did not show is counted.
        ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "queued-job-count");
        ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
        int queued = int(active.size());
        if (response && cupsLastError() <= IPP_STATUS_OK_CONFLICTING)
            if (ipp_attribute_t* q = ippFindAttribute(response, "queued-job-count", IPP_TAG_INTEGER))
                queued = ippGetInteger(q, 0);
        ippDelete(response);
        ahead.known = true;
        for (int id : std::as_const(active))
            if (id < job)
                ahead.shown << id;
        ahead.unseen = std::max(0, queued - int(active.size()));
        return ahead;
    }

    JobHistory jobHistory(const QString& printer) override
    {
        const std::optional<QList<int>> finished = listJobs(printer, "completed", 1);
        if (!finished)
            return JobHistory::Unknown;
        return finished->isEmpty() ? JobHistory::None : JobHistory::Kept;
    }

    QString stateMessage(const QString& printer) override
    {
        // A class has no device of its own to speak of: its printers say what keeps its jobs.
        const Said queue = said(printer);
        if (!queue.message.isEmpty())
            return queue.message;
        for (const QString& member : queue.members)
            if (const QString message = said(member).message; !message.isEmpty())
                return message;
        return {};
    }

private:
    // The numbers of the printer's jobs of `which` ("not-completed", "completed": finished,
    // whether printed, cancelled or aborted), at most `limit` (0: all): every user's where the
    // queue shows them, else this user's own; none when the print system did not answer.
    static std::optional<QList<int>> listJobs(const QString& printer, const char* which, int limit = 0)
    {
        const QByteArray uri = printerUri(printer);
        const auto list = [&](bool mine) -> std::optional<QList<int>> {
            ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
            ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
            ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
            ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, which);
            ippAddBoolean(request, IPP_TAG_OPERATION, "my-jobs", mine ? 1 : 0);
            if (limit > 0)
                ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "limit", limit);
            ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-id");
            ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
            std::optional<QList<int>> ids;
            if (response && cupsLastError() <= IPP_STATUS_OK_CONFLICTING) {
                ids.emplace();
                for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response))
                    if (ippGetValueTag(a) == IPP_TAG_INTEGER && qstrcmp(ippGetName(a), "job-id") == 0)
                        ids->append(ippGetInteger(a, 0));
            }
            ippDelete(response);
            return ids;
        };
        if (std::optional<QList<int>> every = list(false))
            return every;
        return list(true);
    }

    // A queue's own state, whether or not it takes new jobs: stopped (cupsdisable, or by its
    // own error) it holds them; a reason that keeps it from printing makes it wait on its
    // device.
    static PrinterState ownState(cups_dest_t* dest)
    {
        const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
        const QList<QByteArray> reasons =
            QByteArray(cupsGetOption("printer-state-reasons", dest->num_options, dest->options)).split(',');
        if (state && QByteArray(state).toInt() == IPP_PSTATE_STOPPED)
            return PrinterState::Paused;
        if (std::any_of(reasons.cbegin(), reasons.cend(), [](const QByteArray& r) { return holdsJobs(r.trimmed()); }))
            return PrinterState::Unreachable;
        return PrinterState::Ready;
    }

    static bool isClass(cups_dest_t* dest)
    {
        const char* type = cupsGetOption("printer-type", dest->num_options, dest->options);
        return type && (QByteArray(type).toUInt() & CUPS_PRINTER_CLASS) != 0;
    }

    // A queue's own last words on its state, and, for a class, the printers it hands its jobs to.
    struct Said {
        QString message;
        QStringList members;
    };
    static Said said(const QString& printer)
    {
        const QByteArray uri = printerUri(printer);
        ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
        static const char* const wanted[] = {"printer-state-message", "member-names"};
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
        ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
        Said out;
        if (response && cupsLastError() <= IPP_STATUS_OK_CONFLICTING) {
            if (ipp_attribute_t* m = ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT))
                out.message = QString::fromUtf8(ippGetString(m, 0, nullptr)).trimmed();
            if (ipp_attribute_t* m = ippFindAttribute(response, "member-names", IPP_TAG_NAME))
                for (int i = 0; i < ippGetCount(m); ++i)
                    out.members << QString::fromUtf8(ippGetString(m, i, nullptr));
        }
        ippDelete(response);
        return out;
    }

    // A class says nothing of its own while its printers cannot print: it hands a job to a
    // printer of it that is free and takes new jobs, and the job waits while there is none.
    // It prints while one of them does; it is paused where all of them are, and otherwise
    // waits as a printer that does not answer (one that takes no jobs holds the class's too).
    static PrinterState membersState(const QString& printer)
    {
        bool allPaused = true;
        bool any = false;
        for (const QString& member : said(printer).members) {
            cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, member.toUtf8().constData(), nullptr);
            if (!dest)
                continue;
            any = true;
            const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
            const PrinterState state = accepting && qstrcmp(accepting, "false") == 0 ? PrinterState::Unreachable
                                                                                     : ownState(dest);
            cupsFreeDests(1, dest);
            if (state == PrinterState::Ready)
                return PrinterState::Ready;
            allPaused = allPaused && state == PrinterState::Paused;
        }
        return any && allPaused ? PrinterState::Paused : PrinterState::Unreachable;
    }

    static SpoolAnswer refused()
    {
        SpoolAnswer answer;
        answer.status = int(cupsLastError());
        answer.text = QString::fromUtf8(cupsLastErrorString());
        return answer;
    }
};

} // namespace

Spooler& CurrentSpooler()
{
    if (SpoolerScript* script = SpoolerScript::active())
        return *script;
    static CupsSpooler cups;
    return cups;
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
    for (const auto& [keyword, text] : words)
        if (reasons.contains(QByteArray(keyword)))
            return QString::fromUtf8(text);
    // A job cancelled by hand carries the printer's last message too, which then says nothing
    // of why; a job aborted stopped on what that message says.
    return fate == JobFate::Aborted ? message.trimmed() : QString();
}

QString StateReason(PrinterState state)
{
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
    case PrinterState::Ready:
        break;
    }
    return {};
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
    m_status = status;
    m_text = text;
    m_refuseFrom = fromJob;
}

void SpoolerScript::setState(const QString& printer, PrinterState state)
{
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
    if (m_states.value(printer, PrinterState::Ready) != PrinterState::Ready || m_silent.contains(printer))
        return;
    for (qsizetype k = 0; k < m_jobs.size(); ++k)
        if (m_jobs.at(k).printer == printer)
            m_held[k] = false; // printed now that the printer is back
}

void SpoolerScript::setJobFate(int job, JobFate fate, const QString& reason)
{
    m_jobFates.insert(job, JobStatus{fate, reason});
}

void SpoolerScript::setShowsOthers(const QString& printer, bool shows)
{
    m_hidesOthers.removeAll(printer);
    if (!shows)
        m_hidesOthers << printer;
}

JobsAhead SpoolerScript::jobsAhead(const QString& printer, int job)
{
    JobsAhead ahead;
    if (!m_running)
        return ahead;
    ahead.known = true;
    const auto waits = [](JobFate f) { return f == JobFate::Queued || f == JobFate::Printing || f == JobFate::Stopped; };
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

JobHistory SpoolerScript::jobHistory(const QString& printer)
{
    if (!m_running)
        return JobHistory::Unknown;
    for (int k = 1; k <= m_jobs.size(); ++k) {
        const JobFate fate = m_jobs.at(k - 1).printer == printer ? jobStatus(printer, k).fate : JobFate::Gone;
        if (fate == JobFate::Printed || fate == JobFate::Cancelled || fate == JobFate::Aborted)
            return JobHistory::Kept;
    }
    return JobHistory::None;
}

QString SpoolerScript::stateMessage(const QString& printer)
{
    return m_running ? m_silent.value(printer) : QString();
}

QList<QByteArray> SpoolerScript::documentFormats(const QString& printer)
{
    if (!m_running || !m_printers.contains(printer))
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
    ++m_handed;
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
    m_held.append(state == PrinterState::Paused || state == PrinterState::Unreachable || m_silent.contains(printer));
    answer.job = int(m_jobs.size());
    return answer;
}

PrinterState SpoolerScript::printerState(const QString& printer)
{
    if (!m_running)
        return PrinterState::ServiceDown;
    if (!m_printers.contains(printer))
        return PrinterState::Missing;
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
    if (!m_running)
        return {JobFate::Unknown, {}};
    if (job <= 0 || job > m_jobs.size() || m_jobs.at(job - 1).printer != printer)
        return {JobFate::Gone, {}};
    if (const auto it = m_jobFates.constFind(job); it != m_jobFates.constEnd())
        return *it;
    if (m_fate)
        return {*m_fate, {}};
    if (!m_held.at(job - 1))
        return {JobFate::Printed, {}};
    return {m_states.value(printer) == PrinterState::Paused ? JobFate::Queued : JobFate::Printing, {}};
}

} // namespace qz::print
