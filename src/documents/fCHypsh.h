// `fCHypsh`, the loss window ("药品损耗"): a stock-out window (stockoutkinds.h) of its kind, one
// at a time in the main window.
#pragma once

#include "documents/stockoutkinds.h"

namespace qz::documents {

class fCHypsh : public StockOutWindow {
    Q_OBJECT

public:
    explicit fCHypsh(dao::Database& db, QWidget* parent = nullptr);

    // The one window, made on first use (null once closed when create is false).
    static fCHypsh* instance(bool create = true);
    // The menu command: shows the window and brings it forward.
    static void ShowFromMenu();
};

} // namespace qz::documents
