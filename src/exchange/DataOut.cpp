/*
 * Lets the user pick an export format and a target file, then writes the rows held in a shared
 * ExportState to it. The constructor lays out the dialog, connects the signals and fills the
 * format list, whose selection enables the output button. DoBuildData turns the selected text into
 * a format, asks for the path, builds the field list from the state's parallel lists and runs the
 * export under a progress object. The chosen folder goes back into the state, so it is proposed
 * again next time.
 */
#include "exchange/DataOut.h"

#include "alerts/cMsg.h"
#include "data/mainframe.h"
#include "exchange/DataToOut.h"
#include "exchange/FiledLst.h"
#include "exchange/windowsize_p.h"
#include "platform/exportfile/exportfile.h"
#include "platform/ui/twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

namespace qz::exchange {

namespace {

// Starts with the separator because it is appended to the selected kind's own filter.
const QString AllFiles = QStringLiteral("|所有文件 *.* |*.*");
// Counted from zero in the order of ExportKinds, so reordering that list changes which format is
// preselected.
constexpr int AccessRow = 1;

// The main window's progress bar for the length of one export (pxlib writes some 2,000 rows a
// second: a large Paradox table takes a while), the hourglass with it.
class ExportProgress {
public:
    // Works as a scope guard: the destructor undoes the cursor and the bar however the export
    // ends, an exception included. Override cursors stack in Qt, so each set needs its one
    // restore. Without a main window or a bar, only the cursor changes.
    ExportProgress()
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (data::MainFrame* frame = data::GetMainFrame())
            m_bar = frame->progressBar();
        if (m_bar) {
            m_bar->setRange(0, 100);
            m_bar->setValue(0);
            m_bar->show();
        }
    }
    ~ExportProgress()
    {
        if (m_bar)
            m_bar->hide();
        QApplication::restoreOverrideCursor();
    }
    void operator()(qint64 done, qint64 total)
    {
        // A total of zero would divide by zero below.
        if (!m_bar || total <= 0)
            return;
        // The product is formed in 64 bits and narrowed only after the division: 500 of 2000 rows
        // gives 25, and 30,000,000 rows times 100 would no longer fit an int.
        m_bar->setValue(int(done * 100 / total));
        // Paints at once, since the export holds the thread and an ordinary update would wait for
        // the event loop.
        m_bar->repaint();
    }

private:
    QProgressBar* m_bar = nullptr;
};

} // namespace

