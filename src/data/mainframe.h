// What the rules below the main window need of it: the owner of dialogs and alerts, the shared
// progress bar, and the forced shutdown. The main window registers itself; tests may register
// a stand-in. Absent a main window, each use does nothing.
#pragma once

#include <QPointer>
#include <QString>

class QProgressBar;
class QWidget;

namespace qz::data {

class MainFrame {
public:
    virtual ~MainFrame() = default;
    virtual QWidget* window() = 0;
    virtual QProgressBar* progressBar() = 0;       // `Prb`, hidden at rest
    virtual void setUnload(bool forced) = 0;       // `bUnload`
    virtual void runShutdown() = 0;                // `MDIForm_Unload` with Cancel = 0
    virtual void setEnter(bool loggedIn) { (void)loggedIn; } // `bEnter`
    // Ends the program's windows after a restore: the login window when open, then the main window.
    virtual void closeAllWindows() {}
    virtual void setOperatorPanel(const QString& name) { (void)name; } // status strip, panel 3
    // `StatusPanel`: a short progress text ("正在清理采购计划数据..."), "就绪" when idle. Shown at
    // once, also while the caller keeps the event loop waiting.
    virtual void setStatusPanel(const QString& text) { (void)text; }
};

void SetMainFrame(MainFrame* frame);
MainFrame* GetMainFrame();
// The main window as a widget, or nullptr.
QWidget* fMain();

} // namespace qz::data
