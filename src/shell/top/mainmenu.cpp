/*
 * Expands the menu table into a list built once, and decides through an item's guard whether its
 * command may go on. Commands reach windows through a registry of callbacks, and folders,
 * addresses and programs through replaceable desktop functions. A caller finds the item, passes it
 * to PassesGuard and then runs the hook stored under its commandName(); the registry does not test
 * the guard itself. The remaining functions are small rules and queries that commands use
 * directly.
 */
#include "shell/top/mainmenu.h"

#include "alerts/cMsg.h"
#include "data/errorreport.h"
#include "data/rights.h"
#include "data/shareddata.h"
#include "exchange/operators.h"
#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/recordset.h"
#include "platform/os/programfolder.h"
#include "platform/ui/messagebox.h"

#include <QFileInfo>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace qz::shell {

namespace {

// Starts most rows of the table. The name stays empty here, which would read as a separator until
// named() fills it in. Only pointers are stored, so the texts must outlive the list, as string
// literals do.
MainMenuItem plain(const char* menu, const char* caption, const char* shortcut = "")
{
    MainMenuItem item{menu, "", caption, shortcut};
    return item;
}

// The empty name is what marks a line. Passing false hides it, as the help menu does for the line
// after its hidden first item.
MainMenuItem separator(const char* menu, bool visible = true)
{
    MainMenuItem item{menu, "", "", ""};
    item.visible = visible;
    return item;
}

MainMenuItem withRight(const char* menu, const char* caption, const char* shortcut, const char* right)
{
    MainMenuItem item = plain(menu, caption, shortcut);
    item.guard = MenuGuard::Right;
    item.right = right;
    return item;
}

MainMenuItem refused(const char* menu, const char* caption, const char* shortcut, MenuGuard guard,
                     const char* refusal, int sound)
{
    MainMenuItem item = plain(menu, caption, shortcut);
    item.guard = guard;
    item.refusal = refusal;
    item.refusalSound = sound;
    return item;
}

// Like hidden(), checkable() and named(), takes a finished item by value and returns it changed,
// so the helpers can be nested in one table row.
MainMenuItem disabled(MainMenuItem item)
{
    item.enabled = false;
    return item;
}

MainMenuItem hidden(MainMenuItem item)
{
    item.visible = false;
    return item;
}

MainMenuItem checkable(MainMenuItem item, bool checked)
{
    item.checkable = true;
    item.checked = checked;
    return item;
}

MainMenuItem named(const char* name, MainMenuItem item)
{
    item.name = name;
    return item;
}

QList<MainMenuItem> buildItems()
{
    using alerts::AlertSoundStop;
    using alerts::AlertSoundWarning;
    // The rows of QZ_MAIN_MENU_ITEMS use these short variable names and the two alert sounds
    // above, so renaming one here breaks the expansion of the table.
    const char* sys = "mnuSys";
    const char* zl = "mnuZL";
    const char* ch = "mnuCunHuo";
    const char* sale = "mnuSale";
    const char* ls = "mnuLS";
    const char* rpt = "mnuReport";
    const char* gsp = "mnuGSP";
    const char* win = "mnuWindow";
    const char* hlp = "mnuHelp";
// The macro argument becomes the item's name as text, so ITEM(mnuCH, ...) is named "mnuCH". The
// trailing comma separates the rows inside the initializer list.
#define QZ_MENU_ROW(name, row) named(#name, row),
#define QZ_MENU_SEPARATOR(row) row,
    return {QZ_MAIN_MENU_ITEMS(QZ_MENU_ROW, QZ_MENU_SEPARATOR)};
#undef QZ_MENU_ROW
#undef QZ_MENU_SEPARATOR
}

} // namespace

QString MainMenuItem::commandName() const
{
    return QString::fromLatin1(name) + QStringLiteral("_Click");
}

const QList<MainMenu>& MainMenus()
{
    static const QList<MainMenu> menus = {
        {"mnuSys", "【系统 &S】"},     {"mnuZL", "【资料 &Z】"},       {"mnuCunHuo", "【库存 &K】"},
        {"mnuSale", "【销售 &P】"},    {"mnuLS", "【连锁 &L】"},       {"mnuReport", "【统计 &T】"},
        {"mnuGSP", "【&GSP档案】"},    {"mnuWindow", "【窗口 &W】"},   {"mnuHelp", "【帮助 &H】"},
    };
    return menus;
}

const QList<MainMenuItem>& MainMenuItems()
{
    // Built at the first call and never changed afterwards, so the pointers FindMainMenuItem
    // returns stay valid.
    static const QList<MainMenuItem> items = buildItems();
    return items;
}

const MainMenuItem* FindMainMenuItem(const QString& name)
{
    for (const MainMenuItem& item : MainMenuItems()) {
        // Separators all share the empty name; skipping them makes a search for an empty name give
        // nullptr.
        if (!item.isSeparator() && QLatin1String(item.name) == name)
            return &item;
    }
    return nullptr;
}

// The Right case returns directly and so passes by the alert at the end. The other guards return
// true or break out to that alert, so a new guard that breaks also needs a refusal text in its
// items.
bool PassesGuard(const MainMenuItem& item, QWidget* owner)
{
    switch (item.guard) {
    case MenuGuard::None:
        return true;
    case MenuGuard::Right:
        return data::HasRight(QString::fromUtf8(item.right));
    case MenuGuard::Admin:
        if (data::session().CurrentOperator == QLatin1String("admin"))
            return true;
        break;
    case MenuGuard::NoWindows:
        if (data::session().OpenWindowCount == 0)
            return true;
        break;
    }
    alerts::DisplayAlert(owner, QString::fromUtf8(item.refusal), 3000, item.refusalSound);
    return false;
}

