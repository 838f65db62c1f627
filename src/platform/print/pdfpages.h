// The pages of a PDF as documents of their own, each with the objects its page uses (its
// content, the shared resources and fonts, the document's information) and nothing of the
// other pages. Made for the documents our PDF writer produces: one cross-reference table, a
// flat page tree. Anything else (an updated or encrypted file, nested page trees, a damaged
// table) gives an empty list rather than a guess.
#pragma once

#include <QByteArray>
#include <QList>

namespace qz::print {

QList<QByteArray> SplitPdfPages(const QByteArray& pdf);

} // namespace qz::print
