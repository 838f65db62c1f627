/*
 * Runs one document window: it loads the kind's header list, shows the stored document of the
 * current row in header boxes and a line grid, and hands new, changed and removed documents to the
 * store. A move of the navigator goes through OnReposition and DoSplash to present, which leaves
 * the document in m_shown; editing, removing and printing are checked against that copy first.
 * SetEditMode moves m_mode between browse (0), new (1) and edit (2), and the button that starts an
 * entry also confirms it. The navigator only borrows m_list, so it is detached before that list is
 * replaced. Setup must follow construction with the kind's fields, because it creates the line
 * grid that clearing and showing depend on.
 */
#include "documents/documentwindowbase.h"

#include "alerts/cMsg.h"
#include "documents/cellvalues.h"
#include "lists/fCHKc.h"
#include "widgets/accesskeys.h"
#include "widgets/codenamecombo.h"
#include "data/druglookup.h"
#include "data/columnvalue.h"
#include "data/counters.h"
#include "data/documentcheck.h"
#include "data/errorreport.h"
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "widgets/datebox.h"
#include "widgets/figurebox.h"
#include "widgets/gridhelpers.h"
#include "widgets/inputhelpers.h"
#include "widgets/listfill.h"
#include "widgets/documentlookup.h"
#include "lists/fFind.h"
#include "lists/fPView.h"
#include "lists/pagedsource.h"
#include "lists/listprinting.h"
#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/recordset.h"
#include "platform/dao/sqltext.h"
#include "shell/core/fSel.h"
#include "platform/runtime/currency.h"
#include "platform/devices/SoundPlayer.h"
#include "platform/os/programfolder.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/busyguard.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/fieldnotice.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messagebox.h"
#include "printing/tblprint.h"
#include "shell/core/fmenu.h"
#include "shell/core/optionglobals.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QMdiArea>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace qz::documents {

namespace {

// An empty store room is what the store would refuse: the clerk is told so in the store's
// words, in a tip that leaves the keyboard in the box to fill. Other empty boxes only take
// the focus.
void noticeEmptyRoom(QWidget* box, const QString& name, const DocumentFields& fields, data::DocumentKind kind)
{
    const data::DocumentKindInfo& info = data::KindInfo(kind);
    // An empty column is ruled out before the comparison: a kind row whose room column is empty
    // would otherwise match a header field that is bound to no column.
    for (const HeaderField& f : fields.header)
        if (f.control == name && !f.column.isEmpty() && (f.column == info.roomColumn || f.column == info.targetRoomColumn))
            ui::ShowFieldNotice(box, data::EmptyColumnText(f.column));
}

// Shown wherever an open entry stands in the way: a look-up, closing the window, or leaving it for
// another one.
const QString EnteringText = QStringLiteral(
    "在增加或修改数据时,必须确定此操作再执行其它操作或退出!您可以按下‘取消’或‘确定’按扭。");
// A date box cannot be empty, so this day stands for "no date": ClearDocument sets it and
// CheckEnabled replaces it with today before a save.
const QDate DateNotSet(2000, 1, 1);

// The title drawn three times, slightly offset: plain, green, blue.
class TitleLabel : public QWidget {
public:
    TitleLabel(const QString& text, QWidget* parent)
        : QWidget(parent)
        , m_text(text)
    {
        QFont f = font();
        f.setPointSizeF(15.75);
        f.setBold(true);
        f.setUnderline(true);
        setFont(f);
        // Measured only after the large bold font is set, since a height taken from the default
        // font would cut the title.
        setMinimumHeight(QFontMetrics(f).height() + 6);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The right and bottom edges are drawn in by 4 pixels so that the copies shifted by 1 and
        // 2 pixels still fall inside the widget.
        const QRect r = rect().adjusted(0, 0, -4, -4);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(r, Qt::AlignCenter, m_text);
        p.setPen(QColor(0, 0xC0, 0));
        p.drawText(r.translated(1, 1), Qt::AlignCenter, m_text);
        p.setPen(QColor(0, 0, 0xFF));
        p.drawText(r.translated(2, 2), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

// The text of a box whatever its type. A date comes out as the short date text, not in the box's
// display format. A null pointer fails every cast and gives an empty text, which is what callers
// get for a kind without a room box.
QString textOf(const QWidget* w)
{
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (auto* c = qobject_cast<const QComboBox*>(w))
        return c->currentText();
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (auto* d = qobject_cast<const QDateEdit*>(w))
        return rt::ShortDateText(d->date());
    return QString();
}

} // namespace

DocumentWindowBase::DocumentWindowBase(DocumentKind kind, dao::Database& db, QWidget* parent)
    : QWidget(parent)
    , m_db(db)
    , m_ui(&KindUi(kind))
{
    // Off here, so a window that is built but not placed stays its owner's to delete;
    // PlaceInWorkArea turns it on.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(m_ui->windowCaption);
    // Paired with the decrement in the destructor.
    ++data::session().OpenWindowCount;
    // Loading a window reads its list and fills its boxes: the clerk sees that it is under way
    // until Setup() has shown the first document.
    if (data::MainFrame* frame = data::GetMainFrame())
        frame->setStatusPanel(QStringLiteral("正在加载中，请稍候..."));
    buildControls();
    // 打印 &P, 确定 &O and the like must act, not the main menu's item with the same letter.
    widgets::GiveOwnAccessKeys(this);
}

DocumentWindowBase::~DocumentWindowBase()
{
    --data::session().OpenWindowCount;
    // Nothing may reach the kind's hooks any more: its part of the object is gone.
    m_bLoaded = false;
    // The navigator is a child widget, so it is deleted by the QWidget base after m_list is
    // already gone; it must give up the list now. The disconnect comes first so that a signal
    // raised by the detaching cannot reach OnReposition.
    if (m_dta) {
        QObject::disconnect(m_dta, nullptr, this, nullptr);
        m_dta->setRecordset(nullptr);
    }
}

// Reads the given columns of one drug into drug and returns whether one was found. With
// quietLookUp set, an unusable field or a failed read passes without a word, but a text that
// matches no drug clears the grid row in either case.
bool DocumentWindowBase::LookUpDrugRow(const QString& field, const QString& text, const QString& columns,
                                       QVariantList& drug)
{
    ui::FlexGrid& g = *mfG();
    drug.clear();
    const bool quiet = m_fields.quietLookUp;
    // Only these two columns may be searched; the field name becomes part of the statement as an
    // identifier, while the text goes in as a parameter.
    if (field != QStringLiteral("编号") && field != QStringLiteral("名称")) {
        if (!quiet)
            widgets::ClearGridRow(g);
        return false;
    }
    try {
        database().forEachRow(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM \"药品名录\" WHERE ")
                                  + dao::quoteIdentifier(field) + QStringLiteral(" = ? LIMIT 1"),
                              {text}, [&](const QVariantList& row) {
                                  drug = row;
                                  return false;
                              });
    } catch (const std::exception&) {
        if (!quiet)
            data::ShowError(0);
        return false;
    }
    if (drug.isEmpty()) {
        widgets::ClearGridRow(g);
        return false;
    }
    return true;
}

// Fills the current grid row from the drug catalogue: LookUpDrugRow finds the drug,
// FillFromCatalogue spreads its values over the declared fields, then the amounts follow and the
// drug's two units are offered in the unit cell.
bool DocumentWindowBase::FindYaoPingZiLiao(const QString& sField, const QString& sTxt)
{
    const QStringList columns = CatalogueColumns(m_fields.lines);
    QVariantList row;
    if (!LookUpDrugRow(sField, sTxt, CatalogueSelectList(columns), row))
        return false;
    QVariantMap drug;
    // Values are paired with names by position, so CatalogueSelectList has to keep the order of
    // the column list.
    for (int i = 0; i < columns.size(); ++i)
        drug.insert(columns.at(i), row.value(i));
    ui::FlexGrid& g = *mfG();
    const int r = g.row();
    FillFromCatalogue(g, r, m_fields.lines, drug, [this](int col, const QVariant& value) { PutCatalogueValue(col, value); });
    const data::LineColumns c = ColumnsOf(m_fields.lines);
    ShowLookedUpAmounts(g, r, c, m_fields.lookUpAmounts);
    m_lines->OfferUnits(plain(drug.value(QStringLiteral("整量单位"))), plain(drug.value(QStringLiteral("散量单位"))), r,
                        c[LineRole::Unit]);
    return true;
}

// Writes into the current row. A Null is reported as an error and leaves the cell as it was,
// rather than turning into an empty text.
void DocumentWindowBase::PutCatalogueValue(int col, const QVariant& value)
{
    ui::FlexGrid& g = *mfG();
    if (value.isNull())
        data::ShowError(0, data::ErrorInfo{94, QString()});
    else
        g.setTextMatrix(g.row(), col, value.toString());
}

// Puts the window into the main window's MDI area and makes closing delete it. Without a main
// frame or an area it stays a window of its own, still deleted on close, and gets its activation
// through changeEvent alone.
void DocumentWindowBase::PlaceInWorkArea(DocumentWindowBase* w)
{
    QMdiArea* area = nullptr;
    if (data::MainFrame* frame = data::GetMainFrame())
        if (QWidget* main = frame->window())
            area = main->findChild<QMdiArea*>();
    w->setAttribute(Qt::WA_DeleteOnClose);
    if (!area)
        return;
    QMdiSubWindow* sub = area->addSubWindow(w);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // The window is the connection's context, so the connection ends with it. When no sub-window
    // is active the signal carries null, which counts as a deactivation.
    connect(area, &QMdiArea::subWindowActivated, w, [w, sub](QMdiSubWindow* active) {
        if (active == sub)
            w->WindowActivated();
        else
            w->WindowDeactivated();
    });
}

// After PlaceInWorkArea the parent is the MDI sub-window, and that frame is what must be
// maximized; a window placed nowhere is simply shown.
void DocumentWindowBase::ShowInWorkArea(DocumentWindowBase* w)
{
    QWidget* frame = w->parentWidget() ? w->parentWidget() : w;
    if (qobject_cast<QMdiSubWindow*>(frame))
        frame->showMaximized();
    else
        w->show();
    w->raise();
    w->activateWindow();
    // A window opened in browse mode waits for 新增: Enter must find it, not an empty form.
    if (w->m_mode == 0 && w->m_cmdNew->isEnabled())
        w->m_cmdNew->setFocus();
    else
        w->setFocus();
}

// One observer for all windows, returned by reference so that it can be set. SaveHeader calls it
// with the built document before anything is stored; an empty function switches it off.
std::function<void(const data::Document&)>& DocumentWindowBase::StoreObserver()
{
    static std::function<void(const data::Document&)> observer;
    return observer;
}

namespace {

int g_handlersRunning = 0;

// Held for as long as a writing handler runs.
struct HandlerRunning {
    // Counting in constructor and destructor keeps the figure right on each early return and on an
    // exception. A counter rather than a flag lets handlers nest.
    HandlerRunning() { ++g_handlersRunning; }
    ~HandlerRunning() { --g_handlersRunning; }
    // A copy would count down twice for a single count up.
    HandlerRunning(const HandlerRunning&) = delete;
    HandlerRunning& operator=(const HandlerRunning&) = delete;
};

} // namespace

// Above zero while OnNew, OnEdit or Del is running in some document window, which includes the
// time Del's question waits for an answer.
int DocumentWindowBase::HandlersRunning()
{
    return g_handlersRunning;
}

int DocumentWindowBase::OpenWindowCount()
{
    return data::session().OpenWindowCount;
}

// Borrowed from the window: OnAll and OnFind replace the list, so the pointer must not be kept
// across them. It is null until a list has been loaded.
dao::Recordset* DocumentWindowBase::headerRecordset() const
{
    return m_list.get();
}

QAbstractButton* DocumentWindowBase::cmdAll()
{
    return m_cmdAll;
}

QWidget* DocumentWindowBase::control(const QString& name) const
{
    // An empty name has to stop here, because findChild with a null name returns the first child
    // of the type: a kind without a room box would be handed some unrelated widget.
    if (name.isEmpty())
        return nullptr;
    // findChild looks only at descendants, so the window's own name is compared separately.
    if (objectName() == name)
        return const_cast<DocumentWindowBase*>(this);
    return findChild<QWidget*>(name);
}

// Builds the part that kinds share, with titles and captions from the kind's row. Header combos
// and sign-off boxes come later through AddHeaderCombo and AddSignOffBoxes, which look for the
// grid layouts made here.
void DocumentWindowBase::buildControls()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(6, 4, 6, 4);
    m_title = new QLabel(this); // kept for look-ups by name; the drawn title is below
    m_title->setObjectName(QStringLiteral("lblTitle"));
    m_title->hide();
    root->addWidget(new TitleLabel(m_ui->title, this));

