// `fZLcangKu`, the store-room window ("药房仓库资料"): the rows of 库房资料 (code, name, place,
// remark) to browse, add, edit, delete, filter, locate, list and print. A store room keeps its
// code once saved. Closing it hands the document windows a fresh snapshot of the store rooms
// (the shared StoreRoomRs). Opened from the menu and from the list viewer (FindBanHao).
#pragma once

#include "masterdata/masterwindow.h"

namespace qz::masterdata {

class fZLcangKu : public MasterWindow, public OneWindow<fZLcangKu> {
    Q_OBJECT

public:
    explicit fZLcangKu(QWidget* owner = nullptr);

    // --- Public operations ---
    using RecordWindow::DoCancelUpdate;
    using RecordWindow::SetDtaCaption;
    using RecordWindow::ControlsEnabled;
    // Empties the visited marks of 名称 and 位置.
    void CleatTag();
    using RecordWindow::FindBanHao;

    // --- Controls ---
    QLineEdit* txtBanHao;
    QLineEdit* txtMingCheng;
    QLineEdit* txtWeiZhi;
    QLineEdit* txtBeiZhu;
    QLabel* lblHint;

protected:
    QList<QWidget*> taggedBoxes() const override;
    QList<WalkStep> walkSteps() const override;
    void beginEdit() override;
    QString deleteQuestion() const override;
    void closing() override;
};

} // namespace qz::masterdata
