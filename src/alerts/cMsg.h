// The one call every window uses for a short message: a self-closing toast with a sound at
// the bottom right of the screen. Questions that need an answer are message boxes instead.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace qz::alerts {

enum : int {
    AlertSoundStop = 101,    // refusals and blocking errors
    AlertSoundWarning = 102, // warnings and ordinary errors
    AlertSoundNotice = 103,  // notices and confirmations
};

class cMsg {
public:
    // The shared instance, made on first use.
    static cMsg& instance();

    // Shows MessageText for Duration milliseconds (0: until closed, with an OK button) with
    // the sound 101, 102 or 103. Returns at once with "" (or, while a modal window is open,
    // once the toast is closed); returns an error's description when the toast could not be
    // made. The same text as the last accepted one is dropped until a toast slides away.
    // FormX is kept on the toast as its host and has no other effect.
    QString DisplayAlert(QObject* FormX, const QString& MessageText, int Duration, int Sound);

    // The main window owns the toasts shown while a modal window is open. Set by the main
    // window when it is built; until then such a toast has no owner.
    static void setMainWindow(QWidget* window);
    static QWidget* mainWindow();

private:
    cMsg() = default;
    static QPointer<QWidget> s_mainWindow;
};

// Shorthand for cMsg::instance().DisplayAlert(...).
inline QString DisplayAlert(QObject* FormX, const QString& MessageText, int Duration, int Sound)
{
    return cMsg::instance().DisplayAlert(FormX, MessageText, Duration, Sound);
}

} // namespace qz::alerts
