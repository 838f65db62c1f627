#include "documents/fCHcgjh.h"

#include "documents/cellvalues.h"

#include "alerts/cMsg.h"
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "widgets/gridhelpers.h"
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
    const QString price = rt::FullPricePattern(3);
    DocumentFields f;
    f.header = SignOffFields(QStringLiteral("txtCaiGouYuan"), QStringLiteral("采购员"));
    const QString qty = QStringLiteral("采购数量");
    using R = LineRole;
    using E = CellEditor;
    using F = Fill;
    // The plan's look-up passes a value without content over; prices are the whole unit's,
    // whatever unit the line shows.
    auto text = [](const char* column) { return CatalogueFill{F::IfSet, QString::fromUtf8(column)}; };
    auto perWhole = [](const char* column) { return CatalogueFill{F::IfSetIfEmpty, QString::fromUtf8(column), true}; };
    f.lines = {
        {ColCode, QStringLiteral("编号"), R::Code, E::Code, K::Text, {}, text("编号")},
        {ColName, QStringLiteral("名称"), R::Name, E::Name, K::Text, {}, text("名称")},
        // The 规格 cell has no editor: it comes from the catalogue only.
        {ColSpec, QStringLiteral("规格"), R::Spec, E::None, K::Text, {}, text("规格")},
        {ColUnit, QStringLiteral("单位"), R::Unit, E::Unit, K::Text, {}, {F::IfSetIfEmpty, QStringLiteral("整量单位")}},
        {ColQty, qty, R::Quantity, E::Number, K::Number},
        {ColCost, QStringLiteral("进价"), R::Cost, E::Number, K::Number, price, perWhole("进价")},
        {ColSale, QStringLiteral("售价"), R::Sale, E::Number, K::Number, price, perWhole("售价")},
        {ColCostSum, QStringLiteral("进价合计"), R::CostAmount, E::None, K::Amount, money, {},
         LineAmount{qty, QStringLiteral("进价"), {}, money}},
        {ColSaleSum, QStringLiteral("售价合计"), R::SaleAmount, E::None, K::Amount, money, {},
         LineAmount{qty, QStringLiteral("售价"), {}, money}},
        {ColMargin, QStringLiteral("进销差价"), R::Margin, E::None, K::Amount, money, {},
         LineAmount{{}, QStringLiteral("售价合计"), QStringLiteral("进价合计"), money}},
    };
    // the plan's line fill skips a failed step without a word
    f.quietLookUp = true;
    return f;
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
