/*
 * Runs a picker window in which the clerk finds a drug by code, phonetic code or name and hands it
 * to the open document. build() fills the window from a PickerDesign, and finishSetup() then
 * scales it, fixes its size and starts watching its children's events. Typing in txtEnter tries a
 * direct lookup, while DoSearch() fills the candidate list, whose rows lead through CandidateCodes
 * to FindYp(). Key presses pass through eventFilter() to boxKey() and then windowKey(), and the
 * focus changes seen there keep bSpaceBack up to date. Room, database and grid come from the
 * served document, whose bEdit() flag is switched as the picker gains and loses activation.
 */
#include "documents/itempicker.h"

#include "alerts/cMsg.h"
#include "data/druglookup.h"
#include "data/errorreport.h"
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "data/stockqty.h"
#include "widgets/datebox.h"
#include "widgets/figurebox.h"
#include "widgets/gridhelpers.h"
#include "widgets/listfill.h"
#include "documents/documentwindowbase.h"
#include "documents/fAddToGrdSel.h"
#include "documents/stocklabel.h"
#include "platform/dao/recordset.h"
#include "widgets/inputhelpers.h"
#include "widgets/windowlook.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/twips.h"
#include "shell/core/activedocument.h"
#include "shell/core/optionglobals.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHideEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QTableWidget>

namespace qz::documents {

using widgets::ControlTag;
using widgets::SetControlTag;

namespace {

// The mark put in a control's tag. What counts is whether a tag is empty, so the text itself has
// no meaning.
const QString T = QStringLiteral("T");

} // namespace


QString ItemPicker::PickerCaption()
{
    return QStringLiteral("回车确定,按ESC键退出本窗口,空格键返回输入框");
}

// Makes the controls common to the pickers and connects them; they have no place or size until
// build() runs. The window deletes itself on close, so a pointer to it must not be used after
// that.
ItemPicker::ItemPicker(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(PickerCaption());
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);