    auto* body = new QHBoxLayout;
    root->addLayout(body, 1);
    auto* left = new QVBoxLayout;
    body->addLayout(left, 1);

    m_headerPanel = new QWidget(this);
    auto* hl = new QGridLayout(m_headerPanel);
    hl->setContentsMargins(0, 0, 0, 0);
    m_dtpDate = new widgets::DateBox(QStringLiteral("yyyy-MM-dd"), m_headerPanel, widgets::DateBox::Reading::Day);
    m_dtpDate->setObjectName(QStringLiteral("dtpDate"));
    m_dtpDate->setCalendarPopup(true);
    m_dtpDate->setDate(DateNotSet);
    m_txtDanHao = new QLineEdit(m_headerPanel);
    m_txtDanHao->setObjectName(QStringLiteral("txtDanHao"));
    // Date and number take columns 0 to 3 of the header's only row; combos added later need
    // columns beyond these.
    hl->addWidget(new QLabel(QStringLiteral("日期"), m_headerPanel), 0, 0);
    hl->addWidget(m_dtpDate, 0, 1);
    hl->addWidget(new QLabel(QStringLiteral("单号"), m_headerPanel), 0, 2);
    hl->addWidget(m_txtDanHao, 0, 3);
    widgets::KeepFigureWhole(m_dtpDate);
    widgets::KeepFigureWhole(m_txtDanHao);
    left->addWidget(m_headerPanel);

    m_grid = new ui::FlexGrid(this);
    m_grid->setObjectName(QStringLiteral("mfG"));
    left->addWidget(m_grid, 1);

    m_belowGrid = new QWidget(this);
    auto* bl = new QGridLayout(m_belowGrid);
    bl->setContentsMargins(0, 0, 0, 0);
    m_cekCol = new QCheckBox(QStringLiteral("显示所有列"), m_belowGrid);
    m_cekCol->setObjectName(QStringLiteral("cekCol"));
    // Makes a caption in column col and its sunken label in the next one, so the three totals sit
    // at 2, 4 and 6. The label's object name is what totalFields and PrintShown look it up by.
    auto total = [&](const char* name, const QString& caption, int col) {
        auto* l = new QLabel(m_belowGrid);
        l->setObjectName(QString::fromLatin1(name));
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        bl->addWidget(new QLabel(caption, m_belowGrid), 0, col, Qt::AlignRight);
        bl->addWidget(l, 0, col + 1);
        // An empty total keeps the design's box; a figure widens it.
        bl->setColumnMinimumWidth(col + 1, 80);
        widgets::KeepFigureWhole(l);
        return l;
    };
    bl->addWidget(m_cekCol, 0, 0);
    m_lblRuKuSum = total("lblRuKuSum", m_ui->totalCaptions.value(0), 2);
    m_lblChuKuSum = total("lblChuKuSum", m_ui->totalCaptions.value(1), 4);
    m_lblMoney = total("lblMoney", m_ui->totalCaptions.value(2), 6);
    m_lblMoney->setToolTip(QStringLiteral("每一行的(出库单价-入库单价)*调拨数量 结果之和"));
    m_txtBeiZhu = new QLineEdit(m_belowGrid);
    m_txtBeiZhu->setObjectName(QStringLiteral("txtBeiZhu"));
    // Row 2: row 1 is left for the sign-off boxes and row 3 for the hint, both put in by
    // AddSignOffBoxes.
    bl->addWidget(new QLabel(QStringLiteral("备 注:"), m_belowGrid), 2, 0);
    bl->addWidget(m_txtBeiZhu, 2, 1, 1, 7);
    left->addWidget(m_belowGrid);

    m_dta = new ui::DataControl(this);
    m_dta->setObjectName(QStringLiteral("Dta"));
    auto* dtaRow = new QHBoxLayout;
    dtaRow->addWidget(new QLabel(QStringLiteral("状 态:"), this));
    dtaRow->addWidget(m_dta, 1);
    left->addLayout(dtaRow);

    auto* right = new QVBoxLayout;
    body->addLayout(right);
    auto button = [&](const char* name, const QString& caption, const QString& tip) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(tip);
        // Enter is dealt with by keyPressEvent and the event filter, so no button takes it by
        // itself.
        b->setAutoDefault(false);
        right->addWidget(b);
        return b;
    };
    m_cmdNew = button("cmdNew", QStringLiteral("新增 &N"), QStringLiteral("新增或继续下一张单据录入"));
    m_cmdCancel = button("cmdCancel", QStringLiteral("取消 &C"), QStringLiteral("中止新增单据的操作"));
    m_cmdEdit = button("cmdEdit", QStringLiteral("修改 &E"), QStringLiteral("修改当前单据"));
    m_cmdDelete = button("cmdDelete", QStringLiteral("删除 &D"), QStringLiteral("删除当前单据"));
    m_cmdChongXiao = button("cmdChongXiao", QStringLiteral("冲销 &I"),
                            QStringLiteral("删除当前单据，并使单据产生库存数无效"));
    m_cmdFindBanHao = button("cmdFindBanHao", QStringLiteral("定位 &S"), QStringLiteral("按编号查找定位单据"));
    m_cmdFind = button("cmdFind", QStringLiteral("过滤 &F"),
                       QStringLiteral("按一定的条件在所有") + m_ui->listName + QStringLiteral("中查找合条件的记录"));
    m_cmdAll = button("cmdAll", QStringLiteral("全部 &A"),
                      QStringLiteral("加载所有全部单据，点‘状态’按扭可以逐条记录浏览"));
    m_cmdList = button("cmdList", QStringLiteral("列表 &V"), QStringLiteral("列表方式显示当前已加载的单据"));
    m_cmdPrintSet = button("cmdPrintSet", QStringLiteral("明细 &M"), QStringLiteral("所有单据的明细药品记录"));
    m_cmdPrint = button("cmdPrint", QStringLiteral("打印 &P"), QStringLiteral("打印单据"));
    m_cmdPreview = button("cmdPreview", QStringLiteral("预览 &V"), QStringLiteral("打印前预览"));
    right->addStretch(1);
    // These stay off until SetEditMode applies the kind's button table; before a list is loaded
    // there is nothing for them to act on.
    for (QPushButton* b : {m_cmdNew, m_cmdCancel, m_cmdEdit, m_cmdDelete, m_cmdChongXiao, m_cmdFindBanHao, m_cmdFind,
                           m_cmdAll, m_cmdList})
        b->setEnabled(false);
}

// Works out where the arrow keys lead from each cell editor, using only the columns that have an
// editor. Take code in column 1, name in 2, unit in 4 and numbers in 5 and 6: Right in the code
// goes to 4, Right in the name goes to 5, Left in the unit goes to 2, and Right in 6 goes to the
// code of the next row. A fromColumn of -1 means any column.
QList<KeyWalk> DefaultKeyWalk(const LineGridLayout& layout)
{
    using E = CellEditor;
    using W = WalkStep;
    const QList<CellEditor>& editors = layout.editors;
    QList<int> editable;
    for (int c = 0; c < editors.size(); ++c)
        if (editors.at(c) != E::None)
            editable << c;
    if (editable.isEmpty())
        return {};
    const int code = layout.codeColumn;
    const int name = layout.nameColumn;
    // The unit column counts only if it really holds a unit editor. A layout without one has an
    // index outside the list, for which value() gives None, so unit becomes -1.
    const int unit = editors.value(layout.unitColumn, E::None) == E::Unit ? layout.unitColumn : -1;
    const int last = editable.last();
    // The nearest editable column to the left. The list is ascending, so the last hit below c is
    // the closest; -1 when there is none.
    auto previous = [&](int c) {
        int hit = -1;
        for (int e : editable)
            if (e < c)
                hit = e;
        return hit;
    };
    // The nearest editable column to the right, leaving out skip; -1 when there is none. The name
    // editor passes the unit column as skip.
    auto next = [&](int c, int skip = -1) {
        for (int e : editable)
            if (e > c && e != skip)
                return e;
        return -1;
    };
    auto has = [&](E e) { return editors.contains(e); };
    // To column col; where there is none the key does nothing.
    auto to = [](E editor, int key, int from, int col, bool fill = false) {
        return col >= 0 ? KeyWalk{editor, key, from, W::Column, col, fill} : KeyWalk{editor, key, from, W::Drop};
    };

    QList<KeyWalk> w;
    // Right is reckoned from the name column, not from the code column, so the key passes over the
    // name. Left goes to the last editable column of the row above.
    if (has(E::Code))
        w += {{E::Code, Qt::Key_Left, -1, W::PreviousRowAt, last},
              to(E::Code, Qt::Key_Right, -1, next(name), true),
              {E::Code, Qt::Key_Up, -1, W::PreviousRow, -1, true},
              {E::Code, Qt::Key_Down, -1, W::NextRow, -1, true}};
    if (has(E::Name))
        w += {to(E::Name, Qt::Key_Left, -1, code),
              to(E::Name, Qt::Key_Right, -1, next(name, unit)),
              {E::Name, Qt::Key_Up, -1, W::PreviousRow},
              {E::Name, Qt::Key_Down, -1, W::NextRow}};
    // Up and Down get the Editor step instead of a row move, unlike the other editors.
    if (unit >= 0)
        w += {to(E::Unit, Qt::Key_Left, -1, previous(unit)),
              to(E::Unit, Qt::Key_Right, -1, next(unit)),
              {E::Unit, Qt::Key_Up, -1, W::Editor},
              {E::Unit, Qt::Key_Down, -1, W::Editor}};
    for (E kind : {E::Number, E::Text}) {
        if (!has(kind))
            continue;
        // Number and text editors can stand in several columns with different neighbours, so Left
        // and Right need an entry for each column, while one entry serves Up and Down everywhere.
        for (int c : editable) {
            if (editors.at(c) != kind)
                continue;
            w << to(kind, Qt::Key_Left, c, previous(c));
            w << (c == last ? KeyWalk{kind, Qt::Key_Right, c, W::NextRowAt, code}
                            : KeyWalk{kind, Qt::Key_Right, c, W::Column, next(c)});
        }
        w += {{kind, Qt::Key_Up, -1, W::PreviousRow}, {kind, Qt::Key_Down, -1, W::NextRow}};
    }
    return w;
}

// The walk as the grid uses it: the defaults, with the layout's own entries put in place of those
// they contradict. Exceptions are taken in order, so a later one can also displace an earlier one.
QList<KeyWalk> KeyWalkWithExceptions(const LineGridLayout& layout)
{
    QList<KeyWalk> walk = DefaultKeyWalk(layout);
    for (const KeyWalk& exception : layout.walks) {
        // An exception with fromColumn -1 drops every entry for that editor and key; one for
        // column 5 drops only the entry made for column 5.
        walk.removeIf([&](const KeyWalk& w) {
            return w.editor == exception.editor && w.key == exception.key
                   && (exception.fromColumn == -1 || w.fromColumn == exception.fromColumn);
        });
        walk << exception;
    }
    return walk;
}

