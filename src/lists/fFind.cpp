/*
 * Lets the user build a structured query over one table: conditions of field, comparison and value
 * joined by 与/或, plus up to two sort fields. The caller starts it with showFor, whose table name
 * set as the text of CboView makes cboViewChange read the fields into m_fields. A field picked in
 * the list and a checked value become an entry of m_conditions with two rows in LvwFind;
 * currentQuery gathers these and the sort, and runQuery opens the rows. The result stays in
 * strSql, sSQL, rLocal and m_source, where an empty strSql means nothing was run. bPending is set
 * while conditions were added but not yet run, and decides whether closing or changing the table
 * asks first.
 */
#include "lists/fFind.h"

#include "alerts/cMsg.h"
#include "data/errorreport.h"
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "lists/placedcontrols.h"
#include "widgets/inputhelpers.h"
#include "platform/dao/database.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/twips.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeWidget>

#include <exception>
#include <optional>

namespace qz::lists {

// Positions are given in twips and turned into pixels by one factor, so every control must go
// through `at` to keep the layout together. The signals are connected before the table names are
// filled in, which is why the end of the constructor has to put the text back to empty.
fFind::fFind(QWidget* owner)
    : QDialog(owner ? owner : data::fMain(),
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                  | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("fFind"));
    setWindowTitle(QStringLiteral("查询设计器"));
    setModal(true);
    const double tpp = ui::TwipsPerPixel(this);
    const auto at = [tpp](int l, int t, int w, int h) { return ui::TwipsRect(l, t, w, h, tpp); };
    setFixedSize(ui::TwipsSize(8730, 3450, tpp));

    // Left: the table and its fields.
    Label4 = PlacedControl<QLabel>(this, "Label4", QStringLiteral("查询资料："), QString(), at(60, 60, 2280, 240));
    CboView = new QComboBox(this);
    CboView->setObjectName(QStringLiteral("CboView"));
    // Must be editable: setCurrentText on a fixed list can only pick an existing entry, while a
    // caller may name a table that was not offered.
    CboView->setEditable(true);
    CboView->setToolTip(QStringLiteral("第一步：选择要查看的业务类别"));
    CboView->setGeometry(at(60, 300, 2280, 315));
    // Disabled, so the table comes from the caller's text and not from the user.
    CboView->setEnabled(false);
    Label1 = PlacedControl<QLabel>(this, "Label1", QStringLiteral("条件项目:"), QString(), at(60, 690, 2280, 240));
    ListFindItem = new QListWidget(this);
    ListFindItem->setObjectName(QStringLiteral("ListFindItem"));
    ListFindItem->setToolTip(QStringLiteral("第二步：选择条件项目，与条件值比较"));
    ListFindItem->setGeometry(at(60, 930, 2280, 2460));

    // Middle: the condition list, the comparison, the value, the connector.
    Label3 = PlacedControl<QLabel>(this, "Label3", QStringLiteral("按如下条件查询:"), QString(), at(2460, 60, 3240, 240));
    LvwFind = new QTreeWidget(this);
    LvwFind->setObjectName(QStringLiteral("LvwFind"));
    LvwFind->setToolTip(QStringLiteral("查询条件列表"));
    LvwFind->setGeometry(at(2460, 300, 3240, 1440));
    LvwFind->setRootIsDecorated(false);
    LvwFind->setColumnCount(2);
    LvwFind->setHeaderLabels({QStringLiteral("条 件"), QStringLiteral("条件值")});
    LvwFind->setColumnWidth(0, ui::TwipsToPixels(1100, tpp));
    LvwFind->setSelectionMode(QAbstractItemView::SingleSelection);

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(at(2460, 1770, 3240, 690));
    OptDongYu = PlacedControl<QRadioButton>(Frame1, "OptDongYu", QStringLiteral("= "), QStringLiteral("条件项目与条件值要相等"),
                                            at(90, 60, 1000, 270));
    OptDaYu = PlacedControl<QRadioButton>(Frame1, "OptDaYu", QStringLiteral(">"), QStringLiteral("条件项目要大于条件值值"),
                                          at(1130, 60, 1000, 270));
    OptXiaoYu = PlacedControl<QRadioButton>(Frame1, "OptXiaoYu", QStringLiteral("<"), QStringLiteral("条件项目要小于条件值"),
                                            at(2170, 60, 1000, 270));
    OptLeft = PlacedControl<QRadioButton>(Frame1, "OptLeft", QStringLiteral("左含"), QStringLiteral("条件项目最左边的值类似条件值"),
                                          at(90, 360, 1000, 270));
    OptCenter = PlacedControl<QRadioButton>(Frame1, "OptCenter", QStringLiteral("包含"), QStringLiteral("条件项目中间的值类似条件值"),
                                            at(1130, 360, 1000, 270));
    OptRight = PlacedControl<QRadioButton>(Frame1, "OptRight", QStringLiteral("右含"), QStringLiteral("条件项目中最右边的值类似条件值"),
                                           at(2170, 360, 1000, 270));
    m_operators = new QButtonGroup(this);
    m_operators->setExclusive(true);
    for (QRadioButton* o : {OptDongYu, OptDaYu, OptXiaoYu, OptLeft, OptCenter, OptRight})
        m_operators->addButton(o);
    OptDongYu->setChecked(true);

