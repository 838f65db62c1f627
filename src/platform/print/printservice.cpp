#include "platform/print/printservice.h"

#include "platform/print/sharedprinter.h"

#include <QCoreApplication>
#include <QPointer>

#include <cups/cups.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include <sys/socket.h>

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

// The print service itself, asked on the service's thread through a connection of that thread's
// own; its waits for an answer go on until the service answers or the program ends.
class CupsSpooler : public Spooler
{
public:
    // answered: told of every answer the service gives, whatever the request (it answers).
    CupsSpooler(const std::atomic<bool>& quit, std::function<void()> answered)
        : m_quit(quit)
        , m_answered(std::move(answered))
    {
    }
    ~CupsSpooler() override { drop(); }

    // The server the window's thread asks, taken on here (libcups keeps one per thread).
    void useServer(const QByteArray& server, int port)
    {
        if (server == m_server && port == m_port)
            return;
        drop();
        m_server = server;
        m_port = port;
        cupsSetServer(server.isEmpty() ? nullptr : server.constData());
        if (port > 0)
            ippSetPort(port);
    }

    // The program ends (from another thread): a connection being made gives up, and a request
    // waiting on the connection returns at once, its connection shut.
    void giveUp()
    {
        m_cancel = 1;
        std::lock_guard lock(m_fdMutex);
        if (m_fd >= 0)
            ::shutdown(m_fd, SHUT_RDWR);
    }

    bool running() override
    {
        // A connection is not enough: a stopped scheduler's socket still takes one. Any answer
        // to a request is; none (nothing takes the connection) is a service that is not running.
        http_t* h = http();
        if (!h)
            return false;
        ipp_t* response = send(ippNewRequest(IPP_OP_CUPS_GET_DEFAULT));
        const bool answered = response || cupsLastError() != IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
        ippDelete(response);
        return answered;
    }

    PrinterState printerState(const QString& printer) override
    {
        const Queue queue = queueOf(printer);
        if (queue.fate == Queue::NoAnswer)
            return PrinterState::ServiceDown;
        if (queue.fate == Queue::Gone)
            return PrinterState::Missing;
        if (!queue.accepting)
            return PrinterState::Refusing;
        const PrinterState own = queue.ownState();
        return own == PrinterState::Ready && queue.isClass ? membersState(queue.members) : own;
    }

    QList<QByteArray> documentFormats(const QString& printer) override
    {
        const QByteArray uri = printerUri(printer);
        ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
        static const char* const wanted[] = {"document-format-supported", "printer-make-and-model"};
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
        ipp_t* response = send(request);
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
        const std::optional<PrinterList> list = printerList();
        return list ? list->names : QStringList();
    }

