// The print state of one slip job and the modes it prints in. A job makes its own state
// (ForJob), hands it to every page it draws and to the set-up window; nothing is global, so a
// preview and a print never share a page number or a scale by accident.
#pragma once

#include <QList>
#include <QSizeF>
#include <QString>

#include <functional>
#include <iterator>

class QPainter;

namespace qz::ui { class FlexGrid; }
namespace qz::print { class PrintJob; class SlipSurface; }

namespace qz::printing {

class TblPrint;
class SlipPage;

struct PrintState {
    int PrintMode = 0;
    bool bTaoDa = false;     // overlay on a pre-printed form: data only
    double sngLeft = 1;      // mm
    double sngTop = 0;       // mm
    bool bSale = false;      // kept for the set-up window; no layout reads it
    double sngBi = 1;        // preview zoom
    double PrintScale = 1;   // 1 when printing
    int PageRows = 0;
    int PageCount = 0;
    int CurrentPage = 0;     // 1-based while a page is drawn, 0 otherwise
    QList<int> lines;        // the grid rows that print, in grid order

    // The grid rows of this page (CurrentPage), at most PageRows.
    QList<int> pageLines() const;
};

// One row of the mode table. Rows 0: the Options setting `Rows`.
struct SlipMode {
    int mode;
    const char* textSection;   // the section of the slip's texts (titles, notes)
    int fixedRows;
    QSizeF paperMm;            // the form the slip is printed on
};

// The row of a table keyed by print mode (a member `mode`), or nullptr for a mode it does not know.
template <class Rows>
auto RowOfMode(const Rows& rows, int mode) -> decltype(&*std::begin(rows))
{
    for (const auto& row : rows)
        if (row.mode == mode)
            return &row;
    return nullptr;
}

// The row of mode, or nullptr for a mode the table does not know.
const SlipMode* FindSlipMode(int mode);
QList<SlipMode>& SlipModes(); // later steps append their modes here
// The paper a job of mode prints on: the table's form, A4 for the statistics sheets (200 and
// more) and for a mode the table does not know.
QSizeF PaperForMode(int mode);

// The page counter the slips and sheets print: "共:3页；第1页".
QString PageCounterText(const PrintState& state);

// The settings section of a mode's print set-up: "Print" and the mode ("Print1", "Print200").
QString PrintSection(int mode);
// Reads the set-up of state.PrintMode; a value that is not a number keeps its default.
void LoadPrintSettings(PrintState& state);
// Rows per page of mode: the table's fixed count, or `Rows` read as a number and rounded
// (halves to even); a result outside 1…32767 gives 10.
int RowsPerPage(int mode);
// The rows that print: those whose code or name is set, in grid order.
QList<int> SlipLines(const ui::FlexGrid* grid);

// SetInfo: a state for job (mode, its settings, lines, rows and page count).
PrintState ForJob(const TblPrint& job);

// Draws page state.CurrentPage of a slip.
using SlipPageLayout = std::function<void(const TblPrint& job, const PrintState& state, SlipPage& page)>;
// The pages of a job whose pages are not grid lines (the statistics sheets): its page count.
using PageCounter = std::function<int(const TblPrint& job, const PrintState& state)>;

// Page 1 only, at state's scale, on a painter already begun (the preview paper).
void PaintSlipPreview(const TblPrint& job, PrintState& state, QPainter& painter, const SlipPageLayout& layout);

// Registers layout for mode with the print job, run through the page loop.
void RegisterSlipPageLayout(int mode, SlipPageLayout layout);
// The statistics sheets' hook (modes 200 and more): the same page loop, with the page count the
// sheet gives instead of counted grid lines. A null layout removes the mode.
void RegisterStatisticsPages(int mode, PageCounter pages, SlipPageLayout layout);
// Whether a page layout is registered for mode.
bool HasSlipPageLayout(int mode);

// The page loop of a registered page layout on one surface: every page drawn at state's scale
// and ended by the surface's endDoc; with preview set, page 1 only and no endDoc. state comes
// from ForJob (its scale is kept). Returns the pages drawn.
int RunSlipPages(const TblPrint& job, PrintState& state, print::SlipSurface& surface, bool preview);
// Prints job with its registered page layout on the form of its mode: one printer job per
// page, or one file of all pages when the printer writes to a file; no job at all when there
// is no page. A job the printer refuses throws (dao::EngineError 482) and ends the run; the
// pages sent before it stay sent, and are named after the error's own text, so that a reprint
// does not print them twice. setUp, when given, supplies the offsets
// and overlay flag (the preview window's, not yet stored). file, when given, takes the run
// instead of the set-up's choice (the next free name, as the set-up's file). Returns the pages
// sent.
int PrintJobPages(const TblPrint& job, const PrintState* setUp = nullptr, const QString& file = {});
// Page 1 of job with its registered layout at state's scale on a painter already begun.
void PaintSlipPreview(const TblPrint& job, PrintState& state, QPainter& painter);

} // namespace qz::printing
