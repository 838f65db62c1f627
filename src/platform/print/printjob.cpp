#include "platform/print/printjob.h"

#include "platform/dao/engineerror.h"
#include "platform/print/pdfpages.h"
#include "platform/print/printscript.h"
#include "platform/print/printservice.h"
#include "platform/print/spooler.h"
#include "platform/print/stagedfile.h"
#include "platform/ui/commondialog.h"
#include "platform/ui/messagebox.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPdfWriter>
#include <QLoggingCategory>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

Q_LOGGING_CATEGORY(lcPrintJob, "qz.print.job")

namespace qz::print {

namespace {

constexpr int PrinterError = 482;

int& lastJob()
{
    static int job = 0;
    return job;
}

// Pages first … last by their numbers, as the clerk is told them: "3", "2–5".
QString pageSpan(int first, int last)
{
    return first >= last ? QString::number(first) : QStringLiteral("%1–%2").arg(first).arg(last);
}

// A refusal in the clerk's words, whole.
[[noreturn]] void throwRefusal(const QString& text)
{
    throw dao::EngineError(PrinterError, text);
}

[[noreturn]] void throwPrinterError(const QString& reason = {})
{
    QString text = QStringLiteral("打印机错误");
    if (!reason.isEmpty())
        text += QStringLiteral("：") + reason;
    throw dao::EngineError(PrinterError, text);
}

// A run to a file that cannot be written names the file and the reason: the clerk can only
// put right what is named.
[[noreturn]] void throwFileError(const QString& path, const QString& reason)
{
    throw dao::EngineError(PrinterError, QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(path), reason));
}

FileNotice& fileNotice()
{
    static FileNotice notice;
    return notice;
}

// "name-n.ext" beside "name.ext".
QString numberedName(const QString& path, int n)
{
    const QFileInfo info(path);
    QString name = info.completeBaseName() + QLatin1Char('-') + QString::number(n);
    if (!info.suffix().isEmpty())
        name += QLatin1Char('.') + info.suffix();
    return info.dir().filePath(name);
}

bool inUse(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink(); // a dangling link is a name taken all the same
}

// The first name of path, name-2, name-3, … that is free now: where the run is expected to go,
// and what a failure names. The finished file claims a free name only once it is complete, so
// that a run on another seat or a later run at the same moment takes the next one and a run cut
// short leaves no name taken.
QString freeName(const QString& path, int n)
{
    if (n >= 100000)
        return {};
    return n == 1 ? path : numberedName(path, n);
}

QString firstFreeName(const QString& path)
{
    for (int n = 1;; ++n) {
        const QString candidate = freeName(path, n);
        if (candidate.isEmpty())
            throwFileError(path, QStringLiteral("同名文件太多"));
        if (!inUse(candidate))
            return candidate;
    }
}

// The folder the clerk last printed a file into: proposed for the next.
QString& lastFileFolder()
{
    static QString folder;
    return folder;
}

// No printer installed: the run goes to a PDF file the clerk names; the dialog asks before it
// lets an existing file be chosen. Empty when the clerk cancels.
QString askPrintFile(const QString& title)
{
    const QString folder = ProposedPrintFolder();
    QString name = title.isEmpty() ? QStringLiteral("打印") : title;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    ui::CommonDialog dialog;
    dialog.DialogTitle = QStringLiteral("没有安装打印机，打印到PDF文件");
    dialog.Filter = QStringLiteral("PDF文件(*.pdf)|*.pdf");
    dialog.DefaultExt = QStringLiteral("pdf");
    dialog.Flags = ui::OFNOverwritePrompt | ui::OFNHideReadOnly;
    dialog.InitDir = folder;
    dialog.FileName = QDir(folder).filePath(name + QStringLiteral(".pdf"));
    dialog.ShowSave();
    if (!dialog.FileName.isEmpty())
        RememberPrintFolder(dialog.FileName);
    return dialog.FileName;
}

// Pages drawn as one document before they are handed over as jobs of their own: the font goes
// into each document once, so a long run pays for it once per this many pages; the first page
// of a run is handed over after this many are drawn.
constexpr qsizetype PagesPerDocument = 20;

// Whether this process's PDF writer makes documents the splitter knows: asked once, on two
// empty pages. Where it does not, every page is drawn as a document of its own, as it must
// go out as a job of its own all the same.
bool documentsSplit()
{
    static const bool splits = [] {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter probe(&buffer);
        QPainter painter(&probe);
        painter.drawLine(0, 0, 100, 100);
        probe.newPage();
        painter.drawLine(0, 100, 100, 0);
        painter.end();
        return SplitPdfPages(buffer.data()).size() == 2;
    }();
    return splits;
}

QPageLayout formLayout(const QSizeF& paperMm)
{
    const QPageSize paper(paperMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    // Portrait whatever the form's proportions: a continuous form feeds along its width.
    return QPageLayout(paper, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// A job for a printer goes nowhere else: a chosen printer that is gone, or a raw queue that
// would put a PDF's source on the paper, is refused with what to do, before anything is drawn.
void checkPrinter(const QString& printer)
{
    if (const QString why = PrinterRefusal(printer); !why.isEmpty())
        throw dao::EngineError(PrinterError, why);
}

} // namespace

// A printer's jobs as the window's thread follows them, one run: what became of each job is
// settled here once, in order, whether the window still waits for the run (what ended it is
// thrown to the clerk's press) or has stopped waiting (the clerk is told by the printer's
// notice). A test's stand-in for the spooler answers each job as it is handed over; the print
// service answers from its thread, run by run, for as long as it takes.
class HandedRun : public std::enable_shared_from_this<HandedRun>
{
public:
    struct Job {
        int page = 1;  // the number its first page carries
        int pages = 1;
    };

    std::shared_ptr<PageRun> run; // none: the stand-in answers at once
    QString printer;              // as named: empty until the service names its default
    QString document;
    QList<Job> jobs;              // in the order added
    int taken = 0;                // pages the spooler took
    QString failure;              // what ended the run, where something did

    static QList<std::shared_ptr<HandedRun>>& following()
    {
        static QList<std::shared_ptr<HandedRun>> runs;
        return runs;
    }

    // What the spooler answered for the next job.
    void take(const HandOver& handed)
    {
        const int k = m_settled++;
        const Job job = jobs.value(k);
        JobWatch& watch = JobWatch::instance();
        if (!handed.printer.isEmpty())
            printer = handed.printer;
        switch (handed.outcome) {
        case HandOver::Outcome::Unanswered:
            fail(QStringLiteral("打印机错误：") + SilentReason());
            return;
        case HandOver::Outcome::Refused:
            fail(QStringLiteral("打印机错误") + withReason(RefusalReason(handed.answer)));
            return;
        case HandOver::Outcome::Pending:
            // The service has the job and has not answered since: it is finished when the
            // service answers, and followed meanwhile as a print whose fate is not known, never
            // told as not printed (the clerk who prints it again would get it twice).
            lastJob() = handed.answer.job;
            if (m_firstJob == 0)
                m_firstJob = handed.answer.job;
            taken += job.pages;
            watch.followUnanswered(printer, handed.answer.job, JobWatch::Kind::Pages, document, m_firstJob, job.pages,
                                   job.page);
            return;
        case HandOver::Outcome::Taken:
            break;
        }
        lastJob() = handed.answer.job;
        // A job the spooler took may still be thrown out at once (a filter or backend that
        // fails, a queue that cancels): that is a print lost, and the clerk hears of it.
        if (handed.fate == JobFate::Aborted || handed.fate == JobFate::Cancelled) {
            fail(QStringLiteral("打印机错误") + withReason(FateReason(handed.fate)));
            return;
        }
        taken += job.pages;
        // A paused queue keeps the job and prints it by itself when resumed: a clerk who is not
        // told prints again and gets it twice; told once a run. The watch takes the notice away
        // once it printed, tells of a printer that turns out not to answer or of a run that does
        // not come out, whatever its length, and of a job the print system throws away later.
        const bool tellPaused = handed.paused && !m_toldPaused;
        m_toldPaused = m_toldPaused || handed.paused;
        if (m_firstJob == 0)
            m_firstJob = handed.answer.job;
        if (tellPaused)
            watch.tellHeld(printer, JobWatch::HeldText(printer, JobWatch::Kind::Pages, true));
        watch.follow(printer, handed.answer.job, JobWatch::Kind::Pages, handed.paused, document, m_firstJob, job.pages,
                     job.page, &handed.ahead, handed.fate);
    }

    // What the print service did with the run since last asked.
    void settle()
    {
        if (!run || m_forgotten)
            return;
        const PageRun::State state = run->state();
        if (!state.printer.isEmpty())
            printer = state.printer;
        if (failure.isEmpty())
            failure = state.refused;
        while (m_settled < state.handed.size())
            take(state.handed.at(m_settled)); // the job's index moves on before anything is told
        if (!m_waiting)
            tellSinceWaiting(state);
    }

    bool settled() const { return run ? run->state().settled() : true; }

    // Pages handed over, or going over: once the window stopped waiting, the pages still being
    // handed over are on their way (the clerk was told so), not pages that were not printed.
    int pagesGoing() const { return m_waiting ? taken : taken + int(pagesLeft().size()); }

    // The pages not handed over yet, by their numbers.
    QList<int> pagesLeft() const
    {
        QList<int> left;
        if (!failure.isEmpty())
            return left;
        for (qsizetype k = m_settled; k < jobs.size(); ++k)
            for (int p = 0; p < jobs.at(k).pages; ++p)
                left << jobs.at(k).page + p;
        return left;
    }

    // The window stops waiting: the clerk is told which pages are being handed over, the watch
    // follows them by their numbers, and what comes of the run is told from now on.
    void stopWaiting()
    {
        m_waiting = false;
        following().append(shared_from_this());
        const QList<int> left = pagesLeft();
        if (!left.isEmpty()) {
            m_noticePrinter = printer;
            m_notice = PagesHandingText(left.first(), left.last());
            JobWatch::instance().handing(m_key, document, left);
            JobWatch::instance().tellHeld(m_noticePrinter, m_notice);
        }
        settle();
    }

    // The program ends: nothing not begun is handed over any more; what the clerk is to hear of
    // the pages that never will be.
    QString abandon()
    {
        const int left = run ? run->abandon() : 0;
        if (left <= 0 || jobs.isEmpty())
            return {};
        const Job& first = jobs.at(std::max<qsizetype>(0, jobs.size() - left));
        const int last = jobs.last().page + jobs.last().pages - 1;
        const QString pages = pageSpan(first.page, last);
        return printer.isEmpty()
                   ? QStringLiteral("程序退出时，第%1页还没有交给打印服务，没有打印。").arg(pages)
                   : QStringLiteral("程序退出时，打印机“%1”上这次打印的第%2页还没有交给打印服务，没有打印。").arg(printer, pages);
    }

    void forget()
    {
        m_forgotten = true;
        clearNotice();
        JobWatch::instance().handing(m_key, {}, {});
        following().removeAll(shared_from_this());
        if (following().isEmpty() && whenNoneLeft()) {
            const auto told = std::exchange(whenNoneLeft(), {});
            told();
        }
    }

    // Told once no run is followed any more (the program's end waits for it).
    static std::function<void()>& whenNoneLeft()
    {
        static std::function<void()> told;
        return told;
    }

    HandedRun()
        : m_key(++keys())
    {
    }

private:
    static int& keys()
    {
        static int key = 0;
        return key;
    }

    static QString withReason(const QString& reason)
    {
        return reason.isEmpty() ? QString() : QStringLiteral("：") + reason;
    }

    void fail(const QString& why)
    {
        if (failure.isEmpty())
            failure = why;
    }

    void tellSinceWaiting(const PageRun::State& state)
    {
        JobWatch& watch = JobWatch::instance();
        if (!failure.isEmpty() && !m_failureTold) {
            m_failureTold = true;
            clearNotice();
            watch.handing(m_key, {}, {});
            QString text = failure;
            if (state.prints() && !jobs.isEmpty()) {
                const int first = jobs.first().page;
                text += QStringLiteral("；") + PagesOutText(first, jobs.last().page + jobs.last().pages - 1, taken)
                        + QStringLiteral("。");
            }
            TellPrinterNotice(printer, text, NoticeKind::Lost);
        }
        if (state.ended || (state.closed && state.settled())) {
            forget();
            return;
        }
        watch.handing(m_key, document, pagesLeft());
    }

    void clearNotice()
    {
        if (m_notice.isEmpty())
            return;
        const QString notice = std::exchange(m_notice, {});
        // Another notice of the printer's since (held, not come out) stands.
        if (JobWatch::instance().heldText(m_noticePrinter) == notice)
            JobWatch::instance().tellHeld(m_noticePrinter, QString());
    }

    const int m_key;
    qsizetype m_settled = 0;
    int m_firstJob = 0;   // the spooler job of the run's first page
    bool m_toldPaused = false;
    bool m_waiting = true;
    bool m_failureTold = false;
    bool m_forgotten = false; // nothing more of it is told
    QString m_noticePrinter;
    QString m_notice;     // the pages-being-handed-over notice, while up
};

void SetFileNotice(FileNotice notice)
{
    fileNotice() = std::move(notice);
}

QString ProposedPrintFolder()
{
    // Only a folder that is there: a file proposed in a missing one could never be written.
    const QStringList candidates{lastFileFolder(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                                 QDir::homePath(), QDir::tempPath()};
    for (const QString& folder : candidates) {
        const QFileInfo info(folder);
        if (!folder.isEmpty() && info.isDir() && info.isWritable())
            return info.absoluteFilePath();
    }
    return QDir::homePath();
}

void RememberPrintFolder(const QString& file)
{
    lastFileFolder() = QFileInfo(file).absolutePath();
}

QString FileWriteProblem(const QString& path)
{
    const QFileInfo info(path);
    const QFileInfo folder(info.absolutePath());
    if (!folder.exists())
        return QStringLiteral("文件夹“%1”不存在").arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    if (!folder.isDir())
        return QStringLiteral("“%1”不是文件夹").arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    if (info.isDir())
        return QStringLiteral("已有同名的文件夹");
    if (info.exists() && !info.isWritable())
        return QStringLiteral("文件是只读的");
    if (!info.exists() && !folder.isWritable())
        return QStringLiteral("没有在文件夹“%1”中写入的权限").arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    return {};
}

QString PagesOutText(int first, int last, int sent)
{
    const auto range = [](int a, int b) {
        return QStringLiteral("第%1页").arg(pageSpan(a, b));
    };
    const int lastSent = first + qMax(0, sent) - 1;
    QStringList parts;
    if (lastSent >= first)
        parts << range(first, qMin(lastSent, last)) + QStringLiteral("已打印");
    if (lastSent < last)
        parts << range(qMax(first, lastSent + 1), last) + QStringLiteral("没有打印");
    return parts.join(QStringLiteral("，"));
}

QString PagesHandingText(int first, int last)
{
    return QStringLiteral("第%1页正在交给打印服务，请不要重复打印").arg(pageSpan(first, last));
}

bool RunsHandingOver()
{
    return !HandedRun::following().isEmpty();
}

void WhenRunsHandedOver(int boundMs, std::function<void(const QStringList& notHanded)> done)
{
    if (!RunsHandingOver() || !QCoreApplication::instance()) {
        done({});
        return;
    }
    auto once = std::make_shared<std::function<void(const QStringList&)>>(std::move(done));
    auto* bound = new QTimer(QCoreApplication::instance());
    bound->setSingleShot(true);
    const auto finish = [once, bound = QPointer<QTimer>(bound)](const QStringList& notHanded) {
        if (bound)
            bound->deleteLater();
        HandedRun::whenNoneLeft() = {};
        if (const auto told = std::exchange(*once, {}))
            told(notHanded);
    };
    HandedRun::whenNoneLeft() = [finish] { finish({}); };
    QObject::connect(bound, &QTimer::timeout, bound, [finish] {
        QStringList notHanded;
        const QList<std::shared_ptr<HandedRun>> runs = HandedRun::following();
        HandedRun::whenNoneLeft() = {};
        for (const std::shared_ptr<HandedRun>& run : runs) {
            if (const QString text = run->abandon(); !text.isEmpty())
                notHanded << text;
            run->forget();
        }
        finish(notHanded);
    });
    bound->start(boundMs);
}

bool MayPrintAgain(const QString& document, const QString& name, QWidget* owner)
{
    // A run a printer has not printed all of comes out when the printer is back: printing it
    // again then gives those pages twice, unless the clerk wants it.
    if (document.isEmpty() || !JobWatch::instance().documentWaiting(document))
        return true;
    return ui::MsgBox(QStringLiteral("上次打印的“%1”还没有全部打出，再打印一次吗？").arg(name),
                      ui::YesNo | ui::Question | ui::DefaultButton2, QStringLiteral("打印"), owner)
           == ui::Answer::Yes;
}

int PrintJob::lastSpoolerJob()
{
    return lastJob();
}

std::unique_ptr<PrintJob> PrintJob::begin(const QString& title, const QPageLayout* layout)
{
    Destination d = ChosenDestination();
    if (layout)
        d.layout = *layout;
    return begin(title, d);
}

std::unique_ptr<PrintJob> PrintJob::begin(const QString& title, const Destination& destination)
{
    return open(title, destination, QSizeF());
}

std::unique_ptr<PrintJob> PrintJob::beginForm(const QString& title, const QSizeF& paperMm, const QString& pdfPath)
{
    Destination d = ChosenDestination();
    if (!pdfPath.isEmpty()) {
        d.file = pdfPath;
        d.replace = true; // the caller's own file
        d.printer.clear();
    }
    d.layout = formLayout(paperMm);
    auto job = open(title, d, paperMm);
    if (!pdfPath.isEmpty()) {
        job->m_chosenFile = false;
        if (PrintScript* script = PrintScript::active())
            script->recordFile(pdfPath);
    }
    return job;
}

std::unique_ptr<PrintJob> PrintJob::beginPages(const QString& title, const QPageLayout* layout)
{
    Destination d = ChosenDestination();
    if (layout)
        d.layout = *layout;
    return open(title, d, QSizeF(), true);
}

std::unique_ptr<PrintJob> PrintJob::beginFormPages(const QString& title, const QSizeF& paperMm, const QString& file)
{
    Destination d = ChosenDestination();
    if (!file.isEmpty()) {
        d.file = file;
        d.replace = false;
        d.printer.clear();
    }
    d.layout = formLayout(paperMm);
    return open(title, d, paperMm, true);
}

std::unique_ptr<PrintJob> PrintJob::beginPdf(const QString& title, const QString& pdfPath)
{
    Destination d = ChosenDestination();
    d.file = pdfPath;
    d.replace = true; // the caller's own file
    d.printer.clear();
    auto job = open(title, d, QSizeF());
    job->m_chosenFile = false;
    if (PrintScript* script = PrintScript::active())
        script->recordFile(pdfPath);
    return job;
}

std::unique_ptr<PrintJob> PrintJob::open(const QString& title, const Destination& destination, const QSizeF& formMm,
                                         bool pageJobs)
{
    std::unique_ptr<PrintJob> job(new PrintJob);
    job->m_title = title;
    job->m_layout = destination.layout;
    job->m_formMm = formMm;
    job->m_copies = qMax(1, destination.copies);
    PrintScript* script = PrintScript::active();
    // No printer named: the system's default, where the service has named its printers; where it
    // has not answered yet, the run goes to the default it names as the run begins (the window
    // never waits for the list).
    bool toDefault = false;
    if (!destination.toFile() && !script && destination.printer.isEmpty() && !SpoolerScript::active())
        toDefault = !PrintService::instance().silent() && InstalledPrinters().known == PrinterList::Known::NotYet;
    // Pages of their own go out as several jobs: not to one file, nor where no job can go.
    pageJobs = pageJobs && !destination.toFile() && (script || !destination.printer.isEmpty() || toDefault);
    if (destination.toFile()) {
        job->m_chosenFile = true;
        if (destination.replace) {
            job->m_pdfPath = destination.file;
        } else {
            // The set-up's one file name serves every run: an earlier print is never written over.
            job->m_pdfPath = firstFreeName(destination.file);
            job->m_wanted = destination.file;
        }
    } else if (script && !pageJobs) {
        job->m_pdfPath = script->nextJobFile(title);
        job->m_ownFile = true;
    } else if (script || !destination.printer.isEmpty() || toDefault) {
        if (!script) {
            job->m_printer = destination.printer;
            job->m_toPrinter = true;
            job->beginRun();
        }
        job->m_pageJobs = pageJobs;
        if (pageJobs)
            job->claimPage();
    } else if (const ServiceState service = KnownServiceState(); service != ServiceState::Running) {
        // Printers are installed, most likely, but the service that drives them is not there
        // (or does not answer): no file dialog, which would tell the clerk there is no printer
        // at all.
        throwPrinterError(service == ServiceState::Silent ? SilentReason() : StateReason(PrinterState::ServiceDown));
    } else {
        // Nothing to print on: a file is the one place the run can go.
        job->m_pdfPath = askPrintFile(title);
        if (job->m_pdfPath.isEmpty())
            throwPrinterError(QStringLiteral("没有安装打印机"));
        job->m_chosenFile = true;
    }
    job->start();
    return job;
}

void PrintJob::beginRun()
{
    m_run = std::make_shared<HandedRun>();
    m_run->printer = m_printer;
    if (SpoolerScript::active()) {
        // The stand-in answers at once: a printer that cannot print is refused before anything
        // is drawn, and each job is handed over as it is drawn.
        checkPrinter(m_printer);
        return;
    }
    m_press = std::make_unique<PrintService::Press>();
    // A service that has not answered for a while is not handed a run it may never take: the
    // clerk hears so at once, and prints again later.
    if (PrintService::instance().silent())
        throwPrinterError(SilentReason());
    m_run->run = PrintService::instance().beginRun(m_printer, m_title, "application/pdf", runOptions());
    m_run->run->onProgress(QCoreApplication::instance(), [run = std::weak_ptr<HandedRun>(m_run)] {
        if (const std::shared_ptr<HandedRun> following = run.lock())
            following->settle();
    });
}

void PrintJob::finishRun()
{
    if (!m_run || !m_run->run)
        return;
    const std::shared_ptr<HandedRun> run = m_run;
    run->run->close();
    run->run->wait();
    run->settle();
    m_press.reset(); // the clerk's press is over: what is asked next waits a bound of its own
    if (!run->failure.isEmpty())
        throwRefusal(run->failure);
    if (!run->settled())
        run->stopWaiting();
}

int PrintJob::pagesSent() const
{
    return m_run ? m_run->pagesGoing() : m_sent;
}

void PrintJob::start()
{
    std::unique_ptr<QIODevice> out;
    if (m_pdfPath.isEmpty()) {
        // A printer's document: whole in memory until it is handed over, so that nothing
        // handed over can have been cut short on its way through a file.
        auto buffer = std::make_unique<QBuffer>();
        buffer->open(QIODevice::WriteOnly);
        out = std::move(buffer);
    } else {
        // The PDF engine does not say why it cannot write its file: the reason is looked for
        // first, and every write is checked by the file itself.
        if (const QString why = FileWriteProblem(m_pdfPath); !why.isEmpty())
            throwFileError(m_pdfPath, why);
        std::unique_ptr<StagedFile> file;
        if (m_wanted.isEmpty())
            file = std::make_unique<StagedFile>(m_pdfPath);
        else
            file = std::make_unique<StagedFile>(m_pdfPath, [wanted = m_wanted](int n) { return freeName(wanted, n); });
        if (!file->create())
            throwFileError(m_pdfPath, file->why());
        out = std::move(file);
    }
    auto pdf = std::make_unique<QPdfWriter>(out.get());
    pdf->setTitle(m_title);
    if (m_formMm.isValid()) {
        pdf->setResolution(1440);
        QPageLayout form = m_layout;
        form.setMode(QPageLayout::StandardMode); // the printable area's origin, as the forms are set up
        pdf->setPageLayout(form);
    } else {
        pdf->setResolution(1200); // a high-resolution printer's, as pages were always drawn
        pdf->setPageLayout(m_layout);
    }
    m_out = std::move(out);
    m_device = std::move(pdf);
    if (!m_painter.begin(m_device.get())) {
        m_device.reset();
        m_out.reset();
        if (m_pdfPath.isEmpty())
            throwPrinterError();
        throwFileError(m_pdfPath, QStringLiteral("无法创建文件"));
    }
}

QByteArray PrintJob::finishDocument()
{
    const bool ended = !m_painter.isActive() || m_painter.end();
    m_device.reset();
    QByteArray document;
    if (auto* buffer = qobject_cast<QBuffer*>(m_out.get()))
        document = buffer->data();
    m_out.reset();
    if (!ended)
        throwPrinterError();
    return document;
}

void PrintJob::finishFile()
{
    const bool ended = !m_painter.isActive() || m_painter.end();
    m_device.reset();
    auto* file = dynamic_cast<StagedFile*>(m_out.get());
    if (!file)
        return;
    const bool committed = ended && file->commit();
    if (!m_wanted.isEmpty())
        m_pdfPath = file->target(); // the free name it took (or failed to take)
    if (committed) {
        m_out.reset();
        return;
    }
    const QString why = ended ? file->why() : QStringLiteral("无法创建文件");
    m_out.reset(); // the file beside the target goes; the target is as it was
    if (m_ownFile)
        QFile::remove(m_pdfPath); // the file a test's script named for this run
    throwFileError(m_pdfPath, why);
}

PrintJob::~PrintJob()
{
    // Whatever ended the job, the print service hears that no more jobs of it come: the runs
    // after it wait for that.
    if (m_run && m_run->run)
        m_run->run->close();
    if (m_ended)
        return;
    if (m_pageJobs || m_toPrinter) {
        abort(); // never handed over unasked: a printer gets only what end() was told to send
        return;
    }
    m_ended = true;
    // A file is finished with what it holds (the pages before a failure); the failure itself
    // is what the clerk hears, so one of the file now can only be logged.
    try {
        finishFile();
    } catch (const dao::EngineError& e) {
        qCWarning(lcPrintJob) << "print file not kept:" << e.text();
    }
}

QPagedPaintDevice& PrintJob::device()
{
    return *m_device;
}

QRectF PrintJob::pageRect(QPrinter::Unit unit) const
{
    const QPageLayout layout = m_device->pageLayout();
    if (unit == QPrinter::DevicePixel)
        return QRectF(layout.paintRectPixels(m_device->logicalDpiX()));
    return layout.paintRect(QPageLayout::Unit(int(unit)));
}

bool PrintJob::newPage()
{
    ++m_pages;
    return m_device->newPage();
}

void PrintJob::nextPage()
{
    if (!m_pageJobs) {
        newPage();
        return;
    }
    const bool full = qsizetype(m_claimed.size()) >= (documentsSplit() ? PagesPerDocument : 1);
    if (full) {
        sendPages(qsizetype(m_claimed.size()));
        stopIfRefused();
    }
    try {
        claimPage();
    } catch (...) {
        m_ended = true;
        sendPages(qsizetype(m_claimed.size())); // they would have gone before this page was begun
        throw;
    }
    if (full) {
        start();
        m_pages = 1;
    } else {
        newPage();
    }
}

void PrintJob::claimPage()
{
    PrintScript* script = m_toPrinter ? nullptr : PrintScript::active();
    if (!script) {
        m_claimed.push_back(nullptr); // a printer's job is made when it is handed over
        return;
    }
    const QString path = script->nextJobFile(m_title);
    if (const QString why = FileWriteProblem(path); !why.isEmpty())
        throwFileError(path, why);
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        throwFileError(path, QStringLiteral("无法创建文件"));
    m_claimed.push_back(std::move(file));
}

void PrintJob::sendPages(qsizetype complete)
{
    std::vector<std::unique_ptr<QFile>> claimed = std::move(m_claimed);
    m_claimed.clear();
    const auto withdrawFrom = [&](size_t first) {
        for (size_t k = first; k < claimed.size(); ++k)
            if (claimed[k])
                claimed[k]->remove();
    };
    QByteArray document;
    if (m_device) {
        try {
            document = finishDocument();
        } catch (...) {
            withdrawFrom(0);
            throw;
        }
    }
    if (complete <= 0) {
        withdrawFrom(0); // the page being drawn, when it failed
        return;
    }
    withdrawFrom(size_t(complete)); // the page being drawn, when it failed
    const QList<QByteArray> pages = m_pages == 1 ? QList<QByteArray>{document} : SplitPdfPages(document);
    if (pages.size() < complete) {
        // Not split after all, though the writer passed its test: told, not sent half.
        withdrawFrom(0);
        throwPrinterError();
    }
    for (qsizetype k = 0; k < complete; ++k) {
        if (QFile* file = claimed[size_t(k)].get()) {
            const bool written = file->write(pages[k]) == pages[k].size() && file->flush();
            file->close();
            if (!written || file->error() != QFileDevice::NoError) {
                const QString path = file->fileName();
                const QString why = file->errorString();
                withdrawFrom(size_t(k));
                throwFileError(path, why);
            }
        } else {
            spool(pages[k], 1);
        }
        ++m_sent;
    }
}

void PrintJob::withdrawPage()
{
    if (m_ended)
        return;
    if (!m_pageJobs) {
        if (!m_chosenFile)
            abort();
        return; // one file of many pages is finished with what it holds when the job goes
    }
    m_ended = true;
    sendPages(qsizetype(m_claimed.size()) - 1);
    finishRun();
}

void PrintJob::end()
{
    if (m_ended)
        return;
    m_ended = true;
    if (m_pageJobs) {
        sendPages(qsizetype(m_claimed.size()));
        finishRun();
        return;
    }
    if (m_toPrinter) {
        spool(finishDocument(), m_pages);
        finishRun();
    } else {
        finishFile();
        if (m_chosenFile && fileNotice())
            fileNotice()(m_pdfPath);
    }
    m_sent = m_pages;
}

SpoolOptions PrintJob::runOptions() const
{
    SpoolOptions options;
    if (m_formMm.isValid())
        options.append({"media", QStringLiteral("Custom.%1x%2mm").arg(m_formMm.width()).arg(m_formMm.height()).toLatin1()});
    else if (const QString key = QPageSize::key(m_layout.pageSize().id()); !key.isEmpty() && m_layout.pageSize().id() != QPageSize::Custom)
        options.append({"media", key.toLatin1()});
    if (m_copies > 1)
        options.append({"copies", QByteArray::number(m_copies)});
    return options;
}

void PrintJob::spool(const QByteArray& document, int pages)
{
    HandedRun& run = *m_run;
    run.document = m_document;
    run.jobs.append({m_firstPage + m_sent, pages});
    if (run.run) {
        // The print service hands it over in its turn, after the window stops waiting if need be.
        run.run->add(document);
        return;
    }
    // A run's first job asks what is ahead of it too: a printer still busy with earlier jobs
    // is not switched off.
    run.take(CurrentSpooler().handOver(m_printer, m_title, "application/pdf", document, runOptions(),
                                       run.jobs.size() == 1));
    if (!run.failure.isEmpty())
        throwRefusal(run.failure);
}

void PrintJob::stopIfRefused()
{
    // The run ended with a refusal the window has heard of: nothing more is drawn.
    if (!m_run)
        return;
    m_run->settle();
    if (!m_run->failure.isEmpty()) {
        m_ended = true;
        if (m_run->run)
            m_run->run->close();
        throwRefusal(m_run->failure);
    }
}

void PrintJob::abort()
{
    if (m_ended)
        return;
    m_ended = true;
    if (m_run && m_run->run) {
        // What was handed on already goes on; nothing more comes.
        m_run->run->close();
        m_press.reset();
        m_run->settle();
        if (!m_run->jobs.isEmpty() && !m_run->settled())
            m_run->stopWaiting();
    }
    if (m_painter.isActive())
        m_painter.end();
    m_device.reset();
    m_out.reset(); // a file beside the target goes with it
    for (const auto& claimed : m_claimed)
        if (claimed)
            claimed->remove();
    m_claimed.clear();
    if (m_ownFile && !m_pdfPath.isEmpty())
        QFile::remove(m_pdfPath);
}

} // namespace qz::print
