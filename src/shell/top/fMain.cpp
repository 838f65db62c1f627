#include "shell/top/fMain.h"

#include "alerts/cMsg.h"
#include "data/errorreport.h"
#include "data/filemaintenance.h"
#include "data/seats.h"
#include "data/shareddata.h"
#include "exchange/sBeiFen.h"
#include "exchange/sCngCZY.h"
#include "exchange/sUser.h"
#include "platform/dao/engineerror.h"
#include "platform/os/programfolder.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/readtext.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/twips.h"
#include "shell/core/activedocument.h"
#include "shell/core/fmenu.h"
#include "shell/core/optionglobals.h"
#include "shell/core/settingkeys.h"
#include "shell/top/Options.h"
#include "shell/top/fAbout.h"
#include "shell/top/fDaohang.h"
#include "shell/top/fEnter.h"
#include "shell/top/fLock.h"
#include "shell/top/fSplash.h"
#include "shell/top/mainmenu.h"
#include "shell/top/shutdownrules.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

namespace qz::shell {

QPointer<fMain> fMain::s_loaded;

fMain::fMain(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(ProductTitle());

    auto* frame = new QWidget(this);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_mdi = new QMdiArea(frame);
    m_mdi->setBackground(palette().brush(QPalette::Dark));
    layout->addWidget(m_mdi, 1);

    // The status strip along the bottom edge: hiding `Pic` hides all of it.
    const double tpp = ui::TwipsPerPixel(this);
    Pic = new QWidget(frame);
    Pic->setFixedHeight(ui::TwipsToPixels(315, tpp));
    Pic->setAutoFillBackground(true);
    QPalette picPalette = Pic->palette();
    picPalette.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    Pic->setPalette(picPalette);
    layout->addWidget(Pic);

    StatusBAR = new StatusStrip(Pic);
    Prb = new QProgressBar(Pic);
    Prb->hide();
    m_statusPanel = StatusBAR->panel(StatusStrip::Status);
    placeStatusControls();

    setCentralWidget(frame);
    buildMenus();

    s_loaded = this;
    data::SetMainFrame(this);
    alerts::cMsg::setMainWindow(this);
}

fMain::~fMain()
{
    if (data::GetMainFrame() == this)
        data::SetMainFrame(nullptr);
}

fMain* fMain::loaded()
{
    return s_loaded.data();
}

void fMain::Load()
{
    if (s_loaded)
        return;
    auto* window = new fMain;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->Form_Load();
}

void fMain::placeStatusControls()
{
    const double tpp = ui::TwipsPerPixel(this);
    StatusBAR->setGeometry(0, 0, width(), ui::TwipsToPixels(285, tpp));
    Prb->setGeometry(ui::TwipsRect(15, 15, 5505, 255, tpp));
    Prb->raise();
}

void fMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    placeStatusControls();
}

void fMain::Form_Load()
{
    // An error in a step asks whether to go on: yes runs the next step, no ends the program
    // at once (a forced stop, so nothing more is asked on the way out).
    enum Next { Continue, End };
    const std::function<Next()> steps[] = {
        [this] { setWindowTitle(ReadSetting(keys::Title)); return Continue; },
        [this] {
            // Without a window manager (a bare X server) nothing maximises: fill the screen.
            if (const QScreen* s = screen())
                setGeometry(s->availableGeometry());
            showMaximized();
            return Continue;
        },
        [this] { placeStatusControls(); return Continue; },
        [] { data::session().LoginDay = rt::Today(); return Continue; },
        // The help command opens this file; Linux has no viewer of its own for it.
        [this] { m_helpFile = os::ProgramFolder() + QStringLiteral("/his.chm"); return Continue; },
        [] {
            const auto flag = rt::ReadAsBoolean(ReadSetting(keys::AutoPrintSave));
            if (!flag)
                throw dao::EngineError(dao::ErrorNumber::TypeMismatch, QStringLiteral("类型不匹配"));
            Options().AutoPrintSaveFlag = *flag;
            return Continue;
        },
        [this] { m_statusPanel = StatusBAR->panel(StatusStrip::Status); return Continue; },
        [this] { showNavigationView(); return Continue; },
        [] {
            if (fSplash* splash = fSplash::current())
                splash->close();
            return Continue;
        },
        [this] { runLogin(); return Continue; },
        [this] {
            if (!bEnter || bUnload) {
                close();
                return End;
            }
            return Continue;
        },
        [this] { mnuOptions->setEnabled(data::session().CurrentOperator == QLatin1String("admin")); return Continue; },
        [this] { DoGetSet(); return Continue; },
        [this] { focusNavigationView(); return Continue; },
    };
    for (const auto& step : steps) {
        try {
            if (step() == End)
                return;
        } catch (...) {
            if (data::ShowError(1) != 1) {
                bUnload = true;
                close();
                return;
            }
        }
    }
}

