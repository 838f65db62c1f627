/*
 * Runs the login dialog: finds and opens the data file, lists its operators, checks the chosen
 * one's password and then logs in or starts a repair or restore. Construction builds the controls
 * and opens the file; choosing a name moves the shared users recordset to that operator's row, and
 * OK compares the typed password with whatever row is current. That recordset is therefore the
 * state the handlers share, and after each reopening of the file the row has to be found again.
 * When the engine reports the recordset invalid, the handlers for choosing and for OK reopen the
 * file and try again, up to a limit. Results reach the caller through the host's flags as well as
 * the dialog code.
 */
#include "shell/top/fEnter.h"

#include "alerts/cMsg.h"
#include "data/errorreport.h"
#include "widgets/listfill.h"
#include "data/mainframe.h"
#include "data/opendatafile.h"
#include "data/passwords.h"
#include "data/seats.h"
#include "data/shareddata.h"
#include "exchange/operators.h"
#include "exchange/passwordbox.h"
#include "exchange/sBeiFen.h"
#include "exchange/sRepair.h"
#include "platform/dao/engineerror.h"
#include "platform/os/programfolder.h"
#include "platform/runtime/readtext.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/commondialog.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/twips.h"
#include "shell/core/settingkeys.h"
#include "shell/top/loginhost.h"
#include "shell/top/loginrepair.h"
#include "shell/top/loginrules.h"

#include <QComboBox>
#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>

namespace qz::shell {

namespace {

const QString Caption = QStringLiteral("登陆");
const QString CaptionWithStore = QStringLiteral("登陆：");
const QString OpenTitle = QStringLiteral("打开数据库文件");
// Bar-separated pairs of a description and its patterns, with semicolons between patterns.
// Form_Load's dialog uses this list, which also offers backup files; cmdPath_Click uses the
// shorter one below.
const QString LoadFilter = QStringLiteral("医药系统数据文件|qzData.dat;*.dat|系统数据备份文件|qzBackUp.dat|所有文件|*.*");
const QString RelocateFilter = QStringLiteral("数据文件|qzData.dat;*.dat|所有文件|*.*");
// Hide the read-only box, do not validate typed names.
constexpr int FileDialogFlags = 260;

QString dataPathKey()
{
    return QStringLiteral("DataPath");
}

void saveDataPath(const QString& path)
{
    // The program folder serves as the section, so copies of the program in different folders each
    // remember their own data file. Form_Load reads the value back with the same three keys.
    settings::SaveSetting(data::session().SettingsAppName, os::ProgramFolder(), dataPathKey(), path);
}

// The operator recordset the password and rights checks read; once released (after a repair
// or a restore) it is the engine's "object no longer valid", which the handlers answer by
// opening the data file again.
dao::Recordset& usersRs()
{
    auto& rs = data::Shared().UsersRs;
    if (!rs)
        throw dao::EngineError(dao::ErrorNumber::ObjectInvalid, QStringLiteral("对象无效或不再设置。"));
    return *rs;
}

// The repair and restore windows unload themselves (they delete themselves when closed).
void showOwnedModal(QDialog* window)
{
    // The window may already be gone when exec() returns. The guarded pointer is then null and the
    // delete does nothing; if the window still exists, it is deleted here, so neither case leaks
    // or deletes twice.
    QPointer<QDialog> guard(window);
    window->exec();
    delete guard.data();
}

void alert(const QString& text, int duration, int sound)
{
    alerts::DisplayAlert(data::fMain(), text, duration, sound);
}

} // namespace

fEnter::fEnter(LoginHost& host, QWidget* parent)
    : QDialog(parent)
    , m_host(host)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(Caption);
    // The scale must be known before buildControls() places anything, and the controls must exist
    // before Form_Load() fills them.
    m_tpp = ui::TwipsPerPixel(this);
    buildControls();
    Form_Load();
}

fEnter::~fEnter() = default;

