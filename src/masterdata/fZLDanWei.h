// `fZLDanWei`, the units-of-measure window ("计量单位"): the unit names of 计量单位 that the
// drug catalogue offers as whole and loose units. A unit has no code: it is checked, located
// and named by its whole name. Opened from the menu and from the list viewer (FindBanHao).
#pragma once

#include "masterdata/masterwindow.h"

namespace qz::masterdata {

class fZLDanWei : public MasterWindow, public OneWindow<fZLDanWei> {
    Q_OBJECT

public:
    explicit fZLDanWei(QWidget* owner = nullptr);

    // --- Public operations ---
    using RecordWindow::FindBanHao;
    using RecordWindow::DoCancelUpdate;
    using RecordWindow::SetDtaCaption;
    using RecordWindow::ControlsEnabled;

    // --- Controls ---
    QLineEdit* txtMingCheng;
    QLineEdit* txtBeiZhu;

protected:
    QList<QWidget*> taggedBoxes() const override;
    QList<WalkStep> walkSteps() const override;
    bool locateRow(dao::Recordset& rs, const QString& sFind) override;
    QString deleteQuestion() const override;
};

} // namespace qz::masterdata