    lblEnter = new QLabel(this);
    lblEnter->setObjectName(QStringLiteral("lblEnter"));
    txtEnter = new QLineEdit(this);
    txtEnter->setObjectName(QStringLiteral("txtEnter"));
    txtEnter->setToolTip(QStringLiteral("在此键入药品编号或拼音码，或键入药品名称关键词加\"+\"进行模糊查找"));
    lstBeiXuan = new QListWidget(this);
    lstBeiXuan->setObjectName(QStringLiteral("lstBeiXuan"));
    lstBeiXuan->setStyleSheet(QStringLiteral("QListWidget { background: palette(button); }"));
    lblTip = new QLabel(this);
    lblTip->setObjectName(QStringLiteral("lblTip"));
    lblTip->setWordWrap(true);
    lblTip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Frame1 = new QGroupBox(QStringLiteral("备选药品详细资料"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->hide();
    cboDanWei = new QComboBox(this);
    cboDanWei->setObjectName(QStringLiteral("cboDanWei"));
    cboDanWei->setEditable(true);

    // activated comes only from a choice made by the user, so filling the box in offerUnits() does
    // not end up here. m_unitShown is set first, so takeTypedUnit() does not report the same unit
    // a second time.
    connect(cboDanWei, &QComboBox::activated, this, [this] {
        m_unitShown = cboDanWei->currentText();
        unitChanged();
    });
    connect(txtEnter, &QLineEdit::textChanged, this, [this] { lookUpWhileTyping(); });
    connect(lstBeiXuan, &QListWidget::currentRowChanged, this, [this](int row) { candidateChosen(row); });
    // A click on the row that is already current emits no currentRowChanged, so the click is
    // connected as well. A click on another row therefore calls candidateChosen() twice with the
    // same row.
    connect(lstBeiXuan, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { candidateChosen(lstBeiXuan->row(item)); });
}

// Shows the picker over modalOwner when modal, otherwise over the main window. One that is already
// visible is only brought forward: its owner and its modality stay as they are.
void ItemPicker::showPicker(ItemPicker* picker, QWidget* modalOwner, bool modal)
{
    if (picker->isVisible()) {
        picker->raise();
        picker->activateWindow();
        return;
    }
    // A window cannot be its own parent, hence the test against picker; in that case, as without a
    // modalOwner, the main window owns it.
    QWidget* owner = modal && modalOwner && modalOwner != picker ? modalOwner : data::fMain();
    if (picker->parentWidget() != owner) {
        // Reparenting forgets the place; the picker keeps the corner it was put in.
        const QPoint at = picker->pos();
        // The flags are passed again because setParent() with the parent alone would turn the
        // dialog into a plain child widget.
        picker->setParent(owner, picker->windowFlags());
        picker->move(at);
    }
    if (modal) {
        // With WA_DeleteOnClose set, as the constructor does, exec() deletes the dialog before it
        // returns. Nothing may touch picker after this call.
        picker->exec();
        return;
    }
    picker->show();
    picker->raise();
    picker->activateWindow();
}

// Reads the batches of the drug whose code stands in lblBianMa, in the served document's room;
// showDrug() must have filled that label first. The values travel beside the SQL as bound
// parameters.
std::unique_ptr<dao::Recordset> ItemPicker::openBatches(bool withStockOnly)
{
    const BoundQuery query = BatchQuery(lblBianMa->text(), room(), withStockOnly);
    return database().openRecordset(query.sql, dao::RecordsetType::Snapshot, query.values);
}

// Lets the clerk choose a batch from rs in a modal fAddToGrdSel. The chooser gets pointers to this
// picker's own boxes and to the document's grid, with the columns of target telling it where
// things stand. The call returns once the chooser is closed.
void ItemPicker::runBatchChooser(dao::Recordset& rs, int listColumns, const BatchTarget& target,
                                 const std::function<void(fAddToGrdSel&)>& configure)
{
    // Owned by the picker, not the main window: when it closes the window manager hands the
    // activation back to its owner, and Enter and Esc must reach the picker, not the document.
    QPointer<fAddToGrdSel> chooser = new fAddToGrdSel(this);
    // HiddenColumns() is shared state that outlives this call. It is set to "none hidden" for the
    // columns of this list before the fill and again after it, so no setting is carried from one
    // list to the next.
    widgets::HiddenColumns() = QList<bool>(listColumns, false);
    widgets::FillListView(rs, chooser->Lvw);
    widgets::HiddenColumns() = QList<bool>(listColumns, false);
    chooser->ShowPricesApart();
    shell::DocumentWindow* document = servedDocument();
    chooser->txtCtl = txtValue;
    chooser->mfG = document ? document->mfG() : nullptr;
    chooser->txtJingJia = txtRuKuJia;
    chooser->txtShuJia = txtChuKuJia;
    chooser->iPiHaoIndex = qint16(target.batchColumn);
    chooser->iValueIndex = qint16(target.valueColumn);
    chooser->iOpration = qint16(target.operation);
    chooser->sKF = room();
    chooser->iUnitIndex = qint16(target.unitColumn);
    chooser->iCostIndex = qint16(target.costColumn);
    chooser->lblDanWei->setText(cboDanWei->currentText());
    // The caller's changes come after the common settings and so can replace them, and before
    // doWidth(), so that the widths are worked out on the final state.
    if (configure)
        configure(*chooser);
    chooser->doWidth();
    chooser->exec();
    // If the chooser has already gone, the QPointer is null and the delete does nothing.
    delete chooser.data();
    if (isVisible()) {
        raise();
        activateWindow();
    }
}

// The document is given out only while m_servedWindow is set. Callers must expect null and ask
// again each time instead of keeping the pointer.
shell::DocumentWindow* ItemPicker::servedDocument() const
{
    return m_servedWindow ? m_served : nullptr;
}

// The cast gives null both when there is no document and when the document is no
// DocumentWindowBase, so both cases fall back to the shared database.
dao::Database& ItemPicker::database() const
{
    if (auto* window = dynamic_cast<DocumentWindowBase*>(servedDocument()))
        return window->database();
    return data::SharedDatabase(); // a look at the catalogue, for no document
}

// The two members must change together, since servedDocument() judges the one by the other.
void ItemPicker::serve(shell::DocumentWindow* window)
{
    m_served = window;
    m_servedWindow = window ? window->window() : nullptr;
}

// Empty when no document is served or when it has no room box; callers use the text as it is.
QString ItemPicker::room() const
{
    shell::DocumentWindow* w = servedDocument();
    QComboBox* kf = w ? w->cboKF() : nullptr;
    return kf ? kf->currentText() : QString();
}

// Writes the stock of code, in the unit now in the box, to lblKc and returns the figure. nullopt
// means that the read failed, which is different from a stock of 0.
std::optional<double> ItemPicker::showStock(const QString& code)
{
    try {
        QString unit = cboDanWei->currentText();
        // A drug whose pack ratio is not set has no figure in its whole unit: its stock shows in
        // the loose unit, as the batches hold it.
        if (m_drug && m_drug->code == code && !m_drug->ratioSet && data::IsWholeUnit(unit, m_drug->wholeUnit))
            unit = m_drug->looseUnit;
        const double quantity = data::GetStockQty(room(), code, unit);
        lblKc->setText(StockText(quantity, unit, room()));
        return quantity;
    } catch (...) {
        // The stock text is information only: a failed read leaves it as it was.
        return std::nullopt;
    }
}

// Red covers zero as well as negative stock.
void ItemPicker::colourStock(double quantity)
{
    lblKc->setStyleSheet(quantity > 0 ? QStringLiteral("color: black;") : QStringLiteral("color: red;"));
}

int ItemPicker::freeLine(ui::FlexGrid& g, int codeColumn, bool keepFree, const std::function<void()>& appended)
{
    // Taken once, because rows() grows inside the loop; the bound must not run ahead with it.
    const int n = g.rows();
    for (int i = 1; i <= n; ++i) {
        if (i == g.rows() - (keepFree ? 1 : 0)) {
            g.addRow();
            if (appended)
                appended();
            g.setTextMatrix(g.rows() - 1, 0, QString::number(g.rows() - 1));
        }
        g.setRow(i);
        g.setTextMatrix(i, 0, QString::number(i));
        if (g.textMatrix(i, codeColumn).isEmpty())
            break;
    }
    return g.row();
}

void ItemPicker::showLineAtTop(ui::FlexGrid& g, int r)
{
    // The view does not count the heading row, so grid row r is view row r − 1. A row outside the
    // view is ignored.
    if (QTableWidget* view = g.view(); view && r >= 1 && r - 1 < view->rowCount())
        view->scrollTo(view->model()->index(r - 1, 0), QAbstractItemView::PositionAtTop);
}

// The closing steps once a line has been written to the grid: the document looks the drug up and
// reckons its money again, then the picker is made ready for the next drug.
void ItemPicker::lineWritten(shell::DocumentWindow& w, ui::FlexGrid& g, int r, QLineEdit* quantity)
{
    w.FindYaoPingZiLiao(QStringLiteral("编号"), lblBianMa->text());
    bUnitChecked = false;
    w.CeckMoney();
    showLineAtTop(g, r);
    if (quantity)
        quantity->clear();
    focusSearch(true);
    ClearTag();
    if (m_choosing)
        *m_choosing = false;
    // This has to follow focusSearch(): when the search box gains the focus, focusChanged() sets
    // bSpaceBack to false.
    bSpaceBack = true;
}

// Called when the picker is hidden, to put the clerk back where they were in the document. It does
// nothing without a visible document window.
void ItemPicker::handBackKeyboard()
{
    shell::DocumentWindow* document = servedDocument();
    QWidget* w = document ? document->window() : nullptr;
    if (!w || !w->isVisible())
        return;
    QWidget* active = QApplication::activeWindow();
    // Another window the clerk went to keeps the keyboard.
    if (active && active != this && active != w->window())
        return;
    w->window()->activateWindow();
    QWidget* target = w->focusWidget();
    // The widget that last had the focus may have been hidden or disabled in the meantime; then
    // the grid takes the keyboard, or the window itself when there is no grid.
    if (!target || !target->isVisible() || !target->isEnabled() || !w->isAncestorOf(target)) {
        ui::FlexGrid* grid = document->mfG();
        target = grid && grid->view() ? static_cast<QWidget*>(grid->view()) : w;
    }
    target->setFocus(Qt::OtherFocusReason);
}

// Lowers the font by half a point at a time until the text fits, at the latest at 6.5 points: from
// 9 points that is at most five steps. A text may still be too long then. A font sized in pixels
// reports −1 points and is left alone.
void ItemPicker::shrinkToFit(QLabel* label)
{
    const auto tooBig = [label] {
        // A wrapping label is short of height, one on a single line is short of width.
        return label->wordWrap() ? label->heightForWidth(label->width()) > label->height()
                                 : label->sizeHint().width() > label->width();
    };
    QFont f = label->font();
    while (tooBig() && f.pointSizeF() > 6.5) {
        f.setPointSizeF(f.pointSizeF() - 0.5);
        label->setFont(f);
    }
}

void ItemPicker::place(QWidget* w, int left, int top, int width, int height)
{
    w->setGeometry(ui::TwipsRect(this, left, top, width, height));
}

QLabel* ItemPicker::caption(QWidget* parent, const QString& text, int left, int top, int width, int height)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(ui::TwipsRect(this, left, top, width, height));
    return l;
}

// Gives the label its sunken box, name and place in twips. A label passed as made is used instead
// of a new one; either way parent owns it from here on.
QLabel* ItemPicker::boxLabel(QWidget* parent, const char* name, int left, int top, int width, int height, QLabel* made)
{
    QLabel* l = made ? made : new QLabel;
    l->setParent(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setWordWrap(true);
    l->setGeometry(ui::TwipsRect(this, left, top, width, height));
    return l;
}

QWidget* ItemPicker::mainWindow()
{
    return data::fMain();
}

QString ItemPicker::HelpText(const char* searchWords)
{
    return QStringLiteral("   没有找到药品资料.输入编号、拼音码、") + QString::fromUtf8(searchWords)
           + QStringLiteral("后敲回车。示例查找阿莫西林胶囊： (1)输入编码‘10010502’；(2)确定阿莫西林胶囊的编码前两位为10，键入10后回车，再在备选药品中选中；"
                            "(3)输入名称的关键字‘西林’后回车；(4)输入‘阿莫+’后回车，再在备选药品中选中,后面‘+’号表示找出首字包含‘阿莫’字的所有药品；"
                            "(5)输入拼音码‘amxljn’回车检索。");
}

QFont ItemPicker::BoxFont(double points)
{
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(points);
    f.setBold(true);
    return f;
}

// Creates and places the controls that the design describes. d is kept by address and read again
// later, so it must live as long as the picker. Call this once, before finishSetup().
void ItemPicker::build(const PickerDesign& d)
{
    m_design = &d;
    setObjectName(QString::fromLatin1(d.objectName));
    if (d.listCaption)
        caption(this, QString::fromUtf8(d.listCaption), d.listCaptionAt.left, d.listCaptionAt.top, d.listCaptionAt.width,
                d.listCaptionAt.height);
    // Without a place in the design there is no check box, and cek has to be tested for null
    // wherever it is used.
    if (!d.zeroStockAt.isNull()) {
        cek = new QCheckBox(QStringLiteral("药品列表不显示库存为零药品："), this);
        cek->setObjectName(QStringLiteral("cek"));
        cek->setLayoutDirection(Qt::RightToLeft);
        cek->setToolTip(QStringLiteral("选中将在药品列表不显示库存为零的药品"));
        place(cek, d.zeroStockAt);
    }
    place(lstBeiXuan, d.list);
    place(Frame1, d.panel);
    place(lblTip, d.tip);
    lblTip->setText(HelpText(d.searchWords));

    // The three arrays and the captions go by the same index, so a new entry has to be put at the
    // same place in all of them, and in the design's tops.
    static const char* const panelNames[] = {"lblBianMa", "lblMingCheng", "lblChanDi", "lblPingYin",
                                             "lblGuiGe", "lblZhenSanBi", "lblBaoZhang", "lblKc"};
    static const int heights[] = {255, 375, 375, 375, 255, 255, 255, 255};
    QLabel** panelLabels[] = {&lblBianMa, &lblMingCheng, &lblChanDi, &lblPingYin, &lblGuiGe, &lblZhenSanBi, &lblBaoZhang, &lblKc};
    const PanelDesign& p = d.details;
    const QStringList captions = QString::fromUtf8(p.captions).split(QLatin1Char('|'));
    for (int i = 0; i < 8; ++i) {
        // Boxes 0 and 7 (code and stock) take codeWidth, 5 and 6 numberWidth and 1–4 textWidth.
        // Box 6 stands in a column of its own, at midPackLeft.
        const int width = i == 0 || i == 7 ? p.codeWidth : i >= 5 ? p.numberWidth : p.textWidth;
        // The stock shows in a box of its own kind, which keeps its figure whole (stocklabel.h).
        *panelLabels[i] = boxLabel(Frame1, panelNames[i], i == 6 ? p.midPackLeft : p.left, p.tops[i], width, heights[i],
                                   i == 7 ? new StockLabel : nullptr);
        // value() gives an empty text when the design names fewer captions than there are boxes.
        caption(Frame1, captions.value(i), i == 6 ? p.midPackCaptionLeft : p.captionLeft, p.tops[i], p.captionWidth, 255);
    }
    lblZhenSanBi->setAlignment(Qt::AlignCenter);
    lblBaoZhang->setAlignment(Qt::AlignCenter);
    lblBaoZhang->setToolTip(QStringLiteral("中包装仅作为提供数量备注功能，不作为整散拆零的数量换算；"));

    // Comes after the detail labels and before the frame and the boxes: the labels can be used
    // there, while txtValue and the other boxes looked up by name below are not set yet.
    buildExtras();

    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    place(frame, d.inputFrame);
    for (const TwipsRect& at : d.rules) {
        auto* rule = new QFrame(this);
        rule->setFrameStyle(QFrame::HLine | QFrame::Plain);
        place(rule, at);
    }
    place(lblEnter, d.enterLabel);
    lblEnter->setText(QString::fromUtf8(d.enterCaption));
    place(txtEnter, d.enter);
    txtEnter->setFont(BoxFont(d.enterPoints));
    caption(this, QString::fromUtf8(d.unitCaption), d.unitCaptionAt.left, d.unitCaptionAt.top, d.unitCaptionAt.width,
            d.unitCaptionAt.height);
    place(cboDanWei, d.unit);

    for (const PickerBox& b : d.boxes) {
        if (b.caption) {
            QLabel* c = caption(this, QString::fromUtf8(b.caption), b.captionAt.left, b.captionAt.top, b.captionAt.width,
                                b.captionAt.height);
            if (b.captionName)
                c->setObjectName(QString::fromLatin1(b.captionName));
            c->setWordWrap(b.captionWraps);
        }
        QWidget* w = nullptr;
        switch (b.kind) {
        case PickerBox::Number:
        case PickerBox::Price:
        case PickerBox::Text:
            // Number and Price boxes get the numeric key filter, Text does not. Price differs from
            // Number later on, when roomForPrices() widens it.
            w = box(b.name, b.at.left, b.at.top, b.at.width, b.at.height, b.kind != PickerBox::Text);
            break;
        case PickerBox::Date: {
            auto* date = new widgets::DateBox(QStringLiteral("yyyy-MM"), this);
            date->setObjectName(QString::fromLatin1(b.name));
            place(date, b.at);
            w = date;
            break;
        }
        case PickerBox::Label:
            w = boxLabel(this, b.name, b.at.left, b.at.top, b.at.width, b.at.height);
            break;
        case PickerBox::CaptionOnly:
            break;
        }
        if (!w)
            continue;
        // Only boxes entered here take part in the key and focus rules of boxKey() and
        // focusChanged().
        if (b.input != PickerBox::NotInput)
            m_inputs.append({w, b.input});
        if (b.points > 0)
            w->setFont(BoxFont(b.points));
        if (b.toolTip)
            w->setToolTip(QString::fromUtf8(b.toolTip));
    }
    // Looked up by object name, so these names in the design must match exactly. A box that the
    // design does not have leaves its pointer null.
    txtValue = edit("txtValue");
    txtRuKuJia = edit("txtRuKuJia");
    txtChuKuJia = edit("txtChuKuJia");
    lblRuKuJia = label("lblRuKuJia");
    lblChuKuJia = label("lblChuKuJia");
    if (cek) {
        try {
            cek->setChecked(BoxValue(settings::GetSetting(data::session().SettingsAppName, QStringLiteral("System"),
                                                          QStringLiteral("CekNoSplash0"), QStringLiteral("0")))
                            != 0);
        } catch (...) {
            // The box starts unticked when the setting cannot be read.
        }
    }
}

// Direct children only: a control of the same name deeper down, for instance in the detail panel,
// is not found.
QLineEdit* ItemPicker::edit(const char* name) const
{
    return findChild<QLineEdit*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

QLabel* ItemPicker::label(const char* name) const
{
    return findChild<QLabel*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

// The keys shared by the input boxes. Space goes back to the search text without selecting it, so
// it can be added to; Up and Down go to the candidates. True means that the key is used up, which
// holds for the arrows even when the list is empty.
bool ItemPicker::walkBoxKey(QKeyEvent* e)
{
    const int key = e->key();
    if (key == Qt::Key_Space) {
        focusSearch(false);
        return true;
    }
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        if (lstBeiXuan->count() > 0)
            lstBeiXuan->setFocus();
        return true;
    }
    return false;
}

// Keeps the drug and shows it in the panel in place of the help text. showStock() and
// takeTypedUnit() work from the m_drug stored here.
void ItemPicker::showDrug(const CatalogDrug& d)
{
    m_drug = d;
    showPanel(true);
    lblBianMa->setText(d.code);
    lblMingCheng->setText(d.name);
    lblGuiGe->setText(d.guiGe);
    lblChanDi->setText(m_design && m_design->originInPanel ? d.origin : d.maker);
    // A ratio that is not set shows as an empty box, not as a number.
    lblZhenSanBi->setText(d.ratioSet ? rt::NumberText(d.ratio) : QString());
    // A middle pack of 0 is left blank only if the design asks for it; otherwise 0 is shown.
    lblBaoZhang->setText(d.midPack == 0 && m_design && m_design->blankNoMidPack ? QString() : rt::NumberText(d.midPack));
    lblPingYin->setText(d.approval);
}

// Fills the unit box and selects the last unit for loose, otherwise the first: of two units that
// is index 1 or 0, of a single one 0 in both cases. units() must not be empty, since at() needs an
// entry.
void ItemPicker::offerUnits(const CatalogDrug& d, bool loose)
{
    const QStringList units = d.units();
    const int chosen = loose ? int(units.size()) - 1 : 0;
    cboDanWei->clear();
    cboDanWei->addItems(units);
    cboDanWei->setCurrentIndex(chosen);
    cboDanWei->setEditText(units.at(chosen));
    // Recorded as already shown, so that takeTypedUnit() calls unitChanged() only after a real
    // change.
    m_unitShown = units.at(chosen);
}

// Checks the text in the editable unit box against the drug. False means that it was refused: the
// clerk has been told and stands in the box again, so the caller should go no further. Without a
// drug there is nothing to check and the result is true.
bool ItemPicker::takeTypedUnit()
{
    if (!m_drug)
        return true;
    const QString typed = cboDanWei->currentText();
    const std::optional<QString> unit = TypedUnit(*m_drug, typed);
    if (!unit) {
        alerts::DisplayAlert(this, UnitRefusalText(*m_drug, typed), 3000, alerts::AlertSoundWarning);
        attend(cboDanWei);
        return false;
    }
    // Typing in an editable combo box need not move its index, so index and text are both brought
    // to the unit found.
    if (const int at = cboDanWei->findText(*unit); cboDanWei->currentIndex() != at || typed != *unit) {
        cboDanWei->setCurrentIndex(at);
        cboDanWei->setEditText(*unit);
    }
    if (*unit != m_unitShown) {
        m_unitShown = *unit;
        unitChanged();
    }
    return true;
}

// Passes a printable key on to the search box, so that typing elsewhere goes on there. False
// leaves keys without a printable character to the caller.
bool ItemPicker::typeIntoSearch(QKeyEvent* e)
{
    const QString typed = e->text();
    if (typed.isEmpty() || !typed.at(0).isPrint())
        return false;
    txtEnter->setFocus();
    QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->text());
    // The copy meets eventFilter() like any key for txtEnter, so a space is swallowed there.
    QCoreApplication::sendEvent(txtEnter, &copy);
    return true;
}

QLineEdit* ItemPicker::box(const char* name, int left, int top, int width, int height, bool numeric)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(ui::TwipsRect(this, left, top, width, height));
    if (numeric)
        widgets::NumericKeyFilter::install(e);
    return e;
}

// Fits the finished window to the screen. It comes after build(), because roomForPrices() reads
// m_design without a test.
void ItemPicker::finishSetup(int widthTwips, int heightTwips)
{
    try {
        resize(ui::TwipsSize(widthTwips, heightTwips, ui::TwipsPerPixel(this)));
        widgets::ScaleFormControls(this);
        // The help text is long and its box fixed: it is set a little smaller rather than run
        // past the bottom. So is a caption with less room between its boxes than its text needs.
        shrinkToFit(lblTip);
        for (QLabel* l : findChildren<QLabel*>()) {
            if (l != lblTip && !l->wordWrap() && !l->text().isEmpty())
                shrinkToFit(l);
        }
        roomForTwoStockLines();
        roomForPrices();
        // Has to follow the two steps that make room: once the size is fixed, resize() no longer
        // changes it.
        setFixedSize(size());
        placeBottomRight();
    } catch (...) {
        // Each step of the load ignores its failure: the picker works at any size and place.
    }
    // Only children that exist by now are watched. One added later would miss the key and focus
    // handling.
    for (QWidget* child : findChildren<QWidget*>()) {
        // The inner edits of combos and date boxes forward to their box, which is watched.
        if (qobject_cast<QComboBox*>(child->parentWidget()) || qobject_cast<QAbstractSpinBox*>(child->parentWidget()))
            continue;
        child->installEventFilter(this);
    }
}

// Makes the stock box tall enough for two lines and lets the window grow by the same amount.
void ItemPicker::roomForTwoStockLines()
{
    // In the scaled font, as the box draws it: the design gave it one line.
    const int extra = StockLabel::HeightFor(lblKc, 2) - lblKc->height();
    if (extra <= 0)
        return;
    // The box lies inside Frame1, so its top is turned into the window's coordinates before it is
    // compared with the window's children.
    const int stockTop = lblKc->mapTo(this, QPoint(0, 0)).y();
    const int below = Frame1->geometry().bottom() + 1;
    lblKc->resize(lblKc->width(), lblKc->height() + extra);
    // What stands beside the stock box (the panel itself, the candidate list, the help text, a
    // list laid over it) grows with it; what stands below the panel moves down.
    for (QObject* child : children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow())
            continue;
        const QRect g = w->geometry();
        // Example with stock top 200, panel end 230 and extra 17: a box at 240 moves to 257, a
        // list from 10 to 229 becomes 17 taller, and a label that ends at 150 stays as it is.
        if (g.top() >= below)
            w->move(g.left(), g.top() + extra);
        else if (g.bottom() >= stockTop)
            w->resize(g.width(), g.height() + extra);
    }
    resize(width(), height() + extra);
}

