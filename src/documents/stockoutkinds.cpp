#include "documents/stockoutkinds.h"

#include "documents/cellvalues.h"

#include "alerts/cMsg.h"
#include "data/errorreport.h"
#include "data/stockkey.h"
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "data/widgets/gridhelpers.h"
#include "data/widgets/inputhelpers.h"
#include "data/widgets/listfill.h"
#include "documents/fAddToGrd.h"
#include "platform/dao/database.h"
#include "platform/dao/sqltext.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"
#include "platform/runtime/leadingnumber.h"
#include "platform/ui/flexgrid.h"
#include "shell/core/optionglobals.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include <stdexcept>

namespace qz::documents {

namespace {

using R = ButtonRole;

QList<ButtonModes> stockOutButtons(ButtonRole allInBrowse)
{
    return {
        {QStringLiteral("cmdNew"), R::On, R::On, R::Off},
        {QStringLiteral("cmdCancel"), R::Off, R::On, R::On},
        {QStringLiteral("cmdEdit"), R::WhenDocuments, R::Off, R::On},
        {QStringLiteral("cmdDelete"), R::Off, R::Off, R::Off},
        {QStringLiteral("cmdChongXiao"), R::WhenDocuments, R::Off, R::Off},
        {QStringLiteral("cmdFind"), R::WhenDocuments, R::Off, R::Off},
        {QStringLiteral("cmdList"), R::WhenDocuments, R::Off, R::Off},
        {QStringLiteral("cmdPrintSet"), R::WhenDocuments, R::Off, R::Off},
        {QStringLiteral("cmdPrint"), R::WhenDocuments, R::Off, R::Off},
        {QStringLiteral("cmdPreview"), R::WhenDocuments, R::Off, R::Off},
        {QStringLiteral("cmdAll"), allInBrowse, R::Off, R::Off},
        {QStringLiteral("cmdFindBanHao"), R::SameAsFind, R::SameAsFind, R::SameAsFind},
    };
}

DocumentKindUi stockOutRow(DocumentKind kind, const QString& caption, const QString& title, const QString& tag,
                           const QString& format, const QString& listTitle, const QString& third)
{
    DocumentKindUi u;
    u.kind = kind;
    u.windowCaption = caption;
    u.title = title;
    u.gridTag = tag;
    u.gridFormat = format;
    u.listTitle = listTitle;
    u.clearTagBoxes = {QStringLiteral("txtYaoPingKaiJi"), QStringLiteral("txtCangGuanYuan"), third};
    u.signOffBoxes = {{QStringLiteral("txtYaoPingKaiJi"), true}, {QStringLiteral("txtCangGuanYuan"), true}, {third, false}};
    u.requiredBoxes = {QStringLiteral("txtDanHao"), QStringLiteral("cboKF")};
    u.roomBox = QStringLiteral("cboKF");
    u.landing = LandingRow::Newest;
    u.cancel = CancelStyle::Requery;
    u.remove = RemoveStyle::Void;
    u.removeButton = QStringLiteral("cmdChongXiao");
    u.printDefault = QStringLiteral("1");
    u.zeroIsGridList = true;
    u.otherMode = 0;
    u.listName = caption;
    u.noLinesText = QStringLiteral("找不到该单药品名录!");
    u.splashEnablesEdit = true;
    u.placesEditorOnLineGap = true;
    u.playsReminder = true;
    u.closeRefusedWhileReleased = true;
    return u;
}

const QList<StockOutTraits>& allTraits()
{
    static const QList<StockOutTraits> rows = [] {
        QList<StockOutTraits> r;
        r << StockOutTraits{DocumentKind::Requisition,
                          QStringLiteral("fCHypql"),
                          QStringLiteral("请领库房"),
                          QStringLiteral("txtQingLingRen"),
                          QStringLiteral("请领人:"),
                          QStringLiteral("请领人"),
                          QStringLiteral("散量单位"),
                          false,
                          rt::PricePattern(3),
                          QStringLiteral("请领库房"),
                          QStringLiteral("提示：1、缺省状态下一直回车直至弹出检索窗口,在编码列或名称列键入\"+\""
                                         "或双击此列弹出检索药品窗口；2、在表格点击右键选择‘移除行’等操作；"
                                         "3、可拖动表格的列头设置列宽"),
                          {}, {}, {}};
        StockOutTraits sh{DocumentKind::Loss,
                          QStringLiteral("fCHypsh"),
                          QStringLiteral("损耗库房"),
                          QStringLiteral("txtShenhe"),
                          QStringLiteral("审 核:"),
                          QStringLiteral("审核"),
                          QStringLiteral("散量单位"),
                          false,
                          QStringLiteral("0.00"),
                          QStringLiteral("报损库房"),
                          QStringLiteral("提示：1、缺省状态下一直回车直至弹出检索窗口,在编码列或名称列键入\"+\""
                                         "或双击此列弹出检索药品窗口；2、在表格点击右键选择‘移除行’等操作；"
                                         "3、可拖动表格的列头设置列宽"),
                          {}, {}, {}};
        sh.widthsOnRefusedClose = true;
        r << sh;
        StockOutTraits db{DocumentKind::Transfer,
                        QStringLiteral("fCHkctb"),
                        QStringLiteral("源库房"),
                        QStringLiteral("txtJueShouRen"),
                        QStringLiteral("接收人:"),
                        QStringLiteral("接收人"),
                        QStringLiteral("整量单位"),
                        true,
                        rt::PricePattern(3),
                        QStringLiteral("调拨库房"),
                        r.first().hint, {}, {}, {}};
        db.targetBox = QStringLiteral("cboMuBiao");
        db.targetCaption = QStringLiteral("目标库房");
        db.targetPrintCaption = QStringLiteral("接收库房");
        r << db;
        return r;
    }();
    return rows;
}

} // namespace

void RegisterStockOutKindUi()
{
    DocumentKindUi ql = stockOutRow(
        DocumentKind::Requisition, QStringLiteral("药品请领"), QStringLiteral(" 药 品 请 领 单 "), QStringLiteral("QingLing"),
        QStringLiteral("^|^   编码  |^     名   称       |^  规 格  |^ 单位 |^ 数量 |^  进价  |^  售价  |^ 进价合计 |"
                       "^ 售价合计 |^ 进销差价|^  批号  ;序号|1|2|3"),
        QStringLiteral("药品请领单"), QStringLiteral("txtQingLingRen"));
    // 全部 is offered after a filter only: browse leaves it as the filter set it
    ql.buttons = stockOutButtons(R::Keep);
    ql.printSection = QStringLiteral("PrintQingLing");
    ql.slipModes = {{1, 110}, {2, 111}};
    ql.detailTitle = QStringLiteral("请领药品明细表");
    ql.incompleteText = QStringLiteral("该请领单数据不完整!");
    AddKindUi(ql);

    DocumentKindUi sh = stockOutRow(
        DocumentKind::Loss, QStringLiteral("药品损耗"), QStringLiteral(" 药 品 报 损 单 "), QStringLiteral("SunHao"),
        QStringLiteral("^|^  编码   |^     名   称       |^   规格    |^ 单位 |^  数量 |^  进价 |^  售价 |^ 进价合计|"
                       "^售价合计|^ 进销差价|^  批号  ;序号|1|2|3"),
        QStringLiteral("药品损耗单"), QStringLiteral("txtShenhe"));
    sh.listName = QStringLiteral("库存损耗");
    sh.buttons = stockOutButtons(R::On);
    sh.printSection = QStringLiteral("PrintSunHao");
    sh.slipModes = {{1, 120}, {2, 121}};
    sh.detailTitle = QStringLiteral("损耗药品明细表");
    sh.incompleteText = QStringLiteral("该损耗单数据不完整!");
    AddKindUi(sh);

    DocumentKindUi db = stockOutRow(
        DocumentKind::Transfer, QStringLiteral("库存调拨"), QStringLiteral(" 库 存 调 拨 单 "), QStringLiteral("DiaoBo"),
        QStringLiteral("^|^  编码  |^      名   称     |^   规 格  |^ 单位 |^ 数量 |^  进价   |^  售价  |^ 进价合计 |"
                       "^ 售价合计 |^ 进销差价|^ 批号  ;序号|1|2|3"),
        QStringLiteral("库存调拨单"), QStringLiteral("txtJueShouRen"));
    db.requiredBoxes << QStringLiteral("cboMuBiao");
    db.buttons = stockOutButtons(R::On);
    db.cancel = CancelStyle::ShowCurrent; // 取消 shows the current document again, no requery
    db.printSection = QStringLiteral("PrintDiaoBo");
    db.slipModes = {{1, 30}, {2, 31}};
    db.detailTitle = QStringLiteral("库存调拨明细表");
    db.incompleteText = QStringLiteral("该调拨单数据不完整!");
    AddKindUi(db);
}

const StockOutTraits& StockOutTraitsOf(DocumentKind kind)
{
    for (const StockOutTraits& s : allTraits())
        if (s.kind == kind)
            return s;
    throw std::logic_error("not a stock-out kind");
}

namespace {
DocumentKind withRows(DocumentKind kind)
{
    RegisterStockOutKindUi();
    return kind;
}
} // namespace

StockOutWindow::StockOutWindow(DocumentKind kind, dao::Database& db, QWidget* parent)
    : DocumentWindowBase(withRows(kind), db, parent)
    , m_traits(&StockOutTraitsOf(kind))
{
    setObjectName(m_traits->objectName);
    auto* hl = static_cast<QGridLayout*>(headerPanel()->layout());
    m_cboKF = new QComboBox(headerPanel());
    m_cboKF->setObjectName(QStringLiteral("cboKF"));
    m_cboKF->setEditable(true);
    m_cboKF->setInsertPolicy(QComboBox::NoInsert);
    m_cboKF->setMinimumWidth(160);
    data::NumericKeyFilter::install(m_cboKF->lineEdit());
    hl->addWidget(new QLabel(m_traits->roomCaption, headerPanel()), 0, 4);
    hl->addWidget(m_cboKF, 0, 5);
    if (!m_traits->targetBox.isEmpty()) {
        m_cboMuBiao = new QComboBox(headerPanel());
        m_cboMuBiao->setObjectName(m_traits->targetBox);
        m_cboMuBiao->setEditable(true);
        m_cboMuBiao->setInsertPolicy(QComboBox::NoInsert);
        m_cboMuBiao->setMinimumWidth(160);
        data::NumericKeyFilter::install(m_cboMuBiao->lineEdit());
        hl->addWidget(new QLabel(m_traits->targetCaption, headerPanel()), 0, 6);
        hl->addWidget(m_cboMuBiao, 0, 7);
    }
    hl->setColumnStretch(8, 1);

    auto* bl = static_cast<QGridLayout*>(belowGridPanel()->layout());
    auto signOff = [&](const QString& name, const QString& caption, int col) {
        auto* e = new QLineEdit(belowGridPanel());
        e->setObjectName(name);
        bl->addWidget(new QLabel(caption, belowGridPanel()), 1, col, Qt::AlignRight);
        bl->addWidget(e, 1, col + 1);
        return e;
    };
    m_txtYaoPingKaiJi = signOff(QStringLiteral("txtYaoPingKaiJi"), QStringLiteral("药品会计:"), 0);
    m_txtCangGuanYuan = signOff(QStringLiteral("txtCangGuanYuan"), QStringLiteral("仓管员:"), 2);
    m_third = signOff(m_traits->thirdBox, m_traits->thirdCaption, 4);
    auto* hint = new QLabel(m_traits->hint, belowGridPanel());
    hint->setObjectName(QStringLiteral("Label14"));
    hint->setWordWrap(true);
    bl->addWidget(hint, 3, 0, 1, 8);

    for (QComboBox* c : rooms()) {
        WatchCodeNameCombo(c, 0);
        try {
            data::FillStoreRoomCombo(c);
        } catch (const std::exception&) {
            data::ShowError(0);
        }
        c->setCurrentIndex(-1);
    }
    resize(1000, 640);
    DeclareFields(StockOutFields(*m_traits));
    Setup();
    // 全部 starts greyed where browse keeps it: only a filter offers it
    for (const ButtonModes& b : kindUi().buttons)
        if (b.button == QStringLiteral("cmdAll") && b.browse == R::Keep)
            cmdAllButton()->setEnabled(false);
}

StockOutWindow::~StockOutWindow() = default;

QList<QComboBox*> StockOutWindow::rooms() const
{
    QList<QComboBox*> r{m_cboKF};
    if (m_cboMuBiao)
        r << m_cboMuBiao;
    return r;
}

QList<QWidget*> StockOutWindow::HeaderInputs() const
{
    QList<QWidget*> r{m_third, m_txtCangGuanYuan, m_txtYaoPingKaiJi};
    for (QComboBox* c : rooms())
        r << c;
    return r;
}

bool StockOutWindow::CheckRoomAndPartner()
{
    if (!DocumentWindowBase::CheckRoomAndPartner())
        return false;
    if (!m_cboMuBiao)
        return true;
    return data::CheckStoreRoom(m_cboMuBiao);
}

bool StockOutWindow::CheckHeaderRooms()
{
    if (!m_cboMuBiao || m_cboMuBiao->currentText() != m_cboKF->currentText())
        return true;
    alerts::DisplayAlert(this, QStringLiteral("源库房不能与目标库房相同！"), 3000, alerts::AlertSoundWarning);
    m_cboMuBiao->setFocus();
    return false;
}

LineGridLayout StockOutLineLayout(const DocumentKindUi& ui, const QList<LineField>& lines)
{
    using E = CellEditor;
    using W = WalkStep;
    using C = StockOutWindow;
    LineGridLayout s;
    s.tag = ui.gridTag;
    s.format = ui.gridFormat;
    s.editors = EditorsOf(lines, C::ColCount);
    s.unitColumn = C::ColUnit;
    s.amounts = {{C::ColCostAmount, C::ColQty, C::ColCost},
                 {C::ColSaleAmount, C::ColQty, C::ColSale},
                 {C::ColMargin, C::ColQty, C::ColSale, C::ColCost, true}};
    s.quantityColumn = C::ColQty;
    s.costColumn = C::ColCost;
    s.saleColumn = C::ColSale;
    s.walks = {
        // code: 1 → 4 → 5 → 6 → 7 → 11 → next row's 1
        {E::Code, Qt::Key_Left, -1, W::PreviousRowAt, C::ColBatch},
        {E::Code, Qt::Key_Right, -1, W::Column, C::ColUnit, true},
        {E::Code, Qt::Key_Up, -1, W::PreviousRow, -1, true},
        {E::Code, Qt::Key_Down, -1, W::NextRow, -1, true},
        // name
        {E::Name, Qt::Key_Left, -1, W::Column, C::ColCode},
        {E::Name, Qt::Key_Right, -1, W::Column, C::ColQty},
        {E::Name, Qt::Key_Up, -1, W::PreviousRow},
        {E::Name, Qt::Key_Down, -1, W::NextRow},
        // unit
        {E::Unit, Qt::Key_Left, -1, W::Column, C::ColName},
        {E::Unit, Qt::Key_Right, -1, W::Column, C::ColQty},
        {E::Unit, Qt::Key_Up, -1, W::Editor},
        {E::Unit, Qt::Key_Down, -1, W::Editor},
        // quantity and prices
        {E::Number, Qt::Key_Left, C::ColQty, W::Column, C::ColUnit},
        {E::Number, Qt::Key_Left, -1, W::PreviousColumn},
        {E::Number, Qt::Key_Right, C::ColSale, W::Column, C::ColBatch},
        {E::Number, Qt::Key_Right, -1, W::NextColumn},
        {E::Number, Qt::Key_Up, -1, W::PreviousRow},
        {E::Number, Qt::Key_Down, -1, W::NextRow},
        // batch
        {E::Text, Qt::Key_Left, -1, W::Column, C::ColSale},
        {E::Text, Qt::Key_Right, -1, W::NextRowAt, C::ColCode},
        {E::Text, Qt::Key_Up, -1, W::PreviousRow},
        {E::Text, Qt::Key_Down, -1, W::NextRow},
    };
    return s;
}

QList<LineField> StockOutLineFields(const QString& quantityColumn, const QString& priceFormat, const CatalogueFill& unitFill,
                                   const CatalogueFill& costFill, const CatalogueFill& saleFill)
{
    using K = FieldKind;
    using R = LineRole;
    using E = CellEditor;
    using F = Fill;
    using C = StockOutWindow;
    const QString money = QStringLiteral("0.00");
    const QString qty = quantityColumn;
    return {
        {C::ColCode, QStringLiteral("编号"), R::Code, E::Code, K::Text, {}, {F::Put, QStringLiteral("编号")}},
        {C::ColName, QStringLiteral("名称"), R::Name, E::Name, K::Text, {}, {F::Put, QStringLiteral("名称")}},
        {C::ColSpec, QStringLiteral("规格"), R::Spec, E::None, K::Text, {}, {F::Put, QStringLiteral("规格")}},
        {C::ColUnit, QStringLiteral("单位"), R::Unit, E::Unit, K::Text, {}, unitFill},
        {C::ColQty, qty, R::Quantity, E::Number, K::Number},
        {C::ColCost, QStringLiteral("进价"), R::Cost, E::Number, K::Number, priceFormat, costFill},
        {C::ColSale, QStringLiteral("售价"), R::Sale, E::Number, K::Number, priceFormat, saleFill},
        {C::ColBatch, QStringLiteral("批号"), R::Batch, E::Text},
        {C::ColBatch, data::LineBatchKeyColumn, R::BatchKey, E::None, K::BatchKey},
        {C::ColCostAmount, QStringLiteral("进价合计"), R::CostAmount, E::None, K::Amount, money, {},
         LineAmount{qty, QStringLiteral("进价"), {}, money}},
        {C::ColSaleAmount, QStringLiteral("售价合计"), R::SaleAmount, E::None, K::Amount, money, {},
         LineAmount{qty, QStringLiteral("售价"), {}, money}},
        {C::ColMargin, QStringLiteral("进销差价"), R::Margin, E::None, K::Amount, money, {},
         LineAmount{{}, QStringLiteral("售价合计"), QStringLiteral("进价合计"), money}},
    };
}

DocumentFields StockOutFields(const StockOutTraits& t)
{
    using K = FieldKind;
    using P = PrintPlace;
    const data::DocumentKindInfo& info = data::KindInfo(t.kind);
    DocumentFields f;
    f.header = SignOffFields(t.thirdBox, t.thirdColumn);
    f.header += QList<HeaderField>{
        {QStringLiteral("cboKF"), info.roomColumn, K::Text, {}, P::After, t.printRoomCaption, true},
    };
    if (!t.targetBox.isEmpty())
        f.header << HeaderField{t.targetBox, info.targetRoomColumn, K::Text, {}, P::After, t.targetPrintCaption, true};
    // The look-up writes catalogue prices as the kind says (× 整散比 for whole-unit prices, in its
    // own pattern); a Null price is reported.
    auto price = [&](const char* column) {
        return CatalogueFill{Fill::PutIfEmpty, QString::fromUtf8(column), t.pricesTimesRatio, t.priceFormat};
    };
    f.lines = StockOutLineFields(info.quantityColumn, t.shownPriceFormat, {Fill::PutIfEmpty, t.fillUnitField}, price("进价"),
                                 price("售价"));
    return f;
}

LineGridLayout StockOutWindow::GridSpec() const
{
    LineGridLayout s = StockOutLineLayout(kindUi(), fields().lines);
    s.walkModifiers = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    return s;
}

bool StockOutWindow::FindYaoPingZiLiao(const QString& sField, const QString& sTxt)
{
    ui::FlexGrid& g = *mfG();
    const int r = g.row();
    QVariantMap drug;
    if (!FillLineFromCatalogue(*this, fields().lines, sField, sTxt, drug))
        return false;
    const double qty = numberOf(g.textMatrix(r, ColQty));
    const double cost = numberOf(g.textMatrix(r, ColCost));
    const double sale = numberOf(g.textMatrix(r, ColSale));
    try {
        g.setTextMatrix(r, ColCostAmount, rt::Format(qty * cost, QStringLiteral("0.00")));
        g.setTextMatrix(r, ColSaleAmount, rt::Format(qty * sale, QStringLiteral("0.00")));
        g.setTextMatrix(r, ColMargin, rt::Format((sale - cost) * qty, QStringLiteral("0.00")));
    } catch (const std::exception&) {
        data::ShowError(0);
    }
    lineGrid().OfferUnits(plain(drug.value(QStringLiteral("整量单位"))), plain(drug.value(QStringLiteral("散量单位"))), r, ColUnit);
    return true;
}

void StockOutWindow::OpenPicker(CellEditor /*from*/, bool modal)
{
    shell::SetActiveDocumentForm(*this);
    if (!modal)
        fAddToGrd::instance()->sKF = m_cboKF->currentText();
    fAddToGrd::Open(modal);
}

void StockOutWindow::HidePicker()
{
    fAddToGrd::HideIfLoaded();
}

void StockOutWindow::closeEvent(QCloseEvent* event)
{
    if (m_traits->widthsOnRefusedClose && mode() != 0)
        lineGrid().SaveGridColWidths();
    DocumentWindowBase::closeEvent(event);
}


} // namespace qz::documents
