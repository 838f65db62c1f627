// The export window "数据资料输出到文件": writes the columns and rows of one ExportState as a
// table into a file of another program. The operator picks one of the 19 output kinds, may
// rename fields and set their types and lengths (字段名与数据类型..., the field editor FiledLst),
// chooses the target in a save dialog, and the rows are written by exportfile::ExportTable:
// whole rows, a new file only, and nothing left behind by a failure. The window stays open
// after an export, so the same data can be written again in another kind or place.
#pragma once

#include "platform/ui/commondialog.h"

#include <QDialog>
#include <QString>

#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace qz::exchange {

struct ExportState;

class DataOut : public QDialog {
    Q_OBJECT

public:
    explicit DataOut(std::shared_ptr<ExportState> state, QWidget* parent = nullptr);
    ~DataOut() override;

    // Fills Lst with the 19 kinds in their order and selects "Access".
    void LstAddItem();
    // The save dialog's filter of the selected kind, then "|所有文件 *.* |*.*".
    QString setDlgFilter() const;
    // The whole export: the save dialog, then the table written; the alert tells the outcome.
    // sErrMsg is added behind a failure's message (empty: the state's suffix).
    void DoBuildData(const QString& sErrMsg);

    // What this window writes; the field editor changes its types, lengths and names.
    ExportState& state() { return *m_state; }

    QGroupBox* Frame1 = nullptr; // "输出格式"
    QListWidget* Lst = nullptr;
    QPushButton* CmdFiled = nullptr;
    QCheckBox* Cek = nullptr;
    QPushButton* CmdOut = nullptr;
    QPushButton* CmdCanCel = nullptr;
    QLabel* Label1 = nullptr;
    ui::CommonDialog Dlg;

    void CmdOut_Click() { DoBuildData(QString()); }
    void CmdFiled_Click();

private:
    void Lst_Click();

    std::shared_ptr<ExportState> m_state;
};

} // namespace qz::exchange