int fEnter::exec()
{
    // Form_Load() runs in the constructor and may already have ended the program there. Its done()
    // came before any event loop, so without this test the base exec() would show the dialog all
    // the same.
    if (m_programEnded)
        return QDialog::Rejected;
    return QDialog::exec();
}

void fEnter::buildControls()
{
    const double tpp = m_tpp;
    auto place = [tpp](QWidget* w, int left, int top, int width, int height) {
        w->setGeometry(ui::TwipsRect(left, top, width, height, tpp));
    };

    Frame1 = new QGroupBox(QStringLiteral("验证操作员"), this);
    place(Frame1, 120, 120, 3960, 1560);
    Label1 = new QLabel(QStringLiteral("操作员:"), Frame1);
    place(Label1, 180, 450, 720, 300);
    cboCZY = new QComboBox(Frame1);
    cboCZY->setEditable(false);
    // Operators' names are mostly Chinese, typed through an input method, which hands its text
    // only to a box that takes it: the list then chooses the name typed, as it does for letters.
    cboCZY->setAttribute(Qt::WA_InputMethodEnabled);
    cboCZY->setToolTip(QStringLiteral("请选中一个操作员"));
    place(cboCZY, 900, 400, 2880, 360);
    Label2 = new QLabel(QStringLiteral("口 令:"), Frame1);
    place(Label2, 180, 990, 720, 300);
    txtId = new QLineEdit(Frame1);
    exchange::MakePasswordBox(txtId);
    txtId->setToolTip(QStringLiteral("在此输入您的密码,按确定。要更多操作单击‘V’。"));
    place(txtId, 900, 940, 2880, 360);

    cmdOk = new QPushButton(QStringLiteral("确定 &O"), this);
    cmdOk->setDefault(true);
    // OK stays off until cboCZY_Click() has found the chosen operator's row, because okSteps()
    // reads the password from the current row without searching for it.
    cmdOk->setEnabled(false);
    cmdOk->setToolTip(QStringLiteral("选中操作员及输入密码后，按此按扭进入系统，要选择操作请点击‘V’。"));
    place(cmdOk, 4260, 240, 1200, 420);
    cmdCancel = new QPushButton(QStringLiteral("取消 &C"), this);
    place(cmdCancel, 4260, 750, 1200, 420);
    cmdOptions = new QPushButton(QStringLiteral("∨"), this);
    // Without auto-default this button does not take over Enter when it has the focus; Enter stays
    // with OK, the default button. The same holds for Cancel and the relocate button.
    cmdOptions->setAutoDefault(false);
    cmdOptions->setToolTip(QStringLiteral("选择此次操作。"));
    place(cmdOptions, 4260, 1260, 1200, 420);
    cmdCancel->setAutoDefault(false);

    lblFistTip = new QLabel(QStringLiteral("欢迎您试用本系统，您是第一次启动本系统，请记住管理员初始密码为：")
                                + QString::fromLatin1(data::InitialAdminPassword),
                            this);
    lblFistTip->setWordWrap(true);
    lblFistTip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(lblFistTip, 180, 1800, 5280, 780);
    lblFistTip->hide();

    // Below the collapsed height, so that collapsing hides it whole.
    Frame2 = new QGroupBox(QStringLiteral("选择操作"), this);
    place(Frame2, 120, 2130, 5340, 1860);
    optDo[0] = new QRadioButton(QStringLiteral("进入系统工作。"), Frame2);
    optDo[3] = new QRadioButton(QStringLiteral("系统有异常,请压缩修复数据。"), Frame2);
    optDo[2] = new QRadioButton(QStringLiteral("从备份数据中恢复数据。"), Frame2);
    optDo[1] = new QRadioButton(QStringLiteral("影射数据。"), Frame2);
    // The index of optDo is the operation that okSteps() tests, not the position on screen. This
    // table gives the screen order: row 1 shows optDo[3] at 330 + 1 * 390 = 720 twips, and the
    // last row, at 1500, ends at 1830, just inside the frame's 1860.
    const int order[] = {0, 3, 2, 1};
    for (int row = 0; row < 4; ++row)
        place(optDo[order[row]], 360, 330 + row * 390, 4800, 330);
    optDo[0]->setChecked(true);

    lblVer = new QLabel(QStringLiteral("数据库："), this);
    place(lblVer, 180, 4050, 5280, 270);
    lblPath = new QLabel(this);
    lblPath->setFrameShape(QFrame::Box);
    lblPath->setWordWrap(true);
    lblPath->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblPath->setStyleSheet(QStringLiteral("color: blue;"));
    place(lblPath, 180, 4350, 4020, 600);
    cmdPath = new QPushButton(QStringLiteral("重定位"), this);
    cmdPath->setAutoDefault(false);
    cmdPath->setToolTip(QStringLiteral("重新定位数据库，即设置系统的数据库路径。"));
    place(cmdPath, 4320, 4350, 1140, 420);

    // This signal also fires when code changes the index, so the methods that fill, clear or reset
    // the list block the box's signals while they do it.
    connect(cboCZY, &QComboBox::currentIndexChanged, this, [this] { cboCZY_Click(); });
    connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(cmdOptions, &QPushButton::clicked, this, [this] { cmdOptions_Click(); });
    connect(cmdPath, &QPushButton::clicked, this, [this] { cmdPath_Click(); });

    setHeightTwips(CollapsedHeight);
}