// Derives the grid's layout from the declared line fields, so a kind states its columns once. The
// key walks are not worked out here; Setup adds them from the finished layout.
LineGridLayout DeclaredGridLayout(const DocumentKindUi& ui, const QList<LineField>& lines)
{
    LineGridLayout s;
    s.tag = ui.gridTag;
    s.format = ui.gridFormat;
    s.enterLeavesNumberCell = ui.enterLeavesNumberCell;
    s.walkModifiers = ui.walkModifiers;
    int columns = 0;
    QHash<QString, const LineField*> byName;
    for (const LineField& f : lines) {
        // Columns may be declared in any order, so the width of the editor list is the highest
        // index plus one, not the number of fields.
        columns = std::max(columns, f.col + 1);
        // The pointers refer into the caller's list, which has to stay unchanged for as long as
        // this function runs.
        byName.insert(f.column, &f);
    }
    s.editors = EditorsOf(lines, columns);
    const data::LineColumns c = ColumnsOf(lines);
    const std::pair<int*, LineRole> byRole[] = {{&s.unitColumn, LineRole::Unit},
                                                {&s.quantityColumn, LineRole::Quantity},
                                                {&s.costColumn, LineRole::Cost},
                                                {&s.saleColumn, LineRole::Sale}};
    // Only roles the kind declares are written; the others keep the layout's default, and later
    // code tests for that.
    for (const auto& [column, role] : byRole)
        if (c.has(role))
            *column = c[role];
    auto colOf = [&](const QString& name) {
        const LineField* f = byName.value(name);
        return f ? f->col : -1;
    };
    // a product of the line: times × (of − less)
    auto product = [&](const LineField* f) {
        // Gives the amount's formula only if it multiplies something. A null field, as byName
        // returns for an unknown name, gives null as well.
        return f && f->kind == FieldKind::Amount && f->amount && !f->amount->times.isEmpty() ? &*f->amount : nullptr;
    };
    for (const LineField& f : lines) {
        if (f.kind == FieldKind::Expiry && f.editor == CellEditor::Text)
            s.expiryColumn = f.col;
        // A field without a grid column, such as a key carried beside the line, takes no part in
        // widths, prices or amounts.
        if (f.col < 0)
            continue;
        // What tells lines and batches apart and what they count and cost is read whole; names
        // and other texts keep the widths they were laid out with.
        const bool figure = f.kind == FieldKind::Number || f.kind == FieldKind::Quantity || f.kind == FieldKind::Amount
                            || f.kind == FieldKind::Expiry;
        // Column 0 is left out, and the contains test keeps a column shared by two fields from
        // being listed twice.
        if (f.col > 0 && (figure || f.role == LineRole::Code || f.role == LineRole::Batch) && !s.wholeColumns.contains(f.col))
            s.wholeColumns << f.col;
        if (IsPriceField(f))
            s.priceColumns.insert(f.col, FixedDecimals(f.format));
        // Names become column numbers: a factor in column 6 and a price in column 7 with nothing
        // subtracted give {col, 6, 7, -1}.
        if (const LineAmount* a = product(&f)) {
            s.amounts << AmountColumn{f.col, colOf(a->times), colOf(a->of), a->less.isEmpty() ? -1 : colOf(a->less)};
            continue;
        }
        if (f.kind != FieldKind::Amount || !f.amount)
            continue;
        const LineAmount* of = product(byName.value(f.amount->of));
        const LineAmount* less = product(byName.value(f.amount->less));
        // A difference of two amounts is turned into one product if both use the same factor and
        // subtract nothing themselves: 10 × 5 − 10 × 3 is kept as 10 × (5 − 3), which is 20.
        // Without the shared factor the rewriting would not hold, and the column gets no entry.
        if (of && less && of->times == less->times && of->less.isEmpty() && less->less.isEmpty())
            s.amounts << AmountColumn{f.col, colOf(of->times), colOf(of->of), colOf(less->of), true};
    }
    return s;
}

LineGridLayout DocumentWindowBase::GridSpec() const
{
    return DeclaredGridLayout(*m_ui, m_fields.lines);
}

// Adds a labelled combo to the header row. The label goes one column to the left of the combo, so
// header.column must be at least 1 and both places must be free. Belongs before Setup, which looks
// boxes up by name and shows the first document in them.
QComboBox* DocumentWindowBase::AddHeaderCombo(const HeaderCombo& header)
{
    auto* hl = static_cast<QGridLayout*>(m_headerPanel->layout());
    auto* combo = new QComboBox(m_headerPanel);
    combo->setObjectName(header.name);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    widgets::LetNameGiveWay(combo, header.wantedWidth);
    if (header.list == ComboList::Rooms)
        widgets::NumericKeyFilter::install(combo->lineEdit());
    auto* label = new QLabel(header.caption, m_headerPanel);
    label->setObjectName(header.labelName);
    hl->addWidget(label, 0, header.column - 1);
    hl->addWidget(combo, 0, header.column);
    WatchCodeNameCombo(combo, header.keepPart, header.enterCompletes);
    // A list that cannot be read is reported and leaves the combo in place; being editable, it
    // still takes typed text.
    try {
        if (header.list == ComboList::Rooms)
            widgets::FillStoreRoomCombo(combo);
        else if (header.list == ComboList::Suppliers && data::Shared().SupplierRs)
            widgets::FillCodeNameCombo(combo, *data::Shared().SupplierRs);
        else if (header.list == ComboList::Customers && data::Shared().CustomerRs)
            widgets::FillCodeNameCombo(combo, *data::Shared().CustomerRs);
    } catch (const std::exception&) {
        data::ShowError(0);
    }
    // Filling a combo selects its first item by itself; without this a room or partner nobody
    // chose would be shown.
    combo->setCurrentIndex(-1);
    m_headerInputs << combo;
    if (header.name == m_ui->roomBox)
        m_room = combo;
    return combo;
}

// Adds the partner search button and keeps its action, so that CheckRoomAndPartner can start the
// same search when the typed partner is unknown.
QPushButton* DocumentWindowBase::AddFindKeHu(int column, std::function<void()> run)
{
    auto* b = new QPushButton(QStringLiteral(".."), m_headerPanel);
    b->setObjectName(QStringLiteral("cmdFindKeHu"));
    b->setToolTip(QStringLiteral("点击此按扭按名称查询客户"));
    b->setMaximumWidth(28);
    b->setAutoDefault(false);
    static_cast<QGridLayout*>(m_headerPanel->layout())->addWidget(b, 0, column);
    connect(b, &QPushButton::clicked, this, run);
    m_cmdFindKeHu = b;
    // Moved only after connect has taken its own copy; the other way round the button would be
    // connected to an empty function.
    m_findPartner = std::move(run);
    return b;
}

void DocumentWindowBase::AddSignOffBoxes()
{
    // A kind may have called this before Setup does, and the boxes must not be made twice.
    if (!m_signOff.isEmpty())
        return;
    auto* bl = static_cast<QGridLayout*>(m_belowGrid->layout());
    int col = 0;
    for (const SignOffBox& box : m_ui->signOffBoxes) {
        auto* e = new QLineEdit(m_belowGrid);
        e->setObjectName(box.box);
        bl->addWidget(new QLabel(box.caption, m_belowGrid), 1, col, Qt::AlignRight);
        bl->addWidget(e, 1, col + 1);
        m_signOff << e;
        m_headerInputs << e;
        // Each box takes a caption column and an input column, so the third one stands in columns
        // 4 and 5.
        col += 2;
    }
    if (m_ui->hint.isEmpty())
        return;
    auto* hint = new QLabel(m_ui->hint, m_belowGrid);
    hint->setObjectName(QStringLiteral("Label14"));
    hint->setWordWrap(true);
    bl->addWidget(hint, 3, 0, 1, 8);
}

