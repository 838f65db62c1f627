#include "platform/print/printsetup.h"

#include "platform/print/printjob.h"
#include "platform/print/spooler.h"
#include "platform/ui/commondialog.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/messageboxscript.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include <memory>

namespace qz::print {

namespace {

// The papers offered; the one in force is added when it is none of them.
const QList<QPageSize::PageSizeId> OfferedPapers{QPageSize::A3, QPageSize::A4, QPageSize::A5, QPageSize::A6,
                                                 QPageSize::B5, QPageSize::Letter, QPageSize::Legal};

QString paperName(const QPageSize& size)
{
    if (size.id() != QPageSize::Custom)
        return size.name();
    const QSizeF mm = size.size(QPageSize::Millimeter);
    return QStringLiteral("自定义 %1×%2毫米").arg(qRound(mm.width())).arg(qRound(mm.height()));
}

bool sameChoice(const PrintChoice& a, const PrintChoice& b)
{
    return a.printer == b.printer && a.file == b.file && a.layout.isEquivalentTo(b.layout)
           && a.layout.orientation() == b.layout.orientation();
}

} // namespace

PrintSetupDialog::PrintSetupDialog(QWidget* parent)
    : QDialog(parent)
    , m_shown(CurrentChoice())
{
    setObjectName(QStringLiteral("printSetup"));
    setWindowTitle(QStringLiteral("打印设置"));

    cboPrinter = new QComboBox(this);
    cboPrinter->setObjectName(QStringLiteral("cboPrinter"));
    lblState = new QLabel(this);
    lblState->setObjectName(QStringLiteral("lblState"));
    lblState->setWordWrap(true);
    txtFile = new QLineEdit(this);
    txtFile->setObjectName(QStringLiteral("txtFile"));
    cmdBrowse = new QPushButton(QStringLiteral("浏览(&B)..."), this);
    cmdBrowse->setAutoDefault(false);
    cboPaper = new QComboBox(this);
    cboPaper->setObjectName(QStringLiteral("cboPaper"));
    optPortrait = new QRadioButton(QStringLiteral("纵向(&V)"), this);
    optLandscape = new QRadioButton(QStringLiteral("横向(&L)"), this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("打印机(&N):"), cboPrinter);
    form->addRow(QString(), lblState);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(txtFile, 1);
    fileRow->addWidget(cmdBrowse);
    auto* fileLabel = new QLabel(QStringLiteral("文件(&F):"), this);
    fileLabel->setBuddy(txtFile);
    form->addRow(fileLabel, fileRow);
    form->addRow(QStringLiteral("纸张(&Z):"), cboPaper);
    auto* turn = new QHBoxLayout;
    turn->addWidget(optPortrait);
    turn->addWidget(optLandscape);
    turn->addStretch(1);
    form->addRow(QStringLiteral("方向:"), turn);

    auto* buttons = new QDialogButtonBox(this);
    cmdOK = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    cmdCancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cmdOK->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(form);
    outer->addWidget(buttons);

    // What is in force, as it is: the printer the next print goes to (or the file), its paper
    // and orientation. Nothing here is taken from a printer's own defaults. The printers are
    // those the service named last: the dialog never waits for them.
    fillPrinters();
    txtFile->setText(QDir::toNativeSeparators(m_shown.file));

    const QPageSize paper = m_shown.layout.pageSize();
    for (QPageSize::PageSizeId id : OfferedPapers)
        cboPaper->addItem(paperName(QPageSize(id)), int(id));
    int paperIndex = paper.id() == QPageSize::Custom ? -1 : cboPaper->findData(int(paper.id()));
    if (paperIndex < 0) {
        cboPaper->addItem(paperName(paper), -1);
        paperIndex = cboPaper->count() - 1;
    }
    cboPaper->setCurrentIndex(paperIndex);
    m_shownPaper = paperIndex;
    (m_shown.layout.orientation() == QPageLayout::Landscape ? optLandscape : optPortrait)->setChecked(true);

    connect(cboPrinter, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            printerChanged();
    });
    connect(cboPrinter, &QComboBox::activated, this, [this] { m_picked = true; });
    connect(cmdBrowse, &QPushButton::clicked, this, [this] { browse(); });
    printerChanged();
    m_proposeFile = true;
    if (m_list.known == PrinterList::Known::NotYet && m_service != ServiceState::Silent) {
        // Named once the service answers: the printers come then, and the state of the one chosen.
        RefreshPrinters(this, [this] {
            if (m_picked)
                return; // the clerk's pick stands
            fillPrinters();
            printerChanged();
        });
    }
}

