// The one printer the whole program prints on: the printer set-up (打印设置) changes it, and
// every print run, preview and page layout starts from it. A4 until the set-up says otherwise.
#pragma once

#include <QPrinter>
#include <QStringList>

namespace qz::print {

// The printer the printer set-up chose; A4 by default. Made on first use (needs the application).
QPrinter& SharedPrinter();

// The printers installed on this computer, by name, the system's default first.
QStringList InstalledPrinters();
// Makes the named installed printer the shared one (keeping A4 and the layout); false, with
// nothing changed, when no printer of that name is installed.
bool UsePrinter(const QString& name);

} // namespace qz::print