namespace {

// A plain frame that other controls stand on (the input frame, the detail panel).
bool isPanel(const QWidget* w)
{
    const auto* frame = qobject_cast<const QFrame*>(w);
    return frame && frame->metaObject() == &QFrame::staticMetaObject && frame->frameShape() != QFrame::NoFrame
           && frame->frameShape() != QFrame::HLine && frame->frameShape() != QFrame::VLine;
}

// A rule drawn between the rows of a frame.
bool isRule(const QWidget* w)
{
    const auto* frame = qobject_cast<const QFrame*>(w);
    return frame && frame->frameShape() == QFrame::HLine;
}

// Widens w by `by`, and with it what reached its right edge inside it (the detail panel's boxes).
void stretchRight(QWidget* w, int by, int near)
{
    const int inner = w->contentsRect().right();
    for (QObject* child : w->children())
        if (auto* c = qobject_cast<QWidget*>(child); c && !c->isWindow() && c->geometry().right() >= inner - near)
            stretchRight(c, by, near);
    w->resize(w->width() + by, w->height());
}

} // namespace

// Widens the price boxes until the widest price fits, then carries the growth outwards: first the
// neighbours in the row, then the frames and their rules, then what reached the right edge, and at
// last the window.
void ItemPicker::roomForPrices()
{
    struct Placed {
        QWidget* w;
        QRect was;
    };
    // The places before any change. The later steps compare them with the present ones to see what
    // stood on which frame and how far it has moved.
    QList<Placed> placed;
    int right = 0;
    for (QObject* child : children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow()) {
            placed.append({w, w->geometry()});
            right = std::max(right, w->geometry().right() + 1);
        }
    const int margin = std::max(0, width() - right);
    bool grown = false;
    for (const PickerBox& b : m_design->boxes) {
        auto* box = b.kind == PickerBox::Price ? findChild<QLineEdit*>(QString::fromLatin1(b.name), Qt::FindDirectChildrenOnly) : nullptr;
        if (!box)
            continue;
        // Example: a box 60 wide that needs 80 gives extra 20; a neighbour in its row at 170 moves
        // to 190. A box that is wide enough already is left alone.
        const int extra = widgets::FigureWidth(box, WidestPrice) - box->width();
        if (extra <= 0)
            continue;
        const QRect row = box->geometry();
        // What stands to its right in its row moves along (a box laid under it widens with it).
        for (const Placed& p : placed) {
            // The present place, not the one in was: with two price boxes in a row, each 20 short,
            // what stands to the right of both moves by 40 in all.
            const QRect g = p.w->geometry();
            if (p.w == box || g.bottom() < row.top() || g.top() > row.bottom() || isPanel(p.w) || isRule(p.w))
                continue; // another row, the frame it stands on, a rule between rows
            if (g.left() > row.left())
                p.w->move(g.left() + extra, g.top());
            else if (g.left() == row.left() && g.right() == row.right())
                p.w->resize(g.width() + extra, g.height());
        }
        box->resize(box->width() + extra, box->height());
        grown = true;
    }
    if (!grown)
        return;
    // A frame keeps what it held as far from its right edge as before, and a rule across it
    // still reaches across it.
    for (const Placed& f : placed) {
        if (!isPanel(f.w))
            continue;
        // The furthest right edge of what the frame held, before and now. If it went from 259 to
        // 299, the frame becomes 40 wider. −1 means that the frame held nothing and stays as it
        // is.
        int held = -1;
        int heldNow = -1;
        for (const Placed& p : placed)
            if (p.w != f.w && !isPanel(p.w) && !isRule(p.w) && f.was.contains(p.was)) {
                held = std::max(held, p.was.right());
                heldNow = std::max(heldNow, p.w->geometry().right());
            }
        const int wider = heldNow - held;
        if (held < 0 || wider <= 0)
            continue;
        f.w->resize(f.w->width() + wider, f.w->height());
        for (const Placed& p : placed) {
            if (isRule(p.w) && p.was.top() >= f.was.top() && p.was.bottom() <= f.was.bottom() && p.was.left() < f.was.right()
                && p.was.right() > f.was.left())
                p.w->resize(p.was.width() + wider, p.was.height());
        }
    }
    // The window keeps its margin beyond them; what reached its right edge still does.
    int now = 0;
    for (const Placed& p : placed)
        now = std::max(now, p.w->geometry().right() + 1);
    // The growth found room inside the old extent, so the window keeps its width.
    if (now <= right)
        return;
    // (What stands on a frame is the frame's.)
    const auto onPanel = [&](const Placed& p) {
        return std::any_of(placed.begin(), placed.end(), [&](const Placed& f) { return f.w != p.w && isPanel(f.w) && f.was.contains(p.was); });
    };
    const int near = fontMetrics().horizontalAdvance(QLatin1Char('x'));
    // Things within one letter's width of the old right edge count as reaching it and are drawn
    // out to the new one, the rest keep their width. Frame1 is a QGroupBox and not a panel to
    // isPanel(), so it can be widened here along with its boxes.
    for (const Placed& p : placed)
        if (p.was.right() + 1 >= right - near && p.w->geometry().right() + 1 < now && !onPanel(p))
            stretchRight(p.w, now - p.w->geometry().right() - 1, near);
    // Example: width 410 with contents up to 400 has a margin of 10; contents up to 440 then give
    // 450.
    resize(now + margin, height());
}

