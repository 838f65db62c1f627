/*
 * Searches a window's list for a 单号 and builds the caption of its record navigator. The search
 * runs with bEdit raised, so the window ignores the cursor moves it causes; the flag drops before
 * DoSplash shows the row the cursor ended on. A miss gets one more try if the window reads its
 * list again. Errors in the search are reported and return false, while the caption falls back to
 * a simpler text.
 */
#include "widgets/documentlookup.h"

#include "alerts/cMsg.h"
#include "data/columnvalue.h"
#include "data/errorreport.h"
#include "data/mainframe.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/recordset.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/messagebox.h"

#include <exception>

namespace qz::widgets {

using namespace qz::data;

bool FindDocument(DocumentBrowser& window, QString number)
{
    if (!window.AllowsLookup())
        return false;
    if (number.isEmpty())
        number = ui::InputBox(QStringLiteral("输入要查找的单号:"), QString(), QString(), fMain());
    if (number.isEmpty())
        return false;

    bool found = false;
    try {
        dao::Recordset* list = window.dataControl().recordset();
        if (!list)
            throw dao::EngineError(dao::ErrorNumber::NoCurrentRecord, QStringLiteral("没有当前记录。"));
        window.bEdit() = true;
        const dao::Bookmark before = list->bookmark();
        found = FindTyped(*list, QStringLiteral("单号"), number);
        bool readAgain = false;
        if (!found && window.ListAgainHolding(number)) {
            readAgain = true;
            window.bEdit() = true; // reading the list again ended the search's hold
            list = window.dataControl().recordset(); // the list read again
            found = list && FindTyped(*list, QStringLiteral("单号"), number);
        }
        if (found) {
            window.dataControl().setCaption(QStringLiteral("已找到'") + number + QLatin1Char('\''));
        } else {
            // The bookmark belongs to the list as first read, so it is put back only when that
            // list was not read again.
            if (!readAgain)
                list->setBookmark(before);
            alerts::DisplayAlert(fMain(), QStringLiteral("没有找到单据 '") + number + QStringLiteral("' ！"), 3000,
                                 alerts::AlertSoundWarning);
        }
        window.bEdit() = false;
        window.DoSplash();
        return found;
    } catch (...) {
        // Without this reset the window would go on ignoring the navigator after an error.
        window.bEdit() = false;
        ShowError(0);
        return false;
    }
}

void SetDataCaption(ui::DataControl& dta, const QString& text)
{
    dao::Recordset* list = dta.recordset();
    int count = 0;
    try {
        if (list)
            count = list->recordCount();
    } catch (const std::exception&) {
        // A caption is no place for an error: an unreadable list is captioned as an empty one.
    }
    // Any other count came from a list, so list is not null below.
    if (count == 0) {
        dta.setCaption(text);
        return;
    }
    QString caption = text + QString::number(count);
    dta.setCaption(caption);
    try {
        // absolutePosition counts from 0: position 4 of 12 with text "查询结果:" gives "5/查询结果:12".
        dta.setCaption(QString::number(list->absolutePosition() + 1) + QLatin1Char('/') + caption);
    } catch (const std::exception&) {
        // No current row (a deleted one, say): the caption keeps the count without a position.
    }
}

} // namespace qz::widgets
