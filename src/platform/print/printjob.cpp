#include "platform/print/printjob.h"

#include <QFile>

#include "platform/dao/engineerror.h"
#include "platform/print/printscript.h"
#include "platform/print/sharedprinter.h"

#include <QDir>
#include <QFileInfo>
#include <QPageSize>
#include <QPdfWriter>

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
    job->m_device = job->m_printer;
    job->start(title);
    return job;
}

std::unique_ptr<PrintJob> PrintJob::beginForm(const QString& title, const QSizeF& paperMm, const QString& pdfPath)
{
    std::unique_ptr<PrintJob> job(new PrintJob);
    const QPageSize paper(paperMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    PrintScript* script = PrintScript::active();
    if (!pdfPath.isEmpty() || script) {
        job->m_pdfPath = !pdfPath.isEmpty() ? pdfPath : script->nextJobFile(title);
        auto pdf = std::make_unique<QPdfWriter>(job->m_pdfPath);
        pdf->setResolution(1440);
        pdf->setTitle(title);
        pdf->setPageLayout(QPageLayout(paper, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        job->m_device = pdf.get();
        job->m_formPdf = std::move(pdf);
        if (!pdfPath.isEmpty() && script)
            script->recordFile(pdfPath);
    } else {
        QPrinter& printer = SharedPrinter();
        job->m_restore = printer.pageLayout();
        printer.setDocName(title);
        // Portrait whatever the form's proportions: a continuous form feeds along its width.
        QPageLayout form(paper, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        form.setMode(QPageLayout::StandardMode); // the printable area's origin, as the forms are set up
        printer.setPageLayout(form);
        job->m_printer = &printer;
        job->m_device = &printer;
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
    job->m_device = job->m_printer;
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
    if (!m_painter.begin(m_device)) {
        restorePaper();
        throwPrinterError();
    }
}

void PrintJob::restorePaper()
{
    if (m_restore && m_printer) {
        m_printer->setPageLayout(*m_restore);
        m_restore.reset();
    }
}

PrintJob::~PrintJob()
{
    if (!m_ended && m_painter.isActive())
        m_painter.end();
    restorePaper();
}

QPagedPaintDevice& PrintJob::device()
{
    return *m_device;
}

QRectF PrintJob::pageRect(QPrinter::Unit unit) const
{
    if (m_printer)
        return m_printer->pageRect(unit);
    const QPageLayout layout = m_device->pageLayout();
    if (unit == QPrinter::DevicePixel)
        return QRectF(layout.paintRectPixels(m_device->logicalDpiX()));
    return layout.paintRect(QPageLayout::Unit(int(unit)));
}

bool PrintJob::newPage()
{
    return m_device->newPage();
}

bool PrintJob::toPrinterFile() const
{
    return m_printer && m_pdfPath.isEmpty() && !m_printer->outputFileName().isEmpty();
}

void PrintJob::end()
{
    if (m_ended)
        return;
    m_ended = true;
    const bool done = !m_painter.isActive() || m_painter.end();
    const bool refused = !done || (m_printer && m_printer->printerState() == QPrinter::Error);
    restorePaper();
    if (refused)
        throwPrinterError();
}

void PrintJob::abort()
{
    if (m_ended)
        return;
    m_ended = true;
    if (m_printer)
        m_printer->abort();
    if (m_painter.isActive())
        m_painter.end();
    restorePaper();
    if (!m_printer && !pdfPath().isEmpty())
        QFile::remove(pdfPath());
}

} // namespace qz::print
