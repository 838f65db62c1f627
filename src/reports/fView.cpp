/*
 * Shows the database as a tree on the left and the rows behind the clicked node on the right.
 * LoadNodes builds the tree; a click packs the node's key, tag, text and ancestor keys into a
 * TreeNode, TreeNodeQuery turns that into SQL with bound values, and listQuery runs it and fills
 * Lvw through doFill. Drug category nodes get their children at the first click, and their keys
 * carry the code parts from which later queries are built. dohelp switches the right side between
 * picture, hint and list. One view exists at a time, held in s_view, and it registers its list as
 * the application's current list view.
 */
#include "reports/fView.h"

#include "data/errorreport.h"
#include "data/mainframe.h"
#include "data/rights.h"
#include "data/shareddata.h"
#include "widgets/listfill.h"
#include "widgets/windowlook.h"
#include "masterdata/fZLMingLu.h"
#include "platform/dao/recordset.h"
#include "platform/dao/sqltext.h"
#include "platform/runtime/dates.h"
#include "platform/ui/twips.h"
#include "shell/core/fmenu.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSplitter>
#include <QStackedLayout>
#include <QTreeWidget>

namespace qz::reports {

namespace {

// Item data roles: the key identifies a node among its siblings, the tag tells TreeNodeQuery which
// kind of node it is. Fixed nodes below the groups have an empty tag.
constexpr int KeyRole = Qt::UserRole;
constexpr int TagRole = Qt::UserRole + 1;
// The colour that marks a category node whose children were added (&HFF0001).
const QColor LoadedMark(1, 0, 255);

// The view deletes itself on closing; QPointer then turns null, which lets showView create a new
// one.
QPointer<fView> s_view;

// Table and column names cannot be bound as SQL parameters, so they are quoted before they go into
// the text.
QString q(const QString& name)
{
    return dao::quoteIdentifier(name);
}

// Must be applied last, after WHERE and ORDER BY. arg() works on the LIMIT piece alone, so a
// percent sign in a table name inside sql stays untouched.
QString limited(const QString& sql)
{
    return sql + QStringLiteral(" LIMIT %1").arg(fView::ListLimit);
}

// Codes that begin with prefix, as a range on the code index.
NodeQuery drugsWithPrefix(const QString& prefix)
{
    // The upper bound is the prefix followed by the highest Unicode code point. Prefix 1203
    // therefore takes in 1203 itself and 120301, but not 1204.
    return {limited(QStringLiteral("SELECT * FROM \"药品名录\" WHERE \"编号\" >= ? AND \"编号\" < ? ORDER BY \"编号\"")),
            {prefix, prefix + QString::fromUcs4(U"\U0010FFFF")}};
}

// 紧缺 and 超额: each drug's stock over all rooms against its limit. A drug without a batch
// has stock 0, so it is short when its lower limit is above 0.
NodeQuery limitQuery(const QString& limit, const QString& op)
{
    // Both comparisons are strict: batches of 4 and 3 against a lower limit of 10 give 7 and list
    // the drug, while a sum of exactly 10 does not. A NULL limit makes the comparison NULL, which
    // leaves the drug out. Only the op and column names chosen in TreeNodeQuery reach the text.
    return {limited(QStringLiteral("SELECT m.\"编号\", m.\"名称\", m.\"规格\", COALESCE(SUM(k.\"数量\"), 0) AS \"数量\", m.%1"
                                   " FROM \"药品名录\" AS m LEFT JOIN \"FCKC\" AS k ON k.\"编号\" = m.\"编号\""
                                   " GROUP BY m.\"编号\" HAVING COALESCE(SUM(k.\"数量\"), 0) %2 m.%1 ORDER BY m.\"编号\"")
                    .arg(q(limit), op)),
            {}};
}

} // namespace

// Maps a clicked node to its list query, or to nullopt when the node has no list, as with the root
// and the group nodes. The order of the tests matters: untagged fixed nodes come first, and the
// expired-drugs node is caught before the general rule for tag Q.
std::optional<NodeQuery> TreeNodeQuery(const TreeNode& node, const QDate& today)
{
    const QString& key = node.key;
    // Keys of untagged nodes whose list is simply a whole table. A fixed node added in LoadNodes
    // needs an entry here or a case of its own, else a click shows only the picture.
    static const QHash<QString, QString> wholeTables = {
        {QStringLiteral("SR"), QStringLiteral("Users")},      {QStringLiteral("YK"), QStringLiteral("库房资料")},
        {QStringLiteral("JL"), QStringLiteral("计量单位")},    {QStringLiteral("GH"), QStringLiteral("供货单位")},
        {QStringLiteral("RK"), QStringLiteral("入库药品")},    {QStringLiteral("TB"), QStringLiteral("调拨药品")},
        {QStringLiteral("QL"), QStringLiteral("请领药品")},    {QStringLiteral("SH"), QStringLiteral("损耗药品")},
        {QStringLiteral("ML"), QStringLiteral("Prod_Dept")}};
    if (node.tag.isEmpty()) {
        // The fixed nodes of the groups.
        if (key == QStringLiteral("FY"))
            return limitQuery(QStringLiteral("上限"), QStringLiteral(">"));
        if (key == QStringLiteral("JQ"))
            return limitQuery(QStringLiteral("下限"), QStringLiteral("<"));
        if (wholeTables.contains(key))
            return NodeQuery{limited(QStringLiteral("SELECT * FROM ") + q(wholeTables.value(key))), {}};
    }
    // This node carries tag Q like the views, but its query is built in here; the general case
    // would look for a view of that name. The bound is today at midnight and the test is strict,
    // so an expiry date of today is not listed yet, nor is a NULL one.
    if (key == QStringLiteral("过期药品") && node.tag == QStringLiteral("Q") && node.parentKey == QStringLiteral("查询报表"))
        return NodeQuery{limited(QStringLiteral("SELECT \"库房\", \"编号\", \"名称\", \"规格\", \"单位\", \"数量\", \"进价\", "
                                                "\"售价\", \"售价2\", \"零售价\", \"批号\", \"效期\", \"批准文号\", \"产地\", "
                                                "\"生产企业\", \"剂型\", \"包装规格\", \"进货日期\", \"备注\" FROM \"FCKC\""
                                                " WHERE \"效期\" < ? ORDER BY \"效期\", rowid")),
                         {QDateTime(today, QTime(0, 0))}};
    const QString& tag = node.tag;
    // The table or view name is read from the node's text, which LoadNodes sets equal to the key.
    if (tag == QStringLiteral("T") || tag == QStringLiteral("Q"))
        return NodeQuery{limited(QStringLiteral("SELECT * FROM ") + q(node.text)), {}};
    // Category keys are K plus code parts. With department 1, type 2 and small class 03 they are
    // K1, K12 and K1203, so mid(1), mid(2) and mid(3) cut out each level's own number.
    // addCategoryNodes and its callers build them and must keep these positions.
    if (tag == QStringLiteral("药品大类"))
        return NodeQuery{limited(QStringLiteral("SELECT * FROM \"Prod_Type\" WHERE \"Dept_No\" = ?")), {key.mid(1)}};
    if (tag == QStringLiteral("药品小类"))
        return NodeQuery{limited(QStringLiteral("SELECT * FROM \"Prod_Seek\" WHERE \"Dept_No\" = ? AND \"Prod_Type\" = ?")),
                         {node.parentKey.mid(1), key.mid(2)}};
    // Department, type and small class numbers joined give the start of the drug code: 1, 2 and 03
    // become 1203.
    if (tag == QStringLiteral("小类列表"))
        return drugsWithPrefix(node.grandparentKey.mid(1) + node.parentKey.mid(2) + key.mid(3));
    // Room nodes show the room's 编号 as text and hold its name as key; the text is what is compared
    // with 库房. Dividing by 10000.0 forces a fractional result, where an integer divisor could cut
    // the decimals off.
    if (tag == QStringLiteral("KC"))
        return NodeQuery{limited(QStringLiteral(
                             "SELECT \"库房\", \"编号\", \"名称\", \"规格\", \"单位\", \"产地\", \"进货日期\", \"批号\", "
                             "\"进价\", \"售价\", \"售价2\", \"零售价\", \"数量\", "
                             "qz_cur(\"进价\" * \"数量\") / 10000.0 AS \"进价合计\", "
                             "qz_cur(\"售价\" * \"数量\") / 10000.0 AS \"售价合计\", "
                             "\"生产企业\", \"批准文号\", \"备注\" FROM \"FCKC\" WHERE \"库房\" = ?")),
                         {node.text}};
    return std::nullopt;
}

// Drugs directly under a type that has no small classes, found by the small class number 00:
// department K1 and type K12 give the prefix 1200.
NodeQuery SubclassDrugsQuery(const TreeNode& subclass)
{
    return drugsWithPrefix(subclass.parentKey.mid(1) + subclass.key.mid(2) + QStringLiteral("00"));
}

// ---------------------------------------------------------------------------------------

fView::fView(QWidget* parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("资料视图"));
    // Deleting on close is what empties s_view and runs the destructor's clean-up.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter);

