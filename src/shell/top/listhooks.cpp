/*
 * Connects the menus, the list viewer, the record windows and the till to the modules that do
 * their work, by filling hooks with small lambdas. One function makes all the connections: some
 * slots are set here directly, while other modules receive a callback and hand their commands back
 * through it. A slot tested here is filled only while it is empty, so a hook set earlier stays in
 * force. The handlers look up the main window and the viewer when they run, not when they are
 * registered, so either may open or close in between.
 */
#include "shell/top/listhooks.h"

#include "data/mainframe.h"
#include "lists/fCHKc.h"
#include "lists/fFind.h"
#include "lists/fPView.h"
#include "lists/fRsDesen.h"
#include "lists/fRsPrv.h"
#include "lists/fToList.h"
#include "lists/listprinting.h"
#include "lists/queryview.h"
#include "lists/recordwindow.h"
#include "documents/fAddToGrdpd.h"
#include "documents/fCHSalePX.h"
#include "documents/fShuiPiao.h"
#include "documents/pickermenu.h"
#include "documents/planmenu.h"
#include "documents/returnsmenu.h"
#include "documents/salesmenu.h"
#include "documents/stockinmenu.h"
#include "documents/stockoutmenu.h"
#include "exchange/exchangecommands.h"
#include "platform/devices/customerdisplay.h"
#include "platform/print/rawprint.h"
#include "printing/fPrint.h"
#include "printing/movement/movementslips.h"
#include "printing/movement/returnslip.h"
#include "printing/movement/statisticssheets.h"
#include "printing/salesslips.h"
#include "printing/stockinslips.h"
#include "reports/reportsmenu_money.h"
#include "reports/reportsmenu_stats.h"
#include "reports/reportsmenu_summary.h"
#include "exchange/exportcommands.h"
#include "masterdata/catalogmenu.h"
#include "masterdata/masterdatamenu.h"
#include "shell/core/fmenu.h"
#include "shell/top/fMain.h"
#include "shell/top/mainmenu.h"
#include "shell/top/Options.h"

#include <QTreeWidget>

