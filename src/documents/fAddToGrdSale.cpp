/*
 * Takes one drug from search to a finished line of a sales document: unit, batch and quantity,
 * price and discount factor, then the write into the sales window's grid and its parallel cost
 * grid. FindYp fills the panel, and each Enter runs enterWalk, which rereads the boxes, asks
 * NextSaleStop where to stop and either waits there or goes on to writeLine. Between Enters,
 * progress lives in bUnitDone and in visit marks on the boxes, which ClearTag wipes for the next
 * drug. The price and factor boxes feed netPrice, whose result in lblShiJia becomes the price of
 * the line.
 */
#include "documents/fAddToGrdSale.h"

#include "alerts/cMsg.h"
#include "data/batchprice.h"
#include "data/errorreport.h"
#include "data/shareddata.h"
#include "data/stockkey.h"
#include "widgets/gridhelpers.h"
#include "documents/fAddToGrdSel.h"
#include "documents/fCHSalePX.h"
#include "documents/salepickerrules.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/shownprice.h"
#include "platform/ui/twips.h"
#include "shell/core/activedocument.h"
#include "shell/core/optionglobals.h"
#include "shell/core/settingkeys.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

namespace qz::documents {

using widgets::ControlTag;

namespace {

const QString System = QStringLiteral("System");

QString Setting(const QString& key, const QString& fallback)
{
    return settings::GetSetting(data::session().SettingsAppName, System, key, fallback);
}

// A key of settingkeys.h read with the default of the moment: the load and the activation of
// this window act on different defaults for the same two keys.
bool SettingOn(const shell::SettingKey& key, const char* fallback)
{
    // The stored text counts as on when it reads as a number other than zero. Reading a setting
    // may throw, so the callers wrap this in their own try blocks.
    return BoxValue(settings::GetSetting(data::session().SettingsAppName, key.sectionName(), key.keyName(),
                                         QString::fromLatin1(fallback)))
           != 0;
}

void SaveSystem(const QString& key, const QString& value)
{
    settings::SaveSetting(data::session().SettingsAppName, System, key, value);
}

// Options hold a markup as a fraction while the boxes show percent: 0.15 becomes "15.00".
QString Percent(float fraction)
{
    return rt::Format(double(fraction) * 100, QStringLiteral("0.00"));
}

// A null database field becomes an empty string, so it can be joined into the customer lines
// without a check of its own.
QString Text(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

// Built once and shared; the constructor reads its size from here again. The constructor looks the
// boxes up by the names given here, so a renamed entry must be renamed there too.
const PickerDesign& Design()
{
    // 300 twips wider than the 6180 of the first design: the price list's buttons and the price
    // row hold a loose unit's price at eight decimals whole ("14.28571429").
    static const PickerDesign d{
        .objectName = "fAddToGrdSale", .searchWords = "药品名称", .blankNoMidPack = true,
        // Narrower than the design so its box ends before the detail panel's caption.
        .zeroStockAt = {60, 60, 3240, 240}, .list = {60, 330, 3375, 2700},
        // The panel 60 twips wider than the first design, its boxes 120: the stock's figure and
        // its unit stand whole on the first line of their box ("130.285714285714盒").
        .panel = {3420, 60, 3000, 2970}, .tip = {3500, 120, 2840, 2900},
        .details = {"编号:|名称:|厂商:|批文:|规格:|整散比:|中包装|现库存:", 780, 2340,
                    {270, 590, 1030, 1470, 1910, 2230, 2230, 2560},
                    2160, 2160, 600, 120, 1680, 660},
        .inputFrame = {60, 3075, 6300, 870},
        .enterCaption = "输 入:", .enterLabel = {120, 3160, 540, 255}, .enter = {660, 3120, 1440, 300}, .enterPoints = 10.5,
        .unitCaption = "单 位:", .unitCaptionAt = {2160, 3160, 540, 255}, .unit = {2700, 3120, 1020, 300},
        .boxes = {{"txtValue", PickerBox::Number, PickerBox::NotInput, "数 量:", {3780, 3160, 540, 255},
                   {4320, 3120, 1980, 300}, nullptr, 10.5},
                  {"txtChuKuJia", PickerBox::Price, PickerBox::NotInput, "预设售价:", {120, 3580, 840, 255},
                   {990, 3540, 1470, 300}, "lblChuKuJia", 9, "售价"},
                  // the cost, out of sight under the price
                  {"txtRuKuJia", PickerBox::Price, PickerBox::NotInput, nullptr, {}, {990, 3540, 1470, 300}},
                  {"txtZheKou", PickerBox::Number, PickerBox::NotInput, "折扣系数", {2520, 3580, 780, 255},
                   {3300, 3540, 840, 300}, "lblzhekou", 0, "双击此处更改客户的折扣系数"},
                  {"lblShiJia", PickerBox::Label, PickerBox::NotInput, "折后实价:", {4200, 3580, 810, 255},
                   {5010, 3540, 1320, 300}, "lblZheKouTip", 0, "折扣后实际销售给此客户的价格"},
                  {nullptr, PickerBox::CaptionOnly, PickerBox::NotInput, "客户信息：", {120, 4020, 6240, 255}, {},
                   "lblHuiYuanTip"},
                  {nullptr, PickerBox::CaptionOnly, PickerBox::NotInput, "地址：", {120, 4320, 6240, 255}, {},
                   "lblHuiYuanTip2"}},
        // with the two lines of customer information 4680
        .width = 6480, .height = 4140,
    };
    return d;
}

} // namespace

// --- life cycle ------------------------------------------------------------------------------

fAddToGrdSale* fAddToGrdSale::instance(bool create)
{
    return loaded<fAddToGrdSale>(create);
}

// The served window and its store room are set before the picker is shown, so the first display
// already belongs to this sale. A sales window without a room box gives an empty room.
void fAddToGrdSale::ShowFor(fCHSalePX& w, bool modal)
{
    fAddToGrdSale* picker = instance();
    picker->setSales(&w);
    picker->sKF = w.cboKF() ? w.cboKF()->currentText() : QString();
    showPicker(picker, &w, modal);
}

void fAddToGrdSale::Unload()
{
    closeLoaded<fAddToGrdSale>();
}

fAddToGrdSale::fAddToGrdSale(QWidget* owner)
    : ItemPicker(owner)
{
    build(Design());
    holdWhileChoosing(bInBatchChooser);
    // The cost box shares its rectangle with the price box and would cover or be covered by it.
    // Hidden, it still carries the cost that the below-cost check, the cost grid and the
    // double-click on the price read.
    txtRuKuJia->hide();
    lblzhekou = label("lblzhekou");
    txtZheKou = edit("txtZheKou");
    lblZheKouTip = label("lblZheKouTip");
    lblShiJia = label("lblShiJia");
    lblHuiYuanTip = label("lblHuiYuanTip");
    lblHuiYuanTip2 = label("lblHuiYuanTip2");

    // Either factor of the net price recomputes it on any change of text, including changes made
    // by code such as FindYp, unitChanged or activated. Callers therefore never set lblShiJia
    // after filling these boxes.
    connect(txtChuKuJia, &QLineEdit::textChanged, this, [this] { netPrice(); });
    connect(txtZheKou, &QLineEdit::textChanged, this, [this] { netPrice(); });

    // Load: each step stands alone, a failing one leaves its controls as designed.
    bool customerLines = false;
    // The height is only chosen here and applied by finishSetup at the end. The two customer lines
    // start at 4020 and 4320 twips; the second ends at 4575, so they need the 4680 form and are
    // hidden in the short one of 4140.
    int clientHeight = Design().height;
    try {
        customerLines = SettingOn(shell::keys::cekKeHuInfo, "0");
        clientHeight = customerLines ? 4680 : Design().height;
    } catch (...) {
        // Without the setting the window keeps its short form.
    }
    lblHuiYuanTip->setVisible(customerLines);
    lblHuiYuanTip2->setVisible(customerLines);
    try {
        if (SettingOn(shell::keys::cekZheKou, "0")) {
            lblzhekou->show();
            txtZheKou->show();
        } else {
            lblzhekou->hide();
            txtZheKou->hide();
            lblZheKouTip->setText(QStringLiteral("售给此客户实价:"));
            // Where the factor was; it ends where the net price box begins.
            lblZheKouTip->setGeometry(ui::TwipsRect(this, 2520, 3580, 1380, 255));
            // The net price box grows to the left and keeps its right edge: 3960 + 2370 and the
            // design's 5010 + 1320 both end at 6330.
            lblShiJia->setGeometry(ui::TwipsRect(this, 3960, 3540, 2370, 300));
        }
    } catch (...) {
        // The factor box stays as designed.
    }
    try {
        bShuJiaAsShuJia2 = SettingOn(shell::keys::cekShuJiaAsShujia2, "1");
    } catch (...) {
        bShuJiaAsShuJia2 = true;
    }
    bInBatchChooser = false;
    try {
        const shell::OptionGlobals& o = shell::Options();
        // The percentages last used come back from the settings that unloading wrote; until there
        // are any, the markups of the options stand in, with txtJia2 and txtJia4 sharing one
        // default.
        txtJia2->setText(Setting(QStringLiteral("txtJia2"), Percent(o.DefaultMarkup2)));
        txtJia3->setText(Setting(QStringLiteral("txtJia3"), Percent(o.DefaultRetailMarkup)));
        txtJia4->setText(Setting(QStringLiteral("txtJia4"), Percent(o.DefaultMarkup2)));
    } catch (...) {
        // The boxes keep their design values.
    }
    showPanel(false);
    // Computed once by hand, so that the net price and the fourth button agree with the loaded
    // boxes even if no text change has fired.
    netPrice();
    finishSetup(Design().width, clientHeight);
    if (auto* hint = fraJiaGe->findChild<QLabel*>(QStringLiteral("Label2")))
        shrinkToFit(hint);
}

void fAddToGrdSale::buildExtras()
{
    // The price list lies over the candidate list, hidden until a batch is chosen.
    fraJiaGe = new QGroupBox(QStringLiteral("价格列表"), this);
    fraJiaGe->setObjectName(QStringLiteral("fraJiaGe"));
    fraJiaGe->setAutoFillBackground(true);
    place(fraJiaGe, 60, 330, 3375, 2700);
    auto* label2 = new QLabel(QStringLiteral("  据实际情况按售价上浮或优惠给客户(负数表示优惠)："), fraJiaGe);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setWordWrap(true);
    // Below the group's title, which is taller than a line of the hint.
    label2->setGeometry(ui::TwipsRect(this, 60, 300, 3250, 450));
    const char* rowCaptions[] = {"预设售价:", "预设价上浮:", "预设价上浮:", "售价上浮:", "预设售价2:", "预设零售价:"};
    // The rows count from 0 but the percentage boxes are named one higher: row 1 has txtJia2
    // beside cmdJia1. Row 0 takes the plain price, rows 4 and 5 the batch's retail prices, so
    // those three have no percentage.
    QLineEdit** percentBoxes[] = {nullptr, &txtJia2, &txtJia3, &txtJia4, nullptr, nullptr};
    for (int i = 0; i < 6; ++i) {
        // Rows are 320 twips apart from 750 down; the last button starts at 750 + 5 * 320 = 2350
        // and ends at 2670, just inside the frame's 2700.
        const int top = 750 + i * 320;
        caption(fraJiaGe, QString::fromUtf8(rowCaptions[i]), 60, top + 30, 1020, 255);
        if (QLineEdit** boxPtr = percentBoxes[i]) {
            auto* e = box(QStringLiteral("txtJia%1").arg(i + 1).toLatin1().constData(), 0, 0, 0, 0, true);
            // Qt hides a widget when its parent changes, so show() must follow setParent. The box
            // then appears and disappears together with the frame.
            e->setParent(fraJiaGe);
            e->show();
            e->setGeometry(ui::TwipsRect(this, 1080, top, 600, 300));
            e->setText(QStringLiteral("10"));
            caption(fraJiaGe, QStringLiteral("%"), 1700, top + 30, 200, 255);
            *boxPtr = e;
            // textEdited fires for typing and not for setText, so loading the saved percentages
            // computes nothing. The index caught here is the row's, which is also that of its
            // button.
            connect(e, &QLineEdit::textEdited, this, [this, i] { recomputeMarkup(i); });
        }
        auto* b = new QPushButton(fraJiaGe);
        b->setObjectName(QStringLiteral("cmdJia%1").arg(i));
        b->setToolTip(QStringLiteral("点击此按扭按此价格卖给客户"));
        b->setGeometry(ui::TwipsRect(this, 1920, top, 1380, 320));
        // A click leaves the focus where it is, so it does not set bOutsideInputs through
        // focusChanged.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [this, i] { PriceButtonClicked(i); });
        cmdJia[size_t(i)] = b;
    }
    // A zero price marks the button as empty; clicking it leads to the price box instead of
    // selling at nothing.
    cmdJia[0]->setText(QStringLiteral("0.000"));
    fraJiaGe->hide();
}

fAddToGrdSale::~fAddToGrdSale() = default;

// The cast is unchecked and relies on setSales, which accepts no other type of window. It gives
// null when no window is served, and callers test for that.
fCHSalePX* fAddToGrdSale::sales() const
{
    return static_cast<fCHSalePX*>(servedDocument());
}

void fAddToGrdSale::setSales(fCHSalePX* w)
{
    serve(w);
}

// Follows the sales window each time the picker comes to the front, since its room or customer may
// have changed meanwhile. The room is taken first so that the base activation already runs with
// it.
void fAddToGrdSale::activated()
{
    fCHSalePX* w = sales();
    try {
        if (w && w->cboKF())
            sKF = w->cboKF()->currentText();
    } catch (...) {
        // The room stays as the sales window last gave it.
    }
    ItemPicker::activated();
    try {
        const bool factorFromCustomer = SettingOn(shell::keys::cekZheKou, "1");
        const bool fillLines = SettingOn(shell::keys::cekKeHuInfo, "1");
        // One query serves both the factor and the information lines, and none is made when both
        // settings are off.
        const QVariantList c = (factorFromCustomer || fillLines) ? customerRow() : QVariantList();
        if (factorFromCustomer) {
            if (!c.isEmpty()) {
                if (!c.at(0).isNull() && !Text(c.at(0)).isEmpty())
                    sngZheKou = float(c.at(0).toDouble());
                // A factor of zero would bring every net price to nothing, so it counts as no
                // discount, which is 1.
                if (sngZheKou == 0)
                    sngZheKou = 1;
            }
            // Four decimals at most hide the noise of the float: 0.95 held as 0.94999999 still
            // shows as "0.95". Setting the text also recomputes the net price.
            txtZheKou->setText(rt::Format(double(sngZheKou), QStringLiteral("0.0###")));
        } else {
            // With the factor switched off, 1 keeps a discount from an earlier customer out of the
            // net price.
            txtZheKou->setText(QStringLiteral("1"));
        }
        if (fillLines) {
            QString info = QStringLiteral("客户信息：");
            QString address = QStringLiteral("地址:");
            if (!c.isEmpty()) {
                info += QStringLiteral(" 电话:") + Text(c.at(1)) + QStringLiteral(" 联系人:") + Text(c.at(2));
                address += Text(c.at(3)) + QStringLiteral(" 备注:") + Text(c.at(4));
            }
            lblHuiYuanTip->setText(info);
            lblHuiYuanTip2->setText(address);
        }
    } catch (...) {
        data::ShowError(0);
    }
}

// Saves the three markup percentages as typed, under the keys the constructor reads back.
void fAddToGrdSale::unloading()
{
    ItemPicker::unloading();
    SaveSystem(QStringLiteral("txtJia2"), txtJia2->text());
    SaveSystem(QStringLiteral("txtJia3"), txtJia3->text());
    SaveSystem(QStringLiteral("txtJia4"), txtJia4->text());
}

// Gives the customer's row, or an empty list when there is no sales window, no customer box or no
// customer of that name. Callers read it by position: 0 factor, 1 telephone, 2 contact, 3 address,
// 4 remarks. A change of the SELECT must keep that order.
QVariantList fAddToGrdSale::customerRow()
{
    fCHSalePX* w = sales();
    if (!w || !w->cboKeHu())
        return {};
    QVariantList found;
    database().forEachRow(
        QStringLiteral("SELECT \"折扣系数\",\"电话\",\"联系人\",\"地址\",\"备注\" FROM \"分销客户\" WHERE \"名称\" = ? LIMIT 1"),
        {w->cboKeHu()->currentText()}, [&](const QVariantList& row) {
            found = row;
            return false;
        });
    return found;
}

// --- search and detail panel -----------------------------------------------------------------

void fAddToGrdSale::beforeFill()
{
    fraJiaGe->hide();
}

// Without a matching drug no price may stay behind; clearing the sale price also recomputes the
// net price through its signal.
void fAddToGrdSale::typingMissed()
{
    txtRuKuJia->clear();
    txtChuKuJia->clear();
}

void fAddToGrdSale::typingDone()
{
    // A new search may lead to another drug, so its unit has to be settled again in the walk.
    bUnitDone = false;
    ItemPicker::typingDone();
}

// Fills the panel for one drug and starts its walk afresh. A failing query is reported and then
// treated like a drug not found: the panel is hidden and bDrugShown goes false, which makes
// enterWalk refuse to go on.
bool fAddToGrdSale::FindYp(const QString& sField, const QString& sFind)
{
    std::optional<CatalogDrug> drug;
    try {
        drug = FindDrugBy(database(), sField, sFind);
    } catch (...) {
        data::ShowError(0);
    }
    if (!drug) {
        showPanel(false);
        bDrugShown = bFound = false;
        return false;
    }
    showDrug(*drug);
    offerUnits(*drug, sales() && sales()->Cek() && sales()->Cek()->isChecked());
    // Whole-unit prices whatever the unit shown: the catalogue keeps them per loose unit.
    ui::ShowPrice(txtRuKuJia, OfferedPriceText(*drug, drug->cost, drug->wholeUnit), 3);
    ui::ShowPrice(txtChuKuJia, rt::FullPriceText(data::SalePriceInUnit(drug->sale, drug->wholeUnit, drug->wholeUnit,
                                                                       drug->looseUnit, drug->ratio),
                                                 3),
                  3);
    // The stock must be shown first, because its colour is taken from the figure then standing in
    // lblKc.
    showStock(drug->code);
    colourStock(BoxValue(lblKc->text()));
    bDrugShown = bFound = true;
    // Marks left from the drug before would let the walk skip the batch or the price of this one.
    ClearTag();
    return true;
}

// Puts the walk back to its start: no box counts as visited, the price caption loses the wording
// batchStep gave it and the price list gives the candidates back.
void fAddToGrdSale::ClearTag()
{
    clearVisits({txtChuKuJia, txtEnter, lblZhenSanBi, txtZheKou});
    lblChuKuJia->setText(QStringLiteral("预设售价"));
    fraJiaGe->hide();
}

// Cost, sale price and stock are restated for the unit now chosen. Both prices start again from
// the catalogue values in m_drug rather than from the boxes, so switching back and forth adds up
// no rounding, but a price typed by hand is replaced.
void fAddToGrdSale::unitChanged()
{
    if (m_drug) {
        const QString unit = cboDanWei->currentText();
        ui::ShowPrice(txtRuKuJia, OfferedPriceText(*m_drug, m_drug->cost, unit), 3);
        ui::ShowPrice(txtChuKuJia,
                      rt::FullPriceText(data::SalePriceInUnit(m_drug->sale, unit, m_drug->wholeUnit, m_drug->looseUnit,
                                                              m_drug->ratio),
                                        3),
                      3);
    }
    showStock(lblBianMa->text());
    if (lblKc->text().isEmpty())
        lblKc->setText(QStringLiteral("未指定库房"));
}

// Runs on each change of price or factor and overwrites lblShiJia, so a price taken from a button
// holds only until one of the two boxes changes. The fourth button is refreshed along with it; the
// second and third are set in batchStep and when their percentage is typed.
void fAddToGrdSale::netPrice()
{
    ui::ShowPrice(lblShiJia, NetPriceText(ui::PriceTextOf(txtChuKuJia), txtZheKou->text()), 3);
    recomputeMarkup(3);
}

// Takes the row of the button, not the number in the box's name; rows without a percentage are
// left as they are.
void fAddToGrdSale::recomputeMarkup(int i)
{
    QLineEdit* percent = i == 1 ? txtJia2 : i == 2 ? txtJia3 : i == 3 ? txtJia4 : nullptr;
    if (percent)
        ui::ShowPrice(cmdJia[size_t(i)], MarkupText(BoxValue(ui::PriceTextOf(txtChuKuJia)), BoxValue(percent->text())), 2);
}

// A button with a price sells at that price and carries the walk on as Enter would. One that reads
// zero has nothing to offer, so the price box is selected for typing.
void fAddToGrdSale::PriceButtonClicked(int i)
{
    QPushButton* b = cmdJia[size_t(i)];
    if (BoxValue(b->text()) != 0) {
        // The price of the button as it reads, without the discount factor.
        ui::CopyPrice(lblShiJia, b);
        enterWalk();
        return;
    }
    txtChuKuJia->setSelection(0, txtChuKuJia->text().size());
    txtChuKuJia->setFocus();
}

// --- keys ----------------------------------------------------------------------------------

bool fAddToGrdSale::boxKey(QWidget* w, QKeyEvent* e)
{
    const int key = e->key();
    const bool numberBox = w == txtRuKuJia || w == txtChuKuJia || w == txtValue || w == txtZheKou;
    if (key == Qt::Key_Space && (numberBox || w == txtEnter)) {
        // From a number box the space first moves to the search box and is then handled there;
        // being consumed, it never lands in the figure.
        if (numberBox)
            txtEnter->setFocus();
        return windowKey(w, e);
    }
    // The arrows lead into the candidate list. They are consumed even when the list is empty, so
    // they have no other effect in these boxes.
    if ((numberBox || w == txtEnter) && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        if (lstBeiXuan->count() > 0)
            lstBeiXuan->setFocus();
        return true;
    }
    return false;
}

bool fAddToGrdSale::windowKey(QWidget* focus, QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        enterWalk();
        return true;
    case Qt::Key_Escape: {
        // Closing may take the sales window with it or run code that does; the guarded pointer
        // then reads null and the flag is left alone.
        QPointer<fCHSalePX> w = sales();
        close();
        if (w)
            w->bEdit() = true;
        return true;
    }
    case Qt::Key_Space:
        if (bOutsideInputs)
            focusSearch(true);
        bUnitDone = false;
        return true;
    default:
        break;
    }
    const QString typed = e->text();
    // These two characters jump to the candidate list and are not typed anywhere.
    if (typed == QStringLiteral("&") || typed == QStringLiteral("'")) {
        lstBeiXuan->setFocus();
        return true;
    }
    // Typing once the focus left the inputs goes to the search box.
    if (bOutsideInputs && focus != txtEnter && typeIntoSearch(e))
        return true;
    return false;
}

// Qt reports the loss of focus before the gain, so going from the search box to the quantity sets
// the flag and clears it again. It stays set only when the focus leaves for something that is not
// an input, and typing or a space then returns to the search box.
void fAddToGrdSale::focusChanged(QWidget* w, bool gained)
{
    const bool input = w == txtEnter || w == txtValue || w == txtChuKuJia || w == txtRuKuJia || w == txtZheKou
                       || w == txtJia2 || w == txtJia3 || w == txtJia4;
    if (gained && input)
        bOutsideInputs = false;
    else if (!gained && (w == txtEnter || w == txtChuKuJia))
        bOutsideInputs = true;
}

bool fAddToGrdSale::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == txtChuKuJia) {
            // A double-click on the price briefly shows the hidden cost.
            alerts::DisplayAlert(this, txtRuKuJia->text(), 3000, alerts::AlertSoundNotice);
            return true;
        }
        if (watched == txtZheKou) {
            AskUpdateCustomerDiscount();
            return true;
        }
    }
    return ItemPicker::eventFilter(watched, event);
}