void fMain::runLogin()
{
    fEnter login(*this, this);
    m_loginWindow = &login;
    login.exec();
}

void fMain::DoGetSet()
{
    qz::shell::DoGetSet();
}

void fMain::setOperatorPanel(const QString& name)
{
    StatusBAR->setPanelText(StatusStrip::OperatorName, name);
}

void fMain::showOptionsWindow(QWidget* owner)
{
    ShowOptionsModal(owner ? owner : this);
}

void fMain::runShutdown()
{
    close();
}

void fMain::closeAllWindows()
{
    if (m_loginWindow)
        m_loginWindow->close();
    close();
}

void fMain::closeEvent(QCloseEvent* event)
{
    if (m_unloaded) {
        event->accept();
        return;
    }
    // The child windows close first; one that refuses (a document being edited) keeps the
    // whole program open before anything is asked.
    m_mdi->closeAllSubWindows();
    if (!m_mdi->subWindowList().isEmpty()) {
        event->ignore();
        return;
    }
    int Cancel = 0;
    MDIForm_Unload(Cancel);
    if (Cancel != 0) {
        event->ignore();
        return;
    }
    m_unloaded = true;
    event->accept();
}

void fMain::MDIForm_Unload(int& Cancel)
{
    // Every step stands alone: a failing one does not stop the way out.
    if (!bEnter)
        return;
    if (!bUnload) {
        try {
            const auto answer = ui::MsgBox(QStringLiteral("退出系统吗"),
                                           ui::YesNo | ui::Question | ui::DefaultButton2, QString(), this);
            if (answer == ui::Answer::No) {
                Cancel = 1;
                return;
            }
        } catch (...) {
            // Each shutdown step stands alone: a question that cannot be asked must not keep the program open.
        }
        try {
            data::DataObjects& shared = data::Shared();
            if (shared.isOpen())
                data::SignOffSeat(*shared.MainDatabase, data::session().CurrentOperator);
        } catch (...) {
            // A missing NetUser row or a failed delete must not stop the way out.
        }
    }
    // The sales window and the item pickers are owned by this window and go with it.
    if (!bUnload) {
        try {
            data::Shared().release();
        } catch (...) {
            // Data objects that cannot be closed must not stop the way out.
        }
        try {
            fmenu::destroy();
        } catch (...) {
            // Each shutdown step stands alone: the backup below still runs.
        }
        try {
            BackUp(false);
        } catch (...) {
            // BackUp reports its own failures; a setting or question failing before them must not stop the way out.
        }
    }
    try {
        if (fSplash* splash = fSplash::current())
            splash->close();
    } catch (...) {
        // The splash may be gone already; nothing is left to do after this step.
    }
}

void fMain::BackUp(bool bCompar)
{
    if (!bCompar) {
        // A value that cannot be read as yes or no counts as no backup.
        if (!rt::ReadAsBoolean(ReadSetting(keys::AutoBackUp)).value_or(false))
            return;
        if (!bUnload
            && ui::MsgBox(QStringLiteral("备份数据吗？"), ui::YesNo | ui::Question | ui::DefaultButton1, QString(), this)
                   == ui::Answer::No)
            return;
        try {
            const QString target = BackupTarget(ReadSetting(keys::BackUpPath));
            // Written beside the target and renamed over it only when complete and readable
            // with the key: a failure leaves the previous backup as it was.
            const data::MaintenanceResult result = data::BackupDataFile(data::session().DataFilePath, target);
            if (result.ok) {
                alerts::DisplayAlert(this, QStringLiteral("备份数据至：") + target + QStringLiteral("完成。按确定后您可以退出了。"),
                                     3000, alerts::AlertSoundNotice);
            } else {
                alerts::DisplayAlert(this, QStringLiteral("取消备份操作到") + target, 3000, alerts::AlertSoundWarning);
                if (!result.message.isEmpty())
                    alerts::DisplayAlert(this, result.message, 3000, alerts::AlertSoundWarning);
            }
        } catch (...) {
            data::ShowError(0);
        }
        return;
    }

    // Compaction in place: this seat lets go of the file first, so that the engine can hold it
    // alone while the compacted copy replaces it. The data file changes only when no other
    // seat is signed on and the copy is complete; otherwise it stays as it was and the alert
    // says why. Either way the program stops and the operator starts it again.
    try {
        data::Shared().release();
        const data::MaintenanceResult result = data::CompactDataFileInPlace(data::session().DataFilePath);
        if (result.ok)
            alerts::DisplayAlert(this, QStringLiteral("成功压缩数据!"), 3000, alerts::AlertSoundNotice);
        else
            alerts::DisplayAlert(this, result.message, 3000, alerts::AlertSoundWarning);
    } catch (...) {
        data::ShowError(0);
    }
    bUnload = true;
    close();
}

