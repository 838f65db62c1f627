/*
 * Builds a fixed-size dialog that takes a person's name and a password typed twice, and makes that
 * person an operator. The constructor lays out the controls and fills the name list. CmdAdd_Click
 * hands the texts to AddOperator on the shared main database, which answers with a result code. On
 * Added the open rights window shows the name and the dialog closes; a refusal gives an alert and
 * leaves it open.
 */
#include "exchange/sAddUser.h"

#include "alerts/cMsg.h"
#include "data/errorreport.h"
#include "widgets/listfill.h"
#include "data/shareddata.h"
#include "exchange/operators.h"
#include "exchange/passwordbox.h"
#include "exchange/sUser.h"
#include "exchange/windowsize_p.h"
#include "platform/dao/engineerror.h"
#include "platform/ui/twips.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qz::exchange {


namespace {

QLineEdit* passwordBox(QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    MakePasswordBox(box);
    return box;
}

} // namespace

// rights is the parent and is also kept by reference for CmdAdd_Click, so it has to outlive this
// dialog.
sAddUser::sAddUser(sUser& rights)
    : QDialog(&rights, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                           | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
    , m_rights(rights)
{
    setWindowTitle(QStringLiteral("增加操作员"));
    detail::SetFixedDialogSize(this, 5040, 2610);

    Label4 = new QLabel(QStringLiteral("设定操作员前请在人事资料中增加此操作员。"), this);
    Label4->setGeometry(ui::TwipsRect(this, 120, 90, 4700, 300));

    Frame1 = new QGroupBox(QStringLiteral("密 码"), this);
    Frame1->setGeometry(ui::TwipsRect(this, 120, 420, 3300, 1680));
    const QStringList captions = {QStringLiteral("操作员姓名"), QStringLiteral("操作员密码"),
                                  QStringLiteral("确认密码")};
    cboCZY = new QComboBox(Frame1);
    TxtID = passwordBox(Frame1);
    TxtID2 = passwordBox(Frame1);
    const QList<QWidget*> inputs = {cboCZY, TxtID, TxtID2};
    // captions and inputs pair up by index, so both lists keep the same order. Rows are 450 twips
    // apart: for i = 2 the input sits at 285 + 900 = 1185 and ends at 1545, inside the frame's
    // 1680.
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(captions.at(i), Frame1);
        label->setGeometry(ui::TwipsRect(this, 150, 330 + i * 450, 1100, 300));
        label->setBuddy(inputs.at(i));
        inputs.at(i)->setGeometry(ui::TwipsRect(this, 1290, 285 + i * 450, 1860, 360));
    }

    CmdAdd = new QPushButton(QStringLiteral("确定 &O"), this);
    CmdAdd->setGeometry(ui::TwipsRect(this, 3600, 540, 1200, 420));
    CmdAdd->setDefault(true);
    CmdCanCel = new QPushButton(QStringLiteral("取消 &C"), this);
    CmdCanCel->setGeometry(ui::TwipsRect(this, 3600, 1140, 1200, 420));
    // Without this, Enter with the focus on 取消 would press it; now it goes to the default button.
    CmdCanCel->setAutoDefault(false);

    connect(CmdAdd, &QPushButton::clicked, this, &sAddUser::CmdAdd_Click);
    connect(CmdCanCel, &QPushButton::clicked, this, &QDialog::reject);

    // Every person can be chosen, operators too (that only gives them a new password).
    widgets::FillFieldCombo(cboCZY, QStringLiteral("Users"), nullptr, QStringLiteral("姓名"));
    cboCZY->setCurrentIndex(-1);
}

void sAddUser::CmdAdd_Click()
{
    const QString name = cboCZY->currentText();
    // Has no value yet: the catch below returns, so the switch is reached only once AddOperator
    // has answered.
    AddOperatorResult result;
    try {
        // A missing database is thrown as an engine error so that it takes the same way out as a
        // failed write.
        dao::Database* db = data::Shared().MainDatabase;
        if (!db)
            throw dao::EngineError(dao::ErrorNumber::ObjectInvalid, QStringLiteral("对象无效或不再设置。"));
        result = AddOperator(*db, name, TxtID->text(), TxtID2->text());
        if (result == AddOperatorResult::Added)
            m_rights.ShowAddedOperator(name);
    } catch (...) {
        // Told, nothing written; the window stays with what was typed, for another try or 取消,
        // rather than making the clerk type the name and both passwords again.
        data::ShowError(0);
        return;
    }

    switch (result) {
    case AddOperatorResult::EmptyName:
        alerts::DisplayAlert(this, QStringLiteral("操作员名称不正确，第一个字不能为空！"), 3000,
                             alerts::AlertSoundWarning);
        cboCZY->setFocus();
        return;
    case AddOperatorResult::EmptyPassword:
        alerts::DisplayAlert(this, QStringLiteral("必须输入密码!"), 3000, alerts::AlertSoundWarning);
        TxtID->setFocus();
        return;
    case AddOperatorResult::PasswordMismatch:
        alerts::DisplayAlert(this, QStringLiteral("不能确认密码!"), 3000, alerts::AlertSoundWarning);
        // The first password stays as typed; selecting the second lets the next keystroke replace
        // it.
        TxtID2->setFocus();
        TxtID2->selectAll();
        return;
    case AddOperatorResult::Added:
        accept();
        return;
    }
}

} // namespace qz::exchange
