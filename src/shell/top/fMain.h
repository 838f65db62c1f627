// The main window: the MDI frame of the whole program. Its load shows it, closes the splash and
// runs the modal login; its close runs the shutdown (exit question, sign-off of this seat,
// release of the shared data objects, the exit backup). Its menu bar (built from the table in
// mainmenu.h) is the program's table of contents; the navigation view calls the same
// commands. Rules below it reach it as the registered MainFrame, the login window as its
// LoginHost.
#pragma once

#include "data/mainframe.h"
#include "shell/top/loginhost.h"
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
class QPrinter;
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

    QAction* mnuSysBeiFen = nullptr;
    QAction* mnuDeleteAll = nullptr;
    QAction* mnuCZY = nullptr;
    QAction* mnuSysID = nullptr;
    QAction* mnuChangCZY = nullptr;
    QAction* mnuSysLock = nullptr;
    QAction* mnuNetUser = nullptr;
    QAction* mnuOptions = nullptr;
    QAction* mnuSysPrintSetup = nullptr;
    QAction* mnuSysExit = nullptr;
    QAction* mnuIn = nullptr;
    QAction* mnuZLRenShu = nullptr;
    QAction* mnuZLcangKu = nullptr;
    QAction* mnuZLjiliangdanwei = nullptr;
    QAction* mnuKeHu = nullptr;
    QAction* mnuZLdanwei = nullptr;
    QAction* mnuZLfenLei = nullptr;
    QAction* mnuZLyaoPing = nullptr;
    QAction* mnuCHjiHua = nullptr;
    QAction* mnuCHruKu = nullptr;
    QAction* mnuCHqingLing = nullptr;
    QAction* mnuCHsunHao = nullptr;
    QAction* mnuCH = nullptr;
    QAction* mnuCHTZ = nullptr;
    QAction* mnuKcpd = nullptr;
    QAction* mnuTongJiRuKu = nullptr;
    QAction* mnuDiaoBoTongJi = nullptr;
    QAction* mnuCHkc = nullptr;
    QAction* mnuKcJinXiaoQi = nullptr;
    QAction* mnuToolsFindYP = nullptr;
    QAction* mnuSale1 = nullptr;
    QAction* mnuSale2 = nullptr;
    QAction* mnuSaleShouKuan = nullptr;
    QAction* mnuViewCalc = nullptr;
    QAction* mnuLSSetup = nullptr;
    QAction* mnuLShuizong = nullptr;
    QAction* mnuLSshangbao = nullptr;
    QAction* mnuZLJiLu = nullptr;
    QAction* mnuZLJiLuSale = nullptr;
    QAction* mnuZLView = nullptr; // checked while the data tree view is open; the view clears it
    QAction* mnuRptKuCun = nullptr;
    QAction* mnuRptCaiGou = nullptr;
    QAction* mnuRptRuKu = nullptr;
    QAction* mnuRptQingLing = nullptr;
    QAction* mnuRptFenXiao = nullptr;
    QAction* mnuRptSunHao = nullptr;
    QAction* mnuRptDiaoBa = nullptr;
    QAction* mnuRptPanDian = nullptr;
    QAction* mnuGSPWord = nullptr;
    QAction* mnuGSPWord2 = nullptr;
    QAction* mnuGSPExcel = nullptr;
    QAction* mnuDaoHang = nullptr; // checked while shown through it; the view clears it
    QAction* mnuStatusBar = nullptr;
    QAction* mnuWindowCascade = nullptr;
    QAction* mnuWindowTileHorizontal = nullptr;
    QAction* mnuWindowTileVertical = nullptr;
    QAction* mnuWindowArrangeIcons = nullptr;
    QAction* mnuHlpEasy = nullptr;
    QAction* mnuHlpTopic = nullptr;
    QAction* mnuHlpIndex = nullptr;
    QAction* mnuAbout = nullptr;

    // The item of the menu table named name ("mnuCHruKu"), or nullptr.
    QAction* menuAction(const QString& name) const { return m_actions.value(name); }

    // The commands. Each runs its guard first (a refused one shows why and does nothing
    // more); a command whose window another part of the program owns then runs its hook in
    // MenuCommandHooks and does nothing more when none is set.
    void mnuSysBeiFen_Click();
    void mnuDeleteAll_Click();
    void mnuCZY_Click();
    void mnuSysID_Click();
    void mnuChangCZY_Click();
    void mnuSysLock_Click();
    void mnuNetUser_Click();
    void mnuOptions_Click();
    void mnuSysPrintSetup_Click();
    void mnuSysExit_Click();
    void mnuIn_Click();
    void mnuZLRenShu_Click();
    void mnuZLcangKu_Click();
    void mnuZLjiliangdanwei_Click();
    void mnuKeHu_Click();
    void mnuZLdanwei_Click();
    void mnuZLfenLei_Click();
    void mnuZLyaoPing_Click();
    void mnuCHjiHua_Click();
    void mnuCHruKu_Click();
    void mnuCHqingLing_Click();
    void mnuCHsunHao_Click();
    void mnuCH_Click();
    void mnuCHTZ_Click();
    void mnuKcpd_Click();
    void mnuTongJiRuKu_Click();
    void mnuDiaoBoTongJi_Click();
    void mnuCHkc_Click();
    void mnuKcJinXiaoQi_Click();
    void mnuToolsFindYP_Click();
    void mnuSale1_Click();
    void mnuSale2_Click();
    void mnuSaleShouKuan_Click();
    void mnuViewCalc_Click();
    void mnuLSSetup_Click();
    void mnuZLJiLu_Click();
    void mnuZLJiLuSale_Click();
    void mnuZLView_Click();
    void mnuRptKuCun_Click();
    void mnuRptCaiGou_Click();
    void mnuRptRuKu_Click();
    void mnuRptQingLing_Click();
    void mnuRptFenXiao_Click();
    void mnuRptSunHao_Click();
    void mnuRptDiaoBa_Click();
    void mnuRptPanDian_Click();
    void mnuGSPWord_Click();
    void mnuGSPWord2_Click();
    void mnuGSPExcel_Click();
    void mnuDaoHang_Click();
    void mnuStatusBar_Click();
    void mnuWindowCascade_Click();
    void mnuWindowTileHorizontal_Click();
    void mnuWindowTileVertical_Click();
    void mnuWindowArrangeIcons_Click();
    void mnuHlpTopic_Click();
    void mnuHlpIndex_Click();
    void mnuAbout_Click();

    // The one backup window: backup mode owned by owner (数据备份), or restore mode (the
    // navigation view's 数据恢复, without an owner). An open one in the same mode comes to the
    // front; one in the other mode is closed first.
    void ShowBackupWindow(bool backup, QWidget* owner);
    exchange::sBeiFen* backupWindow() const;

    // The navigation view while it is open.
    fDaohang* navigationView() const;

    // The printer the printer set-up chooses, for the program's printing.
    QPrinter* printer();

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
    virtual void showNavigationView();
    virtual void focusNavigationView();

    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeStatusControls();
    void buildMenus();
    void fillWindowList();
    // The item's guard; false when refused.
    bool guard(const char* item);
    // Guard, then the command's hook.
    void runHooked(const char* item);
    void openGspFolder(const char* item);
    void showSummary(const char* item);
    void tileSubWindows(bool horizontal);

    QMdiArea* m_mdi;
    QLabel* m_statusPanel = nullptr;
    QPointer<QDialog> m_loginWindow;
    QString m_helpFile;
    QHash<QString, QAction*> m_actions;
    QList<QAction*> m_windowList;
    QPointer<fDaohang> m_navigation;
    QPointer<QMdiSubWindow> m_navigationWindow;
    QPointer<exchange::sBeiFen> m_backupWindow;
    std::unique_ptr<QPrinter> m_printer;
    bool m_unloaded = false; // the shutdown has run; a second close only closes
    static QPointer<fMain> s_loaded;
};

} // namespace qz::shell