    // The queues the service has, its default first, asked on this connection, each question
    // an answer of its own (libcups' own list asks several on one call, and looks on the network
    // besides). None where it did not answer (the program ends).
    std::optional<PrinterList> printerList()
    {
        PrinterList list;
        list.known = PrinterList::Known::ServiceDown;
        if (!http())
            return m_quit ? std::nullopt : std::optional<PrinterList>(list);
        ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
        ipp_t* response = send(request);
        if (!response) {
            // Nothing answered: the service went away, or the program ends.
            return m_quit ? std::nullopt : std::optional<PrinterList>(list);
        }
        list.known = PrinterList::Known::Answered;
        // A service without a printer answers that it found none.
        if (cupsLastError() <= IPP_STATUS_OK_CONFLICTING)
            for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response))
                if (ippGetValueTag(a) == IPP_TAG_NAME && qstrcmp(ippGetName(a), "printer-name") == 0)
                    list.names << QString::fromUtf8(ippGetString(a, 0, nullptr));
        ippDelete(response);
        if (list.names.isEmpty())
            return list;
        QString chosen = userDefault();
        if (chosen.isEmpty()) {
            ipp_t* asked = send(ippNewRequest(IPP_OP_CUPS_GET_DEFAULT));
            if (asked && cupsLastError() <= IPP_STATUS_OK_CONFLICTING)
                if (ipp_attribute_t* a = ippFindAttribute(asked, "printer-name", IPP_TAG_NAME))
                    chosen = QString::fromUtf8(ippGetString(a, 0, nullptr));
            ippDelete(asked);
        }
        if (list.names.removeAll(chosen) > 0)
            list.names.prepend(chosen);
        return list;
    }

    // Why the run's printer cannot print its pages, in the clerk's words (PrinterRefusal), named
    // first where the run names none: the service's default; empty where it prints them.
    QString checkRun(QString& printer)
    {
        if (printer.isEmpty()) {
            const std::optional<PrinterList> list = printerList();
            if (!list || list->known != PrinterList::Known::Answered)
                return QStringLiteral("打印机错误：") + StateReason(PrinterState::ServiceDown);
            if (list->names.isEmpty())
                return QStringLiteral("打印机错误：没有安装打印机");
            printer = list->names.first();
        }
        return PrinterRefusal(*this, printer);
    }

    SpoolAnswer submit(const QString& printer, const QString& title, const QByteArray& format, const QByteArray& data,
                       const SpoolOptions& options) override
    {
        return submitWith(printer, title, format, data, options, {});
    }

    // Creates the job, tells `created` its number (false from it: the job is not wanted any more,
    // and is cancelled before it was given anything to print), and feeds it the document.
    SpoolAnswer submitWith(const QString& printer, const QString& title, const QByteArray& format,
                           const QByteArray& data, const SpoolOptions& options,
                           const std::function<bool(int job)>& created)
    {
        const SpoolAnswer answer = createJob(printer, title, options);
        if (!answer.accepted())
            return answer;
        if (created && !created(answer.job)) {
            cancel(printer, answer.job);
            return {};
        }
        return feedJob(printer, answer.job, title, format, data);
    }

    // Create-Job, asked as every other request is: one question, one answer (libcups' own asks
    // two questions of the printer before it).
    SpoolAnswer createJob(const QString& printer, const QString& title, const SpoolOptions& options)
    {
        if (!http())
            return {0, IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, QStringLiteral("Connection refused")};
        const QByteArray uri = printerUri(printer);
        const QByteArray jobTitle = title.toUtf8();
        ipp_t* request = ippNewRequest(IPP_OP_CREATE_JOB);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
        if (!jobTitle.isEmpty())
            ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, jobTitle.constData());
        cups_option_t* opts = nullptr;
        int count = 0;
        for (const auto& [key, value] : options)
            count = cupsAddOption(key.constData(), value.constData(), count, &opts);
        cupsEncodeOptions2(request, count, opts, IPP_TAG_OPERATION);
        cupsEncodeOptions2(request, count, opts, IPP_TAG_JOB);
        cupsFreeOptions(count, opts);
        ipp_t* response = send(request);
        SpoolAnswer answer;
        if (response && cupsLastError() <= IPP_STATUS_OK_CONFLICTING)
            if (ipp_attribute_t* id = ippFindAttribute(response, "job-id", IPP_TAG_INTEGER))
                answer.job = ippGetInteger(id, 0);
        ippDelete(response);
        if (answer.job == 0) {
            answer = refused();
            if (answer.status == IPP_STATUS_OK)
                answer.status = IPP_STATUS_ERROR_SERVICE_UNAVAILABLE; // nothing answered at all
        }
        return answer;
    }

    // Send-Document of the job's one document. A job created but not fed would sit in the queue
    // for ever: a failure cancels it, and the refusal is what the caller hears.
    SpoolAnswer feedJob(const QString& printer, int job, const QString& title, const QByteArray& format,
                        const QByteArray& data)
    {
        const auto fail = [&] {
            SpoolAnswer why = refused();
            cancel(printer, job);
            return why;
        };
        http_t* h = http();
        if (!h)
            return fail();
        const QByteArray name = printer.toUtf8();
        if (cupsStartDocument(h, name.constData(), job, title.toUtf8().constData(), format.constData(), 1)
            != HTTP_STATUS_CONTINUE)
            return fail();
        answered(); // its go-ahead for the document
        if (cupsWriteRequestData(h, data.constData(), size_t(data.size())) != HTTP_STATUS_CONTINUE)
            return fail();
        if (cupsFinishDocument(h, name.constData()) != IPP_STATUS_OK)
            return fail();
        answered();
        return {job, 0, {}};
    }

    void cancel(const QString& printer, int job)
    {
        if (http_t* h = http())
            if (cupsCancelJob2(h, printer.toUtf8().constData(), job, 0) != IPP_STATUS_ERROR_SERVICE_UNAVAILABLE)
                answered();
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
        ipp_t* response = send(request);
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
        const std::optional<QList<int>> listed = listJobs(printerUri(printer), "not-completed");
        if (!listed)
            return ahead;
        const QList<int>& active = *listed;
        const QByteArray uri = printerUri(printer);
        // How many it holds in all, every user's: what the list did not show is counted.
        ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "queued-job-count");
        ipp_t* response = send(request);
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

    JobHistory jobHistory() override
    {
        // Every printer's: a printer new to the service has finished nothing of its own, yet
        // the service keeps a record all the same.
        const std::optional<QList<int>> finished = listJobs(QByteArrayLiteral("ipp://localhost/"), "completed", 1);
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
    // The numbers of the jobs of `which` ("not-completed", "completed": finished, whether
    // printed, cancelled or aborted) at the printer `uri` names (ipp://localhost/: every
    // printer), at most `limit` (0: all): every user's where the queue shows them, else this
    // user's own; none when the print system did not answer.
    std::optional<QList<int>> listJobs(const QByteArray& uri, const char* which, int limit = 0)
    {
        const auto list = [&](bool mine) -> std::optional<QList<int>> {
            ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
            ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
            ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
            ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, which);
            ippAddBoolean(request, IPP_TAG_OPERATION, "my-jobs", mine ? 1 : 0);
            if (limit > 0)
                ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "limit", limit);
            ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-id");
            ipp_t* response = send(request);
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
    // A queue as the scheduler tells it, asked on this connection alone (a look-up by name of
    // libcups' own would go on to search the network, on a connection of its own, for a name the
    // scheduler does not know).
    struct Queue {
        enum Fate { Known, Gone, NoAnswer } fate = NoAnswer;
        int state = IPP_PSTATE_IDLE;
        QList<QByteArray> reasons;
        bool accepting = true;
        bool isClass = false;
        QStringList members;

        PrinterState ownState() const
        {
            if (state == IPP_PSTATE_STOPPED)
                return PrinterState::Paused;
            if (std::any_of(reasons.cbegin(), reasons.cend(), [](const QByteArray& r) { return holdsJobs(r); }))
                return PrinterState::Unreachable;
            return PrinterState::Ready;
        }
    };
    Queue queueOf(const QString& printer)
    {
        const QByteArray uri = printerUri(printer);
        ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
        static const char* const wanted[] = {"printer-state", "printer-state-reasons", "printer-is-accepting-jobs",
                                             "printer-type", "member-names"};
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 5, nullptr, wanted);
        ipp_t* response = send(request);
        Queue out;
        const ipp_status_t status = cupsLastError();
        if (!response) {
            out.fate = Queue::NoAnswer;
        } else if (status > IPP_STATUS_OK_CONFLICTING) {
            out.fate = Queue::Gone; // the scheduler answered, and knows no such queue
        } else {
            out.fate = Queue::Known;
            if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
                out.state = ippGetInteger(a, 0);
            if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD))
                for (int i = 0; i < ippGetCount(a); ++i)
                    out.reasons << QByteArray(ippGetString(a, i, nullptr)).trimmed();
            if (ipp_attribute_t* a = ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
                out.accepting = ippGetBoolean(a, 0);
            if (ipp_attribute_t* a = ippFindAttribute(response, "printer-type", IPP_TAG_ENUM))
                out.isClass = (unsigned(ippGetInteger(a, 0)) & CUPS_PRINTER_CLASS) != 0;
            if (ipp_attribute_t* a = ippFindAttribute(response, "member-names", IPP_TAG_NAME))
                for (int i = 0; i < ippGetCount(a); ++i)
                    out.members << QString::fromUtf8(ippGetString(a, i, nullptr));
        }
        ippDelete(response);
        return out;
    }

    // A queue's own last words on its state, and, for a class, the printers it hands its jobs to.
    struct Said {
        QString message;
        QStringList members;
    };
    Said said(const QString& printer)
    {
        const QByteArray uri = printerUri(printer);
        ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
        static const char* const wanted[] = {"printer-state-message", "member-names"};
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
        ipp_t* response = send(request);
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
    PrinterState membersState(const QStringList& members)
    {
        bool allPaused = true;
        bool any = false;
        for (const QString& member : members) {
            const Queue queue = queueOf(member);
            if (queue.fate != Queue::Known)
                continue;
            any = true;
            const PrinterState state = !queue.accepting ? PrinterState::Unreachable : queue.ownState();
            if (state == PrinterState::Ready)
                return PrinterState::Ready;
            allPaused = allPaused && state == PrinterState::Paused;
        }
        return any && allPaused ? PrinterState::Paused : PrinterState::Unreachable;
    }

    // The connection, opened as needed; none where nothing takes one (the service is not
    // running). A request on it waits as long as the service takes, in slices that ask whether
    // the program is ending.
    http_t* http()
    {
        if (!m_http && !m_quit) {
            m_http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, ConnectMs, &m_cancel);
            if (m_http) {
                httpSetTimeout(m_http, SliceSeconds, &CupsSpooler::goOn, this);
                std::lock_guard lock(m_fdMutex);
                m_fd = httpGetFd(m_http);
                if (m_quit)
                    ::shutdown(m_fd, SHUT_RDWR); // the end came while it connected
            }
        }
        return m_http;
    }

    void drop()
    {
        std::lock_guard lock(m_fdMutex);
        m_fd = -1;
        if (m_http)
            httpClose(m_http);
        m_http = nullptr;
    }

    static int goOn(http_t*, void* self) { return static_cast<CupsSpooler*>(self)->m_quit ? 0 : 1; }

    // One request on the connection; a connection the service dropped is opened afresh for the
    // next one (a scheduler started again listens anew).
    ipp_t* send(ipp_t* request)
    {
        http_t* h = http();
        if (!h) {
            ippDelete(request);
            return nullptr;
        }
        ipp_t* response = cupsDoRequest(h, request, "/");
        if (response)
            answered();
        else if (cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE)
            drop();
        return response;
    }

    void answered()
    {
        if (m_answered)
            m_answered();
    }

    // The printer the user chose as default on this computer (LPDEST, PRINTER, lpoptions), as
    // libcups' own list takes it before the service's; empty where none.
    static QString userDefault()
    {
        for (const char* variable : {"LPDEST", "PRINTER"}) {
            const QByteArray value = qgetenv(variable);
            if (!value.isEmpty() && !(qstrcmp(variable, "PRINTER") == 0 && value == "lp"))
                return QString::fromLocal8Bit(value);
        }
        // The user's own file says last, and so wins.
        QString chosen;
        QList<QByteArray> files{qEnvironmentVariable("CUPS_SERVERROOT", QStringLiteral("/etc/cups")).toLocal8Bit() + "/lpoptions"};
        if (const QByteArray home = qgetenv("HOME"); !home.isEmpty())
            files << home + "/.cups/lpoptions";
        for (const QByteArray& file : std::as_const(files)) {
            std::FILE* f = std::fopen(file.constData(), "r");
            if (!f)
                continue;
            char line[1024];
            while (std::fgets(line, sizeof(line), f)) {
                const QList<QByteArray> words = QByteArray(line).simplified().split(' ');
                if (words.size() >= 2 && words.first().compare("Default", Qt::CaseInsensitive) == 0)
                    chosen = QString::fromUtf8(words.at(1).split('/').first());
            }
            std::fclose(f);
        }
        return chosen;
    }

    static SpoolAnswer refused()
    {
        SpoolAnswer answer;
        answer.status = int(cupsLastError());
        answer.text = QString::fromUtf8(cupsLastErrorString());
        return answer;
    }

    static constexpr int ConnectMs = 3000;
    // How long a request waits before it asks whether the program ends (goOn). libcups gives up
    // on an answer whose pieces come further apart than this, whatever goOn says: an answer
    // across a slow line (its pieces a few tenths of a second apart) must never read as a
    // service that is not running. The program's end does not wait for it: giveUp shuts the
    // connection.
    static constexpr double SliceSeconds = 30;
    const std::atomic<bool>& m_quit;
    std::function<void()> m_answered;
    int m_cancel = 0;
    std::mutex m_fdMutex; // m_fd, shut from the thread that ends the program
    int m_fd = -1;        // the connection's socket, while open
    http_t* m_http = nullptr;
    QByteArray m_server;
    int m_port = 0;
};


