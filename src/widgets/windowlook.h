// The common look of the working windows: rescaling a window laid out for an 800 × 600 screen
// to the real one, the operator's column widths of the document grids kept in the settings,
// and the colour, font and view of the list the shared list menu acts on. Also the one
// question about the operating system that the print set-up commands ask.
#pragma once

#include "platform/ui/scriptstack.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>

class QIcon;
class QTreeWidget;
class QWidget;

namespace qz::ui { class FlexGrid; }

namespace qz::widgets {

// Whether the print set-up and calculator commands take the route of the NT family of
// systems. Always true here: that route opens the platform's own printer dialog, which is
// what a Linux desktop offers; the other route drove a printer driver no longer present.
bool IsWinNT();

// The program's own icon, drawn here, which every window and MDI child shows instead of the
// toolkit's logo once the main window sets it for the application.
QIcon ProgramIcon();

// Rescales the window and every control on it from the 800 × 600 design screen to a screen of
// screenPixels: heights and tops by height / 600, widths and lefts by width / 800, font sizes by
// the lesser of the two, so that text grows no faster than the boxes it stands in.
// A line (a QFrame shaped HLine or VLine) has its end points scaled, nothing else. Controls
// inside frames, group boxes, tab pages and plain container widgets are scaled the same way,
// relative to their container; the inner parts of composite widgets (a combo's list, a grid's
// headers and scroll bars) are theirs to lay out. Column widths of grids are not touched.
// Each change stands alone: one a widget does not take (a fixed height) is passed over.
// A maximised window keeps its size; its controls are scaled all the same.
// The one-argument form uses the size of the screen the window is on.
void ScaleFormControls(QWidget* window);
void ScaleFormControls(QWidget* window, QSize screenPixels);

// What a data window does when it loads: scale it, then move it to 100, 100 twips (on the
// screen for a top-level window, inside the main window's work area for a child window of it).
// A maximised window is not moved.
void SetupDataForm(QWidget* window);
void SetupDataForm(QWidget* window, QSize screenPixels);

// The operator's column widths of a document grid, in twips, kept under the settings name of
// the session, section = the grid's tag, key "Col0", "Col1", ... Loading gives every column
// its stored width (a column with nothing stored keeps its width), hides a column narrower
// than 50 twips (a stored text that is not a number counts as 0) and left-aligns, vertically
// centred, every column but the first. A width the clerk set by hand is kept beside it under
// ClerkWidthKey and comes back as the clerk's (FlexGrid::setClerkColWidth); any other stored
// width is one a column that reads whole still grows from. A failure of the settings store goes
// to the caller.
void SaveGridColWidths(ui::FlexGrid& grid);
void LoadGridColWidths(ui::FlexGrid& grid);
// The key that marks column col's stored width as set by the clerk ("HandCol" & col): it holds
// the same width as "Col" & col while that width is the clerk's.
QString ClerkWidthKey(int col);

// The ratio ScaleFormControls grows fonts by on a screen of screenPixels (1 on the 800 × 600
// design screen): the lesser of the width and height ratios.
float FontScaleRatio(QSize screenPixels);

// The list the shared list menu acts on: the list viewer and the data tree view set it to
// their list when they become active. Null when none is set or that list is gone.
QPointer<QTreeWidget>& CurrentListView();

// Ask for a colour (font) with the list's own as the proposal and give it to the current
// list; cancelling, or no current list, leaves everything as it was. The font carries over
// its family, bold, size, italic and underline, not strike-out. Nothing is ever reported.
void SetListBackColor();
void SetListForeColor();
void SetListFont();

// Switches the current list between the list views' four modes. A tree list has no icon
// views, so 0 (large icons), 1 (small icons) and 2 (list) all show the names alone: the first
// column, without headings, with 32-, 16- and 16-pixel icons. 3 (report) shows the headings
// and every column again. Any other number changes nothing.
void SetListViewMode(int mode);

// Answers the colour and font dialogs of the list routines from a test instead of a person.
// Create one on the stack before the code that asks; while it lives no dialog opens. Answers
// are used in order; a dialog that finds none (or one of the other kind) is cancelled.
class LookDialogScript : public ui::ScriptStack<LookDialogScript> {
public:
    struct Shown {
        enum Kind { Color, Font };
        Kind kind = Color;
        QColor proposedColor; // what the dialog was opened with
        QFont proposedFont;
        bool answered = false; // false: cancelled, by the script or for want of an answer
    };

    LookDialogScript& answerColor(const QColor& color);
    LookDialogScript& answerFont(const QFont& font);
    LookDialogScript& cancel();

    const QList<Shown>& shown() const { return m_shown; }
    int pending() const { return int(m_queue.size()); }

    // Used by the list routines: true when this script (not a person) answered the dialog;
    // ok tells whether it was accepted, and the answer is written into color / font.
    static bool askColor(QColor& color, bool& ok);
    static bool askFont(QFont& font, bool& ok);

private:
    struct Step {
        enum Kind { Color, Font, Cancel };
        Kind kind;
        QColor color;
        QFont font;
    };

    // Records the dialog with the live script and takes the script's next answer into step;
    // ok: that answer is of the kind wanted. False when no script is alive.
    static bool take(Shown shown, Step::Kind wanted, Step& step, bool& ok);

    QList<Step> m_queue;
    QList<Shown> m_shown;
};

} // namespace qz::widgets
