/*
 * Gives the transfer kind of the shared stock-out window its constructor and one tracked instance,
 * which the menu command shows.
 */
#include "documents/fCHkctb.h"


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
    return OneWindow<fCHkctb>(s_window, create);
}

void fCHkctb::ShowFromMenu()
{
    ShowInWorkArea(instance());
}

} // namespace qz::documents
