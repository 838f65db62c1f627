#include "platform/print/printpreview.h"

#include "platform/dao/engineerror.h"
#include "platform/print/printjob.h"
#include "platform/print/printscript.h"
#include "platform/ui/messageboxscript.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

namespace qz::print {

namespace {

// Pages are laid out at the resolution a printer draws at, so the preview shows the print.
constexpr double LayoutDpi = 1200;

void paintAll(PagedDocument& document, QPainter& painter, QPagedPaintDevice& device, int copies)
{
    const int pages = document.pageCount();
    const double dpi = device.logicalDpiY();
    bool first = true;
    for (int copy = 0; copy < copies; ++copy) {
        for (int page = 0; page < pages; ++page) {
            if (!first && !device.newPage())
                return;
            first = false;
            painter.save();
            document.paintPage(painter, page, dpi);
            painter.restore();
        }
    }
}

// One page on screen, drawn when it is shown.
class PageView : public QWidget
{
public:
    PageView(PagedDocument& document, QWidget* parent)
        : QWidget(parent)
        , m_document(document)
    {
        setObjectName(QStringLiteral("previewPage"));
    }

    int page() const { return m_page; }
    double zoom() const { return m_zoom; }

    void showPage(int page, double zoom)
    {
        m_page = page;
        m_zoom = zoom;
        const QSizeF mm = m_document.pageLayout().fullRect(QPageLayout::Millimeter).size();
        const double dpi = logicalDpiX() * m_zoom;
        setFixedSize(int(std::lround(mm.width() / 25.4 * dpi)), int(std::lround(mm.height() / 25.4 * dpi)));
        m_image = QImage();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_image.size() != size()) {
            m_image = QImage(size(), QImage::Format_RGB32);
            m_image.fill(Qt::white);
            QPainter p(&m_image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            const QPageLayout layout = m_document.pageLayout();
            const double pxPerMm = width() / layout.fullRect(QPageLayout::Millimeter).width();
            const QRectF area = layout.paintRect(QPageLayout::Millimeter);
            p.translate(area.left() * pxPerMm, area.top() * pxPerMm);
            const double scale = pxPerMm * 25.4 / LayoutDpi;
            p.scale(scale, scale);
            m_document.paintPage(p, m_page, LayoutDpi);
        }
        QPainter p(this);
        p.drawImage(0, 0, m_image);
        p.setPen(Qt::darkGray);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    PagedDocument& m_document;
    QImage m_image;
    int m_page = 0;
    double m_zoom = 1;
};

class PreviewWindow : public QDialog
{
public:
    PreviewWindow(PagedDocument& document, const PreviewTools& tools, QWidget* parent)
        : QDialog(parent)
        , m_document(document)
        , m_tools(tools)
    {
        setObjectName(QStringLiteral("printPreview"));
        setWindowTitle(document.title());
        setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
        auto* outer = new QVBoxLayout(this);
        auto* bar = new QHBoxLayout;
        outer->addLayout(bar);
        const auto button = [&](const QString& text, auto slot) {
            auto* b = new QPushButton(text, this);
            b->setAutoDefault(false);
            bar->addWidget(b);
            connect(b, &QPushButton::clicked, this, slot);
            return b;
        };
        cmdPrint = button(QStringLiteral("打印 &P"), [this] { print(); });
        cmdSetup = button(QStringLiteral("页面设置 &S"), [this] { pageSetup(); });
        cmdSetup->setVisible(tools.pageSetup);
        cmdFont = button(QStringLiteral("字体 &F"), [this] {
            if (m_tools.font && m_tools.font(this))
                refresh(m_view->page());
        });
        cmdFont->setVisible(bool(tools.font));
        cmdFirst = button(QStringLiteral("首页"), [this] { go(0); });
        cmdPrevious = button(QStringLiteral("上页"), [this] { go(m_view->page() - 1); });
        cmdNext = button(QStringLiteral("下页"), [this] { go(m_view->page() + 1); });
        cmdLast = button(QStringLiteral("末页"), [this] { go(m_pages - 1); });
        button(QStringLiteral("放大"), [this] { zoomBy(1.25); });
        button(QStringLiteral("缩小"), [this] { zoomBy(0.8); });
        lblPage = new QLabel(this);
        bar->addWidget(lblPage);
        bar->addStretch(1);
        button(QStringLiteral("关闭 &C"), [this] { reject(); });

        auto* scroll = new QScrollArea(this);
        scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        scroll->setBackgroundRole(QPalette::Dark);
        m_view = new PageView(document, scroll);
        scroll->setWidget(m_view);
        outer->addWidget(scroll, 1);

        // It opens maximised: the window manager fits it, frame and all, into the screen's free
        // area from the moment it maps it. A size of its own as large as that area would be
        // framed beyond the screen (edges, or the title bar above it) until the program heard
        // of the frame and bounded it. This is the size it takes when the clerk restores it.
        const QRect screen = (parent ? parent->screen() : QGuiApplication::primaryScreen())->availableGeometry();
        resize(qMin(screen.width(), 1000), qMin(screen.height(), 760));
        setWindowState(Qt::WindowMaximized);
        // A whole page's width in view at first.
        const double pageMm = document.pageLayout().fullRect(QPageLayout::Millimeter).width();
        const double fit = (width() - 60) / (pageMm / 25.4 * logicalDpiX());
        m_zoom = qBound(0.3, fit, 1.5);
        refresh(0);
    }