using SteadyClock = std::chrono::steady_clock;

// One request for the service's thread, and how far it got.
struct Task {
    enum class State { Queued, Running, Done, Abandoned };
    std::function<void(Spooler&)> request;
    QByteArray server; // the window's thread's server, and port
    int port = 0;
    State state = State::Queued;
    // Where a posted request is told its end.
    QPointer<QObject> context;
    std::function<void()> done;
};

// A hand-over as both threads see it. The window's thread waits for it until Done or its bound;
// then one still Waiting or Creating is Abandoned (nothing was created: nothing prints, and a
// job the service creates after all is cancelled unfed), one Created is Pending (the service
// has the job: it is fed and followed), one Fed is taken (the service took the whole job; what
// it says of it after is the watch's to learn).
struct HandOverStep {
    enum class Step { Waiting, Creating, Created, Fed, Done, Abandoned, Pending };
    Step step = Step::Waiting;
    HandOver result;
};

class BoundedSpooler;

// A list of printers as the service answered it, and when it was asked.
struct ListAnswer {
    std::optional<PrinterList> list;
    SteadyClock::time_point asked;
};

ListAnswer askList(Spooler& s)
{
    ListAnswer answer;
    answer.asked = SteadyClock::now();
    answer.list = static_cast<CupsSpooler&>(s).printerList();
    return answer;
}

