#include "platform/print/printpreview.h"

#include "platform/print/printscript.h"
#include "platform/print/sharedprinter.h"
#include "platform/ui/messageboxscript.h"

#include <QPrintPreviewDialog>

namespace qz::print {

void ShowPreview(const QString& title, const std::function<void(QPrinter&)>& paint, QWidget* parent)
{
    ShowPreview(title, paint, parent, {});
}

void ShowPreview(const QString& title, const std::function<void(QPrinter&)>& paint, QWidget* parent,
                 const std::function<void(QPrintPreviewDialog&)>& prepare)
{
    if (PrintScript* script = PrintScript::active()) {
        QPrinter pdf(QPrinter::HighResolution);
        pdf.setOutputFormat(QPrinter::PdfFormat);
        pdf.setPageLayout(SharedPrinter().pageLayout());
        pdf.setDocName(title);
        pdf.setOutputFileName(script->nextPreviewFile(title));
        paint(pdf);
        return;
    }
    QPrinter& printer = SharedPrinter();
    printer.setDocName(title);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(title);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&paint](QPrinter* p) { paint(*p); });
    if (prepare)
        prepare(dialog);
    ui::MessageBoxScript::guardUnattended(dialog, QStringLiteral("print preview ") + title,
                                          [&dialog] { dialog.reject(); });
    dialog.exec();
}

} // namespace qz::print