void fEnter::setHeightTwips(int twips)
{
    m_heightTwips = twips;
    setFixedSize(ui::TwipsSize(WindowWidth, twips, m_tpp));
}

void fEnter::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A show event can come more than once in the dialog's life; the flag keeps the centring and
    // the activation step to the first one.
    if (!m_centred) {
        m_centred = true;
        if (const QScreen* s = screen()) {
            const QRect area = s->availableGeometry();
            move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
        }
        // The window becomes the active one once it is up.
        QTimer::singleShot(0, this, [this] {
            // The call is queued until the event loop runs again, and the dialog may have been
            // closed by then.
            if (isVisible())
                Form_Activate();
        });
    }
}

// Tries the saved path first, or a default path on a first start, and asks for a file only after
// that has failed. The loop ends when a file opens or the program is ended. It also runs again
// after the reset in Form_DblClick(), so it sets the height itself instead of relying on
// buildControls().
void fEnter::Form_Load()
{
    setHeightTwips(CollapsedHeight);
    QString candidate = settings::GetSetting(data::session().SettingsAppName, os::ProgramFolder(), dataPathKey(), QString());
    if (candidate.isEmpty()) {
        setHeightTwips(FirstStartHeight);
        // The tip covers 1800 to 2580 twips and the options frame starts at 2130, so the two would
        // overlap if both were visible.
        Frame2->hide();
        lblFistTip->show();
        // The program folder, unless the program runs from its build or may not write there.
        QString folder = os::WritableFolder();
        if (!folder.endsWith(u'/'))
            folder += u'/';
        candidate = folder + QStringLiteral("qzData.dat");
    }

    for (;;) {
        QString description;
        try {
            // The candidate is empty only after the user has answered No to ending the program;
            // from then on each round asks for a file.
            if (!candidate.isEmpty()) {
                data::session().DataFilePath = candidate;
            } else {
                setWindowTitle(windowTitle() + QStringLiteral("---初始密码为") + QString::fromLatin1(data::InitialAdminPassword));
                ui::CommonDialog Dlg;
                Dlg.Flags = FileDialogFlags;
                Dlg.DialogTitle = OpenTitle;
                Dlg.Filter = LoadFilter;
                Dlg.ShowOpen(this);
                data::session().DataFilePath = Dlg.FileName;
            }
            const QString path = data::session().DataFilePath;
            // A cancelled dialog leaves nothing to open: straight to the question.
            const data::OpenResult result = path.isEmpty() ? data::OpenResult::Failed : data::OpenDataFile(path);
            if (result == data::OpenResult::QuitRequested) {
                endProgram();
                return;
            }
            // A file with objects the program does not make: rebuilt, if the user agrees, and
            // opened again.
            if (result == data::OpenResult::Refused && RebuildRefusedDataFile(path, this)) {
                // The same path goes round again so that the rebuilt file passes through the
                // normal opening steps. If the rebuild is declined, control falls through to the
                // question below.
                candidate = path;
                continue;
            }
            if (result == data::OpenResult::Opened) {
                saveDataPath(path);
                fillOperators();
                setWindowTitle(CaptionWithStore + GetStoreName());
                showVersion(QStringLiteral("数据库版本:"));
                return;
            }
        } catch (...) {
            // Only a thrown error supplies a text. An opening that merely returns a failing
            // result, or a cancelled dialog, leaves the description empty and the box shows the
            // question alone.
            description = data::CurrentError().description;
        }
        const ui::Answer answer =
            ui::MsgBox(description + QStringLiteral("终止系统运行吗?"), ui::YesNo | ui::Exclamation, QString(), this);
        // Any answer but No ends the program. No clears the candidate, which sends the next round
        // to the file dialog.
        if (answer != ui::Answer::No) {
            endProgram();
            return;
        }
        candidate.clear();
    }
}

