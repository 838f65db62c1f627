// Where a double-click on a listed row leads: a registry keyed by the list's source name
// (`rName`), filled by the windows that keep the rows. A document window registers a route to
// its DocumentBrowser (FindDocument finds the row's number); a master-data window, the stock
// window and the drug catalogue register their FindBanHao. The list viewer asks RouteListRow.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace qz::widgets { class DocumentBrowser; }

namespace qz::lists {

struct ListRoute {
    // A document list: loads the document window when needed and hands it over for
    // FindDocument. Null when the window cannot be had.
    std::function<widgets::DocumentBrowser*()> document;
    // Any other list: loads the window when needed and makes the record named key current;
    // true when it found one.
    std::function<bool(const QString& key)> findBanHao;
    // Shows the window (not modal) and gives it the focus.
    std::function<void()> show;
};

// The header tables' routes ("入库资料" …) take `document`; "库房资料", "分销客户", "供货单位",
// "计量单位", "Users" and "FCKC" take `findBanHao`. The drug catalogue registers under
// CatalogueRouteName: every list in catalogue mode leads there.
void RegisterListRoute(const QString& rName, ListRoute route);
void RegisterDocumentRoute(const QString& rName, std::function<widgets::DocumentBrowser*()> window,
                           std::function<void()> show);
void RegisterFindBanHaoRoute(const QString& rName, std::function<bool(const QString& key)> findBanHao,
                             std::function<void()> show);
void UnregisterListRoute(const QString& rName);
void ClearListRoutes();
// The route of rName, or nullptr.
const ListRoute* FindListRoute(const QString& rName);

inline const QString CatalogueRouteName = QStringLiteral("药品名录");

// The list tooltip texts; the catalogue text puts a list in catalogue mode (row keys from
// field 1, a double-click opens the drug catalogue).
inline const QString CatalogueListTip = QStringLiteral("选中项目双击列表显示该药品名录！");
inline const QString DocumentListTip = QStringLiteral("选中项目双击列表显示该单据！");
inline const QString MasterListTip = QStringLiteral("选中项目双击或 点击右键可选择更多操作！");

// The key a record window is asked for: the row's key (field 0) when it is longer than four
// characters, else the row's second column as shown (a short code says less than the name
// beside it). Units are found by their whole name only, which is their key, so a unit row
// always passes its key.
QString RecordWindowKey(const QString& rName, const QString& rowKey, const QString& secondColumn);

enum class RouteResult {
    Nothing,  // no route, or nothing to route
    Shown,    // the window was found and shown
    NotFound, // the window had no such record
};

// Routes one row: a document list through FindDocument (a miss adds the alert
// "没有找到单号'key'" after FindDocument's own, owner `owner`), a record list through
// FindBanHao with RecordWindowKey, a list in catalogue mode through the drug catalogue with the
// row's key. Failures end the routing silently (Nothing).
RouteResult RouteListRow(const QString& rName, bool catalogueMode, const QString& rowKey,
                         const QString& secondColumn, QWidget* owner);

} // namespace qz::lists
