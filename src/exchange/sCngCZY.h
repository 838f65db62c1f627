// The change-of-operator window: another operator takes over this seat with a password,
// without a new login. OpenChangeOperatorWindow is the menu command that opens it.
#pragma once

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace qz::exchange {

class sCngCZY : public QDialog {
    Q_OBJECT

public:
    explicit sCngCZY(QWidget* parent = nullptr);

    QGroupBox* Frame1 = nullptr;
    QComboBox* CboCaoYuoYuan = nullptr; // 操作员：
    QLineEdit* TxtId = nullptr;         // 口 令:
    QPushButton* CmdOk = nullptr;
    QPushButton* CmdCancle = nullptr;

    // Esc is 取消; the window has no close box, so 确定 and 取消 are its only ways out.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CboCaoYuoYuan_Change();
    void CmdOk_Click();

    bool m_leaving = false;
};

// The command "更换操作员 &C" (Ctrl+G): while data windows are open it refuses with an alert,
// otherwise it shows sCngCZY modally over owner.
void OpenChangeOperatorWindow(QWidget* owner);

} // namespace qz::exchange
