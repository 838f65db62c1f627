#include "documents/fCHkctz.h"
#include "documents/stockoutkinds.h"

#include "documents/cellvalues.h"

#include "data/errorreport.h"
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "widgets/gridhelpers.h"
#include "widgets/inputhelpers.h"
#include "widgets/listfill.h"
#include "documents/fAddToGrd.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/sqltext.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"
#include "platform/runtime/leadingnumber.h"
#include "platform/ui/flexgrid.h"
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

namespace qz::documents {

namespace {

bool toSupplier(const QString& type)
{
    return type == data::ReturnToSupplier;
}

} // namespace

fCHkctz::fCHkctz(dao::Database& db, QWidget* parent)
    : OneOfItsKind(DocumentKind::Return, db, parent)
{
    setObjectName(QStringLiteral("fCHkctz"));
    auto* hl = static_cast<QGridLayout*>(headerPanel()->layout());
    AddHeaderCombo({QStringLiteral("cboKF"), kindUi().roomCaption, 5, ComboList::Rooms});
    m_cboLeiXing = new QComboBox(headerPanel());
    m_cboLeiXing->setObjectName(QStringLiteral("cboLeiXing"));
    m_cboLeiXing->addItems({data::ReturnToSupplier, data::ReturnFromCustomer});
    m_cboLeiXing->setToolTip(QStringLiteral("类型为‘入库退货’则库存减少，‘销售退货’则库存增加。"));
    m_cboLeiXing->setCurrentIndex(-1);
    auto* typeLabel = new QLabel(QStringLiteral("类型"), headerPanel());
    typeLabel->setObjectName(QStringLiteral("Label1"));
    hl->addWidget(typeLabel, 0, 6);
    hl->addWidget(m_cboLeiXing, 0, 7);
    AddHeaderInput(m_cboLeiXing);
    m_cboGYS = AddHeaderCombo({QStringLiteral("cboGYS"), QStringLiteral("供货商"), 9, ComboList::None, 1, true, 220,
                               QStringLiteral("lblGYS")});
    m_lblGYS = headerPanel()->findChild<QLabel*>(QStringLiteral("lblGYS"));
    AddFindKeHu(10, [this] { OnFindKeHu(); });
    hl->setColumnStretch(9, 1);

    connect(m_cboLeiXing, &QComboBox::currentTextChanged, this, [this] { typeChanged(); });
    m_cboLeiXing->installEventFilter(this);
    Setup(Fields());
    // The partner search is offered exactly while 过滤 is not.
    cmdFind()->installEventFilter(this);
    cmdFindKeHu()->setEnabled(!cmdFind()->isEnabled());
}

DocumentFields fCHkctz::Fields()
{
    using K = FieldKind;
    using P = PrintPlace;
    DocumentFields f;
    // the type before the partner: showing it relabels the partner box
    f.header = SignOffFields(QStringLiteral("txtQingLingRen"), QStringLiteral("监督人"));
    f.header += QList<HeaderField>{
        {QStringLiteral("cboKF"), QStringLiteral("库房"), K::Text, {}, P::After, QStringLiteral("调整库房"), true},
        {QStringLiteral("cboLeiXing"), QStringLiteral("单据类型")},
        {QStringLiteral("cboGYS"), QStringLiteral("退货单位")},
    };
    // The requisition's columns, which this window's names follow.
    static_assert(int(ColBatch) == int(StockOutWindow::ColBatch) && int(ColQty) == int(StockOutWindow::ColQty)
                  && int(ColMargin) == int(StockOutWindow::ColMargin));
    // Catalogue prices are per loose unit, the unit the look-up gives the line; a unit or price
    // already in the row stays.
    auto price = [](const char* column) { return CatalogueFill{Fill::IfSetIfEmpty, QString::fromUtf8(column)}; };
    f.lines = StockOutLineFields(QStringLiteral("退货数量"), rt::FullPricePattern(3), {Fill::PutIfEmpty, QStringLiteral("散量单位")},
                                 price("进价"), price("售价"));
    return f;
}

void fCHkctz::ShowOwn(const data::Document&)
{
    // The type is shown before the partner; its change relabels the partner (the list is only
    // refilled while entering).
    typeChanged();
}

void fCHkctz::typeChanged()
{
    const bool supplier = toSupplier(m_cboLeiXing->currentText());
    m_lblGYS->setText(supplier ? QStringLiteral("供货商") : QStringLiteral("客户"));
    if (!bEdit())
        return;
    m_cboGYS->clear();
    m_cboGYS->clearEditText();
    try {
        dao::Recordset* rs = supplier ? data::Shared().SupplierRs.get() : data::Shared().CustomerRs.get();
        if (rs) {
            widgets::FillCodeNameCombo(m_cboGYS, *rs);
            m_cboGYS->model()->sort(0);
        }
    } catch (const std::exception&) {
        data::ShowError(0);
    }
    m_cboGYS->setCurrentIndex(-1);
    m_cboGYS->clearEditText();
}

// --- pickers and searches ----------------------------------------------------------------------

void fCHkctz::OpenPicker(CellEditor /*from*/, bool modal)
{
    if (fAddToGrd* p = fAddToGrd::instance())
        p->sKF = cboKF()->currentText();
    fAddToGrd::Open(modal);
}

void fCHkctz::HidePicker()
{
    fAddToGrd::HideIfLoaded();
}

void fCHkctz::OnFindKeHu()
{
    FindPartner(m_cboGYS, toSupplier(m_cboLeiXing->currentText()));
}

bool fCHkctz::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == cmdFind() && event->type() == QEvent::EnabledChange) {
        cmdFindKeHu()->setEnabled(!cmdFind()->isEnabled());
    } else if (watched == m_cboLeiXing && event->type() == QEvent::KeyPress) {
        // The type is chosen from the list only: typed characters do nothing. Tab, Enter and
        // Esc are no characters here; they still leave the box or reach the window's buttons.
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (!text.isEmpty() && text.at(0).isPrint())
            return true;
    }
    return DocumentWindowBase::eventFilter(watched, event);
}

} // namespace qz::documents
