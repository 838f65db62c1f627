/*
 * Gives the loss kind of the shared stock-out window its constructor and one tracked instance,
 * which the menu command shows.
 */
#include "documents/fCHypsh.h"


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
    return OneWindow<fCHypsh>(s_window, create);
}

void fCHypsh::ShowFromMenu()
{
    ShowInWorkArea(instance());
}

} // namespace qz::documents
