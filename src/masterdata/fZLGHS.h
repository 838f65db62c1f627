// `fZLGHS`, the window "供货商资料": the partner window (partnerwindow.h) on the rows of 供货单位.
// Opened from the menu and from the list viewer (FindBanHao).
#pragma once

#include "masterdata/partnerwindow.h"

namespace qz::masterdata {

class fZLGHS : public PartnerWindow, public OneWindow<fZLGHS> {
    Q_OBJECT

public:
    explicit fZLGHS(QWidget* owner = nullptr);
};

} // namespace qz::masterdata
