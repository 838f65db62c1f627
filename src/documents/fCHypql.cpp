/*
 * Gives the requisition kind of the shared stock-out window its constructor and one tracked
 * instance, which the menu command shows.
 */
#include "documents/fCHypql.h"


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
    return OneWindow<fCHypql>(s_window, create);
}

void fCHypql::ShowFromMenu()
{
    ShowInWorkArea(instance());
}

} // namespace qz::documents
