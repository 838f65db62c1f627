// `fZLGHS`, the window "供货商资料": the partner window (partnerwindow.h) on the rows of 供货单位.
// Opened from the menu and from the list viewer (FindBanHao).
#pragma once

#include "masterdata/partnerwindow.h"

namespace qz::masterdata {

class fZLGHS : public PartnerWindow {
    Q_OBJECT

public:
    explicit fZLGHS(QWidget* owner = nullptr);

    // The one window of its kind (owned by the main window, gone when closed).
    static fZLGHS* instance();
    static bool exists();
    static void ShowFromMenu();
};

} // namespace qz::masterdata
