#include "documents/fCHypsh.h"

#include "data/shareddata.h"

namespace qz::documents {

namespace {
QPointer<StockOutWindow> s_window;
}

fCHypsh::fCHypsh(dao::Database& db, QWidget* parent)
    : StockOutWindow(DocumentKind::Loss, db, parent)
{
}

fCHypsh* fCHypsh::instance(bool create)
{
    if (!s_window && create)
        ShowStockOutWindow(s_window, [] { return new fCHypsh(data::SharedDatabase()); });
    return static_cast<fCHypsh*>(s_window.data());
}

void fCHypsh::ShowFromMenu()
{
    ShowStockOutWindow(s_window, [] { return new fCHypsh(data::SharedDatabase()); });
}

} // namespace qz::documents
