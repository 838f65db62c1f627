// The chain-store window "连锁店数据设置": names this data file's store (the head office),
// lists and deletes its branches, and writes a branch's data file (另存为) through
// WriteBranchDataFile. Shown modeless by the admin; not counted among the data windows.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace qz::exchange {

class fChain : public QDialog {
    Q_OBJECT

public:
    explicit fChain(QWidget* parent = nullptr);

    // Reads Chain_Store and the schema version into the controls.
    void Form_Load();
    void cmdEdit_Click();
    void cmdDel_Click();
    void cmdSaveAs_Click();

    // True once a head-office row was found at load or made with 修改.
    bool bHeadOffice = false;

    QLabel* Label1;
    QLabel* Label2;
    QLabel* lblVer;
    QLabel* Label3;
    QLineEdit* txtName;
    QPushButton* cmdEdit;
    QLabel* Label5;
    QListWidget* Lst;
    QPushButton* cmdDel;
    QLabel* Label4;
    QLineEdit* txtChain;
    QPushButton* cmdSaveAs;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_nameTag; // txtName.Tag: the head-office name as loaded or last saved
};

// The menu command: opens the window for admin, else the refusal alert.
void mnuLSSetup_Click();

} // namespace qz::exchange
