#include "printing/printstate.h"

#include "platform/dao/engineerror.h"
#include "platform/print/printjob.h"
#include "platform/print/slipsurface.h"
#include "platform/runtime/leadingnumber.h"
#include "platform/runtime/rounding.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/flexgrid.h"
#include "data/shareddata.h"
#include "printing/pagemodel.h"
#include "printing/tblprint.h"
#include "shell/core/settingkeys.h"

#include <QMap>
#include <QPainter>

#include <cmath>
#include <memory>

namespace qz::printing {

QList<int> PrintState::pageLines() const
{
    if (CurrentPage < 1 || PageRows < 1)
        return {};
    return lines.mid(qsizetype(CurrentPage - 1) * PageRows, PageRows);
}

QList<SlipMode>& SlipModes()
{
    static QList<SlipMode> modes = {
        {1, "PrintRuKuDan", 0, {240, 140}},
        {2, "PrintRuKuDan", 0, {241, 93}},
        {3, "PrintRuKuDan", 0, {240, 140}},
        {4, "PrintRuKuDan", 0, {240, 140}},
        {5, "PrintRuKuDan", 5, {200, 90}},
        {10, "PrintSaleDan", 0, {240, 140}},
        {11, "PrintSaleDan", 0, {241, 93}},
        {12, "PrintSaleDan", 0, {240, 140}},
        {13, "PrintSaleDan", 0, {240, 140}},
        {14, "PrintSaleDan", 8, {220, 93}},
        {15, "PrintSaleDan", 1, {195, 80}},
        {20, "PrintLinShu", 5, {100, 55}},
    };
    return modes;
}

const SlipMode* FindSlipMode(int mode)
{
    return RowOfMode(SlipModes(), mode);
}

QString PageCounterText(const PrintState& state)
{
    return QStringLiteral("共:%1页；第%2页").arg(state.PageCount).arg(state.CurrentPage);
}

QString PrintSection(int mode)
{
    return QStringLiteral("Print") + QString::number(mode);
}

namespace {

QString appName()
{
    return data::session().SettingsAppName;
}

// A stored number, or def when nothing is stored or the text is no number.
double readNumber(const QString& section, const QString& key, double def)
{
    const QString text = settings::GetSetting(appName(), section, key).trimmed();
    if (text.isEmpty())
        return def;
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok && std::isfinite(v) ? v : def;
}

bool readFlag(const QString& section, const QString& key, bool def)
{
    const QString text = settings::GetSetting(appName(), section, key).trimmed();
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? v != 0 : def;
}

} // namespace

void LoadPrintSettings(PrintState& state)
{
    const QString section = PrintSection(state.PrintMode);
    state.sngLeft = readNumber(section, QStringLiteral("sngLeft"), 1);
    state.sngTop = readNumber(section, QStringLiteral("sngTop"), 0);
    state.bTaoDa = readFlag(section, QStringLiteral("bTaoDa"), false);
    state.bSale = readFlag(section, QStringLiteral("bSale"), false);
    state.sngBi = readNumber(section, QStringLiteral("sngBi"), 1);
}

int RowsPerPage(int mode)
{
    if (const SlipMode* m = FindSlipMode(mode); m && m->fixedRows > 0)
        return m->fixedRows;
    const double v = rt::LeadingNumber(shell::ReadSetting(shell::keys::Rows));
    // Halves to even, as the stored count has always been read; anything that is no usable
    // count of rows falls back to the default rather than printing nothing or one huge page.
    if (!std::isfinite(v) || v < 0.5 || v > 32767.5)
        return 10;
    const int rows = rt::RoundToInt32(v);
    return rows >= 1 && rows <= 32767 ? rows : 10;
}

QList<int> SlipLines(const ui::FlexGrid* grid)
{
    QList<int> rows;
    if (!grid)
        return rows;
    for (int r = 1; r < grid->rows(); ++r)
        if (!grid->textMatrix(r, 1).isEmpty() || !grid->textMatrix(r, 2).isEmpty())
            rows << r;
    return rows;
}

namespace {

struct PageEntry {
    SlipPageLayout layout;
    PageCounter pages; // empty: counted grid lines
};

QMap<int, PageEntry>& pageLayouts()
{
    static QMap<int, PageEntry> map;
    return map;
}

const PageEntry* findEntry(int mode)
{
    const auto it = pageLayouts().constFind(mode);
    return it == pageLayouts().constEnd() ? nullptr : &*it;
}

// The loop itself: surfaceFor(p) gives the surface page p is drawn on.
int runPages(const TblPrint& job, PrintState& state, const SlipPageLayout& layout,
             const std::function<print::SlipSurface&(int)>& surfaceFor, bool preview)
{
    int drawn = 0;
    for (int p = 1; p <= state.PageCount; ++p) {
        state.CurrentPage = p;
        print::SlipSurface& surface = surfaceFor(p);
        SlipPage page(surface, state.PrintScale);
        layout(job, state, page);
        ++drawn;
        if (preview)
            break; // the preview shows page 1 only
        surface.endDoc();
    }
    state.CurrentPage = 0;
    return drawn;
}

} // namespace

QSizeF PaperForMode(int mode)
{
    if (mode < 200)
        if (const SlipMode* m = FindSlipMode(mode))
            return m->paperMm;
    return QSizeF(210, 297);
}

PrintState ForJob(const TblPrint& job)
{
    PrintState state;
    state.PrintMode = job.iPrintMode;
    state.bTaoDa = job.blnTaoDa;
    LoadPrintSettings(state); // the mode's stored overlay flag decides
    state.PrintScale = state.sngBi;
    state.PageRows = RowsPerPage(job.iPrintMode);
    state.lines = SlipLines(job.oGrd);
    const PageEntry* entry = findEntry(job.iPrintMode);
    if (entry && entry->pages)
        state.PageCount = qMax(0, entry->pages(job, state));
    else
        state.PageCount = int((state.lines.size() + state.PageRows - 1) / state.PageRows);
    return state;
}

int PrintJobPages(const TblPrint& job, const PrintState* setUp, const QString& file)
{
    const PageEntry* entry = findEntry(job.iPrintMode);
    if (!entry)
        return 0;
    const SlipPageLayout layout = entry->layout; // the entry may be replaced while it draws
    PrintState state = ForJob(job);
    if (setUp) {
        state.sngLeft = setUp->sngLeft;
        state.sngTop = setUp->sngTop;
        state.bTaoDa = setUp->bTaoDa;
        state.bSale = setUp->bSale;
    }
    state.PrintScale = 1; // paper is always full size, whatever the preview zoom
    const QSizeF paper = PaperForMode(job.iPrintMode);
    const QString title = QStringLiteral("单据打印");
    std::unique_ptr<print::PrintJob> out;
    std::unique_ptr<print::PainterSurface> surface;
    const int pageCount = state.PageCount;
    try {
        try {
            runPages(job, state, layout, [&](int p) -> print::SlipSurface& {
                surface.reset();
                if (p == 1) {
                    out = print::PrintJob::beginFormPages(title, paper, file); // a refusal ends the run here
                    out->setDocument(job.document());
                } else
                    out->nextPage(); // a job of its own, or the next page of the one file
                surface = std::make_unique<print::PainterSurface>(out->painter(), SlipPage::FaceName(), [&, p] {
                    if (p == state.PageCount)
                        out->end();
                });
                surface->setUnitsPerPixel(print::PainterSurface::PdfUnitsPerPixel(out->device())); // every job draws a PDF
                return *surface;
            }, false);
        } catch (...) {
            // The page that failed is withdrawn, not printed blank or half-drawn; the pages
            // before it go out (a refusal of theirs comes first). One file of many pages is
            // kept whole with what it holds.
            surface.reset();
            if (out)
                out->withdrawPage();
            throw;
        }
    } catch (const dao::EngineError& e) {
        // Which pages went out, where some did: the clerk reprints the rest, not them.
        const int sent = out ? out->pagesSent() : 0;
        if (sent <= 0 || pageCount <= 1)
            throw;
        throw dao::EngineError(e.number(), e.text() + QStringLiteral("；") + print::PagesOutText(1, pageCount, sent) + QStringLiteral("。"));
    }
    return out ? out->pagesSent() : 0;
}

int RunSlipPages(const TblPrint& job, PrintState& state, print::SlipSurface& surface, bool preview)
{
    const PageEntry* entry = findEntry(job.iPrintMode);
    if (!entry)
        return 0;
    const SlipPageLayout layout = entry->layout;
    return runPages(job, state, layout, [&](int) -> print::SlipSurface& { return surface; }, preview);
}

void PaintSlipPreview(const TblPrint& job, PrintState& state, QPainter& painter, const SlipPageLayout& layout)
{
    state.lines = SlipLines(job.oGrd);
    state.PageRows = RowsPerPage(state.PrintMode);
    state.PageCount = int((state.lines.size() + state.PageRows - 1) / state.PageRows);
    print::PainterSurface surface(painter, SlipPage::FaceName());
    runPages(job, state, layout, [&](int) -> print::SlipSurface& { return surface; }, true);
}

void PaintSlipPreview(const TblPrint& job, PrintState& state, QPainter& painter)
{
    print::PainterSurface surface(painter, SlipPage::FaceName());
    RunSlipPages(job, state, surface, true);
}

void RegisterSlipPageLayout(int mode, SlipPageLayout layout)
{
    RegisterStatisticsPages(mode, {}, std::move(layout));
}

void RegisterStatisticsPages(int mode, PageCounter pages, SlipPageLayout layout)
{
    TblPrint::RegisterLayout(mode, nullptr); // the page loop prints it, not a whole-job layout
    if (!layout)
        pageLayouts().remove(mode);
    else
        pageLayouts().insert(mode, PageEntry{std::move(layout), std::move(pages)});
}

bool HasSlipPageLayout(int mode)
{
    return findEntry(mode) != nullptr;
}

} // namespace qz::printing