    tvTreeView = new QTreeWidget(splitter);
    tvTreeView->setObjectName(QStringLiteral("tvTreeView"));
    tvTreeView->setHeaderHidden(true);
    tvTreeView->setMinimumWidth(ui::TwipsToPixels(this, 200));

    auto* right = new QWidget(splitter);
    right->setMinimumWidth(ui::TwipsToPixels(this, 500));
    auto* stack = new QStackedLayout(right);
    // With StackAll the three pages share the same area instead of being shown one at a time, so
    // dohelp has to hide and raise them itself.
    stack->setStackingMode(QStackedLayout::StackAll);
    Lvw = new QTreeWidget(right);
    Lvw->setObjectName(QStringLiteral("Lvw"));
    Lvw->setRootIsDecorated(false);
    Lvw->setContextMenuPolicy(Qt::CustomContextMenu);
    lblTip = new QLabel(QStringLiteral("还没有资料。"), right);
    lblTip->setStyleSheet(QStringLiteral("color: #C0C000"));
    lblTip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Img = new QLabel(right);
    Img->setStyleSheet(QStringLiteral("background-color: #F4F8FC"));
    stack->addWidget(Img);
    stack->addWidget(lblTip);
    stack->addWidget(Lvw);
    splitter->addWidget(tvTreeView);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);

    connect(tvTreeView, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { tvTreeView_NodeClick(item); });
    connect(Lvw, &QTreeWidget::itemDoubleClicked, this, [this] { Lvw_DblClick(); });
    // The popup menu is shared through fmenu, so this list is made the current one before the menu
    // opens.
    connect(Lvw, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        becomeCurrentList();
        shell::fmenu& menus = shell::fmenu::instance();
        menus.mnuRrush->setEnabled(false); // the view refills by its own node clicks
        menus.MnuPopMenu->popup(Lvw->viewport()->mapToGlobal(pos));
    });
    connect(Lvw->header(), &QHeaderView::sectionClicked, this, [this](int logical) {
        becomeCurrentList();
        // The shared column number counts from 1, while Qt's logical index counts from 0: the
        // first column is stored as 1.
        shell::CurrentColumnHeader() = logical + 1;
        shell::fmenu::instance().mnuColValue->popup(QCursor::pos());
    });

    // LoadNodes selects the root in code, which emits no itemClicked, so no query runs and the
    // view opens with the picture.
    LoadNodes();
    dohelp(0);
    resize(ui::TwipsToPixels(this, 2000) * 4, ui::TwipsToPixels(this, 2000) * 3);
    SizeControls(2100);
}