// Puts the focus on w with its text selected, so that typing replaces it. Null is allowed and does
// nothing.
void ItemPicker::attend(QWidget* w)
{
    if (!w)
        return;
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->selectAll();
    else if (auto* c = qobject_cast<QComboBox*>(w); c && c->lineEdit())
        c->lineEdit()->selectAll();
    else if (auto* s = qobject_cast<QAbstractSpinBox*>(w))
        s->selectAll();
    w->setFocus();
}

// Unlike attend(), this also marks the box, which visited() reports until clearVisits() empties
// the tag.
void ItemPicker::visit(QWidget* w)
{
    attend(w);
    markVisited(w);
}

void ItemPicker::markVisited(QWidget* w)
{
    SetControlTag(w, T);
}

bool ItemPicker::visited(const QWidget* w)
{
    return !ControlTag(w).isEmpty();
}

void ItemPicker::clearVisits(std::initializer_list<QWidget*> boxes)
{
    for (QWidget* w : boxes)
        SetControlTag(w, QString());
}

void ItemPicker::focusSearch(bool selectAll)
{
    if (selectAll)
        txtEnter->selectAll();
    txtEnter->setFocus();
}

// The detail panel and the help text take turns: exactly one of them is set to show.
void ItemPicker::showPanel(bool shown)
{
    Frame1->setVisible(shown);
    lblTip->setVisible(!shown);
}