// --- the entry walk --------------------------------------------------------------------------

void fAddToGrdSale::enterWalk()
{
    if (SearchOnFirstEnter() || !bDrugShown || !takeTypedUnit())
        return;
    SaleWalk walk;
    // Collects everything NextSaleStop decides on. It is called again after the chooser, because
    // batch, quantity and price may have changed in the boxes by then.
    auto read = [&] {
        walk.unitsEqual = UnitsEqual();
        walk.unitText = cboDanWei->currentText();
        walk.unitDone = bUnitDone;
        walk.stock = BoxValue(lblKc->text());
        walk.quantity = BoxValue(txtValue->text());
        walk.batchDone = visited(txtEnter);
        walk.priceVisited = visited(txtChuKuJia);
        walk.price = BoxValue(ui::PriceTextOf(txtChuKuJia));
        // isHidden tells whether the box itself was switched off by the setting; isVisible would
        // also be false whenever the window is not on screen.
        walk.factorShown = !txtZheKou->isHidden();
        walk.factorVisited = visited(txtZheKou);
        walk.cost = BoxValue(ui::PriceTextOf(txtRuKuJia));
        walk.net = BoxValue(ui::PriceTextOf(lblShiJia));
    };
    read();
    for (;;) {
        const SaleStop stop = NextSaleStop(walk);
        // NextSaleStop may settle the unit while deciding, so its answer is kept for the next
        // Enter before any case returns.
        bUnitDone = walk.unitDone;
        switch (stop) {
        case SaleStop::NoStock:
            alerts::DisplayAlert(this, QStringLiteral("没有库存,不能继续！请填写入库单录入库存！"), 3000, alerts::AlertSoundStop);
            focusSearch(true);
            return;
        case SaleStop::Unit: attend(cboDanWei); return;
        case SaleStop::TooMuch:
            alerts::DisplayAlert(this, QStringLiteral("库存数小于您输入的数量,不能继续！"), 3000, alerts::AlertSoundStop);
            txtValue->setFocus();
            return;
        case SaleStop::BatchStep:
            if (!batchStep())
                return;
            read();
            walk.batchDone = true;
            // The stock checks were passed before the chooser; it checked the quantity itself.
            walk.stock = std::max(walk.stock, walk.quantity);
            walk.unitDone = true;
            continue;
        case SaleStop::Quantity: widgets::FocusIfZero(txtValue, QStringLiteral("1")); return;
        case SaleStop::PriceVisit: widgets::FocusIfNoTag(txtChuKuJia, QString()); return;
        case SaleStop::PriceZero: widgets::FocusIfZero(txtChuKuJia, QString()); return;
        case SaleStop::FactorVisit: widgets::FocusIfNoTag(txtZheKou, QString()); return;
        case SaleStop::BelowCost:
            if (!belowCostPasses())
                return;
            // The answer has been given and no figure has changed, so the line is written at once
            // instead of asking NextSaleStop again.
            writeLine();
            return;
        case SaleStop::WriteLine: writeLine(); return;
        }
    }
}