    Label2 = PlacedControl<QLabel>(this, "Label2", QStringLiteral("条件值:"), QString(), at(2460, 2550, 720, 240));
    TxtTiaoJianZhi = new QLineEdit(this);
    TxtTiaoJianZhi->setObjectName(QStringLiteral("TxtTiaoJianZhi"));
    TxtTiaoJianZhi->setToolTip(QStringLiteral("条件值"));
    TxtTiaoJianZhi->setGeometry(at(3180, 2505, 2520, 315));
    // The filter sees the box lose the focus, which is when a typed value is checked.
    TxtTiaoJianZhi->installEventFilter(this);

    Frame3 = new QGroupBox(this);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    Frame3->setGeometry(at(2460, 2880, 1740, 480));
    OptAnd = PlacedControl<QRadioButton>(Frame3, "OptAnd", QStringLiteral("与"), QStringLiteral("条件都要符合"),
                                         at(90, 120, 720, 270));
    OptOR = PlacedControl<QRadioButton>(Frame3, "OptOR", QStringLiteral("或"), QStringLiteral("符合其中之一的条件"),
                                        at(900, 120, 720, 270));
    OptAnd->setChecked(true);
    // The connector has meaning only once there is a condition to join to the next;
    // cmdFindAddClick shows the frame with the first one.
    Frame3->hide();
    CmdFindAdd = PlacedButton(this, "CmdFindAdd", QStringLiteral("增加条件 &A"), QStringLiteral("增加查询条件"),
                              at(4320, 2955, 1380, 375));
    CmdFindAdd->setEnabled(false);