void fEnter::fillOperators()
{
    // Filling the list would otherwise run cboCZY_Click() for a name nobody chose. Index -1
    // afterwards leaves the box without a choice, so the user has to pick an operator.
    const QSignalBlocker blocker(cboCZY);
    widgets::FillFieldCombo(cboCZY, QStringLiteral("SELECT * FROM \"Users\" WHERE \"是操作员\" <> 0"), nullptr,
                         QStringLiteral("姓名"));
    cboCZY->setCurrentIndex(-1);
}

void fEnter::showVersion(const QString& prefix)
{
    QString ver;
    // Without an open system recordset the version part stays blank and the label still gets its
    // prefix and suffix.
    if (auto& system = data::Shared().SystemRs)
        ver = system->field(QStringLiteral("Ver")).value().toString();
    lblVer->setText(prefix + ver + QStringLiteral(" 位置："));
}

QString fEnter::GetStoreName()
{
    dao::Database* db = data::Shared().MainDatabase;
    return db ? shell::GetStoreName(*db) : QString();
}

void fEnter::clearOperatorChoice()
{
    const QSignalBlocker blocker(cboCZY);
    cboCZY->setCurrentIndex(-1);
    // No operator is chosen, so there is no row for OK to check.
    cmdOk->setEnabled(false);
}

// Ends the program from inside the dialog. The flag tells callers further up to stop and makes a
// later exec() return at once, and the host is asked to unload. It calls done() and not reject(),
// because reject() is overridden to act as Cancel and would also report a login result to the
// host.
void fEnter::endProgram()
{
    m_programEnded = true;
    m_host.setUnload(true);
    done(QDialog::Rejected);
}

// Opens the current data file again after its shared objects were released or became invalid.
// False has two meanings: the program was ended, or the file could not be opened and the dialog
// lives on. Callers tell them apart by m_programEnded. After an agreed rebuild it calls itself, so
// a file refused again brings the question again.
bool fEnter::reopenDataFile()
{
    switch (data::OpenDataFile()) {
    case data::OpenResult::Opened:
        return true;
    case data::OpenResult::QuitRequested:
        endProgram();
        return false;
    case data::OpenResult::Refused:
        if (RebuildRefusedDataFile(data::session().DataFilePath, this))
            return reopenDataFile();
        break;
    case data::OpenResult::Failed:
        break;
    }
    return false;
}

void fEnter::Form_Activate()
{
    lblPath->setText(data::session().DataFilePath);
    // The setting has three outcomes: a value that cannot be read as a boolean does nothing, false
    // starts the automatic repair, and true puts the focus in the operator list.
    const std::optional<bool> repair = rt::ReadAsBoolean(ReadSetting(keys::Repair));
    if (!repair)
        return;
    if (!*repair)
        autoRepair();
    else
        cboCZY->setFocus();
}

