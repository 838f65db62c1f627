// Raw bytes to a printer through the spooler, untouched by any driver: how the till opens the
// cash drawer hung on the receipt printer. Each call is one job of its own.
#pragma once

#include "platform/ui/scriptstack.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qz::print {

// The drawer pulse the receipt printers understand (ESC p, pin 0, 60 on, 255 off).
inline const QByteArray CashDrawerPulse = QByteArray::fromHex("1b70003cff");

// The job name every raw job carries in the printer's queue.
QString RawJobTitle();

// Sends data as one raw job to the named printer (empty: the system's default). Empty on
// success; "打印机无效" when there is no such printer (nothing is sent); any later failure
// of the spooler (a print service that is not running included) as its reason in the clerk's
// words followed by ",打开端口出错。" (the port error alone where the spooler gives no reason
// worth telling). A paused printer takes the job: what is returned then tells the clerk it
// acts when the printer resumes; while an earlier job of this kind still waits at the printer
// nothing is sent and the clerk is told the same. A printer that does not answer is told a
// moment later through the printer notice (JobWatch).
QString SendRawJob(const QString& printer, const QByteArray& data);

// F4: the pulse (or other bytes) to the printer the program prints on, the chosen one even when
// it is gone ("打印机无效", nothing sent). Same results as SendRawJob.
QString OpenCashDrawer(const QByteArray& bytes = CashDrawerPulse);

// Takes the spooler's place in tests: while one lives, the printers are the names given, and
// each raw job is written to its folder as rawjob1.bin, rawjob2.bin, … Scripts nest; the
// innermost answers.
class RawPrintScript : public ui::ScriptStack<RawPrintScript>
{
public:
    RawPrintScript(const QString& folder, const QStringList& printers);

    static RawPrintScript* active() { return current(); }

    QStringList files() const { return m_files; }     // the jobs written, in order
    QStringList printers() const { return m_printers; }
    QStringList jobPrinters() const { return m_jobPrinters; } // the printer of each job
    QStringList jobTitles() const { return m_jobTitles; }

    // Used by SendRawJob.
    QString writeJob(const QString& printer, const QString& title, const QByteArray& data);

private:
    QString m_folder;
    QStringList m_printers;
    QStringList m_files;
    QStringList m_jobPrinters;
    QStringList m_jobTitles;
};

} // namespace qz::print