// Finishes the window once the kind has added its header boxes. The order matters: the fields must
// be declared before the layout is derived from them, the line grid must exist before a document
// is shown, and the navigator must be connected before OnAll attaches the list, or the first
// document would not appear.
void DocumentWindowBase::Setup(DocumentFields fields)
{
    AddSignOffBoxes();
    resize(1000, 640);
    DeclareFields(std::move(fields));
    for (const HeaderField& f : m_fields.header)
        if (f.kind == FieldKind::Number || f.kind == FieldKind::Quantity || f.kind == FieldKind::Amount || f.kind == FieldKind::Expiry)
            widgets::KeepFigureWhole(control(f.control));
    LineGridHooks hooks;
    hooks.isEditing = [this] { return Entering(); };
    hooks.fill = [this](const QString& field, const QString& text) { return FindYaoPingZiLiao(field, text); };
    hooks.totalsChanged = [this] { CeckMoney(); };
    hooks.openPicker = [this](CellEditor from, bool modal) {
        shell::SetActiveDocumentForm(*this);
        OpenPicker(from, modal);
    };
    hooks.showStock = [this](int row) { ShowLineStock(row); };
    hooks.activate = [this] { shell::SetActiveDocumentForm(*this); };
    hooks.rightClick = [this](const QPoint& at) { ShowGridMenu(at); };
    // Returning false tells the grid that there was no button to press, either because 新增 is
    // disabled or because it is hidden.
    hooks.pressDefault = [this] {
        if (!m_cmdNew->isEnabled() || m_cmdNew->isHidden())
            return false;
        m_cmdNew->click();
        return true;
    };
    // The two units of a drug, 整量单位 first. The list is empty for an unknown code and after a
    // failed read, which is reported.
    hooks.unitsOf = [this](const QString& code) {
        QStringList units;
        try {
            m_db.forEachRow(QStringLiteral("SELECT \"整量单位\", \"散量单位\" FROM \"药品名录\" WHERE \"编号\" = ?"),
                            {code}, [&](const QVariantList& row) {
                                units << plain(row.value(0)) << plain(row.value(1));
                                return false;
                            });
        } catch (const std::exception&) {
            data::ShowError(0);
        }
        return units;
    };
    hooks.alert = [this](const QString& text) { alerts::DisplayAlert(this, text, 3000, alerts::AlertSoundWarning); };
    LineGridLayout layout = GridSpec();
    // The walks in the layout are read as exceptions and then overwritten by the complete table,
    // so this may be done only once for a layout.
    layout.walks = KeyWalkWithExceptions(layout);
    m_lines = std::make_unique<LineGrid>(this, m_grid, std::move(layout), std::move(hooks));

    // Gives the entry boxes the Enter handling of eventFilter. Qt keeps a filter once for each
    // object, so a combo that already has it does not handle a key twice.
    for (QWidget* w : QList<QWidget*>{m_txtDanHao, m_dtpDate, m_txtBeiZhu} + HeaderInputs())
        if (w)
            w->installEventFilter(this);

    connect(m_cmdNew, &QPushButton::clicked, this, [this] { OnNew(); });
    connect(m_cmdCancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(m_cmdEdit, &QPushButton::clicked, this, [this] { OnEdit(); });
    // Only the remove button named in the kind's row is connected; the other one does nothing.
    if (QWidget* remove = control(m_ui->removeButton))
        if (auto* b = qobject_cast<QPushButton*>(remove))
            connect(b, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(m_cmdFindBanHao, &QPushButton::clicked, this, [this] { OnFindBanHao(); });
    connect(m_cmdFind, &QPushButton::clicked, this, [this] { OnFind(); });
    connect(m_cmdAll, &QPushButton::clicked, this, [this] { OnAll(); });
    connect(m_cmdList, &QPushButton::clicked, this, [this] { OnList(); });
    connect(m_cmdPrintSet, &QPushButton::clicked, this, [this] { OnDetail(); });
    connect(m_cmdPrint, &QPushButton::clicked, this, [this] { OnPrint(false); });
    connect(m_cmdPreview, &QPushButton::clicked, this, [this] { OnPrint(true); });
    connect(m_cekCol, &QCheckBox::toggled, this, [this](bool on) { OnShowAllColumns(on); });
    connect(m_dta, &ui::DataControl::reposition, this, [this] { OnReposition(); });

    m_lines->DoClear(MinGridRows());
    OnAll();
    // With the status display switched off the window opens blank: the document OnAll has just
    // shown is cleared, the navigator is hidden, and 修改 and the remove button are disabled because
    // no document is on screen for them.
    if (!shell::Options().ShowDocumentStatus) {
        ClearDocument();
        m_dta->hide();
        m_cmdEdit->setEnabled(false);
        if (QWidget* remove = control(m_ui->removeButton))
            remove->setEnabled(false);
    }
    m_lines->LoadGridColWidths();
    if (data::MainFrame* frame = data::GetMainFrame())
        frame->setStatusPanel(QStringLiteral("就绪"));
}

int DocumentWindowBase::MinGridRows() const
{
    const int rows = shell::Options().MinGridRows;
    // Row 0 is the heading, so fewer than 2 rows would leave no line to type in: a setting of 1
    // gives 11, while 2 is taken as it is.
    return rows >= 2 ? rows : 11;
}

// --- modes ---------------------------------------------------------------------------------

void DocumentWindowBase::ControlsEnabled(bool bEnabled)
{
    for (QWidget* w : QList<QWidget*>{m_txtDanHao, m_dtpDate, m_txtBeiZhu} + HeaderInputs())
        if (w)
            w->setEnabled(bEnabled);
    m_bEdit = bEnabled;
    // The navigator works only while the boxes are locked: moving to another row during an entry
    // would put a different document under the clerk's changes.
    m_dta->setEnabled(!bEnabled);
}

void DocumentWindowBase::ClearTag()
{
    // The tag is the mark that a box was visited, which CheckEnabled asks for. SetEditMode empties
    // it on entering a new document and on returning to browse, so each new document is signed off
    // afresh.
    for (const QString& name : m_ui->clearTagBoxes)
        if (QWidget* w = control(name))
            widgets::SetControlTag(w, QString());
}

void DocumentWindowBase::applyButtonModes(int mode, bool hasDocs)
{
    // Buttons that follow 过滤 are set after the loop, because the row for 过滤 itself may stand
    // further down in the table.
    QList<QWidget*> followFind;
    for (const ButtonModes& b : m_ui->buttons) {
        QWidget* w = control(b.button);
        // A table row may name a button this window does not have; it is passed over.
        if (!w)
            continue;
        const ButtonRole role = mode == 0 ? b.browse : mode == 1 ? b.entering : b.editing;
        switch (role) {
        case ButtonRole::Off: w->setEnabled(false); break;
        case ButtonRole::On: w->setEnabled(true); break;
        case ButtonRole::WhenDocuments: w->setEnabled(hasDocs); break;
        case ButtonRole::Keep: break;
        case ButtonRole::SameAsFind: followFind << w; break;
        }
    }
    for (QWidget* w : followFind)
        w->setEnabled(m_cmdFind->isEnabled());
}

// The one place that changes the mode, together with whatever depends on it: locked boxes,
// captions, visit marks, button states and the document being edited. A number other than 0 and 1
// counts as edit.
void DocumentWindowBase::SetEditMode(int mode)
{
    // Taken before m_mode changes, as it needs the old mode. The signal itself goes out at the
    // very end, when boxes and buttons already stand as in browse.
    const bool entryEnds = m_mode != 0 && mode == 0;
    m_mode = mode == 0 || mode == 1 ? mode : 2;
    if (m_mode == 0) {
        ControlsEnabled(false);
        m_cmdNew->setText(QStringLiteral("新增 &N"));
        m_cmdEdit->setText(QStringLiteral("修改 &E"));
        widgets::SetDataCaption(*m_dta, m_sDataCaption);
        // The mode can be set while the line grid has not been created yet.
        if (m_lines)
            m_lines->CltVisible(false, true);
        bool hasDocs = true;
        try {
            // No list counts as no documents, so the buttons that need one stay off.
            hasDocs = m_list && m_list->recordCount() != 0;
        } catch (const std::exception&) {
            hasDocs = true; // an unreadable count must not hide the buttons of a full list
        }
        if (!hasDocs && m_lines)
            DoClear();
        ClearTag();
        applyButtonModes(0, hasDocs);
        // The edit is over. Callers that still need the number of the edited document read
        // editNumber() before they switch to browse.
        m_editing.reset();
        // A window not yet on screen gets its focus from ShowInWorkArea instead.
        if (isVisible())
            m_cmdNew->setFocus();
    } else if (m_mode == 1) {
        ControlsEnabled(true);
        m_dta->setCaption(QStringLiteral("正在增加记录..."));
        m_cmdNew->setText(QStringLiteral("确定 &O"));
        ClearTag();
        applyButtonModes(1, true);
    } else {
        ControlsEnabled(true);
        m_dta->setCaption(QStringLiteral("正在修改记录..."));
        m_cmdEdit->setText(QStringLiteral("确定 &O"));
        // The visit marks are left alone here: CheckEnabled asks for the sign-off boxes only in
        // mode 1.
        applyButtonModes(2, true);
    }
    if (entryEnds)
        emit entryEnded();
}

// --- the grid --------------------------------------------------------------------------------

void DocumentWindowBase::DoClear()
{
    m_lines->DoClear(MinGridRows());
}

void DocumentWindowBase::SetFistColNum()
{
    m_lines->SetFistColNum(MinGridRows());
}

void DocumentWindowBase::CltVisible(bool bVisible)
{
    m_lines->CltVisible(bVisible);
}

// Puts the sums of the lines under the grid. Sums that cannot be worked out blank all three
// labels, so that no old figure stays; the result is true either way and stops nothing.
bool DocumentWindowBase::CeckMoney()
{
    const LineTotals t = m_lines->Totals();
    if (!t.ok) {
        m_lblRuKuSum->clear();
        m_lblChuKuSum->clear();
        m_lblMoney->clear();
        return true;
    }
    m_lblMoney->setText(LineTotals::Show(t.margin));
    m_lblRuKuSum->setText(LineTotals::Show(t.cost));
    m_lblChuKuSum->setText(LineTotals::Show(t.sale));
    return true;
}

// Brings the window to the state without a document: no date, empty boxes, no lines. The grid goes
// back to its least number of rows, since a long document shown before has enlarged it.
void DocumentWindowBase::ClearDocument()
{
    m_dtpDate->setDate(DateNotSet);
    m_txtDanHao->clear();
    m_lblRuKuSum->clear();
    m_lblChuKuSum->clear();
    m_lblMoney->clear();
    clearFields();
    ClearOwn();
    // From here on nothing counts as shown, so OnEdit and Del refuse, and headerValue no longer
    // finds stored values to give back.
    m_shown.reset();
    m_lines->DoClear(MinGridRows());
    m_grid->setRows(MinGridRows());
    m_lines->SetFistColNum(MinGridRows());
}

// --- browsing --------------------------------------------------------------------------------

bool DocumentWindowBase::loadList(bool land)
{
    const data::DocumentKindInfo& info = data::KindInfo(m_ui->kind);
    auto rs = m_db.openRecordset(QStringLiteral("SELECT * FROM ") + dao::quoteIdentifier(info.headerTable)
                                     + QStringLiteral(" ORDER BY \"日期\""),
                                 dao::RecordsetType::Dynaset);
    // The rows are ordered by 日期, so the last one is the newest document. An empty list is not
    // moved at all, as it has no row to land on.
    if (land && rs->recordCount() > 0) {
        rs->moveLast();
        if (m_ui->landing == LandingRow::Oldest)
            rs->moveFirst();
    }
    // The assignment below destroys the old recordset, so the navigator must let go of it first.
    // The new one was opened before this point; if opening fails, the old list and the navigator
    // stay as they were.
    m_dta->setRecordset(nullptr);
    m_list = std::move(rs);
    return true;
}

// Loads the whole list, which also ends a filter, and returns to browse. Setup uses it for the
// first load, and reloadAndLocate and ListAgainHolding to reopen the list.
void DocumentWindowBase::OnAll()
{
    m_sDataCaption.clear();
    try {
        loadList(true);
    } catch (const dao::EngineError& e) {
        // Finding no current record on a freshly opened list is treated as damage: the window does
        // not go on into browse. Other errors are reported and leave the previous list, if there
        // was one, in use.
        if (e.number() == dao::ErrorNumber::NoCurrentRecord) {
            data::StopForRepair();
            return;
        }
        data::ShowError(0);
    } catch (const std::exception&) {
        data::ShowError(0);
    }
    // From here OnReposition reacts to the navigator; until the first load it ignores it.
    m_bLoaded = true;
    m_closeEditPending = false;
    // Has to come before the list is attached, as OnReposition shows nothing while the mode is not
    // browse.
    SetEditMode(0);
    if (m_list)
        m_dta->setRecordset(m_list.get()); // the repositioning shows the landing row
}

void DocumentWindowBase::OnReposition()
{
    // During an entry the list is requeried and moved, as SaveHeader and DoCancelUpdate do; those
    // moves must not overwrite the boxes.
    if (Entering() || !m_bLoaded || m_mode != 0 || !m_list)
        return;
    // The navigator let go of the list while it is read again: its row is no row to show.
    if (m_dta->recordset() != m_list.get())
        return;
    try {
        if (m_list->bof() || m_list->eof()) {
            ClearDocument();
            return;
        }
        widgets::SetDataCaption(*m_dta, m_sDataCaption);
        // Remembered for showStoredAgain: once the row is found gone, the list can no longer give
        // its position.
        m_listPosition = m_list->absolutePosition();
        const QString number = plain(m_list->field(QStringLiteral("单号")).value());
        // A row already on screen is not read again. Code that wants the same number shown with
        // new content has to reset m_shown first, as showStoredAgain does.
        if (!m_shown || number != m_shown->number())
            DoSplash();
    } catch (const dao::EngineError& e) {
        // A row another seat voided since the list was read: said, and the list read again;
        // keeping the document shown before would pass it off as this row's.
        if (e.number() == dao::ErrorNumber::NoCurrentRecord)
            listRowGone();
    } catch (const std::exception&) {
        // The navigator's moves never stop the window; the next move tries again.
    }
}

// Replaces the list by the result of the filter dialog. Leaving the dialog without a condition, or
// finding nothing, keeps the current list and its row.
void DocumentWindowBase::OnFind()
{
    try {
        lists::fFind dlg(data::fMain());
        if (!dlg.showFor(data::KindInfo(m_ui->kind).headerTable) || dlg.strSql.isEmpty())
            return;
        if (!dlg.rLocal || dlg.rLocal->recordCount() == 0) {
            alerts::DisplayAlert(this, QStringLiteral("没有找到记录!"), 3000, alerts::AlertSoundWarning);
            return;
        }
        if (!dlg.rLocal->bof() && !dlg.rLocal->eof())
            dlg.rLocal->moveFirst();
        m_dta->setRecordset(nullptr);
        // The result is moved out of the dialog, so it outlives the dialog's end; the navigator
        // gave up the old list just before.
        m_list = std::move(dlg.rLocal);
        // Set ahead of SetEditMode, which puts it into the navigator's caption. OnAll clears it
        // again.
        m_sDataCaption = QStringLiteral("查询结果:");
        m_cmdAll->setEnabled(true);
        SetEditMode(0);
        m_dta->setRecordset(m_list.get());
    } catch (const std::exception&) {
        data::ShowError(0);
    }
}

void DocumentWindowBase::OnFindBanHao()
{
    widgets::FindDocument(*this, QString());
}

bool DocumentWindowBase::AllowsLookup()
{
    if (m_mode == 0)
        return true;
    alerts::DisplayAlert(this, EnteringText, 3000, alerts::AlertSoundWarning);
    return false;
}

// Shows the document of the list's current row. Only the number and the declared line count come
// from the list; the document itself is read afresh from the file, so a change by another seat
// since the list was loaded is seen.
void DocumentWindowBase::DoSplash()
{
    ClearDocument(); // whatever happens below, another document is never kept as this one
    auto refuseEditing = [this] {
        m_cmdEdit->setEnabled(false);
        if (QWidget* remove = control(m_ui->removeButton))
            remove->setEnabled(false);
    };
    if (!m_list)
        return;
    std::optional<data::Document> doc;
    int declared = 0;
    try {
        if (m_list->bof() || m_list->eof())
            return;
        const QString number = plain(m_list->field(QStringLiteral("单号")).value());
        // A list without this column leaves the declared count at 0.
        if (m_list->fieldIndex(QStringLiteral("行数")) >= 0)
            declared = m_list->field(QStringLiteral("行数")).value().toInt();
        doc = data::ReadStoredDocument(m_db, m_ui->kind, number);
    } catch (const dao::EngineError& e) {
        if (e.number() == dao::ErrorNumber::NoCurrentRecord) {
            listRowGone(); // the list's row went with a void by another seat
            return;
        }
        data::ShowError(0);
        refuseEditing();
        return;
    } catch (const std::exception&) {
        data::ShowError(0);
        refuseEditing();
        return;
    }
    // The flag ends a loop: listRowGone reads the list again, which leads back here for the new
    // row. If that row's document is missing too, the cases below deal with it.
    if (!doc && !m_tellingGone) {
        listRowGone(); // its document voided by another seat since the list was read
        return;
    }
    // With a noLinesText, a document without lines is announced and the window stays blank.
    // Without one, such a document is shown with an empty grid, and only a missing document turns
    // off 修改 and the remove button.
    if (!doc || doc->lines.isEmpty()) {
        if (!m_ui->noLinesText.isEmpty()) {
            alerts::DisplayAlert(this, m_ui->noLinesText, 3000, alerts::AlertSoundStop);
            refuseEditing();
            return;
        }
        if (!doc) {
            refuseEditing();
            return;
        }
    }
    // Only a notice: with a declared count of 5 and 4 lines in the file, the 4 lines are still
    // shown and can be worked on.
    if (!m_ui->incompleteText.isEmpty() && declared != doc->lines.size())
        alerts::DisplayAlert(this, m_ui->incompleteText, 3000, alerts::AlertSoundStop);

    present(*doc);
    if (m_ui->splashEnablesEdit) {
        m_cmdEdit->setEnabled(true);
        if (QWidget* remove = control(m_ui->removeButton))
            remove->setEnabled(true);
    }
}

// Fills boxes and grid from a stored document and makes it the shown one. It does not empty the
// grid first, so callers clear it beforehand.
void DocumentWindowBase::present(const data::Document& doc)
{
    const QVariantMap& h = doc.header;
    m_txtDanHao->setText(plain(h.value(QStringLiteral("单号"))));
    const QDate day = h.value(QStringLiteral("日期")).toDate();
    if (day.isValid())
        m_dtpDate->setDate(day);
    if (h.contains(QStringLiteral("备注")))
        m_txtBeiZhu->setText(plain(h.value(QStringLiteral("备注"))));

    // One row more than the lines, for the heading: at a minimum of 11, a document of 4 lines gets
    // 11 rows and one of 15 lines gets 16.
    const int rows = std::max(MinGridRows(), int(doc.lines.size()) + 1);
    m_grid->setRows(rows);
    m_lines->SetFistColNum(MinGridRows());
    try {
        showFields(doc);
        ShowOwn(doc);
    } catch (const std::exception&) {
        data::ShowError(0);
    }
    // Kept as the reference for later: headerValue and lineOfRow take unchanged values from it,
    // and StillAsShown compares it with the file. It is set even when a field failed to show.
    m_shown.emplace(doc);
}

// Reads a document by its number and shows it without moving the list. False means that the file
// no longer has it or that reading failed; m_shown is then empty and the boxes are left as they
// were.
bool DocumentWindowBase::ShowStoredDocument(const QString& number)
{
    // Until it is read back, what the window shows is no stored document.
    m_shown.reset();
    try {
        std::optional<data::Document> stored = data::ReadStoredDocument(m_db, m_ui->kind, number);
        if (!stored)
            return false;
        // The grids go; what the kind keeps of the sale just made (the till) stays.
        DoClear();
        present(*stored);
        return true;
    } catch (const std::exception&) {
        data::ShowError(0);
        return false;
    }
}

// --- the declared fields ----------------------------------------------------------------------

namespace {

// Describes the three total labels as header fields, in the order cost, sale, margin that
// CeckMoney fills them in, so that they are shown and saved like the others.
QList<HeaderField> totalFields(const DocumentFields& f)
{
    QList<HeaderField> t;
    const char* labels[] = {"lblRuKuSum", "lblChuKuSum", "lblMoney"};
    for (int i = 0; i < 3; ++i)
        t << HeaderField{QString::fromLatin1(labels[i]), f.totals[i], FieldKind::Amount, QStringLiteral("0.00")};
    return t;
}

void setBoxText(QWidget* w, const QString& text)
{
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(text);
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        // An editable combo drops its selection before the text is set, so a stored text missing
        // from its list still appears. In a fixed combo such a text gives index -1, an empty box.
        if (c->isEditable()) {
            c->setCurrentIndex(-1);
            c->setEditText(text);
        } else {
            c->setCurrentIndex(c->findText(text));
        }
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setText(text);
    }
}

void clearBox(QWidget* w)
{
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->clear();
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        c->setCurrentIndex(-1);
        if (c->isEditable())
            c->clearEditText();
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        l->clear();
    }
}

// Whether two stored values are one: numbers by value, the rest as stored (Null is Null).
bool sameStored(const QVariant& a, const QVariant& b)
{
    // Null equals only Null, so it is neither 0 nor an empty text. After that a text "1.50" and
    // the number 1.5 count as the same.
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    bool na = false, nb = false;
    const double da = a.toDouble(&na);
    const double db = b.toDouble(&nb);
    if (na && nb)
        return da == db;
    return a == b;
}

} // namespace

