#include "shell/top/fMain.h"

#include "alerts/alertreporter.h"
#include "alerts/cMsg.h"
#include "alerts/fPopTip.h"
#include "documents/documentwindowbase.h"
#include "documents/fAddToGrdSale.h"
#include "documents/fAddToGrdpd.h"
#include "data/columnvalue.h"
#include "data/errorreport.h"
#include "data/filemaintenance.h"
#include "data/opendatafile.h"
#include "data/reopenoffer.h"
#include "data/seats.h"
#include "data/shareddata.h"
#include "widgets/windowlook.h"
#include "exchange/sBeiFen.h"
#include "exchange/sCngCZY.h"
#include "exchange/sUser.h"
#include "exchange/repairoutcome.h"
#include "exchange/staleseats.h"
#include "lists/recordwindow.h"
#include "platform/dao/engineerror.h"
#include "platform/os/programfolder.h"
#include "platform/print/printjob.h"
#include "platform/print/printsetup.h"
#include "platform/print/sharedprinter.h"
#include "platform/ui/messageboxscript.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/readtext.h"
#include "platform/ui/looptop.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/twips.h"
#include "platform/ui/waitnotice.h"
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
#include "shell/top/listhooks.h"
#include "shell/top/mainmenu.h"
#include "shell/top/shutdownrules.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>

