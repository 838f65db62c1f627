// The window rows of the return and stock-taking kinds, kept beside their windows and added to
// the kind table the first time one of those windows is made.
#pragma once

#include "documents/documentkindui.h"

namespace qz::documents {

DocumentKindUi ReturnKindUi();
DocumentKindUi StockTakingKindUi();

// Adds the rows (once) and hands back the kind, so a window's constructor can name its kind
// to the base after the row exists.
DocumentKind RegisteredReturnKind(DocumentKind kind);

} // namespace qz::documents
