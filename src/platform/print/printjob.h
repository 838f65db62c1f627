// One print run: opens the shared printer (or, while a PrintScript is active, a PDF file),
// hands out the painter and the page geometry, and finishes the document as one printer job.
// Use it for anything printed without a preview; a failed start is error 482 ("打印机错误").
#pragma once

#include <QPainter>
#include <QPageLayout>
#include <QPrinter>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

class QPagedPaintDevice;

namespace qz::print {

class PrintJob
{
public:
    // Starts a job titled `title`; throws dao::EngineError(482, "打印机错误") when the device cannot begin.
    static std::unique_ptr<PrintJob> begin(const QString& title);
    // For a run that must go to one given PDF file (all pages of a run in one file).
    static std::unique_ptr<PrintJob> beginPdf(const QString& title, const QString& pdfPath);
    // A job on a form of paperMm (a slip's continuous form): a PDF gets pages of exactly that
    // size at 1440 dots per inch without margins, so one device pixel is one twip; the printer
    // takes it as custom paper for this job and gets its own paper back when the job ends.
    // pdfPath given: that file, as beginPdf.
    static std::unique_ptr<PrintJob> beginForm(const QString& title, const QSizeF& paperMm,
                                               const QString& pdfPath = {});

    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;
    ~PrintJob(); // ends if not ended

    QPainter& painter() { return m_painter; }
    QPagedPaintDevice& device();
    // The printable area of a page, in `unit`, relative to the paper's top left corner. The
    // painter's origin is this area's top left corner; its size in device pixels is
    // device().width() × device().height().
    QRectF pageRect(QPrinter::Unit unit = QPrinter::Millimeter) const;
    bool newPage();
    // Finishes the document (one printer job); throws dao::EngineError(482) when the printer
    // refused it (the print system reported an error).
    void end();
    // Withdraws the job: a printer is told to abort it and a PDF of its own is not kept, so a
    // page that failed half-drawn never comes out of the printer.
    void abort();
    // True when the pages go to the printer's output file rather than to a printer.
    bool toPrinterFile() const;

    // The PDF this job writes, or empty when it goes to a printer.
    QString pdfPath() const { return m_pdfPath; }

private:
    PrintJob() = default;
    void start(const QString& title);
    void restorePaper();

    std::unique_ptr<QPrinter> m_pdfPrinter; // own PDF device; the shared printer otherwise
    std::unique_ptr<QPagedPaintDevice> m_formPdf; // a form job's own PDF
    QPrinter* m_printer = nullptr;         // null for a form job's PDF
    QPagedPaintDevice* m_device = nullptr;
    std::optional<QPageLayout> m_restore;  // the printer's paper before a form job
    QPainter m_painter;
    QString m_pdfPath;
    bool m_ended = false;
};

} // namespace qz::print
