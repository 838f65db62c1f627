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
// → GSP1) in the program folder; "" for any other item.
QString GspFolder(const QString& item);

// The calculators looked for, in order; the first one found on the search path is started.
const QStringList& CalculatorPrograms();

// The web address of the demonstration download; empty when this build has none.
QString DemonstrationDownloadAddress();

} // namespace qz::shell