// The deadline of the press under way on the window's thread, if any.
std::optional<SteadyClock::time_point>& pressDeadline()
{
    static std::optional<SteadyClock::time_point> deadline;
    return deadline;
}

} // namespace

struct PageRun::Data {
    // The job being handed over: the next question to ask of it, and what is known of it.
    enum class Step { Create, Feed, Ask };
    struct Handing {
        int index = 0;
        QByteArray document;
        Step step = Step::Create;
        HandOver out;
    };

    QString title;
    QByteArray format;
    SpoolOptions options;
    // The rest with the service's lock held.
    State state;
    std::deque<QByteArray> documents; // added and not begun
    std::optional<Handing> handing;
    bool busy = false;                // a question of it is being asked now
    bool abandoned = false;
    QPointer<QObject> context;
    std::function<void()> told;
};

struct PrintService::Impl {
    std::mutex mutex;
    std::condition_variable wake;     // the service's thread: a request came, or the end
    std::condition_variable finished; // the window's thread: a request (or a step of a run) ended
    std::deque<std::shared_ptr<Task>> queue;
    // Since when the request the service's thread is on has waited for an answer: since it
    // began, or since the service's last answer to it.
    std::optional<SteadyClock::time_point> busySince;
    std::atomic<bool> quit{false};
    std::thread thread;
    CupsSpooler* cups = nullptr; // the service's thread's own, while it runs
    std::unique_ptr<BoundedSpooler> bounded;
    // The runs not ended, oldest first: their jobs go in this order, a run's all before the next.
    std::deque<std::shared_ptr<PageRun>> runs;
    bool runStepQueued = false;
    // The window's thread's own: the printers as last answered (asked then), and whether a fresh
    // list is asked.
    PrinterList kept;
    SteadyClock::time_point keptAsked;
    bool refreshing = false;
    void keep(const ListAnswer& answer);
    QList<QPair<QPointer<QObject>, std::function<void()>>> listWaiters;

