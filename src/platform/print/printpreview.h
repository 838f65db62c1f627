// The print preview of the program: a document whose pages are laid out one at a time, when
// they are shown or printed, so page 1 shows at once however many pages follow. Its 打印 asks
// a print dialog of its own (a printer, or a PDF file; paper and orientation), and what that
// dialog chooses applies to this print only. Under a PrintScript (tests) the pages are written
// to a PDF instead of shown, and the request recorded.
#pragma once

#include "platform/print/sharedprinter.h"

#include <QPageLayout>
#include <QString>

#include <functional>

class QPainter;
class QWidget;

namespace qz::print {

class PagedDocument
{
public:
    virtual ~PagedDocument() = default;
    virtual QString title() const = 0;
    virtual QPageLayout pageLayout() const = 0;
    virtual void setPageLayout(const QPageLayout& layout) = 0;
    // The number of pages at the current layout; cheap (counted, not drawn).
    virtual int pageCount() = 0;
    // Draws page `index` (from 0) with the painter's origin at the printable area's top left
    // corner, in device pixels of `dpi` dots per inch.
    virtual void paintPage(QPainter& painter, int index, double dpi) = 0;
    // What a print of it is known by while it has not all come out, so that printing it again
    // meanwhile is asked about first (MayPrintAgain); empty: not asked.
    virtual QString printedDocument() const { return {}; }
};

struct PreviewTools {
    bool pageSetup = false;                        // the clerk may change paper and orientation
    std::function<bool(QWidget* owner)> font;      // a 字体 tool: true when the font changed
    std::function<void(const QString&)> failed;    // tells the clerk a print failed
};

// Shows the preview (modal); returns when it is closed.
void ShowPreview(PagedDocument& document, QWidget* parent, const PreviewTools& tools = {});

// Prints every page of `document` as one job at `destination` (its layout is the document's),
// followed as its printedDocument(). Throws dao::EngineError(482) when the printer cannot start
// or the spooler refuses the job. Asks nothing: the caller asks MayPrintAgain first.
void PrintDocument(PagedDocument& document, const Destination& destination, int copies = 1);

} // namespace qz::print