// Runs the repair through the ordinary OK path instead of a separate one. The order matters:
// findFirst() makes admin's row current, the password box gets that row's stored value so that the
// check in okSteps() has a matching pair, and option 3 directs the click to the repair command.
void fEnter::autoRepair()
{
    try {
        dao::Recordset& users = usersRs();
        if (!users.findFirst({{QStringLiteral("姓名"), dao::CompareOp::Equal, QStringLiteral("admin")}}))
            throw dao::EngineError(dao::ErrorNumber::NoCurrentRecord, QStringLiteral("没有当前记录。"));
        const QVariant pwd = users.field(QStringLiteral("PWD")).value();
        if (pwd.isNull())
            throw dao::EngineError(dao::ErrorNumber::InvalidUseOfNull, QStringLiteral("无效使用 Null"));
        txtId->setText(pwd.toString());
        optDo[3]->setChecked(true);
        cmdOk_Click();
        // Puts back the normal choice and empties the password box, so the next OK by the user is
        // an ordinary login with a password typed by hand.
        optDo[0]->setChecked(true);
        txtId->clear();
    } catch (...) {
        // Reports a failure in finding admin's row or reading its password. Errors thrown by
        // okSteps() do not get here, since cmdOk_Click() catches and shows them itself.
        alert(QStringLiteral("自动修复系统失败！请在登陆窗口中点击‘∨’选择修复数据库！"), 3000, alerts::AlertSoundStop);
    }
}

// Makes the chosen operator's row the current one in the shared recordset, which okSteps() and
// Form_DblClick() then read. An empty name, as after the choice is cleared, changes nothing. An
// invalid recordset leads to a reopening and another search; any other error is shown and ends the
// attempt.
void fEnter::cboCZY_Click()
{
    const QString name = cboCZY->currentText();
    if (name.isEmpty())
        return;
    for (;;) {
        try {
            dao::Recordset& users = usersRs();
            // A typed criterion: the name is matched as it is, quotes and all.
            if (users.findFirst({{QStringLiteral("姓名"), dao::CompareOp::Equal, name}})) {
                cmdOk->setEnabled(true);
            } else {
                cmdOk->setEnabled(false);
                alert(QStringLiteral("该操作员已被删除!"), 3000, alerts::AlertSoundStop);
            }
            return;
        } catch (const dao::EngineError& e) {
            if (e.number() != dao::ErrorNumber::ObjectInvalid) {
                data::ShowError(0);
                return;
            }
        } catch (...) {
            data::ShowError(0);
            return;
        }
        // The count is a member, not a local, so it carries over between calls. Nine
        // invalid-object errors lead to a reopening; the tenth gives up without a message.
        if (++m_chooseRetries >= 10)
            return;
        // A failed reopening alone does not stop the loop; the next round meets the invalid
        // recordset again and the retry count bounds it. Only an ended program returns here.
        if (!reopenDataFile() && m_programEnded)
            return;
    }
}

void fEnter::cmdOk_Click()
{
    for (;;) {
        try {
            okSteps();
            return;
        } catch (const dao::EngineError& e) {
            // The count is raised only for an invalid object, because the test before it
            // short-circuits for other errors. Those are shown at once, and so is the tenth
            // invalid object.
            if (e.number() != dao::ErrorNumber::ObjectInvalid || ++m_okRetries >= 10) {
                data::ShowError(0);
                return;
            }
        } catch (...) {
            data::ShowError(0);
            return;
        }
        if (!reopenDataFile() && m_programEnded)
            return;
        // The reopened recordset no longer stands on the chosen operator's row. Searching for the
        // name again must come before the next okSteps(), which would otherwise check the password
        // against another row.
        cboCZY_Click();
    }
}

