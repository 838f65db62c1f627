/*
 * Carries out the menu commands that write the active stock-in or sales document to a file, read
 * such a file in as a new document, and import master data from another data file. Each command
 * first checks that it may run and returns quietly if the operator declines a question or picks no
 * path. The two importing commands share one file dialog, put their questions before the step that
 * stores data, and hold the wait cursor only around the work itself. RegisterExchangeCommands
 * connects the commands to the shell and has to run before the menu can reach them.
 */
#include "exchange/exchangecommands.h"
#include "exchange/staleseats.h"

#include "alerts/cMsg.h"
#include "data/exchangefile.h"
#include "data/importdocument.h"
#include "data/mainframe.h"
#include "data/masterimport.h"
#include "data/reporter.h"
#include "data/seats.h"
#include "data/shareddata.h"
#include "widgets/documentlookup.h"
#include "exchange/fChain.h"
#include "masterdata/pinyin.h"
#include "platform/ui/commondialog.h"
#include "shell/core/activedocument.h"
#include "shell/core/fmenu.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QSet>

namespace qz::exchange {

namespace {

const QString EditingText =
    QStringLiteral("在增加或修改数据时,必须确定此操作再执行其它操作或退出!您可以按下‘取消’或‘确定’按扭。");
const QString AdminOnlyText = QStringLiteral("只有Admin才有权限执行此操作！请在系统登陆时选择Admin！");

void alert(const QString& text, int sound)
{
    // fmenu::exists is asked first so that instance is used only when there is a menu; otherwise
    // the main window owns the alert.
    QObject* owner = shell::fmenu::exists() ? static_cast<QObject*>(&shell::fmenu::instance()) : data::fMain();
    alerts::DisplayAlert(owner, text, 3000, sound);
}

// The shared dialog keeps its settings from one use to the next, as the main window's did.
ui::CommonDialog& Dlg()
{
    static ui::CommonDialog dlg;
    return dlg;
}

// The active stock-in or sales window, or null.
shell::DocumentWindow* exchangeWindow(data::DocumentKind* kind)
{
    shell::DocumentWindow* w = shell::ActiveDocumentForm().document();
    if (!w)
        return nullptr;
    // kind is written only when a window is returned. After a null result the caller's variable
    // still has its initial value and must not be used.
    const auto k = w->kind();
    if (!k || !data::IsExchangeKind(*k))
        return nullptr;
    *kind = *k;
    return w;
}

// Sets the wait cursor for one scope and takes it back on every way out, exceptions included. Qt
// stacks override cursors, so a copy would restore once too often; hence copying is deleted.
// Callers close the scope before showing an alert or a question, which then appears with the
// normal cursor.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

constexpr int YesNoExclamation = data::BoxStyle::YesNo | data::BoxStyle::Exclamation;
constexpr int YesNoQuestion = data::BoxStyle::YesNo | data::BoxStyle::Question;

} // namespace

void WriteActiveDocument()
{
    data::DocumentKind kind{};
    shell::DocumentWindow* w = exchangeWindow(&kind);
    if (!w || !w->txtDanHao() || !data::Shared().isOpen())
        return;
    // Only the number is taken from the window. WriteExchangeFile gets the database, kind and
    // number, not what the window's other fields show.
    const QString number = w->txtDanHao()->text();
    const QString folder = ui::CommonDialog::BrowseForFolder(QStringLiteral("请选择导出的单据要存放的目录："), QString(),
                                                             data::fMain());
    if (folder.isEmpty())
        return;
    const QString path = data::ExchangeFilePath(folder, number);
    if (QFileInfo::exists(path) && !data::AskYesNo(data::ExchangeOverwriteText(path), YesNoExclamation))
        return;
    // Success is silent; only a failure brings an alert.
    const data::ExchangeWriteResult r = data::WriteExchangeFile(*data::Shared().MainDatabase, kind, number, path);
    if (!r.ok)
        alert(r.message, alerts::AlertSoundWarning);
}

void ReadIntoActiveDocument()
{
    data::DocumentKind kind{};
    shell::DocumentWindow* w = exchangeWindow(&kind);
    if (!w || !data::Shared().isOpen())
        return;
    // The window's unsaved document and the one read in would meet in its list.
    if (w->bEdit()) {
        alert(EditingText, alerts::AlertSoundWarning);
        return;
    }
    ui::CommonDialog& dlg = Dlg();
    dlg.Flags = 260;
    // The shared dialog still holds the name from its last use. It is cleared because an empty
    // name after ShowOpen is how a cancelled dialog is recognised below.
    dlg.FileName.clear();
    dlg.Filter = kind == data::DocumentKind::Sale ? QStringLiteral("导出的销售单据文件|XS*.dj|所有文件|*.*")
                                                   : QStringLiteral("导出的入库单据文件|RK*.dj|所有文件|*.*");
    dlg.DialogTitle = QStringLiteral("打开要导入单据格式文件");
    dlg.ShowOpen(data::fMain());
    const QString path = dlg.FileName;
    if (path.isEmpty())
        return;
    if (!data::AskYesNo(QStringLiteral("此操作将导入") + path
                            + QStringLiteral("中的数据成为单据，库存数也将变化，请确认是否继续。"),
                        YesNoExclamation))
        return;

    dao::Database& db = *data::Shared().MainDatabase;
    data::ExchangeReadResult file;
    QList<int> mismatches;
    {
        WaitCursor wait;
        file = data::ReadExchangeFile(db, kind, path);
        // Names are compared only for a file that was read successfully. An exception here is
        // turned into an ordinary failed result, so one alert below serves both cases, after the
        // wait cursor has gone.
        if (file.ok) {
            try {
                mismatches = data::ImportNameMismatches(db, file.document);
            } catch (const std::exception& e) {
                file.ok = false;
                file.message = QString::fromUtf8(e.what());
            }
        }
    }
    if (!file.ok) {
        alert(file.message, alerts::AlertSoundWarning);
        return;
    }
    // Every question before the one transaction, in line order.
    QSet<QString> accepted;
    // Each entry is an index into file.document.lines. One "no" gives up the whole import, and
    // nothing has been stored by then.
    for (int i : mismatches) {
        if (!data::AskYesNo(data::ImportNameMismatchText(), YesNoQuestion))
            return;
        // Agreement is kept by the line's 编号, not by its position, so two lines with the same 编号
        // make a single entry in the set.
        accepted.insert(file.document.lines[i].text(QStringLiteral("编号")));
    }
    data::StoreOutcome out;
    {
        WaitCursor wait;
        out = data::StoreImportedDocument(db, file.document, accepted, &masterdata::GetPinYinCode);
    }
    if (!out.stored)
        return;
    if (QAbstractButton* all = w->cmdAll())
        all->click();
    // Looks for the number that StoreImportedDocument returned, not one taken from the file.
    widgets::FindDocument(*w, out.number);
}

void mnuIn_Click()
{
    data::Session& s = data::session();
    // The comparison is case-sensitive: only the exact lower-case "admin" passes.
    if (s.CurrentOperator != QLatin1String("admin")) {
        alert(AdminOnlyText, alerts::AlertSoundWarning);
        return;
    }
    if (!data::Shared().isOpen())
        return;
    if (!data::AskYesNo(data::MasterImportStartText(), YesNoExclamation))
        return;
    ui::CommonDialog& dlg = Dlg();
    dlg.Flags = 260;
    dlg.FileName.clear();
    dlg.Filter = QStringLiteral("备份数据文件|qzBackUp.dat|数据文件|qzData.dat;*.dat|所有文件|*.*");
    dlg.DialogTitle = QStringLiteral("打开要导入基本资料的数据文件");
    dlg.ShowOpen(data::fMain());
    const QString path = dlg.FileName;
    if (path.isEmpty())
        return;

    dao::Database& db = *data::Shared().MainDatabase;
    // Stays empty if looking up or confirming the stale seats throws; CheckMasterImport is then
    // called with no seats to clear.
    QStringList clearSeats;
    try {
        clearSeats = ConfirmStaleSeats(data::StaleSeats(db), data::fMain());
    } catch (const std::exception&) {
        // The check below meets the same failure and says it.
    }
    // Links the two halves of the import: ImportMasterData receives no path of its own, only this
    // result, so it must be passed on unchanged from a check that was ok.
    data::MasterImportCheck check;
    {
        WaitCursor wait;
        check = data::CheckMasterImport(db, s.DataFilePath, path, s.OpenWindowCount, clearSeats);
    }
    if (!check.ok) {
        alert(check.message, alerts::AlertSoundWarning);
        return;
    }
    // Asked with nothing written and no lock held: other seats go on meanwhile.
    if (!data::AskYesNo(data::MasterImportConfirmText(), YesNoQuestion))
        return;
    data::MasterImportResult r;
    {
        WaitCursor wait;
        r = data::ImportMasterData(db, check);
    }
    // A failed import returns here, so the program keeps running; only a successful one goes on to
    // the shutdown below.
    if (!r.ok) {
        alert(r.message, alerts::AlertSoundWarning);
        return;
    }
    alert(data::MasterImportDoneText(), alerts::AlertSoundNotice);
    // The shared recordsets and the logged-in operator's row describe tables that were
    // replaced: the program ends as after a compaction, and the next login starts afresh.
    if (data::MainFrame* frame = data::GetMainFrame()) {
        frame->setUnload(true);
        frame->runShutdown();
    }
}

void RegisterExchangeCommands(const RegisterCommand& registerCommand)
{
    // The two document commands are set as hooks in any case; the named commands are added only
    // when a register function was given.
    shell::MenuHooks().dataWrite = &WriteActiveDocument;
    shell::MenuHooks().dataRead = &ReadIntoActiveDocument;
    if (registerCommand) {
        registerCommand(QStringLiteral("mnuIn_Click"), &mnuIn_Click);
        registerCommand(QStringLiteral("mnuLSSetup_Click"), &mnuLSSetup_Click);
    }
}

} // namespace qz::exchange
