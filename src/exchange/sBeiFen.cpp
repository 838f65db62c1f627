#include "exchange/sBeiFen.h"
#include "exchange/repairoutcome.h"

#include "exchange/windowsize_p.h"
#include "exchange/staleseats.h"

#include "alerts/cMsg.h"
#include "data/errorreport.h"
#include "data/filemaintenance.h"
#include "data/mainframe.h"
#include "data/seats.h"
#include "data/shareddata.h"
#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/os/fileexists.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/twips.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QTreeView>

namespace qz::exchange {

namespace {

const QString BackupFileName = QStringLiteral("qzBackUp.dat");
const QString ErrorSuffix = QStringLiteral(",请退出系统后再手动复制数据,或导入数据!");
const QString LossQuestion = QStringLiteral("\n\n仍用这份备份数据替换现有的数据文件吗？按'是'恢复（上面未能读出的行须重新录入，与索引不符的行须按原始单据核对），"
                                            "按'否'不恢复，数据文件不变。");

// A folder followed by the file name, with no doubled separator at the root.
QString inFolder(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// The seat's own sign-off, as at a normal exit: its row (this operator on this computer) goes.
void signOff(const QString& dataFile, const QString& operatorName)
{
    try {
        auto db = data::OpenWithDataKey(dataFile);
        data::SignOffSeat(*db, operatorName);
    } catch (const dao::EngineError&) {
        // The file is replaced all the same (the restored one holds its own seats), but the
        // operator learns that this seat's row could not be taken away.
        data::ShowError(0);
    }
}

QString modifiedText(const QString& path)
{
    const QDateTime when = QFileInfo(path).lastModified();
    return when.isValid() ? when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

} // namespace

QString sBeiFen::ReplaceQuestion(const QString& backup, const QString& dataFile)
{
    return QStringLiteral("此文件夹已包含名为“%1”的文件。\n\n是否用备份文件\n    %2\n    （修改日期：%3）\n"
                          "替换现有的数据文件\n    %4\n    （修改日期：%5）？")
        .arg(QFileInfo(dataFile).fileName(), QDir::toNativeSeparators(backup), modifiedText(backup),
             QDir::toNativeSeparators(dataFile), modifiedText(dataFile));
}

sBeiFen::sBeiFen(QWidget* parent, bool backupMode)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , bBeiFen(backupMode)
{
    setAttribute(Qt::WA_DeleteOnClose);

    Lbl = new QLabel(this);
    Drive1 = new QComboBox(this);
    Drive1->addItem(QStringLiteral("/"), QStringLiteral("/"));
    if (QDir::homePath() != QLatin1String("/"))
        Drive1->addItem(QDir::homePath(), QDir::homePath());

    m_model = new QFileSystemModel(this);
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_model->setRootPath(QStringLiteral("/"));
    Dir1 = new QTreeView(this);
    Dir1->setModel(m_model);
    for (int c = 1; c < m_model->columnCount(); ++c)
        Dir1->hideColumn(c);
    Dir1->setHeaderHidden(true);
    Dir1->setRootIndex(m_model->index(QStringLiteral("/")));

    Label3 = new QLabel(QStringLiteral("数据路径:"), this);
    LblPath = new QLabel(this);
    LblPath->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    LblPath->setTextInteractionFlags(Qt::TextSelectableByMouse);

    CmdAdd = new QPushButton(QStringLiteral("确定 &O"), this);
    CmdAdd->setDefault(true);
    CmdAdd->setAutoDefault(true);
    CmdAdd->setEnabled(false);
    CmdCanCel = new QPushButton(QStringLiteral("取消 &C"), this);
    CmdCanCel->setAutoDefault(false);

    ImgTip = new QLabel(this);
    ImgTip->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    ImgTip->setAlignment(Qt::AlignCenter);
    LblTip = detail::NoteLabel(QStringLiteral("  用旧数据账套文件替换现有账套数据将导致数据丢失,除非原账套数据文件为最近所备份后账套数据已没有改变。"
                                              " 在没有确认原账套文件数据确实已损且不可恢复的情况下,最好不要这样做!"),
                               this);

    connect(Dir1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { Dir1_Change(current); });
    connect(Drive1, &QComboBox::activated, this, [this](int index) { Drive1_Change(index); });
    connect(CmdAdd, &QPushButton::clicked, this, [this] { CmdAdd_Click(); });
    connect(CmdCanCel, &QPushButton::clicked, this, [this] { close(); });
}

sBeiFen::~sBeiFen()
{
    if (m_loaded)
        --data::session().OpenWindowCount;
}

void sBeiFen::showEvent(QShowEvent* event)
{
    if (!m_loaded)
        Form_Load();
    QDialog::showEvent(event);
}

void sBeiFen::Form_Load()
{
    m_loaded = true;
    ++data::session().OpenWindowCount;

    const bool backup = bBeiFen;
    setWindowTitle(backup ? QStringLiteral("数据备份") : QStringLiteral("恢复数据"));
    const int width = backup ? 5475 : 7050;
    const int left = backup ? 270 : 1935;
    const int inner = width - left - 270;
    setFixedSize(ui::TwipsSize(width, 4680, ui::TwipsPerPixel(this)));

    Lbl->setText(backup ? QStringLiteral("数据存放目录:") : QStringLiteral("查找要替换的数据:"));
    detail::Place(Lbl, left, 150, inner, 285);
    detail::Place(Drive1, left, 480, inner, 330);
    detail::Place(Dir1, left, 885, inner, 2235);
    detail::Place(Label3, left, 3195, inner, 285);
    detail::Place(LblPath, left, 3480, inner, 330);
    detail::Place(CmdAdd, backup ? 2565 : 4275, 3975, 1215, 420);
    detail::Place(CmdCanCel, backup ? 3945 : 5655, 3975, 1215, 420);
    detail::Place(ImgTip, 570, 300, 720, 720);
    detail::Place(LblTip, 150, 1080, 1680, 3300);
    LblTip->setVisible(!backup);
    ImgTip->setVisible(!backup);

    // The lists start at the current folder; nothing is chosen until the operator changes it.
    const QString start = QDir::cleanPath(QDir::currentPath());
    m_dirPath = start;
    const QString home = QDir::homePath();
    const int drive = (home != QLatin1String("/") && (start == home || start.startsWith(home + QLatin1Char('/'))))
                          ? Drive1->findData(home)
                          : 0;
    {
        const QSignalBlocker block(Drive1);
        Drive1->setCurrentIndex(qMax(drive, 0));
    }
    Dir1->setRootIndex(m_model->index(Drive1->currentData().toString()));
    selectInTree(start);
}

void sBeiFen::selectInTree(const QString& folder)
{
    const QModelIndex index = m_model->index(folder);
    if (!index.isValid())
        return;
    const QSignalBlocker block(Dir1->selectionModel());
    Dir1->setCurrentIndex(index);
    Dir1->scrollTo(index);
}

void sBeiFen::setFolder(const QString& folder)
{
    m_dirPath = QDir::cleanPath(folder);
    selectInTree(m_dirPath);
    DoSub();
}

void sBeiFen::Dir1_Change(const QModelIndex& current)
{
    if (!current.isValid())
        return;
    m_dirPath = QDir::cleanPath(m_model->filePath(current));
    DoSub();
}

void sBeiFen::Drive1_Change(int index)
{
    const QString root = Drive1->itemData(index).toString();
    for (;;) {
        const QFileInfo info(root);
        if (info.isDir() && info.isReadable())
            break;
        const ui::Answer answer = ui::MsgBox(QStringLiteral("路径不可用：") + root, ui::RetryCancel | ui::Critical,
                                             QString(), this);
        if (answer != ui::Answer::Retry) {
            // Back to the root the folder list is in.
            const QSignalBlocker block(Drive1);
            for (int i = Drive1->count() - 1; i >= 0; --i) {
                const QString r = Drive1->itemData(i).toString();
                if (r == QLatin1String("/") || m_dirPath == r || m_dirPath.startsWith(r + QLatin1Char('/'))) {
                    Drive1->setCurrentIndex(i);
                    break;
                }
            }
            return;
        }
    }
    Dir1->setRootIndex(m_model->index(root));
    setFolder(root);
}

void sBeiFen::DoSub()
{
    const QString folder = m_dirPath;
    if (bBeiFen) {
        LblPath->setText(folder);
        CmdAdd->setEnabled(true);
        return;
    }
    const QString candidate = inFolder(folder, BackupFileName);
    if (os::FileExists(candidate)) {
        CmdAdd->setEnabled(true);
        Label3->setText(QStringLiteral("找到文件在下列路径中:"));
        LblPath->setText(candidate);
    } else {
        Label3->setText(QStringLiteral("当前路径无待恢复数据!"));
        CmdAdd->setEnabled(false);
        LblPath->setText(QString());
    }
}

void sBeiFen::CmdAdd_Click()
{
    if (bBeiFen)
        doBackup();
    else
        doRestore();
}

void sBeiFen::doBackup()
{
    const QString dataFile = data::session().DataFilePath;
    const QString target = inFolder(LblPath->text(), BackupFileName);
    if (data::IsSameFile(target, dataFile)) {
        alerts::DisplayAlert(this, QStringLiteral("当前账套数据与备份数据存放目录相同!"), 3000, alerts::AlertSoundWarning);
        return;
    }
    if (os::FileExists(target)) {
        // Yes deletes nothing: the new backup takes the old one's place once it is complete.
        const ui::Answer answer =
            ui::MsgBox(QStringLiteral("当前目录 ' ") + LblPath->text() + QStringLiteral(" ' 已有目标数据!覆盖吗?"),
                       ui::YesNo | ui::Question | ui::DefaultButton1, QString(), this);
        if (answer != ui::Answer::Yes)
            return;
    }
    const data::MaintenanceResult r = data::BackupDataFile(dataFile, target);
    // This window closes at once: the main window owns what is said of the backup, so that it
    // is still there to be read when this window is gone.
    QWidget* main = data::fMain() ? data::fMain() : static_cast<QWidget*>(this);
    if (r.ok) {
        alerts::DisplayAlert(main, QStringLiteral("备份数据到'") + target + QStringLiteral("'成功!"), 3000,
                             alerts::AlertSoundNotice);
        close();
    } else if (r.sourceFailed) {
        alerts::DisplayAlert(main, QStringLiteral("取消备份操作到") + target, 3000, alerts::AlertSoundWarning);
        close();
    } else {
        alerts::DisplayAlert(this, r.message + ErrorSuffix, 3000, alerts::AlertSoundStop);
    }
}

void sBeiFen::doRestore()
{
    data::Session& s = data::session();
    const QString backup = LblPath->text();
    if (data::IsSameFile(backup, s.DataFilePath)) {
        alerts::DisplayAlert(this, QStringLiteral("当前账套数据与备份数据存放目录相同!"), 3000, alerts::AlertSoundWarning);
        return;
    }
    // What can be known before anything is touched is asked first: a refusal leaves the data
    // file open and this seat signed on.
    const QStringList clearSeats = ConfirmStaleSeats(data::StaleSeatsOf(s.DataFilePath), this);
    const data::MaintenanceResult check = data::CheckRestore(backup, s.DataFilePath, clearSeats);
    if (!check.ok) {
        alerts::DisplayAlert(this, check.message, 3000, alerts::AlertSoundStop);
        return;
    }

    // The copy replaces the live data file: like the file copy of the system, ask first, and say
    // which backup of which day takes the place of which file.
    if (ui::MsgBox(ReplaceQuestion(backup, s.DataFilePath), ui::YesNo | ui::Question | ui::DefaultButton2,
                   QStringLiteral("确认文件替换"), this)
        != ui::Answer::Yes)
        return;

    data::Shared().release();
    signOff(s.DataFilePath, s.seatOperator());
    // A damaged backup is restored round its damage only when the clerk agrees, having read what
    // it lost; No, the default, leaves the data file as it is.
    enum class Loss { None, Kept, Declined } loss = Loss::None;
    const data::MaintenanceResult r =
        data::RestoreDataFile(backup, s.DataFilePath, clearSeats, [&](const QString& lost) {
            const bool yes = ui::MsgBox(lost + LossQuestion, ui::YesNo | ui::Exclamation | ui::DefaultButton2, QString(),
                                        this)
                             == ui::Answer::Yes;
            loss = yes ? Loss::Kept : Loss::Declined;
            return yes;
        });
    // The program ends right after: a timed notice would go with it before it could be read, so
    // the outcome waits for the clerk's OK.
    if (r.ok && loss == Loss::Kept)
        ui::MsgBox(WithNotice(QStringLiteral("已按备份数据恢复，备份中未能读出的数据须重新录入。现在退出系统,请重新启动系统运行即可。"), r),
                   ui::OkOnly | ui::Exclamation, QString(), this);
    else if (r.ok && !ShowWrittenAnew(QStringLiteral("已按备份数据恢复。现在退出系统,请重新启动系统运行即可。"
                                                     "以下数据已重新写入，请核对："),
                                      r, this))
        ui::MsgBox(WithNotice(QStringLiteral("数据恢复成功!现在退出系统,请重新启动系统运行即可。"), r),
                   ui::OkOnly | ui::Information, QString(), this);
    else if (loss == Loss::Declined)
        ui::MsgBox(r.message + QStringLiteral("。现在退出系统,请重新启动系统运行即可。"), ui::OkOnly | ui::Information,
                   QString(), this);
    else
        ui::MsgBox(r.message + ErrorSuffix, ui::OkOnly | ui::Critical, QString(), this);

    // The data objects are gone either way: the program ends, and the next start opens the file.
    data::MainFrame* frame = data::GetMainFrame();
    if (frame) {
        frame->setUnload(true);
        frame->setEnter(false);
    }
    close();
    if (frame)
        frame->closeAllWindows();
}

} // namespace qz::exchange
