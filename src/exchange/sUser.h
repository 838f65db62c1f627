// The operators and rights window: lists the operators, shows one person's rights as twelve
// boxes bound to that person's Users row, deletes operators and opens the add-operator window.
// Reserved to "admin"; OpenOperatorsWindow is the menu command that checks it.
#pragma once

#include <QDialog>
#include <QList>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace qz::dao { class Recordset; }

namespace qz::exchange {

class sUser : public QDialog {
    Q_OBJECT

public:
    explicit sUser(QWidget* parent = nullptr);
    ~sUser() override;

    QLabel* LblUser = nullptr;
    QComboBox* cboCZY = nullptr;
    QPushButton* CmdAdd = nullptr;
    QPushButton* CmdDelete = nullptr;
    QPushButton* CmdOK = nullptr;
    QPushButton* cmdHelp = nullptr;
    QGroupBox* Frame4 = nullptr;

    // The right boxes; each caption is the Users column it shows.
    QCheckBox* cekLuRu = nullptr;          // 基本资料
    QCheckBox* cekClear = nullptr;         // 月结数据
    QCheckBox* cekPrint = nullptr;         // 打印操作
    QCheckBox* cekHeJia = nullptr;         // 入库单
    QCheckBox* cekZhuYuanHeJia = nullptr;  // 调拨单
    QCheckBox* cekZhuYuanShuFei = nullptr; // 盘点单
    QCheckBox* Check2 = nullptr;           // 药品名录
    QCheckBox* cekView = nullptr;          // 资料查看
    QCheckBox* Check1 = nullptr;           // 计划单
    QCheckBox* cekShuFei = nullptr;        // 报损单
    QCheckBox* cekKC = nullptr;            // 请领单
    QCheckBox* cekpeiZhi = nullptr;        // 销售单

    // The table recordset over Users whose current row the boxes show (`DtaUser`).
    dao::Recordset* DtaUser() const { return m_users.get(); }
    // Whether the name in cboCZY found a Users row.
    bool found() const { return m_found; }

    // Lists a person the add-operator window has just made an operator and shows that row.
    void ShowAddedOperator(const QString& name);

private:
    void cboCZY_Change();
    void CmdAdd_Click();
    void CmdDelete_Click();
    void rightClicked(QCheckBox* box);
    void showRow();

    std::unique_ptr<dao::Recordset> m_users;
    QList<QCheckBox*> m_boxes;      // in the order of RightColumns()
    QList<QCheckBox*> m_whileFound; // enabled only while the name is found
    bool m_found = false;
};

// The command "系统操作员 &Y" (and the navigation link "操作员定义"): shows sUser modally over
// owner when the logged-in operator is exactly "admin"; anyone else gets a refusal alert.
void OpenOperatorsWindow(QWidget* owner);

} // namespace qz::exchange
