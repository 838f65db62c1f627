// One print run on a device of its own: a PDF (a file the clerk or a test chose), or a PDF
// handed to the spooler's printer as one job when the run ends. Use it for anything printed
// without a preview. A run that cannot start, or that the spooler refuses or aborts, is error
// 482 ("打印机错误", with the reason in the clerk's words where there is one; for a file that
// cannot be written, the file and why); nothing of a failed run stays set for the next. A print
// service that is not running is said so; a paused printer takes the job and the clerk is told
// it comes out when the printer resumes (the JobWatch tells of a printer that does not answer).
// A job for a chosen printer that is gone, or for a raw queue that cannot print pages, is
// refused before anything is drawn, and goes to no other printer.
//
// What a printer gets is drawn in memory and handed over whole. A file is drawn beside its
// name and put in its place only once every byte of it was written (StagedFile): a run that
// cannot write it all (a full disk, a folder it may not write) leaves no half file and a file
// of that name as it was, and says why.
//
// A run to a file never destroys an earlier one: a file that is there already is kept and the
// run goes to the next free name beside it (单据.pdf, 单据-2.pdf, …), unless the job's own
// dialog asked before replacing it. On a desk with no printer installed the run goes to a PDF
// file the clerk names (the file dialog), as there is nothing else it could print on. Each
// run that ends in such a file is told to the file notice (where the file went).
#pragma once

#include "platform/print/jobwatch.h"
#include "platform/print/printservice.h"
#include "platform/print/sharedprinter.h"

#include <QPainter>
#include <QPageLayout>
#include <QPrinter>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

class QFile;
class QIODevice;
class QPagedPaintDevice;
class QWidget;

namespace qz::print {

class HandedRun;

// Told the path of every run that ended in a file the clerk chose (in the printer set-up, a
// print dialog, or because no printer is installed), once the file is complete. Installed
// once by whoever shows the clerk messages; none installed: nobody is told.
using FileNotice = std::function<void(const QString& path)>;
void SetFileNotice(FileNotice notice);

// The folder a print to a file is proposed in: the last one printed into, else the documents
// folder, else home; always one that is there.
QString ProposedPrintFolder();
// Remembers the folder of `file` as the one to propose next.
void RememberPrintFolder(const QString& file);
// Why a PDF could not be written at `path`, in the clerk's words; empty when nothing is seen
// in the way.
QString FileWriteProblem(const QString& path);

// Which pages of a run of pages first … last went out when it stopped after `sent` of them, for
// a clerk who prints the rest: "第1–20页已打印，第21–31页没有打印" (a part with no page is left
// out).
QString PagesOutText(int first, int last, int sent);

// What the clerk is told when the window stops waiting for pages first … last of a run still
// being handed to the print service: "第2–5页正在交给打印服务，请不要重复打印". They are not told as
// not printed: the run goes on, and the job watch follows them.
QString PagesHandingText(int first, int last);

// Whether a run of pages the window stopped waiting for is still being handed to the print
// service.
bool RunsHandingOver();
// The program ends: `done` is told on the window's thread once every run still being handed to
// the print service is handed over, or, at the latest, boundMs from now, with what the clerk is
// to hear of the pages not handed over by then, which never will be (empty: none).
void WhenRunsHandedOver(int boundMs, std::function<void(const QStringList& notHanded)> done);
// How long the program's end waits for a run being handed over.
constexpr int RunsAtExitMs = 15000;

// Before a document is printed again: true when no earlier print of it is still to come out,
// or when the clerk, asked "上次打印的“name”还没有全部打出，再打印一次吗？" (否 the default), wants it
// all the same. An empty document is never asked about.
bool MayPrintAgain(const QString& document, const QString& name, QWidget* owner);

class PrintJob
{
public:
    // Starts a job titled `title` at the printer set-up's choice, on `layout` when given (a
    // list's own page set-up) or on the chosen paper.
    static std::unique_ptr<PrintJob> begin(const QString& title, const QPageLayout* layout = nullptr);
    // The same at a destination a print dialog chose.
    static std::unique_ptr<PrintJob> begin(const QString& title, const Destination& destination);
    // For a run that must go to one given PDF file (all pages of a run in one file).
    static std::unique_ptr<PrintJob> beginPdf(const QString& title, const QString& pdfPath);
    // A job on a form of paperMm (a slip's continuous form): pages of exactly that size at 1440
    // dots per inch without margins, so one device pixel is one twip; the printer takes it as
    // custom paper for this job. pdfPath given: that file, as beginPdf.
    static std::unique_ptr<PrintJob> beginForm(const QString& title, const QSizeF& paperMm,
                                               const QString& pdfPath = {});
    // A run whose every page is a print job of its own (a slip's or a sheet's pages, a list
    // printed page by page): each page has its own job, file or spooler job, claimed before it
    // is drawn; the pages are drawn as one document a few at a time and handed over page by
    // page, in order, so the font goes into one document per few pages instead of one per
    // page, which was most of a long run's time. To the file the printer set-up chose (or a
    // file the clerk names when no printer is installed) the run is one job of many pages.
    // beginPages on layout (or the chosen paper), beginFormPages on a form as beginForm's.
    // A file given to beginFormPages takes the run instead of the set-up's choice, as the
    // set-up's file does (an existing file is kept: the run goes to the next free name).
    static std::unique_ptr<PrintJob> beginPages(const QString& title, const QPageLayout* layout = nullptr);
    static std::unique_ptr<PrintJob> beginFormPages(const QString& title, const QSizeF& paperMm,
                                                    const QString& file = {});

    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;
    ~PrintJob(); // a file is finished with what it holds; a printer job never ended is withdrawn