// Clears the shared pointer only while it still points here, since another window's list may have
// taken over. Lvw is still alive at this point: child widgets are deleted later, by the QWidget
// destructor.
fView::~fView()
{
    if (widgets::CurrentListView() == Lvw)
        widgets::CurrentListView() = nullptr;
}

// A null item gives an empty key, which lets callers ask for the parent of a top-level node.
QString fView::keyOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, KeyRole).toString() : QString();
}

QString fView::tagOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, TagRole).toString() : QString();
}

// Without a parent it searches the root and then the root's direct children, not the deeper
// levels; with one, only that item's direct children. Returns null when nothing matches.
QTreeWidgetItem* fView::node(const QString& key, QTreeWidgetItem* parent) const
{
    if (!parent) {
        QTreeWidgetItem* root = tvTreeView->topLevelItem(0);
        return root && keyOf(root) == key ? root : (root ? node(key, root) : nullptr);
    }
    for (int i = 0; i < parent->childCount(); ++i)
        if (keyOf(parent->child(i)) == key)
            return parent->child(i);
    return nullptr;
}

QTreeWidgetItem* fView::addNode(QTreeWidgetItem* parent, const QString& key, const QString& text, int image,
                                const QString& tag)
{
    // Keys are looked up among siblings only, so a room, table or view named like a fixed
    // node of another group still gets its node.
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvTreeView);
    item->setText(0, text);
    item->setData(0, KeyRole, key);
    item->setData(0, TagRole, tag);
    // The image number is only stored with the item; no icon is set here.
    item->setData(0, Qt::UserRole + 2, image);
    return item;
}