// What a header box contributes to the document. As long as it shows exactly what the stored value
// would show, the stored value itself goes back, so digits hidden by the format survive an edit:
// 12.3456 shown as 12.35 is saved as 12.3456. Any other text is read as typed.
QVariant DocumentWindowBase::headerValue(const QWidget* box, const QString& column, FieldKind kind,
                                         const QString& format) const
{
    const QString text = textOf(box);
    if (m_shown && m_shown->document().header.contains(column)) {
        const QVariant stored = m_shown->document().header.value(column);
        if (text == ShownText(stored, kind, format))
            return stored;
    }
    return ValueOfText(text, kind, format);
}

void DocumentWindowBase::showFields(const data::Document& doc)
{
    for (const HeaderField& f : totalFields(m_fields) + m_fields.header)
        if (QWidget* w = control(f.control))
            setBoxText(w, ShownText(doc.header.value(f.column), f.kind, f.format));
    // Grid row 1 holds the first line, as row 0 is the heading. present has already made the grid
    // long enough; the check in the loop only guards its end.
    int r = 1;
    for (const data::DocumentLine& line : doc.lines) {
        if (r >= m_grid->rows())
            break;
        for (const LineField& f : m_fields.lines) {
            // A batch key is attached to its row rather than written as cell text. Other fields
            // store the shown text and the exact value together, so that reading the cell later
            // does not lose precision.
            if (f.kind == FieldKind::BatchKey)
                widgets::SetLineBatchKey(*m_grid, r, f.col, plain(line.value(f.column)));
            else if (f.col >= 0)
                m_lines->SetStoredCell(r, f.col, ShownText(line.value(f.column), f.kind, f.format), line.value(f.column));
        }
        ++r;
    }
}

void DocumentWindowBase::clearFields()
{
    for (const HeaderField& f : m_fields.header)
        if (QWidget* w = control(f.control))
            clearBox(w);
}

// Hooks for what a kind keeps beside its declared fields. AddOwnLineValues runs before the line's
// amounts are worked out, so they can use what it adds; ShowOwn follows showFields and ClearOwn
// follows clearFields.
void DocumentWindowBase::AddOwnLineValues(int, data::DocumentLine&) const {}
void DocumentWindowBase::ShowOwn(const data::Document&) {}
void DocumentWindowBase::ClearOwn() {}

const data::DocumentLine* DocumentWindowBase::shownLine(int r) const
{
    if (m_shown && r >= 1 && r - 1 < m_shown->document().lines.size() && m_lines->StoredValue(r, m_lines->layout().codeColumn))
        return &m_shown->document().lines.at(r - 1);
    return nullptr;
}

const QList<data::DocumentLine>& DocumentWindowBase::rLines() const
{
    // A shared empty list lets the function return a reference when no document is shown. The
    // reference to a document's lines holds only until another one is shown.
    static const QList<data::DocumentLine> none;
    return m_shown ? m_shown->document().lines : none;
}

// Reads one grid row as a document line in two passes: first what stands in the cells and what the
// kind adds, then the calculated amounts, which need those values as input.
data::DocumentLine DocumentWindowBase::lineOfRow(int r) const
{
    data::DocumentLine line;
    line.dindex = r;
    line.set(QStringLiteral("Dindex"), r);
    for (const LineField& f : m_fields.lines) {
        if (f.kind == FieldKind::BatchKey) {
            const QString key = widgets::LineBatchKey(*m_grid, r, f.col);
            // A row without a key stores Null rather than an empty text.
            line.set(f.column, key.isEmpty() ? QVariant() : QVariant(key));
            continue;
        }
        if (f.amount || f.col < 0)
            continue;
        // Text and expiry cells are read as they stand, all other kinds as numbers.
        const QVariant v = cell(r, f.col, f.kind != FieldKind::Text && f.kind != FieldKind::Expiry);
        // An expiry typed as text is converted to its stored form. An amount without a stored
        // value behind it is taken as its format shows it, while one still as stored keeps its
        // full precision.
        if (f.kind == FieldKind::Expiry && v.typeId() == QMetaType::QString)
            line.set(f.column, ValueOfText(v.toString(), f.kind, f.format));
        else if (f.kind == FieldKind::Amount && !m_lines->StoredValue(r, f.col))
            line.set(f.column, data::AsShown(v.toDouble(), f.format));
        else
            line.set(f.column, v);
    }
    AddOwnLineValues(r, line);
    // The line as stored, while the row still holds it (its code cell untouched): an amount whose
    // inputs are still the stored ones stays as stored.
    const data::DocumentLine* stored = shownLine(r);
    for (const LineField& f : m_fields.lines) {
        if (!f.amount)
            continue;
        const LineAmount& a = *f.amount;
        bool asStored = stored && stored->cells.contains(f.column);
        // All inputs must equal the stored ones. A line stored with 10.01 for 3 × 3.335 keeps
        // 10.01 while quantity and price are untouched; with quantity 4 it is worked out again as
        // 13.34.
        for (const QString& input : {a.times, a.of, a.less})
            if (asStored && !input.isEmpty())
                asStored = sameStored(stored->value(input), line.value(input));
        line.set(f.column, asStored ? stored->value(f.column) : QVariant(AmountOf(*f.amount, line.cells)));
    }
    return line;
}