// Runs the batch chooser and, once a quantity stands, marks the search box as visited, which is
// how later Enters know the batch is done. Returns false when the walk must end here.
bool fAddToGrdSale::batchStep()
{
    fCHSalePX* w = sales();
    try {
        std::unique_ptr<dao::Recordset> rs = openBatches(true);
        bInBatchChooser = true;
        const data::LineColumns& c = columnsOf<fCHSalePX>();
        // The retail prices of the batch go to the price list's last two buttons.
        runBatchChooser(*rs, rs->fieldCount() + 1, {c[LineRole::Batch], c[LineRole::Quantity], 11, c[LineRole::Unit]},
                        [&](fAddToGrdSel& chooser) {
                            // A sale's cost stands in the cost grid, row for row with its lines.
                            chooser.costGrid = w ? w->mfg2() : nullptr;
                            chooser.iCostIndex = fCHSalePX::CostPrice;
                            chooser.lblZhengSanBi = lblZhenSanBi;
                            chooser.cmdJia4 = cmdJia[4];
                            chooser.cmdJia5 = cmdJia[5];
                            chooser.retailMode = w ? w->Cek() : nullptr;
                        });
    } catch (...) {
        data::ShowError(0);
    }
    lblChuKuJia->setText(QStringLiteral("售 价"));
    // The quantity box tells the outcome: zero means nothing was taken, so the user is sent back
    // to the search.
    if (BoxValue(txtValue->text()) == 0) {
        focusSearch(true);
        return false;
    }
    markVisited(txtEnter);
    try {
        if (BoxValue(settings::GetSetting(data::session().SettingsAppName, shell::keys::AllowSplashJia.sectionName(),
                                          shell::keys::AllowSplashJia.keyName(),
                                          shell::keys::AllowSplashJia.defaultValue()))
            != 0) {
            fraJiaGe->show();
            fraJiaGe->raise();
            // Read after the chooser, so the markups start from the price as it stands for the
            // chosen batch. The last two buttons are not touched here because the chooser has them
            // in hand.
            const double p = BoxValue(ui::PriceTextOf(txtChuKuJia));
            ui::CopyPrice(cmdJia[0], txtChuKuJia);
            ui::ShowPrice(cmdJia[1], MarkupText(p, BoxValue(txtJia2->text())), 2);
            ui::ShowPrice(cmdJia[2], MarkupText(p, BoxValue(txtJia3->text())), 2);
            ui::ShowPrice(cmdJia[3], MarkupText(p, BoxValue(txtJia4->text())), 2);
        }
    } catch (...) {
        // The walk goes on without the price list.
    }
    return true;
}

