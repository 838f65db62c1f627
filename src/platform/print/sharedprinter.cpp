#include "platform/print/sharedprinter.h"

#include "platform/print/spooler.h"

#include <QPageSize>
#include <QPrinterInfo>

#include <memory>

namespace qz::print {

namespace {

// The printer chosen by name; QPrinter keeps only names the print system knows, and the
// spooler may be a stand-in.
QString& chosenName()
{
    static QString name;
    return name;
}

} // namespace

QPrinter& SharedPrinter()
{
    // Lives until the program ends, like the printer set-up's choice it holds.
    static std::unique_ptr<QPrinter> printer;
    if (!printer) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // The system's default printer, as the system's own programs start with.
        const QPrinterInfo system = QPrinterInfo::defaultPrinter();
        if (!system.isNull())
            printer->setPrinterName(system.printerName());
        printer->setPageSize(QPageSize(QPageSize::A4));
    }
    return *printer;
}

QStringList InstalledPrinters()
{
    return CurrentSpooler().printers();
}

bool UsePrinter(const QString& name)
{
    if (name.isEmpty() || !CurrentSpooler().printers().contains(name))
        return false;
    QPrinter& printer = SharedPrinter();
    const QPageLayout layout = printer.pageLayout();
    printer.setOutputFileName(QString());
    if (!QPrinterInfo::printerInfo(name).isNull())
        printer.setPrinterName(name);
    printer.setPageLayout(layout);
    chosenName() = name;
    return true;
}

QString ChosenPrinterName()
{
    // Only a printer the spooler knows now: one chosen earlier may have been removed since.
    const QStringList known = CurrentSpooler().printers();
    const QPrinter& printer = SharedPrinter();
    if (!printer.printerName().isEmpty() && printer.outputFormat() == QPrinter::NativeFormat
        && known.contains(printer.printerName()))
        return printer.printerName();
    if (!chosenName().isEmpty() && known.contains(chosenName()))
        return chosenName();
    return known.isEmpty() ? QString() : known.first();
}

void ChooseFrom(const QPrinter& from)
{
    QPrinter& printer = SharedPrinter();
    if (&from == &printer) {
        if (printer.outputFormat() == QPrinter::NativeFormat && !printer.printerName().isEmpty())
            chosenName() = printer.printerName();
        return;
    }
    if (from.outputFormat() == QPrinter::PdfFormat && !from.outputFileName().isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(from.outputFileName());
    } else {
        printer.setOutputFileName(QString());
        if (!from.printerName().isEmpty()) {
            printer.setPrinterName(from.printerName());
            chosenName() = from.printerName();
        }
    }
    printer.setPageLayout(from.pageLayout());
}

Destination ChosenDestination()
{
    const QPrinter& printer = SharedPrinter();
    Destination d;
    d.layout = printer.pageLayout();
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        d.file = printer.outputFileName();
    else
        d.printer = ChosenPrinterName();
    return d;
}

void PreparePrinter(QPrinter& printer)
{
    const QPrinter& choice = SharedPrinter();
    const QString name = ChosenPrinterName();
    if (choice.outputFormat() == QPrinter::PdfFormat && !choice.outputFileName().isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(choice.outputFileName());
    } else if (!name.isEmpty() && !QPrinterInfo::printerInfo(name).isNull()) {
        printer.setPrinterName(name);
    }
    printer.setPageLayout(choice.pageLayout());
}

Destination DestinationOf(const QPrinter& printer)
{
    Destination d;
    d.layout = printer.pageLayout();
    d.copies = qMax(1, printer.copyCount());
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        d.file = printer.outputFileName(); // empty: nothing was chosen, the job refuses
        d.replace = true;
    } else
        d.printer = printer.printerName();
    if (d.file.isEmpty() && d.printer.isEmpty() && printer.outputFormat() != QPrinter::PdfFormat)
        d.printer = ChosenPrinterName();
    return d;
}

} // namespace qz::print