// --- Menus -------------------------------------------------------------------------------

namespace {

using Handler = void (fMain::*)();

// The handler of every item that has a command.
const QHash<QString, Handler>& handlers()
{
    static const QHash<QString, Handler> table = {
        {QStringLiteral("mnuSysBeiFen"), &fMain::mnuSysBeiFen_Click},
        {QStringLiteral("mnuDeleteAll"), &fMain::mnuDeleteAll_Click},
        {QStringLiteral("mnuCZY"), &fMain::mnuCZY_Click},
        {QStringLiteral("mnuSysID"), &fMain::mnuSysID_Click},
        {QStringLiteral("mnuChangCZY"), &fMain::mnuChangCZY_Click},
        {QStringLiteral("mnuSysLock"), &fMain::mnuSysLock_Click},
        {QStringLiteral("mnuNetUser"), &fMain::mnuNetUser_Click},
        {QStringLiteral("mnuOptions"), &fMain::mnuOptions_Click},
        {QStringLiteral("mnuSysPrintSetup"), &fMain::mnuSysPrintSetup_Click},
        {QStringLiteral("mnuSysExit"), &fMain::mnuSysExit_Click},
        {QStringLiteral("mnuIn"), &fMain::mnuIn_Click},
        {QStringLiteral("mnuZLRenShu"), &fMain::mnuZLRenShu_Click},
        {QStringLiteral("mnuZLcangKu"), &fMain::mnuZLcangKu_Click},
        {QStringLiteral("mnuZLjiliangdanwei"), &fMain::mnuZLjiliangdanwei_Click},
        {QStringLiteral("mnuKeHu"), &fMain::mnuKeHu_Click},
        {QStringLiteral("mnuZLdanwei"), &fMain::mnuZLdanwei_Click},
        {QStringLiteral("mnuZLfenLei"), &fMain::mnuZLfenLei_Click},
        {QStringLiteral("mnuZLyaoPing"), &fMain::mnuZLyaoPing_Click},
        {QStringLiteral("mnuCHjiHua"), &fMain::mnuCHjiHua_Click},
        {QStringLiteral("mnuCHruKu"), &fMain::mnuCHruKu_Click},
        {QStringLiteral("mnuCHqingLing"), &fMain::mnuCHqingLing_Click},
        {QStringLiteral("mnuCHsunHao"), &fMain::mnuCHsunHao_Click},
        {QStringLiteral("mnuCH"), &fMain::mnuCH_Click},
        {QStringLiteral("mnuCHTZ"), &fMain::mnuCHTZ_Click},
        {QStringLiteral("mnuKcpd"), &fMain::mnuKcpd_Click},
        {QStringLiteral("mnuTongJiRuKu"), &fMain::mnuTongJiRuKu_Click},
        {QStringLiteral("mnuDiaoBoTongJi"), &fMain::mnuDiaoBoTongJi_Click},
        {QStringLiteral("mnuCHkc"), &fMain::mnuCHkc_Click},
        {QStringLiteral("mnuKcJinXiaoQi"), &fMain::mnuKcJinXiaoQi_Click},
        {QStringLiteral("mnuToolsFindYP"), &fMain::mnuToolsFindYP_Click},
        {QStringLiteral("mnuSale1"), &fMain::mnuSale1_Click},
        {QStringLiteral("mnuSale2"), &fMain::mnuSale2_Click},
        {QStringLiteral("mnuSaleShouKuan"), &fMain::mnuSaleShouKuan_Click},
        {QStringLiteral("mnuViewCalc"), &fMain::mnuViewCalc_Click},
        {QStringLiteral("mnuLSSetup"), &fMain::mnuLSSetup_Click},
        {QStringLiteral("mnuZLJiLu"), &fMain::mnuZLJiLu_Click},
        {QStringLiteral("mnuZLJiLuSale"), &fMain::mnuZLJiLuSale_Click},
        {QStringLiteral("mnuZLView"), &fMain::mnuZLView_Click},
        {QStringLiteral("mnuRptKuCun"), &fMain::mnuRptKuCun_Click},
        {QStringLiteral("mnuRptCaiGou"), &fMain::mnuRptCaiGou_Click},
        {QStringLiteral("mnuRptRuKu"), &fMain::mnuRptRuKu_Click},
        {QStringLiteral("mnuRptQingLing"), &fMain::mnuRptQingLing_Click},
        {QStringLiteral("mnuRptFenXiao"), &fMain::mnuRptFenXiao_Click},
        {QStringLiteral("mnuRptSunHao"), &fMain::mnuRptSunHao_Click},
        {QStringLiteral("mnuRptDiaoBa"), &fMain::mnuRptDiaoBa_Click},
        {QStringLiteral("mnuRptPanDian"), &fMain::mnuRptPanDian_Click},
        {QStringLiteral("mnuGSPWord"), &fMain::mnuGSPWord_Click},
        {QStringLiteral("mnuGSPWord2"), &fMain::mnuGSPWord2_Click},
        {QStringLiteral("mnuGSPExcel"), &fMain::mnuGSPExcel_Click},
        {QStringLiteral("mnuDaoHang"), &fMain::mnuDaoHang_Click},
        {QStringLiteral("mnuStatusBar"), &fMain::mnuStatusBar_Click},
        {QStringLiteral("mnuWindowCascade"), &fMain::mnuWindowCascade_Click},
        {QStringLiteral("mnuWindowTileHorizontal"), &fMain::mnuWindowTileHorizontal_Click},
        {QStringLiteral("mnuWindowTileVertical"), &fMain::mnuWindowTileVertical_Click},
        {QStringLiteral("mnuWindowArrangeIcons"), &fMain::mnuWindowArrangeIcons_Click},
        {QStringLiteral("mnuHlpTopic"), &fMain::mnuHlpTopic_Click},
        {QStringLiteral("mnuHlpIndex"), &fMain::mnuHlpIndex_Click},
        {QStringLiteral("mnuAbout"), &fMain::mnuAbout_Click},
    };
    return table;
}

} // namespace

