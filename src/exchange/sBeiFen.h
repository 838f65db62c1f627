// The backup window: in backup mode it writes "qzBackUp.dat" into a folder the operator picks;
// in restore mode it finds "qzBackUp.dat" in a folder the operator picks, puts it in the place
// of the data file and ends the program. Set bBeiFen (or pass it) before the window is shown.
#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QModelIndex;
class QPushButton;
class QTreeView;

namespace qz::exchange {

class sBeiFen : public QDialog {
    Q_OBJECT

public:
    explicit sBeiFen(QWidget* parent = nullptr, bool backupMode = false);
    ~sBeiFen() override;

    // True: backup mode; false: restore mode. Read when the window loads (first shown).
    bool bBeiFen = false;

    // Evaluates the folder now chosen in Dir1 for the mode.
    void DoSub();

    // The question asked before a restore replaces the data file: both files with their dates.
    static QString ReplaceQuestion(const QString& backup, const QString& dataFile);

    // Chooses a folder as the operator does in Dir1 (the folder list's change event).
    void setFolder(const QString& folder);
    QString folder() const { return m_dirPath; }

    QLabel* Lbl = nullptr;
    QComboBox* Drive1 = nullptr; // "/" and the home folder: the roots the folder tree starts from
    QTreeView* Dir1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* LblPath = nullptr;
    QPushButton* CmdAdd = nullptr;
    QPushButton* CmdCanCel = nullptr;
    QLabel* LblTip = nullptr;
    QLabel* ImgTip = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    void Dir1_Change(const QModelIndex& current);
    void Drive1_Change(int index);
    void CmdAdd_Click();
    void doBackup();
    void doRestore();
    void selectInTree(const QString& folder);

    QFileSystemModel* m_model = nullptr;
    QString m_dirPath; // the folder list's path
    bool m_loaded = false;
};

} // namespace qz::exchange
