// The main menu as data: every menu and item with its caption, shortcut and the guard that
// runs before its command (a right, "admin" alone, no open data windows), the hooks through
// which commands reach windows that other parts of the program own, and the small rules the
// commands run without a window (the stock look-up's room check, the password change, the
// GSP folders, the calculator). fMain builds its menu bar from MainMenuItems().
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QUrl;
class QWidget;

namespace qz::dao { class Database; }

namespace qz::shell {

// --- The table ---------------------------------------------------------------------------

enum class MenuGuard {
    None,
    Right,     // HasRight(right) must answer true; it shows its own refusal
    Admin,     // CurrentOperator must be exactly "admin"; else the item's alert
    NoWindows, // OpenWindowCount must be 0; else the item's alert
};

struct MainMenu {
    const char* name;    // "mnuSys"
    const char* caption; // UTF-8, "【系统 &S】"
};

struct MainMenuItem {
    const char* menu;     // the MainMenu it belongs to
    const char* name;     // "mnuSysBeiFen"; empty for a separator line
    const char* caption;  // UTF-8
    const char* shortcut; // portable key text ("Ctrl+B", "Shift+F11"); empty for none
    MenuGuard guard = MenuGuard::None;
    const char* right = ""; // Right: the Users column
    const char* refusal = ""; // Admin, NoWindows: the alert's text (UTF-8)
    int refusalSound = 0;   // Admin, NoWindows: the alert's sound
    bool enabled = true;    // at design
    bool visible = true;    // at design
    bool checked = false;   // at design; only the view items carry a check mark
    bool checkable = false;

