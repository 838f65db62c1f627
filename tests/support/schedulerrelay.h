// A slow print service made of a test's own scheduler: a relay on a thread of its own between
// the program and the scheduler's socket, which passes every request on at once and holds each
// answer back a set time (a print server across a slow network, a busy old computer), or, for
// the requests the test names, until the test lets them go. The program, its print service's
// thread and the programs the test starts (lpadmin …) ask through it once use() is called:
//
//     PrivateScheduler scheduler; scheduler.start();
//     SchedulerRelay relay(scheduler.socket());
//     relay.use();                          // CUPS_SERVER is the relay's socket now
//     relay.setDelay(500);                  // every answer half a second late
//     relay.hold(IPP_OP_SEND_DOCUMENT);     // or: the answer to a document stays until …
//     …                                     // … the test sees relay.held() == 1, and then
//     relay.letGo();                        // it goes, and nothing is held any more
//     scheduler.use();                      // the scheduler asked directly again
//
// Requests always go through untouched and at once; only what the scheduler sends back waits,
// in the order it came, each piece for the delay in force when it came. What is held is the
// whole answer to a request of the named operation (an interim "100 Continue" sent before the
// request's body is not): the scheduler has done the work, the program has not heard of it.
// Dropping the relay closes every connection through it, as a scheduler that went away.
#pragma once

#include <QString>

#include <memory>

namespace qz::test {

class SchedulerRelay
{
public:
    // Relays to the scheduler listening on the local socket `scheduler`.
    explicit SchedulerRelay(const QString& scheduler);
    ~SchedulerRelay();
    SchedulerRelay(const SchedulerRelay&) = delete;
    SchedulerRelay& operator=(const SchedulerRelay&) = delete;

    // Whether its own socket listens (false: why is in the test's log).
    bool listening() const;
    // Its own socket: what CUPS_SERVER names for the program to ask through it.
    QString socket() const;
    // This process (the print service's thread takes the server the window's thread names) and
    // the programs it starts ask the scheduler through the relay.
    void use() const;

    // Every answer, or piece of one, that comes from the scheduler from now on reaches the
    // program `ms` after it came (0: at once), never before one that came earlier.
    void setDelay(int ms);
    // A slow line: what the scheduler sends from now on reaches the program in pieces of at most
    // `bytes`, each `gapMs` after the one before it (0 bytes: as the scheduler sent it).
    void setPieces(int bytes, int gapMs);
    // The answers to the requests of `operation` (an IPP operation, e.g. IPP_OP_SEND_DOCUMENT)
    // asked from now on, or with 0 every answer from now on, are held until letGo().
    void hold(int operation = 0);
    // What is held goes, in order (each piece no sooner than its delay), and nothing is held
    // any more until hold() is called again.
    void letGo();
    // Requests whose answers are held now: asked since hold(), not let go.
    int held() const;
    // Requests of `operation` that went through the relay (0: every request).
    int asked(int operation = 0) const;

    struct State;

private:
    std::unique_ptr<State> d;
};

} // namespace qz::test
