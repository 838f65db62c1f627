#include "platform/print/printjob.h"

#include "platform/dao/engineerror.h"
#include "platform/print/printscript.h"
#include "platform/print/sharedprinter.h"

#include <QDir>
#include <QFileInfo>

namespace qz::print {

namespace {

constexpr int PrinterError = 482;

[[noreturn]] void throwPrinterError()
{
    throw dao::EngineError(PrinterError, QStringLiteral("打印机错误"));
}

// A PDF device laid out as the shared printer is, so a PDF shows the pages the printer would get.
std::unique_ptr<QPrinter> pdfPrinter(const QString& title, const QString& path)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setPageLayout(SharedPrinter().pageLayout());
    printer->setDocName(title);
    printer->setOutputFileName(path);
    return printer;
}

} // namespace

std::unique_ptr<PrintJob> PrintJob::begin(const QString& title)
{
    std::unique_ptr<PrintJob> job(new PrintJob);
    if (PrintScript* script = PrintScript::active()) {
        job->m_pdfPath = script->nextJobFile(title);
        job->m_pdfPrinter = pdfPrinter(title, job->m_pdfPath);
        job->m_printer = job->m_pdfPrinter.get();
    } else {
        job->m_printer = &SharedPrinter();
        job->m_printer->setDocName(title);
    }
    job->start(title);
    return job;
}

std::unique_ptr<PrintJob> PrintJob::beginPdf(const QString& title, const QString& pdfPath)
{
    std::unique_ptr<PrintJob> job(new PrintJob);
    job->m_pdfPath = pdfPath;
    job->m_pdfPrinter = pdfPrinter(title, pdfPath);
    job->m_printer = job->m_pdfPrinter.get();
    job->start(title);
    if (PrintScript* script = PrintScript::active())
        script->recordFile(pdfPath);
    return job;
}

void PrintJob::start(const QString& title)
{
    Q_UNUSED(title);
    if (!m_pdfPath.isEmpty()) {
        // The PDF engine does not say why it cannot open its file; a folder that is not there
        // is the usual reason, and the same error as a printer that cannot start.
        const QFileInfo info(m_pdfPath);
        if (!info.absoluteDir().exists())
            throwPrinterError();
    }
    if (!m_painter.begin(m_printer))
        throwPrinterError();
}

PrintJob::~PrintJob()
{
    if (!m_ended && m_painter.isActive())
        m_painter.end();
}

QPagedPaintDevice& PrintJob::device()
{
    return *m_printer;
}

QRectF PrintJob::pageRect(QPrinter::Unit unit) const
{
    return m_printer->pageRect(unit);
}

bool PrintJob::newPage()
{
    return m_printer->newPage();
}

void PrintJob::end()
{
    if (m_ended)
        return;
    m_ended = true;
    if (m_painter.isActive())
        m_painter.end();
}

} // namespace qz::print