// Runs at each change of the search text, including changes made by the program. A lookup that
// throws is reported and then treated as a miss.
void ItemPicker::lookUpWhileTyping()
{
    const QString t = txtEnter->text();
    bool hit = false;
    try {
        hit = TypingChain(database(), t, [this](const QString& field, const QString& key) { return FindYp(field, key); });
    } catch (...) {
        data::ShowError(0);
    }
    if (!hit)
        typingMissed();
    // Removes the mark left by the last search, so that the next Enter searches for the new text.
    SetControlTag(lstBeiXuan, QString());
    bUnitChecked = false;
    typingDone();
}

// The first Enter after a change of text searches and gives true, even when nothing was found.
// Later ones give false, which leaves the key to the caller's next step.
bool ItemPicker::SearchOnFirstEnter()
{
    if (!ControlTag(lstBeiXuan).isEmpty())
        return false;
    DoSearch();
    SetControlTag(lstBeiXuan, T);
    return true;
}

// True when there is nothing to choose between: fewer than two units, or two with the same name.
bool ItemPicker::UnitsEqual() const
{
    return cboDanWei->count() < 2 || cboDanWei->itemText(0) == cboDanWei->itemText(1);
}

void ItemPicker::readUnit(UnitWalk& walk) const
{
    walk.unitsEqual = UnitsEqual();
    walk.unitText = cboDanWei->currentText();
    walk.unitChecked = bUnitChecked;
}

