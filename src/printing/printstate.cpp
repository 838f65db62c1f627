#include "printing/printstate.h"

#include "platform/print/printjob.h"
#include "platform/print/printscript.h"
#include "platform/print/sharedprinter.h"
#include "platform/runtime/leadingnumber.h"
#include "platform/runtime/rounding.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/flexgrid.h"
#include "data/shareddata.h"
#include "printing/pagemodel.h"
#include "printing/tblprint.h"
#include "shell/core/settingkeys.h"

#include <QPainter>

#include <cmath>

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
    for (const SlipMode& m : SlipModes())
        if (m.mode == mode)
            return &m;
    return nullptr;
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

PrintState ForJob(const TblPrint& job)
{
    PrintState state;
    state.PrintMode = job.iPrintMode;
    state.bTaoDa = job.blnTaoDa;
    LoadPrintSettings(state); // the mode's stored overlay flag decides
    state.PrintScale = state.sngBi;
    state.PageRows = RowsPerPage(job.iPrintMode);
    state.lines = SlipLines(job.oGrd);
    state.PageCount = int((state.lines.size() + state.PageRows - 1) / state.PageRows);
    return state;
}

void PrintSlipPages(const TblPrint& job, print::PrintJob& first, const SlipPageLayout& layout)
{
    PrintState state = ForJob(job);
    state.PrintScale = 1; // paper is always full size, whatever the preview zoom
    // A printer that writes to a file would overwrite it with every job: one file, many pages.
    const bool oneFile = !print::PrintScript::active() && first.pdfPath().isEmpty()
                         && !print::SharedPrinter().outputFileName().isEmpty();
    for (int p = 1; p <= state.PageCount; ++p) {
        state.CurrentPage = p;
        if (p == 1 || oneFile) {
            if (p > 1)
                first.newPage();
            SlipPage page(first.painter(), state.PrintScale);
            layout(job, state, page);
            if (!oneFile)
                first.end();
        } else {
            auto next = print::PrintJob::begin(QStringLiteral("单据打印"));
            SlipPage page(next->painter(), state.PrintScale);
            layout(job, state, page);
            next->end();
        }
    }
}

void PaintSlipPreview(const TblPrint& job, PrintState& state, QPainter& painter, const SlipPageLayout& layout)
{
    state.lines = SlipLines(job.oGrd);
    state.PageRows = RowsPerPage(state.PrintMode);
    state.PageCount = int((state.lines.size() + state.PageRows - 1) / state.PageRows);
    if (state.PageCount == 0)
        return; // an empty paper
    state.CurrentPage = 1;
    SlipPage page(painter, state.PrintScale);
    layout(job, state, page);
    state.CurrentPage = 0;
}

void RegisterSlipPageLayout(int mode, SlipPageLayout layout)
{
    if (!layout) {
        TblPrint::RegisterLayout(mode, nullptr);
        return;
    }
    TblPrint::RegisterLayout(mode, [layout](const TblPrint& job, print::PrintJob& out) {
        PrintSlipPages(job, out, layout);
    });
}

} // namespace qz::printing
