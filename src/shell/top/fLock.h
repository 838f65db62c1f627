// The lock window: blocks the program, modal over the main window, until the logged-in
// operator types the password again. It has no close button and ignores every other way out.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qz::shell {

class fLock : public QDialog {
    Q_OBJECT
public:
    explicit fLock(QWidget* parent = nullptr);

    void cmdOk_Click();
    bool isUnlocked() const { return m_unlocked; }

    QLabel* Label1;
    QLineEdit* txtPwd;
    QPushButton* cmdOk;

public slots:
    void reject() override; // Escape: refused while locked
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool m_unlocked = false;
};

} // namespace qz::shell
