/*
 * Registers the three stock-out windows, each with a menu command and with a list route keyed by
 * its kind's header table. Both ways end in the same ShowFromMenu of the window.
 */
#include "documents/stockoutmenu.h"

#include "data/documentkinds.h"
#include "documents/fCHypql.h"
#include "documents/fCHypsh.h"
#include "documents/fCHkctb.h"
#include "lists/listrouting.h"

namespace qz::documents {

void RegisterStockOutWindows(const std::function<void(const QString& command, std::function<void()> run)>& registerCommand)
{
    // Calling an empty std::function would throw, so the commands are skipped without a registry;
    // the list routes below do not depend on it.
    if (registerCommand) {
        registerCommand(QStringLiteral("mnuCHqingLing_Click"), [] { fCHypql::ShowFromMenu(); });
        registerCommand(QStringLiteral("mnuCHsunHao_Click"), [] { fCHypsh::ShowFromMenu(); });
        registerCommand(QStringLiteral("mnuCH_Click"), [] { fCHkctb::ShowFromMenu(); });
    }
    // The key is read from the kind's data entry, so the route follows the table name if that
    // changes there.
    lists::RegisterDocumentRoute(
        data::KindInfo(DocumentKind::Requisition).headerTable,
        []() -> data::DocumentBrowser* { return fCHypql::instance(); }, [] { fCHypql::ShowFromMenu(); });
    lists::RegisterDocumentRoute(
        data::KindInfo(DocumentKind::Loss).headerTable, []() -> data::DocumentBrowser* { return fCHypsh::instance(); },
        [] { fCHypsh::ShowFromMenu(); });
    lists::RegisterDocumentRoute(
        data::KindInfo(DocumentKind::Transfer).headerTable, []() -> data::DocumentBrowser* { return fCHkctb::instance(); },
        [] { fCHkctb::ShowFromMenu(); });
}

} // namespace qz::documents