// Collects the document as the window shows it. CheckEnabled has to run first, because it sets the
// line count that goes into 行数. The fixed fields are inserted after the declared ones and replace
// an entry of the same name.
data::Document DocumentWindowBase::BuildDocument()
{
    data::Document doc;
    doc.kind = m_ui->kind;
    for (const HeaderField& f : totalFields(m_fields) + m_fields.header)
        if (const QWidget* w = control(f.control))
            doc.header.insert(f.column, headerValue(w, f.column, f.kind, f.format));
    // During an edit the number is that of the document the edit began with, so a change in the
    // number box cannot direct the save to another document.
    doc.header.insert(QStringLiteral("单号"), m_mode == 2 ? editNumber() : m_txtDanHao->text());
    // A stored date keeps its time of day while the box shows its day.
    const QVariant storedDay = m_shown ? m_shown->document().header.value(QStringLiteral("日期")) : QVariant();
    doc.header.insert(QStringLiteral("日期"), storedDay.toDate() == m_dtpDate->date() && storedDay.isValid()
                                                  ? storedDay
                                                  : QVariant(m_dtpDate->date()));
    doc.header.insert(QStringLiteral("行数"), m_iLineCount);
    doc.header.insert(QStringLiteral("备注"), headerValue(m_txtBeiZhu, QStringLiteral("备注"), FieldKind::Text, {}));
    // A stored line keeps its Dindex while its row holds it, so gaps the stored document had
    // survive an edit; the order stays the grid's.
    int last = 0;
    for (int r : m_lines->RowsInUse()) {
        data::DocumentLine line = lineOfRow(r);
        const data::DocumentLine* stored = shownLine(r);
        line.dindex = std::max(stored ? stored->dindex : r, last + 1);
        line.set(QStringLiteral("Dindex"), line.dindex);
        last = line.dindex;
        doc.lines << line;
    }
    return doc;
}

// --- new, check, cancel ----------------------------------------------------------------------

void DocumentWindowBase::OnNew()
{
    const HandlerRunning running;
    // The first press opens a new document, the second one, under the caption 确定, checks and
    // stores it. A failure on the way in or an exception while saving ends in OnCancel; a failed
    // check leaves the entry open.
    if (m_mode != 1) {
        try {
            if (rt::Today() != data::session().LoginDay)
                data::CheckDocumentDay(m_db); // its answer does not stop the new document
            SetEditMode(1);
            ClearDocument();
            // Follows SetEditMode(1), which enables every entry box and would undo a locked room.
            // The proposed number comes last because ClearDocument empties its box.
            PrepareNewDocument();
            m_txtDanHao->setText(data::DocumentNumber(m_db, m_ui->kind));
        } catch (const std::exception&) {
            data::ShowError(0);
            OnCancel();
        }
        return;
    }
    try {
        // The order spares work and harm: empty boxes and lines first, then the names in the file,
        // and only then the store.
        if (!CheckEnabled() || !CheckRoomAndPartner() || !SaveHeader(false))
            return;
        HidePicker();
        SetEditMode(0);
        // Read back by the number the store reports, which is the valid one. The navigator cannot
        // do this, as the list was moved to the new row while the entry was still open and
        // OnReposition ignored it.
        ShowStoredDocument(m_lastOutcome.number);
        if (m_ui->playsReminder)
            devices::PlayWaveFile(QDir(os::ProgramFolder()).filePath(QStringLiteral("Reminder.w")));
    } catch (const std::exception&) {
        data::ShowError(0);
        OnCancel();
    }
}

// Checks that need only the window, in the order the clerk fills it. The first failure puts the
// focus on its box or line, where there is one, and returns false.
bool DocumentWindowBase::CheckEnabled()
{
    try {
        if (m_dtpDate->date() == DateNotSet)
            m_dtpDate->setDate(rt::Today());
        for (const QString& name : m_ui->requiredBoxes)
            if (widgets::FocusIfEmpty(control(name), QString())) {
                noticeEmptyRoom(control(name), name, m_fields, m_ui->kind);
                return false;
            }
        // The sentinel is an entry of the partner list that is not a partner; choosing it must not
        // pass as a name.
        if (!m_ui->partnerSentinel.isEmpty()) {
            QWidget* partner = control(m_ui->partnerBox);
            if (partner && textOf(partner) == m_ui->partnerSentinel) {
                partner->setFocus();
                return false;
            }
        }
        if (!CheckHeaderRooms())
            return false;
        bool found = false;
        const QString room = textOf(control(m_ui->roomBox));
        // Also sets m_iLineCount, which BuildDocument stores. A kind without a room box passes an
        // empty room here.
        if (!widgets::CheckGridLines(m_iLineCount, *m_grid, room, int(data::KindInfo(m_ui->kind).lineCheck), found)) {
            if (m_ui->placesEditorOnLineGap)
                m_lines->EnterCell();
            return false;
        }
        // Confirming stops at each box not yet marked as visited, so the clerk sees them one after
        // another. Where the row says so, the logged-in operator is proposed. An edited document
        // is not asked for this again.
        if (m_mode == 1) {
            const QString op = data::session().CurrentOperator;
            for (const SignOffBox& box : m_ui->signOffBoxes)
                if (widgets::FocusIfNoTag(control(box.box), box.proposesOperator ? op : QString()))
                    return false;
        }
        return true;
    } catch (const std::exception&) {
        data::ShowError(0);
        return false;
    }
}

// Checks that the room and the partner exist in the file. A kind without a room box, or without a
// partner box or table, passes that part.
bool DocumentWindowBase::CheckRoomAndPartner()
{
    if (auto* room = qobject_cast<QComboBox*>(control(m_ui->roomBox)))
        if (!widgets::CheckStoreRoom(room))
            return false;
    QWidget* partner = control(m_ui->partnerBox);
    const QString table = data::KindInfo(m_ui->kind).partnerTable;
    if (!partner || table.isEmpty())
        return true;
    const QString typed = textOf(partner);
    // A code the box's list did not complete (a partner added since the window filled it) is
    // put as the name it is, as leaving the box with a listed code does.
    if (const std::optional<QString> named = data::NamedPartner(m_db, m_ui->kind, typed)) {
        // The typed text already is the partner's name; otherwise it was a code, and the name
        // takes its place in the box so that the name is what gets stored.
        if (*named == typed)
            return true;
        if (auto* combo = qobject_cast<QComboBox*>(partner)) {
            combo->setCurrentIndex(-1);
            combo->setEditText(*named);
            return true;
        }
        if (auto* box = qobject_cast<QLineEdit*>(partner)) {
            box->setText(*named);
            return true;
        }
    }
    // For an unknown partner the search is opened, yet the result is false even if the clerk picks
    // one: the choice is seen in the box and confirmed with another press.
    if (m_findPartner)
        m_findPartner();
    return false;
}

void DocumentWindowBase::DoCancelUpdate()
{
    try {
        if (m_ui->cancel == CancelStyle::Requery) {
            if (m_closeEditPending)
                m_closeEditPending = false; // a refused close left the row in edit: that is what is undone
            else if (m_list) {
                // Done while the window is still in its entry mode, so OnReposition ignores these
                // moves; OnCancel shows the row afterwards.
                m_list->requery();
                if (m_list->recordCount() > 0)
                    m_list->moveFirst();
            }
        } else {
            m_closeEditPending = false;
        }
    } catch (const std::exception&) {
        data::ShowError(0);
    }
    SetEditMode(0);
    m_cmdCancel->setEnabled(false);
    if (m_ui->cancel == CancelStyle::ShowCurrent)
        DoSplash();
}

// An edit is given up in its own way, by reading the document again. For a new document the list
// follows the kind's CancelStyle; with ShowCurrent, DoCancelUpdate has already shown the row.
void DocumentWindowBase::OnCancel()
{
    if (m_mode == 2) {
        AbandonEdit();
        return;
    }
    DoCancelUpdate();
    HidePicker();
    if (m_ui->cancel == CancelStyle::ShowCurrent)
        return;
    if (shell::Options().ShowDocumentStatus) {
        DoSplash();
        widgets::SetDataCaption(*m_dta, m_sDataCaption);
    } else {
        // Without the status display no document is brought back, so the buttons that act on one
        // stay off.
        m_cmdEdit->setEnabled(false);
        if (QWidget* remove = control(m_ui->removeButton))
            remove->setEnabled(false);
    }
}

// --- save, edit, void ------------------------------------------------------------------------

bool DocumentWindowBase::SaveHeader(bool bReplace)
{
    // Totals beyond any amount are not refused here: the store's door names the line and the
    // field that made them so.
    CeckMoney();
    // The store works the amounts and totals out from the lines again; what the window hands
    // in is what it shows.
    const data::Document doc = BuildDocument();

    {
        // The guard covers only the work with the store; its block ends before the outcome is
        // dealt with.
        ui::BusyGuard busy(this);
        if (StoreObserver())
            StoreObserver()(doc);
        if (bReplace && !m_editing)
            return false; // no edit began: nothing to replace
        // A replacement goes through the document as it was when the edit began, which lets the
        // store notice a change by another seat and report it as changedMeanwhile.
        m_lastOutcome = bReplace ? m_editing->Replace(m_db, doc) : data::SaveNewDocument(m_db, doc);
    }
    ShowOutcome(m_lastOutcome);
    if (!m_lastOutcome.stored)
        return false;
    // The stored number can differ from the one proposed when the entry began.
    m_txtDanHao->setText(m_lastOutcome.number);
    // The document is stored by now, so a failure to refresh the list is reported but does not
    // turn the save into a failure.
    try {
        // The list follows the file: the stored row becomes the navigator's current row.
        if (m_list) {
            m_list->requery();
            m_list->findFirst({{QStringLiteral("单号"), dao::CompareOp::Equal, m_lastOutcome.number}});
        }
    } catch (const std::exception&) {
        data::ShowError(0);
    }
    emit documentChanged(m_lastOutcome.number);
    return true;
}

void DocumentWindowBase::ShowOutcome(const data::StoreOutcome& outcome)
{
    // The store has shown its own alerts as it went; a refusal without one (an engine error
    // it reported through ShowError) needs nothing more here either.
    Q_UNUSED(outcome);
}

// The first press starts the edit, the second checks and stores it. A failed check keeps the entry
// open; a refused store does not, and the document is then shown as the file has it.
void DocumentWindowBase::OnEdit()
{
    const HandlerRunning running;
    if (m_mode != 2) {
        // The document being changed is the one on screen as the file still holds it: whatever
        // happens to the boxes or the list while editing, this is the one the store replaces.
        if (!m_shown || !StillAsShown(data::StoreAction::BeginEdit))
            return;
        m_editing = m_shown;
        SetEditMode(2);
        return;
    }
    // Read before SetEditMode(0), which drops m_editing.
    const QString number = editNumber();
    try {
        if (!CheckEnabled() || !CheckRoomAndPartner())
            return;
        if (SaveHeader(true)) {
            HidePicker();
            SetEditMode(0);
            ShowStoredDocument(number);
            return;
        }
        // Another seat changed or removed the document during the edit: its stored state is shown
        // and what the clerk typed here is dropped.
        if (m_lastOutcome.changedMeanwhile) {
            showStoredAgain(number);
            return;
        }
        reloadAndLocate(number);
    } catch (const std::exception&) {
        data::ShowError(0);
        reloadAndLocate(number);
    }
}

// Compares the shown document with the file before something is done with it. ChangedSince gives
// the text for the clerk, or nothing if all is the same. When the file differs or cannot be read,
// the document is shown afresh and the result is false, so the action has to be asked for again.
bool DocumentWindowBase::StillAsShown(data::StoreAction action)
{
    if (!m_shown)
        return false;
    const QString number = m_shown->number();
    try {
        const std::optional<QString> changed = m_shown->ChangedSince(m_db, action);
        if (!changed)
            return true;
        alerts::DisplayAlert(this, *changed, 3000, alerts::AlertSoundWarning);
    } catch (const std::exception&) {
        data::ShowError(0);
    }
    showStoredAgain(number);
    return false;
}

