/*
 * Maps a list's source name to callbacks in one table shared by the whole program, and follows an
 * entry for a double-clicked row. Windows fill the table first; RouteListRow then looks a name up,
 * has the window find the record, and calls show only after a hit. A name without a usable route
 * yields Nothing.
 */
#include "lists/listrouting.h"

#include "alerts/cMsg.h"
#include "widgets/documentlookup.h"

#include <QHash>

#include <exception>

namespace qz::lists {

namespace {

// Built on the first call, so a route can be registered even during static initialisation. No lock
// guards it.
QHash<QString, ListRoute>& routes()
{
    static QHash<QString, ListRoute> table;
    return table;
}

} // namespace

void RegisterListRoute(const QString& rName, ListRoute route)
{
    // A second registration under the same name replaces the first.
    routes().insert(rName, std::move(route));
}

void RegisterDocumentRoute(const QString& rName, std::function<widgets::DocumentBrowser*()> window,
                           std::function<void()> show)
{
    ListRoute r;
    r.document = std::move(window);
    r.show = std::move(show);
    RegisterListRoute(rName, std::move(r));
}

void RegisterFindBanHaoRoute(const QString& rName, std::function<bool(const QString& key)> findBanHao,
                             std::function<void()> show)
{
    ListRoute r;
    r.findBanHao = std::move(findBanHao);
    r.show = std::move(show);
    RegisterListRoute(rName, std::move(r));
}

void UnregisterListRoute(const QString& rName)
{
    routes().remove(rName);
}

void ClearListRoutes()
{
    routes().clear();
}

// The pointer leads into the table itself: use or copy it before any route is added or removed.
const ListRoute* FindListRoute(const QString& rName)
{
    const auto it = routes().constFind(rName);
    return it == routes().constEnd() ? nullptr : &it.value();
}

QString RecordWindowKey(const QString& rName, const QString& rowKey, const QString& secondColumn)
{
    if (rName == QStringLiteral("计量单位"))
        return rowKey;
    // "0012" (4 characters) gives way to the second column, while "00123" is passed as it is.
    return rowKey.size() <= 4 ? secondColumn : rowKey;
}

RouteResult RouteListRow(const QString& rName, bool catalogueMode, const QString& rowKey,
                         const QString& secondColumn, QWidget* owner)
{
    // A copy: a window loaded on the way may register or replace routes.
    try {
        // Tested before catalogueMode, so a document route under rName wins even in catalogue
        // mode.
        if (const ListRoute* found = FindListRoute(rName); found && found->document) {
            const ListRoute route = *found;
            widgets::DocumentBrowser* window = route.document();
            if (!window)
                return RouteResult::Nothing;
            if (widgets::FindDocument(*window, rowKey)) {
                if (route.show)
                    route.show();
                return RouteResult::Shown;
            }
            alerts::DisplayAlert(owner, QStringLiteral("没有找到单号'") + rowKey + QStringLiteral("'"), 3000,
                                 alerts::AlertSoundWarning);
            return RouteResult::NotFound;
        }
        const QString target = catalogueMode ? CatalogueRouteName : rName;
        const ListRoute* found = target.isEmpty() ? nullptr : FindListRoute(target);
        if (!found || !found->findBanHao)
            return RouteResult::Nothing;
        const ListRoute route = *found;
        // Catalogue mode passes even a short key unchanged, since the four-character rule serves
        // only record windows.
        const QString key = catalogueMode ? rowKey : RecordWindowKey(rName, rowKey, secondColumn);
        if (!route.findBanHao(key))
            return RouteResult::NotFound;
        if (route.show)
            route.show();
        return RouteResult::Shown;
    } catch (const std::exception&) {
        // The routing ends silently on any failure: the list stays as it is.
        return RouteResult::Nothing;
    }
}

} // namespace qz::lists
