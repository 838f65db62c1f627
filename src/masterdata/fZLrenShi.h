// `fZLrenShi`, the personnel window ("人事资料"): the people of the business in Users, by code,
// name, post and note only; the operator columns (password, 是操作员, the rights) belong to the
// operators windows and are never read or written here, so a person added here is no
// operator. The superuser's row (编号 or 姓名 "admin") can be neither changed nor deleted.
// Opened from the menu and from the list viewer (FindBanHao, table name "Users").
#pragma once

#include "masterdata/masterwindow.h"

class QComboBox;

namespace qz::masterdata {

class fZLrenShi : public MasterWindow, public OneWindow<fZLrenShi> {
    Q_OBJECT

public:
    explicit fZLrenShi(QWidget* owner = nullptr);

    // --- Public operations ---
    using RecordWindow::FindBanHao;
    // Empties the visited marks of the code, name and post boxes.
    void ClearTag();
    using RecordWindow::ControlsEnabled;
    using RecordWindow::SetDtaCaption;
    using RecordWindow::DoCancelUpdate;

    // Whether the current row is the superuser's (编号 or 姓名 "admin", as stored).
    bool isAdminRow() const;

    // --- Controls ---
    QLineEdit* txtBanHao;
    QLineEdit* txtMingCheng;
    QComboBox* cboZhiWu;
    QLineEdit* txtBeiZhu;

protected:
    QList<QWidget*> taggedBoxes() const override;
    QList<WalkStep> walkSteps() const override;
    void SetEditMode(Mode mode) override;
    void beginEdit() override;
    bool locateRow(dao::Recordset& rs, const QString& sFind) override;
    QString deleteQuestion() const override;
    // The superuser's row is refused before 删除's question.
    bool mayDelete() override;
};

} // namespace qz::masterdata
