/*
 * Opens the shared partner window with the supplier kind, adding nothing.
 */
#include "masterdata/fZLGHS.h"


namespace qz::masterdata {

fZLGHS::fZLGHS(QWidget* owner)
    : PartnerWindow(SupplierKind(), owner)
{
}

} // namespace qz::masterdata
