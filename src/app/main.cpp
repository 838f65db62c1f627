// qzgsp: the program. The splash window is its first window; everything else follows from it.
#include "alerts/alertreporter.h"
#include "widgets/accesskeys.h"
#include "shell/core/programapplication.h"
#include "shell/top/fSplash.h"
#include "shell/top/qttranslations.h"
#include "platform/ui/freedmemory.h"
#include "platform/ui/windowbuttons.h"

int main(int argc, char* argv[])
{
    qz::shell::ProgramApplication app(argc, argv);
    qz::alerts::InstallAlertReporter();
    qz::ui::GiveBackMemoryOfClosedWindows(app);
    qz::ui::KeepWindowsAsDrawn(app);
    qz::widgets::InstallAccessKeyRules();
    // Without the translation Qt's own texts stay English; the program runs all the same.
    qz::shell::LoadQtTranslations();
    qz::shell::fSplash splash;
    if (!splash.Form_Load())
        return 0;
    return app.exec();
}