void fMain::buildMenus()
{
    QHash<QString, QMenu*> menus;
    for (const MainMenu& m : MainMenus()) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(m.caption));
        menu->setObjectName(QString::fromLatin1(m.name));
        menus.insert(menu->objectName(), menu);
    }
    mnuSys = menus.value(QStringLiteral("mnuSys"));
    mnuZL = menus.value(QStringLiteral("mnuZL"));
    mnuCunHuo = menus.value(QStringLiteral("mnuCunHuo"));
    mnuSale = menus.value(QStringLiteral("mnuSale"));
    mnuLS = menus.value(QStringLiteral("mnuLS"));
    mnuReport = menus.value(QStringLiteral("mnuReport"));
    mnuGSP = menus.value(QStringLiteral("mnuGSP"));
    mnuWindow = menus.value(QStringLiteral("mnuWindow"));
    mnuHelp = menus.value(QStringLiteral("mnuHelp"));

    for (const MainMenuItem& item : MainMenuItems()) {
        QMenu* menu = menus.value(QString::fromLatin1(item.menu));
        if (item.isSeparator()) {
            menu->addSeparator()->setVisible(item.visible);
            continue;
        }
        QAction* action = menu->addAction(QString::fromUtf8(item.caption));
        const QString name = QString::fromLatin1(item.name);
        action->setObjectName(name);
        if (item.shortcut[0] != '\0')
            action->setShortcut(QKeySequence(QString::fromLatin1(item.shortcut), QKeySequence::PortableText));
        action->setEnabled(item.enabled);
        action->setVisible(item.visible);
        action->setCheckable(item.checkable);
        action->setChecked(item.checked);
        m_actions.insert(name, action);
        const Handler handler = handlers().value(name);
        if (!handler)
            continue;
        connect(action, &QAction::triggered, this, [this, action, handler] {
            // The command itself turns a check mark over, whether it comes from the menu, its
            // key or the navigation view; undo the menu's own turn first.
            if (action->isCheckable())
                action->setChecked(!action->isChecked());
            (this->*handler)();
        });
    }

    mnuSysBeiFen = menuAction(QStringLiteral("mnuSysBeiFen"));
    mnuDeleteAll = menuAction(QStringLiteral("mnuDeleteAll"));
    mnuCZY = menuAction(QStringLiteral("mnuCZY"));
    mnuSysID = menuAction(QStringLiteral("mnuSysID"));
    mnuChangCZY = menuAction(QStringLiteral("mnuChangCZY"));
    mnuSysLock = menuAction(QStringLiteral("mnuSysLock"));
    mnuNetUser = menuAction(QStringLiteral("mnuNetUser"));
    mnuOptions = menuAction(QStringLiteral("mnuOptions"));
    mnuSysPrintSetup = menuAction(QStringLiteral("mnuSysPrintSetup"));
    mnuSysExit = menuAction(QStringLiteral("mnuSysExit"));
    mnuIn = menuAction(QStringLiteral("mnuIn"));
    mnuZLRenShu = menuAction(QStringLiteral("mnuZLRenShu"));
    mnuZLcangKu = menuAction(QStringLiteral("mnuZLcangKu"));
    mnuZLjiliangdanwei = menuAction(QStringLiteral("mnuZLjiliangdanwei"));
    mnuKeHu = menuAction(QStringLiteral("mnuKeHu"));
    mnuZLdanwei = menuAction(QStringLiteral("mnuZLdanwei"));
    mnuZLfenLei = menuAction(QStringLiteral("mnuZLfenLei"));
    mnuZLyaoPing = menuAction(QStringLiteral("mnuZLyaoPing"));
    mnuCHjiHua = menuAction(QStringLiteral("mnuCHjiHua"));
    mnuCHruKu = menuAction(QStringLiteral("mnuCHruKu"));
    mnuCHqingLing = menuAction(QStringLiteral("mnuCHqingLing"));
    mnuCHsunHao = menuAction(QStringLiteral("mnuCHsunHao"));
    mnuCH = menuAction(QStringLiteral("mnuCH"));
    mnuCHTZ = menuAction(QStringLiteral("mnuCHTZ"));
    mnuKcpd = menuAction(QStringLiteral("mnuKcpd"));
    mnuTongJiRuKu = menuAction(QStringLiteral("mnuTongJiRuKu"));
    mnuDiaoBoTongJi = menuAction(QStringLiteral("mnuDiaoBoTongJi"));
    mnuCHkc = menuAction(QStringLiteral("mnuCHkc"));
    mnuKcJinXiaoQi = menuAction(QStringLiteral("mnuKcJinXiaoQi"));
    mnuToolsFindYP = menuAction(QStringLiteral("mnuToolsFindYP"));
    mnuSale1 = menuAction(QStringLiteral("mnuSale1"));
    mnuSale2 = menuAction(QStringLiteral("mnuSale2"));
    mnuSaleShouKuan = menuAction(QStringLiteral("mnuSaleShouKuan"));
    mnuViewCalc = menuAction(QStringLiteral("mnuViewCalc"));
    mnuLSSetup = menuAction(QStringLiteral("mnuLSSetup"));
    mnuLShuizong = menuAction(QStringLiteral("mnuLShuizong"));
    mnuLSshangbao = menuAction(QStringLiteral("mnuLSshangbao"));
    mnuZLJiLu = menuAction(QStringLiteral("mnuZLJiLu"));
    mnuZLJiLuSale = menuAction(QStringLiteral("mnuZLJiLuSale"));
    mnuZLView = menuAction(QStringLiteral("mnuZLView"));
    mnuRptKuCun = menuAction(QStringLiteral("mnuRptKuCun"));
    mnuRptCaiGou = menuAction(QStringLiteral("mnuRptCaiGou"));
    mnuRptRuKu = menuAction(QStringLiteral("mnuRptRuKu"));
    mnuRptQingLing = menuAction(QStringLiteral("mnuRptQingLing"));
    mnuRptFenXiao = menuAction(QStringLiteral("mnuRptFenXiao"));
    mnuRptSunHao = menuAction(QStringLiteral("mnuRptSunHao"));
    mnuRptDiaoBa = menuAction(QStringLiteral("mnuRptDiaoBa"));
    mnuRptPanDian = menuAction(QStringLiteral("mnuRptPanDian"));
    mnuGSPWord = menuAction(QStringLiteral("mnuGSPWord"));
    mnuGSPWord2 = menuAction(QStringLiteral("mnuGSPWord2"));
    mnuGSPExcel = menuAction(QStringLiteral("mnuGSPExcel"));
    mnuDaoHang = menuAction(QStringLiteral("mnuDaoHang"));
    mnuStatusBar = menuAction(QStringLiteral("mnuStatusBar"));
    mnuWindowCascade = menuAction(QStringLiteral("mnuWindowCascade"));
    mnuWindowTileHorizontal = menuAction(QStringLiteral("mnuWindowTileHorizontal"));
    mnuWindowTileVertical = menuAction(QStringLiteral("mnuWindowTileVertical"));
    mnuWindowArrangeIcons = menuAction(QStringLiteral("mnuWindowArrangeIcons"));
    mnuHlpEasy = menuAction(QStringLiteral("mnuHlpEasy"));
    mnuHlpTopic = menuAction(QStringLiteral("mnuHlpTopic"));
    mnuHlpIndex = menuAction(QStringLiteral("mnuHlpIndex"));
    mnuAbout = menuAction(QStringLiteral("mnuAbout"));

    // The window menu ends with the open child windows.
    connect(mnuWindow, &QMenu::aboutToShow, this, &fMain::fillWindowList);
}