// Rereads the list and shows the document with this number, or the one at the same place if it is
// gone. An empty number goes by place alone. An entry still open is ended, its changes dropped.
void DocumentWindowBase::showStoredAgain(const QString& number)
{
    HidePicker();
    try {
        SetEditMode(0);
        m_shown.reset(); // the same number, another content: shown afresh
        if (m_list) {
            // A row found gone has no position of its own: the place it was shown at.
            const int shownAt = m_list->absolutePosition();
            // A position of -1 means the row is gone. With 7 remembered in m_listPosition the
            // search goes on at 7, or at 6 if the list now has only 7 rows, counted from 0.
            const int at = std::max(0, shownAt >= 0 ? shownAt : m_listPosition);
            // Detached while the list is reread, so that the moves in between show nothing;
            // attaching it again brings up the final row.
            m_dta->setRecordset(nullptr);
            m_list->requery();
            const int count = m_list->recordCount();
            if (count > 0
                && (number.isEmpty() || !m_list->findFirst({{QStringLiteral("单号"), dao::CompareOp::Equal, number}})))
                m_list->setAbsolutePosition(at < count ? at : count - 1); // voided meanwhile: its neighbour
            // The buttons were set from the list as it was loaded; they follow it as read now, or
            // a list another seat emptied would still offer 修改, 冲销 and 打印 of nothing.
            SetEditMode(0);
            m_dta->setRecordset(m_list.get());
            if (count == 0)
                ClearDocument();
        }
    } catch (const std::exception&) {
        data::ShowError(0);
    }
}

void DocumentWindowBase::listRowGone()
{
    if (m_tellingGone)
        return; // read again already: the row shown next is the file's
    // Held across showStoredAgain, whose attaching of the list returns through OnReposition and
    // DoSplash and could arrive here again for the next row.
    m_tellingGone = true;
    alerts::DisplayAlert(this, data::DocumentChangedText(data::StoreAction::Look, true, m_ui->kind), 3000,
                         alerts::AlertSoundWarning);
    showStoredAgain(QString());
    m_tellingGone = false;
}

// Reloads the whole list if the file holds the number, for a look-up that missed it in a filtered
// or older list. It does not go to that row: OnAll lands where the kind says, and the caller
// searches again. On false the list is unchanged.
bool DocumentWindowBase::ListAgainHolding(const QString& number)
{
    try {
        const QString header = data::KindInfo(m_ui->kind).headerTable;
        const bool held = data::LookUpTyped(m_db, header, QStringLiteral("单号"), number, [&](const QString& text) {
            return !m_db.scalar(QStringLiteral("SELECT 1 FROM ") + dao::quoteIdentifier(header)
                                    + QStringLiteral(" WHERE \"单号\" = ?"),
                                {text})
                        .isNull();
        });
        if (!held)
            return false;
    } catch (const std::exception&) {
        return false; // the file cannot say: the list as loaded answers
    }
    OnAll();
    return true;
}

void DocumentWindowBase::AbandonEdit()
{
    // Nothing was written while editing: what the clerk changed is dropped by showing the stored
    // document again, read from the file rather than from what the window last showed.
    const QString number = editNumber();
    m_closeEditPending = false;
    HidePicker();
    SetEditMode(0);
    m_cmdCancel->setEnabled(false);
    if (!ShowStoredDocument(number))
        reloadAndLocate(number); // voided by another seat meanwhile: the list as the file has it
}

// The way out after a refused or failed save: the whole list is loaded again, which drops a filter
// and ends the entry, and the document is looked up in it.
void DocumentWindowBase::reloadAndLocate(const QString& number)
{
    HidePicker();
    OnAll();
    widgets::FindDocument(*this, number);
    alerts::DisplayAlert(this, QStringLiteral("数据表已被重新打开！"), 3000, alerts::AlertSoundNotice);
}

void DocumentWindowBase::OnRemove()
{
    if (m_ui->remove == RemoveStyle::Void)
        Del(QStringLiteral("冲销该单将使该单产生数据无效,是否冲销该单?"));
    else
        Del(QStringLiteral("删除该单将不会影响现有库存数。是否真的删除 '\""));
}

// Asks, then has the store void or delete the shown document, and moves the list on. True only if
// the store carried it out.
bool DocumentWindowBase::Del(const QString& sMsg)
{
    const HandlerRunning running;
    const bool voiding = m_ui->remove == RemoveStyle::Void;
    // Only a document the window shows as stored is voided, and only as it was shown.
    if (!m_shown || !StillAsShown(voiding ? data::StoreAction::Void : data::StoreAction::Delete))
        return false;
    // A copy, because the question below keeps the window running: the number asked about and the
    // document removed stay the same even if m_shown changes meanwhile.
    const ShownDocument shown = *m_shown;
    const QString number = shown.number();
    try {
        // The second button, No, is the default, so an Enter pressed in haste removes nothing.
        const ui::Answer a = ui::MsgBox(sMsg + number + QLatin1Char('\''),
                                        ui::YesNo | ui::Exclamation | ui::DefaultButton2, QString(), this);
        if (a != ui::Answer::Yes)
            return false;
        {
            ui::BusyGuard busy(this);
            m_lastOutcome = voiding ? shown.Void(m_db) : shown.Delete(m_db);
        }
        ShowOutcome(m_lastOutcome);
        if (m_lastOutcome.changedMeanwhile)
            showStoredAgain(number);
        if (!m_lastOutcome.stored)
            return false;
        int count = 0;
        if (m_list) {
            // Taken before the requery. The document after the removed one moves up into its
            // place; if the last one was removed, the list goes to its first row.
            const int at = std::max(0, m_list->absolutePosition());
            m_dta->setRecordset(nullptr);
            m_list->requery();
            count = m_list->recordCount();
            if (count > 0)
                m_list->setAbsolutePosition(at < count ? at : 0);
        }
        // Sets the buttons from the shortened list first; attaching it then shows the new row, and
        // DoSplash enables 修改 and the remove button for it.
        SetEditMode(0);
        if (m_list)
            m_dta->setRecordset(m_list.get());
        if (count == 0)
            ClearDocument();
        emit documentChanged(number);
        return true;
    } catch (const std::exception&) {
        data::ShowError(0);
        return false;
    }
}

// --- lists and printing ----------------------------------------------------------------------

void DocumentWindowBase::OnList()
{
    if (!StillShown(data::StoreAction::Look))
        return;
    try {
        if (!m_list)
            return;
        // The viewer reads the window's statement a page at a time, so nothing it does moves
        // the window's row; a snapshot of every header only to hand its statement on cost a
        // third of a second and kept tens of megabytes.
        const dao::Recordset::Source src = m_list->source();
        auto source = std::make_shared<lists::PagedSource>(m_db, src.sql, src.values);
        lists::fPView* v = lists::fPView::instance();
        v->setStitle(m_ui->listName);
        v->rName = m_ui->listName;
        if (v->Lvw)
            v->Lvw->setToolTip(QStringLiteral("选中项目双击列表显示该单据！"));
        v->fillSource(std::move(source));
    } catch (const std::exception&) {
        data::ShowError(0);
    }
}

void DocumentWindowBase::OnDetail()
{
    if (!StillShown(data::StoreAction::Look))
        return;
    try {
        const data::DocumentKindInfo& info = data::KindInfo(m_ui->kind);
        // Number and drug code lead, and the remaining columns follow in the table's own order,
        // each of them once.
        QStringList cols{QStringLiteral("\"单号\""), QStringLiteral("\"编号\"")};
        for (const dao::FieldInfo& f : m_db.columns(info.lineTable))
            if (f.name != QStringLiteral("单号") && f.name != QStringLiteral("编号"))
                cols << dao::quoteIdentifier(f.name);
        // Kept in a member because the viewer receives only a plain pointer and reads the rows
        // after this method has returned.
        m_listCopy = m_db.openRecordset(QStringLiteral("SELECT ") + cols.join(QLatin1Char(',')) + QStringLiteral(" FROM ")
                                            + dao::quoteIdentifier(info.lineTable)
                                            + QStringLiteral(" WHERE \"单号\" = ? ORDER BY \"Dindex\""),
                                        dao::RecordsetType::Snapshot, {m_txtDanHao->text()});
        lists::fPView* v = lists::fPView::instance();
        v->setStitle(m_ui->detailTitle);
        v->rName = info.lineTable;
        if (v->Lvw)
            v->Lvw->setToolTip(QStringLiteral("选中项目双击列表显示该药品名录！"));
        v->doFill(true, m_listCopy.get());
    } catch (const std::exception&) {
        data::ShowError(0);
    }
}

// The format is read from the settings for each print, so a changed setting counts from the next
// one on; the kind's default serves if it is missing or unreadable.
PrintRoute DocumentWindowBase::printRoute() const
{
    QString geShi = m_ui->printDefault;
    try {
        geShi = settings::GetSetting(data::session().SettingsAppName, m_ui->printSection, QStringLiteral("GeShi"),
                           m_ui->printDefault);
    } catch (const std::exception&) {
        // An unreadable settings store prints in the default format.
    }
    return RoutePrintFormat(*m_ui, geShi);
}

void DocumentWindowBase::OnPrint(bool preview)
{
    // A slip is handed out as the document: never one of a document voided or changed since it
    // was shown. Changed, it is shown again and printed at the next press.
    if (StillShown(data::StoreAction::Print))
        PrintShown(preview);
}

bool DocumentWindowBase::StillShown(data::StoreAction action)
{
    // With no stored document on screen there is nothing to compare, and the action goes ahead.
    return !m_shown || StillAsShown(action);
}

void DocumentWindowBase::PrintShown(bool preview)
{
    const PrintRoute route = printRoute();
    if (route.gridList) {
        try {
            const PrintFields fields = BuildPrintFields();
            lists::PrintFieldNames() = fields.names;
            QHash<QString, QString>& values = lists::PrintFieldValues();
            // The names and values are shared with the list printing, so those of the previous
            // print must go. A null value is left out, while an empty text is handed over.
            values.clear();
            for (int i = 0; i < fields.names.size() && i < fields.values.size(); ++i)
                if (!fields.values.at(i).isNull())
                    values.insert(fields.names.at(i), fields.values.at(i));
        } catch (const std::exception&) {
            data::ShowError(0); // a slip without its header is no slip: nothing is printed
            return;
        }
        lists::PrintGridList(m_txtDanHao->text(), rt::ShortDateText(m_dtpDate->date()), m_txtBeiZhu->text(), preview,
                             *m_grid, m_ui->listTitle);
        return;
    }
    printing::TblPrint job;
    job.iPrintMode = route.mode;
    job.oGrd = m_grid;
    job.columns = ColumnsOf(m_fields.lines);
    // A list for all kinds: a name this window has no box for, including an empty room or partner
    // name, finds no control and is passed over.
    QStringList names{QStringLiteral("txtDanHao"), QStringLiteral("txtBeiZhu"), QStringLiteral("lblRuKuSum"),
                      QStringLiteral("lblChuKuSum"), QStringLiteral("lblMoney"), QStringLiteral("cboMuBiao"),
                      QStringLiteral("cboLeiXing"), QStringLiteral("cboGYS"), m_ui->roomBox, m_ui->partnerBox};
    for (const SignOffBox& b : m_ui->signOffBoxes)
        names << b.box;
    for (const QString& n : names)
        if (QWidget* w = control(n))
            job.header.insert(n, textOf(w));
    // Handed over as a date, not as text, unlike the other header values.
    job.header.insert(QStringLiteral("dtpDate"), m_dtpDate->date());
    if (preview)
        job.doSetup();
    else
        job.doPrint();
}

// Builds two parallel lists of names and values, in a set order: the three totals, the fields
// marked SignOff, then remark, number and date, and last the fields marked After.
DocumentWindowBase::PrintFields DocumentWindowBase::BuildPrintFields() const
{
    // A null text means "no value" to the list print: every present text goes as text, even "".
    auto text = [](const QString& t) { return t.isNull() ? QStringLiteral("") : t; };
    PrintFields f;
    f.names = {QStringLiteral("进价合计"), QStringLiteral("售价合计"), QStringLiteral("差价合计")};
    f.values = {text(m_lblRuKuSum->text()), text(m_lblChuKuSum->text()), text(m_lblMoney->text())};
    auto add = [&](PrintPlace place) {
        for (const HeaderField& h : m_fields.header) {
            if (h.print != place)
                continue;
            const QWidget* w = control(h.control);
            f.names << h.printName;
            f.values << (h.printsRoomName ? StoreRoomName(qobject_cast<const QComboBox*>(w)) : text(textOf(w)));
        }
    };
    add(PrintPlace::SignOff);
    f.names << QStringLiteral("备注") << QStringLiteral("单号") << QStringLiteral("单号日期");
    f.values << text(m_txtBeiZhu->text()) << text(m_txtDanHao->text()) << text(rt::ShortDateText(m_dtpDate->date()));
    add(PrintPlace::After);
    return f;
}