    // A request the service has owed its answer for AnswerMs: the ones after it are not waited
    // for, as the service is not answering.
    bool stuck() const
    {
        return busySince && SteadyClock::now() - *busySince >= std::chrono::milliseconds(AnswerMs);
    }

    // The service's thread: an answer came.
    void answered()
    {
        std::lock_guard lock(mutex);
        if (busySince)
            busySince = SteadyClock::now();
    }

    // How long the window's thread may wait: the press's deadline, or a bound of its own.
    static SteadyClock::time_point deadline()
    {
        return pressDeadline().value_or(SteadyClock::now() + std::chrono::milliseconds(AnswerMs));
    }

    std::shared_ptr<Task> task(std::function<void(Spooler&)> request)
    {
        auto t = std::make_shared<Task>();
        t->request = std::move(request);
        // What the window's thread would ask: the server tests (and a desk's settings) set there.
        t->server = QByteArray(cupsServer());
        t->port = ippPort();
        return t;
    }

    // With the lock held. A request the window waits for goes before those nobody waits for (a
    // look, a step of a run), after the one the service's thread is on.
    void enqueue(const std::shared_ptr<Task>& t, bool waitedFor = false)
    {
        if (!thread.joinable())
            thread = std::thread([this] { loop(); });
        if (waitedFor)
            queue.push_front(t);
        else
            queue.push_back(t);
        wake.notify_one();
    }

    // Runs request on the service's thread, waiting at most until the deadline: false when not
    // answered.
    bool ask(std::function<void(Spooler&)> request)
    {
        std::shared_ptr<Task> t = task(std::move(request));
        std::unique_lock lock(mutex);
        if (quit || stuck())
            return false;
        enqueue(t, true);
        if (finished.wait_until(lock, deadline(), [&] { return t->state == Task::State::Done; }))
            return true;
        // Not started: it never will be; started: it ends when the service answers, unheard.
        t->state = Task::State::Abandoned;
        return false;
    }

    HandOver handOver(const QString& printer, const QString& title, const QByteArray& format, const QByteArray& data,
                      const SpoolOptions& options, bool wantAhead)
    {
        auto step = std::make_shared<HandOverStep>();
        std::shared_ptr<Task> t = task([this, step, printer, title, format, data, options, wantAhead](Spooler& s) {
            auto& service = static_cast<CupsSpooler&>(s);
            using Step = HandOverStep::Step;
            {
                std::lock_guard lock(mutex);
                if (step->step != Step::Waiting)
                    return;
                step->step = Step::Creating;
            }
            HandOver out;
            out.printer = printer;
            bool down = false;
            if (out.printer.isEmpty()) {
                // None named: the service's default, as it names it now.
                const std::optional<PrinterList> list = service.printerList();
                down = !list || list->known != PrinterList::Known::Answered;
                out.printer = down ? QString() : list->names.value(0);
                std::lock_guard lock(mutex);
                step->result.printer = out.printer;
            }
            if (down)
                out.answer = {0, IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, QStringLiteral("Connection refused")};
            else if (out.printer.isEmpty())
                out.answer = {0, IPP_STATUS_ERROR_NOT_FOUND, QStringLiteral("No default destination.")};
            else
                out.answer = service.submitWith(out.printer, title, format, data, options, [&](int job) {
                    std::lock_guard lock(mutex);
                    if (step->step == Step::Abandoned)
                        return false; // the clerk heard that nothing was printed: nothing may be
                    step->step = Step::Created;
                    step->result.answer.job = job;
                    return true;
                });
            if (!out.answer.accepted()) {
                out.outcome = HandOver::Outcome::Refused;
            } else {
                out.outcome = HandOver::Outcome::Taken;
                {
                    std::lock_guard lock(mutex);
                    if (step->step == Step::Created) {
                        step->result = out;
                        step->step = Step::Fed;
                    }
                }
                service.askAfterHandOver(out.printer, out, wantAhead);
            }
            std::lock_guard lock(mutex);
            if (step->step == Step::Creating || step->step == Step::Created || step->step == Step::Fed) {
                step->result = out;
                step->step = Step::Done;
                finished.notify_all();
            }
            // Pending: the caller follows the job; a feed that failed cancelled it, which the
            // watch finds.
        });
        HandOver out;
        std::unique_lock lock(mutex);
        if (quit || stuck())
            return out; // Unanswered: nothing was asked
        enqueue(t, true);
        using Step = HandOverStep::Step;
        finished.wait_until(lock, deadline(), [&] { return step->step == Step::Done; });
        switch (step->step) {
        case Step::Done:
            return step->result;
        case Step::Fed:
            // Taken whole; its fate, queue and what is ahead are left unknown to the watch's looks.
            step->step = Step::Pending;
            return step->result;
        case Step::Created:
            step->step = Step::Pending;
            out.outcome = HandOver::Outcome::Pending;
            out.answer.job = step->result.answer.job;
            out.printer = step->result.printer.isEmpty() ? printer : step->result.printer;
            return out;
        default:
            step->step = Step::Abandoned;
            t->state = Task::State::Abandoned;
            return out;
        }
    }