    QPainter& painter() { return m_painter; }
    QPagedPaintDevice& device();
    // The printable area of a page, in `unit`, relative to the paper's top left corner. The
    // painter's origin is this area's top left corner; its size in device pixels is
    // device().width() × device().height().
    QRectF pageRect(QPrinter::Unit unit = QPrinter::Millimeter) const;
    bool newPage();
    // The page drawn is complete; the next is begun: a new page of the one file, or the next
    // page's own job. When that job cannot be claimed, the pages before it are handed over
    // first and the claim's error is thrown.
    void nextPage();
    // The page being drawn failed: it is withdrawn, the complete pages before it are handed
    // over (a refusal of theirs is thrown, as it would have come first), and one file of many
    // pages is kept with what it holds.
    void withdrawPage();
    // Pages handed over so far (all pages of one file, once it is complete).
    int pagesSent() const;
    // Finishes the document; to a printer, hands it over as one job and asks what became of it;
    // to a file, puts the file in its place. Throws dao::EngineError(482) when the spooler
    // refused or aborted it, or the file could not be written whole. A printer's jobs are one
    // run the print service goes on handing over after the window stops waiting for it (about a
    // second from the press): then the clerk is told which pages are being handed over
    // (PagesHandingText), they are followed by their document and numbers, and a refusal that
    // comes later is told by the printer's notice, with the pages not printed.
    void end();
    // Withdraws the job: nothing reaches the printer and a PDF of its own is not kept, so a page
    // that failed half-drawn never comes out.
    void abort();
    // True when the pages go to the file the printer set-up (or a print dialog) chose rather
    // than to a printer: a run puts all its pages into that one file.
    bool toPrinterFile() const { return m_chosenFile; }

    // The document this run prints (a document's number, a list's title): printing it again
    // while a job of it has not come out can be asked about first (JobWatch::documentWaiting).
    void setDocument(const QString& document) { m_document = document; }
    // The number the run's first page carries on paper (a list printed from its page 3: 3), so
    // that a page the print system loses is named as the clerk reads it.
    void setFirstPageNumber(int number) { m_firstPage = std::max(1, number); }

    // The PDF file this job makes; empty for a printer's job, which is drawn in memory.
    QString pdfPath() const { return m_pdfPath; }

    // The spooler job of the last run handed to a printer (0: none), for a caller that reports it.
    static int lastSpoolerJob();

private:
    PrintJob() = default;
    static std::unique_ptr<PrintJob> open(const QString& title, const Destination& destination,
                                          const QSizeF& formMm, bool pageJobs = false);
    void start();
    // Begins the run at the print service (its printer checked first, off the window's thread).
    void beginRun();
    // The window waits for the run as long as its press allows; a refusal it heard of is thrown.
    void finishRun();
    QByteArray finishDocument();
    void finishFile();
    // Hands one job of `pages` pages to the printer; the run's jobs are followed as one.
    void spool(const QByteArray& document, int pages);
    SpoolOptions runOptions() const;
    // A refusal of the run the window heard of while it draws stops the drawing.
    void stopIfRefused();
    void claimPage();
    // Hands over the first `complete` pages drawn.
    void sendPages(qsizetype complete);

    std::unique_ptr<QIODevice> m_out; // what the PDF is written into: a StagedFile, or memory
    std::unique_ptr<QPagedPaintDevice> m_device; // the PDF writer on m_out
    QPageLayout m_layout;
    QPainter m_painter;
    QString m_title;
    QString m_pdfPath;      // the file made; empty: drawn in memory
    QString m_wanted;       // a file that takes the first free name of this, as it is finished
    QString m_printer;      // the spooler's printer (empty: its default, named as the run begins)
    bool m_toPrinter = false; // the spooler's job, not a file
    QString m_document;
    std::shared_ptr<HandedRun> m_run;                // how the window follows the spooler's jobs
    std::unique_ptr<PrintService::Press> m_press;    // the clerk's press this run is
    QSizeF m_formMm;        // a form job's paper
    int m_copies = 1;
    bool m_chosenFile = false;
    bool m_ownFile = false; // a file a test's script named for this job, removed when withdrawn
    bool m_ended = false;
    // A run of one-page jobs: where each page goes (a test's file, opened when claimed; none for
    // a printer), for the pages of the document being drawn, the one in hand last.
    bool m_pageJobs = false;
    std::vector<std::unique_ptr<QFile>> m_claimed;
    int m_pages = 1; // pages of the document being drawn
    int m_sent = 0;
    int m_firstPage = 1;
};

} // namespace qz::print