    // Right: the sort, then the commands.
    Frame4 = new QGroupBox(QStringLiteral("排序(&S)"), this);
    Frame4->setObjectName(QStringLiteral("Frame4"));
    Frame4->setGeometry(at(5820, 0, 2850, 1350));
    TxtSortedOne = new QLineEdit(Frame4);
    TxtSortedOne->setObjectName(QStringLiteral("TxtSortedOne"));
    TxtSortedOne->setReadOnly(true);
    TxtSortedOne->setGeometry(at(120, 330, 1500, 315));
    TxtSortedTwo = new QLineEdit(Frame4);
    TxtSortedTwo->setObjectName(QStringLiteral("TxtSortedTwo"));
    TxtSortedTwo->setReadOnly(true);
    TxtSortedTwo->setGeometry(at(120, 840, 1500, 315));
    for (int i = 0; i < 2; ++i) {
        auto* c = new QComboBox(Frame4);
        c->setObjectName(QStringLiteral("CboSorted%1").arg(i));
        c->addItems({QStringLiteral("升序"), QStringLiteral("降序"), QStringLiteral("无排序")});
        // No direction is chosen at first. Since the boxes are connected further down, sOrderOne
        // and sOrderTwo are written only when a later choice changes the text.
        c->setCurrentIndex(-1);
        c->setGeometry(at(1680, i == 0 ? 330 : 840, 1050, 315));
        CboSorted[size_t(i)] = c;
    }
    CmdSorted = PlacedButton(this, "CmdSorted", QStringLiteral("增加排序 &X"), QStringLiteral("增加排序，以让查询结果按升序或降序排列"),
                             at(5820, 1440, 1380, 375));
    CmdSorted->setEnabled(false);
    CmdSql = PlacedButton(this, "CmdSql", QStringLiteral("&SQL"), QStringLiteral("直接SQL结构化查询语言"),
                          at(7290, 1440, 1380, 375));
    CmdSql->setEnabled(false);
    CmdFind = PlacedButton(this, "CmdFind", QStringLiteral("确定 &O"), QStringLiteral("据设定条件执行查询"),
                           at(5820, 1935, 1380, 375));
    CmdFind->setDefault(true);
    CmdFind->setEnabled(false);
    CmdCanCel = PlacedButton(this, "CmdCanCel", QStringLiteral("取消 &C"), QStringLiteral("取消查询"),
                             at(7290, 1935, 1380, 375));
    CmdChongZhi = PlacedButton(this, "CmdChongZhi", QStringLiteral("重置 &R"), QStringLiteral("重新设定查询条件"),
                               at(5820, 2430, 1380, 375));
    CmdHelp = PlacedButton(this, "CmdHelp", QStringLiteral("帮助 &H"), QStringLiteral("查询帮助"), at(7290, 2430, 1380, 375));

    connect(CboView, &QComboBox::editTextChanged, this, [this] { cboViewChange(); });
    // Both signals are needed: currentRowChanged covers the keyboard, itemClicked a click on the
    // row that is already current, which is how the sort button comes back after it was used for
    // that field. A click on a new row runs the handler twice, with the same outcome.
    connect(ListFindItem, &QListWidget::currentRowChanged, this, [this] { listFindItemClick(); });
    connect(ListFindItem, &QListWidget::itemClicked, this, [this] { listFindItemClick(); });
    connect(TxtTiaoJianZhi, &QLineEdit::textChanged, this, [this] { txtChange(); });
    connect(CmdFindAdd, &QPushButton::clicked, this, [this] { cmdFindAddClick(); });
    connect(OptAnd, &QRadioButton::clicked, this, [this] { connectorClick(Connector::And); });
    connect(OptOR, &QRadioButton::clicked, this, [this] { connectorClick(Connector::Or); });
    connect(CmdSorted, &QPushButton::clicked, this, [this] { cmdSortedClick(); });
    connect(TxtSortedOne, &QLineEdit::textChanged, this, [this] { txtSortedOneChange(); });
    connect(CboSorted[0], &QComboBox::currentTextChanged, this, [this](const QString& t) { sOrderOne = t; });
    connect(CboSorted[1], &QComboBox::currentTextChanged, this, [this](const QString& t) { sOrderTwo = t; });
    connect(CmdChongZhi, &QPushButton::clicked, this, [this] { cmdChongZhiClick(); });
    connect(CmdCanCel, &QPushButton::clicked, this, [this] { cmdCanCelClick(); });
    connect(CmdFind, &QPushButton::clicked, this, [this] { cmdFindClick(); });
    // 帮助 has nothing to show: the help file's pages are not part of this program.

    // Load: the tables with names not in Latin letters are offered; any other table can still be
    // set as the text by a caller. Without an open data file the list stays empty.
    if (data::Shared().isOpen()) {
        try {
            for (const QString& t : data::SharedDatabase().tableNames())
                if (!widgets::IsLetter(t))
                    CboView->addItem(t);
        } catch (const std::exception&) {
            // The list is an offer only: the caller sets the table it filters as the text.
        }
    }
    // Adding items made the first one the text; the caller's text decides the table.
    CboView->blockSignals(true);
    // With the text empty, any table name passed to showFor is a change and loads its fields, even
    // the name of the first table offered. The signals are blocked so that emptying the text does
    // not itself count as a choice of table.
    CboView->setCurrentIndex(-1);
    CboView->setEditText(QString());
    CboView->blockSignals(false);
    // Counted up here and down in the destructor, so the count covers the life of the object, not
    // the time it is on screen.
    ++data::session().OpenWindowCount;
}