namespace qz::shell {

void RegisterListViewerHooks()
{
    // Held by reference, because the hooks must land in the shared instance; filling a copy would
    // leave the menu without them.
    MenuCommandHooks& commands = MenuCommandHooks::instance();
    if (!commands.queryView) {
        commands.queryView = [](const QString& sql, const QString& title) {
            // The online users have no window of their own to open on a double-click.
            lists::ShowQueryView(sql, title);
        };
    }
    SharedMenuHooks& menus = MenuHooks();
    if (!menus.refreshListViewer) {
        menus.refreshListViewer = [] {
            // A refresh reloads a viewer that is already loaded and otherwise does nothing.
            if (lists::fPView* viewer = lists::fPView::loaded())
                viewer->reload();
        };
    }

    // The viewer's print buttons, its column chooser and the list printing front.
    if (!lists::fPView::printAllHook) {
        lists::fPView::printAllHook = [](std::shared_ptr<lists::RecordPages> pages, const QString& title) {
            lists::fRsPrv::PrintAll(std::move(pages), title, lists::fPView::loaded(), data::fMain());
        };
    }
    lists::InstallColumnChooser();
    lists::RegisterListPrinting();

    // What the record windows (the stock window, the master data) ask of the lists.
    lists::RecordWindowHooks& record = lists::RecordHooks();
    if (!record.filter) {
        record.filter = [](const QString& table) {
            lists::RecordWindowHooks::FilterResult result;
            // The search window lives on the stack for this one call, so whatever the caller needs
            // must be taken out of it before the return. A refused search gives back the
            // default-constructed result.
            lists::fFind find(data::fMain());
            if (!find.showFor(table))
                return result;
            result.strSql = find.strSql;
            // The SQL text and its bound values travel together, as the text alone lacks the
            // values for its placeholders.
            result.statement = {find.source().sql, find.source().values};
            result.rLocal = std::move(find.rLocal);
            return result;
        };
    }
    if (!record.listRecordset) {
        record.listRecordset = [](const QString& title, const QString& rName, dao::Recordset& rs,
                                  const QString& tooltip) {
            lists::fPView* viewer = lists::fPView::instance();
            viewer->setStitle(title);
            viewer->rName = rName;
            // The recordset is lent by address and remains the caller's; it must stay alive
            // throughout the fill.
            viewer->doFill(true, &rs);
            if (!tooltip.isEmpty())
                viewer->Lvw->setToolTip(tooltip);
        };
    }
    if (!record.queryView) {
        record.queryView = [](const lists::BoundQuery& query, const QString& title, const QString& rName,
                              const QString& tooltip) {
            // The query runs first, whatever the tooltip; the tooltip is set only when the query
            // reports success and a viewer is loaded.
            if (lists::ShowQueryView(query.sql, title, query.values, rName) && !tooltip.isEmpty())
                if (lists::fPView* viewer = lists::fPView::loaded())
                    viewer->Lvw->setToolTip(tooltip);
        };
    }

    // The windows the menu opens: the stock window and the master data.
    const auto registerCommand = [](const QString& command, std::function<void()> run) {
        // The first registration of a name wins: if "mnuCHruKu" already has a command, a later one
        // is dropped. The order of the Register calls below therefore matters wherever two modules
        // offer the same name. The lambda captures nothing, so modules may keep copies of it after
        // this function returns.
        if (!MenuCommandHooks::instance().has(command))
            MenuCommandHooks::instance().set(command, std::move(run));
    };
    lists::RegisterStockWindow(registerCommand);
    masterdata::RegisterMasterDataRecordWindows(registerCommand);
    masterdata::RegisterCatalogueWindows(registerCommand);

    // The slips and sheets the windows print, and the set-up window their 预览 opens.
    printing::RegisterSlipLayouts();
    printing::RegisterSalesSlipLayouts();
    printing::RegisterMovementSlips();
    printing::RegisterReturnSlip();
    printing::RegisterStatisticsSheets();
    printing::RegisterPrintPreview([] {
        if (fMain* main = fMain::loaded())
            main->changePrinterSetup();
    });

    // The document windows and their pickers.
    documents::RegisterItemPickers();
    documents::RegisterStockTakingPicker();
    // The parameter is auto, so the type of the search comes from the caller; it only has to be
    // assignable to the drugSearch slot.
    documents::RegisterDrugSearch([](auto search) {
        if (!MenuCommandHooks::instance().drugSearch)
            MenuCommandHooks::instance().drugSearch = std::move(search);
    });
    documents::RegisterStockInWindow(registerCommand);
    documents::RegisterPlanWindow(registerCommand);
    documents::RegisterStockOutWindows(registerCommand);
    documents::RegisterReturnWindows(registerCommand);
    documents::RegisterSalesWindow([](std::function<void(bool retail)> open) {
        if (!MenuCommandHooks::instance().salesWindow)
            MenuCommandHooks::instance().salesWindow = std::move(open);
    });
    // The till's devices and the sales window's helpers.
    using documents::fCHSalePX;
    if (!fCHSalePX::CustomerDisplay()) {
        fCHSalePX::CustomerDisplay() = [](const QByteArray& selector, const QString& number) {
            // Null and empty differ here: QString() means a selector alone, while a non-null "" is
            // still sent as a message.
            if (!number.isNull()) {
                devices::SendDisplayMessage(selector, number);
                return;
            }
            // A selector alone is a command (F5's drawer): its failure is the till's to show.
            const QString failure = devices::SendDisplaySelector(selector);
            // toStdString gives UTF-8, so whoever catches this must decode what() as UTF-8 to show
            // Chinese text correctly.
            if (!failure.isEmpty())
                throw std::runtime_error(failure.toStdString());
        };
    }
    if (!fCHSalePX::CashDrawerHook())
        fCHSalePX::CashDrawerHook() = [](const QByteArray& bytes) { return print::OpenCashDrawer(bytes); };
    if (!fCHSalePX::TaxInvoiceHook())
        fCHSalePX::TaxInvoiceHook() = [](fCHSalePX& w) { documents::ShowTaxInvoice(w, data::fMain()); };
    if (!fCHSalePX::FormatSettingsHook())
        fCHSalePX::FormatSettingsHook() = [](QWidget* owner) { ShowOptionsModal(owner, top::Options::SalesPage); };

    // Reports, records and statistics.
    reports::RegisterRecordQueryCommands(registerCommand);
    reports::RegisterSummaryCommands(registerCommand);
    reports::RegisterStatisticsWindows(registerCommand);
    if (!commands.summaryDialog) {
        // SummaryDialogHook() is called once, at registration, and the lambda keeps the opener it
        // returned for every later use.
        commands.summaryDialog = [open = reports::SummaryDialogHook()](const SummaryKind& kind) {
            open(kind.iTag, QString::fromUtf8(kind.frameCaption));
        };
    }
    if (!commands.dataTreeView) {
        // The callback clears the menu's check mark when the tree view closes; the test keeps it
        // off a main window that is no longer loaded.
        commands.dataTreeView = reports::DataTreeViewHook([] {
            if (fMain* main = fMain::loaded())
                main->mnuZLView->setChecked(false);
        });
    }

    // Data exchange, export, master-data import, clearing and branch data.
    exchange::RegisterExchangeCommands(registerCommand);
    // True asks for compaction of the data file instead of the exit backup. The program stops
    // afterwards, so a command must finish its own work before calling this.
    exchange::RegisterExportCommands(registerCommand, [] {
        if (fMain* main = fMain::loaded())
            main->BackUp(true);
    });
}

} // namespace qz::shell
