#include "shell/top/fLock.h"

#include "alerts/cMsg.h"
#include "data/errorreport.h"
#include "data/shareddata.h"
#include "exchange/passwordbox.h"
#include "platform/ui/twips.h"
#include "shell/top/lockcheck.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace qz::shell {

fLock::fLock(QWidget* parent)
    // No close button and no system-menu close: the title bar keeps its caption and nothing
    // else, which is what taking the close command off the window's menu gave. Closing by
    // the window manager or Escape is refused below.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("系统已锁定"));
    setModal(true);

    Label1 = new QLabel(QStringLiteral("请输入您登陆本系统的密码："), this);
    txtPwd = new QLineEdit(this);
    // The login's box: a longer password is cut where the login cut it, so the one that
    // logged in also unlocks.
    exchange::MakePasswordBox(txtPwd);
    cmdOk = new QPushButton(QStringLiteral("确定"), this);
    cmdOk->setDefault(true);
    cmdOk->setAutoDefault(true);
    connect(cmdOk, &QPushButton::clicked, this, &fLock::cmdOk_Click);

    auto* row = new QHBoxLayout;
    row->addWidget(txtPwd, 1);
    row->addWidget(cmdOk);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(row);

    // 5580 x 1215 twips with the title bar; the client area is what is left under it.
    const double tpp = ui::TwipsPerPixel(this);
    setFixedSize(ui::TwipsSize(5580, 1215 - 300, tpp).expandedTo(sizeHint()));
    if (const QScreen* s = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    txtPwd->setFocus();
}

void fLock::cmdOk_Click()
{
    try {
        data::DataObjects& shared = data::Shared();
        if (!shared.UsersRs)
            return;
        const QString op = data::session().CurrentOperator;
        switch (CheckUnlockPassword(*shared.UsersRs, op, txtPwd->text())) {
        case UnlockResult::OperatorDeleted:
            cmdOk->setEnabled(false);
            alerts::DisplayAlert(this, QStringLiteral("操作员 '") + op + QStringLiteral("'已被删除!"), 3000,
                                 alerts::AlertSoundWarning);
            return;
        case UnlockResult::Unlocked:
            m_unlocked = true;
            accept();
            return;
        case UnlockResult::WrongPassword:
            txtPwd->selectAll();
            txtPwd->setFocus();
            return;
        }
    } catch (...) {
        data::ShowError(0);
    }
}

void fLock::reject()
{
    if (m_unlocked)
        QDialog::reject();
}

void fLock::done(int result)
{
    if (m_unlocked)
        QDialog::done(result);
}

void fLock::closeEvent(QCloseEvent* event)
{
    if (m_unlocked)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void fLock::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || m_unlocked || !(windowState() & Qt::WindowMinimized))
        return;
    // The window has no minimise button, but a window manager may offer one anyway and minimise
    // the whole program with it, leaving the operator nothing to type the password into: the
    // program and the lock come straight back.
    QTimer::singleShot(0, this, [this] {
        if (m_unlocked)
            return;
        if (QWidget* owner = parentWidget(); owner && owner->window()->isMinimized())
            owner->window()->setWindowState(owner->window()->windowState() & ~Qt::WindowMinimized);
        setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
        raise();
        activateWindow();
        txtPwd->setFocus();
    });
}

} // namespace qz::shell