namespace qz::shell {

QPointer<fMain> fMain::s_loaded;

fMain::fMain(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(ProductTitle());
    // MDI children and dialogs fall back to the application's icon, else to the toolkit's logo.
    QApplication::setWindowIcon(widgets::ProgramIcon());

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
    RegisterListViewerHooks();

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

namespace {

// The words that say why the reopening waits, while they stand: one copy for each time it was
// held (the clerk may press 确定 again meanwhile, each refusal offering the reopen again).
QList<QPointer<alerts::fPopTip>>& heldWords()
{
    static QList<QPointer<alerts::fPopTip>> words;
    return words;
}

// The reopening waits for a document being entered: once it is saved or cancelled, or its window
// closed, the offer comes again. One watch at a time, on the window the latest refusal named.
void offerReopenAgainWhenDone(documents::DocumentWindowBase& window)
{
    static QPointer<QObject> watch;
    if (watch) {
        watch->disconnect();
        delete watch;
    }
    // A child of the window: it goes when the entry ends, or with the window; either way the
    // offer follows, once the event loop runs again.
    watch = new QObject(&window);
    QObject::connect(&window, &documents::DocumentWindowBase::entryEnded, watch, &QObject::deleteLater);
    QObject::connect(watch, &QObject::destroyed, [] { data::OfferReopenIfReplaced(); });
}

// The data file was replaced under this seat: the windows holding the old file's data objects
// close, the file opens again and the seat signs on in it. The record windows (stock, catalogue,
// partners …) stay and read their rows from the new file; one adding or editing a row does not
// hold the reopening up, as its 确定 could never store the row on the replaced file: the row is
// dropped, in words. A document being entered or edited does hold it up, before anything closes,
// also where leaving its window released it (closing would drop it unseen): it can no more be
// saved than that row, so the clerk is told to note it down and cancel it, and the offer comes
// again when that is done.
//
// Closing a window and a question each run the event loop, which releases the windows
// closed before (and every window of theirs: a box's pop-up list, a picker). So every window is
// reached through a guard, from a list taken after the last thing that ran.
void reopenDataFile(fMain& main)
{
    QList<QPointer<QMdiSubWindow>> subs;
    for (QMdiSubWindow* sub : main.mdiArea()->subWindowList())
        subs << sub;
    for (const QPointer<QMdiSubWindow>& sub : subs) {
        auto* document = sub ? qobject_cast<documents::DocumentWindowBase*>(sub->widget()) : nullptr;
        if (document && document->mode() != 0) {
            offerReopenAgainWhenDone(*document);
            // Long enough to be read through: it tells the clerk what to do before the offer
            // comes again. Not a notice that waits for 确定, and taken down once the file is
            // reopened: it would stand there saying the file was not.
            if (QPointer<alerts::fPopTip> words =
                    alerts::cMsg::instance().ShowNotice(&main, data::ReopenHeldByEntryText(document->windowTitle()), 10000,
                                                        alerts::AlertSoundWarning))
                heldWords() << words;
            return;
        }
    }
    // The navigation view holds no data objects: it stays.
    for (const QPointer<QMdiSubWindow>& sub : subs)
        if (sub && !qobject_cast<fDaohang*>(sub->widget()) && !sub->close())
            return;
    try {
        documents::UnloadStockTakingPicker();
        documents::fAddToGrdSale::Unload();
    } catch (...) {
        // A picker that cannot close goes with the old data objects all the same.
    }
    if (data::OpenDataFile(data::session().DataFilePath) != data::OpenResult::Opened)
        return;
    // Every copy goes: none may stand there saying the file was not reopened. Taken off the list
    // first, as taking one down may run what shows another.
    for (const QPointer<alerts::fPopTip>& words : std::exchange(heldWords(), {}))
        if (words)
            words->dismiss();
    QList<QPointer<lists::RecordWindow>> records;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<lists::RecordWindow*>(top))
            records << window;
    for (const QPointer<lists::RecordWindow>& window : records)
        if (window)
            window->DataFileReopened();
    try {
        data::RegisterSeat(*data::Shared().MainDatabase, data::session().seatOperator(), QDateTime::currentDateTime());
    } catch (...) {
        data::ShowError(0);
    }
    alerts::DisplayAlert(&main, QStringLiteral("数据文件已重新打开。"), 3000, alerts::AlertSoundNotice);
}

// The record windows the main window owns that are shown, each guarded: closing one may run the
// event loop, which releases those closed before.
QList<QPointer<lists::RecordWindow>> shownRecordWindows(fMain& main)
{
    QList<QPointer<lists::RecordWindow>> records;
    for (lists::RecordWindow* w : main.findChildren<lists::RecordWindow*>(Qt::FindDirectChildrenOnly))
        if (w->isVisible())
            records << w;
    return records;
}

} // namespace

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
        [this] {
            // A wait for another seat that lasts says so in the status bar, drawn at once.
            ui::InstallWaitNotice([self = QPointer<fMain>(this)](const QString& text) {
                if (self)
                    self->setStatusPanel(text.isEmpty() ? QStringLiteral("就绪") : text);
            });
            data::SetDataFileReopener([self = QPointer<fMain>(this)] {
                if (self)
                    reopenDataFile(*self);
            });
            // The reopen closes windows: it is offered and run only where no window's own work
            // is under way, whatever loop the refused write's notices turned.
            data::SetReopenOfferPlace(ui::RunAtTopOfEventLoop);
            return Continue;
        },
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
        // Signed on: the printers and the default printer's page set-up are asked for now, off
        // this thread, so that the first print waits for neither.
        [] { print::PreparePrinting(); return Continue; },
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

void fMain::setStatusPanel(const QString& text)
{
    if (!m_statusPanel)
        return;
    m_statusPanel->setText(text);
    // Long work runs without the event loop; the text must show while it lasts.
    m_statusPanel->repaint();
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
    // So do the record windows it owns (the catalogue, the stock, the partners…): one adding or
    // editing a row refuses, and the program stays open with what was typed there. One holding a
    // row the data file refused does not hold the program, but its row is dropped only once the
    // exit is answered 是 (MDIForm_Unload): 否 keeps it as typed. Without the question (a forced
    // stop) it goes now, as the others do.
    const bool asking = bEnter && !bUnload;
    for (const QPointer<lists::RecordWindow>& w : shownRecordWindows(*this)) {
        if (!w || (asking && w->holdsRowRefusedByFile()))
            continue;
        if (!w->close()) {
            event->ignore();
            return;
        }
    }
    int Cancel = 0;
    MDIForm_Unload(Cancel);
    if (Cancel != 0) {
        event->ignore();
        return;
    }
    m_unloaded = true;
    event->accept();
    // The exit is done: nothing the program still shows may keep it running without a window.
    // A run of pages still being handed to the print service is waited for a while; pages it
    // could not hand over by then are named. Then the print watch and its notices stop, and the
    // program ends once the alerts still up (the exit backup's among them) have been read.
    print::WhenRunsHandedOver(print::RunsAtExitMs, [](const QStringList& notHanded) {
        for (const QString& text : notHanded)
            alerts::DisplayAlert(nullptr, text, 3000, alerts::AlertSoundStop);
        alerts::EndWhenAlertsGone([] { QCoreApplication::quit(); });
    });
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
        // The record windows still open hold a row the data file refused: it is dropped now, in
        // words, with the window.
        for (const QPointer<lists::RecordWindow>& w : shownRecordWindows(*this)) {
            try {
                if (w)
                    w->close();
            } catch (...) {
                // Each shutdown step stands alone: the window goes with the main window all the same.
            }
        }
        try {
            data::DataObjects& shared = data::Shared();
            if (shared.isOpen())
                data::SignOffSeat(*shared.MainDatabase, data::session().seatOperator());
        } catch (...) {
            // A missing NetUser row or a failed delete must not stop the way out.
        }
    }
    // The sales window and the item pickers are owned by this window and go with it; the
    // stock-taking and sales pickers are unloaded first, so that they keep their boxes' settings.
    if (!bUnload) {
        try {
            documents::UnloadStockTakingPicker();
            documents::fAddToGrdSale::Unload();
        } catch (...) {
            // Each shutdown step stands alone: a picker that cannot close goes with this window.
        }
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
                // The program ends right after: the alert waits for its 确定 (or its time), as
                // its text says, instead of vanishing with the main window. The toast owns itself.
                QPointer<alerts::fPopTip> tip = new alerts::fPopTip;
                tip->Display(QStringLiteral("备份数据至：") + target + QStringLiteral("完成。按确定后您可以退出了。"), 3000,
                             alerts::AlertSoundNotice, alerts::fPopTip::Modal::WaitForOk);
                if (tip)
                    tip->objHost = this;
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
    // seat is signed on and the copy is complete. Done, the program stops, its seat signed off
    // in the new file (the row was copied into it); refused, the file is as it was and the
    // program carries on with it.
    const QString path = data::session().DataFilePath;
    const QStringList clearSeats = exchange::ConfirmStaleSeats(data::StaleSeatsOf(path), this);
    data::MaintenanceResult result;
    try {
        data::Shared().release();
        result = data::CompactDataFileInPlace(path, clearSeats);
    } catch (...) {
        data::ShowError(0);
    }
    // A repair that could not bring back every row is no success: the user keeps the new file
    // or puts the original back, and the program stops as after a compaction.
    if (!result.keptOriginal.isEmpty()) {
        // Signed off only in the rebuilt file: nothing is written into an original put back,
        // which stays byte for byte as it was kept. The seat's row left in it is taken over by
        // the next login here, and offered for clearing to a maintenance elsewhere, as any row
        // of a seat that is gone.
        if (exchange::AnswerLostRows(result, path, this)) {
            try {
                data::SignOffSeat(*data::OpenWithDataKey(path), data::session().seatOperator());
            } catch (...) {
                // The row only names a seat that is gone; the next maintenance offers to clear it.
            }
        }
        bUnload = true;
        close();
        return;
    }
    if (result.ok) {
        if (!exchange::ShowWrittenAnew(QStringLiteral("数据已压缩，以下数据已重新写入，请核对："), result, this))
            alerts::DisplayAlert(this, exchange::WithNotice(QStringLiteral("成功压缩数据!"), result), 3000,
                                 alerts::AlertSoundNotice);
        try {
            data::SignOffSeat(*data::OpenWithDataKey(path), data::session().seatOperator());
        } catch (...) {
            // The row only names a seat that is gone; the next maintenance offers to clear it.
        }
    } else {
        if (!result.message.isEmpty())
            alerts::DisplayAlert(this, result.message, 3000, alerts::AlertSoundWarning);
        try {
            if (data::OpenDataFile(path) == data::OpenResult::Opened)
                return;
        } catch (...) {
            data::ShowError(0);
        }
    }
    bUnload = true;
    close();
}

// --- Menus -------------------------------------------------------------------------------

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
        if (item.shortcut[0] != '\0') {
            action->setShortcut(QKeySequence(QString::fromLatin1(item.shortcut), QKeySequence::PortableText));
            // The windows the program opens beside this one (statistics, reports, record windows)
            // are windows of their own: the menu's keys must reach the menu from them too. A
            // modal dialog still holds them off.
            action->setShortcutContext(Qt::ApplicationShortcut);
        }
        action->setEnabled(item.enabled);
        action->setVisible(item.visible);
        action->setCheckable(item.checkable);
        action->setChecked(item.checked);
        m_actions.insert(name, action);
        connect(action, &QAction::triggered, this, [this, action, name] {
            // The command itself turns a check mark over, whether it comes from the menu, its
            // key or the navigation view; undo the menu's own turn first.
            if (action->isCheckable())
                action->setChecked(!action->isChecked());
            runCommand(name);
        });
    }
