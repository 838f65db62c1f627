#include "documents/documentkindui.h"

#include "platform/runtime/leadingnumber.h"

#include <cmath>
#include <deque>
#include <stdexcept>

namespace qz::documents {

namespace {

using R = ButtonRole;

QList<ButtonModes> stockInButtons()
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
        {QStringLiteral("cmdAll"), R::On, R::Off, R::Off},
        {QStringLiteral("cmdFindKeHu"), R::Off, R::On, R::On},
        // The coefficient changes the grid being entered; in browse it would change a shown
        // document that can then never be saved, so it is offered while entering only.
        {QStringLiteral("cmdJiaGe"), R::Off, R::On, R::On},
        {QStringLiteral("cmdFindBanHao"), R::SameAsFind, R::SameAsFind, R::SameAsFind},
    };
}

QList<ButtonModes> planButtons()
{
    return {
        {QStringLiteral("cmdNew"), R::On, R::On, R::Off},
        {QStringLiteral("cmdCancel"), R::Off, R::On, R::On},
        {QStringLiteral("cmdEdit"), R::WhenDocuments, R::Off, R::On},
        {QStringLiteral("cmdDelete"), R::WhenDocuments, R::Off, R::Off},
        {QStringLiteral("cmdChongXiao"), R::Off, R::Off, R::Off},
        {QStringLiteral("cmdFind"), R::WhenDocuments, R::Off, R::Off},
        {QStringLiteral("cmdList"), R::WhenDocuments, R::Off, R::Off},
        {QStringLiteral("cmdPrintSet"), R::WhenDocuments, R::Off, R::Off},
        {QStringLiteral("cmdPrint"), R::WhenDocuments, R::Off, R::Off},
        {QStringLiteral("cmdPreview"), R::WhenDocuments, R::Off, R::Off},
        {QStringLiteral("cmdAll"), R::On, R::Off, R::Off},
        {QStringLiteral("cmdFindBanHao"), R::SameAsFind, R::SameAsFind, R::SameAsFind},
    };
}

