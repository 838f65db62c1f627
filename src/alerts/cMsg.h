// The one call every window uses for a short message: a self-closing toast with a sound at
// the bottom right of the screen. Questions that need an answer are message boxes instead.
#pragma once

#include "alerts/fPop.h"
#include "alerts/fPopTip.h"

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
    // The same toast for a notice that asks nothing: it never turns modal, so the keyboard
    // stays with the window the clerk works in, modal or not.
    QString DisplayNotice(QObject* FormX, const QString& MessageText, int Duration, int Sound);
    // DisplayNotice for a notice the program takes away itself when what it tells is over (a
    // printer that held a job has printed it): the toast shown, to close, or null when none
    // was shown (the same text still up, or the toast could not be made).
    QPointer<fPopTip> ShowNotice(QObject* FormX, const QString& MessageText, int Duration, int Sound);

    // The main window owns the toasts shown while a modal window is open. Set by the main
    // window when it is built; until then such a toast has no owner.
    static void setMainWindow(QWidget* window);
    static QWidget* mainWindow();

    // A speech balloon whose tail points at the mouse pointer (or at XinPixels, YinPixels on
    // the screen when both are given and PutAtCurrentMousePos is false). Style "Balloon" shows
    // up to three buttons (Button1: Caption1; Button2: Caption2 and Caption3; Button3: all),
    // an optional close glyph and closes itself after autoCloseTime seconds (0: never, at most
    // 32); the pressed button's caption goes to FormX's MsgBack(QString). Style "Input" shows
    // intBoxes input boxes with OK and Cancel; the typed texts joined by "," (or "Cancel") go
    // to FormX's InputBack(QString). A host without the member gets no answer. vbMod -1 shows
    // it modally over FormX and returns when it is gone; 0 shows it modeless; any other value
    // leaves it prepared and hidden. Returns the balloon while it lasts.
    QPointer<fPop> popUpBalloon(const QString& Message, const QString& title, int Icon, bool showClose,
                                int autoCloseTime, int fontSize, const QString& fontFace,
                                bool PutAtCurrentMousePos, int XinPixels, int YinPixels,
                                bool Button1, const QString& Caption1, bool Button2, const QString& Caption2,
                                bool Button3, const QString& Caption3, QObject* FormX, int vbMod,
                                int intBoxes, const QString& Style);

private:
    cMsg() = default;
    QString showTip(QObject* FormX, const QString& MessageText, int Duration, int Sound, bool notice,
                    QPointer<fPopTip>* shown = nullptr);
    static QPointer<QWidget> s_mainWindow;
};

// Shorthand for cMsg::instance().DisplayAlert(...).
inline QString DisplayAlert(QObject* FormX, const QString& MessageText, int Duration, int Sound)
{
    return cMsg::instance().DisplayAlert(FormX, MessageText, Duration, Sound);
}

} // namespace qz::alerts