// Searches the catalogue for the text, fills the list and loads the first hit. An empty text
// returns before the cursor or the window is touched.
void ItemPicker::DoSearch()
{
    const QString t = txtEnter->text();
    if (t.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setEnabled(false);
    lblEnter->setStyleSheet(QStringLiteral("color: red;"));
    lblEnter->setText(QStringLiteral("稍候.."));
    // The search keeps the event loop waiting, so the notice is drawn at once; otherwise it would
    // appear only when the search is over.
    lblEnter->repaint();
    // Clearing and filling the list can change its current row. While this is set,
    // candidateChosen() ignores those signals, which would meet codes that do not match the rows
    // yet.
    m_filling = true;
    lstBeiXuan->clear();
    CandidateCodes.clear();
    beforeFill();
    SearchResult found;
    try {
        found = SearchCatalogue(database(), t, zeroStockRoom());
    } catch (...) {
        // The search ends with no candidates; the window comes back as it was.
        data::ShowError(0);
    }
    QStringList texts;
    texts.reserve(found.rows.size());
    for (const Candidate& c : found.rows) {
        texts << CandidateText(c, m_design && m_design->blankBeforeBracket);
        // Texts and codes are added in step: row i of the list belongs to CandidateCodes.at(i).
        CandidateCodes << c.code;
    }
    lstBeiXuan->addItems(texts);
    m_filling = false;
    // Must come before the focus is set below, since a disabled window's controls cannot take it.
    setEnabled(true);
    QApplication::restoreOverrideCursor();
    if (lstBeiXuan->count() > 0) {
        lstBeiXuan->setFocus();
        lstBeiXuan->setCurrentRow(0);
        // If row 0 is current already, setCurrentRow() emits nothing; the direct call makes sure
        // that the first hit is loaded. Otherwise the lookup runs twice for the same code.
        candidateChosen(0);
    } else {
        // Disabling the window for the search dropped the focus: nothing found, the search box
        // takes it back so the text can be corrected.
        txtEnter->setFocus();
    }
    lblEnter->setStyleSheet(QString());
    lblEnter->setText(QStringLiteral("输入"));
}

void ItemPicker::candidateChosen(int row)
{
    // An emptied list reports row −1, which ends here like any row without a code.
    if (m_filling || row < 0 || row >= CandidateCodes.size())
        return;
    try {
        FindYp(QStringLiteral("编号"), CandidateCodes.at(row));
    } catch (...) {
        data::ShowError(0);
    }
}

// The first look at a key, before windowKey(). True uses the key up.
bool ItemPicker::boxKey(QWidget* w, QKeyEvent* e)
{
    if (inputOf(w) != PickerBox::NotInput && w != txtEnter)
        return walkBoxKey(e);
    const int key = e->key();
    if (w == txtEnter) {
        // A space never gets from the keyboard into the search text.
        if (key == Qt::Key_Space)
            return true;
        if ((key == Qt::Key_Up || key == Qt::Key_Down) && lstBeiXuan->count() > 0) {
            lstBeiXuan->setFocus();
            // False although the focus has moved: eventFilter() then sends the same key on to the
            // list, so one press both enters the list and moves in it.
            return false;
        }
    }
    return false;
}

PickerBox::Input ItemPicker::inputOf(const QWidget* w) const
{
    if (w == txtEnter)
        return PickerBox::SetsSpaceBack;
    for (const auto& [box, input] : m_inputs)
        if (box == w)
            return input;
    return PickerBox::NotInput;
}

// Sets whether Space leads back to the search box. Entering an input box turns this off. Leaving
// one sets it by the box's kind: SetsSpaceBack turns it on, KeepsSpaceBack leaves it as it is, and
// other kinds turn it off.
void ItemPicker::focusChanged(QWidget* w, bool gained)
{
    const PickerBox::Input input = inputOf(w);
    if (input == PickerBox::NotInput)
        return;
    if (gained)
        bSpaceBack = false;
    else if (input != PickerBox::KeepsSpaceBack)
        bSpaceBack = input == PickerBox::SetsSpaceBack;
}

// A room is given only while the box is ticked. Ticked without a document it is an empty text,
// which is not the same as nullopt.
std::optional<QString> ItemPicker::zeroStockRoom()
{
    if (cek && cek->isChecked())
        return room();
    return std::nullopt;
}

void ItemPicker::typingDone()
{
    if (m_choosing)
        *m_choosing = false;
}

// Runs each time the window becomes active. The clerk may have changed the room in the document in
// the meantime, so the title and the stock are renewed each time.
void ItemPicker::activated()
{
    shell::DocumentWindow* w = servedDocument();
    if (w)
        w->CltVisible(false);
    Frame1->setTitle(QStringLiteral("库房") + room() + QStringLiteral("药品详细资料"));
    if (bFound)
        roomShown();
    // While a choice is running, neither the document's edit flag nor the focus may change;
    // deactivated() keeps to the same rule.
    if (choosing())
        return;
    if (w)
        w->bEdit() = false;
    txtEnter->setFocus();
}

void ItemPicker::roomShown()
{
    if (m_drug)
        showStock(m_drug->code);
}

void ItemPicker::deactivated()
{
    if (choosing())
        return;
    if (shell::DocumentWindow* w = servedDocument())
        w->bEdit() = true;
}

void ItemPicker::unloading()
{
    // Cleared before deactivated(), which does nothing while choosing() holds and would then leave
    // the document's bEdit() off.
    if (m_choosing)
        *m_choosing = false;
    deactivated();
    // The same key that build() reads, so the tick is there again in the next picker.
    if (cek)
        settings::SaveSetting(data::session().SettingsAppName, QStringLiteral("System"), QStringLiteral("CekNoSplash0"),
                              cek->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

// The keys that work anywhere in the window. Enter takes the next step of enterWalk(), and Esc
// goes through close() so that closeEvent() and unloading() run.
bool ItemPicker::windowKey(QWidget*, QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        enterWalk();
        return true;
    case Qt::Key_Escape:
        close();
        return true;
    case Qt::Key_Space:
        if (bSpaceBack)
            focusSearch(true);
        if (m_design && m_design->spaceOnlyBack)
            return bSpaceBack;
        // In these designs Space is used up wherever it gets this far, and the unit has to be
        // checked again.
        bUnitChecked = false;
        return true;
    default:
        return false;
    }
}

// Sees the events of the watched children before they do. Keys can be used up here, while focus
// changes are only noted and then go on as usual.
bool ItemPicker::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    // The drop-down list of a combo box is a window of its own and keeps its usual keys.
    if (!w || w->window() != this)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* e = static_cast<QKeyEvent*>(event);
        if (boxKey(w, e) || windowKey(w, e))
            return true;
        // Up and Down in the list arrive at the list after it took the focus.
        if (w == txtEnter && (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) && lstBeiXuan->hasFocus()) {
            QCoreApplication::sendEvent(lstBeiXuan, event);
            return true;
        }
        break;
    }
    case QEvent::FocusIn:
        focusChanged(w, true);
        break;
    case QEvent::FocusOut:
        focusChanged(w, false);
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

// For keys that reach the dialog itself. They get the same treatment first, so QDialog does not
// act on Enter and Esc by its own rules.
void ItemPicker::keyPressEvent(QKeyEvent* event)
{
    if (!windowKey(focusWidget(), event))
        QDialog::keyPressEvent(event);
}

bool ItemPicker::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        activated();
    else if (event->type() == QEvent::WindowDeactivate)
        deactivated();
    return QDialog::event(event);
}

void ItemPicker::placeBottomRight()
{
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        const QSize outer = frameGeometry().size();
        // right() and bottom() name the last pixel inside, hence the + 1. Example at 15 twips to
        // the pixel, where 300 twips are 20 pixels: a 500 × 400 window in an area of 1920 × 1040
        // goes to 1420, 620.
        move(area.right() + 1 - outer.width(), area.bottom() + 1 - outer.height() - ui::TwipsToPixels(this, 300));
    }
}

void ItemPicker::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only now is the frame known; placed once, a picker moved by the clerk stays where it is.
    if (!m_placed) {
        m_placed = true;
        placeBottomRight();
    }
}

void ItemPicker::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // A spontaneous event comes from the window system, for instance on minimising; the keyboard
    // goes back only when the program hides the picker.
    if (!event->spontaneous())
        handBackKeyboard();
}

void ItemPicker::closeEvent(QCloseEvent* event)
{
    unloading();
    QDialog::closeEvent(event);
}

} // namespace qz::documents
