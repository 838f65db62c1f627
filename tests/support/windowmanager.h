// What a test run under a window manager (tests/support/underwm.sh) reads from it and sends to
// its X server: which window it gave the keyboard, the stacking of the windows, and keys and
// clicks as the clerk's hands make them (xprop, xdotool).
#pragma once

#include <QApplication>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

namespace qz::test {

// The window ids a property of the root window lists (_NET_CLIENT_LIST_STACKING: bottom first).
inline QList<WId> rootWindows(const char* property)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QString::fromLatin1(property)});
    if (!xprop.waitForFinished(30000))
        return {};
    QList<WId> ids;
    static const QRegularExpression hex(QStringLiteral("0x[0-9a-fA-F]+"));
    for (const auto& m : hex.globalMatch(QString::fromLatin1(xprop.readAllStandardOutput())))
        ids << WId(m.captured().toULongLong(nullptr, 16));
    return ids;
}

// The window the window manager has given the keyboard, 0 for none.
inline WId activeWindowId()
{
    return rootWindows("_NET_ACTIVE_WINDOW").value(0);
}

// The window has the keyboard, as the window manager and the program both see it.
inline bool hasKeyboard(const QWidget* w)
{
    return QApplication::activeWindow() == w && activeWindowId() == w->winId();
}

inline bool xdotool(const QStringList& args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

// A real click of the first mouse button at a point of the screen.
inline bool click(const QPoint& at)
{
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                    QStringLiteral("1")});
}

// Alt+letter as the clerk types it: Alt's own press and release around the letter's.
inline bool altKey(const QString& letter)
{
    return xdotool({QStringLiteral("keydown"), QStringLiteral("Alt_L"), QStringLiteral("key"), letter, QStringLiteral("keyup"),
                    QStringLiteral("Alt_L")});
}

} // namespace qz::test