// Decides on a net price below cost. With ForbidBelowCost set it is refused without a question;
// otherwise only a Yes lets it pass. Either refusal puts the focus on the price box.
bool fAddToGrdSale::belowCostPasses()
{
    const QString head = QStringLiteral("销售实价") + lblShiJia->text() + QStringLiteral("小于进价！") + QChar(13) + QChar(13);
    if (shell::Options().ForbidBelowCost) {
        alerts::DisplayAlert(this,
                             head + QStringLiteral("由于admin已设定了当销售实价小于进价时禁止销售功能，因此请重新输入售价或由admin在选项中取消该设定！"),
                             3000, alerts::AlertSoundWarning);
        txtChuKuJia->setFocus();
        return false;
    }
    if (ui::MsgBox(head + QStringLiteral("继续吗？"), ui::YesNo | ui::Question, QString(), this) != ui::Answer::Yes) {
        txtChuKuJia->setFocus();
        return false;
    }
    return true;
}

// Writes the picked drug into a free line of the sale, offers to update the stored price and
// factor, then readies the picker for the next drug. Without a grid nothing happens and the boxes
// keep their contents.
void fAddToGrdSale::writeLine()
{
    fCHSalePX* w = sales();
    ui::FlexGrid* g = w ? w->mfG() : nullptr;
    ui::FlexGrid* g2 = w ? w->mfg2() : nullptr;
    if (!g)
        return;
    try {
        using R = LineRole;
        const data::LineColumns& c = columnsOf<fCHSalePX>();
        // The cost grid keeps row for row with the lines.
        const int r = freeLine(*g, c[R::Code], false, [&] {
            if (g2)
                g2->setRows(g->rows());
        });
        g->setTextMatrix(r, c[R::Code], lblBianMa->text());
        g->setTextMatrix(r, c[R::Name], lblMingCheng->text());
        g->setTextMatrix(r, c[R::Unit], cboDanWei->currentText());
        g->setTextMatrix(r, c[R::Quantity], SaleQuantityText(BoxValue(txtValue->text())));
        g->setTextMatrix(r, c[R::Sale], rt::FullPriceText(BoxValue(ui::PriceTextOf(lblShiJia)), 3));
        // The boxes carry more than they show: the quantity's tooltip holds the batch, and the
        // tooltip and tag of lblZhenSanBi hold the form and the packing. Changing those tooltips
        // elsewhere would change the line.
        g->setTextMatrix(r, c[R::Batch], txtValue->toolTip());
        // The line posts to the very row chosen, not to one its price happens to key.
        widgets::SetLineBatchKey(*g, r, c[R::Batch], fAddToGrdSel::BatchKeyOf(txtValue));
        g->setTextMatrix(r, c[R::Form], lblZhenSanBi->toolTip());
        g->setTextMatrix(r, c[R::Packing], ControlTag(lblZhenSanBi));
        if (g2) {
            // When freeLine reuses an empty row its callback may not have run, so the cost grid is
            // brought to length before its cell is written.
            if (g2->rows() < g->rows())
                g2->setRows(g->rows());
            g2->setTextMatrix(r, fCHSalePX::CostPrice, rt::NumberText(BoxValue(ui::PriceTextOf(txtRuKuJia))));
        }
        w->FindYaoPingZiLiao();
    } catch (...) {
        data::ShowError(0);
    }
    bUnitDone = false;
    showLineAtTop(*g, g->row());
    // Both questions must come before the boxes are cleared, since they read the price, the unit,
    // the factor and the batch from them.
    if (shell::Options().AllowNonStockInPrices) {
        try {
            AskUpdateSalePrice();
        } catch (...) {
            data::ShowError(0);
        }
    }
    if (!txtZheKou->isHidden())
        AskUpdateCustomerDiscount();
    txtValue->clear();
    focusSearch(true);
    ClearTag();
    bInBatchChooser = false;
    bOutsideInputs = true;
}

