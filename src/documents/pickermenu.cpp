/*
 * Keeps a table from grid kind to picker-opening function and gives the grid helpers one callback
 * that looks a kind up there and runs what it finds. The two openers defined here act only when
 * the active document is the window they expect. The drug search goes another way: a hook receives
 * the function that hands out the shared picker.
 */
#include "documents/pickermenu.h"

#include "widgets/gridhelpers.h"
#include "documents/fAddToGrd.h"
#include "documents/fAddToGrdSale.h"
#include "documents/fAddToGrdrk.h"
#include "documents/fCHSalePX.h"
#include "shell/core/activedocument.h"

#include <QHash>

namespace qz::documents {

namespace {

QHash<int, std::function<void()>>& Openers()
{
    static QHash<int, std::function<void()>> openers;
    return openers;
}

void OpenStockInPicker()
{
    // The line check runs in the stock-in window being confirmed, the active document.
    shell::DocumentWindow* window = shell::ActiveDocumentForm().document();
    if (window && window->kind() == shell::DocumentKind::StockIn)
        fAddToGrdrk::ShowFor(*window, false);
}

void OpenSalesPicker()
{
    // A sale confirmed without a line: its picker opens beside it, modeless, with no message.
    if (auto* window = dynamic_cast<fCHSalePX*>(shell::ActiveDocumentForm().document()))
        fAddToGrdSale::ShowFor(*window, false);
}

} // namespace

void RegisterItemPickerKind(int kind, std::function<void()> open)
{
    // insert replaces an entry of the same kind, so a second registration leaves the later opener
    // in force.
    Openers().insert(kind, std::move(open));
}

void RegisterItemPickers()
{
    RegisterItemPickerKind(widgets::GridKindStockIn, OpenStockInPicker);
    RegisterItemPickerKind(widgets::GridKindStockOut, OpenSharedPickerForLineCheck);
    RegisterItemPickerKind(widgets::GridKindPurchasePlan, OpenSharedPickerForLineCheck);
    RegisterItemPickerKind(widgets::GridKindSales, OpenSalesPicker);
    widgets::SetItemPickerOpener([](int kind) {
        // An unregistered kind yields an empty function; calling that would throw, hence the test.
        if (const auto open = Openers().value(kind))
            open();
    });
}

QWidget* DrugSearchPicker(const QString& room)
{
    fAddToGrd* picker = fAddToGrd::instance();
    picker->sKF = room;
    return picker;
}

void RegisterDrugSearch(const std::function<void(DrugSearchHook)>& setHook)
{
    setHook(DrugSearchPicker);
}

} // namespace qz::documents