// The name of the room whose code is in the box. A missing box or an unknown code gives a null
// text, which leaves the field out of the print; a room stored with an empty name gives an empty
// text, which still counts as a value.
QString DocumentWindowBase::StoreRoomName(const QComboBox* box) const
{
    if (!box)
        return {};
    const QVariant name = m_db.scalar(QStringLiteral("SELECT \"名称\" FROM \"库房资料\" WHERE \"编号\" = ?"),
                                      {box->currentText()});
    if (name.isNull())
        return {};
    return name.toString().isEmpty() ? QStringLiteral("") : name.toString();
}

void DocumentWindowBase::OpenLineStock(int row, lists::SalesLineTarget* handOver)
{
    // Stock is looked up for a room, so a kind without one has nothing to open.
    if (m_ui->roomBox.isEmpty())
        return;
    try {
        lists::fCHKc::instance()->OpenForDocumentLine(m_grid->textMatrix(row, 1), textOf(control(m_ui->roomBox)),
                                                      QStringLiteral("找到您要的该批号药品！"), handOver);
    } catch (const std::exception&) {
        data::ShowError(0);
    }
}

// Searches suppliers or customers by part of the name or by the exact code and lets the clerk pick
// one. The box changes only if the dialog is accepted; an empty box just takes the focus.
void DocumentWindowBase::FindPartner(QComboBox* box, bool suppliers)
{
    try {
        const QString typed = box->currentText();
        if (typed.isEmpty()) {
            box->setFocus();
            return;
        }
        // By name, as the clerk searches, and by code, as the box's list completes: the words
        // below then say what the file holds.
        const QString sql = suppliers
            ? QStringLiteral("SELECT \"名称\", \"联系人\", \"编号\" AS \"供货商代码\", \"备注\" FROM \"供货单位\" "
                             "WHERE \"名称\" LIKE ? ESCAPE '\\' OR \"编号\" = ?")
            : QStringLiteral("SELECT \"名称\", \"联系人\", \"编号\" AS \"客户代码\", \"备注\" FROM \"分销客户\" "
                             "WHERE \"名称\" LIKE ? ESCAPE '\\' OR \"编号\" = ?");
        // The typed text is escaped for LIKE, so a % in it is searched as a character instead of
        // matching everything. The code comparison takes the text unescaped.
        auto rs = m_db.openRecordset(sql, dao::RecordsetType::Snapshot,
                                     {QLatin1Char('%') + dao::escapeLike(typed) + QLatin1Char('%'), typed});
        if (rs->eof()) {
            // The confirm stops here: say why, or the clerk presses Enter on a box that looks right.
            const QString text = suppliers
                ? QStringLiteral("供货单位中没有编号为“%1”或名称含“%1”的单位：请键入或选择已有的供货单位，或先在‘供货单位’中增加。")
                : QStringLiteral("客户资料中没有编号为“%1”或名称含“%1”的客户：请键入或选择已有的客户，或先在‘客户资料’中增加。");
            alerts::DisplayAlert(this, text.arg(typed), 3000, alerts::AlertSoundWarning);
            box->setFocus();
            box->lineEdit()->selectAll();
            return;
        }
        shell::fSel dlg(data::fMain());
        dlg.setWindowTitle(QStringLiteral("请双击项目选择或回车确定"));
        widgets::FillListView(*rs, dlg.Lvw);
        if (dlg.exec() == QDialog::Accepted) {
            box->setEditText(dlg.sReture);
            box->lineEdit()->setSelection(0, int(dlg.sReture.size()));
        }
    } catch (const std::exception&) {
        // The search is a convenience: a failure leaves the typed partner as it was.
        data::ShowError(0);
    }
}

// Kinds may set more than this; OnNew calls it once the boxes are enabled and emptied.
void DocumentWindowBase::PrepareNewDocument()
{
    // The default store room of the options, locked there when the options say so.
    auto* room = qobject_cast<QComboBox*>(control(m_ui->roomBox));
    if (!room)
        return;
    const shell::OptionGlobals& o = shell::Options();
    room->setEditText(o.DefaultStoreRoom);
    // Locked only if a default was really filled in: an empty locked box could not be filled, and
    // the required room would block each save.
    if (!room->currentText().isEmpty() && o.StoreRoomLocked)
        room->setEnabled(false);
}

// Asks for the factor until it is usable and hands it on through ScaleFactor. An empty answer
// returns false and leaves factor untouched.
bool DocumentWindowBase::AskPriceFactor(double& factor)
{
    float k = 0;
    while (k == 0) {
        const QString answer = ui::InputBox(
            QStringLiteral(" 请输入整张单据的更改价格系数（例如，上浮15%则输入0.15，又如下降20%则输入-0.2）\r\r"
                           "注意：若更改价格后未确定保存则更改后的价格不会自动保存！"),
            QString(), QStringLiteral("0"), this);
        if (answer.isEmpty())
            return false;
        k = float(numberOf(answer));
        // From -1 to 1 inclusive is accepted. Anything beyond is set back to 0, and 0 keeps the
        // loop asking, since it would change no price.
        if (k > 1 || k < -1) {
            alerts::DisplayAlert(this, QStringLiteral("价格系数太高或太小，更改价格没意义！"), 3000,
                                 alerts::AlertSoundWarning);
            k = 0;
        }
    }
    factor = ScaleFactor(k);
    return true;
}

// Multiplies the prices in one column for every line and calls after for each row it changed, so
// that dependent cells can follow. A row that fails is reported and the others are still done.
void DocumentWindowBase::ScalePrices(int col, double factor, LoosePriceScaling loose,
                                     const std::function<void(int row)>& after)
{
    ui::FlexGrid& g = *m_grid;
    const LineGridLayout& layout = m_lines->layout();
    for (int r = 1; r < g.rows(); ++r) {
        // The price behind the cell (a stored line's), not its shown text.
        const double v = cell(r, col, true).toDouble();
        // Empty rows and lines without a price read as 0 and stay as they are.
        if (v == 0)
            continue;
        try {
            const QString code = g.textMatrix(r, layout.codeColumn);
            // A row without a code is scaled without drug data; ScaledPriceText gets an empty
            // optional then.
            const std::optional<data::DrugUnits> drug = code.isEmpty() ? std::nullopt : data::FindDrug(database(), code);
            g.setTextMatrix(r, col, ScaledPriceText(v, factor, g.textMatrix(r, layout.unitColumn), drug, loose));
            if (after)
                after(r);
        } catch (const std::exception&) {
            data::ShowError(0);
        }
    }
}

void DocumentWindowBase::OnShowAllColumns(bool all)
{
    m_lines->ShowAllColumns(all);
}

// --- window events ---------------------------------------------------------------------------

void DocumentWindowBase::WatchCodeNameCombo(QComboBox* combo, int keepPart, bool enterCompletes)
{
    widgets::WatchCodeNameCombo(combo, keepPart,
                             enterCompletes ? widgets::CodeNameTyping::Completes : widgets::CodeNameTyping::CompletesNotEnter);
    // Enter in the box runs the window's default button (below).
    combo->installEventFilter(this);
    // Keys typed into an editable combo arrive at its line edit, so the filter is needed there as
    // well; eventFilter finds the combo again as the line edit's parent.
    combo->lineEdit()->installEventFilter(this);
}

bool DocumentWindowBase::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        // With the button disabled, as the button table may have it during an edit, Enter goes on
        // to the box's usual handling.
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && m_cmdNew->isEnabled()) {
            // Enter takes the item the typing completed to, as leaving the box would.
            auto* combo = qobject_cast<QComboBox*>(watched);
            widgets::AcceptCodeNameChoice(combo ? combo : qobject_cast<QComboBox*>(watched->parent()));
            m_cmdNew->click();
            // Consumes the key. Passed on, it could reach keyPressEvent as well and press the
            // button a second time.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DocumentWindowBase::keyPressEvent(QKeyEvent* event)
{
    // An MDI child has no dialog to press its default button: Enter that no input took (the
    // window itself, a button, the grid outside its editors) presses the focused button, else
    // 新增 / 确定 while it is enabled.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
        // Only a button inside this window is pressed; the focus may be on a button elsewhere in
        // the program.
        if (focused && focused->isEnabled() && isAncestorOf(focused))
            focused->click();
        else if (m_cmdNew->isEnabled())
            m_cmdNew->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DocumentWindowBase::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    if (isActiveWindow())
        WindowActivated();
    else
        WindowDeactivated();
}

// Makes this window the one that shared menus and pickers work for. Called both for the top-level
// activation and for the MDI area's change of sub-window.
void DocumentWindowBase::WindowActivated()
{
    m_active = true;
    shell::SetActiveDocumentForm(*this);
}

void DocumentWindowBase::WindowDeactivated()
{
    m_active = false;
    // A question already open has itself taken the activation; asking again would stack a second
    // one on it.
    if (!Entering() || m_asking)
        return;
    // Asked once the other window has had its activation: a picker of this window clears
    // bEdit there and is no leaving of the document.
    QTimer::singleShot(0, this, [this] {
        // A dialog this window opened (a question, the supplier list) is no leaving of it, nor
        // is a menu up (the grid menu): where the window system gives a menu the keyboard, the
        // window is deactivated for as long as the menu is up, and a question would shut it.
        // A menu already shut again may still hold the activation for a moment (keys typed ahead
        // close it before this runs): the activation comes back to this window, nobody left it.
        const QWidget* now = QApplication::activeWindow();
        if (!Entering() || m_asking || m_active || QApplication::activeModalWidget()
            || QApplication::activePopupWidget() || (now && now->windowType() == Qt::Popup))
            return;
        m_bEdit = false;
        // Held while the question is open, because the message box deactivates this window and
        // would otherwise start the same question once more.
        m_asking = true;
        const ui::Answer a = ui::MsgBox(EnteringText, ui::YesNo | ui::Exclamation, QString(), this);
        m_asking = false;
        if (a == ui::Answer::Yes) {
            activateWindow();
            setFocus();
        }
    });
}

void DocumentWindowBase::closeEvent(QCloseEvent* event)
{
    if (Entering() || (m_ui->closeRefusedWhileReleased && m_mode != 0)) {
        try {
            // Tells DoCancelUpdate that a close was refused during this entry; a later 取消 then
            // leaves the list as it is instead of requerying it.
            if (m_list && m_list->recordCount() > 0)
                m_closeEditPending = true;
        } catch (const std::exception&) {
            // The refusal itself matters, not the list's count.
        }
        alerts::DisplayAlert(this, EnteringText, 3000, alerts::AlertSoundWarning);
        event->ignore();
        return;
    }
    // Only reached when the window really closes, so a refused close saves no widths.
    m_lines->SaveGridColWidths();
    event->accept();
}

bool DocumentWindowBase::event(QEvent* event)
{
    // The base class dispatches to closeEvent inside this call, so whether the close was accepted
    // can be read only afterwards.
    const bool handled = QWidget::event(event);
    // Known only here, after every kind's closeEvent had its say.
    if (event->type() == QEvent::Close && event->isAccepted() && testAttribute(Qt::WA_DeleteOnClose))
        m_closed = true;
    return handled;
}

void DocumentWindowBase::ShowGridMenu(const QPoint& at)
{
    // The menu is a single instance shared by the document windows, so this window must be made
    // the active one before the menu is set up for its state and current row. exec returns only
    // when the menu has closed.
    shell::SetActiveDocumentForm(*this);
    shell::fmenu& menu = shell::fmenu::instance();
    menu.SetMenu(Entering(), m_grid->row());
    menu.mnuCGJH->exec(at);
}

} // namespace qz::documents