    // With the lock held: the next step of the oldest run is asked for, once.
    void scheduleRun()
    {
        if (runStepQueued || quit)
            return;
        runStepQueued = true;
        enqueue(task([this](Spooler& s) { runStep(static_cast<CupsSpooler&>(s)); }));
    }

    // With the lock held: the run has taken a step (or ended); whoever waits or follows hears it.
    void stepped(const std::shared_ptr<PageRun>& run)
    {
        PageRun::Data& r = *run->d;
        finished.notify_all();
        if (r.told && !quit && QCoreApplication::instance())
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [context = r.context, told = r.told] {
                    if (context)
                        told();
                },
                Qt::QueuedConnection);
    }

    // With the lock held.
    void endRun(const std::shared_ptr<PageRun>& run)
    {
        PageRun::Data& r = *run->d;
        r.state.ended = true;
        r.documents.clear();
        stepped(run);
    }

    // One step of the oldest run on the service's thread: its printer checked, or one question
    // of handing a job over (create it, feed it, ask what became of it). Its next step, or the
    // next run's, is asked for after whatever was asked meanwhile, so that a long run holds up
    // no look and no request the window waits for longer than one answer.
    void runStep(CupsSpooler& service)
    {
        using Step = PageRun::Data::Step;
        std::shared_ptr<PageRun> run;
        PageRun::Data::Handing handing;
        QString printer;
        bool check = false;
        bool abandoned = false;
        {
            std::lock_guard lock(mutex);
            runStepQueued = false;
            while (!runs.empty() && runs.front()->d->state.ended)
                runs.pop_front();
            if (runs.empty())
                return;
            run = runs.front();
            PageRun::Data& r = *run->d;
            printer = r.state.printer;
            abandoned = r.abandoned;
            if (!r.state.checked && !abandoned) {
                check = true;
            } else if (r.handing && !(abandoned && r.handing->step == Step::Create)) {
                handing = *r.handing;
            } else if (r.state.begun < r.state.added && !abandoned) {
                r.handing.emplace();
                r.handing->index = r.state.begun++;
                r.handing->document = std::move(r.documents.front());
                r.documents.pop_front();
                handing = *r.handing;
            } else {
                if (r.state.closed || abandoned) {
                    r.handing.reset();
                    endRun(run);
                    scheduleRun();
                }
                return; // the window adds the next job when it has drawn it
            }
            r.busy = true;
        }
        PageRun::Data& r = *run->d;
        if (check) {
            const QString refused = service.checkRun(printer);
            std::lock_guard lock(mutex);
            r.busy = false;
            r.state.printer = printer;
            r.state.checked = true;
            r.state.refused = refused;
            if (!refused.isEmpty())
                endRun(run);
            else
                stepped(run);
            scheduleRun();
            return;
        }
        HandOver& out = handing.out;
        out.printer = printer;
        bool over = false; // the job's hand-over is over, whatever came of it
        switch (handing.step) {
        case Step::Create:
            out.answer = service.createJob(printer, r.title, r.options);
            over = !out.answer.accepted();
            handing.step = Step::Feed;
            break;
        case Step::Feed:
            if (abandoned) {
                // The program ends: a job not fed yet is not fed; it goes.
                service.cancel(printer, out.answer.job);
                out.answer = {};
            } else {
                out.answer = service.feedJob(printer, out.answer.job, r.title, r.format, handing.document);
            }
            handing.document.clear();
            over = !out.answer.accepted();
            handing.step = Step::Ask;
            break;
        case Step::Ask:
            if (!abandoned) // the program ends: what became of it is nobody's to hear
                service.askAfterHandOver(printer, out, handing.index == 0);
            out.outcome = HandOver::Outcome::Taken;
            over = true;
            break;
        }
        std::lock_guard lock(mutex);
        r.busy = false;
        if (!over) {
            r.handing = std::move(handing);
        } else {
            r.handing.reset();
            if (out.answer.accepted()) {
                r.state.handed.append(out);
                // Thrown out the moment it was taken: a print lost, and the run stops there.
                if (out.fate == JobFate::Aborted || out.fate == JobFate::Cancelled)
                    endRun(run);
            } else {
                if (out.answer.status != 0) {
                    out.outcome = HandOver::Outcome::Refused;
                    r.state.handed.append(out);
                } // else given up as the program ends
                endRun(run);
            }
        }
        if (!r.state.ended && r.state.closed && !r.handing && r.state.begun == r.state.added
            && (r.abandoned || r.state.handed.size() == r.state.added))
            endRun(run);
        else if (!r.state.ended)
            stepped(run);
        scheduleRun();
    }

    void loop()
    {
        CupsSpooler service(quit, [this] { answered(); });
        {
            std::lock_guard lock(mutex);
            cups = &service;
        }
        for (;;) {
            std::shared_ptr<Task> t;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return quit || !queue.empty(); });
                if (quit)
                    break;
                t = queue.front();
                queue.pop_front();
                if (t->state == Task::State::Abandoned)
                    continue;
                t->state = Task::State::Running;
                busySince = SteadyClock::now();
            }
            service.useServer(t->server, t->port);
            t->request(service);
            std::lock_guard lock(mutex);
            busySince.reset();
            if (t->state == Task::State::Running)
                t->state = Task::State::Done;
            finished.notify_all();
            if (t->done && !quit && QCoreApplication::instance()) {
                // Told from the event loop of the thread that asked, where the watch's state lives.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [context = t->context, done = std::move(t->done)] {
                        if (context)
                            done();
                    },
                    Qt::QueuedConnection);
            }
        }
        std::lock_guard lock(mutex);
        cups = nullptr;
    }

    void shutdown()
    {
        {
            std::lock_guard lock(mutex);
            quit = true;
            if (cups)
                cups->giveUp();
            queue.clear();
            for (const std::shared_ptr<PageRun>& run : runs) {
                run->d->state.ended = true;
                run->d->documents.clear();
            }
            runs.clear();
            finished.notify_all();
        }
        wake.notify_all();
        if (thread.joinable())
            thread.join();
    }
};

