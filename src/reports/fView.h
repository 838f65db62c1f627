// 资料视图: a tree of data groups (master tables, the stock of each room, short and excess
// drugs, document lines, every table and view of the data file, expired batches) beside a list
// that a node click fills. A drug list opens its drug in the catalogue window on a double-click.
#pragma once

#include <QDate>
#include <QString>
#include <QVariantList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

namespace qz::dao {
class Database;
class Recordset;
}

namespace qz::reports {

// A clicked node as the list query sees it: its key and tag, its text, and the keys of its
// parent and grandparent ("" at the top).
struct TreeNode {
    QString key, tag, text, parentKey, grandparentKey;
};

struct NodeQuery {
    QString sql;
    QVariantList values;
};

// The statement a node lists (at most 10001 rows: the list stops there), or nothing for the
// root and the group nodes. 紧缺/超额 compare each drug's stock over all rooms (0 without a
// batch) with its 下限/上限; 过期药品 the batches whose expiry lies before today.
std::optional<NodeQuery> TreeNodeQuery(const TreeNode& node, const QDate& today);
// The drug catalogue rows a subclass without groups lists ("编号 begins with class, subclass,
// 00").
NodeQuery SubclassDrugsQuery(const TreeNode& subclass);

class fView : public QWidget {
    Q_OBJECT
public:
    static constexpr int ListLimit = 10001;
    static inline const QString DrugListTag = QStringLiteral("药品资料");
    static inline const QString DrugListTip = QStringLiteral("双击药品,在药品名录窗口中显示药品详细资料！");

    explicit fView(QWidget* parent = nullptr);
    ~fView() override;

    // The one view: made (inside the main window's work area when there is one) and shown, or
    // closed. Closing it by any way runs unloadHook (the menu clears its check mark).
    static fView* showView();
    static void closeView();
    static fView* loaded();
    static inline std::function<void()> unloadHook;

    void LoadNodes();
    // Lists rs (replacing the list's recordset) with every column shown.
    void doFill(std::unique_ptr<dao::Recordset> rs);
    // 0 the picture, 1 the list, 2 the tip "还没有资料。".
    void dohelp(int what);
    // Lays out with the tree x twips wide (at least 200).
    void SizeControls(int x);

    void tvTreeView_NodeClick(QTreeWidgetItem* node);
    void Lvw_DblClick();

    // The node with this key under the node parent (the root when parent is null).
    QTreeWidgetItem* node(const QString& key, QTreeWidgetItem* parent = nullptr) const;
    static QString keyOf(const QTreeWidgetItem* item);
    static QString tagOf(const QTreeWidgetItem* item);

    QTreeWidget* tvTreeView = nullptr;
    QTreeWidget* Lvw = nullptr;
    QLabel* lblTip = nullptr;
    QLabel* Img = nullptr;
    QSplitter* splitter = nullptr;
    QString treeTag; // the tree's Tag: DrugListTag while a drug list is shown

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const QString& key, const QString& text, int image,
                             const QString& tag = QString());
    // Adds the class, subclass or group nodes under item once (marked by its colour).
    void addCategoryNodes(QTreeWidgetItem* item, const QString& sql, const QVariantList& values, int keyLength,
                          const QString& keyPrefix, int image, const QString& tag);
    void listQuery(const NodeQuery& q);
    void becomeCurrentList();

    std::unique_ptr<dao::Recordset> m_rs;
    QWidget* m_frame = nullptr; // the MDI sub-window, or this
};

// The MenuCommandHooks::dataTreeView hook: shows (true) or closes (false) the view.
void ShowDataTreeView(bool show);

} // namespace qz::reports
