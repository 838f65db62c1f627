#include "documents/fCHcgjh.h"

#include "documents/cellvalues.h"

#include "alerts/cMsg.h"
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "data/widgets/gridhelpers.h"
#include "documents/fAddToGrd.h"
#include "platform/dao/database.h"
#include "platform/dao/sqltext.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"
#include "platform/runtime/leadingnumber.h"
#include "platform/runtime/readtext.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messagebox.h"
#include "shell/core/optionglobals.h"
#include "shell/core/settingkeys.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>

namespace qz::documents {

fCHcgjh::fCHcgjh(dao::Database& db, QWidget* parent)
    : OneOfItsKind(DocumentKind::PurchasePlan, db, parent)
{
    setObjectName(QStringLiteral("fCHcgjh"));
    for (QLabel* l : headerPanel()->findChildren<QLabel*>()) {
        if (l->text() == QStringLiteral("日期"))
            l->setText(QStringLiteral("计划日期:"));
        else if (l->text() == QStringLiteral("单号"))
            l->setText(QStringLiteral("采购单号:"));
    }
    if (auto* hl = static_cast<QGridLayout*>(headerPanel()->layout()))
        hl->setColumnStretch(4, 1);

    AddSignOffBoxes();
    for (int i = 0; i < 3; ++i)
        signOffBox(i)->setEnabled(false);
    Setup(Fields());

    // The plan's editors write in dark blue.
    for (QLineEdit* e : {lineGrid().txtBianMa(), lineGrid().txtMingCheng(), lineGrid().txtMoney()}) {
        QPalette pal = e->palette();
        pal.setColor(QPalette::Text, QColor(0, 0, 192));
        e->setPalette(pal);
    }
    // The base followed the option read at login; the plan reads the store at each opening.
    const bool status = ReadShowStatus();
    if (status != shell::Options().ShowDocumentStatus)
        applyShowStatus(status);
}

fCHcgjh::~fCHcgjh()
{
    // The base lets the navigator go in its destructor, which repositions it; by then this
    // window's hooks are gone, so the navigator must no longer reach the window.
    QObject::disconnect(&dataControl(), nullptr, this, nullptr);
}

QString fCHcgjh::RoomQuestion()
{
    return QStringLiteral("输入在哪个库房检索药品的库存数:");
}

bool fCHcgjh::ReadShowStatus()
{
    try {
        return rt::ReadAsBoolean(shell::ReadSetting(shell::keys::cekStatus)).value_or(true);
    } catch (const std::exception&) {
        return true; // an unreadable store opens on the document, the default
    }
}

void fCHcgjh::applyShowStatus(bool show)
{
    if (show) {
        dataControl().show();
        SetEditMode(0);
        DoSplash();
        return;
    }
    ClearDocument();
    dataControl().hide();
    cmdEdit()->setEnabled(false);
}

DocumentFields fCHcgjh::Fields()
{
    using K = FieldKind;
    const QString money = QStringLiteral("0.00");
    const QString price = rt::PricePattern(3);
    DocumentFields f;
    f.header = SignOffFields(QStringLiteral("txtCaiGouYuan"), QStringLiteral("采购员"));
    const QString qty = QStringLiteral("采购数量");
    f.lines = {
        {ColCode, QStringLiteral("编号")},
        {ColName, QStringLiteral("名称")},
        {ColSpec, QStringLiteral("规格")},
        {ColUnit, QStringLiteral("单位")},
        {ColQty, qty, K::Number},
        {ColCost, QStringLiteral("进价"), K::Number, price},
        {ColSale, QStringLiteral("售价"), K::Number, price},
        {ColCostSum, QStringLiteral("进价合计"), K::Amount, money, LineAmount{qty, QStringLiteral("进价"), {}, money}},
        {ColSaleSum, QStringLiteral("售价合计"), K::Amount, money, LineAmount{qty, QStringLiteral("售价"), {}, money}},
        {ColMargin, QStringLiteral("进销差价"), K::Amount, money,
         LineAmount{{}, QStringLiteral("售价合计"), QStringLiteral("进价合计"), money}},
    };
    return f;
}

LineGridLayout fCHcgjh::GridSpec() const
{
    using E = CellEditor;
    LineGridLayout s;
    s.tag = kindUi().gridTag;
    s.format = kindUi().gridFormat;
    // The 规格 cell has no editor: it comes from the catalogue only.
    s.editors = {E::None, E::Code, E::Name, E::None, E::Unit, E::Number, E::Number, E::Number,
                 E::None, E::None, E::None};
    s.unitColumn = ColUnit;
    s.amounts = {{ColCostSum, ColQty, ColCost}, {ColSaleSum, ColQty, ColSale}, {ColMargin, ColQty, ColSale, ColCost, true}};
    s.quantityColumn = ColQty;
    s.costColumn = ColCost;
    s.saleColumn = ColSale;
    // Enter in the number cell leaves the editor where it is.
    s.enterLeavesNumberCell = false;
    s.walkModifiers = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    return s;
}

// --- the line fill -----------------------------------------------------------------------------

bool fCHcgjh::FindYaoPingZiLiao(const QString& sField, const QString& sTxt)
{
    ui::FlexGrid& g = *mfG();
    const int r = g.row();
    if (sField != QStringLiteral("编号") && sField != QStringLiteral("名称"))
        return false; // no such index: the seek fails and the step is skipped
    QVariantList drug;
    try {
        database().forEachRow(QStringLiteral("SELECT \"编号\", \"名称\", \"规格\", \"整量单位\", \"散量单位\", "
                                             "\"整散比\", \"进价\", \"售价\" FROM \"药品名录\" WHERE ")
                                  + dao::quoteIdentifier(sField) + QStringLiteral(" = ? LIMIT 1"),
                              {sTxt}, [&](const QVariantList& row) {
                                  drug = row;
                                  return false;
                              });
    } catch (const std::exception&) {
        return false; // the plan's line fill skips a failed step without a word
    }
    if (drug.isEmpty()) {
        data::ClearGridRow(g);
        return false;
    }
    // A value without content leaves its cell as it was.
    auto set = [&](int col, int field) {
        if (!drug.value(field).isNull())
            g.setTextMatrix(r, col, drug.value(field).toString());
    };
    set(ColCode, 0);
    set(ColName, 1);
    set(ColSpec, 2);
    if (g.textMatrix(r, ColUnit).isEmpty())
        set(ColUnit, 3);
    const QVariant ratio = drug.value(5);
    // The whole unit's price, whatever unit the line shows.
    auto price = [&](int col, int field) {
        if (!g.textMatrix(r, col).isEmpty() || drug.value(field).isNull() || ratio.isNull())
            return;
        const QString text = formatted(ratio.toDouble() * drug.value(field).toDouble(), rt::PricePattern(3));
        if (!text.isEmpty())
            g.setTextMatrix(r, col, text);
    };
    price(ColCost, 6);
    price(ColSale, 7);
    const double qty = numberOf(g.textMatrix(r, ColQty));
    const double cost = numberOf(g.textMatrix(r, ColCost));
    const double sale = numberOf(g.textMatrix(r, ColSale));
    g.setTextMatrix(r, ColCostSum, formatted(qty * cost, QStringLiteral("0.00")));
    g.setTextMatrix(r, ColSaleSum, formatted(qty * sale, QStringLiteral("0.00")));
    g.setTextMatrix(r, ColMargin, formatted((sale - cost) * qty, QStringLiteral("0.00")));

    lineGrid().OfferUnits(plain(drug.value(3)), plain(drug.value(4)), r, ColUnit);
    return true;
}

void fCHcgjh::ShowOwn(const data::Document& doc)
{
    if (!doc.lines.isEmpty())
        return;
    // A header without lines is no plan to show: the form stays empty.
    ClearDocument();
    alerts::DisplayAlert(this, QStringLiteral("找不到该单药品名录!"), 3000, alerts::AlertSoundStop);
}

// --- the picker ----------------------------------------------------------------------------------

void fCHcgjh::OpenPicker(CellEditor /*from*/, bool modal)
{
    shell::SetActiveDocumentForm(*this);
    if (modal) {
        // "+" in the name cell: no room question, the picker keeps the room it had. An open
        // modeless picker is brought forward instead.
        fAddToGrd::Open(true);
        return;
    }
    // The plan names no room, so the stock the picker shows is of the room asked for now.
    const QString room = ui::InputBox(RoomQuestion(), QString(), QString(), this);
    fAddToGrd::instance()->sKF = room;
    fAddToGrd::Open(false);
}

void fCHcgjh::HidePicker()
{
    fAddToGrd::HideIfLoaded();
}

} // namespace qz::documents
