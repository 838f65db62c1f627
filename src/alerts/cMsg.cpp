#include "alerts/cMsg.h"

#include "alerts/fPopTip.h"

#include <exception>

namespace qz::alerts {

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
    try {
        // The toast owns itself: it goes when it slides away (or at once when dropped).
        QPointer<fPopTip> tip = new fPopTip;
        tip->Display(MessageText, Duration, Sound);
        if (tip)
            tip->objHost = FormX;
        return QString();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

} // namespace qz::alerts
