#include "documents/fAddToGrdSale.h"

#include "alerts/cMsg.h"
#include "data/errorreport.h"
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "data/stockkey.h"
#include "data/stockqty.h"
#include "data/widgets/gridhelpers.h"
#include "data/widgets/listfill.h"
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
#include "platform/ui/twips.h"
#include "shell/core/activedocument.h"
#include "shell/core/optionglobals.h"
#include "shell/core/settingkeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

namespace qz::documents {

using data::ControlTag;
using data::SetControlTag;

namespace {

const QString T = QStringLiteral("T");
const QString System = QStringLiteral("System");

QPointer<fAddToGrdSale>& Loaded()
{
    static QPointer<fAddToGrdSale> picker;
    return picker;
}

QString Setting(const QString& key, const QString& fallback)
{
    return settings::GetSetting(data::session().SettingsAppName, System, key, fallback);
}

// A key of settingkeys.h read with the default of the moment: the load and the activation of
// this window act on different defaults for the same two keys.
bool SettingOn(const shell::SettingKey& key, const char* fallback)
{
    return BoxValue(settings::GetSetting(data::session().SettingsAppName, key.sectionName(), key.keyName(),
                                         QString::fromLatin1(fallback)))
           != 0;
}

void SaveSystem(const QString& key, const QString& value)
{
    settings::SaveSetting(data::session().SettingsAppName, System, key, value);
}

QFont BoxFont(double points)
{
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(points);
    f.setBold(true);
    return f;
}

QString SaleHelpText()
{
    return QStringLiteral("   没有找到药品资料.输入编号、拼音码、药品名称后敲回车。示例查找阿莫西林胶囊： (1)输入编码‘10010502’；"
                          "(2)确定阿莫西林胶囊的编码前两位为10，键入10后回车，再在备选药品中选中；(3)输入名称的关键字‘西林’后回车；"
                          "(4)输入‘阿莫+’后回车，再在备选药品中选中,后面‘+’号表示找出首字包含‘阿莫’字的所有药品；(5)输入拼音码‘amxljn’回车检索。");
}

QString Percent(float fraction)
{
    return rt::Format(double(fraction) * 100, QStringLiteral("0.00"));
}

QString Text(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

} // namespace

// --- life cycle ------------------------------------------------------------------------------

fAddToGrdSale* fAddToGrdSale::instance(bool create)
{
    if (!Loaded() && create)
        Loaded() = new fAddToGrdSale(data::fMain());
    return Loaded();
}

void fAddToGrdSale::ShowFor(fCHSalePX& w, bool modal)
{
    fAddToGrdSale* picker = instance();
    picker->setSales(&w);
    picker->sKF = w.cboKF() ? w.cboKF()->currentText() : QString();
    showPicker(picker, &w, modal);
}

shell::DocumentWindow* fAddToGrdSale::servedDocument() const
{
    return sales();
}

void fAddToGrdSale::Unload()
{
    if (fAddToGrdSale* picker = instance(false))
        picker->close();
}

fAddToGrdSale::fAddToGrdSale(QWidget* owner)
    : ItemPicker(owner)
{
    setObjectName(QStringLiteral("fAddToGrdSale"));
    cek = new QCheckBox(QStringLiteral("药品列表不显示库存为零药品："), this);
    cek->setObjectName(QStringLiteral("cek"));
    cek->setLayoutDirection(Qt::RightToLeft);
    cek->setToolTip(QStringLiteral("选中将在药品列表不显示库存为零的药品"));
    // Narrower than the design so its box ends before the detail panel's caption.
    place(cek, 60, 60, 2940, 240);
    place(lstBeiXuan, 60, 330, 3075, 2700);
    place(Frame1, 3120, 60, 2940, 2970);
    place(lblTip, 3200, 120, 2780, 2900);
    lblTip->setText(SaleHelpText());

    buildDrugPanel({{&lblBianMa, "lblBianMa", "编号:", 780, 270, 2040, 255, 120},
                    {&lblMingCheng, "lblMingCheng", "名称:", 780, 590, 2040, 375, 120},
                    {&lblChanDi, "lblChanDi", "厂商:", 780, 1030, 2040, 375, 120},
                    {&lblPingYin, "lblPingYin", "批文:", 780, 1470, 2040, 375, 120},
                    {&lblGuiGe, "lblGuiGe", "规格:", 780, 1910, 2040, 255, 120},
                    {&lblZhenSanBi, "lblZhenSanBi", "整散比:", 780, 2230, 600, 255, 120},
                    {&lblBaoZhang, "lblBaoZhang", "中包装", 2220, 2230, 600, 255, 1560},
                    {&lblKc, "lblKc", "现库存:", 780, 2560, 2040, 255, 120}},
                   660);

    // The price list lies over the candidate list, hidden until a batch is chosen.
    fraJiaGe = new QGroupBox(QStringLiteral("价格列表"), this);
    fraJiaGe->setObjectName(QStringLiteral("fraJiaGe"));
    fraJiaGe->setAutoFillBackground(true);
    place(fraJiaGe, 60, 330, 3075, 2700);
    auto* label2 = new QLabel(QStringLiteral("  据实际情况按售价上浮或优惠给客户(负数表示优惠)："), fraJiaGe);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setWordWrap(true);
    // Below the group's title, which is taller than a line of the hint.
    label2->setGeometry(ui::TwipsRect(this, 60, 300, 2950, 450));
    const char* rowCaptions[] = {"预设售价:", "预设价上浮:", "预设价上浮:", "售价上浮:", "预设售价2:", "预设零售价:"};
    QLineEdit** percentBoxes[] = {nullptr, &txtJia2, &txtJia3, &txtJia4, nullptr, nullptr};
    for (int i = 0; i < 6; ++i) {
        const int top = 750 + i * 320;
        caption(fraJiaGe, QString::fromUtf8(rowCaptions[i]), 60, top + 30, 1020, 255);
        if (QLineEdit** boxPtr = percentBoxes[i]) {
            auto* e = box(QStringLiteral("txtJia%1").arg(i + 1).toLatin1().constData(), 0, 0, 0, 0, true);
            e->setParent(fraJiaGe);
            e->show();
            e->setGeometry(ui::TwipsRect(this, 1080, top, 600, 300));
            e->setText(QStringLiteral("10"));
            caption(fraJiaGe, QStringLiteral("%"), 1700, top + 30, 200, 255);
            *boxPtr = e;
            connect(e, &QLineEdit::textEdited, this, [this, i] { recomputeMarkup(i); });
        }
        auto* b = new QPushButton(fraJiaGe);
        b->setObjectName(QStringLiteral("cmdJia%1").arg(i));
        b->setToolTip(QStringLiteral("点击此按扭按此价格卖给客户"));
        b->setGeometry(ui::TwipsRect(this, 1920, top, 1060, 320));
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [this, i] { PriceButtonClicked(i); });
        cmdJia[size_t(i)] = b;
    }
    cmdJia[0]->setText(QStringLiteral("0.000"));
    fraJiaGe->hide();

    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    place(frame, 60, 3075, 6000, 870);
    place(lblEnter, 120, 3160, 540, 255);
    lblEnter->setText(QStringLiteral("输 入:"));
    place(txtEnter, 660, 3120, 1440, 300);
    caption(this, QStringLiteral("单 位:"), 2160, 3160, 540, 255);
    place(cboDanWei, 2700, 3120, 1020, 300);
    caption(this, QStringLiteral("数 量:"), 3780, 3160, 540, 255);
    txtValue = box("txtValue", 4320, 3120, 1680, 300, true);
    lblChuKuJia = caption(this, QStringLiteral("预设售价:"), 120, 3580, 900, 255);
    lblChuKuJia->setObjectName(QStringLiteral("lblChuKuJia"));
    txtChuKuJia = box("txtChuKuJia", 1020, 3540, 1200, 300, true);
    txtChuKuJia->setToolTip(QStringLiteral("售价"));
    txtRuKuJia = box("txtRuKuJia", 1020, 3540, 1200, 300, true);
    txtRuKuJia->hide();
    lblzhekou = caption(this, QStringLiteral("折扣系数"), 2280, 3580, 780, 255);
    lblzhekou->setObjectName(QStringLiteral("lblzhekou"));
    txtZheKou = box("txtZheKou", 3060, 3540, 840, 300, true);
    txtZheKou->setToolTip(QStringLiteral("双击此处更改客户的折扣系数"));
    lblZheKouTip = caption(this, QStringLiteral("折后实价:"), 3960, 3580, 780, 255);
    lblZheKouTip->setObjectName(QStringLiteral("lblZheKouTip"));
    lblShiJia = boxLabel(this, "lblShiJia", 4740, 3540, 1140, 300);
    lblShiJia->setToolTip(QStringLiteral("折扣后实际销售给此客户的价格"));
    lblHuiYuanTip = caption(this, QStringLiteral("客户信息："), 120, 4020, 5940, 255);
    lblHuiYuanTip->setObjectName(QStringLiteral("lblHuiYuanTip"));
    lblHuiYuanTip2 = caption(this, QStringLiteral("地址："), 120, 4320, 5940, 255);
    lblHuiYuanTip2->setObjectName(QStringLiteral("lblHuiYuanTip2"));
    txtEnter->setFont(BoxFont(10.5));
    txtValue->setFont(BoxFont(10.5));
    txtChuKuJia->setFont(BoxFont(9));