void fEnter::okSteps()
{
    dao::Recordset& users = usersRs();
    if (!PasswordMatches(users.field(QStringLiteral("PWD")).value(), txtId->text())) {
        // Reached only when the password does not match. The tag stays set after the first empty
        // try, so a second OK with an empty box gets the error message.
        if (txtIdTag.isEmpty() && txtId->text().isEmpty()) {
            // The first OK with an empty password (Enter in the operator list) only moves on.
            txtIdTag = QStringLiteral("T");
            txtId->setFocus();
            return;
        }
        alert(QStringLiteral("密码错误!"), 1000, alerts::AlertSoundStop);
        txtId->setFocus();
        txtId->selectAll();
        return;
    }
    // The password check above guards all four operations. Options 1 to 3 each return after their
    // window or command; only option 0 reaches the login.
    if (optDo[1]->isChecked()) {
        runRepairWindow();
        return;
    }
    if (optDo[2]->isChecked()) {
        runRestoreWindow();
        return;
    }
    if (optDo[3]->isChecked()) {
        runRepairCommand();
        return;
    }
    logIn();
}

void fEnter::runRepairWindow()
{
    // The shared data objects are released before the repair window opens and come back only with
    // reopenDataFile() after it has closed. Code that reads the users recordset in between gets
    // the invalid-object error.
    data::Shared().release();
    showOwnedModal(new exchange::sRepair(this));
    if (!reopenDataFile() && m_programEnded)
        return;
    // The reopened recordset has no row for the earlier choice, so the operator must be chosen
    // again before OK can be used.
    clearOperatorChoice();
    Form_Activate();
}

void fEnter::runRestoreWindow()
{
    data::Shared().release();
    // The login relies on the window's restore mode.
    showOwnedModal(new exchange::sBeiFen(this, false));
    // This must be tested before the reopening, or the data file would be opened again for a
    // program that is about to end. The host already holds the unload request, so only the
    // dialog's own flag and its closing are left to do.
    if (m_host.unloadRequested()) {
        // The restore reached the data file and ends the program.
        m_programEnded = true;
        done(QDialog::Rejected);
        return;
    }
    if (!reopenDataFile() && m_programEnded)
        return;
    clearOperatorChoice();
    Form_Activate();
}

void fEnter::runRepairCommand()
{
    // A declined repair leaves the choice and the OK button as they were. After any other result
    // the operator has to be chosen again.
    if (RunLoginRepair(this) != LoginRepairResult::Declined)
        clearOperatorChoice();
}

// Called from okSteps() once the password has matched and option 0 is checked. The operator is
// stored in the session before anything else, so the options window and the seat registration
// below run with the name already set.
void fEnter::logIn()
{
    data::Session& session = data::session();
    session.CurrentOperator = cboCZY->currentText();
    m_host.setOperatorPanel(session.CurrentOperator);

    const QString title =
        settings::GetSetting(session.SettingsAppName, QStringLiteral("System"), QStringLiteral("Title"), QString());
    if (title.isEmpty()) {
        alert(QStringLiteral("您还未设置缺省的系统参数，请设置参数。以后您可以点击菜单“系统”-“选项”设置参数。"), 3000,
              alerts::AlertSoundNotice);
        m_host.showOptionsWindow(this);
    }

    // The seat's row is a courtesy to the other seats: no failure here stops the login.
    try {
        if (dao::Database* db = data::Shared().MainDatabase) {
            session.LoginOperator = session.CurrentOperator;
            // A true result only brings a notice that this operator is already logged in or did
            // not leave properly last time; the login continues either way.
            if (data::RegisterSeat(*db, session.CurrentOperator, QDateTime::currentDateTime()))
                alert(session.CurrentOperator + QStringLiteral(" 已登陆系统或上次登陆后没有正常退出！"), 1000,
                      alerts::AlertSoundNotice);
        }
    } catch (...) {
        // The login goes on, but the operator must know: without the row the other seats'
        // maintenance cannot see this seat.
        data::ShowError(0);
    }

    m_host.setEnter(true);
    accept();
}

void fEnter::cmdCancel_Click()
{
    // Tells the host that nobody logged in. The base class is named explicitly because this
    // class's own reject() calls this method, and a plain call would recurse without end.
    m_host.setEnter(false);
    QDialog::reject();
}

