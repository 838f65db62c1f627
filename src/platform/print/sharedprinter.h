// The printer set-up's choice (打印设置): which printer, or which PDF file, and the paper and
// orientation. It is a plain value the program keeps itself, never a QPrinter: a QPrinter cannot
// be copied, forgets a file choice when a dialog or a print touches it, and takes on a printer's
// default paper when its printer is set. Every job and every preview makes a printer of its own
// from the choice (ChosenDestination, PreparePrinter), so what one print chooses or how one
// fails never sticks to the next. The system's default printer on A4 until the set-up says
// otherwise: A4 as a PDF has it until the default printer's own page set-up is known, which is
// worked out once after login on a thread of its own (PreparePrinting), as Qt asks the print
// service for it with no bound. The printers are those the service named last, kept, so that
// nothing here waits for the list.
#pragma once

#include "platform/print/spooler.h"

#include <QPageLayout>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QObject;
class QPrinter;

namespace qz::print {

struct PrintChoice {
    QString printer;    // a printer by name; empty: whichever the spooler has as its default
    QString file;       // a PDF file that takes every run; empty: a printer
    QPageLayout layout; // paper, orientation, margins
    bool toFile() const { return !file.isEmpty(); }
};

// The choice in force (made on first use: its margins are those of a printer's page).
const PrintChoice& CurrentChoice();
// Puts `choice` in force as it is.
void SetChoice(const PrintChoice& choice);
// The chosen paper, orientation and margins.
QPageLayout ChosenLayout();

// Once the clerk is signed on: the printers are asked for, and the default printer's page
// set-up worked out, both off the window's thread. afresh: as at the program's start, whatever
// was known or chosen before is forgotten first (a test that stands for a program just started).
void PreparePrinting(bool afresh = false);

// The printers the spooler named last, by name, the system's default first; or that it has not
// answered yet, or is not running. Never waits: a fresh list is asked for off the window's
// thread.
PrinterList InstalledPrinters();
// How the print service stands as far as is known without asking it: not answering now (a
// request has gone unanswered for its bound), not running as it answered last, or running.
ServiceState KnownServiceState();
// Asks for a fresh list off the window's thread; `done` is told on the window's thread once it
// is known (a test's stand-in for the spooler answers at once).
void RefreshPrinters(QObject* context, std::function<void()> done);
// Makes the named printer the chosen one (keeping the paper; a file choice ends); false, with
// nothing changed, when the spooler answered and knows no printer of that name (a name not among
// the printers kept is asked about within the press).
bool UsePrinter(const QString& name);
// The printer jobs go to when they do not go to a file: the chosen one, whether or not the
// spooler still knows it (a job for a chosen printer that is gone is refused with
// PrinterGoneText, never sent to another printer); where none was ever chosen, the system's
// default as the spooler named it last; empty when there is none, or the spooler has not
// named its printers yet (InstalledPrinters tells which).
QString ChosenPrinterName();
// What the clerk is told of a chosen printer that is gone, with where to choose another.
QString PrinterGoneText(const QString& name);
// What the clerk is told of a raw queue (it prints raw bytes only, such as the drawer pulse)
// that a slip, list or sheet was to go to.
QString RawQueueText(const QString& name);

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
// Why a slip, list or sheet for `printer` is refused before anything is drawn, in the clerk's
// words: the print service does not run, the printer is gone, or it is a raw queue; empty when
// it prints pages. Asked of CurrentSpooler(), or of `spooler` (the print service's thread asks
// its own, unbounded).
QString PrinterRefusal(const QString& printer);
QString PrinterRefusal(Spooler& spooler, const QString& printer);
// A printer of its own for a dialog, set up as the choice is (a file choice included); none where
// the print service does not answer (Qt's printer and dialogs would wait for it on the window's
// thread), with why in refusal. refusal also says why the chosen printer cannot print
// (PrinterRefusal), with no printer named then: the caller refuses rather than opening a dialog
// on another printer.
std::unique_ptr<QPrinter> PreparePrinter(QString* refusal);
// What a printer dialog chose on a printer of its own (PreparePrinter), as a destination; a
// file named there may be replaced (the dialog asked before it let an existing file be chosen).
Destination DestinationOf(const QPrinter& printer);

} // namespace qz::print
