// One print run: opens the shared printer (or, while a PrintScript is active, a PDF file),
// hands out the painter and the page geometry, and finishes the document as one printer job.
// Use it for anything printed without a preview; a failed start is error 482 ("打印机错误").
#pragma once

#include <QPainter>
#include <QPrinter>
#include <QRectF>
#include <QString>

#include <memory>

class QPagedPaintDevice;

namespace qz::print {

class PrintJob
{
public:
    // Starts a job titled `title`; throws dao::EngineError(482, "打印机错误") when the device cannot begin.
    static std::unique_ptr<PrintJob> begin(const QString& title);
    // For a run that must go to one given PDF file (all pages of a run in one file).
    static std::unique_ptr<PrintJob> beginPdf(const QString& title, const QString& pdfPath);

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
    void end(); // finishes the document (one printer job)

    // The PDF this job writes, or empty when it goes to a printer.
    QString pdfPath() const { return m_pdfPath; }

private:
    PrintJob() = default;
    void start(const QString& title);

    std::unique_ptr<QPrinter> m_pdfPrinter; // own PDF device; the shared printer otherwise
    QPrinter* m_printer = nullptr;
    QPainter m_painter;
    QString m_pdfPath;
    bool m_ended = false;
};

} // namespace qz::print