void fMain::fillWindowList()
{
    qDeleteAll(m_windowList);
    m_windowList.clear();
    const QList<QMdiSubWindow*> windows = m_mdi->subWindowList();
    if (windows.isEmpty())
        return;
    m_windowList << mnuWindow->addSeparator();
    int n = 0;
    for (QMdiSubWindow* sub : windows) {
        QAction* action = mnuWindow->addAction(QStringLiteral("&%1 %2").arg(++n).arg(sub->windowTitle()));
        action->setCheckable(true);
        action->setChecked(sub == m_mdi->activeSubWindow());
        QPointer<QMdiSubWindow> target(sub);
        connect(action, &QAction::triggered, this, [this, target] {
            if (target) {
                if (target->isMinimized())
                    target->showNormal();
                m_mdi->setActiveSubWindow(target);
            }
        });
        m_windowList << action;
    }
}

bool fMain::optionsEnabled() const
{
    return mnuOptions && mnuOptions->isEnabled();
}

bool fMain::guard(const char* item)
{
    const MainMenuItem* entry = FindMainMenuItem(QString::fromLatin1(item));
    return entry && PassesGuard(*entry, this);
}

void fMain::runHooked(const char* item)
{
    if (!guard(item))
        return;
    MenuCommandHooks::instance().run(QString::fromLatin1(item) + QStringLiteral("_Click"));
}