#define QZ_FMAIN_BIND(name, row) name = menuAction(QString::fromLatin1(#name));
#define QZ_FMAIN_SKIP(row)
    QZ_MAIN_MENU_ITEMS(QZ_FMAIN_BIND, QZ_FMAIN_SKIP)
#undef QZ_FMAIN_BIND
#undef QZ_FMAIN_SKIP

    // The window menu ends with the open child windows.
    connect(mnuWindow, &QMenu::aboutToShow, this, &fMain::fillWindowList);

    // The menu bar's way in from the keyboard that no window takes for itself: a document
    // window's buttons own Alt+S and Alt+P, the letters of 系统 and 销售.
    auto* menuKey = new QAction(this);
    menuKey->setObjectName(QStringLiteral("menuBarKey"));
    menuKey->setShortcut(QKeySequence(Qt::Key_F10));
    menuKey->setShortcutContext(Qt::ApplicationShortcut);
    connect(menuKey, &QAction::triggered, this, [this] {
        const QList<QAction*> titles = menuBar()->actions();
        if (titles.isEmpty())
            return;
        activateWindow();
        menuBar()->setActiveAction(titles.first());
    });
    addAction(menuKey);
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

void fMain::runCommand(const QString& name)
{
    const MainMenuItem* item = FindMainMenuItem(name);
    if (!item || !PassesGuard(*item, this))
        return;
    if (const Command own = ownCommands().value(name)) {
        own(*this);
        return;
    }
    for (const SummaryKind& kind : SummaryKinds()) {
        if (name == QLatin1String(kind.item)) {
            if (const auto& hook = MenuCommandHooks::instance().summaryDialog)
                hook(kind);
            return;
        }
    }
    MenuCommandHooks::instance().run(item->commandName());
}

