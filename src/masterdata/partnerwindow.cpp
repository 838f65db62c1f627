#include "masterdata/partnerwindow.h"

#include "data/errorreport.h"
#include "widgets/inputhelpers.h"
#include "platform/dao/recordset.h"
#include "platform/runtime/format.h"
#include "platform/runtime/leadingnumber.h"
#include "platform/ui/recordbinder.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qz::masterdata {

namespace {

const PartnerKind Kinds[] = {
    {"fZLKeHu", "分销客户", "客户资料", " 客 户 资 料 ", "(建议用101,102,103...数字递增方式编号)", 9780, 6705, true,
     "客户资料", "按一定的条件在所有客户资料中查找合条件的记录", "药品销售", "客户", "销售药品", "客户"},
    {"fZLGHS", "供货单位", "供货商资料", " 供 货 单 位  ", "(建议用01,02,03...数字递增方式编号)", 9840, 6825, false,
     "供应单位", "按一定的条件在所有供应商资料中查找合条件的记录", "入库资料", "供货商", "入库药品", "供货单位"},
};

QString u(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

const PartnerKind& CustomerKind()
{
    return Kinds[0];
}

const PartnerKind& SupplierKind()
{
    return Kinds[1];
}

CategorySummary& PrintCategorySummaryHook()
{
    static CategorySummary hook;
    return hook;
}

lists::BoundQuery PartnerDocumentsQuery(const PartnerKind& kind, const QString& name)
{
    return {QStringLiteral("SELECT * FROM \"%1\" WHERE \"%2\" = ?").arg(u(kind.documentTable), u(kind.partnerColumn)),
            {name}};
}

const QString PartnerWindow::DefaultTip = QStringLiteral("(销售时要显示此系数，需在选项设置为显示折扣系数。)");

PartnerWindow::PartnerWindow(const PartnerKind& kind, QWidget* owner)
    : MasterWindow(u(kind.table), u(kind.title), owner)
    , m_kind(kind)
{
    setObjectName(QString::fromLatin1(kind.windowName));
    setWindowTitle(u(kind.caption));
    m_browseFocus = cmdNew;

    txtBanHao = addBox("txtBanHao", QStringLiteral("编 号"), QStringLiteral("编号"));
    lblHint = addHint("lblHint", u(kind.codeHint));
    txtMingCheng = addBox("txtMingCheng", QStringLiteral("名 称"), QStringLiteral("名称"));
    txtTel = addBox("txtTel", QStringLiteral("电 话"), QStringLiteral("电话"));
    txtMony = addBox("txtMony", QStringLiteral("发生金额(交易额)"), QStringLiteral("发生金额"));
    if (kind.discount) {
        txtYouHui = addBox("txtYouHui", QStringLiteral("折扣系数"), QStringLiteral("折扣系数"));
        lblYouHuiHint = addHint("lblYouHuiHint", QStringLiteral("(0.9表示9折；1表示没有优惠,在销售时决定价格)"));
        lblTip = addHint("lblTip", DefaultTip);
        lblTip->setStyleSheet(QStringLiteral("color: #a00000;"));
        // The amount and the factor take number keys only; the supplier's amount is read by
        // its leading number at the walk instead.
        widgets::NumericKeyFilter::install(txtMony);
        widgets::NumericKeyFilter::install(txtYouHui);
        connect(txtYouHui, &QLineEdit::textChanged, this, &PartnerWindow::factorChanged);
    }
    txtConnec = addBox("txtConnec", QStringLiteral("联系人"), QStringLiteral("联系人"));
    txtAddress = addBox("txtAddress", QStringLiteral("地 址"), QStringLiteral("地址"));
    txtBeiZhu = addBox("txtBeiZhu", QStringLiteral("备 注"), QStringLiteral("备注"));

    SetButtonTips(*this, u(kind.tipNoun), u(kind.findTip));
    cmdfukuandan = addButton(QStringLiteral("cmdfukuandan"), QStringLiteral("统计单 &K "), QString());
    connect(cmdfukuandan, &QPushButton::clicked, this, &PartnerWindow::cmdfukuandanClick);

    finishWindow(kind.widthTwips, kind.heightTwips);
}

QList<QWidget*> PartnerWindow::taggedBoxes() const
{
    QList<QWidget*> boxes{txtTel, txtMony, txtConnec, txtAddress};
    if (txtYouHui)
        boxes << txtYouHui;
    return boxes;
}

void PartnerWindow::ClearTag()
{
    clearTags();
}

QList<MasterWindow::WalkStep> PartnerWindow::walkSteps() const
{
    QList<WalkStep> steps{{txtBanHao, true},
                          {txtMingCheng, true},
                          {txtTel, false},
                          {txtMony, false, [this] { return rt::NumberText(rt::LeadingNumber(txtMony->text())); }}};
    if (txtYouHui)
        steps.append({txtYouHui, false, [] { return QStringLiteral("1"); }});
    // Contact and address keep what they hold: the visit only selects it.
    steps.append({txtConnec, false, [this] { return txtConnec->text(); }});
    steps.append({txtAddress, false, [this] { return txtAddress->text(); }});
    return steps;
}

void PartnerWindow::SetEditMode(Mode mode)
{
    MasterWindow::SetEditMode(mode);
    // 统计单 wants a partner and the summary the reports provide.
    if (mode != Browse || !PrintCategorySummaryHook())
        cmdfukuandan->setEnabled(false);
}

QString PartnerWindow::deleteQuestion() const
{
    return QStringLiteral("是否真的删除 '") + txtBanHao->text() + QStringLiteral("'");
}

void PartnerWindow::rowShown()
{
    showFactor();
}

void PartnerWindow::changeEvent(QEvent* event)
{
    MasterWindow::changeEvent(event);
    if (txtYouHui && event->type() == QEvent::ActivationChange && isActiveWindow()) {
        SetDtaCaption();
        showRowAgain(); // the factor as stored now, and the row an edit starts from with it
    }
}

void PartnerWindow::showFactor()
{
    // Only the row as browsed: while adding or editing the box holds what is being typed.
    if (!txtYouHui || mode() != Browse)
        return;
    try {
        if (!binder->showsRow())
            return;
        const QVariant factor = binder->shownValue(QStringLiteral("折扣系数"));
        txtYouHui->setText(factor.isNull() ? QString() : rt::Format(factor.toDouble(), QStringLiteral("0.000")));
        // The factor in its pattern is what the box shows of the row: only the user's own
        // change writes it, so a stored 0.9125 is not cut to 0.913 by an edit of 电话.
        binder->noteShown(txtYouHui);
    } catch (...) {
        // The box keeps what the binding showed; the row can still be browsed.
    }
}

void PartnerWindow::factorChanged()
{
    double factor = 0;
    try {
        factor = rt::LeadingNumber(txtYouHui->text());
    } catch (...) {
        factor = 0; // a number beyond any factor: no example
    }
    if (factor != 0)
        lblTip->setText(QStringLiteral("示例：售价为10的阿莫西林，卖给此客户是：")
                        + rt::Format(factor * 10, QStringLiteral("0.00")));
}

void PartnerWindow::cmdfukuandanClick()
{
    const CategorySummary& summary = PrintCategorySummaryHook();
    if (!summary)
        return;
    const QString name = txtMingCheng->text();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        summary(PartnerDocumentsQuery(m_kind, name), u(m_kind.lineTable), name, u(m_kind.summaryLabel), true);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        data::ShowError(0);
        return;
    }
    QApplication::restoreOverrideCursor();
}

} // namespace qz::masterdata
