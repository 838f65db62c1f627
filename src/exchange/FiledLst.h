// The field editor "编辑字段名称" of the export window: renames the columns and sets the type
// and length of each. Type and length changes are stored into the export window's state as
// they are made (they stay after 取消); the names only by 确定.
#pragma once

#include <QDialog>
#include <QString>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace qz::exchange {

struct ExportState;

class FiledLst : public QDialog {
    Q_OBJECT

public:
    FiledLst(ExportState& state, QWidget* parent = nullptr);

    static constexpr int OptionCount = 8;
    // The engine's type number of option i (文本型 10, 整数型 3 … 日期时间型 8), and back
    // (-1 for a number that is none of the eight).
    static int TypeOfOption(int option);
    static int OptionOfType(int type);
    // The tip LblTip shows for option i.
    static QString TipOfOption(int option);

    QListWidget* Lst = nullptr;
    QLineEdit* txtField = nullptr;
    QLabel* Label1 = nullptr; // "长度:"
    QLineEdit* TxtLong = nullptr;
    QGroupBox* Frame1 = nullptr; // "字段类型"
    QRadioButton* Opt[OptionCount] = {};
    QLabel* LblTip = nullptr;
    QPushButton* CmdOK = nullptr;
    QPushButton* CmdCanCel = nullptr;

    // The handlers, also callable straight.
    void Opt_Click(int option);
    void CmdOK_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Lst_Click();
    void txtField_Change(const QString& text);
    void TxtLong_Change(const QString& text);
    // A column is selected and its name box is empty: the box may not be left.
    bool nameMissing() const;
    void markOption(int option);

    ExportState& m_state;
    int m_marked = 0;
};

} // namespace qz::exchange
