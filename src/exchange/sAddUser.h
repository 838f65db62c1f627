// The add-operator window: turns a person already entered in the personnel window into an
// operator with a password. It works on the open rights window, which then shows the new row.
#pragma once

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qz::exchange {

class sUser;

class sAddUser : public QDialog {
    Q_OBJECT

public:
    explicit sAddUser(sUser& rights);

    QLabel* Label4 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QComboBox* cboCZY = nullptr;  // 操作员姓名
    QLineEdit* TxtID = nullptr;   // 操作员密码
    QLineEdit* TxtID2 = nullptr;  // 确认密码
    QPushButton* CmdAdd = nullptr;
    QPushButton* CmdCanCel = nullptr;

private:
    void CmdAdd_Click();

    sUser& m_rights;
};

} // namespace qz::exchange