    bool isSeparator() const { return name[0] == '\0'; }
    QString commandName() const; // name & "_Click"
};

// The one table of the main menu: every item once, by name, top to bottom in menu-bar order.
// ITEM(name, row) is an item (its caption, shortcut, guard and design state, built by the small
// helpers of mainmenu.cpp); SEPARATOR(row) a line. From it come MainMenuItems(), fMain's
// QAction members and its commands `name_Click` (fMain::runCommand), so an item is added by
// one line here; a window built elsewhere then gives its command through MenuCommandHooks.
// The menus: sys 系统, zl 资料, ch 库存, sale 销售, ls 连锁, rpt 统计, gsp GSP档案, win 窗口,
// hlp 帮助.
#define QZ_MAIN_MENU_ITEMS(ITEM, SEPARATOR) \
    ITEM(mnuSysBeiFen, plain(sys, "数据备份 &B", "Ctrl+B")) \
    ITEM(mnuDeleteAll, withRight(sys, "数据维护 &J", "", "月结数据")) \
    SEPARATOR(separator(sys)) \
    ITEM(mnuCZY, refused(sys, "系统操作员 &Y", "", MenuGuard::Admin, "对不起，您无此权限!", AlertSoundStop)) \
    ITEM(mnuSysID, plain(sys, "更换口令 &I", "Ctrl+I")) \
    ITEM(mnuChangCZY, refused(sys, "更换操作员 &C", "Ctrl+G", MenuGuard::NoWindows, "必须关闭所有窗口!", AlertSoundWarning)) \
    SEPARATOR(separator(sys)) \
    ITEM(mnuSysLock, plain(sys, "锁定系统 &L")) \
    ITEM(mnuNetUser, plain(sys, "网络联机用户 &U")) \
    SEPARATOR(separator(sys)) \
    ITEM(mnuOptions, disabled(refused(sys, "选项 &O", "", MenuGuard::Admin, "只有系统管理员‘admin’才能进入此操作！", AlertSoundWarning))) \
    ITEM(mnuSysPrintSetup, plain(sys, "打印设置 &S", "Ctrl+S")) \
    SEPARATOR(separator(sys)) \
    ITEM(mnuSysExit, plain(sys, "退出系统 &E", "Ctrl+E")) \
    \
    /* The import checks what it needs itself. */ \
    ITEM(mnuIn, refused(zl, "从备份数据(3.9以上版本)中导入基本资料", "", MenuGuard::Admin, "只有Admin才有权限执行此操作！请在系统登陆时选择Admin！", AlertSoundWarning)) \
    SEPARATOR(separator(zl)) \
    ITEM(mnuZLRenShu, withRight(zl, "人事资料 &R", "Ctrl+R", "基本资料")) \
    ITEM(mnuZLcangKu, withRight(zl, "库房(货位) &K", "Ctrl+K", "基本资料")) \
    ITEM(mnuZLjiliangdanwei, withRight(zl, "计量单位 &J", "Ctrl+J", "基本资料")) \
    SEPARATOR(separator(zl)) \
    ITEM(mnuKeHu, withRight(zl, "客户资料 &K", "Ctrl+H", "基本资料")) \
    ITEM(mnuZLdanwei, withRight(zl, "供货单位 &H", "Ctrl+D", "基本资料")) \
    SEPARATOR(separator(zl)) \
    ITEM(mnuZLfenLei, withRight(zl, "药品分类 &F", "Ctrl+F", "药品名录")) \
    ITEM(mnuZLyaoPing, withRight(zl, "药品名录 &L", "Ctrl+L", "药品名录")) \
    \
    ITEM(mnuCHjiHua, withRight(ch, "采购计划单 &H", "F2", "计划单")) \
    SEPARATOR(separator(ch)) \
    ITEM(mnuCHruKu, withRight(ch, "药品入库单 &R", "F3", "入库单")) \
    ITEM(mnuCHqingLing, withRight(ch, "请领单(出库) &Q", "F4", "请领单")) \
    ITEM(mnuCHsunHao, withRight(ch, "损耗单(出库) &S", "F5", "报损单")) \
    ITEM(mnuCH, withRight(ch, "调拨单(出库) &D", "F6", "调拨单")) \
    ITEM(mnuCHTZ, withRight(ch, "库存退货单 &T", "F7", "入库单")) \
    ITEM(mnuKcpd, withRight(ch, "库存盘点单 &P", "F8", "盘点单")) \
    SEPARATOR(separator(ch)) \
    ITEM(mnuTongJiRuKu, plain(ch, "入库统计单", "Ctrl+T")) \
    ITEM(mnuDiaoBoTongJi, plain(ch, "调拔统计单", "Ctrl+O")) \
    SEPARATOR(separator(ch)) \
    ITEM(mnuCHkc, withRight(ch, "库存药品资料 &K", "Shift+F2", "入库单")) \
    ITEM(mnuKcJinXiaoQi, withRight(ch, "近效期或过期药品", "Ctrl+X", "资料查看")) \
    ITEM(mnuToolsFindYP, plain(ch, "检索药品 &F", "F12")) \
    \
    ITEM(mnuSale1, withRight(sale, "药品批销 &1", "Shift+F11", "销售单")) \
    ITEM(mnuSale2, withRight(sale, "药品零售 &2", "Shift+F12", "销售单")) \
    SEPARATOR(separator(sale)) \
    ITEM(mnuSaleShouKuan, plain(sale, "销售统计单 &3", "Shift+F9")) \
    SEPARATOR(separator(sale)) \
    ITEM(mnuViewCalc, plain(sale, "Windows计算器 &C")) \
    \
    ITEM(mnuLSSetup, refused(ls, "连锁店本机设置", "", MenuGuard::Admin, "只有Admin才有权限执行此操作！请在系统登陆时选择Admin！", AlertSoundWarning)) \
    ITEM(mnuLShuizong, disabled(plain(ls, "数据汇总"))) \
    ITEM(mnuLSshangbao, disabled(plain(ls, "数据交换"))) \
    \
    ITEM(mnuZLJiLu, withRight(rpt, "药品购进记录查询 &G", "", "资料查看")) \
    ITEM(mnuZLJiLuSale, withRight(rpt, "药品销售记录查询 &S", "", "资料查看")) \
    SEPARATOR(separator(rpt)) \
    ITEM(mnuZLView, checkable(withRight(rpt, "资料视图 &V", "", "资料查看"), false)) \
    SEPARATOR(separator(rpt)) \
    ITEM(mnuRptKuCun, plain(rpt, "药品库存表 &0", "Ctrl+F1")) \
    ITEM(mnuRptCaiGou, plain(rpt, "采购计划表 &1", "Ctrl+F2")) \
    ITEM(mnuRptRuKu, plain(rpt, "药品入库表 &2", "Ctrl+F3")) \
    ITEM(mnuRptQingLing, plain(rpt, "药品请领表 &3", "Ctrl+F4")) \
    ITEM(mnuRptFenXiao, plain(rpt, "药品销售表 &4", "Ctrl+F5")) \
    ITEM(mnuRptSunHao, plain(rpt, "药品损报表 &5", "Ctrl+F6")) \
    ITEM(mnuRptDiaoBa, plain(rpt, "药品调拨表 &6", "Ctrl+F7")) \
    ITEM(mnuRptPanDian, plain(rpt, "库存盘点表 &7", "Ctrl+F8")) \
    \
    ITEM(mnuGSPWord, plain(gsp, "Word格式(&1)")) \
    ITEM(mnuGSPWord2, plain(gsp, "Word格式2(&2)")) \
    ITEM(mnuGSPExcel, plain(gsp, "Excel格式(&E)")) \
    \
    ITEM(mnuDaoHang, checkable(plain(win, "导航视图 &H"), false)) \
    ITEM(mnuStatusBar, checkable(plain(win, "状态栏 &S"), true)) \
    SEPARATOR(separator(win)) \
    ITEM(mnuWindowCascade, plain(win, "重叠 &C")) \
    ITEM(mnuWindowTileHorizontal, plain(win, "水平排列 &H")) \
    ITEM(mnuWindowTileVertical, plain(win, "垂直排列 &V")) \
    ITEM(mnuWindowArrangeIcons, plain(win, "排列图标 &A")) \
    \
    ITEM(mnuHlpEasy, hidden(plain(hlp, "快速使用指南 &E"))) \
    SEPARATOR(separator(hlp, false)) \
    ITEM(mnuHlpTopic, plain(hlp, "下载使用演示 &T")) \
    ITEM(mnuHlpIndex, plain(hlp, "索引 &I")) \
    SEPARATOR(separator(hlp)) \
    ITEM(mnuAbout, plain(hlp, "关于 &R"))

// The menus in the order of the menu bar, and their items top to bottom.
const QList<MainMenu>& MainMenus();
const QList<MainMenuItem>& MainMenuItems();
// The item named name ("mnuCHruKu"), or nullptr.
const MainMenuItem* FindMainMenuItem(const QString& name);

// Runs the item's guard: true when the command may go on. A refusal has already told the
// operator why (the rights alert, or the item's own alert with owner as its owner).
bool PassesGuard(const MainMenuItem& item, QWidget* owner);

// --- Hooks to windows built elsewhere ----------------------------------------------------

// The summary dialog's kinds: which item sets which iTag, the caption of its option frame
// ("" leaves it unchanged) and whether the dialog is unloaded first so that it loads afresh.
struct SummaryKind {
    const char* item;
    int iTag;
    const char* frameCaption; // UTF-8
    bool unloadFirst;
};
const QList<SummaryKind>& SummaryKinds();

// What the menu commands hand to windows that other parts of the program own. A command runs
// its guard first and then its hook; with no hook set it does nothing more. The owner of each
// window sets its hook once, when the program starts, and shows the window the way the menu
// says (child, owned, owned + focus, modal) with fMain::loaded() as its frame or owner.
class MenuCommandHooks {
public:
    static MenuCommandHooks& instance();

