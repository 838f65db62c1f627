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
    // The chosen one even when it is gone: a job for it is refused, and the clerk told, rather
    // than sent to whatever printer the spooler happens to list first.
    const QString& chosen = CurrentChoice().printer;
    if (!chosen.isEmpty())
        return chosen;
    return CurrentSpooler().printers().value(0);
}

QString PrinterGoneText(const QString& name)
{
    return QStringLiteral("打印机“%1”已不存在，没有打印。请在【系统】→打印设置中另选打印机。").arg(name);
}

QString RawQueueText(const QString& name)
{
    return QStringLiteral("打印机“%1”只接受原始数据（如开钱箱的指令），不能打印单据、列表和报表，没有打印。请在【系统】→打印设置中另选打印机。")
        .arg(name);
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

QString PrinterRefusal(const QString& printer)
{
    Spooler& spooler = CurrentSpooler();
    switch (spooler.printerState(printer)) {
    case PrinterState::ServiceDown:
        return QStringLiteral("打印机错误：") + StateReason(PrinterState::ServiceDown);
    case PrinterState::Missing:
        return PrinterGoneText(printer);
    default:
        break;
    }
    if (!TakesPages(spooler, printer))
        return RawQueueText(printer);
    return {};
}

QString PreparePrinter(QPrinter& printer)
{
    const PrintChoice& c = CurrentChoice();
    QString refusal;
    if (c.toFile()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(c.file);
    } else if (const QString name = ChosenPrinterName(); !name.isEmpty()) {
        // A printer that cannot print is not replaced by whatever the dialog would start on.
        refusal = PrinterRefusal(name);
        if (refusal.isEmpty() && !QPrinterInfo::printerInfo(name).isNull())
            printer.setPrinterName(name);
    }
    printer.setPageLayout(c.layout);
    return refusal;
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
