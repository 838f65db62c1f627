/*
 * Shows a query's rows in the list viewer. The first overload wraps the text and its bound values
 * in a PagedSource on the shared database and passes it to the second, which titles and fills the
 * viewer. In either one an exception becomes an alert and false.
 */
#include "lists/queryview.h"

#include "data/errorreport.h"
#include "data/shareddata.h"
#include "lists/fPView.h"
#include "lists/pagedsource.h"
#include "platform/dao/engineerror.h"

#include <QApplication>

namespace qz::lists {

bool ShowQueryView(const QString& sql, const QString& title, const QVariantList& values, const QString& routingName)
{
    std::shared_ptr<PagedSource> source;
    try {
        dao::Database* db = data::Shared().MainDatabase;
        if (!db)
            throw dao::EngineError(dao::ErrorNumber::ObjectInvalid, QStringLiteral("对象无效或不再设置。"));
        source = std::make_shared<PagedSource>(*db, sql, values);
    } catch (...) {
        data::ShowError(0);
        return false;
    }
    return ShowQueryView(std::move(source), title, routingName);
}

bool ShowQueryView(std::shared_ptr<PagedSource> source, const QString& title, const QString& routingName)
{
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Unwinding destroys this before the handler runs, so the alert appears under the normal
        // cursor.
        struct Restore {
            ~Restore() { QApplication::restoreOverrideCursor(); }
        } restore;
        fPView* viewer = fPView::instance();
        viewer->setStitle(title);
        // The list shown decides where a double-click leads, not the list shown before it.
        viewer->rName = routingName;
        viewer->fillSource(source);
        // Only the viewer holding this very source counts as shown.
        return viewer->source() == source;
    } catch (...) {
        data::ShowError(0);
        return false;
    }
}

} // namespace qz::lists
