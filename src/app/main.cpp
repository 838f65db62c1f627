// qzgsp: the program. The splash window is its first window; everything else follows from it.
#include "shell/core/programapplication.h"
#include "shell/top/applicationsetup.h"
#include "shell/top/fSplash.h"

int main(int argc, char* argv[])
{
    qz::shell::ProgramApplication app(argc, argv);
    qz::shell::SetUpApplication(app);
    qz::shell::fSplash splash;
    if (!splash.Form_Load())
        return 0;
    return app.exec();
}
