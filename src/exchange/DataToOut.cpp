/*
 * Turns a tree list or a document grid into column names plus rows of text and opens an export
 * window on them. Both routes meet in MakeExportState; the resulting state is shared by the
 * DataToOut object and its window, so what the window changes in it can be read back afterwards.
 * The list route leaves its window open and returns at once, while the grid route goes through
 * GatherGrid and DataToOutRows and waits for the window to close. Exceptions stop at these entry
 * points and are shown to the operator instead of reaching the caller.
 */
#include "exchange/DataToOut.h"

#include "alerts/cMsg.h"
#include "data/errorreport.h"
#include "data/mainframe.h"
#include "exchange/DataOut.h"
#include "platform/os/programfolder.h"
#include "platform/ui/flexgrid.h"
#include "shell/core/activedocument.h"
#include "shell/core/fmenu.h"

#include <QLineEdit>
#include <QTreeWidget>

#include <exception>

namespace qz::exchange {

namespace {

constexpr int TextType = 10;
constexpr int DefaultLength = 100;
constexpr int HiddenWidth = 10; // twips: a column this narrow or narrower is not on show

QString describe(const std::exception& e)
{
    return QString::fromLocal8Bit(e.what());
}

} // namespace

// ExportTypes and ExportSizes are built as long as the names, so one column index is valid in all
// three lists: three names give types 10, 10, 10 and sizes 100, 100, 100. Row lengths are not
// checked here; callers must pass rows that fit.
std::shared_ptr<ExportState> MakeExportState(const QStringList& names, const QList<QStringList>& rows,
                                             const QString& folder, const QString& fileName,
                                             const QString& errorSuffix)
{
    auto state = std::make_shared<ExportState>();
    state->ExportNames = names;
    state->ExportRows = rows;
    state->ExportTypes = QList<int>(names.size(), TextType);
    state->ExportSizes = QList<int>(names.size(), DefaultLength);
    state->ExportFolder = folder;
    state->ExportFileName = fileName;
    state->ExportErrorSuffix = errorSuffix;
    return state;
}

GridExport GatherGrid(const ui::FlexGrid& grid)
{
    // Grid column numbers of the exported columns. Headings and cells are both taken through this
    // list, so they stay aligned: widths 0, 900, 10 and 1200 give shown = 1, 3, and each row then
    // has two cells.
    QList<int> shown;
    GridExport out;
    for (int c = 0; c < grid.cols(); ++c) {
        if (grid.colWidth(c) > HiddenWidth) {
            shown << c;
            out.names << grid.textMatrix(0, c);
        }
    }
    // Without this return, every coded line would add a row with no cells, and rows would not be
    // empty.
    if (shown.isEmpty())
        return out;
    // Row 0 holds the headings, so the lines start at 1.
    for (int r = 1; r < grid.rows(); ++r) {
        if (grid.textMatrix(r, 1).isEmpty())
            continue;
        QStringList row;
        row.reserve(shown.size());
        for (int c : shown)
            row << grid.textMatrix(r, c);
        out.rows << row;
    }
    return out;
}

DataToOut::DataToOut(QObject* parent)
    : QObject(parent)
{
}

QString DataToOut::sGetPath() const
{
    // No separator is inserted: the folder must already end in one, or its last part and the file
    // name run together.
    return m_state ? m_state->ExportFolder + m_state->ExportFileName : QString();
}

bool DataToOut::DataOutWhithListView(const QString& sSavePath, const QString& sFileName)
{
    try {
        QList<int> columns;
        if (Lvw) {
            for (int c = 0; c < Lvw->columnCount(); ++c) {
                if (!Lvw->isColumnHidden(c))
                    columns << c;
            }
        }
        // Also catches an unset Lvw, which leaves columns empty; the code below may therefore use
        // Lvw without another test.
        if (columns.isEmpty()) {
            alerts::DisplayAlert(this, QStringLiteral("无内容字段(无列名)"), 3000, alerts::AlertSoundStop);
            return false;
        }
        QStringList names;
        const QTreeWidgetItem* header = Lvw->headerItem();
        for (int c : columns)
            names << header->text(c);
        // Every item the list holds, selected or not, in list order.
        QList<QStringList> rows;
        rows.reserve(Lvw->topLevelItemCount());
        for (int i = 0; i < Lvw->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = Lvw->topLevelItem(i);
            QStringList row;
            row.reserve(columns.size());
            for (int c : columns)
                row << item->text(c);
            rows << row;
        }
        m_state = MakeExportState(names, rows, sSavePath, sFileName, strErrmsg);
        // The window deletes itself on closing, and the QPointer m_window then turns null by
        // itself. m_state is held here too, so sGetPath still answers after that.
        auto* window = new DataOut(m_state, data::fMain());
        window->setAttribute(Qt::WA_DeleteOnClose);
        m_window = window;
        // Modeless: the operator may go on working while it is open.
        window->show();
        return true;
    } catch (const std::exception& e) {
        alerts::DisplayAlert(this, describe(e), 3000, alerts::AlertSoundStop);
        return false;
    }
}

bool DataToOut::DataToOutRows(const QStringList& cNme, const QList<QStringList>& rows, const QString& sSavePath,
                              const QString& sFileName)
{
    try {
        if (cNme.isEmpty()) {
            alerts::DisplayAlert(this, QStringLiteral("无内容字段(无列名)"), 3000, alerts::AlertSoundStop);
            return false;
        }
        // All rows are checked before the state is made, so one short or long row refuses the
        // whole export and no window opens.
        for (const QStringList& row : rows) {
            if (row.size() != cNme.size()) {
                alerts::DisplayAlert(this, QStringLiteral("数据行与字段数不符!"), 3000, alerts::AlertSoundStop);
                return false;
            }
        }
        m_state = MakeExportState(cNme, rows, sSavePath, sFileName, strErrmsg);
        // The window lives on the stack and is gone when exec returns; m_window is not set for it.
        // True means that the window was shown, not that a file was written.
        DataOut window(m_state, data::fMain());
        window.exec();
        return true;
    } catch (const std::exception& e) {
        alerts::DisplayAlert(this, describe(e), 3000, alerts::AlertSoundStop);
        return false;
    }
}

void mnuDataOut_Click()
{
    try {
        shell::DocumentWindow* document = shell::ActiveDocumentForm().document();
        if (!document || !document->mfG())
            return;
        const GridExport grid = GatherGrid(*document->mfG());
        // The sales window's own 导出 may be pressed while another window is in front.
        if (document->Caption() == QStringLiteral("药品销售"))
            document->Show();
        // Headings alone are not enough: a grid whose lines all lack a code ends here too.
        if (grid.names.isEmpty() || grid.rows.isEmpty()) {
            QObject* owner = shell::fmenu::exists() ? &shell::fmenu::instance() : nullptr;
            alerts::DisplayAlert(owner, QStringLiteral("没有资料可导出！"), 3000, alerts::AlertSoundNotice);
            return;
        }
        const QLineEdit* number = document->txtDanHao();
        // A local object is enough because DataToOutRows returns only after the window has closed.
        // Its result is not needed, since it has already shown an alert for any refusal.
        DataToOut out;
        out.DataToOutRows(grid.names, grid.rows, os::WritableFolder(), number ? number->text() : QString());
    } catch (const std::exception&) {
        // Reached by failures while finding the document or gathering its grid; DataToOutRows
        // handles its own standard exceptions.
        data::ShowError(0);
    }
}

} // namespace qz::exchange
