#include "shell/top/mainmenu.h"

#include "alerts/cMsg.h"
#include "data/errorreport.h"
#include "data/rights.h"
#include "data/shareddata.h"
#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/recordset.h"
#include "platform/os/programfolder.h"
#include "platform/ui/messagebox.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace qz::shell {

namespace {

MainMenuItem plain(const char* menu, const char* name, const char* caption, const char* shortcut = "")
{
    MainMenuItem item{menu, name, caption, shortcut};
    return item;
}

MainMenuItem separator(const char* menu, bool visible = true)
{
    MainMenuItem item{menu, "", "", ""};
    item.visible = visible;
    return item;
}

MainMenuItem withRight(const char* menu, const char* name, const char* caption, const char* shortcut,
                       const char* right)
{
    MainMenuItem item{menu, name, caption, shortcut};
    item.guard = MenuGuard::Right;
    item.right = right;
    return item;
}

MainMenuItem refused(const char* menu, const char* name, const char* caption, const char* shortcut, MenuGuard guard,
                     const char* refusal, int sound)
{
    MainMenuItem item{menu, name, caption, shortcut};
    item.guard = guard;
    item.refusal = refusal;
    item.refusalSound = sound;
    return item;
}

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

QList<MainMenuItem> buildItems()
{
    using alerts::AlertSoundStop;
    using alerts::AlertSoundWarning;
    const char* sys = "mnuSys";
    const char* zl = "mnuZL";
    const char* ch = "mnuCunHuo";
    const char* sale = "mnuSale";
    const char* ls = "mnuLS";
    const char* rpt = "mnuReport";
    const char* gsp = "mnuGSP";
    const char* win = "mnuWindow";
    const char* hlp = "mnuHelp";
    return {
        plain(sys, "mnuSysBeiFen", "数据备份 &B", "Ctrl+B"),
        withRight(sys, "mnuDeleteAll", "数据维护 &J", "", "月结数据"),
        separator(sys),
        refused(sys, "mnuCZY", "系统操作员 &Y", "", MenuGuard::Admin, "对不起，您无此权限!", AlertSoundStop),
        plain(sys, "mnuSysID", "更换口令 &I", "Ctrl+I"),
        refused(sys, "mnuChangCZY", "更换操作员 &C", "Ctrl+G", MenuGuard::NoWindows, "必须关闭所有窗口!",
                AlertSoundWarning),
        separator(sys),
        plain(sys, "mnuSysLock", "锁定系统 &L"),
        plain(sys, "mnuNetUser", "网络联机用户 &U"),
        separator(sys),
        disabled(refused(sys, "mnuOptions", "选项 &O", "", MenuGuard::Admin,
                         "只有系统管理员‘admin’才能进入此操作！", AlertSoundWarning)),
        plain(sys, "mnuSysPrintSetup", "打印设置 &S", "Ctrl+S"),
        separator(sys),
        plain(sys, "mnuSysExit", "退出系统 &E", "Ctrl+E"),

        // The import checks what it needs itself.
        plain(zl, "mnuIn", "从备份数据(3.9以上版本)中导入基本资料"),
        separator(zl),
        withRight(zl, "mnuZLRenShu", "人事资料 &R", "Ctrl+R", "基本资料"),
        withRight(zl, "mnuZLcangKu", "库房(货位) &K", "Ctrl+K", "基本资料"),
        withRight(zl, "mnuZLjiliangdanwei", "计量单位 &J", "Ctrl+J", "基本资料"),
        separator(zl),
        withRight(zl, "mnuKeHu", "客户资料 &K", "Ctrl+H", "基本资料"),
        withRight(zl, "mnuZLdanwei", "供货单位 &H", "Ctrl+D", "基本资料"),
        separator(zl),
        withRight(zl, "mnuZLfenLei", "药品分类 &F", "Ctrl+F", "药品名录"),
        withRight(zl, "mnuZLyaoPing", "药品名录 &L", "Ctrl+L", "药品名录"),

        withRight(ch, "mnuCHjiHua", "采购计划单 &H", "F2", "计划单"),
        separator(ch),
        withRight(ch, "mnuCHruKu", "药品入库单 &R", "F3", "入库单"),
        withRight(ch, "mnuCHqingLing", "请领单(出库) &Q", "F4", "请领单"),
        withRight(ch, "mnuCHsunHao", "损耗单(出库) &S", "F5", "报损单"),
        withRight(ch, "mnuCH", "调拨单(出库) &D", "F6", "调拨单"),
        withRight(ch, "mnuCHTZ", "库存退货单 &T", "F7", "入库单"),
        withRight(ch, "mnuKcpd", "库存盘点单 &P", "F8", "盘点单"),
        separator(ch),
        plain(ch, "mnuTongJiRuKu", "入库统计单", "Ctrl+T"),
        plain(ch, "mnuDiaoBoTongJi", "调拔统计单", "Ctrl+O"),
        separator(ch),
        withRight(ch, "mnuCHkc", "库存药品资料 &K", "Shift+F2", "入库单"),
        withRight(ch, "mnuKcJinXiaoQi", "近效期或过期药品", "Ctrl+X", "资料查看"),
        plain(ch, "mnuToolsFindYP", "检索药品 &F", "F12"),

        withRight(sale, "mnuSale1", "药品批销 &1", "Shift+F11", "销售单"),
        withRight(sale, "mnuSale2", "药品零售 &2", "Shift+F12", "销售单"),
        separator(sale),
        plain(sale, "mnuSaleShouKuan", "销售统计单 &3", "Shift+F9"),
        separator(sale),
        plain(sale, "mnuViewCalc", "Windows计算器 &C"),

        refused(ls, "mnuLSSetup", "连锁店本机设置", "", MenuGuard::Admin,
                "只有Admin才有权限执行此操作！请在系统登陆时选择Admin！", AlertSoundWarning),
        disabled(plain(ls, "mnuLShuizong", "数据汇总")),
        disabled(plain(ls, "mnuLSshangbao", "数据交换")),

        withRight(rpt, "mnuZLJiLu", "药品购进记录查询 &G", "", "资料查看"),
        withRight(rpt, "mnuZLJiLuSale", "药品销售记录查询 &S", "", "资料查看"),
        separator(rpt),
        checkable(withRight(rpt, "mnuZLView", "资料视图 &V", "", "资料查看"), false),
        separator(rpt),
        plain(rpt, "mnuRptKuCun", "药品库存表 &0", "Ctrl+F1"),
        plain(rpt, "mnuRptCaiGou", "采购计划表 &1", "Ctrl+F2"),
        plain(rpt, "mnuRptRuKu", "药品入库表 &2", "Ctrl+F3"),
        plain(rpt, "mnuRptQingLing", "药品请领表 &3", "Ctrl+F4"),
        plain(rpt, "mnuRptFenXiao", "药品销售表 &4", "Ctrl+F5"),
        plain(rpt, "mnuRptSunHao", "药品损报表 &5", "Ctrl+F6"),
        plain(rpt, "mnuRptDiaoBa", "药品调拨表 &6", "Ctrl+F7"),
        plain(rpt, "mnuRptPanDian", "库存盘点表 &7", "Ctrl+F8"),

        plain(gsp, "mnuGSPWord", "Word格式(&1)"),
        plain(gsp, "mnuGSPWord2", "Word格式2(&2)"),
        plain(gsp, "mnuGSPExcel", "Excel格式(&E)"),

        checkable(plain(win, "mnuDaoHang", "导航视图 &H"), false),
        checkable(plain(win, "mnuStatusBar", "状态栏 &S"), true),
        separator(win),
        plain(win, "mnuWindowCascade", "重叠 &C"),
        plain(win, "mnuWindowTileHorizontal", "水平排列 &H"),
        plain(win, "mnuWindowTileVertical", "垂直排列 &V"),
        plain(win, "mnuWindowArrangeIcons", "排列图标 &A"),

        hidden(plain(hlp, "mnuHlpEasy", "快速使用指南 &E")),
        separator(hlp, false),
        plain(hlp, "mnuHlpTopic", "下载使用演示 &T"),
        plain(hlp, "mnuHlpIndex", "索引 &I"),
        separator(hlp),
        plain(hlp, "mnuAbout", "关于 &R"),
    };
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
    static const QList<MainMenuItem> items = buildItems();
    return items;
}

const MainMenuItem* FindMainMenuItem(const QString& name)
{
    for (const MainMenuItem& item : MainMenuItems()) {
        if (!item.isSeparator() && QLatin1String(item.name) == name)
            return &item;
    }
    return nullptr;
}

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
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"库房资料\" WHERE \"编号\" = ?"), {code}).toInt() > 0;
}

bool ChangeOwnPassword(QWidget* owner)
{
    QString answer;
    for (;;) {
        answer = ui::InputBox(QStringLiteral("请输入新口令:"), QString(), QString(), owner);
        if (!answer.isEmpty())
            break;
        if (ui::MsgBox(QStringLiteral("口令为空,没有改变口令，重输吗?"), ui::YesNo | ui::Question | ui::DefaultButton1,
                       QString(), owner)
            == ui::Answer::No)
            return false;
    }
    dao::Recordset* users = data::Shared().UsersRs.get();
    try {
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
    return os::ProgramFolder() + QLatin1Char('/') + folder;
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