// 系统

void fMain::mnuSysBeiFen_Click()
{
    ShowBackupWindow(true, this);
}

void fMain::ShowBackupWindow(bool backup, QWidget* owner)
{
    if (m_backupWindow) {
        if (m_backupWindow->bBeiFen == backup) {
            m_backupWindow->raise();
            m_backupWindow->activateWindow();
            return;
        }
        m_backupWindow->close();
    }
    auto* window = new exchange::sBeiFen(owner, backup);
    m_backupWindow = window;
    window->show();
}

exchange::sBeiFen* fMain::backupWindow() const
{
    return m_backupWindow.data();
}

void fMain::mnuDeleteAll_Click()
{
    runHooked("mnuDeleteAll");
}

void fMain::mnuCZY_Click()
{
    if (guard("mnuCZY"))
        exchange::OpenOperatorsWindow(this);
}

void fMain::mnuSysID_Click()
{
    ChangeOwnPassword(this);
}

void fMain::mnuChangCZY_Click()
{
    if (guard("mnuChangCZY"))
        exchange::OpenChangeOperatorWindow(this);
}

void fMain::mnuSysLock_Click()
{
    fLock lock(this);
    lock.exec();
}

void fMain::mnuNetUser_Click()
{
    const MenuCommandHooks& hooks = MenuCommandHooks::instance();
    if (hooks.queryView)
        hooks.queryView(NetUserQuery(), NetUserTitle());
}

void fMain::mnuOptions_Click()
{
    if (guard("mnuOptions"))
        ShowOptions(this);
}

QPrinter* fMain::printer()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>();
    return m_printer.get();
}

void fMain::mnuSysPrintSetup_Click()
{
    // The printer dialog in its set-up role: which printer, its paper and orientation, kept
    // for the program's printing. Nothing is printed here.
    try {
        QPrintDialog dialog(printer(), this);
        dialog.setWindowTitle(QStringLiteral("打印设置"));
        dialog.setOptions(QAbstractPrintDialog::PrintDialogOptions());
        if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
            if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok))
                ok->setText(QStringLiteral("确定"));
        }
        dialog.exec();
    } catch (...) {
        // The printer set-up ends silently: nothing was changed and nothing waits on it.
    }
}

void fMain::mnuSysExit_Click()
{
    close();
}

// 资料

void fMain::mnuIn_Click() { runHooked("mnuIn"); }
void fMain::mnuZLRenShu_Click() { runHooked("mnuZLRenShu"); }
void fMain::mnuZLcangKu_Click() { runHooked("mnuZLcangKu"); }
void fMain::mnuZLjiliangdanwei_Click() { runHooked("mnuZLjiliangdanwei"); }
void fMain::mnuKeHu_Click() { runHooked("mnuKeHu"); }
void fMain::mnuZLdanwei_Click() { runHooked("mnuZLdanwei"); }
void fMain::mnuZLfenLei_Click() { runHooked("mnuZLfenLei"); }
void fMain::mnuZLyaoPing_Click() { runHooked("mnuZLyaoPing"); }

// 库存

void fMain::mnuCHjiHua_Click() { runHooked("mnuCHjiHua"); }
void fMain::mnuCHruKu_Click() { runHooked("mnuCHruKu"); }
void fMain::mnuCHqingLing_Click() { runHooked("mnuCHqingLing"); }
void fMain::mnuCHsunHao_Click() { runHooked("mnuCHsunHao"); }
void fMain::mnuCH_Click() { runHooked("mnuCH"); }
void fMain::mnuCHTZ_Click() { runHooked("mnuCHTZ"); }
void fMain::mnuKcpd_Click() { runHooked("mnuKcpd"); }
void fMain::mnuTongJiRuKu_Click() { runHooked("mnuTongJiRuKu"); }
void fMain::mnuDiaoBoTongJi_Click() { runHooked("mnuDiaoBoTongJi"); }
void fMain::mnuCHkc_Click() { runHooked("mnuCHkc"); }
void fMain::mnuKcJinXiaoQi_Click() { runHooked("mnuKcJinXiaoQi"); }

