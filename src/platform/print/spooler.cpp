#include "platform/print/spooler.h"

#include <cups/cups.h>

#include <memory>

namespace qz::print {

namespace {

struct DestsDeleter {
    int count = 0;
    void operator()(cups_dest_t* dests) const { cupsFreeDests(count, dests); }
};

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
        if (!dest)
            return cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE ? PrinterState::ServiceDown
                                                                           : PrinterState::Missing;
        const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
        const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
        PrinterState result = PrinterState::Ready;
        if (accepting && qstrcmp(accepting, "false") == 0)
            result = PrinterState::Refusing;
        else if (state && QByteArray(state).toInt() == IPP_PSTATE_STOPPED)
            result = PrinterState::Paused; // cupsdisable, or stopped by its own error: jobs wait
        cupsFreeDests(1, dest);
        return result;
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

    JobFate fate(const QString& printer, int job) override
    {
        cups_job_t* jobs = nullptr;
        const QByteArray name = printer.toUtf8();
        const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, name.constData(), 0, CUPS_WHICHJOBS_ALL);
        JobFate result = JobFate::Unknown;
        for (int i = 0; i < count; ++i) {
            if (jobs[i].id != job)
                continue;
            switch (jobs[i].state) {
            case IPP_JSTATE_PENDING:
            case IPP_JSTATE_HELD:
            case IPP_JSTATE_PROCESSING:
                result = JobFate::Queued;
                break;
            case IPP_JSTATE_STOPPED:
                result = JobFate::Stopped;
                break;
            case IPP_JSTATE_CANCELED:
                result = JobFate::Cancelled;
                break;
            case IPP_JSTATE_ABORTED:
                result = JobFate::Aborted;
                break;
            case IPP_JSTATE_COMPLETED:
                result = JobFate::Printed;
                break;
            }
        }
        cupsFreeJobs(count, jobs);
        return result;
    }

private:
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

QString StateReason(PrinterState state)
{
    switch (state) {
    case PrinterState::Paused:
        return QStringLiteral("打印机已暂停");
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

void SpoolerScript::refuse(int status, const QString& text)
{
    m_status = status;
    m_text = text;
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
    if (m_status != 0) {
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
    answer.job = int(m_jobs.size());
    return answer;
}

PrinterState SpoolerScript::printerState(const QString& printer)
{
    if (!m_running)
        return PrinterState::ServiceDown;
    if (!m_printers.contains(printer))
        return PrinterState::Missing;
    return m_states.value(printer, PrinterState::Ready);
}

JobFate SpoolerScript::fate(const QString& printer, int job)
{
    Q_UNUSED(printer);
    return job > 0 && job <= m_jobs.size() ? m_fate : JobFate::Unknown;
}

} // namespace qz::print
