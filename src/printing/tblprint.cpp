/*
 * Runs a slip job from its mode number to a recorded result. Layouts and the preview window are
 * registered beforehand as callbacks; doPrint and doSetup look them up, run them and turn
 * exceptions into alerts. A mode can be drawn in two ways, by the page layouts behind
 * PrintJobPages or by a registered whole-job layout, and the page layouts take precedence. Each
 * run ends with its result in m_last and an entry in Runs().
 */
#include "printing/tblprint.h"

#include "alerts/cMsg.h"
#include "data/mainframe.h"
#include "platform/dao/engineerror.h"
#include "platform/print/jobwatch.h"
#include "platform/print/printjob.h"
#include "platform/print/printscript.h"
#include "platform/print/printsetup.h"
#include "platform/print/spooler.h"
#include "printing/printstate.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messagebox.h"

#include <QMap>

namespace qz::printing {

namespace {

// Built on first use, so a registration made while other static objects are still being
// constructed finds the map ready.
QMap<int, SlipLayout>& layouts()
{
    static QMap<int, SlipLayout> map;
    return map;
}

SlipPreview& preview()
{
    static SlipPreview p;
    return p;
}

} // namespace

QList<TblPrint::Run>& TblPrint::Runs()
{
    static QList<Run> runs;
    return runs;
}

// A later registration for the same mode replaces the earlier one, and an empty function removes
// it, so an entry in the map can be called without a check.
void TblPrint::RegisterLayout(int mode, SlipLayout layout)
{
    if (layout)
        layouts().insert(mode, std::move(layout));
    else
        layouts().remove(mode);
}

void TblPrint::RegisterPreview(SlipPreview p)
{
    preview() = std::move(p);
}

bool TblPrint::hasLayout() const
{
    return layouts().contains(iPrintMode) || HasSlipPageLayout(iPrintMode);
}

// Row 0 is skipped, and a blank row between filled ones is left out without ending the scan: with
// column 1 filled in rows 1 and 3 of a four-row grid the result is 1, 3. A job without a grid
// gives an empty list.
QList<int> TblPrint::usedRows() const
{
    QList<int> rows;
    if (!oGrd)
        return rows;
    for (int r = 1; r < oGrd->rows(); ++r)
        if (!oGrd->textMatrix(r, 1).isEmpty())
            rows << r;
    return rows;
}

namespace {

// A mode the options offer but no layout draws: said so, rather than nothing happening.
void alertNoLayout()
{
    alerts::DisplayAlert(data::fMain(), QStringLiteral("该打印格式没有单据样式，请在系统选项中另选打印格式！"), 3000,
                         alerts::AlertSoundNotice);
}

void alertRefused(const QString& description, QWidget* owner = data::fMain())
{
    alerts::DisplayAlert(owner, description, 3000, alerts::AlertSoundStop);
}

} // namespace

bool TblPrint::doPrint()
{
    // The layout test comes before the reprint question, so the clerk is not asked about a slip
    // that could not be drawn anyway.
    if (!hasLayout()) {
        alertNoLayout();
        m_last = Result::NoLayout;
    } else if (!ConfirmReprint(*this, data::fMain())) {
        m_last = Result::Declined;
    } else {
        const bool pages = HasSlipPageLayout(iPrintMode);
        QString failure;
        try {
            if (pages) {
                PrintJobPages(*this);
            } else {
                auto job = print::PrintJob::beginForm(QStringLiteral("单据打印"), PaperForMode(iPrintMode));
                job->setDocument(document());
                layouts().value(iPrintMode)(*this, *job);
                // Reached only when the layout returned normally; if it throws, end() is skipped
                // and the handlers below take over.
                job->end();
            }
            m_last = Result::Printed;
        } catch (const dao::EngineError& e) {
            // The printer refused a job: the run stops, the pages already sent stay sent.
            failure = e.text();
        } catch (const std::exception& e) {
            failure = QString::fromLocal8Bit(e.what());
        }
        if (!failure.isEmpty()) {
            // Stays empty for a form layout, which makes ReportSlipFailure only show the alert;
            // the page path can be run again with a file as its target.
            std::function<void(const QString&)> toFile;
            if (pages)
                toFile = [this](const QString& file) { PrintJobPages(*this, nullptr, file); };
            m_last = ReportSlipFailure(data::fMain(), failure, toFile) ? Result::Printed : Result::Failed;
        }
    }
    Runs().append({iPrintMode, false, m_last});
    return m_last == Result::Printed;
}

bool ConfirmReprint(const TblPrint& job, QWidget* owner)
{
    if (!print::JobWatch::instance().documentWaiting(job.document()))
        return true;
    return ui::MsgBox(QStringLiteral("上次打印的这张单据还没有打出，再打印一份吗？"),
                      ui::YesNo | ui::Question | ui::DefaultButton2, QStringLiteral("打印"), owner)
           == ui::Answer::Yes;
}

bool ReportSlipFailure(QWidget* owner, const QString& text, const std::function<void(const QString& file)>& toFile)
{
    // Only a run for a printer can have failed for the service not running: a file run, or the
    // pages a test's script takes in the printer's place, failed for a reason of their own, and a
    // service that does not answer now may answer in a moment.
    if (!toFile || print::PrintScript::active() || print::ChosenDestination().toFile()
        || print::CurrentSpooler().service() != print::ServiceState::Down) {
        alertRefused(text, owner);
        return false;
    }
    const QString question = text + QStringLiteral("\n\n不能使用打印机。要打印到PDF文件吗？");
    if (ui::MsgBox(question, ui::YesNo | ui::Exclamation, QStringLiteral("打印"), owner) != ui::Answer::Yes)
        return false;
    const QString file = print::AskPdfFile(QString(), owner);
    if (file.isEmpty())
        return false;
    print::RememberPrintFolder(file);
    try {
        // A second failure is only reported, not offered a PDF again, so the exchange ends here.
        toFile(file);
        return true;
    } catch (const dao::EngineError& e) {
        alertRefused(e.text(), owner);
    } catch (const std::exception& e) {
        alertRefused(QString::fromLocal8Bit(e.what()), owner);
    }
    return false;
}

bool TblPrint::doSetup()
{
    if (!hasLayout()) {
        alertNoLayout();
        m_last = Result::NoLayout;
    } else if (preview()) {
        try {
            m_last = preview()(*this) ? Result::Previewed : Result::Failed;
        } catch (const dao::EngineError& e) {
            alertRefused(e.text()); // reported as a print is
            m_last = Result::Failed;
        } catch (const std::exception& e) {
            alertRefused(QString::fromLocal8Bit(e.what()));
            m_last = Result::Failed;
        }
    } else {
        m_last = Result::NoLayout; // no preview window registered: nothing is drawn on screen
    }
    Runs().append({iPrintMode, true, m_last});
    return m_last == Result::Previewed;
}

} // namespace qz::printing
