// The main window: the MDI frame of the whole program. Its load shows it, closes the splash and
// runs the modal login; its close runs the shutdown (exit question, sign-off of this seat,
// release of the shared data objects, the exit backup). Its menu bar (built from the table in
// mainmenu.h) is the program's table of contents; the navigation view calls the same
// commands. Rules below it reach it as the registered MainFrame, the login window as its
// LoginHost.
#pragma once

#include "data/mainframe.h"
#include "shell/top/loginhost.h"
#include "shell/top/mainmenu.h"
#include "shell/top/statusstrip.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <memory>

class QAction;
class QDialog;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QProgressBar;

namespace qz::exchange { class sBeiFen; }

namespace qz::shell {

class fDaohang;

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

    // The options command is for "admin" alone (exact name).
    bool optionsEnabled() const;
    // The help file the help command opens.
    QString helpFile() const { return m_helpFile; }
    // Panel 1 of the status bar, where windows say that they are loading.
    QLabel* StatusPanel() const { return m_statusPanel; }

    QMdiArea* mdiArea() const { return m_mdi; }
    QWidget* Pic;
    QProgressBar* Prb;
    StatusStrip* StatusBAR;

    // The menus of the menu bar and their items (mainmenu.h has their captions and guards).
    QMenu* mnuSys = nullptr;
    QMenu* mnuZL = nullptr;
    QMenu* mnuCunHuo = nullptr;
    QMenu* mnuSale = nullptr;
    QMenu* mnuLS = nullptr;
    QMenu* mnuReport = nullptr;
    QMenu* mnuGSP = nullptr;
    QMenu* mnuWindow = nullptr;
    QMenu* mnuHelp = nullptr;

    // One QAction member and one command `name_Click` per item of the menu table
    // (QZ_MAIN_MENU_ITEMS in mainmenu.h): mnuSysBeiFen, mnuSysBeiFen_Click() … mnuAbout.
    // mnuZLView is checked while the data tree view is open and mnuDaoHang while the navigation
    // view is shown through it; each view clears its mark when it closes.
    // The item of the menu table named name ("mnuCHruKu"), or nullptr.
    QAction* menuAction(const QString& name) const { return m_actions.value(name); }

    // The command of the item named name ("mnuCHruKu"), as its menu item, its key or the
    // navigation view runs it: the item's guard first (a refused one shows why and does
    // nothing more), then the main window's own command, or else the hook of the window that
    // another part of the program owns (MenuCommandHooks; nothing more when none is set).
    void runCommand(const QString& name);

#define QZ_FMAIN_MENU_ITEM(name, row) \
    QAction* name = nullptr; \
    void name##_Click() { runCommand(QString::fromLatin1(#name)); }
#define QZ_FMAIN_MENU_SEPARATOR(row)
    QZ_MAIN_MENU_ITEMS(QZ_FMAIN_MENU_ITEM, QZ_FMAIN_MENU_SEPARATOR)
#undef QZ_FMAIN_MENU_ITEM
#undef QZ_FMAIN_MENU_SEPARATOR

    // The one backup window, owned by owner: backup mode (数据备份) or restore mode (the
    // navigation view's 数据恢复). An open one in the same mode comes to the front; one in the
    // other mode is closed first.
    void ShowBackupWindow(bool backup, QWidget* owner);
    exchange::sBeiFen* backupWindow() const;

    // The navigation view while it is open.
    fDaohang* navigationView() const;

    // LoginHost and MainFrame
    QWidget* hostWindow() override { return this; }
    QWidget* window() override { return this; }
    QProgressBar* progressBar() override { return Prb; }
    void setEnter(bool loggedIn) override { bEnter = loggedIn; }
    void setUnload(bool forced) override { bUnload = forced; }
    bool unloadRequested() const override { return bUnload; }
    void setOperatorPanel(const QString& name) override;
    void setStatusPanel(const QString& text) override;
    void showOptionsWindow(QWidget* owner) override;
    void runShutdown() override;
    void closeAllWindows() override;

protected:
    // Shows the login window modally; it sets bEnter, bUnload and the operator.
    virtual void runLogin();
    // The navigation view, a child window of this frame: shown at load, focused after login.
    virtual void showNavigationView();
    virtual void focusNavigationView();

    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

public:
    // 打印设置: the printer and its paper; the slip set-up window opens it too.
    void changePrinterSetup();

private:
    void placeStatusControls();
    void buildMenus();
    void fillWindowList();
    // The commands the main window runs itself, by item name; run after the item's guard.
    using Command = void (*)(fMain& main);
    static const QHash<QString, Command>& ownCommands();
    void findDrugInRoom();
    void startCalculator();
    void toggleDataTreeView();
    void openGspFolder(const QString& item);
    void tileSubWindows(bool horizontal);
    void arrangeIcons();
    void openHelpIndex();
    // Hands path to the desktop's viewer for its kind; what names it in the alerts ("文件夹").
    void openOnDesktop(const QString& path, bool present, const QString& what);
    void openDemonstration();

    QMdiArea* m_mdi;
    QLabel* m_statusPanel = nullptr;
    QPointer<QDialog> m_loginWindow;
    QString m_helpFile;
    QHash<QString, QAction*> m_actions;
    QList<QAction*> m_windowList;
    QPointer<fDaohang> m_navigation;
    QPointer<QMdiSubWindow> m_navigationWindow;
    QPointer<exchange::sBeiFen> m_backupWindow;
    bool m_unloaded = false; // the shutdown has run; a second close only closes
    static QPointer<fMain> s_loaded;
};

} // namespace qz::shell
