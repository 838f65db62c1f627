// Finding a document by its number in a document window's list, and the position caption of
// the window's record navigator.
#pragma once

#include <QString>

namespace qz::ui { class DataControl; }

namespace qz::widgets {

// What the lookup needs of a document window; the active-document contract builds on it.
class DocumentBrowser {
public:
    virtual ~DocumentBrowser() = default;
    // `Dta`: its recordset is the list of documents the window browses.
    virtual ui::DataControl& dataControl() = 0;
    // `bEdit`: while true the window ignores moves of the navigator's cursor.
    virtual bool& bEdit() = 0;
    // Shows the document under the navigator's cursor.
    virtual void DoSplash() = 0;
    // False while the window holds a document being entered or edited (released or not): the
    // lookup then moves nothing; the window has told the user why.
    virtual bool AllowsLookup() { return true; }
    // A number the list does not hold: when the file holds it (stored by another seat since the
    // list was read, or left out by a filter), the list is read again as 全部 reads it and true.
    virtual bool ListAgainHolding(const QString& number)
    {
        (void)number;
        return false;
    }
};

// Moves the window to the document numbered number (asked for when empty) and shows it; the
// number is matched literally. Not in the list but in the file: the list read again holds it.
// Not found: the list stays where it was, with an alert. True when found; false for an empty
// answer, a missing number or a failure (reported as an alert).
bool FindDocument(DocumentBrowser& window, QString number);

// The navigator's caption: text alone for an empty list, else "position/" text count
// (3/7, or 5/查询结果:12 after a query).
void SetDataCaption(ui::DataControl& dta, const QString& text);

} // namespace qz::widgets
