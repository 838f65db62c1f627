// `fZLKeHu`, the window "客户资料": the partner window (partnerwindow.h) on the rows of 分销客户.
// Opened from the menu and from the list viewer (FindBanHao).
#pragma once

#include "masterdata/partnerwindow.h"

namespace qz::masterdata {

class fZLKeHu : public PartnerWindow, public OneWindow<fZLKeHu> {
    Q_OBJECT

public:
    explicit fZLKeHu(QWidget* owner = nullptr);
};

} // namespace qz::masterdata