namespace {

// The spooler the window's thread asks: each request on the service's thread, waited for at most
// until the press's deadline; not answered by then, it gives what a service that does not answer
// gives.
class BoundedSpooler : public Spooler
{
public:
    explicit BoundedSpooler(PrintService::Impl& service)
        : m_service(service)
    {
    }

    bool running() override { return service() == ServiceState::Running; }
    ServiceState service() override
    {
        bool answered = false;
        if (!ask(&answered, [](Spooler& s) { return s.running(); }))
            return ServiceState::Silent;
        return answered ? ServiceState::Running : ServiceState::Down;
    }
    QStringList printers() override { return PrintService::instance().askPrinters().names; }
    PrinterState printerState(const QString& printer) override
    {
        return value(PrinterState::Silent, [printer](Spooler& s) { return s.printerState(printer); });
    }
    QList<QByteArray> documentFormats(const QString& printer) override
    {
        return value<QList<QByteArray>>({}, [printer](Spooler& s) { return s.documentFormats(printer); });
    }
    SpoolAnswer submit(const QString& printer, const QString& title, const QByteArray& format, const QByteArray& data,
                       const SpoolOptions& options) override
    {
        // Not answered, the job may have been created all the same: its number is told where known.
        return m_service.handOver(printer, title, format, data, options, false).answer;
    }
    HandOver handOver(const QString& printer, const QString& title, const QByteArray& format, const QByteArray& data,
                      const SpoolOptions& options, bool wantAhead) override
    {
        return m_service.handOver(printer, title, format, data, options, wantAhead);
    }
    JobStatus jobStatus(const QString& printer, int job) override
    {
        return value(JobStatus{}, [printer, job](Spooler& s) { return s.jobStatus(printer, job); });
    }
    JobsAhead jobsAhead(const QString& printer, int job) override
    {
        return value(JobsAhead{}, [printer, job](Spooler& s) { return s.jobsAhead(printer, job); });
    }
    JobHistory jobHistory() override
    {
        return value(JobHistory::Unknown, [](Spooler& s) { return s.jobHistory(); });
    }
    QString stateMessage(const QString& printer) override
    {
        return value<QString>({}, [printer](Spooler& s) { return s.stateMessage(printer); });
    }

    // The answer lands in a place of its own: a request given up may still end later.
    template <class T, class F>
    bool ask(T* out, F request)
    {
        auto answer = std::make_shared<T>();
        if (!m_service.ask([answer, request](Spooler& s) { *answer = request(s); }))
            return false;
        *out = *answer;
        return true;
    }

private:
    template <class T, class F>
    T value(T unanswered, F request)
    {
        T out = unanswered;
        ask(&out, request);
        return out;
    }

    PrintService::Impl& m_service;
};

} // namespace

PrintService::PrintService()
    : d(std::make_unique<Impl>())
{
    d->bounded = std::make_unique<BoundedSpooler>(*d);
}

PrintService::~PrintService()
{
    shutdown();
}

PrintService& PrintService::instance()
{
    static PrintService service;
    static const bool ended = [] {
        // Before the application object goes: its event loop is where the findings are told.
        qAddPostRoutine([] { PrintService::instance().shutdown(); });
        return true;
    }();
    Q_UNUSED(ended);
    return service;
}

Spooler& PrintService::spooler()
{
    return *d->bounded;
}

PrintService::Press::Press()
{
    if (!pressDeadline()) {
        pressDeadline() = SteadyClock::now() + std::chrono::milliseconds(AnswerMs);
        m_outermost = true;
    }
}

