// The one way into the print service (CUPS): every request the program makes of it runs here, on
// a thread of the service's own with a connection of its own, so that a service that takes a
// request and does not answer it (a stopped or hung scheduler) never holds up a window. Use
// CurrentSpooler() on the window's thread: each request waits for its answer at most until the
// deadline of the clerk's press (Press: AnswerMs from the press, shared by every request of it),
// and one not answered by then is taken as not answered (PrinterState::Silent,
// ServiceState::Silent, JobFate::Unknown …). The service does not answer while one request has
// gone unanswered for AnswerMs (each answer counts, not the end of a look or a hand-over that asks
// several questions); requests made then are not waited for at all. The job watch posts its looks
// (post) and hears their findings on the window's thread. A hand-over whose job the service
// created is never dropped: the job is finished, or cancelled, whenever the service answers
// (Spooler::handOver says Pending, and the caller follows the job).
//
// A run of pages (PageRun) is one piece of work: its jobs are handed over on the service's
// thread, in order, for as long as the service takes; the window waits for them only as long as
// its press allows. The printers the service named last are kept (printers()), so that a press
// never waits for the list.
//
// The service's thread asks the server the window's thread uses (libcups keeps its server and
// its default connection per thread). Qt's own look-ups of printers (QPrinter, QPrinterInfo, the
// print and page set-up dialogs) ask on the thread they run on with no bound of ours: on the
// window's thread use them only where a request through here has just found the service
// answering (Spooler::service()).
#pragma once

#include "platform/print/spooler.h"

#include <functional>
#include <memory>

class QObject;

namespace qz::print {

class PageRun;

class PrintService
{
public:
    // What a press of the clerk's waits at most for the service's answers, all of them together.
    static constexpr int AnswerMs = 1000;

    static PrintService& instance();
    ~PrintService();
    PrintService(const PrintService&) = delete;
    PrintService& operator=(const PrintService&) = delete;

    // The spooler as the window's thread asks it: bounded as above.
    Spooler& spooler();

    // A press of the clerk's (a print, F4, a dialog opened), on the window's thread: while one
    // lives, every request waits at most until AnswerMs after the first press began, whatever
    // the number of requests. Presses nest; the outermost one's deadline holds. Without one,
    // each request waits at most AnswerMs of its own.
    class Press
    {
    public:
        Press();
        ~Press();
        Press(const Press&) = delete;
        Press& operator=(const Press&) = delete;

    private:
        bool m_outermost = false;
    };

    // Whether the service does not answer now: a request has waited AnswerMs since it was sent
    // or since the last answer to it (a slow service that answers is not silent).
    bool silent();

    // The printers the service named when it last answered (the default first), or that it has
    // not answered yet, or is not running: never waited for. A fresh list is asked for off the
    // window's thread (one request at a time).
    PrinterList printers();
    // Asks for a fresh list off the window's thread; `done` is told on the window's thread once
    // it is kept (where `context` is still there).
    void refreshPrinters(QObject* context = nullptr, std::function<void()> done = {});
    // Asks for a fresh list within the press (bounded), and keeps it where answered.
    PrinterList askPrinters();
    // Forgets the list kept (a test that stands for a program just started).
    void forgetPrinters();

    // Begins a run of jobs to `printer` (empty: the service's default, named as the run begins).
    std::shared_ptr<PageRun> beginRun(const QString& printer, const QString& title, const QByteArray& format,
                                      const SpoolOptions& options);
    // The runs not yet ended, oldest first.
    QList<std::shared_ptr<PageRun>> runs();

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

// A run of pages handed to the print service as one piece of work: each job of it (a page, or a
// document of several) is handed over once, in the order added, on the service's thread, for as
// long as the service takes, whether or not the window still waits. It begins by checking the
// printer (named, or the default the service names then): one that is gone, a raw queue that
// prints no pages, no printer at all or a service that is not running ends it before anything is
// handed over. A job the service refuses, or throws out the moment it took it, ends it there:
// no job after it is handed over. The window adds jobs as it draws them, closes it with the last,
// and waits for it only as long as its press allows (wait()); what became of each job is told on
// the window's thread (onProgress).
class PageRun
{
public:
    struct State {
        QString printer;            // the printer, once named
        bool checked = false;       // the printer checked (PrinterRefusal)
        QString refused;            // why the check refused the run, in the clerk's words
        QList<HandOver> handed;     // per job, in the order added: Taken, or the one that ended it
        int added = 0;              // jobs added
        int begun = 0;              // jobs whose hand-over has begun (handed, or being handed)
        bool closed = false;        // no more jobs will be added
        bool ended = false;         // nothing more will be handed over
        // Every job added is handed over, or the run ended.
        bool settled() const { return ended || (prints() && handed.size() == added); }
        // The printer checked and found to print pages.
        bool prints() const { return checked && refused.isEmpty(); }
    };

    // The next job (never waits).
    void add(const QByteArray& document);
    // No more jobs: the run ends once the last is handed over.
    void close();
    // Waits until every job added is handed over or the run ended, at most until the press's
    // deadline; true when settled.
    bool wait();
    State state() const;
    // No job not begun yet is handed over any more (the program ends); a job being created then
    // is cancelled once it is. The jobs not begun by then, as counted from the first.
    int abandon();
    // Told on the window's thread, from its event loop, after each step of the run (where
    // `context` is still there).
    void onProgress(QObject* context, std::function<void()> told);

    struct Data;
    PageRun(PrintService::Impl& service, std::unique_ptr<Data> data);
    ~PageRun();

private:
    friend class PrintService;
    friend struct PrintService::Impl;
    PrintService::Impl& m_service;
    std::unique_ptr<Data> d;
};

} // namespace qz::print
