/*
 * Puts up the program's short messages and balloons. The toast calls all go through showTip, which
 * makes a toast, displays it and turns a std::exception into the returned text; they differ in
 * whether the toast may turn modal and whether it is handed back. popUpBalloon packs its arguments
 * into a request and has the balloon lay itself out before it is shown.
 */
#include "alerts/cMsg.h"

#include "alerts/fPop.h"
#include "alerts/fPopTip.h"

#include <exception>

namespace qz::alerts {

// Turns null by itself when the window is destroyed, so mainWindow() does not hand out a dangling
// pointer.
QPointer<QWidget> cMsg::s_mainWindow;

cMsg& cMsg::instance()
{
    static cMsg shared;
    return shared;
}

void cMsg::setMainWindow(QWidget* window)
{
    s_mainWindow = window;
}

QWidget* cMsg::mainWindow()
{
    return s_mainWindow;
}

QString cMsg::DisplayAlert(QObject* FormX, const QString& MessageText, int Duration, int Sound)
{
    return showTip(FormX, MessageText, Duration, Sound, false);
}

QString cMsg::DisplayNotice(QObject* FormX, const QString& MessageText, int Duration, int Sound)
{
    return showTip(FormX, MessageText, Duration, Sound, true);
}

QPointer<fPopTip> cMsg::ShowNotice(QObject* FormX, const QString& MessageText, int Duration, int Sound)
{
    QPointer<fPopTip> shown;
    showTip(FormX, MessageText, Duration, Sound, true, &shown);
    return shown;
}

QString cMsg::showTip(QObject* FormX, const QString& MessageText, int Duration, int Sound, bool notice,
                      QPointer<fPopTip>* shown)
{
    try {
        // The toast owns itself: it goes when it slides away (or at once when dropped).
        QPointer<fPopTip> tip = new fPopTip;
        tip->Display(MessageText, Duration, Sound, notice ? fPopTip::Modal::Never : fPopTip::Modal::IfModalOpen);
        // Display may come back after the toast has closed and been deleted; the guarded pointer
        // is null then, and there is nothing to give a host.
        if (tip)
            tip->objHost = FormX;
        if (shown && tip && tip->isVisible())
            *shown = tip;
        return QString();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

QPointer<fPop> cMsg::popUpBalloon(const QString& Message, const QString& title, int Icon, bool showClose,
                                  int autoCloseTime, int fontSize, const QString& fontFace,
                                  bool PutAtCurrentMousePos, int XinPixels, int YinPixels,
                                  bool Button1, const QString& Caption1, bool Button2, const QString& Caption2,
                                  bool Button3, const QString& Caption3, QObject* FormX, int vbMod,
                                  int intBoxes, const QString& Style)
{
    QPointer<fPop> balloon = new fPop;
    // The host is set first: with vbMod -1, ShowBy returns only once the balloon is gone, and a
    // pressed button needs the host before that.
    balloon->objHost = FormX;
    BalloonRequest request;
    request.Message = Message;
    request.title = title;
    request.Icon = Icon;
    request.showClose = showClose;
    request.autoCloseTime = autoCloseTime;
    request.fontSize = fontSize;
    request.fontFace = fontFace;
    request.PutAtCurrentMousePos = PutAtCurrentMousePos;
    request.XinPixels = XinPixels;
    request.YinPixels = YinPixels;
    request.Button1 = Button1;
    request.Caption1 = Caption1;
    request.Button2 = Button2;
    request.Caption2 = Caption2;
    request.Button3 = Button3;
    request.Caption3 = Caption3;
    request.intBoxes = intBoxes;
    request.Style = Style;
    balloon->Prepare(request);
    balloon->ShowBy(vbMod, FormX);
    // Null if the balloon was deleted while ShowBy waited.
    return balloon;
}

} // namespace qz::alerts