void fMain::mnuToolsFindYP_Click()
{
    // Each step goes on past its own failure, as the look-up always did; the typed code is
    // only ever a bound value.
    QString room;
    try {
        room = ui::InputBox(QStringLiteral("请输入要检索的库房编号："), QString(), Options().DefaultStoreRoom, this);
    } catch (...) {
        // Each step of the look-up goes on: an empty code meets the no-room alert below.
    }
    bool found = false;
    try {
        data::DataObjects& shared = data::Shared();
        found = shared.isOpen() && StoreRoomExists(*shared.MainDatabase, room);
    } catch (...) {
        // A failing look-up counts as no such room: the alert below says so.
    }
    if (!found) {
        alerts::DisplayAlert(this, QStringLiteral("没有库房'") + room + QStringLiteral("'"), 3000,
                             alerts::AlertSoundWarning);
        return;
    }
    if (room.isEmpty())
        return;
    const MenuCommandHooks& hooks = MenuCommandHooks::instance();
    if (!hooks.drugSearch)
        return;
    QWidget* picker = nullptr;
    try {
        picker = hooks.drugSearch(room);
    } catch (...) {
        // Each step of the look-up goes on past its own failure: without a picker it ends below.
    }
    if (!picker)
        return;
    SetActiveDocumentForm(picker);
    try {
        picker->show();
        picker->raise();
        picker->activateWindow();
    } catch (...) {
        // Each step of the look-up goes on past its own failure: the picker stays as it is.
    }
}

// 销售

void fMain::mnuSale1_Click()
{
    if (!guard("mnuSale1"))
        return;
    if (const auto& hook = MenuCommandHooks::instance().salesWindow)
        hook(false);
}

void fMain::mnuSale2_Click()
{
    if (!guard("mnuSale2"))
        return;
    if (const auto& hook = MenuCommandHooks::instance().salesWindow)
        hook(true);
}

void fMain::mnuSaleShouKuan_Click() { runHooked("mnuSaleShouKuan"); }

void fMain::mnuViewCalc_Click()
{
    // Linux has no one calculator: the first of the usual ones that is installed.
    try {
        for (const QString& name : CalculatorPrograms()) {
            const QString path = Desktop().findProgram(name);
            if (path.isEmpty())
                continue;
            if (Desktop().startDetached(path, {}))
                return;
            data::ShowError(0, {53, QStringLiteral("无法启动计算器程序 ") + path});
            return;
        }
        data::ShowError(0, {53, QStringLiteral("找不到计算器程序(") + CalculatorPrograms().join(QStringLiteral("、")) + QStringLiteral(")")});
    } catch (...) {
        data::ShowError(0);
    }
}

// 连锁

void fMain::mnuLSSetup_Click() { runHooked("mnuLSSetup"); }

// 统计

void fMain::mnuZLJiLu_Click() { runHooked("mnuZLJiLu"); }
void fMain::mnuZLJiLuSale_Click() { runHooked("mnuZLJiLuSale"); }

void fMain::mnuZLView_Click()
{
    if (!guard("mnuZLView"))
        return;
    const MenuCommandHooks& hooks = MenuCommandHooks::instance();
    if (!hooks.dataTreeView)
        return;
    mnuZLView->setChecked(!mnuZLView->isChecked());
    try {
        hooks.dataTreeView(mnuZLView->isChecked());
    } catch (...) {
        // The toggle ignores a failing view: the menus and the other windows stay usable.
    }
}

void fMain::mnuRptKuCun_Click() { runHooked("mnuRptKuCun"); }

void fMain::showSummary(const char* item)
{
    const auto& hook = MenuCommandHooks::instance().summaryDialog;
    if (!hook)
        return;
    for (const SummaryKind& kind : SummaryKinds()) {
        if (qstrcmp(kind.item, item) == 0) {
            hook(kind);
            return;
        }
    }
}

void fMain::mnuRptCaiGou_Click() { showSummary("mnuRptCaiGou"); }
void fMain::mnuRptRuKu_Click() { showSummary("mnuRptRuKu"); }
void fMain::mnuRptQingLing_Click() { showSummary("mnuRptQingLing"); }
void fMain::mnuRptFenXiao_Click() { showSummary("mnuRptFenXiao"); }
void fMain::mnuRptSunHao_Click() { showSummary("mnuRptSunHao"); }
void fMain::mnuRptDiaoBa_Click() { showSummary("mnuRptDiaoBa"); }
void fMain::mnuRptPanDian_Click() { showSummary("mnuRptPanDian"); }

// GSP档案

void fMain::openGspFolder(const char* item)
{
    // The operator opens the ready-made forms himself; the program only shows the folder.
    const QString folder = GspFolder(QString::fromLatin1(item));
    if (!QFileInfo(folder).isDir()) {
        alerts::DisplayAlert(this, QStringLiteral("找不到文件夹:") + QDir::toNativeSeparators(folder), 3000,
                             alerts::AlertSoundWarning);
        return;
    }
    if (!Desktop().openUrl(QUrl::fromLocalFile(folder)))
        alerts::DisplayAlert(this, QStringLiteral("无法打开文件夹:") + QDir::toNativeSeparators(folder), 3000,
                             alerts::AlertSoundWarning);
}

