/*
 * Lets another operator take over the seat by choosing a name and typing a password.
 * OpenChangeOperatorWindow refuses while data windows are counted as open, otherwise it runs the
 * dialog modally. Picking a name checks that the operator still exists and enables CmdOk;
 * CmdOk_Click then leaves the change itself to ChangeOperator and turns its answer into closing or
 * an alert. m_leaving ties the ways out to closeEvent, which ignores a close until it is set.
 */
#include "exchange/sCngCZY.h"

#include "alerts/cMsg.h"
#include "widgets/listfill.h"
#include "data/shareddata.h"
#include "exchange/operators.h"
#include "exchange/passwordbox.h"
#include "exchange/windowsize_p.h"
#include "platform/ui/twips.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qz::exchange {


namespace {

const QString WindowsOpenText = QStringLiteral("必须关闭所有窗口!");

} // namespace

sCngCZY::sCngCZY(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint)
{
    setWindowTitle(QStringLiteral("更换操作员"));
    detail::SetFixedDialogSize(this, 4905, 1800);

    Frame1 = new QGroupBox(QStringLiteral("选 项"), this);
    Frame1->setGeometry(ui::TwipsRect(this, 120, 60, 3180, 1260));
    CboCaoYuoYuan = new QComboBox(Frame1);
    CboCaoYuoYuan->setGeometry(ui::TwipsRect(this, 1050, 285, 1980, 360));
    TxtId = new QLineEdit(Frame1);
    MakePasswordBox(TxtId);
    TxtId->setGeometry(ui::TwipsRect(this, 1050, 735, 1980, 360));
    auto* lblName = new QLabel(QStringLiteral("操作员："), Frame1);
    lblName->setGeometry(ui::TwipsRect(this, 150, 330, 900, 300));
    lblName->setBuddy(CboCaoYuoYuan);
    auto* lblPassword = new QLabel(QStringLiteral("口 令:"), Frame1);
    lblPassword->setGeometry(ui::TwipsRect(this, 150, 780, 900, 300));
    lblPassword->setBuddy(TxtId);

    CmdOk = new QPushButton(QStringLiteral("确定 &O"), this);
    CmdOk->setGeometry(ui::TwipsRect(this, 3480, 180, 1200, 420));
    CmdOk->setDefault(true);
    CmdOk->setEnabled(false);
    CmdCancle = new QPushButton(QStringLiteral("取消 &C"), this);
    CmdCancle->setGeometry(ui::TwipsRect(this, 3480, 780, 1200, 420));
    CmdCancle->setAutoDefault(false);

    connect(CmdOk, &QPushButton::clicked, this, &sCngCZY::CmdOk_Click);
    connect(CmdCancle, &QPushButton::clicked, this, &sCngCZY::reject);

    // The operators as they were when the data file was opened; the shared UsersRs is not
    // moved by the listing, so the logged-in operator's rights stay in force meanwhile.
    widgets::FillFieldCombo(CboCaoYuoYuan, QString(), data::Shared().OperatorListRs.get(), QStringLiteral("姓名"));
    CboCaoYuoYuan->setCurrentIndex(-1);

    // Connected after the list is filled and cleared, so that neither step runs the check.
    // currentTextChanged is silent when the same name is picked again; activated still fires then,
    // which lets a name be checked anew after CmdOk was turned off.
    connect(CboCaoYuoYuan, &QComboBox::currentTextChanged, this, &sCngCZY::CboCaoYuoYuan_Change);
    connect(CboCaoYuoYuan, &QComboBox::activated, this, &sCngCZY::CboCaoYuoYuan_Change);
}

void sCngCZY::CboCaoYuoYuan_Change()
{
    const QString name = CboCaoYuoYuan->currentText();
    if (name.isEmpty())
        return;
    // The list dates from the opening of the data file, so a listed operator may have been deleted
    // since.
    if (OperatorStillExists(name)) {
        CmdOk->setEnabled(true);
        return;
    }
    CmdOk->setEnabled(false);
    alerts::DisplayAlert(this, QStringLiteral("操作员 '") + name + QStringLiteral("'已被删除!"), 3000,
                         alerts::AlertSoundNotice);
}

void sCngCZY::CmdOk_Click()
{
    switch (ChangeOperator(CboCaoYuoYuan->currentText(), TxtId->text())) {
    case ChangeOperatorResult::Changed:
        m_leaving = true;
        accept();
        return;
    case ChangeOperatorResult::WindowsOpen:
        alerts::DisplayAlert(this, WindowsOpenText, 3000, alerts::AlertSoundWarning);
        return;
    case ChangeOperatorResult::NotFound:
        // The operator can vanish between the pick and this click; CmdOk stays off until a pick
        // passes the check again.
        CmdOk->setEnabled(false);
        alerts::DisplayAlert(this,
                             QStringLiteral("操作员 '") + CboCaoYuoYuan->currentText()
                                 + QStringLiteral("'已被删除!"),
                             3000, alerts::AlertSoundNotice);
        return;
    case ChangeOperatorResult::WrongPassword:
        alerts::DisplayAlert(this, QStringLiteral("口令不正确!"), 3000, alerts::AlertSoundWarning);
        TxtId->setFocus();
        TxtId->selectAll();
        return;
    }
}

void sCngCZY::reject()
{
    // UsersRs never left the previous operator's row: nothing to return to.
    m_leaving = true;
    QDialog::reject();
}

void sCngCZY::closeEvent(QCloseEvent* event)
{
    // A close that comes from neither button nor Esc, such as one from the window system, is
    // dropped and the dialog stays.
    if (!m_leaving) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void OpenChangeOperatorWindow(QWidget* owner)
{
    // Windows count themselves: sBeiFen, for one, adds one when it loads and takes it off in its
    // destructor.
    if (data::session().OpenWindowCount != 0) {
        alerts::DisplayAlert(owner, WindowsOpenText, 3000, alerts::AlertSoundWarning);
        return;
    }
    // Lives on the stack, so it must not get WA_DeleteOnClose as sBeiFen does. The result of
    // exec() is not needed: ChangeOperator has done its work before accept().
    sCngCZY window(owner);
    window.exec();
}

} // namespace qz::exchange