void fView::LoadNodes()
{
    tvTreeView->clear();
    // The root's tag matches no case in TreeNodeQuery, so clicking it brings back the picture.
    QTreeWidgetItem* root = addNode(nullptr, QStringLiteral("瑞远医药进销存及GSP达标软件"), QStringLiteral("药品管理系统"),
                                    1, QStringLiteral("vozaraze"));
    try {
        dao::Database& db = data::SharedDatabase();
        QList<QPair<QString, QString>> rooms;
        db.forEachRow(QStringLiteral("SELECT \"编号\", \"名称\" FROM \"库房资料\" ORDER BY rowid"), {},
                      [&](const QVariantList& row) {
                          rooms.append({row.at(0).toString(), row.at(1).toString()});
                          return true;
                      });
        // Without a store room the tree stays at the bare root and none of the groups are offered.
        if (rooms.isEmpty()) {
            tvTreeView->setCurrentItem(root);
            return;
        }
        QTreeWidgetItem* master = addNode(root, QStringLiteral("基本资料"), QStringLiteral("基本资料"), 2);
        addNode(master, QStringLiteral("SR"), QStringLiteral("人事资料"), 5);
        addNode(master, QStringLiteral("YK"), QStringLiteral("库房资料"), 5);
        addNode(master, QStringLiteral("JL"), QStringLiteral("计量单位"), 5);
        addNode(master, QStringLiteral("ML"), QStringLiteral("分类药品名录"), 5);
        addNode(master, QStringLiteral("GH"), QStringLiteral("供应商资料"), 5);
        QTreeWidgetItem* stock = addNode(root, QStringLiteral("YF"), QStringLiteral("FCKC"), 3);
        // The name becomes the key and the number the visible text; TreeNodeQuery filters the
        // stock by that text.
        for (const auto& r : rooms)
            addNode(stock, r.second, r.first, 5, QStringLiteral("KC"));
        QTreeWidgetItem* reports = addNode(root, QStringLiteral("药库报表"), QStringLiteral("药品报表"), 4);
        addNode(reports, QStringLiteral("JQ"), QStringLiteral("紧缺药品"), 5);
        addNode(reports, QStringLiteral("FY"), QStringLiteral("超额药品"), 5);
        addNode(reports, QStringLiteral("RK"), QStringLiteral("入库药品"), 5);
        addNode(reports, QStringLiteral("TB"), QStringLiteral("调拨药品"), 5);
        addNode(reports, QStringLiteral("QL"), QStringLiteral("请领药品"), 5);
        addNode(reports, QStringLiteral("SH"), QStringLiteral("损耗药品"), 5);
        QTreeWidgetItem* tables = addNode(root, QStringLiteral("所有表"), QStringLiteral("基本数据"), 6);
        QTreeWidgetItem* queries = nullptr;
        // View names are collected during the pass over sqlite_master, because their group node is
        // created only after the tables group is complete.
        QStringList views;
        db.forEachRow(QStringLiteral("SELECT \"type\", \"name\" FROM \"sqlite_master\" WHERE \"type\" IN ('table', 'view')"
                                     " ORDER BY rowid"),
                      {}, [&](const QVariantList& row) {
                          const QString name = row.at(1).toString();
                          if (row.at(0).toString() == QStringLiteral("view")) {
                              views << name;
                          } else {
                              // Tables whose name starts with a Latin letter, in either case, are
                              // left out: FCKC, Users and SQLite's own sqlite_ tables do not
                              // appear, 药品名录 does. Views are not filtered this way.
                              const QChar first = name.isEmpty() ? QChar() : name.at(0).toUpper();
                              if (!(first >= QLatin1Char('A') && first <= QLatin1Char('Z')))
                                  addNode(tables, name, name, 5, QStringLiteral("T"));
                          }
                          return true;
                      });
        queries = addNode(root, QStringLiteral("查询报表"), QStringLiteral("查询报表"), 7);
        for (const QString& v : views)
            addNode(queries, v, v, 5, QStringLiteral("Q"));
        addNode(queries, QStringLiteral("过期药品"), QStringLiteral("过期药品"), 5, QStringLiteral("Q"));
        root->setExpanded(true);
    } catch (...) {
        // The tree keeps the nodes made so far; the error is told once.
        data::ShowError(0);
    }
    tvTreeView->setCurrentItem(root);
}

