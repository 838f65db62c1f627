#include "documents/fCHyprk.h"

#include "documents/cellvalues.h"

#include "alerts/cMsg.h"
#include "data/errorreport.h"
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "data/widgets/gridhelpers.h"
#include "data/widgets/inputhelpers.h"
#include "data/widgets/listfill.h"
#include "documents/fAddToGrdrk.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/sqltext.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"
#include "platform/runtime/leadingnumber.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messagebox.h"
#include "shell/core/fSel.h"
#include "shell/core/optionglobals.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

namespace qz::documents {

fCHyprk::fCHyprk(dao::Database& db, QWidget* parent)
    : OneOfItsKind(DocumentKind::StockIn, db, parent)
{
    setObjectName(QStringLiteral("fCHyprk"));
    m_cboKF = AddHeaderCombo({QStringLiteral("cboKF"), kindUi().roomCaption, 5, ComboList::Rooms});
    m_cboKF->setToolTip(QStringLiteral("新增时单据请键入或选择库房编号"));
    m_cboKF->lineEdit()->setPlaceholderText(QString());
    m_cboGHS = AddHeaderCombo({QStringLiteral("cboGHS"), QStringLiteral("供货商"), 7, ComboList::Suppliers, 1, false, 220});
    m_cmdFindKeHu = AddFindKeHu(8, [this] { OnFindKeHu(); });
    static_cast<QGridLayout*>(headerPanel()->layout())->setColumnStretch(7, 1);

    m_cmdJiaGe = new QPushButton(QStringLiteral("价格 &J"), belowGridPanel());
    m_cmdJiaGe->setObjectName(QStringLiteral("cmdJiaGe"));
    m_cmdJiaGe->setToolTip(QStringLiteral("更改整张单据价格"));
    m_cmdJiaGe->setAutoDefault(false);
    m_cmdJiaGe->setEnabled(false);
    static_cast<QGridLayout*>(belowGridPanel()->layout())->addWidget(m_cmdJiaGe, 0, 1);
    connect(m_cmdJiaGe, &QPushButton::clicked, this, [this] { OnJiaGe(); });
    Setup(Fields());
}

DocumentFields fCHyprk::Fields()
{
    using K = FieldKind;
    using P = PrintPlace;
    const QString money = QStringLiteral("0.00");
    const QString price = rt::PricePattern(3);
    DocumentFields f;
    f.header = SignOffFields(QStringLiteral("txtCaiGouYuan"), QStringLiteral("采购员"));
    f.header += QList<HeaderField>{
        {QStringLiteral("cboKF"), QStringLiteral("库房"), K::Text, {}, P::After, QStringLiteral("入库库房"), true},
        {QStringLiteral("cboGHS"), QStringLiteral("供货商"), K::Text, {}, P::After, QStringLiteral("供应商")},
    };
    f.lines = {
        {ColCode, QStringLiteral("编号")},
        {ColName, QStringLiteral("名称")},
        {ColSpec, QStringLiteral("规格")},
        {ColOrigin, QStringLiteral("产地")},
        {ColUnit, QStringLiteral("单位")},
        {ColQty, QStringLiteral("数量"), K::Quantity, QStringLiteral("0.##")},
        {ColCost, QStringLiteral("进价"), K::Number, price},
        {ColSale, QStringLiteral("售价"), K::Number, price},
        {ColSale2, QStringLiteral("售价2"), K::Number, price},
        {ColRetail, QStringLiteral("零售价"), K::Number, rt::PricePattern(2)},
        {ColBatch, QStringLiteral("批号")},
        {ColExpiry, QStringLiteral("效期"), K::Expiry},
        {ColApproval, QStringLiteral("批准文号")},
        {ColMaker, QStringLiteral("生产企业")},
        {ColForm, QStringLiteral("剂型")},
        {ColPacking, QStringLiteral("包装规格")},
        {ColAmount, QStringLiteral("进价合计"), K::Amount, money, LineAmount{QStringLiteral("数量"), QStringLiteral("进价"), {}, money}},
        {-1, QStringLiteral("售价合计"), K::Amount, money, LineAmount{QStringLiteral("数量"), QStringLiteral("售价"), {}, money}},
        {-1, QStringLiteral("进销差价"), K::Amount, money,
         LineAmount{{}, QStringLiteral("售价合计"), QStringLiteral("进价合计"), money}},
    };
    return f;
}

LineGridLayout fCHyprk::GridSpec() const
{
    using E = CellEditor;
    LineGridLayout s;
    s.tag = kindUi().gridTag;
    s.format = kindUi().gridFormat;
    s.editors = {E::None, E::Code, E::Name, E::Text, E::None, E::Unit, E::Number, E::Number, E::None,
                 E::Number, E::Number, E::Number, E::Text, E::Text, E::Text, E::Text, E::None, E::Text};
    s.unitColumn = ColUnit;
    s.expiryColumn = ColExpiry;
    s.amounts = {{ColAmount, ColQty, ColCost}};
    s.quantityColumn = ColQty;
    s.costColumn = ColCost;
    s.saleColumn = ColSale;
    return s;
}

// --- the line fill -----------------------------------------------------------------------------

bool fCHyprk::FindYaoPingZiLiao(const QString& sField, const QString& sTxt)
{
    ui::FlexGrid& g = *mfG();
    const int r = g.row();
    QVariantList drug;
    if (!LookUpDrugRow(sField, sTxt, QStringLiteral("\"编号\", \"名称\", \"规格\", \"产地\", \"整量单位\", \"散量单位\", \"整散比\", \"进价\", \"售价\", \"售价2\", \"零售价\", \"批准文号\", \"生产企业\", \"剂型\""), drug))
        return false;
    auto nullReport = [] { data::ShowError(0, data::ErrorInfo{94, QString()}); };
    auto always = [&](int col, int field) { PutCatalogueValue(col, drug.value(field)); };
    auto whenSet = [&](int col, int field) {
        if (!drug.value(field).isNull())
            g.setTextMatrix(r, col, drug.value(field).toString());
    };
    always(ColCode, 0);
    always(ColName, 1);
    always(ColSpec, 2);
    whenSet(ColOrigin, 3);
    if (g.textMatrix(r, ColUnit).isEmpty())
        always(ColUnit, 4);
    const QVariant ratio = drug.value(6);
    auto price = [&](int col, int field) {
        if (!g.textMatrix(r, col).isEmpty())
            return;
        if (drug.value(field).isNull() || ratio.isNull()) {
            nullReport();
            return;
        }
        try {
            g.setTextMatrix(r, col, rt::Format(drug.value(field).toDouble() * ratio.toDouble(), rt::PricePattern(3)));
        } catch (const std::exception&) {
            data::ShowError(0);
        }
    };
    price(ColCost, 7);
    try {
        g.setTextMatrix(r, ColAmount, LineAmountText(numberOf(g.textMatrix(r, ColQty)) * numberOf(g.textMatrix(r, ColCost))));
    } catch (const std::exception&) {
        data::ShowError(0);
    }
    price(ColSale, 8);
    price(ColSale2, 9);
    price(ColRetail, 10);
    whenSet(ColApproval, 11);
    whenSet(ColMaker, 12);
    if (g.textMatrix(r, ColForm).isEmpty())
        whenSet(ColForm, 13);
    lineGrid().OfferUnits(plain(drug.value(4)), plain(drug.value(5)), r, ColUnit);
    return true;
}

// --- pickers and searches ----------------------------------------------------------------------

void fCHyprk::OpenPicker(CellEditor /*from*/, bool modal)
{
    shell::SetActiveDocumentForm(*this);
    fAddToGrdrk::ShowFor(*this, modal);
}

void fCHyprk::HidePicker()
{
    if (fAddToGrdrk* p = fAddToGrdrk::instance(false))
        p->hide();
}

void fCHyprk::PartnerMissing()
{
    OnFindKeHu();
}

void fCHyprk::OnFindKeHu()
{
    FindPartner(m_cboGHS, true);
}

void fCHyprk::OnJiaGe()
{
    const ui::Answer which = ui::MsgBox(QStringLiteral("要批量更改进价?售价?提示:选是更改进价,选否更改售价,取消不更改"),
                                        ui::YesNoCancel, QStringLiteral("批量更改价格"), this);
    if (which == ui::Answer::Cancel)
        return;
    const int col = which == ui::Answer::Yes ? ColCost : ColSale;
    double factor = 1;
    if (!AskPriceFactor(factor))
        return;
    ScalePrices(col, factor, [this, col](int r) {
        ui::FlexGrid& g = *mfG();
        if (col == ColCost)
            g.setTextMatrix(r, ColAmount, LineAmountText(numberOf(g.textMatrix(r, ColCost)) * numberOf(g.textMatrix(r, ColQty))));
    });
    CeckMoney();
}

} // namespace qz::documents