    connect(cboDanWei, &QComboBox::activated, this, [this] { unitChanged(); });
    connect(txtChuKuJia, &QLineEdit::textChanged, this, [this] { netPrice(); });
    connect(txtZheKou, &QLineEdit::textChanged, this, [this] { netPrice(); });

    // Load: each step stands alone, a failing one leaves its controls as designed.
    bool customerLines = false;
    int clientHeight = 4140;
    try {
        customerLines = SettingOn(shell::keys::cekKeHuInfo, "0");
        clientHeight = customerLines ? 4680 : 4140;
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
            // Its left and its text as designed; it ends where the net price box begins,
            // rather than lie 380 twips over it.
            lblZheKouTip->setGeometry(ui::TwipsRect(this, 2380, 3580, 4000 - 2380, 255));
            lblShiJia->setGeometry(ui::TwipsRect(this, 4000, 3540, 1860, 300));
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
        cek->setChecked(BoxValue(Setting(QStringLiteral("CekNoSplash0"), QStringLiteral("0"))) != 0);
        const shell::OptionGlobals& o = shell::Options();
        txtJia2->setText(Setting(QStringLiteral("txtJia2"), Percent(o.DefaultMarkup2)));
        txtJia3->setText(Setting(QStringLiteral("txtJia3"), Percent(o.DefaultRetailMarkup)));
        txtJia4->setText(Setting(QStringLiteral("txtJia4"), Percent(o.DefaultMarkup2)));
    } catch (...) {
        // The boxes keep their design values.
    }
    showPanel(false);
    netPrice();
    finishSetup(6180, clientHeight);
    if (auto* hint = fraJiaGe->findChild<QLabel*>(QStringLiteral("Label2")))
        shrinkToFit(hint);
}

fAddToGrdSale::~fAddToGrdSale() = default;

fCHSalePX* fAddToGrdSale::sales() const
{
    return m_sales.data();
}

void fAddToGrdSale::setSales(fCHSalePX* w)
{
    m_sales = w;
}

void fAddToGrdSale::activated()
{
    fCHSalePX* w = sales();
    try {
        if (w && w->cboKF())
            sKF = w->cboKF()->currentText();
        if (w)
            w->CltVisible(false);
    } catch (...) {
        // The room stays as the sales window last gave it.
    }
    Frame1->setTitle(QStringLiteral("库房") + sKF + QStringLiteral("药品详细资料"));
    if (bDrugShown) {
        // The room may have changed in the sales window; the colour stays.
        const QString text = stockText();
        if (!text.isEmpty())
            lblKc->setText(text);
    }
    if (!bInBatchChooser) {
        if (w)
            w->bEdit() = false;
        txtEnter->setFocus();
    }
    try {
        const bool factorFromCustomer = SettingOn(shell::keys::cekZheKou, "1");
        const bool fillLines = SettingOn(shell::keys::cekKeHuInfo, "1");
        const QVariantList c = (factorFromCustomer || fillLines) ? customerRow() : QVariantList();
        if (factorFromCustomer) {
            if (!c.isEmpty()) {
                if (!c.at(0).isNull() && !Text(c.at(0)).isEmpty())
                    sngZheKou = float(c.at(0).toDouble());
                if (sngZheKou == 0)
                    sngZheKou = 1;
            }
            txtZheKou->setText(rt::Format(double(sngZheKou), QStringLiteral("0.0###")));
        } else {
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

void fAddToGrdSale::deactivated()
{
    if (bInBatchChooser)
        return;
    if (fCHSalePX* w = sales())
        w->bEdit() = true;
}

void fAddToGrdSale::unloading()
{
    bInBatchChooser = false;
    deactivated();
    SaveSystem(QStringLiteral("CekNoSplash0"), cek->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    SaveSystem(QStringLiteral("txtJia2"), txtJia2->text());
    SaveSystem(QStringLiteral("txtJia3"), txtJia3->text());
    SaveSystem(QStringLiteral("txtJia4"), txtJia4->text());
}

QVariantList fAddToGrdSale::customerRow()
{
    fCHSalePX* w = sales();
    if (!w || !w->cboKeHu())
        return {};
    QVariantList found;
    data::SharedDatabase().forEachRow(
        QStringLiteral("SELECT \"折扣系数\",\"电话\",\"联系人\",\"地址\",\"备注\" FROM \"分销客户\" WHERE \"名称\" = ? LIMIT 1"),
        {w->cboKeHu()->currentText()}, [&](const QVariantList& row) {
            found = row;
            return false;
        });
    return found;
}

// --- search and detail panel -----------------------------------------------------------------

std::optional<QString> fAddToGrdSale::zeroStockRoom()
{
    if (cek->isChecked())
        return sKF;
    return std::nullopt;
}

void fAddToGrdSale::beforeFill()
{
    fraJiaGe->hide();
}

void fAddToGrdSale::typingMissed()
{
    txtRuKuJia->clear();
    txtChuKuJia->clear();
}

void fAddToGrdSale::typingDone()
{
    bUnitDone = false;
    bInBatchChooser = false;
}

QString fAddToGrdSale::stockText()
{
    try {
        const QString unit = cboDanWei->currentText();
        return StockText(data::GetStockQty(sKF, lblBianMa->text(), unit), unit, sKF);
    } catch (...) {
        return QString(); // a stock that cannot be worked out leaves the label as it was
    }
}

bool fAddToGrdSale::FindYp(const QString& sField, const QString& sFind)
{
    std::optional<CatalogDrug> drug;
    try {
        drug = FindDrugBy(data::SharedDatabase(), sField, sFind);
    } catch (...) {
        data::ShowError(0);
    }
    if (!drug) {
        showPanel(false);
        bDrugShown = bFound = false;
        return false;
    }
    m_drug = drug;
    showPanel(true);
    lblBianMa->setText(drug->code);
    lblMingCheng->setText(drug->name);
    lblGuiGe->setText(drug->guiGe);
    lblChanDi->setText(drug->maker);
    lblZhenSanBi->setText(rt::NumberText(drug->ratio));
    lblBaoZhang->setText(drug->midPack == 0 ? QString() : rt::NumberText(drug->midPack));
    lblPingYin->setText(drug->approval);
    cboDanWei->clear();
    cboDanWei->addItems({drug->wholeUnit, drug->looseUnit});
    const bool retail = sales() && sales()->Cek() && sales()->Cek()->isChecked();
    cboDanWei->setCurrentIndex(retail ? 1 : 0);
    cboDanWei->setEditText(retail ? drug->looseUnit : drug->wholeUnit);
    // Whole-unit prices whatever the unit shown: the catalogue keeps them per loose unit.
    txtRuKuJia->setText(rt::Format(drug->cost * drug->ratio, rt::PricePattern(3)));
    txtChuKuJia->setText(rt::Format(drug->sale * drug->ratio, rt::PricePattern(3)));
    const QString stock = stockText();
    if (!stock.isEmpty())
        lblKc->setText(stock);
    lblKc->setStyleSheet(BoxValue(lblKc->text()) > 0 ? QStringLiteral("color: black;") : QStringLiteral("color: red;"));
    bDrugShown = bFound = true;
    ClearTag();
    return true;
}

void fAddToGrdSale::ClearTag()
{
    SetControlTag(txtChuKuJia, QString());
    SetControlTag(txtEnter, QString());
    SetControlTag(lblZhenSanBi, QString());
    SetControlTag(txtZheKou, QString());
    lblChuKuJia->setText(QStringLiteral("预设售价"));
    fraJiaGe->hide();
}

void fAddToGrdSale::unitChanged()
{
    if (m_drug) {
        const double ratio = cboDanWei->currentText() == m_drug->wholeUnit ? m_drug->ratio : 1.0;
        txtRuKuJia->setText(rt::Format(m_drug->cost * ratio, rt::PricePattern(3)));
        txtChuKuJia->setText(rt::Format(m_drug->sale * ratio, rt::PricePattern(3)));
    }
    const QString stock = stockText();
    if (!stock.isEmpty())
        lblKc->setText(stock);
    if (lblKc->text().isEmpty())
        lblKc->setText(QStringLiteral("未指定库房"));
}

void fAddToGrdSale::netPrice()
{
    lblShiJia->setText(NetPriceText(txtChuKuJia->text(), txtZheKou->text()));
    recomputeMarkup(3);
}

void fAddToGrdSale::recomputeMarkup(int i)
{
    QLineEdit* percent = i == 1 ? txtJia2 : i == 2 ? txtJia3 : i == 3 ? txtJia4 : nullptr;
    if (percent)
        cmdJia[size_t(i)]->setText(MarkupText(BoxValue(txtChuKuJia->text()), BoxValue(percent->text())));
}

void fAddToGrdSale::PriceButtonClicked(int i)
{
    QPushButton* b = cmdJia[size_t(i)];
    if (BoxValue(b->text()) != 0) {
        // The price of the button as it reads, without the discount factor.
        lblShiJia->setText(b->text());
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
        if (numberBox)
            txtEnter->setFocus();
        return windowKey(w, e);
    }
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
        QPointer<fCHSalePX> w = m_sales;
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
    if (typed == QStringLiteral("&") || typed == QStringLiteral("'")) {
        lstBeiXuan->setFocus();
        return true;
    }
    // Typing once the focus left the inputs goes to the search box.
    if (bOutsideInputs && focus != txtEnter && !typed.isEmpty() && typed.at(0).isPrint()) {
        txtEnter->setFocus();
        QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->text());
        QCoreApplication::sendEvent(txtEnter, &copy);
        return true;
    }
    return false;
}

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
    if (SearchOnFirstEnter() || !bDrugShown)
        return;
    SaleWalk walk;
    auto read = [&] {
        walk.unitsEqual = cboDanWei->count() < 2 || cboDanWei->itemText(0) == cboDanWei->itemText(1);
        walk.unitText = cboDanWei->currentText();
        walk.unitDone = bUnitDone;
        walk.stock = BoxValue(lblKc->text());
        walk.quantity = BoxValue(txtValue->text());
        walk.batchDone = !ControlTag(txtEnter).isEmpty();
        walk.priceVisited = !ControlTag(txtChuKuJia).isEmpty();
        walk.price = BoxValue(txtChuKuJia->text());
        walk.factorShown = !txtZheKou->isHidden();
        walk.factorVisited = !ControlTag(txtZheKou).isEmpty();
        walk.cost = BoxValue(txtRuKuJia->text());
        walk.net = BoxValue(lblShiJia->text());
    };
    read();
    for (;;) {
        const SaleStop stop = NextSaleStop(walk);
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
        case SaleStop::Quantity: data::FocusIfZero(txtValue, QStringLiteral("1")); return;
        case SaleStop::PriceVisit: data::FocusIfNoTag(txtChuKuJia, QString()); return;
        case SaleStop::PriceZero: data::FocusIfZero(txtChuKuJia, QString()); return;
        case SaleStop::FactorVisit: data::FocusIfNoTag(txtZheKou, QString()); return;
        case SaleStop::BelowCost:
            if (!belowCostPasses())
                return;
            writeLine();
            return;
        case SaleStop::WriteLine: writeLine(); return;
        }
    }
}

bool fAddToGrdSale::batchStep()
{
    fCHSalePX* w = sales();
    try {
        const BoundQuery query = BatchQuery(lblBianMa->text(), sKF, true);
        std::unique_ptr<dao::Recordset> rs =
            data::SharedDatabase().openRecordset(query.sql, dao::RecordsetType::Snapshot, query.values);
        bInBatchChooser = true;
        runBatchChooser(*rs, rs->fieldCount() + 1, [&](fAddToGrdSel& chooser) {
            chooser.txtCtl = txtValue;
            chooser.mfG = w ? w->mfG() : nullptr;
            chooser.txtJingJia = txtRuKuJia;
            chooser.txtShuJia = txtChuKuJia;
            chooser.lblZhengSanBi = lblZhenSanBi;
            chooser.cmdJia4 = cmdJia[4];
            chooser.cmdJia5 = cmdJia[5];
            chooser.retailMode = w ? w->Cek() : nullptr;
            chooser.iPiHaoIndex = 9;
            chooser.iValueIndex = 6;
            chooser.iOpration = 11;
            chooser.lblDanWei->setText(cboDanWei->currentText());
        });
    } catch (...) {
        data::ShowError(0);
    }
    lblChuKuJia->setText(QStringLiteral("售 价"));
    if (BoxValue(txtValue->text()) == 0) {
        focusSearch(true);
        return false;
    }
    SetControlTag(txtEnter, T);
    try {
        if (BoxValue(settings::GetSetting(data::session().SettingsAppName, shell::keys::AllowSplashJia.sectionName(),
                                          shell::keys::AllowSplashJia.keyName(),
                                          shell::keys::AllowSplashJia.defaultValue()))
            != 0) {
            fraJiaGe->show();
            fraJiaGe->raise();
            const double p = BoxValue(txtChuKuJia->text());
            cmdJia[0]->setText(txtChuKuJia->text());
            cmdJia[1]->setText(MarkupText(p, BoxValue(txtJia2->text())));
            cmdJia[2]->setText(MarkupText(p, BoxValue(txtJia3->text())));
            cmdJia[3]->setText(MarkupText(p, BoxValue(txtJia4->text())));
        }
    } catch (...) {
        // The walk goes on without the price list.
    }
    return true;
}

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

void fAddToGrdSale::writeLine()
{
    fCHSalePX* w = sales();
    ui::FlexGrid* g = w ? w->mfG() : nullptr;
    ui::FlexGrid* g2 = w ? w->mfg2() : nullptr;
    if (!g)
        return;
    try {
        const int n = g->rows();
        for (int r = 1; r <= n; ++r) {
            if (r == g->rows()) {
                g->addRow();
                if (g2)
                    g2->setRows(g->rows());
                g->setTextMatrix(r, fCHSalePX::ColNo, QString::number(r));
            }
            g->setRow(r);
            g->setTextMatrix(r, fCHSalePX::ColNo, QString::number(r));
            if (!g->textMatrix(r, fCHSalePX::ColCode).isEmpty())
                continue;
            g->setTextMatrix(r, fCHSalePX::ColCode, lblBianMa->text());
            g->setTextMatrix(r, fCHSalePX::ColName, lblMingCheng->text());
            g->setTextMatrix(r, fCHSalePX::ColUnit, cboDanWei->currentText());
            g->setTextMatrix(r, fCHSalePX::ColQty, SaleQuantityText(BoxValue(txtValue->text())));
            g->setTextMatrix(r, fCHSalePX::ColPrice, rt::Format(BoxValue(lblShiJia->text()), rt::PricePattern(3)));
            g->setTextMatrix(r, fCHSalePX::ColBatch, txtValue->toolTip());
            // The line posts to the very row chosen, not to one its price happens to key.
            data::SetLineBatchKey(*g, r, fCHSalePX::ColBatch, fAddToGrdSel::BatchKeyOf(txtValue));
            g->setTextMatrix(r, fCHSalePX::ColForm, lblZhenSanBi->toolTip());
            g->setTextMatrix(r, fCHSalePX::ColPacking, ControlTag(lblZhenSanBi));
            if (g2) {
                if (g2->rows() < g->rows())
                    g2->setRows(g->rows());
                g2->setTextMatrix(r, fCHSalePX::CostPrice, rt::Format(BoxValue(txtRuKuJia->text()), QStringLiteral("0.####")));
            }
            w->FindYaoPingZiLiao();
            break;
        }
    } catch (...) {
        data::ShowError(0);
    }
    bUnitDone = false;
    if (QTableWidget* view = g->view(); view && g->row() - 1 >= 0 && g->row() - 1 < view->rowCount())
        view->scrollTo(view->model()->index(g->row() - 1, 0), QAbstractItemView::PositionAtTop);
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

void fAddToGrdSale::AskUpdateSalePrice()
{
    dao::Database& db = data::SharedDatabase();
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
    // The catalogue keeps the price per loose unit: a line in the whole unit is compared and
    // stored divided by 整散比.
    const QString unit = cboDanWei->currentText();
    const double loose = LoosePrice(BoxValue(txtChuKuJia->text()), unit, drug->wholeUnit, drug->looseUnit, drug->ratio);
    const QString newLoose = rt::Format(loose, rt::PricePattern(3));
    if (rt::Format(stored.toDouble(), rt::PricePattern(3)) == newLoose)
        return;
    QString question = QStringLiteral("销售出库价格已改变，是否更改药品'") + lblMingCheng->text() + QStringLiteral("'的预设售价每") + unit
                       + rt::Format(BoxValue(txtChuKuJia->text()), rt::PricePattern(3)) + QStringLiteral("元？");
    if (bShuJiaAsShuJia2)
        question += QStringLiteral("将售价2改为") + Text(stored) + QStringLiteral("元？");
    if (ui::MsgBox(question, ui::YesNo | ui::Question, QString(), this) != ui::Answer::Yes)
        return;
    db.execute(QStringLiteral("UPDATE \"药品名录\" SET \"售价2\" = \"售价\", \"售价\" = ? WHERE \"编号\" = ?"),
               {newLoose.toDouble(), code});
    // Only a batch row keyed without its cost price is this batch's; it keeps its prices per
    // loose unit, as the catalogue does.
    const QString key = data::StockBatchKeyWithoutPrice(sKF, code, txtValue->toolTip());
    db.execute(QStringLiteral("UPDATE \"FCKC\" SET \"售价2\" = \"售价\", \"售价\" = ? WHERE \"Index\" = ?"),
               {newLoose.toDouble(), key});
}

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
        if (ui::MsgBox(question, ui::YesNo | ui::Question | ui::DefaultButton2, QString(), this) != ui::Answer::Yes)
            return;
        data::SharedDatabase().execute(QStringLiteral("UPDATE \"分销客户\" SET \"折扣系数\" = ? WHERE \"名称\" = ?"),
                                       {rt::Format(BoxValue(txtZheKou->text()), QStringLiteral("0.00##")).toDouble(), customer});
    } catch (...) {
        data::ShowError(0);
    }
}

} // namespace qz::documents