// Picks the page on the right: 0 the picture, 1 the list, 2 the hint that there are no data. Any
// other number would hide all three.
void fView::dohelp(int what)
{
    Lvw->setVisible(what == 1);
    lblTip->setVisible(what == 2);
    Img->setVisible(what == 0);
    if (what == 1)
        Lvw->raise();
    else if (what == 2)
        lblTip->raise();
    else
        Img->raise();
}

// Takes over the recordset and keeps it in m_rs after filling, because changeEvent later reads its
// name. An empty result shows the hint instead of an empty list.
void fView::doFill(std::unique_ptr<dao::Recordset> rs)
{
    m_rs = std::move(rs);
    QList<bool>& hidden = widgets::HiddenColumns();
    // One flag per field of the new result, all visible, so that columns hidden for the previous
    // query do not carry over to this one.
    hidden = QList<bool>(m_rs->fieldCount(), false);
    const bool rows = widgets::FillListView(*m_rs, Lvw);
    dohelp(rows && Lvw->topLevelItemCount() > 0 ? 1 : 2);
}

// x is the tree's width in twips, raised to at least 200. The list gets what is left but never
// less than 1 pixel: of 800 pixels, a tree of 140 leaves 660.
void fView::SizeControls(int x)
{
    x = std::max(x, 200);
    const int treeWidth = ui::TwipsToPixels(this, x);
    const int total = splitter->width() > 0 ? splitter->width() : width();
    splitter->setSizes({treeWidth, std::max(total - treeWidth, 1)});
}

// Handles its own errors, so callers carry on after a failure. They can tell a failed query from
// an empty one by m_rs, which is null only after the failure.
void fView::listQuery(const NodeQuery& nq)
{
    try {
        doFill(data::SharedDatabase().openRecordset(nq.sql, dao::RecordsetType::Snapshot, nq.values));
    } catch (...) {
        // The old rows must not stand under the new title.
        m_rs.reset();
        Lvw->clear();
        Lvw->setColumnCount(0);
        dohelp(2);
        data::ShowError(0);
    }
}

// Adds the children of a category node once. The node's text colour serves as the flag, so code
// that recolours a node would make it load again or not at all.
void fView::addCategoryNodes(QTreeWidgetItem* item, const QString& sql, const QVariantList& values, int keyLength,
                             const QString& keyPrefix, int image, const QString& tag)
{
    if (item->foreground(0).color() == LoadedMark)
        return;
    QTreeWidgetItem* last = nullptr;
    data::SharedDatabase().forEachRow(sql, values, [&](const QVariantList& row) {
        // Padding goes on the left and a length of 0 means none. For prefix K12, number 03 and
        // length 5 the key is K1203, already full length.
        const QString key = (keyPrefix + row.at(0).toString()).rightJustified(keyLength, QLatin1Char('0'));
        last = addNode(item, key, row.at(1).toString(), image, tag);
        return true;
    });
    // Scrolling to the new child also expands its parents, which is what opens the clicked node.
    if (last)
        tvTreeView->scrollToItem(last);
    // Set even when no rows came back, so a category without children is not asked again until
    // LoadNodes rebuilds the tree.
    item->setForeground(0, LoadedMark);
}

