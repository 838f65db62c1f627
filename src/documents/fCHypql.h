// `fCHypql`, the requisition window ("药品请领"): a stock-out window (stockoutkinds.h) of its kind, one
// at a time in the main window.
#pragma once

#include "documents/stockoutkinds.h"

namespace qz::documents {

class fCHypql : public StockOutWindow {
    Q_OBJECT

public:
    explicit fCHypql(dao::Database& db, QWidget* parent = nullptr);

    // The one window, made on first use (null once closed when create is false).
    static fCHypql* instance(bool create = true);
    // The menu command: shows the window and brings it forward.
    static void ShowFromMenu();
};

} // namespace qz::documents
