// The maintenance window "数据维护": clears every document dated before a chosen day (清除)
// and compacts the data file in place (压缩). Opened modally over the main window by the
// command "mnuDeleteAll_Click" once the right 月结数据 has been checked. It is not counted
// among the open data windows.
#pragma once

#include <QDialog>

#include <functional>

class QDateEdit;
class QLabel;
class QPushButton;

namespace qz::exchange {

class fSysCls : public QDialog {
    Q_OBJECT

public:
    explicit fSysCls(QWidget* parent = nullptr);

    // The main window's compaction in place (its BackUp(true)), which ends the program. Set once
    // at start-up; 压缩 does nothing more than refuse while it is unset.
    static std::function<void()> compaction;

    // Shows the window modally over owner (the main window when null). When the operator chose
    // 压缩 the window closes first and the compaction runs after it has gone.
    static void ShowModal(QWidget* owner = nullptr);

    // Whether 压缩 was chosen (the window then closed itself).
    bool compactionChosen() const { return m_compact; }

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QDateEdit* DTPicker1 = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* cmdComp = nullptr;
    QPushButton* fDataCls = nullptr;

    // The handlers, also callable straight.
    void OKButton_Click();
    void cmdComp_Click();

private:
    bool m_compact = false;
};

} // namespace qz::exchange
