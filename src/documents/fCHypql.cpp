#include "documents/fCHypql.h"

#include "data/shareddata.h"

namespace qz::documents {

namespace {
QPointer<StockOutWindow> s_window;
}

fCHypql::fCHypql(dao::Database& db, QWidget* parent)
    : StockOutWindow(DocumentKind::Requisition, db, parent)
{
}

fCHypql* fCHypql::instance(bool create)
{
    if (!s_window && create)
        ShowStockOutWindow(s_window, [] { return new fCHypql(data::SharedDatabase()); });
    return static_cast<fCHypql*>(s_window.data());
}

void fCHypql::ShowFromMenu()
{
    ShowStockOutWindow(s_window, [] { return new fCHypql(data::SharedDatabase()); });
}

} // namespace qz::documents
