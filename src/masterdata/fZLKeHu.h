// `fZLKeHu`, the window "客户资料": the partner window (partnerwindow.h) on the rows of 分销客户.
// Opened from the menu and from the list viewer (FindBanHao).
#pragma once

#include "masterdata/partnerwindow.h"

namespace qz::masterdata {

class fZLKeHu : public PartnerWindow {
    Q_OBJECT

public:
    explicit fZLKeHu(QWidget* owner = nullptr);

    // The one window of its kind (owned by the main window, gone when closed).
    static fZLKeHu* instance();
    static bool exists();
    static void ShowFromMenu();
};

} // namespace qz::masterdata
