#include "platform/print/sharedprinter.h"

#include "platform/print/printscript.h"
#include "platform/print/printservice.h"
#include "platform/print/spooler.h"

#include <QCoreApplication>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cups/cups.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace qz::print {

namespace {

// The choice in force once made (by the clerk, or as the default printer's page set-up once it
// is known); lives until the program ends, as the set-up's choice always did.
std::optional<PrintChoice>& held()
{
    static std::optional<PrintChoice> choice;
    return choice;
}

// A4 as a PDF has it: what stands for the default printer's page set-up until it is known.
const PrintChoice& standIn()
{
    static const PrintChoice meanwhile = [] {
        QPdfWriter pdf(QString{});
        pdf.setPageSize(QPageSize(QPageSize::A4));
        return PrintChoice{QString(), QString(), pdf.pageLayout()};
    }();
    return meanwhile;
}

const PrintChoice& choice()
{
    const std::optional<PrintChoice>& made = held();
    return made ? *made : standIn();
}

// The default printer's page set-up, worked out on a thread of its own and handed to the
// window's thread while the program still runs; a round begun afresh drops the one before.
struct PageSetupDelivery {
    std::mutex mutex;
    std::condition_variable ended;
    bool open = true;
    int round = 0;
    int working = 0; // threads still working it out
};

PageSetupDelivery& delivery()
{
    static PageSetupDelivery d;
    return d;
}

// A4 with the margins the system's default printer gives a page, as before any set-up. Qt asks
// the print service for them on this thread as long as it takes: never the window's.
void workOutPageSetup(const QByteArray& server, int port, int round)
{
    cupsSetServer(server.isEmpty() ? nullptr : server.constData());
    if (port > 0)
        ippSetPort(port);
    QPageLayout layout;
    {
        QPrinter printer(QPrinter::HighResolution);
        const QPrinterInfo system = QPrinterInfo::defaultPrinter();
        if (!system.isNull())
            printer.setPrinterName(system.printerName());
        printer.setPageSize(QPageSize(QPageSize::A4));
        layout = printer.pageLayout();
    }
    PageSetupDelivery& d = delivery();
    std::lock_guard lock(d.mutex);
    --d.working;
    d.ended.notify_all();
    if (!d.open || d.round != round || !QCoreApplication::instance())
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [layout, round] {
            {
                std::lock_guard lock(delivery().mutex);
                if (delivery().round != round)
                    return;
            }
            if (!held()) // the clerk's choice, made meanwhile, stands
                held() = PrintChoice{QString(), QString(), layout};
        },
        Qt::QueuedConnection);
}

} // namespace

void PreparePrinting(bool afresh)
{
    static bool prepared = false;
    if (afresh) {
        held().reset();
        PrintService::instance().forgetPrinters();
        prepared = false;
    }
    if (prepared || !QCoreApplication::instance() || SpoolerScript::active() || PrintScript::active())
        return;
    prepared = true;
    PrintService::instance().refreshPrinters();
    int round = 0;
    {
        PageSetupDelivery& d = delivery();
        std::lock_guard lock(d.mutex);
        round = ++d.round;
        ++d.working;
        static const bool closes = [] {
            // Nothing is handed to an application on its way out; a thread still at work is
            // given a moment to end (it ends at once where the service is not there), and is
            // otherwise left to the process's end.
            qAddPostRoutine([] {
                std::unique_lock lock(delivery().mutex);
                delivery().open = false;
                delivery().ended.wait_for(lock, std::chrono::seconds(2), [] { return delivery().working == 0; });
            });
            return true;
        }();
        Q_UNUSED(closes);
    }
    // Left to run as long as the service takes: a service that never answers keeps it at
    // libcups' own waits, which end with the program.
    std::thread(workOutPageSetup, QByteArray(cupsServer()), ippPort(), round).detach();
}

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

PrinterList InstalledPrinters()
{
    if (SpoolerScript* script = SpoolerScript::active())
        return script->listed();
    return PrintService::instance().printers();
}

ServiceState KnownServiceState()
{
    if (SpoolerScript* script = SpoolerScript::active())
        return script->service();
    if (PrintService::instance().silent())
        return ServiceState::Silent;
    return InstalledPrinters().known == PrinterList::Known::ServiceDown ? ServiceState::Down : ServiceState::Running;
}

void RefreshPrinters(QObject* context, std::function<void()> done)
{
    if (SpoolerScript::active()) {
        if (done)
            done();
        return;
    }
    PrintService::instance().refreshPrinters(context, std::move(done));
}

bool UsePrinter(const QString& name)
{
    if (name.isEmpty())
        return false;
    PrinterList known = InstalledPrinters();
    if (!known.names.contains(name) && !SpoolerScript::active()) {
        // Installed since the list was kept, perhaps: asked now, as far as the press allows.
        PrintService::Press press;
        known = PrintService::instance().askPrinters();
    }
    // Not answered, the name stands: a print to a printer that is gone is refused and said so.
    if (!known.names.contains(name) && known.known != PrinterList::Known::NotYet)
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
    return InstalledPrinters().names.value(0);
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
    return PrinterRefusal(CurrentSpooler(), printer);
}

QString PrinterRefusal(Spooler& spooler, const QString& printer)
{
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
    PrintService::Press press;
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