    // Commands without arguments, keyed by the handler's name ("mnuCHruKu_Click").
    void set(const QString& command, std::function<void()> run);
    bool has(const QString& command) const;
    // Runs the hook; false when none is set.
    bool run(const QString& command) const;
    // Forgets every hook, the typed ones included.
    void clear();

    // 药品批销 / 药品零售: the one sales window, switched to retail (true) or wholesale, as a
    // child window.
    std::function<void(bool retail)> salesWindow;
    // The summary dialog `fHuiZong`, modal, for one of SummaryKinds().
    std::function<void(const SummaryKind& kind)> summaryDialog;
    // The shared item picker `fAddToGrd` with its `sKF` set to room, not shown yet: the
    // stock look-up makes it the active document and shows it owned.
    std::function<QWidget*(const QString& room)> drugSearch;
    // The data tree view `fView`: show it as a child and focus it (true) or unload it.
    std::function<void(bool show)> dataTreeView;
    // `ShowQueryView`: the list viewer over the query, with its title.
    std::function<void(const QString& sql, const QString& title)> queryView;

private:
    QHash<QString, std::function<void()>> m_commands;
};

// --- The desktop, replaceable in tests ---------------------------------------------------

// Opening folders, files and web addresses and starting programs. Tests replace these so that
// nothing is started on the machine; the defaults use QDesktopServices and QProcess.
struct DesktopServices {
    std::function<bool(const QUrl& url)> openUrl;
    std::function<bool(const QString& program, const QStringList& arguments)> startDetached;
    // The full path of a program found on the search path, "" when none.
    std::function<QString(const QString& name)> findProgram;
};
DesktopServices& Desktop();
// Back to QDesktopServices and QProcess.
void ResetDesktop();

// --- Small commands ----------------------------------------------------------------------

// 网络联机用户: the query and title handed to the query view.
QString NetUserQuery();
QString NetUserTitle();

// Whether a store room with this code exists (the code is bound, never part of the SQL text;
// codes compare as every code of the data file does, without regard to ASCII case).
bool StoreRoomExists(dao::Database& db, const QString& code);

// 更换口令: asks for the new password until one is given or the operator gives up, then
// stores it in the logged-in operator's row of UsersRs. A failure to store it is reported
// through the shared error routine and leaves the row as it was. True when changed.
bool ChangeOwnPassword(QWidget* owner);

// The GSP form folder of an item ("mnuGSPWord" → GSP2, "mnuGSPWord2" → GSP3, "mnuGSPExcel"
// → GSP1) in the data folder (os::WritableFolder), or beside the program where an earlier
// version left it and the data folder has none; "" for any other item.
QString GspFolder(const QString& item);

// The calculators looked for, in order; the first one found on the search path is started.
const QStringList& CalculatorPrograms();

// The web address of the demonstration download; empty when this build has none.
QString DemonstrationDownloadAddress();

} // namespace qz::shell