    int pages() const { return m_pages; }
    int page() const { return m_view->page(); }

private:
    void refresh(int page)
    {
        m_pages = qMax(1, m_document.pageCount());
        go(page);
    }

    void go(int page)
    {
        page = qBound(0, page, m_pages - 1);
        m_view->showPage(page, m_zoom);
        lblPage->setText(QStringLiteral("第%1页/共%2页").arg(page + 1).arg(m_pages));
        cmdFirst->setEnabled(page > 0);
        cmdPrevious->setEnabled(page > 0);
        cmdNext->setEnabled(page < m_pages - 1);
        cmdLast->setEnabled(page < m_pages - 1);
    }

    void zoomBy(double factor)
    {
        m_zoom = qBound(0.2, m_zoom * factor, 4.0);
        go(m_view->page());
    }

    void pageSetup()
    {
        // The paper is set up whatever the printer (nothing prints here), but only where the
        // print service answers: the dialog asks it on this thread.
        QString refusal;
        const std::unique_ptr<QPrinter> printer = PreparePrinter(&refusal);
        if (!printer) {
            if (m_tools.failed)
                m_tools.failed(refusal);
            return;
        }
        printer->setPageLayout(m_document.pageLayout());
        QPageSetupDialog dialog(printer.get(), this);
        dialog.setWindowTitle(QStringLiteral("页面设置"));
        ui::MessageBoxScript::guardUnattended(dialog, QStringLiteral("page set-up"), [&dialog] { dialog.reject(); });
        if (dialog.exec() != QDialog::Accepted)
            return;
        m_document.setPageLayout(printer->pageLayout());
        refresh(0);
    }

    void print()
    {
        if (!MayPrintAgain(m_document.printedDocument(), m_document.title(), this))
            return;
        // A printer of this print's own: whatever its dialog chooses (a PDF file, another
        // printer, the paper) is this print's and nothing else's.
        QString refusal;
        const std::unique_ptr<QPrinter> printer = PreparePrinter(&refusal);
        if (!printer || !refusal.isEmpty()) {
            // Refused as a print without a dialog is: the dialog would start on another
            // printer, and Enter would print there.
            if (m_tools.failed)
                m_tools.failed(refusal);
            return;
        }
        printer->setPageLayout(m_document.pageLayout());
        printer->setDocName(m_document.title());
        QPrintDialog dialog(printer.get(), this);
        dialog.setWindowTitle(QStringLiteral("打印"));
        dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize
                          | QAbstractPrintDialog::PrintCollateCopies);
        ui::MessageBoxScript::guardUnattended(dialog, QStringLiteral("print dialog"), [&dialog] { dialog.reject(); });
        if (dialog.exec() != QDialog::Accepted)
            return;
        printWith(DestinationOf(*printer));
    }

public:
    // Prints the whole document at destination; a failure is told and the preview stays.
    bool printWith(Destination destination)
    {
        const QPageLayout shown = m_document.pageLayout();
        const bool otherPaper = !destination.layout.isEquivalentTo(shown);
        if (otherPaper)
            m_document.setPageLayout(destination.layout); // laid out for the paper it prints on
        bool done = false;
        try {
            PrintDocument(m_document, destination, destination.copies);
            done = true;
        } catch (const dao::EngineError& e) {
            if (m_tools.failed)
                m_tools.failed(e.text());
        } catch (const std::exception& e) {
            if (m_tools.failed)
                m_tools.failed(QString::fromLocal8Bit(e.what()));
        }
        if (otherPaper) {
            m_document.setPageLayout(shown);
            refresh(m_view->page());
        }
        return done;
    }

private:
    PagedDocument& m_document;
    PreviewTools m_tools;
    PageView* m_view = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdSetup = nullptr;
    QPushButton* cmdFont = nullptr;
    QPushButton* cmdFirst = nullptr;
    QPushButton* cmdPrevious = nullptr;
    QPushButton* cmdNext = nullptr;
    QPushButton* cmdLast = nullptr;
    QLabel* lblPage = nullptr;
    int m_pages = 1;
    double m_zoom = 1;
};

} // namespace

void ShowPreview(PagedDocument& document, QWidget* parent, const PreviewTools& tools)
{
    if (PrintScript* script = PrintScript::active()) {
        // A PDF writer, not a printer: a printer would ask the print service for its default.
        QPdfWriter pdf(script->nextPreviewFile(document.title()));
        pdf.setResolution(int(LayoutDpi));
        pdf.setPageLayout(document.pageLayout());
        pdf.setTitle(document.title());
        QPainter painter(&pdf);
        if (painter.isActive())
            paintAll(document, painter, pdf, 1);
        return;
    }
    PreviewWindow window(document, tools, parent);
    ui::MessageBoxScript::guardUnattended(window, QStringLiteral("print preview ") + document.title(),
                                          [&window] { window.reject(); });
    window.exec();
}

void PrintDocument(PagedDocument& document, const Destination& destination, int copies)
{
    Destination d = destination;
    d.layout = document.pageLayout();
    d.copies = 1; // the copies are pages of the one job
    auto job = PrintJob::begin(document.title(), d);
    job->setDocument(document.printedDocument());
    paintAll(document, job->painter(), job->device(), qMax(1, copies));
    job->end();
}

} // namespace qz::print
