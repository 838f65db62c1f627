// The one way into the print service (CUPS): every request the program makes of it runs here, on
// a thread of the service's own with a connection of its own, so that a service that takes a
// request and does not answer it (a stopped or hung scheduler) never holds up a window. Use
// CurrentSpooler() on the window's thread: each request waits at most AnswerMs for its answer,
// and one not answered by then is taken as not answered (no printers, PrinterState::Silent,
// ServiceState::Silent, JobFate::Unknown …); while the service still owes that answer, later
// requests are not waited for at all. The job watch posts its looks (post) and hears their
// findings on the window's thread. A hand-over whose job the service created is never dropped:
// the job is finished, or cancelled, whenever the service answers (Spooler::handOver says
// Pending, and the caller follows the job).
//
// The service's thread asks the server the window's thread uses (libcups keeps its server and
// its default connection per thread). Qt's own look-ups of printers (QPrinter, QPrinterInfo, the
// print and page set-up dialogs) ask on the window's thread with no bound of ours: use them only
// where a request through here has just found the service answering (Spooler::service()).
#pragma once

#include "platform/print/spooler.h"

#include <functional>
#include <memory>

class QObject;

namespace qz::print {

class PrintService
{
public:
    // What a request the clerk makes waits at most for the service's answer.
    static constexpr int AnswerMs = 1000;

    static PrintService& instance();
    ~PrintService();
    PrintService(const PrintService&) = delete;
    PrintService& operator=(const PrintService&) = delete;

    // The spooler as the window's thread asks it: bounded as above.
    Spooler& spooler();

    // Runs `request` on the service's thread for as long as the service takes to answer, then
    // `done` on the thread of `context` from its event loop (not at all where the context is
    // gone by then). Never waits.
    void post(std::function<void(Spooler&)> request, QObject* context, std::function<void()> done);
    // Runs `request` on the service's thread and waits for its end, however long: a test's look,
    // never a window's request.
    void run(const std::function<void(Spooler&)>& request);

    // Ends the service's thread; a request it is waiting on is given up. Called as the program
    // ends (and again, harmlessly, when this object goes).
    void shutdown();

    struct Impl;

private:
    PrintService();
    std::unique_ptr<Impl> d;
};

} // namespace qz::print
