// The print job of a document slip (`TblPrint`): a window fills it for one command — the slip
// mode, the line grid and the header values its slips read — and prints (doPrint) or opens the
// set-up and preview (doSetup). The slip layouts register themselves by mode; a mode without a
// layout sends no job and opens no preview, and tells the clerk to choose another format.
#pragma once

#include "data/lineroles.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>

class QWidget;

namespace qz::ui { class FlexGrid; }
namespace qz::print { class PrintJob; }

namespace qz::printing {

class TblPrint;

// A slip layout: draws the job (header values and grid lines) onto the pages of out.
using SlipLayout = std::function<void(const TblPrint& job, print::PrintJob& out)>;
// The preview and set-up window of a job (fPrint); until one is registered doSetup draws the
// job's pages nowhere and reports that no preview was shown.
using SlipPreview = std::function<bool(TblPrint& job)>;

class TblPrint {
public:
    TblPrint() = default;

    // The slip mode (stock-in 1–5, plan 100/101 …); 0 has no layout.
    int iPrintMode = 0;
    // The grid whose used lines (column 1 not empty) the slip prints, and where its kind keeps
    // each part of a line (the window's declared columns): a slip prints a cell by its role.
    ui::FlexGrid* oGrd = nullptr;
    data::LineColumns columns;
    // Overlay printing onto a pre-printed form; unset by the windows: the mode's own setting.
    bool blnTaoDa = false;
    // The header values the slips read, by the window's control names (txtDanHao, dtpDate,
    // cboGHS, lblRuKuSum, lblChuKuSum, txtYaoPingKaiJi, txtCangGuanYuan, txtCaiGouYuan …).
    QHash<QString, QVariant> header;
    QString headerText(const QString& name) const { return header.value(name).toString(); }

    // The grid rows in use, in order.
    QList<int> usedRows() const;

    // Prints the job on the form of its mode; true when a layout drew it. A job the printer
    // refuses stops the run with an alert of its description (pages sent stay sent, and named);
    // with the print service stopped, the message offers to print to a PDF file instead.
    bool doPrint();
    // The set-up and preview window (modal); true when it was shown with a layout. Errors are
    // reported as doPrint reports them.
    bool doSetup();
    // Whether a layout exists for the job's mode.
    bool hasLayout() const;

    // The document the job prints, by its number (txtDanHao); empty for a job of none.
    QString document() const { return headerText(QStringLiteral("txtDanHao")); }

    // What the last doPrint/doSetup did, for the windows' tests. Declined: the clerk chose not
    // to print again a document whose last print has not come out.
    enum class Result { NotRun, NoLayout, Printed, Previewed, Failed, Declined };
    Result lastResult() const { return m_last; }

    static void RegisterLayout(int mode, SlipLayout layout);
    static void RegisterPreview(SlipPreview preview);
    // Every job run since the last call (mode and result), newest last; for tests.
    struct Run {
        int mode;
        bool preview;
        Result result;
    };
    static QList<Run>& Runs();

private:
    Result m_last = Result::NotRun;
};

// Asks the clerk, over owner, before the job's document is printed again while a job of its
// last print has not come out (the printer prints it when it is back: another print gives it
// twice); No is the default. True when the print goes ahead.
bool ConfirmReprint(const TblPrint& job, QWidget* owner);

// Tells the clerk, over owner, that a slip run failed with `text`. Where the run was for a
// printer and the print service is not running, no printer can be used at all: the message
// then offers 打印到PDF文件 (the save box 打印设置 offers) and, when the clerk names a file,
// runs toFile(file), whose own failure is told. True when the slip went to a file so.
bool ReportSlipFailure(QWidget* owner, const QString& text, const std::function<void(const QString& file)>& toFile);

} // namespace qz::printing
