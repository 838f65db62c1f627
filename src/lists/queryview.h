// ShowQueryView: a query's result in the list viewer, for the windows that list what they
// computed (the online users, the stock value list, summaries, the near-expiry query).
#pragma once

#include <QString>
#include <QVariant>

#include <memory>

namespace qz::lists {

// Lists sql (a table name or a SELECT, its "?" bound to values) under title in the list
// viewer, on the shared data file, every column shown. The viewer's double-click follows
// routingName ("FCKC" for the stock value list); an empty one leaves the rows without a target.
// A query that cannot run is reported as an alert (ShowError) and changes nothing; one
// without rows opens the viewer empty. True when the list is shown.
bool ShowQueryView(const QString& sql, const QString& title, const QVariantList& values = {},
                   const QString& routingName = QString());

class PagedSource;
// The same for a source made ready by the caller (one read by row keys).
bool ShowQueryView(std::shared_ptr<PagedSource> source, const QString& title, const QString& routingName = QString());

} // namespace qz::lists