void PrintSetupDialog::fillPrinters()
{
    const QScopedValueRollback filling(m_filling, true);
    m_list = InstalledPrinters();
    m_service = KnownServiceState();
    const QStringList printers = m_service == ServiceState::Running ? m_list.names : QStringList();
    cboPrinter->clear();
    m_gone.clear();
    for (const QString& name : printers)
        cboPrinter->addItem(name, name);
    cboPrinter->addItem(QStringLiteral("打印到PDF文件"));
    // The chosen printer stands while the service has not named its printers yet.
    const bool named = m_list.answered() && !printers.isEmpty();
    const bool waiting = m_list.known == PrinterList::Known::NotYet && m_service == ServiceState::Running;
    m_shownPrinter = named || (waiting && !m_shown.printer.isEmpty()) ? ChosenPrinterName() : QString();
    if (named && !m_shownPrinter.isEmpty() && !printers.contains(m_shownPrinter)) {
        // The chosen printer is gone: shown as what is chosen, and as gone, never another
        // printer in its place (jobs are refused until another is chosen).
        cboPrinter->insertItem(0, QStringLiteral("%1（已不存在）").arg(m_shownPrinter), m_shownPrinter);
        m_gone = m_shownPrinter;
    } else if (waiting && !m_shownPrinter.isEmpty()) {
        cboPrinter->insertItem(0, m_shownPrinter, m_shownPrinter);
    }
    const int printerIndex = cboPrinter->findData(m_shownPrinter);
    if (waiting && printerIndex < 0 && !m_shown.toFile())
        cboPrinter->setCurrentIndex(-1); // the default printer, not named yet: neither it nor the file
    else
        cboPrinter->setCurrentIndex(m_shown.toFile() || printerIndex < 0 ? cboPrinter->count() - 1 : printerIndex);
}

bool PrintSetupDialog::toFile() const
{
    return cboPrinter->currentIndex() == cboPrinter->count() - 1;
}

void PrintSetupDialog::printerChanged()
{
    const bool file = toFile();
    txtFile->setEnabled(file);
    cmdBrowse->setEnabled(file);
    if (file && m_proposeFile && txtFile->text().trimmed().isEmpty())
        txtFile->setText(QDir::toNativeSeparators(QDir(ProposedPrintFolder()).filePath(QStringLiteral("打印.pdf"))));

    const int asked = ++m_stateAsked;
    QString state;
    if (m_service == ServiceState::Down)
        state = QStringLiteral("打印服务没有运行，不能使用打印机；可以打印到PDF文件。");
    else if (m_service == ServiceState::Silent)
        state = QStringLiteral("打印服务没有响应，现在不能使用打印机；可以打印到PDF文件，或稍后再打开打印设置。");
    else if (m_list.known == PrinterList::Known::NotYet)
        state = QStringLiteral("正在询问打印服务有哪些打印机……");
    else if (cboPrinter->count() == 1)
        state = QStringLiteral("没有安装打印机：打印时询问PDF文件名。");
    else if (!file && !m_gone.isEmpty() && cboPrinter->currentData().toString() == m_gone)
        state = QStringLiteral("打印机“%1”已不存在：单据、列表和报表都不会打印，请另选打印机。").arg(m_gone);
    else if (!file) {
        // Asked off the window's thread; shown when it answers, if this printer is still the one
        // picked.
        const QString printer = cboPrinter->currentData().toString();
        auto found = std::make_shared<QPair<PrinterState, bool>>(PrinterState::Silent, true);
        AskSpoolerLater(
            this, [printer, found](Spooler& spooler) {
                found->first = spooler.printerState(printer);
                found->second = found->first == PrinterState::Missing || TakesPages(spooler, printer);
            },
            [this, asked, found] {
                if (asked != m_stateAsked)
                    return;
                QString said;
                switch (found->first) {
                case PrinterState::Paused:
                    said = QStringLiteral("打印机已暂停：打印的内容要等打印机恢复后才打出。");
                    break;
                case PrinterState::Ready:
                    break;
                default:
                    said = StateReason(found->first) + QStringLiteral("。");
                    break;
                }
                if (!found->second)
                    said += QStringLiteral("这是只接受原始数据的打印机（如开钱箱），单据、列表和报表不能在它上面打印。");
                showState(said);
            });
        return;
    }
    showState(state);
}

