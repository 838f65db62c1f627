#include "platform/print/sharedprinter.h"

#include "platform/print/spooler.h"

#include "platform/print/printservice.h"

#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include <optional>

namespace qz::print {

namespace {

// The choice in force once made; lives until the program ends, as the set-up's choice always did.
std::optional<PrintChoice>& held()
{
    static std::optional<PrintChoice> choice;
    return choice;
}

const PrintChoice& choice()
{
    std::optional<PrintChoice>& made = held();
    if (!made) {
        if (CurrentSpooler().service() == ServiceState::Silent) {
            // Qt would ask the service for its default printer on this thread, unbounded: A4 as
            // a PDF has it stands in until the service answers and the printer's margins are known.
            static PrintChoice meanwhile;
            QPdfWriter pdf(QString{});
            pdf.setPageSize(QPageSize(QPageSize::A4));
            meanwhile = PrintChoice{QString(), QString(), pdf.pageLayout()};
            return meanwhile;
        }
        // A4 with the margins the system's default printer gives a page, as before any set-up.
        QPrinter printer(QPrinter::HighResolution);
        const QPrinterInfo system = QPrinterInfo::defaultPrinter();
        if (!system.isNull())
            printer.setPrinterName(system.printerName());
        printer.setPageSize(QPageSize(QPageSize::A4));
        made = PrintChoice{QString(), QString(), printer.pageLayout()};
    }
    return *made;
}

} // namespace

const PrintChoice& CurrentChoice()
{
    return choice();
}

void SetChoice(const PrintChoice& c)
{
    held() = c;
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
    case PrinterState::Silent:
        return QStringLiteral("打印机错误：") + SilentReason();
    case PrinterState::Missing:
        return PrinterGoneText(printer);
    default:
        break;
    }
    if (!TakesPages(spooler, printer))
        return RawQueueText(printer);
    return {};
}

std::unique_ptr<QPrinter> PreparePrinter(QString* refusal)
{
    refusal->clear();
    // Qt's printer and its dialogs ask the print service on this thread with no bound of ours.
    if (CurrentSpooler().service() == ServiceState::Silent) {
        *refusal = QStringLiteral("打印机错误：") + SilentReason();
        return nullptr;
    }
    const PrintChoice& c = CurrentChoice();
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (c.toFile()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(c.file);
    } else if (const QString name = ChosenPrinterName(); !name.isEmpty()) {
        // A printer that cannot print is not replaced by whatever the dialog would start on.
        *refusal = PrinterRefusal(name);
        if (refusal->isEmpty() && !QPrinterInfo::printerInfo(name).isNull())
            printer->setPrinterName(name);
    }
    printer->setPageLayout(c.layout);
    return printer;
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