// Without the right 资料查看 a click changes nothing. Otherwise the node's query is chosen, category
// children are added where needed, and the list is filled last.
void fView::tvTreeView_NodeClick(QTreeWidgetItem* item)
{
    if (!item || !data::HasRight(QStringLiteral("资料查看")))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A local guard, so the wait cursor is taken back on the early return as well as at the end.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    Lvw->setProperty("Tag", item->text(0));
    Lvw->setToolTip(QString());
    // Cleared before anything else can return, so a double click does nothing unless this click
    // ends in a drug list.
    treeTag.clear();

    TreeNode n{keyOf(item), tagOf(item), item->text(0), keyOf(item->parent()),
               item->parent() ? keyOf(item->parent()->parent()) : QString()};
    const auto nq = TreeNodeQuery(n, rt::Today());
    if (!nq) {
        dohelp(0);
        return;
    }
    try {
        // Each level hands down a prefix of fixed length: K for departments, the first 2
        // characters of the key for types, the first 3 for small classes. That keeps every level's
        // own number at the position where TreeNodeQuery cuts it out.
        if (n.key == QStringLiteral("ML") && n.parentKey == QStringLiteral("基本资料"))
            addCategoryNodes(item, QStringLiteral("SELECT \"编号\", \"名称\" FROM \"Prod_Dept\" ORDER BY rowid"), {}, 0,
                             QStringLiteral("K"), 4, QStringLiteral("药品大类"));
        else if (n.tag == QStringLiteral("药品大类"))
            addCategoryNodes(item,
                             QStringLiteral("SELECT \"编号\", \"名称\" FROM \"Prod_Type\" WHERE \"Dept_No\" = ? ORDER BY rowid"),
                             {n.key.mid(1)}, 3, n.key.left(2), 4, QStringLiteral("药品小类"));
        else if (n.tag == QStringLiteral("药品小类"))
            addCategoryNodes(item,
                             QStringLiteral("SELECT \"编号\", \"名称\" FROM \"Prod_Seek\" WHERE \"Dept_No\" = ?"
                                            " AND \"Prod_Type\" = ? ORDER BY rowid"),
                             {n.parentKey.mid(1), n.key.mid(2)}, 5, n.key.left(3), 5, QStringLiteral("小类列表"));
    } catch (...) {
        // The list below still shows the category rows; the missing nodes are told.
        data::ShowError(0);
    }
    bool drugList = n.tag == QStringLiteral("小类列表");
    listQuery(*nq);
    // A type without small classes would show an empty list, so its drugs are listed directly. The
    // check of m_rs keeps a failed query from being taken for an empty one.
    if (n.tag == QStringLiteral("药品小类") && m_rs && Lvw->topLevelItemCount() == 0) {
        listQuery(SubclassDrugsQuery(n));
        drugList = true;
    }
    if (drugList) {
        treeTag = DrugListTag;
        Lvw->setToolTip(DrugListTip);
    }
}

// Works only on drug lists, which treeTag marks. The text of the row's first column is what the
// catalogue window is asked to find, and that window comes to the front only if the search
// succeeds.
void fView::Lvw_DblClick()
{
    if (treeTag.isEmpty())
        return;
    QTreeWidgetItem* row = Lvw->currentItem();
    if (!row)
        return;
    try {
        masterdata::fZLMingLu* catalogue = masterdata::fZLMingLu::instance();
        if (catalogue->FindBanHao(row->text(0))) {
            catalogue->show();
            catalogue->raise();
            catalogue->activateWindow();
        }
    } catch (...) {
        data::ShowError(0);
    }
}

void fView::becomeCurrentList()
{
    widgets::CurrentListView() = Lvw;
}

// Covers activation of the whole window; switching between subwindows of the MDI area is handled
// by the connection in showView. The list's Tag then changes from the node text to the recordset's
// name.
void fView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        becomeCurrentList();
        if (m_rs)
            Lvw->setProperty("Tag", m_rs->name());
    }
    QWidget::changeEvent(event);
}

// The base class decides first; the hook runs only if the close was accepted and a hook has been
// set.
void fView::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted() && unloadHook)
        unloadHook();
}

fView* fView::loaded()
{
    return s_view;
}

// Reuses the open view or creates one. It becomes a subwindow when the main window has an MDI
// area, and a window of its own otherwise.
fView* fView::showView()
{
    if (!s_view) {
        QMdiArea* area = nullptr;
        if (QWidget* main = data::fMain())
            area = main->findChild<QMdiArea*>();
        auto* view = new fView;
        s_view = view;
        if (area) {
            QMdiSubWindow* sub = area->addSubWindow(view);
            // The frame owns the view, so deleting the frame on close deletes the view with it and
            // no empty frame stays behind.
            sub->setAttribute(Qt::WA_DeleteOnClose);
            sub->setWindowTitle(view->windowTitle());
            view->m_frame = sub;
            // The view is the connection's context object, so Qt drops the connection when the
            // view is destroyed and the captured pointer is not used afterwards.
            connect(area, &QMdiArea::subWindowActivated, view, [view](QMdiSubWindow* w) {
                if (w && w == view->m_frame)
                    view->becomeCurrentList();
            });
        }
    }
    // Inside the MDI area the frame has to be shown and raised, not the view within it.
    QWidget* frame = s_view->m_frame ? s_view->m_frame : s_view.data();
    frame->show();
    frame->raise();
    s_view->tvTreeView->setFocus();
    return s_view;
}

void fView::closeView()
{
    // Closing the frame also closes the view inside it, so closeEvent and its hook still run.
    if (s_view)
        (s_view->m_frame ? s_view->m_frame : s_view.data())->close();
}

void ShowDataTreeView(bool show)
{
    if (show)
        fView::showView();
    else
        fView::closeView();
}

} // namespace qz::reports