fFind::~fFind()
{
    --data::session().OpenWindowCount;
}

// Blocks until the dialog closes and returns true only if a query was opened. When the table is
// the one already in the box, no change is signalled, so fields and conditions from the earlier
// showing remain; another table clears them, after a question if they are pending.
bool fFind::showFor(const QString& table)
{
    // A showing returns only what it ran itself.
    strSql.clear();
    sSQL.clear();
    rLocal.reset();
    m_source = {};
    CboView->setCurrentText(table);
    exec();
    return !strSql.isEmpty();
}

// Appends in order and does not clear first. Row i of the list has to be entry i of m_fields,
// because listFindItemClick uses the row number as the index; sorting or filtering the list would
// break that.
void fFind::ListFill(const QList<dao::FieldInfo>& fields)
{
    for (const dao::FieldInfo& f : fields)
        ListFindItem->addItem(f.name);
}

void fFind::ListFill(dao::Recordset& r)
{
    for (int i = 0; i < r.fieldCount(); ++i)
        ListFindItem->addItem(r.field(i).name());
}

// Null when no field is picked or the index lies outside m_fields. The pointer goes into m_fields
// and is dead once cboViewChange reloads it, so keep a copy of the field for anything longer.
const dao::FieldInfo* fFind::selectedField() const
{
    if (m_selectedField < 0 || m_selectedField >= m_fields.size())
        return nullptr;
    return &m_fields.at(m_selectedField);
}

// Starts over for the table now named in the box: conditions, sort and value are dropped and the
// fields read again. It runs on each change of the text, so it has to cope with names that match
// no table.
void fFind::cboViewChange()
{
    // Putting the old name back below changes the text again and would re-enter here; the guard
    // swallows that call.
    if (m_inViewChange)
        return;
    m_inViewChange = true;
    const auto done = qScopeGuard([this] { m_inViewChange = false; });

    if (bPending && LvwFind->topLevelItemCount() > 0
        && ui::MsgBox(QStringLiteral("放弃查询吗?"), ui::YesNo | ui::Question, QStringLiteral("询问"), this)
            == ui::Answer::No) {
        // The answer No keeps the query: only the text is put back, while conditions and fields
        // were not touched yet.
        CboView->setEditText(sPrevView);
        return;
    }
    bPending = false;
    Frame3->hide();
    TxtSortedOne->clear();
    TxtSortedTwo->clear();
    sSortOne.clear();
    sSortTwo.clear();
    CmdSorted->setEnabled(false);
    CmdFindAdd->setEnabled(false);
    CmdFind->setEnabled(false);
    iItems = 0;
    m_conditions.clear();
    LvwFind->clear();
    TxtTiaoJianZhi->clear();
    // The selection is dropped before the rows and the fields, so a handler called by the clearing
    // finds no field instead of an outdated index.
    m_selectedField = -1;
    ListFindItem->clear();
    m_fields.clear();

    // Remembered for two uses: the name to go back to when the next change is declined, and the
    // table currentQuery puts in the statement.
    sPrevView = CboView->currentText();
    try {
        // If this throws, m_fields stays empty as cleared above, and without a field no condition
        // can be added.
        m_fields = data::SharedDatabase().columns(sPrevView);
    } catch (const std::exception&) {
        // A name that is no table (yet: the text changes as it is typed) lists no fields.
    }
    ListFill(m_fields);
}

