// The sales window's row of the per-kind window table: its captions, grid format, checks,
// buttons per mode and print section. Registered before the first sales window opens.
#pragma once

#include "documents/documentkindui.h"

namespace qz::documents {

DocumentKindUi SaleKindUi();
// Adds the row to the window table once (a row already there wins).
void EnsureSaleKindUi();

} // namespace qz::documents
