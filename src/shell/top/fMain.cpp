#include "shell/top/fMain.h"

#include "alerts/cMsg.h"
#include "data/errorreport.h"
#include "data/filemaintenance.h"
#include "data/shareddata.h"
#include "platform/dao/engineerror.h"
#include "platform/os/computername.h"
#include "platform/os/programfolder.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/readtext.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/messagebox.h"
#include "shell/core/optionglobals.h"
#include "shell/core/settingkeys.h"
#include "shell/top/Options.h"
#include "shell/top/fEnter.h"
#include "shell/top/fSplash.h"
#include "shell/top/shutdownrules.h"
#include "shell/top/twips.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace qz::shell {

QPointer<fMain> fMain::s_loaded;

namespace {

QString titleSetting()
{
    return settings::GetSetting(data::session().SettingsAppName, QStringLiteral("System"), QStringLiteral("Title"),
                                ProductTitle());
}

} // namespace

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
    const double tpp = TwipsPerPixel(this);
    Pic = new QWidget(frame);
    Pic->setFixedHeight(TwipsToPixels(315, tpp));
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
    const double tpp = TwipsPerPixel(this);
    StatusBAR->setGeometry(0, 0, width(), TwipsToPixels(285, tpp));
    Prb->setGeometry(TwipsRect(15, 15, 5505, 255, tpp));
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
        [this] { setWindowTitle(titleSetting()); return Continue; },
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
        [this] { m_optionsEnabled = data::session().CurrentOperator == QLatin1String("admin"); return Continue; },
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
        }
        try {
            data::DataObjects& shared = data::Shared();
            if (shared.isOpen())
                SignOffSeat(*shared.MainDatabase, data::session().CurrentOperator, os::ComputerName());
        } catch (...) {
        }
    }
    // The sales window and the item pickers are owned by this window and go with it.
    if (!bUnload) {
        try {
            data::Shared().release();
        } catch (...) {
        }
        try {
            BackUp(false);
        } catch (...) {
        }
    }
    try {
        if (fSplash* splash = fSplash::current())
            splash->close();
    } catch (...) {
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

} // namespace qz::shell