void fFind::listFindItemClick()
{
    // A value belongs to the field it was typed for. Clearing it also runs txtChange, which
    // disables the add button and forgets the last check.
    TxtTiaoJianZhi->clear();
    const int row = ListFindItem->currentRow();
    if (row < 0 || !ListFindItem->currentItem()) {
        m_selectedField = -1;
        return;
    }
    m_selectedField = row;
    const dao::FieldInfo* f = selectedField();
    if (!f)
        return;
    const std::pair<QRadioButton*, QueryOperator> ops[] = {
        {OptDongYu, QueryOperator::Equal},   {OptDaYu, QueryOperator::Greater},
        {OptXiaoYu, QueryOperator::Less},    {OptLeft, QueryOperator::LeftLike},
        {OptCenter, QueryOperator::Contains}, {OptRight, QueryOperator::RightLike}};
    // Only enabling changes here, not the choice: an option checked for the previous field can
    // stay checked while disabled. cmdFindAddClick therefore tests both.
    for (const auto& [option, op] : ops)
        option->setEnabled(IsOperatorOffered(f->type, op));
    CmdSorted->setEnabled(IsSortable(f->type));
}

void fFind::txtChange()
{
    // Any edit makes the earlier check worthless, so the next attempt to add checks again.
    m_checked = false;
    CmdFindAdd->setEnabled(!TxtTiaoJianZhi->text().isEmpty() && selectedField() != nullptr);
}

// Checks the value against the type of the picked field. False means one thing only: the value was
// refused and the user chose to correct it. True does not promise a usable value, since choosing
// Cancel empties the box and returns true, so callers must look at the text again.
bool fFind::txtValidate()
{
    // The message box below runs its own event loop; a check started meanwhile returns at once
    // instead of asking a second time.
    if (m_inValidate)
        return true;
    m_inValidate = true;
    const auto done = qScopeGuard([this] { m_inValidate = false; });

    const QString value = TxtTiaoJianZhi->text();
    const dao::FieldInfo* f = selectedField();
    if (value.isEmpty() || !f) {
        CmdFindAdd->setEnabled(false);
        return true;
    }
    const ValueCheck check = CheckConditionValue(f->name, f->type, value);
    // The outcome is kept with the text it was for, so that leaving the box by pressing the add
    // button asks once and not twice.
    m_checkedText = value;
    m_checked = true;
    m_checkedOk = true;
    switch (check.result) {
    case ValueCheck::Empty:
    case ValueCheck::Accepted:
        CmdFindAdd->setEnabled(true);
        return true;
    // An overflow is announced but not refused: the text stays and m_checkedOk remains true, so it
    // can still be added.
    case ValueCheck::Overflow:
        alerts::DisplayAlert(this, check.message, 3000, alerts::AlertSoundStop);
        return true;
    case ValueCheck::Refused:
        break;
    }
    // OK goes back to the value, selected for retyping; Cancel throws it away.
    if (ui::MsgBox(check.message, ui::OkCancel | ui::Exclamation, QStringLiteral("错误"), this) == ui::Answer::Ok) {
        m_checkedOk = false;
        TxtTiaoJianZhi->setFocus();
        TxtTiaoJianZhi->selectAll();
        return false;
    }
    TxtTiaoJianZhi->clear();
    return true;
}

