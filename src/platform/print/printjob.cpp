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
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPdfWriter>
#include <QLoggingCategory>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcPrintJob, "qz.print.job")

namespace qz::print {

namespace {

constexpr int PrinterError = 482;

int& lastJob()
{
    static int job = 0;
    return job;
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
        return a == b ? QStringLiteral("第%1页").arg(a) : QStringLiteral("第%1–%2页").arg(a).arg(b);
    };
    const int lastSent = first + qMax(0, sent) - 1;
    QStringList parts;
    if (lastSent >= first)
        parts << range(first, qMin(lastSent, last)) + QStringLiteral("已打印");
    if (lastSent < last)
        parts << range(qMax(first, lastSent + 1), last) + QStringLiteral("没有打印");
    return parts.join(QStringLiteral("，"));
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
    // Pages of their own go out as several jobs: not to one file, nor where no job can go.
    pageJobs = pageJobs && !destination.toFile() && (script || !destination.printer.isEmpty());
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
    } else if (script || !destination.printer.isEmpty()) {
        if (!script) {
            checkPrinter(destination.printer);
            job->m_printer = destination.printer;
        }
        job->m_pageJobs = pageJobs;
        if (pageJobs)
            job->claimPage();
    } else if (const ServiceState service = CurrentSpooler().service(); service != ServiceState::Running) {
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
    if (m_ended)
        return;
    if (m_pageJobs || !m_printer.isEmpty()) {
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
    if (full)
        sendPages(qsizetype(m_claimed.size()));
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
    PrintScript* script = m_printer.isEmpty() ? PrintScript::active() : nullptr;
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
}

void PrintJob::end()
{
    if (m_ended)
        return;
    m_ended = true;
    if (m_pageJobs) {
        sendPages(qsizetype(m_claimed.size()));
        return;
    }
    if (!m_printer.isEmpty()) {
        spool(finishDocument(), m_pages);
    } else {
        finishFile();
        if (m_chosenFile && fileNotice())
            fileNotice()(m_pdfPath);
    }
    m_sent = m_pages;
}

void PrintJob::spool(const QByteArray& document, int pages)
{
    SpoolOptions options;
    if (m_formMm.isValid())
        options.append({"media", QStringLiteral("Custom.%1x%2mm").arg(m_formMm.width()).arg(m_formMm.height()).toLatin1()});
    else if (const QString key = QPageSize::key(m_layout.pageSize().id()); !key.isEmpty() && m_layout.pageSize().id() != QPageSize::Custom)
        options.append({"media", key.toLatin1()});
    if (m_copies > 1)
        options.append({"copies", QByteArray::number(m_copies)});

    // A run's first job asks what is ahead of it too: a printer still busy with earlier jobs
    // is not switched off.
    const HandOver handed = CurrentSpooler().handOver(m_printer, m_title, "application/pdf", document, options,
                                                      m_firstJob == 0);
    JobWatch& watch = JobWatch::instance();
    switch (handed.outcome) {
    case HandOver::Outcome::Unanswered:
        throwPrinterError(SilentReason());
    case HandOver::Outcome::Refused:
        throwPrinterError(RefusalReason(handed.answer));
    case HandOver::Outcome::Pending:
        // The service has the job and has not answered since: it is finished when the service
        // answers, and followed meanwhile as a print whose fate is not known, never told as not
        // printed (the clerk who prints it again would get it twice).
        lastJob() = handed.answer.job;
        if (m_firstJob == 0)
            m_firstJob = handed.answer.job;
        watch.followUnanswered(m_printer, handed.answer.job, JobWatch::Kind::Pages, m_document, m_firstJob, pages,
                               m_firstPage + m_sent);
        return;
    case HandOver::Outcome::Taken:
        break;
    }
    lastJob() = handed.answer.job;
    // A job the spooler took may still be thrown out at once (a filter or backend that fails,
    // a queue that cancels): that is a print lost, and the clerk hears of it.
    if (handed.fate == JobFate::Aborted || handed.fate == JobFate::Cancelled)
        throwPrinterError(FateReason(handed.fate));
    // A paused queue keeps the job and prints it by itself when resumed: a clerk who is not
    // told prints again and gets it twice; told once a run. The watch takes the notice away
    // once it printed, tells of a printer that turns out not to answer or of a run that does
    // not come out, whatever its length, and of a job the print system throws away later.
    if (handed.paused && !m_toldPaused)
        watch.tellHeld(m_printer, JobWatch::HeldText(m_printer, JobWatch::Kind::Pages, true));
    m_toldPaused = m_toldPaused || handed.paused;
    if (m_firstJob == 0)
        m_firstJob = handed.answer.job;
    watch.follow(m_printer, handed.answer.job, JobWatch::Kind::Pages, handed.paused, m_document, m_firstJob, pages,
                 m_firstPage + m_sent, &handed.ahead, handed.fate);
}

void PrintJob::abort()
{
    if (m_ended)
        return;
    m_ended = true;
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
