// The main menu's commands that open the document windows, and the list viewer's routes from a
// row of a kind's header table back to its window: one row a window. A closed window is built
// anew for the row, since the window object does not outlive a close.
#include "documents/planmenu.h"
#include "documents/returnsmenu.h"
#include "documents/salesmenu.h"
#include "documents/stockinmenu.h"
#include "documents/stockoutmenu.h"

#include "documents/fCHSalePX.h"
#include "documents/fCHcgjh.h"
#include "documents/fCHkcpd.h"
#include "documents/fCHkctz.h"
#include "documents/fCHyprk.h"
#include "documents/stockoutkinds.h"
#include "lists/listrouting.h"

namespace qz::documents {

namespace {

using CommandRegistry = std::function<void(const QString& command, std::function<void()> run)>;

template <class W>
void route(DocumentKind kind, std::function<void()> show)
{
    lists::RegisterDocumentRoute(data::KindInfo(kind).headerTable,
                                 []() -> widgets::DocumentBrowser* { return W::instance(); }, std::move(show));
}

// The command (after the menu's own rights check) and the route of a window the menu opens as is.
template <class W>
void command(const CommandRegistry& registerCommand, const QString& name, DocumentKind kind)
{
    if (registerCommand)
        registerCommand(name, [] { W::ShowFromMenu(); });
    route<W>(kind, [] { W::ShowFromMenu(); });
}

} // namespace

void RegisterStockInWindow(const CommandRegistry& registerCommand)
{
    command<fCHyprk>(registerCommand, QStringLiteral("mnuCHruKu_Click"), DocumentKind::StockIn);
}

void RegisterPlanWindow(const CommandRegistry& registerCommand)
{
    command<fCHcgjh>(registerCommand, QStringLiteral("mnuCHjiHua_Click"), DocumentKind::PurchasePlan);
}

void RegisterStockOutWindows(const CommandRegistry& registerCommand)
{
    command<fCHypql>(registerCommand, QStringLiteral("mnuCHqingLing_Click"), DocumentKind::Requisition);
    command<fCHypsh>(registerCommand, QStringLiteral("mnuCHsunHao_Click"), DocumentKind::Loss);
    command<fCHkctb>(registerCommand, QStringLiteral("mnuCH_Click"), DocumentKind::Transfer);
}

void RegisterReturnWindows(const CommandRegistry& registerCommand)
{
    command<fCHkctz>(registerCommand, QStringLiteral("mnuCHTZ_Click"), DocumentKind::Return);
    command<fCHkcpd>(registerCommand, QStringLiteral("mnuKcpd_Click"), DocumentKind::StockTaking);
}

void RegisterSalesWindow(const std::function<void(std::function<void(bool retail)> open)>& setSalesWindow)
{
    if (setSalesWindow)
        setSalesWindow([](bool retail) { fCHSalePX::ShowFromMenu(retail); });
    route<fCHSalePX>(DocumentKind::Sale, [] { fCHSalePX::ShowFromMenu(false); });
}

} // namespace qz::documents