// Escape and the title bar's close button arrive here through QDialog, so they report to the host
// exactly as the Cancel button does.
void fEnter::reject()
{
    cmdCancel_Click();
}

void fEnter::cmdOptions_Click()
{
    // Any height other than the expanded one counts as closed, including the taller first-start
    // layout, so the first click always expands.
    if (m_heightTwips == ExpandedHeight) {
        setHeightTwips(CollapsedHeight);
        cmdOptions->setText(QStringLiteral("∨"));
        // The options are out of sight once collapsed. Going back to option 0 keeps a hidden
        // repair or restore choice from steering the next OK.
        optDo[0]->setChecked(true);
    } else {
        setHeightTwips(ExpandedHeight);
        cmdOptions->setText(QStringLiteral("∧"));
    }
    // Only the vertical position is recomputed for the new height; x stays where the user left it.
    // On a screen 1080 pixels high, a frame of 400 gets y = (1080 - 400) / 2 = 340.
    if (const QScreen* s = screen())
        move(x(), (s->geometry().height() - frameGeometry().height()) / 2);
}

void fEnter::cmdPath_Click()
{
    try {
        ui::CommonDialog Dlg;
        Dlg.Flags = FileDialogFlags;
        Dlg.Filter = RelocateFilter;
        Dlg.DialogTitle = OpenTitle;
        Dlg.ShowOpen(this);
        if (Dlg.FileName.isEmpty())
            return;
        // Only a file that opened becomes the one in use; a failed one leaves the current file
        // (and its shared objects) as they were.
        data::OpenResult result = data::OpenDataFile(Dlg.FileName);
        // A refused file gets one rebuild, if the user agrees, and one more opening. Unlike
        // Form_Load(), this does not loop: a second refusal leaves the method below.
        if (result == data::OpenResult::Refused && RebuildRefusedDataFile(Dlg.FileName, this))
            result = data::OpenDataFile(Dlg.FileName);
        if (result == data::OpenResult::QuitRequested) {
            endProgram();
            return;
        }
        if (result != data::OpenResult::Opened)
            return;
        // The path is saved only after the opening has succeeded, so a cancelled or failed
        // relocation does not change what the next start will open.
        saveDataPath(data::session().DataFilePath);
        lblPath->setText(data::session().DataFilePath);
        {
            const QSignalBlocker blocker(cboCZY);
            cboCZY->clear();
        }
        fillOperators();
        // The list now belongs to the new file and has no selection, so OK must wait until an
        // operator of that file is chosen.
        cmdOk->setEnabled(false);
        showVersion(QStringLiteral("数据库版本："));
        setWindowTitle(CaptionWithStore + GetStoreName());
    } catch (...) {
        // A failing relocation ends quietly: the file in use stays the one in use.
    }
}

void fEnter::mouseDoubleClickEvent(QMouseEvent* event)
{
    QDialog::mouseDoubleClickEvent(event);
    Form_DblClick();
}

// Lets admin forget the saved data path and start the search for the file afresh. It needs admin
// selected in the list and admin's password in the box; the name is compared first, so the
// recordset is read only when admin is the chosen operator.
void fEnter::Form_DblClick()
{
    try {
        bool accepted = cboCZY->currentText() == QLatin1String("admin");
        if (accepted)
            accepted = PasswordMatches(usersRs().field(QStringLiteral("PWD")).value(), txtId->text());
        if (!accepted) {
            alert(QStringLiteral("请选择操作员为admin并录入其密码！"), 3000, alerts::AlertSoundWarning);
            return;
        }
        {
            const QSignalBlocker blocker(cboCZY);
            cboCZY->clear();
        }
        cmdOk->setEnabled(false);
        // The saved path must be emptied before Form_Load() runs, because that method reads it
        // first and takes an empty value for a first start, with the tip shown and the default
        // folder tried.
        saveDataPath(QString());
        Form_Load();
    } catch (...) {
        // The reset is a quiet gesture for admin: a failure leaves the window as it was.
    }
}

} // namespace qz::shell
