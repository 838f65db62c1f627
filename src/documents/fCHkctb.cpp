#include "documents/fCHkctb.h"

#include "data/shareddata.h"

namespace qz::documents {

namespace {
QPointer<StockOutWindow> s_window;
}

fCHkctb::fCHkctb(dao::Database& db, QWidget* parent)
    : StockOutWindow(DocumentKind::Transfer, db, parent)
{
}

fCHkctb* fCHkctb::instance(bool create)
{
    if (!s_window && create)
        ShowStockOutWindow(s_window, [] { return new fCHkctb(data::SharedDatabase()); });
    return static_cast<fCHkctb*>(s_window.data());
}

void fCHkctb::ShowFromMenu()
{
    ShowStockOutWindow(s_window, [] { return new fCHkctb(data::SharedDatabase()); });
}

} // namespace qz::documents
