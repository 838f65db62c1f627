#include "exchange/fSysCls.h"

#include "alerts/cMsg.h"
#include "data/dataclearing.h"
#include "data/errorreport.h"
#include "data/mainframe.h"
#include "data/seats.h"
#include "data/shareddata.h"
#include "exchange/sBeiFen.h"
#include "exchange/staleseats.h"
#include "exchange/windowsize_p.h"
#include "platform/os/computername.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/twips.h"

#include <QApplication>
#include <QDate>
#include <QDateEdit>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <exception>

namespace qz::exchange {

namespace {

const QString CloseWindowsText = QStringLiteral("请关闭打开的窗口!");

void statusPanel(const QString& text)
{
    if (data::MainFrame* frame = data::GetMainFrame())
        frame->setStatusPanel(text);
}

// The hourglass for the length of a scope, and "就绪" in the status bar when it ends.
struct BusyScope {
    BusyScope() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyScope()
    {
        statusPanel(QStringLiteral("就绪"));
        QApplication::restoreOverrideCursor();
    }
};

} // namespace

std::function<void()> fSysCls::compaction;

fSysCls::fSysCls(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("fSysCls"));
    setWindowTitle(QStringLiteral("数据维护"));
    detail::SetFixedDialogSize(this, 5535, 2430);

    Label1 = detail::NoteLabel(QStringLiteral("   数据进行清理压缩后，系统将变得更快。请确保在清除前其它联机系统已退出。"), this);
    Label2 = new QLabel(QStringLiteral("清除"), this);
    DTPicker1 = new QDateEdit(this);
    DTPicker1->setCalendarPopup(true);
    DTPicker1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // A month's documents are cleared whole: the picker proposes the first of this month.
    const QDate today = QDate::currentDate();
    DTPicker1->setDate(QDate(today.year(), today.month(), 1));
    Label3 = new QLabel(QStringLiteral("之前的单据。"), this);

    OKButton = new QPushButton(QStringLiteral("清除"), this);
    OKButton->setDefault(true);
    cmdComp = new QPushButton(QStringLiteral("压缩"), this);
    cmdComp->setAutoDefault(false);
    fDataCls = new QPushButton(QStringLiteral("取消"), this);
    fDataCls->setAutoDefault(false);

    detail::Place(Label1, 180, 150, 5100, 540);
    detail::Place(Label2, 180, 870, 480, 300);
    detail::Place(DTPicker1, 660, 840, 1695, 330);
    detail::Place(Label3, 2460, 870, 1500, 300);
    detail::Place(OKButton, 1080, 1440, 1215, 390);
    detail::Place(cmdComp, 2430, 1440, 1215, 390);
    detail::Place(fDataCls, 3780, 1440, 1215, 390);

    connect(OKButton, &QPushButton::clicked, this, [this] { OKButton_Click(); });
    connect(cmdComp, &QPushButton::clicked, this, [this] { cmdComp_Click(); });
    connect(fDataCls, &QPushButton::clicked, this, [this] { close(); });
}

void fSysCls::ShowModal(QWidget* owner)
{
    bool compact = false;
    {
        fSysCls window(owner ? owner : data::fMain());
        window.exec();
        compact = window.compactionChosen();
    }
    // After the window has gone: the compaction stops the program, main window included.
    if (compact && compaction)
        compaction();
}

void fSysCls::OKButton_Click()
{
    const QDate day = DTPicker1->date();
    const QString d = day.toString(QStringLiteral("yyyy-MM-dd"));
    if (ui::MsgBox(QStringLiteral("清理数据前请备份数据。是否真的清理 ") + d + QStringLiteral("之前的数据？"),
                   ui::YesNo | ui::Exclamation | ui::DefaultButton2, QString(), this)
        != ui::Answer::Yes)
        return;

    // The backup window counts itself among the open windows; it is gone (and uncounted)
    // before the check below, whatever the operator did there.
    {
        QPointer<sBeiFen> backup = new sBeiFen(this, true);
        backup->exec();
        delete backup.data();
    }

    if (ui::MsgBox(QStringLiteral("清理数据后") + d + QStringLiteral("之前的单据将清除,请按下 '是'或 '或' 确定或取消清理"),
                   ui::YesNo | ui::Question | ui::DefaultButton2, QString(), this)
        != ui::Answer::Yes)
        return;

    if (data::session().OpenWindowCount != 0) {
        alerts::DisplayAlert(this, CloseWindowsText, 3000, alerts::AlertSoundWarning);
        return;
    }

    data::OldDocumentsResult result;
    try {
        const QStringList clearSeats = ConfirmStaleSeats(data::StaleSeats(data::SharedDatabase()), this);
        BusyScope busy;
        result = data::ClearDocumentsBefore(
            data::SharedDatabase(), day, [](const QString& header) { statusPanel(data::ClearingStatusText(header)); },
            os::ComputerName(), clearSeats);
    } catch (const std::exception&) {
        // Rolled back whole: the alert tells the engine's reason, nothing was cleared.
        data::ShowError(0);
        return;
    }
    if (!result.ok) {
        alerts::DisplayAlert(this, result.message, 3000, alerts::AlertSoundWarning);
        return;
    }
    alerts::DisplayAlert(this, QStringLiteral("成功清理数据!"), 3000, alerts::AlertSoundNotice);
}

void fSysCls::cmdComp_Click()
{
    // The program stops after a compaction: a data window's unsaved work would be lost.
    if (data::session().OpenWindowCount != 0) {
        alerts::DisplayAlert(this, CloseWindowsText, 3000, alerts::AlertSoundWarning);
        return;
    }
    if (!compaction)
        return;
    m_compact = true;
    accept();
}

} // namespace qz::exchange
