/*
 * Installs the application-wide behaviour in one straight run of calls, the alert reporter first
 * and Qt's translations last; four of the steps take the QApplication itself, so it must exist
 * before the call.
 */
#include "shell/top/applicationsetup.h"

#include "alerts/alertreporter.h"
#include "platform/ui/keyboardback.h"
#include "platform/ui/windowbuttons.h"
#include "shell/top/qttranslations.h"
#include "widgets/accesskeys.h"
#include "widgets/figurebox.h"
#include "widgets/screenbounds.h"

#include <QApplication>

namespace qz::shell {

void SetUpApplication(QApplication& app)
{
    alerts::InstallAlertReporter();
    ui::KeepWindowsAsDrawn(app);
    ui::GiveKeyboardToTheWindowInFront(app);
    widgets::InstallAccessKeyRules();
    widgets::KeepEveryFigureWhole(app);
    widgets::KeepWindowsOnScreen(app);
    LoadQtTranslations();
}

} // namespace qz::shell
