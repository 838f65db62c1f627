// A save that waits for another seat, for the tests that show it: another seat as a real second
// process (store_seat, built in tests/data: a test using it depends on that target) holding a
// read of the data file, or its write lock, until told to end it, and a script of what happens
// while this program waits, with waits that give up sooner than a person's would.
#pragma once

#include "platform/dao/waithook.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProcess>
#include <QWidget>

#include <chrono>
#include <functional>

namespace qz::test {

// A click on w, and a key to w, posted as a person's input that queued while the program read
// none (during a wait): delivered once the event loop runs again, unless dropped.
inline void postClick(QWidget* w)
{
    const QPointF at = w->rect().center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(w, new QMouseEvent(type, at, w->mapToGlobal(at), Qt::LeftButton,
                                                       type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                       Qt::NoModifier));
}
inline void postKey(QWidget* w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
{
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
        QCoreApplication::postEvent(w, new QKeyEvent(type, key, modifiers, text));
}

// After a save that waited: the event loop goes round as it does once the save's handler
// returns, delivering (or dropping) what queued meanwhile.
inline void afterTheWait()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Another seat as a real second process (store_seat) holding the data file until told to let go.
class OtherSeatHold {
public:
    // Ends the hold: the other seat's lock goes at once.
    void end()
    {
        m_seat.write("\n");
        m_seat.waitForBytesWritten(30000);
    }
    // Waits for the other seat to exit; true when its hold ended as it should.
    bool finished()
    {
        if (m_seat.state() != QProcess::NotRunning && !m_seat.waitForFinished(30000))
            return false;
        return m_seat.exitStatus() == QProcess::NormalExit && m_seat.exitCode() == 0;
    }
    ~OtherSeatHold()
    {
        if (m_seat.state() != QProcess::NotRunning) {
            end();
            if (!m_seat.waitForFinished(30000))
                m_seat.kill();
        }
    }

protected:
    // Starts the other seat in mode and returns once it says holding; false when it did not.
    bool start(const QString& path, const char* mode, const char* holding)
    {
        m_seat.start(QCoreApplication::applicationDirPath() + QStringLiteral("/store_seat"),
                     {path, QStringLiteral("0"), QStringLiteral("0"), QString::fromLatin1(mode)});
        if (!lineIs("ready"))
            return false;
        m_seat.write("go\n");
        return lineIs(holding);
    }

private:
    bool lineIs(const char* text)
    {
        while (!m_seat.canReadLine())
            if (!m_seat.waitForReadyRead(30000))
                return false;
        return m_seat.readLine().trimmed() == text;
    }
    QProcess m_seat;
};

// A read of the data file, held.
class LongRead : public OtherSeatHold {
public:
    bool start(const QString& path) { return OtherSeatHold::start(path, "read", "reading"); }
};

// The data file's write lock, held in a transaction the other seat rolls back at the end.
class LongWrite : public OtherSeatHold {
public:
    bool start(const QString& path) { return OtherSeatHold::start(path, "write", "writing"); }
};

// While it lives, a statement waiting for another seat gives up after `statement` (3218), a write
// run again after that after `whole`, and onRound runs at each round of a wait with the number
// of the wait it belongs to: 1 for the first, 2 once the first gave up and the write runs again.
// The hook installed before runs first, as it would in the program.
class WaitScript {
public:
    WaitScript(std::chrono::milliseconds statement, std::chrono::milliseconds whole,
               std::function<void(int wait)> onRound)
        : m_onRound(std::move(onRound))
    {
        m_limits = dao::SetWaitLimits({statement, whole});
        m_before = dao::SetWaitHook([this](std::chrono::milliseconds waited) {
            if (m_before)
                m_before(waited);
            if (m_waits == 0 || waited < m_last)
                ++m_waits;
            m_last = waited;
            if (m_onRound)
                m_onRound(m_waits);
        });
    }
    ~WaitScript()
    {
        dao::SetWaitHook(m_before);
        dao::SetWaitLimits(m_limits);
    }
    WaitScript(const WaitScript&) = delete;
    WaitScript& operator=(const WaitScript&) = delete;

    int waits() const { return m_waits; }

private:
    std::function<void(int)> m_onRound;
    dao::WaitHook m_before;
    dao::WaitLimits m_limits;
    int m_waits = 0;
    std::chrono::milliseconds m_last{0};
};

} // namespace qz::test