void fMain::mnuGSPWord_Click() { openGspFolder("mnuGSPWord"); }
void fMain::mnuGSPWord2_Click() { openGspFolder("mnuGSPWord2"); }
void fMain::mnuGSPExcel_Click() { openGspFolder("mnuGSPExcel"); }

// 窗口

fDaohang* fMain::navigationView() const
{
    return m_navigation.data();
}

void fMain::showNavigationView()
{
    if (m_navigation && m_navigationWindow) {
        m_navigationWindow->show();
        m_mdi->setActiveSubWindow(m_navigationWindow);
        return;
    }
    auto* view = new fDaohang(*this);
    QMdiSubWindow* sub = m_mdi->addSubWindow(view, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                                       | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(view->windowTitle());
    sub->setWindowIcon(view->windowIcon());
    // A fixed single border: the frame holds the board exactly and cannot be resized.
    sub->adjustSize();
    sub->setFixedSize(sub->size());
    const double tpp = ui::TwipsPerPixel(this);
    sub->move(ui::TwipsToPixels(600, tpp), ui::TwipsToPixels(500, tpp));
    m_navigation = view;
    m_navigationWindow = sub;
    sub->show();
}

void fMain::focusNavigationView()
{
    if (!m_navigation || !m_navigationWindow)
        return;
    m_mdi->setActiveSubWindow(m_navigationWindow);
    m_navigation->setFocus();
}

void fMain::mnuDaoHang_Click()
{
    mnuDaoHang->setChecked(!mnuDaoHang->isChecked());
    if (mnuDaoHang->isChecked()) {
        showNavigationView();
    } else if (m_navigationWindow) {
        m_navigationWindow->close();
    }
}

void fMain::mnuStatusBar_Click()
{
    mnuStatusBar->setChecked(!mnuStatusBar->isChecked());
    Pic->setVisible(mnuStatusBar->isChecked());
}

void fMain::mnuWindowCascade_Click()
{
    m_mdi->cascadeSubWindows();
}

void fMain::tileSubWindows(bool horizontal)
{
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        if (sub->isVisible() && !sub->isMinimized())
            windows << sub;
    }
    if (windows.isEmpty())
        return;
    const QRect area = m_mdi->viewport()->rect();
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* sub = windows[i];
        if (sub->isMaximized())
            sub->showNormal();
        // Horizontal tiling stacks wide windows one above the other; vertical sets tall ones
        // side by side.
        const QRect r = horizontal
                            ? QRect(area.left(), area.top() + area.height() * i / n, area.width(), area.height() / n)
                            : QRect(area.left() + area.width() * i / n, area.top(), area.width() / n, area.height());
        sub->setGeometry(r);
    }
}

void fMain::mnuWindowTileHorizontal_Click()
{
    tileSubWindows(true);
}

void fMain::mnuWindowTileVertical_Click()
{
    tileSubWindows(false);
}

void fMain::mnuWindowArrangeIcons_Click()
{
    // Minimised child windows line up along the bottom edge, left to right.
    const QRect area = m_mdi->viewport()->rect();
    int x = area.left();
    int y = -1;
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        if (!sub->isMinimized())
            continue;
        const QSize size = sub->size();
        if (y < 0)
            y = area.bottom() + 1 - size.height();
        if (x + size.width() > area.right() + 1 && x > area.left()) {
            x = area.left();
            y -= size.height();
        }
        sub->move(x, y);
        x += size.width();
    }
}

// 帮助

void fMain::mnuHlpTopic_Click()
{
    const QString address = DemonstrationDownloadAddress();
    if (address.isEmpty())
        return;
    try {
        Desktop().openUrl(QUrl(address));
    } catch (...) {
        data::ShowError(0);
    }
}

void fMain::mnuHlpIndex_Click()
{
    // The help file is handed to whatever viewer the desktop has for its kind.
    const QString file = m_helpFile.isEmpty() ? os::ProgramFolder() + QStringLiteral("/his.chm") : m_helpFile;
    if (!QFileInfo(file).isFile()) {
        alerts::DisplayAlert(this, QStringLiteral("找不到帮助文件:") + QDir::toNativeSeparators(file), 3000,
                             alerts::AlertSoundWarning);
        return;
    }
    if (!Desktop().openUrl(QUrl::fromLocalFile(file)))
        alerts::DisplayAlert(this, QStringLiteral("无法打开帮助文件:") + QDir::toNativeSeparators(file), 3000,
                             alerts::AlertSoundWarning);
}

void fMain::mnuAbout_Click()
{
    fAbout about(this);
    about.exec();
}

} // namespace qz::shell