QList<DocumentKindUi> buildTable()
{
    QList<DocumentKindUi> rows;

    DocumentKindUi in;
    in.kind = DocumentKind::StockIn;
    in.windowCaption = QStringLiteral("药品入库");
    in.title = QStringLiteral(" 药 品 入 库 单 ");
    in.gridTag = QStringLiteral("RuKu");
    in.gridFormat = QStringLiteral("^|^ 编码 |^  名  称   |^ 规 格  |^  产地  |^ 单位 |^ 数量 |^  进价 |^ 金额 |^  售价 |"
                                   "^ 售价2 |^零售价 |^  批号  |^  效期 |^   批准文号 |^  生产企业|^ 剂型|包装规格;序号|1|2|3");
    in.listTitle = QStringLiteral("药品入库单");
    in.clearTagBoxes = {QStringLiteral("cboKF"), QStringLiteral("txtYaoPingKaiJi"), QStringLiteral("txtCangGuanYuan"),
                        QStringLiteral("txtCaiGouYuan")};
    in.signOffBoxes = {{QStringLiteral("txtYaoPingKaiJi"), true},
                       {QStringLiteral("txtCangGuanYuan"), true},
                       {QStringLiteral("txtCaiGouYuan"), false}};
    in.requiredBoxes = {QStringLiteral("txtDanHao"), QStringLiteral("cboKF"), QStringLiteral("cboGHS")};
    in.roomBox = QStringLiteral("cboKF");
    in.partnerBox = QStringLiteral("cboGHS");
    in.partnerSentinel = QStringLiteral("<新增供应商>");
    in.buttons = stockInButtons();
    in.landing = LandingRow::Newest;
    in.cancel = CancelStyle::Requery;
    in.remove = RemoveStyle::Void;
    in.removeButton = QStringLiteral("cmdChongXiao");
    in.printSection = QStringLiteral("PrintRuKuDan");
    in.printDefault = QStringLiteral("1");
    in.zeroIsGridList = true;
    in.slipModes = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}};
    in.otherMode = 0;
    in.detailTitle = QStringLiteral("入库药品明细表");
    in.listName = QStringLiteral("入库资料");
    in.noLinesText = QStringLiteral("找不到该单药品名录!");
    in.incompleteText = QStringLiteral("该入库单数据不完整!");
    in.splashEnablesEdit = true;
    in.placesEditorOnLineGap = true;
    in.playsReminder = true;
    rows << in;

    DocumentKindUi plan;
    plan.kind = DocumentKind::PurchasePlan;
    plan.windowCaption = QStringLiteral("采购计划");
    plan.title = QStringLiteral(" 采 购 计 划 单 ");
    plan.gridTag = QStringLiteral("JiaHua");
    plan.gridFormat = QStringLiteral("^|^  编码  |^       名     称       |^  规 格  |^ 单位 |^ 数 量 |^   进价 |^   售价 |"
                                     "^ 进价合计 |^ 售价合计 |^ 进销差价 ;序号|1|2|3");
    plan.listTitle = QStringLiteral("采购计划单");
    plan.clearTagBoxes = {QStringLiteral("txtDanHao"), QStringLiteral("txtYaoPingKaiJi"),
                          QStringLiteral("txtCangGuanYuan"), QStringLiteral("txtCaiGouYuan")};
    plan.signOffBoxes = {{QStringLiteral("txtYaoPingKaiJi"), true},
                         {QStringLiteral("txtCangGuanYuan"), true},
                         {QStringLiteral("txtCaiGouYuan"), false}};
    plan.requiredBoxes = {QStringLiteral("txtDanHao")};
    plan.buttons = planButtons();
    plan.landing = LandingRow::Oldest;
    plan.cancel = CancelStyle::ShowCurrent;
    plan.remove = RemoveStyle::DeletePlan;
    plan.removeButton = QStringLiteral("cmdDelete");
    plan.printSection = QStringLiteral("PrintCaiGou");
    plan.printDefault = QStringLiteral("1");
    plan.zeroIsGridList = true;
    plan.slipModes = {{1, 100}, {2, 101}};
    plan.otherMode = 0;
    plan.detailTitle = QStringLiteral("采购药品明细表");
    plan.listName = QStringLiteral("采购计划");
    plan.splashEnablesEdit = false;
    plan.placesEditorOnLineGap = false;
    plan.playsReminder = false;
    rows << plan;

    return rows;
}

// A deque: rows added later must not move the rows open windows point at.
std::deque<DocumentKindUi>& table()
{
    static std::deque<DocumentKindUi> rows = [] {
        const QList<DocumentKindUi> built = buildTable();
        return std::deque<DocumentKindUi>(built.begin(), built.end());
    }();
    return rows;
}

} // namespace

const DocumentKindUi& KindUi(DocumentKind kind)
{
    for (const DocumentKindUi& row : table())
        if (row.kind == kind)
            return row;
    throw std::logic_error("document kind without a window row");
}

bool HasKindUi(DocumentKind kind)
{
    for (const DocumentKindUi& row : table())
        if (row.kind == kind)
            return true;
    return false;
}

void AddKindUi(const DocumentKindUi& row)
{
    if (!HasKindUi(row.kind))
        table().push_back(row);
}

PrintRoute RoutePrintFormat(const DocumentKindUi& ui, const QString& geShi)
{
    double n = 0;
    try {
        n = rt::LeadingNumber(geShi);
    } catch (const std::exception&) {
        n = -1; // a number beyond any double is no format: it takes the kind's other mode
    }
    PrintRoute route;
    if (n == 0 && ui.zeroIsGridList) {
        route.gridList = true;
        return route;
    }
    route.mode = ui.otherMode;
    if (n == std::floor(n) && ui.slipModes.contains(int(n)))
        route.mode = ui.slipModes.value(int(n));
    return route;
}

} // namespace qz::documents