bool fFind::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TxtTiaoJianZhi && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Only a move to another control of this dialog checks the value: a box or another
        // program taking the focus does not.
        if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
            || reason == Qt::ShortcutFocusReason) {
            if (!txtValidate()) {
                // The focus is still on its way to the other control here, so setting it back at
                // once would be undone; the zero timer does it after the move has finished.
                QTimer::singleShot(0, this, [this] {
                    TxtTiaoJianZhi->setFocus();
                    TxtTiaoJianZhi->selectAll();
                });
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Turns the picked field, the checked comparison and the value into one condition, and shows it as
// two rows: the condition and, below it, its connector. Leaving early changes neither the rows nor
// m_conditions.
void fFind::cmdFindAddClick()
{
    try {
        const dao::FieldInfo* f = selectedField();
        if (!f || TxtTiaoJianZhi->text().isEmpty())
            return;
        // The press that took the focus from the value box checked it already; a value refused
        // there (and kept to be corrected) is not added.
        if (!m_checked || m_checkedText != TxtTiaoJianZhi->text()) {
            if (!txtValidate())
                return;
        } else if (!m_checkedOk) {
            return;
        }
        const dao::FieldInfo field = *f; // the check may have cleared the box, not the field
        // Empty when the user cancelled the correction inside the check.
        if (TxtTiaoJianZhi->text().isEmpty())
            return;

        const std::pair<QRadioButton*, QueryOperator> order[] = {
            {OptCenter, QueryOperator::Contains}, {OptDaYu, QueryOperator::Greater},
            {OptDongYu, QueryOperator::Equal},    {OptLeft, QueryOperator::LeftLike},
            {OptRight, QueryOperator::RightLike}, {OptXiaoYu, QueryOperator::Less}};
        std::optional<QueryOperator> op;
        for (const auto& [option, which] : order) {
            // The options exclude each other, so at most one matches. A checked option that the
            // field's type does not offer counts as no choice and leads to the alert below.
            if (option->isChecked() && option->isEnabled()) {
                op = which;
                break;
            }
        }
        if (!op) {
            alerts::DisplayAlert(this, QStringLiteral("必须指定比较符。"), 3000, alerts::AlertSoundWarning);
            return;
        }

        QueryCondition c;
        c.field = field.name;
        c.type = field.type;
        c.op = *op;
        c.value = TxtTiaoJianZhi->text();
        // The connector is stored with the condition above it and joins that one to the next, so
        // the last condition carries one with nothing after it yet.
        c.connector = OptAnd->isChecked() ? Connector::And : Connector::Or;

        // iItems counts the rows of LvwFind, two for each condition. First condition: 0 becomes 1,
        // its row goes in at 0, the connector at 1, and iItems ends at 2. The second goes in at 2
        // and 3, ending at 4. connectorClick relies on iItems - 1 being the last connector.
        ++iItems;
        auto* row = new QTreeWidgetItem({ListFindItem->currentItem()->text(), ConditionText(c)});
        LvwFind->insertTopLevelItem(iItems - 1, row);
        LvwFind->addTopLevelItem(new QTreeWidgetItem({ConnectorText(c.connector), QString()}));
        ++iItems;
        m_conditions.append(c);

        Frame3->show();
        TxtTiaoJianZhi->clear();
        CmdSql->setEnabled(false);
        CmdFind->setEnabled(true);
        // From now on closing by the title bar or changing the table asks before the conditions
        // are lost.
        bPending = true;
    } catch (...) {
        alerts::DisplayAlert(this, data::CurrentError().description, 3000, alerts::AlertSoundStop);
    }
}

// Changes the connector of the last condition only, in its row and in m_conditions, which must
// stay in step; earlier ones are fixed once another condition follows. The choice also stays
// checked and becomes the connector of the next condition added.
void fFind::connectorClick(Connector connector)
{
    if (iItems <= 0 || m_conditions.isEmpty())
        return;
    if (QTreeWidgetItem* row = LvwFind->topLevelItem(iItems - 1))
        row->setText(0, ConnectorText(connector));
    m_conditions.last().connector = connector;
}

// The first press fills the first sort field, each later one replaces the second. Picking A, then
// B, then C sorts by A and C; picking A again is refused with an alert.
void fFind::cmdSortedClick()
{
    const QString field = ListFindItem->currentItem() ? ListFindItem->currentItem()->text() : QString();
    if (field.isEmpty()) {
        alerts::DisplayAlert(this, QStringLiteral("请选择排序项目!"), 3000, alerts::AlertSoundWarning);
        return;
    }
    if (field == TxtSortedOne->text()) {
        alerts::DisplayAlert(this, QStringLiteral("已经选择了以 '") + field + QStringLiteral("' 排序!"), 3000,
                             alerts::AlertSoundWarning);
        return;
    }
    if (TxtSortedOne->text().isEmpty()) {
        // The text must be set before sSortOne: setting it runs txtSortedOneChange, which clears
        // both sort names and would wipe a name stored earlier.
        TxtSortedOne->setText(field);
        sSortOne = field;
    } else {
        TxtSortedTwo->setText(field);
        sSortTwo = field;
    }
    // Stays off until a field is clicked again and listFindItemClick finds its type sortable.
    CmdSorted->setEnabled(false);
}

void fFind::txtSortedOneChange()
{
    sSortOne.clear();
    sSortTwo.clear();
}

// Drops conditions and sort fields but keeps the table, its field list, the value being typed and
// the chosen sort directions. Nothing is left to run, so closing no longer asks.
void fFind::cmdChongZhiClick()
{
    Frame3->hide();
    LvwFind->clear();
    m_conditions.clear();
    TxtSortedOne->clear();
    TxtSortedTwo->clear();
    sSortOne.clear();
    sSortTwo.clear();
    iItems = 0;
    CmdFind->setEnabled(false);
    bPending = false;
}

// Empties the result so that showFor returns false, and closes without a question. The conditions
// and bPending are left as they are, so a later showing for the same table finds them again.
void fFind::cmdCanCelClick()
{
    sSQL.clear();
    strSql.clear();
    rLocal.reset();
    m_source = {};
    finish(QDialog::Rejected);
}

// Escape arrives here and is treated as the cancel button. finish closes through done(), not
// reject(), so this does not call itself.
void fFind::reject()
{
    cmdCanCelClick();
}

// Takes the table from sPrevView, the name the fields were read for. A sort that was not chosen is
// passed on with an empty field name.
StructuredQuery fFind::currentQuery() const
{
    StructuredQuery q;
    q.table = sPrevView;
    q.conditions = m_conditions;
    q.first = {sSortOne, SortOrderFromText(sOrderOne)};
    q.second = {sSortTwo, SortOrderFromText(sOrderTwo)};
    return q;
}

// Opens the rows and leaves statement, recordset and source for the caller. The texts are written
// before the rows are opened, so a failure has to clear them again: showFor takes a filled strSql
// as success. On success bPending goes off, which lets the dialog close without asking.
bool fFind::runQuery()
{
    const StructuredQuery q = currentQuery();
    strSql = DisplayWhere(q);
    sSQL = DisplaySql(q);
    try {
        rLocal = OpenStructuredQuery(data::SharedDatabase(), q, &m_source);
        m_ran = q;
        bPending = false;
        return true;
    } catch (...) {
        // Refused (a value the engine will not compare, a locked or damaged file): say why and
        // keep the dialog with its conditions, returning nothing.
        strSql.clear();
        sSQL.clear();
        rLocal.reset();
        m_source = {};
        data::ShowError(0);
        return false;
    }
}

void fFind::cmdFindClick()
{
    // After a failure the dialog stays open, so the conditions can be changed and run again.
    if (runQuery())
        finish(QDialog::Accepted);
}

void fFind::finish(int result)
{
    // Tells closeEvent that the decision has been made, in case done() passes through it. It is
    // reset at the end so that the title bar's close button asks again in a later showing.
    m_closingByButton = true;
    done(result);
    // Closing through done() may or may not pass closeEvent, depending on the Qt version.
    if (isVisible())
        hide();
    m_closingByButton = false;
}

// Handles closing by the title bar. With nothing pending it closes at once, and showFor reports
// only what this showing ran. Otherwise Yes abandons the query, No runs it as the OK button would,
// and Cancel keeps the dialog open.
void fFind::closeEvent(QCloseEvent* event)
{
    if (m_closingByButton || !bPending) {
        event->accept();
        return;
    }
    switch (ui::MsgBox(QStringLiteral("放弃条件查询吗?"), ui::YesNoCancel | ui::Question, QStringLiteral("询问"),
                       this)) {
    case ui::Answer::Yes:
        sSQL.clear();
        strSql.clear();
        // This way out does not go through done(), so the result code has to be set by hand before
        // exec() returns.
        setResult(QDialog::Rejected);
        event->accept();
        return;
    case ui::Answer::No:
        if (runQuery()) {
            setResult(QDialog::Accepted);
            event->accept();
        } else {
            // The query failed and runQuery has told the user; refusing to close keeps the
            // conditions at hand.
            event->ignore();
        }
        return;
    default:
        event->ignore();
        return;
    }
}

} // namespace qz::lists