DataOut::DataOut(std::shared_ptr<ExportState> state, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
    , m_state(std::move(state))
{
    setObjectName(QStringLiteral("DataOut"));
    setWindowTitle(QStringLiteral("数据资料输出到文件"));
    detail::SetFixedDialogSize(this, 5535, 3870);

    Frame1 = new QGroupBox(QStringLiteral("输出格式"), this);
    Lst = new QListWidget(Frame1);
    Lst->setSelectionMode(QAbstractItemView::SingleSelection);
    CmdFiled = new QPushButton(QStringLiteral("字段名与数据类型..."), Frame1);
    CmdFiled->setAutoDefault(false);
    Cek = new QCheckBox(QStringLiteral("不输入列表数据。"), Frame1);

    CmdOut = new QPushButton(QStringLiteral("输出 &O"), this);
    CmdOut->setDefault(true);
    CmdOut->setEnabled(false);
    CmdCanCel = new QPushButton(QStringLiteral("取消 &C"), this);
    CmdCanCel->setAutoDefault(false);
    Label1 = detail::NoteLabel(
        QStringLiteral("    提示:字段名与类型适用于高级用户。建议您输出格式选择为Excel8.0或Access点击输出,保存为Excel或Access文件。"),
        this, true);

    detail::Place(Frame1, 120, 60, 3375, 3300);
    detail::Place(Lst, 120, 300, 3135, 2190);
    detail::Place(CmdFiled, 120, 2565, 3135, 360);
    detail::Place(Cek, 120, 2985, 3135, 270);
    detail::Place(CmdOut, 3675, 180, 1575, 405);
    detail::Place(CmdCanCel, 3675, 690, 1575, 405);
    detail::Place(Label1, 3630, 1320, 1680, 2040);

    connect(Lst, &QListWidget::itemSelectionChanged, this, [this] { Lst_Click(); });
    connect(CmdOut, &QPushButton::clicked, this, [this] { CmdOut_Click(); });
    connect(CmdCanCel, &QPushButton::clicked, this, [this] { close(); });
    connect(CmdFiled, &QPushButton::clicked, this, [this] { CmdFiled_Click(); });

    // Runs after the connections: selecting the default row fires itemSelectionChanged, and
    // Lst_Click then enables the output button that was created disabled.
    LstAddItem();
}

DataOut::~DataOut() = default;

// Rows are added in the order of ExportKinds, which setDlgFilter relies on when it uses the row
// number as an index.
void DataOut::LstAddItem()
{
    Lst->clear();
    for (const exportfile::ExportKind& kind : exportfile::ExportKinds())
        Lst->addItem(kind.listText);
    Lst->setCurrentRow(AccessRow);
}

QString DataOut::setDlgFilter() const
{
    const int row = Lst->currentRow();
    const QList<exportfile::ExportKind>& kinds = exportfile::ExportKinds();
    // The current row can remain set after its selection is cleared, so both are checked.
    const bool selected = row >= 0 && row < kinds.size() && Lst->item(row)->isSelected();
    return (selected ? kinds.at(row).filter : QString()) + AllFiles;
}

void DataOut::Lst_Click()
{
    CmdOut->setEnabled(!Lst->selectedItems().isEmpty());
}

void DataOut::CmdFiled_Click()
{
    FiledLst editor(*m_state, this);
    editor.exec();
}

void DataOut::DoBuildData(const QString& sErrMsg)
{
    const QList<QListWidgetItem*> selected = Lst->selectedItems();
    if (selected.isEmpty())
        return;
    const std::optional<exportfile::Format> format = exportfile::FormatOfKind(selected.first()->text());
    if (!format)
        return;
    ExportState& s = *m_state;

    // The dialog proposes the folder and a name a file can take ("未命名" for none).
    Dlg.Flags = 20;
    // Folder and name are simply joined below, so D:/out becomes D:/out/ first; a folder that
    // already ends in a slash is left alone.
    if (!s.ExportFolder.isEmpty() && !s.ExportFolder.endsWith(QLatin1Char('/')))
        s.ExportFolder += QLatin1Char('/');
    s.ExportFileName = exportfile::ProposedFileName(s.ExportFileName);
    Dlg.FileName = s.ExportFolder + s.ExportFileName;
    Dlg.Filter = setDlgFilter();
    Dlg.DefaultExt = exportfile::FileExtension(*format);
    Dlg.ShowSave(this);
    // FileName carries the proposal into the dialog and the user's choice out of it.
    const QString path = Dlg.FileName;
    if (path.isEmpty())
        return; // cancelled: nothing to say, nothing made
    s.ExportFolder = QFileInfo(path).absolutePath() + QLatin1Char('/');

    QList<exportfile::ExportField> fields;
    fields.reserve(s.ExportNames.size());
    // The names decide how many fields there are. Where the type or size list is shorter, the
    // missing entries become type number 10 and length 100: with three names and two types, the
    // third field gets type 10.
    for (int k = 0; k < s.ExportNames.size(); ++k) {
        exportfile::ExportField field;
        field.name = s.ExportNames.at(k);
        field.type = exportfile::FieldTypeFromNumber(s.ExportTypes.value(k, 10));
        field.length = s.ExportSizes.value(k, 100);
        fields << field;
    }
    // With the box ticked an empty row source is passed, so no list data goes into the file.
    const exportfile::RowSource rows =
        Cek->isChecked() ? exportfile::RowSource{} : exportfile::RowsOf(s.ExportRows);

    // Declared outside the block so that it outlives the progress object, which ends first: the
    // bar is hidden and the cursor restored before a message appears.
    exportfile::ExportResult result;
    {
        ExportProgress progress;
        result = exportfile::ExportTable(*format, path, fields, rows,
                                         [&progress](qint64 done, qint64 total) { progress(done, total); });
    }
    if (result.ok) {
        alerts::DisplayAlert(this, QStringLiteral("输出数据到：") + path + QStringLiteral("成功!"), 3000,
                             alerts::AlertSoundNotice);
        return;
    }
    // The writers speak the system's words for the numbers it knows ("表已存在!" 3010,
    // "数据名称错误!" 3125, the field-too-small text 3163, the conversion text 3421), and
    // the reason itself otherwise.
    const QString suffix = sErrMsg.isEmpty() ? s.ExportErrorSuffix : sErrMsg;
    alerts::DisplayAlert(this, result.message + suffix, 3000, alerts::AlertSoundStop);
}

} // namespace qz::exchange
