// `fCHkctb`, the transfer window ("库存调拨"): a stock-out window (stockoutkinds.h) of its kind, one
// at a time in the main window.
#pragma once

#include "documents/stockoutkinds.h"

namespace qz::documents {

class fCHkctb : public StockOutWindow {
    Q_OBJECT

public:
    explicit fCHkctb(dao::Database& db, QWidget* parent = nullptr);

    // The one window, made on first use (null once closed when create is false).
    static fCHkctb* instance(bool create = true);
    // The menu command: shows the window and brings it forward.
    static void ShowFromMenu();
};

} // namespace qz::documents