const QList<SummaryKind>& SummaryKinds()
{
    // The tags do not follow the menu order: mnuRptFenXiao is the fifth report in the menu but has
    // tag 7, and mnuRptSunHao after it has 4. mnuRptKuCun has no row here.
    static const QList<SummaryKind> kinds = {
        {"mnuRptCaiGou", 1, "", false},   {"mnuRptRuKu", 2, "供应商", true},     {"mnuRptQingLing", 3, "", false},
        {"mnuRptSunHao", 4, "", false},   {"mnuRptDiaoBa", 5, "目标库房", false}, {"mnuRptPanDian", 6, "", false},
        {"mnuRptFenXiao", 7, "客户", true},
    };
    return kinds;
}

MenuCommandHooks& MenuCommandHooks::instance()
{
    static MenuCommandHooks hooks;
    return hooks;
}

void MenuCommandHooks::set(const QString& command, std::function<void()> run)
{
    // An empty function removes the entry, so has() never reports a command whose hook could not
    // be called. Setting a command again replaces its earlier hook.
    if (run)
        m_commands.insert(command, std::move(run));
    else
        m_commands.remove(command);
}

bool MenuCommandHooks::has(const QString& command) const
{
    return m_commands.contains(command);
}

bool MenuCommandHooks::run(const QString& command) const
{
    const auto it = m_commands.constFind(command);
    if (it == m_commands.constEnd())
        return false;
    // A copy: the hook may replace itself while it runs.
    const std::function<void()> hook = it.value();
    hook();
    return true;
}

void MenuCommandHooks::clear()
{
    // The typed hooks are reset one by one, so a new one added to the class needs its own line
    // here.
    m_commands.clear();
    salesWindow = {};
    summaryDialog = {};
    drugSearch = {};
    dataTreeView = {};
    queryView = {};
}

namespace {

DesktopServices defaultDesktop()
{
    DesktopServices d;
    d.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    d.startDetached = [](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    };
    d.findProgram = [](const QString& name) { return QStandardPaths::findExecutable(name); };
    return d;
}

} // namespace

// Gives the one shared, changeable set: a function replaced through this reference stays in force
// for every later caller until ResetDesktop() assigns the defaults into the same object.
DesktopServices& Desktop()
{
    static DesktopServices services = defaultDesktop();
    return services;
}

void ResetDesktop()
{
    Desktop() = defaultDesktop();
}

QString NetUserQuery()
{
    return QStringLiteral("SELECT UserName AS 操作员,Time AS 登陆时间,Computer AS 登陆计算机名称 FROM NetUser");
}

QString NetUserTitle()
{
    return QStringLiteral("网络联机用户");
}

bool StoreRoomExists(dao::Database& db, const QString& code)
{
    // Engine errors are not caught here and pass on to the caller.
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"库房资料\" WHERE \"编号\" = ?"), {code}).toInt() > 0;
}

bool ChangeOwnPassword(QWidget* owner)
{
    QString answer;
    for (;;) {
        answer = ui::InputBox(QStringLiteral("请输入新口令:"), QString(), QString(), owner, exchange::PasswordLength);
        if (!answer.isEmpty())
            break;
        if (ui::MsgBox(QStringLiteral("口令为空,没有改变口令，重输吗?"), ui::YesNo | ui::Question | ui::DefaultButton1,
                       QString(), owner)
            == ui::Answer::No)
            return false;
    }
    // No search is made here: the new password goes into the current row of UsersRs, so that
    // recordset must already stand on the operator's row.
    dao::Recordset* users = data::Shared().UsersRs.get();
    try {
        // A missing recordset is raised as an engine error inside the try, so it takes the same
        // reporting path as a failed edit or update.
        if (!users)
            throw dao::EngineError(dao::ErrorNumber::ObjectInvalid, QStringLiteral("对象无效或不再设置。"));
        users->edit();
        users->field(QStringLiteral("PWD")).setValue(answer);
        users->update();
    } catch (...) {
        data::CancelEditAndShowError(users);
        return false;
    }
    alerts::DisplayAlert(owner, QStringLiteral("成功改变口令!"), 3000, alerts::AlertSoundNotice);
    return true;
}

QString GspFolder(const QString& item)
{
    QString folder;
    if (item == QLatin1String("mnuGSPWord"))
        folder = QStringLiteral("GSP2");
    else if (item == QLatin1String("mnuGSPWord2"))
        folder = QStringLiteral("GSP3");
    else if (item == QLatin1String("mnuGSPExcel"))
        folder = QStringLiteral("GSP1");
    else
        return {};
    const QString own = os::WritableFolder() + QLatin1Char('/') + folder;
    // Earlier versions kept the forms beside the program: while the data folder has no folder of
    // its own, the pharmacy's forms are still the ones found there.
    if (!QFileInfo(own).isDir()) {
        const QString beside = os::ProgramFolder() + QLatin1Char('/') + folder;
        if (QFileInfo(beside).isDir())
            return beside;
    }
    // Also reached when neither folder exists, so the returned path may name a folder that is not
    // there yet.
    return own;
}

const QStringList& CalculatorPrograms()
{
    static const QStringList programs = {
        QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),       QStringLiteral("galculator"),
        QStringLiteral("mate-calc"),        QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc"),
    };
    return programs;
}

QString DemonstrationDownloadAddress()
{
    // No address is known for this build: the command then opens nothing.
    return {};
}

} // namespace qz::shell