// Offers to make the price just used the drug's standing price. It asks nothing when the catalogue
// has no price, when no price per loose unit can be derived or when the price used is the
// catalogue's own in this unit.
void fAddToGrdSale::AskUpdateSalePrice()
{
    dao::Database& db = database();
    const QString code = lblBianMa->text();
    std::optional<CatalogDrug> drug = FindDrugBy(db, QStringLiteral("编号"), code);
    if (!drug)
        return;
    QVariant stored;
    db.forEachRow(QStringLiteral("SELECT \"售价\" FROM \"药品名录\" WHERE \"编号\" = ? LIMIT 1"), {code},
                  [&](const QVariantList& row) {
                      stored = row.value(0);
                      return false;
                  });
    if (stored.isNull() || Text(stored).isEmpty())
        return;
    // The catalogue keeps the price per loose unit, with every digit: a line in the whole unit is
    // stored divided by 整散比.
    const QString unit = cboDanWei->currentText();
    const double offered = BoxValue(ui::PriceTextOf(txtChuKuJia));
    const std::optional<double> loosePrice = LoosePrice(offered, unit, *drug);
    // A line in the whole unit of a drug without a pack ratio says nothing of a price per loose
    // unit (its save is refused for the same reason): the catalogue keeps its own.
    if (!loosePrice)
        return;
    if (data::IsCataloguePrice(offered, unit, drug->wholeUnit, drug->looseUnit, drug->ratio, stored.toDouble()))
        return;
    // For a ratio of 14, a price of 28 per whole unit is stored as 2.
    const double loose = rt::NumberText(*loosePrice).toDouble();
    QString question = QStringLiteral("销售出库价格已改变，是否更改药品'") + lblMingCheng->text() + QStringLiteral("'的预设售价每") + unit
                       + rt::Format(offered, rt::PricePattern(3)) + QStringLiteral("元？");
    if (bShuJiaAsShuJia2)
        question += QStringLiteral("将售价2改为") + Text(stored) + QStringLiteral("元？");
    if (ui::MsgBox(question, ui::YesNo | ui::Question, QString(), this) != ui::Answer::Yes)
        return;
    // SQL takes the right-hand sides from the row as it was, so 售价2 receives the old price and not
    // the new one.
    db.execute(QStringLiteral("UPDATE \"药品名录\" SET \"售价2\" = \"售价\", \"售价\" = ? WHERE \"编号\" = ?"),
               {loose, code});
    // Only a batch row keyed without its cost price is this batch's; it keeps its prices per
    // loose unit, as the catalogue does.
    const QString key = data::StockBatchKeyWithoutPrice(sKF, code, txtValue->toolTip());
    // If no batch row has this key the statement changes nothing, and only the catalogue gets the
    // new price.
    db.execute(QStringLiteral("UPDATE \"FCKC\" SET \"售价2\" = \"售价\", \"售价\" = ? WHERE \"Index\" = ?"),
               {loose, key});
}