const QHash<QString, fMain::Command>& fMain::ownCommands()
{
    // Each runs after its item's guard. The other items' windows are owned elsewhere and come
    // through MenuCommandHooks by the command's name ("mnuCHruKu_Click").
    static const QHash<QString, Command> commands = {
        // 系统
        {QStringLiteral("mnuSysBeiFen"), [](fMain& m) { m.ShowBackupWindow(true, &m); }},
        {QStringLiteral("mnuCZY"), [](fMain& m) { exchange::OpenOperatorsWindow(&m); }},
        {QStringLiteral("mnuSysID"), [](fMain& m) { ChangeOwnPassword(&m); }},
        {QStringLiteral("mnuChangCZY"), [](fMain& m) { exchange::OpenChangeOperatorWindow(&m); }},
        {QStringLiteral("mnuSysLock"),
         [](fMain& m) {
             fLock lock(&m);
             lock.exec();
         }},
        {QStringLiteral("mnuNetUser"),
         [](fMain&) {
             if (const auto& hook = MenuCommandHooks::instance().queryView)
                 hook(NetUserQuery(), NetUserTitle());
         }},
        {QStringLiteral("mnuOptions"), [](fMain& m) { ShowOptions(&m); }},
        {QStringLiteral("mnuSysPrintSetup"), [](fMain& m) { m.changePrinterSetup(); }},
        {QStringLiteral("mnuSysExit"), [](fMain& m) { m.close(); }},
        // 库存, 销售
        {QStringLiteral("mnuToolsFindYP"), [](fMain& m) { m.findDrugInRoom(); }},
        {QStringLiteral("mnuSale1"),
         [](fMain&) {
             if (const auto& hook = MenuCommandHooks::instance().salesWindow)
                 hook(false);
         }},
        {QStringLiteral("mnuSale2"),
         [](fMain&) {
             if (const auto& hook = MenuCommandHooks::instance().salesWindow)
                 hook(true);
         }},
        {QStringLiteral("mnuViewCalc"), [](fMain& m) { m.startCalculator(); }},
        // 统计
        {QStringLiteral("mnuZLView"), [](fMain& m) { m.toggleDataTreeView(); }},
        // GSP档案
        {QStringLiteral("mnuGSPWord"), [](fMain& m) { m.openGspFolder(QStringLiteral("mnuGSPWord")); }},
        {QStringLiteral("mnuGSPWord2"), [](fMain& m) { m.openGspFolder(QStringLiteral("mnuGSPWord2")); }},
        {QStringLiteral("mnuGSPExcel"), [](fMain& m) { m.openGspFolder(QStringLiteral("mnuGSPExcel")); }},
        // 窗口
        {QStringLiteral("mnuDaoHang"),
         [](fMain& m) {
             m.mnuDaoHang->setChecked(!m.mnuDaoHang->isChecked());
             if (m.mnuDaoHang->isChecked())
                 m.showNavigationView();
             else if (m.m_navigationWindow)
                 m.m_navigationWindow->close();
         }},
        {QStringLiteral("mnuStatusBar"),
         [](fMain& m) {
             m.mnuStatusBar->setChecked(!m.mnuStatusBar->isChecked());
             m.Pic->setVisible(m.mnuStatusBar->isChecked());
         }},
        {QStringLiteral("mnuWindowCascade"), [](fMain& m) { m.m_mdi->cascadeSubWindows(); }},
        // Horizontal tiling stacks wide windows one above the other; vertical sets tall ones
        // side by side.
        {QStringLiteral("mnuWindowTileHorizontal"), [](fMain& m) { m.tileSubWindows(true); }},
        {QStringLiteral("mnuWindowTileVertical"), [](fMain& m) { m.tileSubWindows(false); }},
        {QStringLiteral("mnuWindowArrangeIcons"), [](fMain& m) { m.arrangeIcons(); }},
        // 帮助
        {QStringLiteral("mnuHlpTopic"), [](fMain& m) { m.openDemonstration(); }},
        {QStringLiteral("mnuHlpIndex"), [](fMain& m) { m.openHelpIndex(); }},
        {QStringLiteral("mnuAbout"),
         [](fMain& m) {
             fAbout about(&m);
             about.exec();
         }},
    };
    return commands;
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

void fMain::changePrinterSetup()
{
    // The set-up shows the choice in force and changes it only by its 确定.
    try {
        qz::print::ChangePrintSetup(this);
    } catch (...) {
        // The printer set-up ends silently: nothing was changed and nothing waits on it.
    }
}

void fMain::findDrugInRoom()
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
        found = shared.isOpen()
                && data::LookUpTyped(*shared.MainDatabase, QStringLiteral("库房资料"), QStringLiteral("编号"), QString(room),
                                     [&](const QString& code) {
                                         if (!StoreRoomExists(*shared.MainDatabase, code))
                                             return false;
                                         room = code; // the room as stored: the search names it so
                                         return true;
                                     });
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

void fMain::startCalculator()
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

void fMain::toggleDataTreeView()
{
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

void fMain::openOnDesktop(const QString& path, bool present, const QString& what)
{
    if (!present) {
        alerts::DisplayAlert(this, QStringLiteral("找不到") + what + QStringLiteral(":") + QDir::toNativeSeparators(path),
                             3000, alerts::AlertSoundWarning);
        return;
    }
    if (!Desktop().openUrl(QUrl::fromLocalFile(path)))
        alerts::DisplayAlert(this, QStringLiteral("无法打开") + what + QStringLiteral(":") + QDir::toNativeSeparators(path),
                             3000, alerts::AlertSoundWarning);
}

void fMain::openGspFolder(const QString& item)
{
    // The operator opens the ready-made forms himself; the program only shows the folder.
    const QString folder = GspFolder(item);
    openOnDesktop(folder, QFileInfo(folder).isDir(), QStringLiteral("文件夹"));
}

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
    // The work area maximises whichever child it activates after a maximised one closes; the
    // board has a fixed size and place, and drawn maximised it is a fragment in a corner. Put
    // back without the active mark in the state it is given: that mark activates the main window,
    // taking the keyboard from the window in front that the closing window handed it to.
    connect(sub, &QMdiSubWindow::windowStateChanged, sub, [sub](Qt::WindowStates, Qt::WindowStates now) {
        if (now & Qt::WindowMaximized)
            QTimer::singleShot(0, sub, [sub] {
                sub->setWindowState(sub->windowState()
                                    & ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen | Qt::WindowActive));
            });
    });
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

void fMain::arrangeIcons()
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

void fMain::openDemonstration()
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

void fMain::openHelpIndex()
{
    // The help file is handed to whatever viewer the desktop has for its kind.
    const QString file = m_helpFile.isEmpty() ? os::ProgramFolder() + QStringLiteral("/his.chm") : m_helpFile;
    openOnDesktop(file, QFileInfo(file).isFile(), QStringLiteral("帮助文件"));
}

} // namespace qz::shell
