// The printer set-up's choice (打印设置): which printer, or which PDF file, and the paper and
// orientation. Nothing is ever printed on it and no dialog that prints is handed it: every job
// and every preview makes a printer of its own from it (ChosenDestination), so what one print
// chooses or how one fails never sticks to the next. A4 until the set-up says otherwise.
#pragma once

#include <QPageLayout>
#include <QPrinter>
#include <QString>
#include <QStringList>

namespace qz::print {

// The choice as a QPrinter (name, output file, paper); made on first use (needs the application).
QPrinter& SharedPrinter();

// The printers the spooler knows, by name, the system's default first.
QStringList InstalledPrinters();
// Makes the named printer the chosen one (keeping the paper and any file choice off); false,
// with nothing changed, when the spooler knows no printer of that name.
bool UsePrinter(const QString& name);
// The printer jobs go to when they do not go to a file: the chosen one while the spooler still
// knows it, else the spooler's default; empty when no printer is installed.
QString ChosenPrinterName();
// Takes over what a printer dialog set on `printer` (a file or a printer, paper, orientation).
void ChooseFrom(const QPrinter& printer);

// Where one print run goes and on what paper.
struct Destination {
    QString printer;    // the spooler's printer, when file is empty
    QString file;       // a PDF file that takes every page of the run
    QPageLayout layout; // paper, orientation, margins
    int copies = 1;
    // The file may be written over: the job's own dialog named it and asked before replacing
    // it (or the caller named a file of its own). Otherwise a file that is there already is
    // kept, and the run goes to the next free name beside it.
    bool replace = false;
    bool toFile() const { return !file.isEmpty(); }
};

// The set-up's choice as a destination.
Destination ChosenDestination();
// A printer of its own for a dialog, set up as the choice is (a file choice included).
void PreparePrinter(QPrinter& printer);
// What a printer dialog chose on a printer of its own (PreparePrinter), as a destination; a
// file named there may be replaced (the dialog asked before it let an existing file be chosen).
Destination DestinationOf(const QPrinter& printer);

} // namespace qz::print