// Offers to store the factor in the box as the customer's default. Reached from a double-click on
// the factor and after each line while the factor box is switched on, so an unchanged factor must
// return without a question.
void fAddToGrdSale::AskUpdateCustomerDiscount()
{
    try {
        fCHSalePX* w = sales();
        const QString customer = w && w->cboKeHu() ? w->cboKeHu()->currentText() : QString();
        const QVariantList c = customerRow();
        if (c.isEmpty()) {
            alerts::DisplayAlert(this, QStringLiteral("没有找到'") + customer + QStringLiteral("'，更改系数不成功！"), 3000,
                                 alerts::AlertSoundWarning);
            return;
        }
        if (!FactorChanged(c.at(0), txtZheKou->text()))
            return;
        const QString question = customer + QStringLiteral("的优惠折扣系数已改变为")
                                 + rt::Format(BoxValue(txtZheKou->text()), QStringLiteral("0.0###"))
                                 + QStringLiteral(" ，是否更改其默认的折扣系数？");
        // No is the preset answer, so an Enter pressed out of habit leaves the customer's factor
        // as it was.
        if (ui::MsgBox(question, ui::YesNo | ui::Question | ui::DefaultButton2, QString(), this) != ui::Answer::Yes)
            return;
        // Stored with at most four decimals, the same as the question showed: 0.876543 is asked
        // and saved as 0.8765.
        database().execute(QStringLiteral("UPDATE \"分销客户\" SET \"折扣系数\" = ? WHERE \"名称\" = ?"),
                                       {rt::Format(BoxValue(txtZheKou->text()), QStringLiteral("0.00##")).toDouble(), customer});
    } catch (...) {
        data::ShowError(0);
    }
}

} // namespace qz::documents
