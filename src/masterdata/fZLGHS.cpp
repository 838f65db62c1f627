#include "masterdata/fZLGHS.h"

#include "data/mainframe.h"

namespace qz::masterdata {

namespace {

QPointer<fZLGHS>& theWindow()
{
    static QPointer<fZLGHS> window;
    return window;
}

} // namespace

fZLGHS::fZLGHS(QWidget* owner)
    : PartnerWindow(SupplierKind(), owner)
{
}

fZLGHS* fZLGHS::instance()
{
    return SingleWindow(theWindow(), data::fMain());
}

bool fZLGHS::exists()
{
    return !theWindow().isNull();
}

void fZLGHS::ShowFromMenu()
{
    ShowAndFocus(instance());
}

} // namespace qz::masterdata
