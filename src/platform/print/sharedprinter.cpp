#include "platform/print/sharedprinter.h"

#include <QPageSize>
#include <QPrinterInfo>

#include <memory>

namespace qz::print {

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
    QStringList names = QPrinterInfo::availablePrinterNames();
    const QString system = QPrinterInfo::defaultPrinterName();
    if (names.removeAll(system) > 0)
        names.prepend(system);
    return names;
}

bool UsePrinter(const QString& name)
{
    if (QPrinterInfo::printerInfo(name).isNull())
        return false;
    QPrinter& printer = SharedPrinter();
    const QPageLayout layout = printer.pageLayout();
    printer.setPrinterName(name);
    printer.setPageLayout(layout);
    return true;
}

} // namespace qz::print
