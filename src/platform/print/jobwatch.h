// Follows the jobs handed to a printer until they have printed, so that the clerk hears of a
// printer that holds them and the notice goes once it has printed them. A paused queue is told
// at the hand-over; a short moment after each hand-over the watch asks the spooler again, as
// the print system reports a printer it cannot reach only once it has tried: a job still
// waiting on a printer that reports it cannot print (switched off, out of reach, out of paper),
// or a drawer pulse the printer is still trying to deliver, is told as a paused queue is. When
// every job told of at a printer has printed (or was cancelled), its notice is taken away.
// The looks run on a timer of the event loop; a test runs the look that is due with lookNow()
// on its own clock instead of waiting.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class QTimer;

namespace qz::print {

// Told what the clerk should know of a printer that took a job it will not print yet (a paused
// queue, a printer that does not answer), and told again with an empty text once that printer
// has printed what it held: the notice then goes. Installed once by whoever shows the clerk
// messages; none installed: nobody is told.
using PrinterNotice = std::function<void(const QString& printer, const QString& text)>;
void SetPrinterNotice(PrinterNotice notice);
// Tells the installed notice, if any.
void TellPrinterNotice(const QString& printer, const QString& text);

class JobWatch
{
public:
    enum class Kind { Pages, Drawer };

    static JobWatch& instance();

    // Follows `job` at `printer` from its hand-over on; told: the clerk has heard of it already
    // (a paused queue is told at once).
    void follow(const QString& printer, int job, Kind kind, bool told);
    // Whether a drawer pulse handed to printer has not been printed yet (a second one is then not
    // sent: the drawer would open twice when the printer comes back).
    bool drawerWaiting(const QString& printer);
    // Runs the look that is due now, as the timer would; false when no job is followed.
    bool lookNow();
    // Forgets every job followed (a test between its cases).
    void clear();

    // The first look after a hand-over, and the later ones while a job told of still waits.
    static constexpr int MomentMs = 2000;
    static constexpr int AgainMs = 5000;

    // What the clerk is told of a job held at printer: a paused queue, or one that does not answer.
    static QString HeldText(const QString& printer, Kind kind, bool paused);

private:
    JobWatch() = default;
    void lookAgainIn(int ms);

    struct Followed {
        QString printer;
        int job = 0;
        Kind kind = Kind::Pages;
        bool told = false;
    };
    QList<Followed> m_jobs;
    QPointer<QTimer> m_timer;
};

} // namespace qz::print
