/*
 * Sits between a CUPS client and the scheduler on a unix socket in a temporary directory, passing
 * bytes both ways so that answers can be delayed, cut into pieces or withheld. One thread polls
 * the listener, a wake pipe and both ends of each connection; bytes from the program go through a
 * RequestReader, which names the operation asked, and then on to the scheduler. What the scheduler
 * answers is queued as pieces with a due time and a held flag. The public methods change settings
 * or read counts in the shared State under its mutex, and a byte in the wake pipe makes the thread
 * look again.
 */
#include "support/schedulerrelay.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QTemporaryDir>
#include <QtDebug>

#include <cups/cups.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <list>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace qz::test {

namespace {

// The steady clock, so that a change of the system time can neither release a piece early nor
// stall it.
qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Finds where each HTTP request the program sends begins and which IPP operation it asks (the
// operation is the body's bytes 2 and 3), whether the body comes with a length or in chunks.
class RequestReader
{
public:
    // Reads the next bytes of the stream; `asked` is called once per request with its
    // operation (0 for a request without a body).
    template <class F>
    void read(const char* data, qsizetype size, F asked)
    {
        qsizetype i = 0;
        while (i < size) {
            switch (m_part) {
            case Part::Head: {
                // Up to the empty line that ends the head.
                const qsizetype before = m_line.size();
                // All that is left is appended, even bytes past the head; the search starts three
                // bytes back because the empty line may be split between reads. With 100 bytes
                // kept, the last three "\r\n\r", and "\n" arriving, end is 97 and i moves on by 97
                // + 4 - 100 = 1, so body bytes behind the head are read again as body.
                m_line.append(data + i, size - i);
                const qsizetype end = m_line.indexOf("\r\n\r\n", std::max<qsizetype>(0, before - 3));
                if (end < 0) {
                    i = size;
                    break;
                }
                i += end + 4 - before;
                head(m_line.left(end));
                m_line.clear();
                m_body.clear();
                m_told = false;
                // Chunked is asked first, so it wins over a content length; m_left is then set by
                // each chunk size line.
                if (m_chunked) {
                    m_part = Part::ChunkSize;
                } else if (m_left > 0) {
                    m_part = Part::Body;
                } else {
                    asked(0);
                    m_part = Part::Head;
                }
                break;
            }
            case Part::Body:
            case Part::ChunkData: {
                // A body may span many reads and a read may hold several requests, so no more is
                // taken than the body or chunk still has.
                const qsizetype take = qsizetype(std::min<qint64>(m_left, size - i));
                body(data + i, take, asked);
                i += take;
                m_left -= take;
                if (m_left > 0)
                    break;
                if (m_part == Part::ChunkData) {
                    m_part = Part::ChunkEnd;
                    m_left = 2; // its CR LF
                } else {
                    done(asked);
                }
                break;
            }
            case Part::ChunkEnd: {
                const qsizetype take = qsizetype(std::min<qint64>(m_left, size - i));
                i += take;
                m_left -= take;
                if (m_left == 0)
                    m_part = Part::ChunkSize;
                break;
            }
            case Part::ChunkSize:
            case Part::Trailer: {
                // A line cut off by the end of the read stays in m_line and is completed by the
                // next one.
                const char* nl = static_cast<const char*>(memchr(data + i, '\n', size_t(size - i)));
                const qsizetype upTo = nl ? qsizetype(nl - data) + 1 : size;
                m_line.append(data + i, upTo - i);
                i = upTo;
                if (!nl)
                    break;
                const QByteArray line = m_line.trimmed();
                m_line.clear();
                if (m_part == Part::Trailer) {
                    if (line.isEmpty())
                        done(asked);
                    break;
                }
                bool ok = false;
                // The size is hexadecimal and may be followed by extensions after a semicolon:
                // "1a;x" gives 26. Zero, or a line that is no number, ends the chunks.
                m_left = line.split(';').first().trimmed().toLongLong(&ok, 16);
                if (!ok || m_left <= 0)
                    m_part = Part::Trailer; // the last chunk: what follows is the trailer
                else
                    m_part = Part::ChunkData;
                break;
            }
            }
        }
    }

private:
    enum class Part { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailer };

    void head(const QByteArray& text)
    {
        m_chunked = false;
        m_left = 0;
        const QList<QByteArray> lines = text.split('\n');
        // Starts at 1 to pass over the request line, which is no header field.
        for (qsizetype k = 1; k < lines.size(); ++k) {
            const qsizetype colon = lines.at(k).indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = lines.at(k).left(colon).trimmed().toLower();
            const QByteArray value = lines.at(k).mid(colon + 1).trimmed().toLower();
            if (name == "content-length")
                m_left = value.toLongLong();
            else if (name == "transfer-encoding" && value.contains("chunked"))
                m_chunked = true;
        }
    }

    template <class F>
    void body(const char* data, qsizetype size, F& asked)
    {
        if (m_told)
            return;
        // Keeps at most the first four bytes, which may come one by one or from several chunks.
        // The operation is told as soon as the fourth is there, not at the end of the body: 0x00
        // and 0x0B at places 2 and 3 give 11.
        m_body.append(data, std::min<qsizetype>(size, 4 - m_body.size()));
        if (m_body.size() < 4)
            return;
        m_told = true;
        asked((uchar(m_body.at(2)) << 8) | uchar(m_body.at(3)));
    }

    template <class F>
    void done(F& asked)
    {
        // A body that ended before its fourth byte still counts as a request, with operation 0, so
        // asked is called exactly once for each.
        if (!m_told)
            asked(0);
        m_part = Part::Head;
    }

    Part m_part = Part::Head;
    QByteArray m_line;
    QByteArray m_body;
    qint64 m_left = 0;
    bool m_chunked = false;
    bool m_told = false;
};

// One connection of the program's, and the relay's own to the scheduler for it.
struct Connection {
    int program = -1;
    int scheduler = -1;
    QByteArray toScheduler; // not written yet
    struct Piece {
        QByteArray bytes;
        qint64 due = 0;
        bool held = false;
    };
    // Sent strictly from the front: a held or not yet due piece keeps back all those behind it, so
    // the order of the bytes never changes.
    std::deque<Piece> toProgram;
    qint64 lastDue = 0;
    bool holding = false;       // the answer coming now is to a request held
    bool schedulerEnded = false;
    RequestReader requests;

    // True when the front piece may go now; run() asks it to choose what to poll for, serve() to
    // go on sending.
    bool deliverable(qint64 now) const
    {
        return !toProgram.empty() && !toProgram.front().held && toProgram.front().due <= now;
    }
};

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

// What the relay's thread shares with the public methods. The fields above the mutex are set by
// the constructor before the thread starts and stay as they are while it runs, so they are read
// without locking.
struct SchedulerRelay::State {
    QTemporaryDir dir;
    QString path;
    QByteArray scheduler;
    int listener = -1;
    int wake[2] = {-1, -1};
    std::thread thread;

    mutable std::mutex mutex; // all below
    bool quit = false;
    int delayMs = 0;
    int pieceBytes = 0; // 0: as the scheduler sent them
    int gapMs = 0;
    int holdOperation = -1; // -1: none; 0: every answer
    int heldRequests = 0;
    QHash<int, int> asked; // requests by operation
    int askedAll = 0;
    std::list<Connection> connections;

    void poke() const
    {
        // The pipe does not block: when it is full the write fails with EAGAIN and the loop ends,
        // which loses nothing, since the bytes already in it wake the poll.
        const char c = 0;
        while (::write(wake[1], &c, 1) < 0 && errno == EINTR) {
        }
    }

    // With operation 0 held every request matches; otherwise only the one named, so a request
    // without an operation is not held.
    bool holds(int operation) const
    {
        return holdOperation == 0 || (holdOperation > 0 && holdOperation == operation);
    }

    void accept()
    {
        const int program = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (program < 0)
            return;
        const int to = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, scheduler.constData(), sizeof(address.sun_path));
        if (to < 0 || ::connect(to, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            // No scheduler behind: the program finds its connection closed, as with none.
            if (to >= 0)
                ::close(to);
            ::close(program);
            return;
        }
        ::fcntl(to, F_SETFL, ::fcntl(to, F_GETFL) | O_NONBLOCK);
        // The connection to the scheduler was made while its socket still blocked, so its outcome
        // was known at once; from here on both ends are non-blocking, as one thread serves them
        // all.
        Connection c;
        c.program = program;
        c.scheduler = to;
        connections.push_back(std::move(c));
    }

    // False once the connection is over.
    bool serve(Connection& c, short programEvents, short schedulerEvents, qint64 now)
    {
        char buffer[65536];
        // A hang-up or error is looked into by reading too: the read gives bytes still waiting, or
        // tells that the other side is gone.
        if (programEvents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::read(c.program, buffer, sizeof(buffer));
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
                return false; // the program hung up: nothing more goes either way
            if (n > 0) {
                c.toScheduler.append(buffer, n);
                // Parsed before anything is sent on below, so holding is already set when the
                // scheduler's answer to this request can first arrive. It stays set until the next
                // request on the connection or letGo().
                c.requests.read(buffer, n, [&](int operation) {
                    ++asked[operation];
                    ++askedAll;
                    c.holding = holds(operation);
                    if (c.holding)
                        ++heldRequests;
                });
            }
        }
        if (!c.toScheduler.isEmpty() && (schedulerEvents & POLLOUT)) {
            const ssize_t n = ::send(c.scheduler, c.toScheduler.constData(), size_t(c.toScheduler.size()), MSG_NOSIGNAL);
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                c.schedulerEnded = true;
            else if (n > 0)
                c.toScheduler.remove(0, n);
        }
        if (!c.schedulerEnded && (schedulerEvents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t n = ::read(c.scheduler, buffer, sizeof(buffer));
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                c.schedulerEnded = true;
            } else if (n > 0) {
                // Without a piece size one read makes one piece. With 1000 and a read of 2500
                // bytes the pieces are 1000, 1000 and 500.
                const qsizetype step = pieceBytes > 0 ? pieceBytes : n;
                for (qsizetype at = 0; at < n; at += step) {
                    // Each piece is due a gap after the one before it, but no sooner than the
                    // delay from now, so due times never run backwards for unchanged settings. At
                    // now 1000 with delay 100 and gap 20, the first three pieces of a fresh
                    // connection are due at 1100, 1120 and 1140.
                    c.lastDue = std::max(c.lastDue + gapMs, now + delayMs);
                    c.toProgram.push_back({QByteArray(buffer + at, std::min<qsizetype>(step, n - at)), c.lastDue,
                                           holdOperation == 0 || c.holding});
                }
            }
        }
        while (c.deliverable(now)) {
            Connection::Piece& piece = c.toProgram.front();
            const ssize_t n = ::send(c.program, piece.bytes.constData(), size_t(piece.bytes.size()), MSG_NOSIGNAL);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                break;
            if (n < 0)
                return false;
            // A send may take only part of a piece; the rest stays at the front with its due time
            // past, so it goes first when the socket takes bytes again.
            piece.bytes.remove(0, n);
            if (!piece.bytes.isEmpty())
                break; // the rest when the program reads on
            c.toProgram.pop_front();
        }
        // Held pieces keep the connection open after the scheduler has closed its end, until
        // letGo() lets them out or the program hangs up.
        return !(c.schedulerEnded && c.toProgram.empty());
    }

    void run()
    {
        // The mutex is held except during poll(), so setters get in while the thread waits. They
        // never add or remove connections, which keeps the list in step with fds across the wait.
        std::unique_lock lock(mutex);
        while (!quit) {
            const qint64 now = nowMs();
            std::vector<pollfd> fds{{wake[0], POLLIN, 0}, {listener, POLLIN, 0}};
            int timeout = -1;
            for (const Connection& c : connections) {
                // POLLOUT is asked for only when there is something to send; a socket is nearly
                // always writable, and poll() would otherwise return at once, again and again.
                fds.push_back({c.program, short(POLLIN | (c.deliverable(now) ? POLLOUT : 0)), 0});
                fds.push_back({c.scheduler, short((c.schedulerEnded ? 0 : POLLIN) | (c.toScheduler.isEmpty() ? 0 : POLLOUT)), 0});
                // The wait ends at the nearest due time: a piece due at 1100 gives 60 ms at 1040.
                // Held pieces set no timeout, as only letGo() frees them, and it wakes the thread.
                if (!c.toProgram.empty() && !c.toProgram.front().held && c.toProgram.front().due > now) {
                    const int wait = int(c.toProgram.front().due - now);
                    timeout = timeout < 0 ? wait : std::min(timeout, wait);
                }
            }
            lock.unlock();
            const int ready = ::poll(fds.data(), fds.size(), timeout);
            lock.lock();
            if (ready < 0 && errno != EINTR) {
                qWarning() << "the scheduler relay stops:" << strerror(errno);
                break;
            }
            if (fds[0].revents & POLLIN) {
                char drained[64];
                while (::read(wake[0], drained, sizeof(drained)) > 0) {
                }
            }
            if (fds[1].revents & POLLIN)
                accept();
            // The connections polled are the first ones of the list: one accepted now comes after.
            const qint64 then = nowMs();
            // Two entries per connection follow the wake pipe and the listener: the first
            // connection has 2 and 3, the second 4 and 5. k moves on after an erased connection
            // too, so the next one meets its own events. All are served even after a mere timeout,
            // since that is how pieces fallen due get sent.
            std::size_t k = 2;
            for (auto c = connections.begin(); c != connections.end() && k + 1 < fds.size(); k += 2) {
                if (serve(*c, fds[k].revents, fds[k + 1].revents, then)) {
                    ++c;
                    continue;
                }
                closeFd(c->program);
                closeFd(c->scheduler);
                c = connections.erase(c);
            }
        }
    }
};

// Starts the thread last, once the socket listens and the pipe exists. On any failure it warns and
// returns without a thread, which is what listening() reports.
SchedulerRelay::SchedulerRelay(const QString& scheduler)
    : d(std::make_unique<State>())
{
    d->scheduler = QFile::encodeName(scheduler);
    d->path = d->dir.filePath(QStringLiteral("relay.sock"));
    const QByteArray path = QFile::encodeName(d->path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for its closing zero in sun_path, which on Linux has 108 bytes: 107
    // fit, 108 do not.
    if (!d->dir.isValid() || path.size() >= qsizetype(sizeof(address.sun_path))) {
        qWarning() << "the scheduler relay has no socket path:" << d->path;
        return;
    }
    qstrncpy(address.sun_path, path.constData(), sizeof(address.sun_path));
    d->listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (d->listener < 0 || ::bind(d->listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
        || ::listen(d->listener, 64) != 0 || ::pipe2(d->wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        qWarning() << "the scheduler relay does not listen:" << strerror(errno);
        closeFd(d->listener);
        return;
    }
    d->thread = std::thread([state = d.get()] { state->run(); });
}

// The thread works on State through a plain pointer, so it must be stopped and joined before
// anything is closed or freed. After the join no one else touches the connections, and no lock is
// needed.
SchedulerRelay::~SchedulerRelay()
{
    if (d->thread.joinable()) {
        {
            std::lock_guard lock(d->mutex);
            d->quit = true;
        }
        d->poke();
        d->thread.join();
    }
    for (Connection& c : d->connections) {
        closeFd(c.program);
        closeFd(c.scheduler);
    }
    closeFd(d->listener);
    closeFd(d->wake[0]);
    closeFd(d->wake[1]);
}

bool SchedulerRelay::listening() const
{
    return d->thread.joinable();
}

QString SchedulerRelay::socket() const
{
    return d->path;
}

// Both ways are needed: the environment variable reaches child processes and threads that set CUPS
// up later, while cupsSetServer changes the calling thread, where libcups may already have picked
// a server.
void SchedulerRelay::use() const
{
    const QByteArray path = QFile::encodeName(d->path);
    qputenv("CUPS_SERVER", path);
    cupsSetServer(path.constData());
}

// Applies to answers read from now on; pieces already queued keep their due times, so the thread
// need not be woken.
void SchedulerRelay::setDelay(int ms)
{
    std::lock_guard lock(d->mutex);
    d->delayMs = std::max(0, ms);
}

void SchedulerRelay::setPieces(int bytes, int gapMs)
{
    std::lock_guard lock(d->mutex);
    d->pieceBytes = std::max(0, bytes);
    d->gapMs = std::max(0, gapMs);
    d->poke();
}

// 0, or anything below it, holds every answer. The held flag is set when a piece is read from the
// scheduler, so pieces queued earlier still go out.
void SchedulerRelay::hold(int operation)
{
    std::lock_guard lock(d->mutex);
    d->holdOperation = std::max(0, operation);
}

void SchedulerRelay::letGo()
{
    {
        std::lock_guard lock(d->mutex);
        d->holdOperation = -1;
        d->heldRequests = 0;
        // Clearing holding as well lets the rest of an answer still under way pass. Freed pieces
        // keep their due times, so a delay not yet over is still waited out.
        for (Connection& c : d->connections) {
            c.holding = false;
            for (Connection::Piece& piece : c.toProgram)
                piece.held = false;
        }
    }
    d->poke();
}

// Counts requests, not answers, and from the moment the operation is read: it can rise before the
// scheduler has answered. letGo() sets it back to 0.
int SchedulerRelay::held() const
{
    std::lock_guard lock(d->mutex);
    return d->heldRequests;
}

int SchedulerRelay::asked(int operation) const
{
    std::lock_guard lock(d->mutex);
    // 0 gives the total, which includes requests without an operation; an operation never asked
    // gives 0.
    return operation == 0 ? d->askedAll : d->asked.value(operation);
}

} // namespace qz::test
