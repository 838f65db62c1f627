#include "platform/print/sharedprinter.h"

#include "platform/print/spooler.h"

#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

#include <optional>

namespace qz::print {

namespace {

std::optional<PrintChoice>& choice()
{
    // Lives until the program ends, as the set-up's choice always did.
    static std::optional<PrintChoice> held;
    if (!held) {
        // A4 with the margins the system's default printer gives a page, as before any set-up.
        QPrinter printer(QPrinter::HighResolution);
        const QPrinterInfo system = QPrinterInfo::defaultPrinter();
        if (!system.isNull())
            printer.setPrinterName(system.printerName());
        printer.setPageSize(QPageSize(QPageSize::A4));
        held = PrintChoice{QString(), QString(), printer.pageLayout()};
    }
    return held;
}

} // namespace

const PrintChoice& CurrentChoice()
{
    return *choice();
}

void SetChoice(const PrintChoice& c)
{
    choice() = c;
}

QPageLayout ChosenLayout()
{
    return CurrentChoice().layout;
}

QStringList InstalledPrinters()
{
    return CurrentSpooler().printers();
}

bool UsePrinter(const QString& name)
{
    if (name.isEmpty() || !CurrentSpooler().printers().contains(name))
        return false;
    PrintChoice c = CurrentChoice();
    c.printer = name;
    c.file.clear();
    SetChoice(c);
    return true;
}

QString ChosenPrinterName()
{
    // Only a printer the spooler knows now: one chosen earlier may have been removed since.
    const QStringList known = CurrentSpooler().printers();
    const QString& chosen = CurrentChoice().printer;
    if (!chosen.isEmpty() && known.contains(chosen))
        return chosen;
    return known.isEmpty() ? QString() : known.first();
}

Destination ChosenDestination()
{
    const PrintChoice& c = CurrentChoice();
    Destination d;
    d.layout = c.layout;
    if (c.toFile())
        d.file = c.file;
    else
        d.printer = ChosenPrinterName();
    return d;
}

void PreparePrinter(QPrinter& printer)
{
    const PrintChoice& c = CurrentChoice();
    if (c.toFile()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(c.file);
    } else if (const QString name = ChosenPrinterName(); !name.isEmpty() && !QPrinterInfo::printerInfo(name).isNull()) {
        printer.setPrinterName(name);
    }
    printer.setPageLayout(c.layout);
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