void PrintSetupDialog::showState(const QString& state)
{
    lblState->setText(state);
    lblState->setVisible(!state.isEmpty());
    // A wrapped line's height follows its width, which the window's minimum size does not: a
    // state of two or three lines that comes after the dialog was laid out would keep the
    // height of the line before it and be cut. The open dialog grows to the lines it shows.
    if (isVisible() && layout()) {
        layout()->activate();
        const int need = layout()->totalHeightForWidth(width());
        if (need > height())
            resize(width(), need);
    }
}

void PrintSetupDialog::browse()
{
    const QString file = AskPdfFile(QDir::fromNativeSeparators(txtFile->text().trimmed()), this);
    if (!file.isEmpty())
        txtFile->setText(QDir::toNativeSeparators(file));
}

QString AskPdfFile(const QString& proposed, QWidget* parent)
{
    ui::CommonDialog dialog;
    dialog.DialogTitle = QStringLiteral("打印到PDF文件");
    dialog.Filter = QStringLiteral("PDF文件(*.pdf)|*.pdf");
    dialog.DefaultExt = QStringLiteral("pdf");
    dialog.Flags = ui::OFNHideReadOnly; // a print never writes over a file: it takes the next free name
    const QString folder = !proposed.isEmpty() && QFileInfo(QFileInfo(proposed).absolutePath()).isDir()
                               ? QFileInfo(proposed).absolutePath()
                               : ProposedPrintFolder();
    dialog.InitDir = folder;
    dialog.FileName = QDir(folder).filePath(proposed.isEmpty() ? QStringLiteral("打印.pdf") : QFileInfo(proposed).fileName());
    dialog.ShowSave(parent);
    return dialog.FileName;
}

PrintChoice PrintSetupDialog::choice() const
{
    PrintChoice next = m_shown;
    if (toFile()) {
        const QString typed = QDir::fromNativeSeparators(txtFile->text().trimmed());
        if (typed.isEmpty() || typed == m_shown.file)
            next.file = typed.isEmpty() && !m_shown.toFile() ? QString() : typed;
        else
            next.file = QFileInfo(typed).absoluteFilePath();
    } else {
        next.file.clear();
        const QString chosen = cboPrinter->currentData().toString();
        if (chosen != m_shownPrinter)
            next.printer = chosen;
    }
    if (cboPaper->currentIndex() != m_shownPaper) {
        const QPageSize paper(QPageSize::PageSizeId(cboPaper->currentData().toInt()));
        next.layout.setPageSize(paper);
    }
    const auto orientation = optLandscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait;
    if (orientation != m_shown.layout.orientation())
        next.layout.setOrientation(orientation);
    return next;
}

void PrintSetupDialog::accept()
{
    const PrintChoice next = choice();
    if (toFile()) {
        if (m_shown.toFile() && next.file.isEmpty()) {
            ui::MsgBox(QStringLiteral("请输入要打印到的PDF文件名。"), ui::Exclamation, QStringLiteral("打印设置"), this);
            txtFile->setFocus();
            return;
        }
        if (next.toFile()) {
            // An existing file is kept and the run goes beside it, so only its folder matters.
            const QString why = QFileInfo(next.file).isFile() ? QString() : FileWriteProblem(next.file);
            if (!why.isEmpty()) {
                ui::MsgBox(QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(next.file), why),
                           ui::Exclamation, QStringLiteral("打印设置"), this);
                txtFile->setFocus();
                return;
            }
            RememberPrintFolder(next.file);
        }
    }
    if (!sameChoice(next, m_shown)) {
        SetChoice(next);
        m_changed = true;
    }
    QDialog::accept();
}

bool ChangePrintSetup(QWidget* parent)
{
    PrintSetupDialog dialog(parent);
    ui::MessageBoxScript::guardUnattended(dialog, QStringLiteral("打印设置"), [&dialog] { dialog.reject(); });
    return dialog.exec() == QDialog::Accepted && dialog.changed();
}

} // namespace qz::print
