// The main window: the MDI frame of the whole program. Its load shows it, closes the splash and
// runs the modal login; its close runs the shutdown (exit question, sign-off of this seat,
// release of the shared data objects, the exit backup). Rules below it reach it as the
// registered MainFrame, the login window as its LoginHost.
#pragma once

#include "data/mainframe.h"
#include "shell/top/loginhost.h"
#include "shell/top/statusstrip.h"

#include <QMainWindow>
#include <QPointer>

class QDialog;
class QMdiArea;
class QProgressBar;

namespace qz::shell {

class fMain : public QMainWindow, public LoginHost, public data::MainFrame {
    Q_OBJECT
public:
    explicit fMain(QWidget* parent = nullptr);
    ~fMain() override;

    // The loaded main window, or nullptr.
    static fMain* loaded();
    // What the splash window's timer does: makes and loads the main window unless one is
    // loaded already. The window deletes itself when it closes.
    static void Load();

    // The load sequence: caption, status strip, login day, help file, navigation view, the
    // splash closed, the modal login, then the options command and the option globals.
    void Form_Load();

    // An operator has logged in; while false, closing does nothing more.
    bool bEnter = false;
    // A forced stop: closing asks nothing, leaves the seat signed on, closes no data objects
    // and makes no backup.
    bool bUnload = false;

    // Re-reads the option globals from the settings.
    void DoGetSet();
    // The shutdown; sets Cancel to 1 to keep the window open.
    void MDIForm_Unload(int& Cancel);
    // bCompar false: the backup on exit; true: compaction of the data file in place, after
    // which the program stops.
    void BackUp(bool bCompar);

    // The options command is for "admin" alone (exact name); the menu reads this.
    bool optionsEnabled() const { return m_optionsEnabled; }
    // The help file the help command opens.
    QString helpFile() const { return m_helpFile; }
    // Panel 1 of the status bar, where windows say that they are loading.
    QLabel* StatusPanel() const { return m_statusPanel; }

    QMdiArea* mdiArea() const { return m_mdi; }
    QWidget* Pic;
    QProgressBar* Prb;
    StatusStrip* StatusBAR;

    // LoginHost and MainFrame
    QWidget* hostWindow() override { return this; }
    QWidget* window() override { return this; }
    QProgressBar* progressBar() override { return Prb; }
    void setEnter(bool loggedIn) override { bEnter = loggedIn; }
    void setUnload(bool forced) override { bUnload = forced; }
    bool unloadRequested() const override { return bUnload; }
    void setOperatorPanel(const QString& name) override;
    void showOptionsWindow(QWidget* owner) override;
    void runShutdown() override;
    void closeAllWindows() override;

protected:
    // Shows the login window modally; it sets bEnter, bUnload and the operator.
    virtual void runLogin();
    // The navigation view, a child window of this frame: shown at load, focused after login.
    virtual void showNavigationView() {}
    virtual void focusNavigationView() {}

    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeStatusControls();

    QMdiArea* m_mdi;
    QLabel* m_statusPanel = nullptr;
    QPointer<QDialog> m_loginWindow;
    QString m_helpFile;
    bool m_optionsEnabled = false;
    bool m_unloaded = false; // the shutdown has run; a second close only closes
    static QPointer<fMain> s_loaded;
};

} // namespace qz::shell
