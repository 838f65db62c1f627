/*
 * Opens the shared partner window with the customer kind, adding nothing.
 */
#include "masterdata/fZLKeHu.h"


namespace qz::masterdata {

fZLKeHu::fZLKeHu(QWidget* owner)
    : PartnerWindow(CustomerKind(), owner)
{
}

} // namespace qz::masterdata