PrintService::Press::~Press()
{
    if (m_outermost)
        pressDeadline().reset();
}

bool PrintService::silent()
{
    std::lock_guard lock(d->mutex);
    return d->stuck();
}

PrinterList PrintService::printers()
{
    refreshPrinters();
    return d->kept;
}

void PrintService::Impl::keep(const ListAnswer& answer)
{
    // An answer to a question asked before the one kept says less than it.
    if (!answer.list || answer.asked < keptAsked)
        return;
    kept = *answer.list;
    keptAsked = answer.asked;
}

void PrintService::refreshPrinters(QObject* context, std::function<void()> done)
{
    if (done)
        d->listWaiters.append({QPointer<QObject>(context), std::move(done)});
    if (d->refreshing || !QCoreApplication::instance())
        return;
    d->refreshing = true;
    auto answer = std::make_shared<ListAnswer>();
    post([answer](Spooler& s) { *answer = askList(s); }, QCoreApplication::instance(), [this, answer] {
        d->refreshing = false;
        d->keep(*answer);
        const auto waiters = std::exchange(d->listWaiters, {});
        for (const auto& [context, told] : waiters)
            if (context)
                told();
    });
}

PrinterList PrintService::askPrinters()
{
    ListAnswer answer;
    if (!d->bounded->ask(&answer, [](Spooler& s) { return askList(s); }))
        return {};
    d->keep(answer);
    return answer.list.value_or(PrinterList{});
}

void PrintService::forgetPrinters()
{
    d->kept = PrinterList{};
    d->keptAsked = SteadyClock::now(); // a list asked before is not taken either
    d->refreshing = false;
}

std::shared_ptr<PageRun> PrintService::beginRun(const QString& printer, const QString& title,
                                                const QByteArray& format, const SpoolOptions& options)
{
    auto data = std::make_unique<PageRun::Data>();
    data->title = title;
    data->format = format;
    data->options = options;
    data->state.printer = printer;
    auto run = std::make_shared<PageRun>(*d, std::move(data));
    std::lock_guard lock(d->mutex);
    if (d->quit) {
        run->d->state.ended = true;
        return run;
    }
    d->runs.push_back(run);
    d->scheduleRun();
    return run;
}

QList<std::shared_ptr<PageRun>> PrintService::runs()
{
    std::lock_guard lock(d->mutex);
    QList<std::shared_ptr<PageRun>> open;
    for (const std::shared_ptr<PageRun>& run : d->runs)
        if (!run->d->state.ended)
            open << run;
    return open;
}

void PrintService::post(std::function<void(Spooler&)> request, QObject* context, std::function<void()> done)
{
    std::shared_ptr<Task> t = d->task(std::move(request));
    t->context = context;
    t->done = std::move(done);
    std::lock_guard lock(d->mutex);
    if (!d->quit)
        d->enqueue(t);
}

void PrintService::run(const std::function<void(Spooler&)>& request)
{
    std::shared_ptr<Task> t = d->task(request);
    std::unique_lock lock(d->mutex);
    if (d->quit)
        return;
    d->enqueue(t);
    d->finished.wait(lock, [&] { return t->state == Task::State::Done || d->quit; });
}

void PrintService::shutdown()
{
    d->shutdown();
}

PageRun::PageRun(PrintService::Impl& service, std::unique_ptr<Data> data)
    : m_service(service)
    , d(std::move(data))
{
}

PageRun::~PageRun() = default;

void PageRun::add(const QByteArray& document)
{
    std::lock_guard lock(m_service.mutex);
    if (d->state.ended || d->state.closed)
        return;
    d->documents.push_back(document);
    ++d->state.added;
    m_service.scheduleRun();
}

void PageRun::close()
{
    std::lock_guard lock(m_service.mutex);
    if (d->state.closed)
        return;
    d->state.closed = true;
    m_service.scheduleRun();
}

bool PageRun::wait()
{
    std::unique_lock lock(m_service.mutex);
    return m_service.finished.wait_until(lock, PrintService::Impl::deadline(), [&] { return d->state.settled(); });
}

PageRun::State PageRun::state() const
{
    std::lock_guard lock(m_service.mutex);
    return d->state;
}

int PageRun::abandon()
{
    std::lock_guard lock(m_service.mutex);
    if (d->state.ended || d->abandoned)
        return 0;
    d->abandoned = true;
    d->state.closed = true;
    // Not begun, and a job being created or not being fed yet: cancelled or never created. A
    // job being fed, or fed already, comes out.
    int left = d->state.added - d->state.begun;
    if (d->handing && (d->handing->step == Data::Step::Create || (d->handing->step == Data::Step::Feed && !d->busy)))
        ++left;
    d->documents.clear();
    m_service.finished.notify_all();
    m_service.scheduleRun();
    return left;
}

void PageRun::onProgress(QObject* context, std::function<void()> told)
{
    std::lock_guard lock(m_service.mutex);
    d->context = context;
    d->told = std::move(told);
}

} // namespace qz::print
