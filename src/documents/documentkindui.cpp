#include "documents/documentkindui.h"

#include "platform/runtime/leadingnumber.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qz::documents {

namespace {

using R = ButtonRole;
using K = DocumentKind;

QString s(const char16_t* text)
{
    return QString::fromUtf16(text);
}

const QString StockInHint = QStringLiteral(
    "提示：1、如名录中没有入库药品的资料，请在名录中增加此药品的基本资料；"
    "2、在编码或名称列按回车直到出现查询窗口，或键入“+”、双击编码或名称列打开药品查询窗口；"
    "3、在表格中按右键可‘移除行’等；4、拖动列标题可调整列宽，关闭窗口时保存。");
const QString StockOutHint = QStringLiteral(
    "提示：1、缺省状态下一直回车直至弹出检索窗口,在编码列或名称列键入\"+\""
    "或双击此列弹出检索药品窗口；2、在表格点击右键选择‘移除行’等操作；3、可拖动表格的列头设置列宽");

// The kinds' rows as tables of one line a kind, each over a part of the row.
QList<DocumentKindUi> rows()
{
    struct Shown {
        K kind;
        const char16_t *title, *gridTag, *listTitle, *detailTitle, *roomCaption, *thirdBox, *thirdCaption, *incompleteText;
        QMap<int, int> slipModes;
    };
    // clang-format off
    const QList<Shown> shown = {
        // kind           title                grid tag      list title     detail title       room caption  third sign-off box and caption      incomplete text (DoSplash)  slip modes by format
        {K::PurchasePlan, u" 采 购 计 划 单 ", u"JiaHua",    u"采购计划单", u"采购药品明细表", u"",         u"txtCaiGouYuan",  u"采购员:",       u"",                     {{1, 100}, {2, 101}}},
        {K::StockIn,      u" 药 品 入 库 单 ", u"RuKu",      u"药品入库单", u"入库药品明细表", u"入库库房", u"txtCaiGouYuan",  u"验收(采购)员:", u"该入库单数据不完整!", {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
        {K::Requisition,  u" 药 品 请 领 单 ", u"QingLing",  u"药品请领单", u"请领药品明细表", u"请领库房", u"txtQingLingRen", u"请领人:",       u"该请领单数据不完整!", {{1, 110}, {2, 111}}},
        {K::Loss,         u" 药 品 报 损 单 ", u"SunHao",    u"药品损耗单", u"损耗药品明细表", u"损耗库房", u"txtShenhe",      u"审 核:",        u"该损耗单数据不完整!", {{1, 120}, {2, 121}}},
        {K::Transfer,     u" 库 存 调 拨 单 ", u"DiaoBo",    u"库存调拨单", u"库存调拨明细表", u"源库房",   u"txtJueShouRen",  u"接收人:",       u"该调拨单数据不完整!", {{1, 30}, {2, 31}}},
        {K::Return,       u" 库 存 退 货 单 ", u"TiaoZheng", u"库存退货单", u"退货药品明细表", u"库房",     u"txtQingLingRen", u"监督(退货):",   u"该单数据不完整!",     {{1, 140}, {3, 143}}},
        // the stock-taking's header counts its lines in 盘点行数, which the window compares itself
        {K::StockTaking,  u" 库 存 盘 点 单 ", u"PanDian",   u"库存盘点单", u"盘点明细明细表", u"盘点库房", u"txtQingLingRen", u"负责人:",       u"",                     {{1, 130}, {2, 131}}},
        // wholesale formats 1–6; any other number is mode 0, which has no layout (the retail
        // slip, mode 20, is the window's own choice)
        {K::Sale,         u" 药 品 销 售 单 ", u"Sale",      u"药品销售单", u"销售药品明细表", u"提货库房", u"txtQingLingRen", u"签收人:",       u"该销售单数据不完整!", {{1, 10}, {2, 11}, {3, 12}, {4, 13}, {5, 14}, {6, 15}}},
    };

    struct Ways {
        K kind;
        LandingRow landing;
        CancelStyle cancel;
        RemoveStyle remove;
        bool splashEnablesEdit, placesEditorOnLineGap, playsReminder, closeRefusedWhileReleased, silentWithoutLines;
    };
    const QList<Ways> ways = {
        // kind           全部 lands on        取消 of a new one          删除/冲销                 shown: 修改  line gap: editor  reminder  close refused released  no lines: silent
        {K::PurchasePlan, LandingRow::Oldest, CancelStyle::ShowCurrent, RemoveStyle::DeletePlan, false,      false,            false,    false,                  true},
        {K::StockIn,      LandingRow::Newest, CancelStyle::Requery,     RemoveStyle::Void,       true,       true,             true,     false,                  false},
        {K::Requisition,  LandingRow::Newest, CancelStyle::Requery,     RemoveStyle::Void,       true,       true,             true,     true,                   false},
        {K::Loss,         LandingRow::Newest, CancelStyle::Requery,     RemoveStyle::Void,       true,       true,             true,     true,                   false},
        {K::Transfer,     LandingRow::Newest, CancelStyle::ShowCurrent, RemoveStyle::Void,       true,       true,             true,     true,                   false},
        {K::Return,       LandingRow::Newest, CancelStyle::ShowCurrent, RemoveStyle::Void,       true,       true,             true,     false,                  false},
        {K::StockTaking,  LandingRow::Newest, CancelStyle::ShowCurrent, RemoveStyle::Void,       true,       true,             true,     false,                  false},
        {K::Sale,         LandingRow::Newest, CancelStyle::Requery,     RemoveStyle::Void,       true,       false,            true,     true,                   false},
    };

    struct Boxes {
        K kind;
        const char16_t *partnerBox, *partnerSentinel;
        QStringList moreRequired, moreClearTag;
        const QString* hint;
    };
    // The return's partner is free text kept by name: required, never looked up.
    const QList<Boxes> boxes = {
        // kind           partner box  sentinel          required after the room          ClearTag besides sign-offs  hint
        {K::PurchasePlan, u"",         u"",              {},                              {s(u"txtDanHao")},          &StockInHint},
        {K::StockIn,      u"cboGHS",   u"<新增供应商>", {s(u"cboGHS")},                  {s(u"cboKF")},              &StockInHint},
        {K::Requisition,  u"",         u"",              {},                              {},                         &StockOutHint},
        {K::Loss,         u"",         u"",              {},                              {},                         &StockOutHint},
        {K::Transfer,     u"",         u"",              {s(u"cboMuBiao")},               {},                         &StockOutHint},
        {K::Return,       u"",         u"",              {s(u"cboLeiXing"), s(u"cboGYS")}, {},                         nullptr},
        {K::StockTaking,  u"",         u"",              {},                              {},                         nullptr},
        {K::Sale,         u"cboKeHu",  u"",              {s(u"cboKeHu")},                 {s(u"txtJiaoLai")},         nullptr},
    };

    const QList<QPair<K, const char16_t*>> gridFormats = {
        {K::PurchasePlan, u"^|^  编码  |^       名     称       |^  规 格  |^ 单位 |^ 数 量 |^   进价 |^   售价 |^ 进价合计 |^ 售价合计 |^ 进销差价 ;序号|1|2|3"},
        {K::StockIn,      u"^|^ 编码 |^  名  称   |^ 规 格  |^  产地  |^ 单位 |^ 数量 |^  进价 |^ 金额 |^  售价 |^ 售价2 |^零售价 |^  批号  |^  效期 |^   批准文号 |^  生产企业|^ 剂型|包装规格;序号|1|2|3"},
        {K::Requisition,  u"^|^   编码  |^     名   称       |^  规 格  |^ 单位 |^ 数量 |^  进价  |^  售价  |^ 进价合计 |^ 售价合计 |^ 进销差价|^  批号  ;序号|1|2|3"},
        {K::Loss,         u"^|^  编码   |^     名   称       |^   规格    |^ 单位 |^  数量 |^  进价 |^  售价 |^ 进价合计|^售价合计|^ 进销差价|^  批号  ;序号|1|2|3"},
        {K::Transfer,     u"^|^  编码  |^      名   称     |^   规 格  |^ 单位 |^ 数量 |^  进价   |^  售价  |^ 进价合计 |^ 售价合计 |^ 进销差价|^ 批号  ;序号|1|2|3"},
        {K::Return,       u"^|^ 编码   |^      名   称      |^  规 格  |^ 单位 |^ 数量 |^  进价  |^  售价  |^ 进价合计|^ 售价合计|^ 进销差价|^  批号  ;序号|1|2|3"},
        {K::StockTaking,  u"^|^  编码  |^      名     称      |^  规 格    |^ 单位 |^ 盘点前库存|^ 盘点后库存|^ 盘点损益 |^  进价 |^ 损益金额|^  批号 ;序号|1|2|3"},
        {K::Sale,         u"^|^ 编码 |^  名  称   |^ 规 格  |^  产地  |^ 单位 |^ 数量 |^  单价 |^  金额  |^  批号  |^  效期 |^   批准文号 |^零售价 |^   生产企业 |^ 剂型|包装;序号|1|2|3"},
    };

    // The buttons whose modes differ from DefaultButtonModes, and the kinds' own buttons.
    const QList<QPair<K, ButtonModes>> buttons = {
        //                  button              browse             new      edit
        {K::StockIn,     {s(u"cmdFindKeHu"), R::Off,           R::On,   R::On}},
        // the coefficient changes the grid being entered; in browse it would change a shown
        // document that can then never be saved
        {K::StockIn,     {s(u"cmdJiaGe"),    R::Off,           R::On,   R::On}},
        // 全部 is offered after a filter only: browse leaves it as the filter set it
        {K::Requisition, {s(u"cmdAll"),      R::Keep,          R::Off,  R::Off}},
        // the type of a stored return is fixed while it is edited: its take-back and re-post run
        // in the stored direction
        {K::Return,      {s(u"cboLeiXing"),  R::Off,           R::On,   R::Off}},
        {K::Sale,        {s(u"cmdData"),     R::WhenDocuments, R::Off,  R::Off}},
        {K::Sale,        {s(u"cmdFindKeHu"), R::Off,           R::On,   R::On}},
        {K::Sale,        {s(u"cmdGeShi"),    R::On,            R::On,   R::On}},
        {K::Sale,        {s(u"cmdJiaGe"),    R::On,            R::On,   R::On}},
    };
    // clang-format on

    QList<DocumentKindUi> r;
    for (const Shown& k : shown)
        r << DocumentKindUi{.kind = k.kind,
                            .title = s(k.title),
                            .gridTag = s(k.gridTag),
                            .listTitle = s(k.listTitle),
                            .roomCaption = s(k.roomCaption),
                            .thirdSignOff = {s(k.thirdBox), false, s(k.thirdCaption)},
                            .slipModes = k.slipModes,
                            .detailTitle = s(k.detailTitle),
                            .incompleteText = s(k.incompleteText)};
    auto of = [&](K kind) -> DocumentKindUi& {
        return *std::find_if(r.begin(), r.end(), [&](const DocumentKindUi& row) { return row.kind == kind; });
    };
    for (const Ways& w : ways) {
        DocumentKindUi& row = of(w.kind);
        row.landing = w.landing;
        row.cancel = w.cancel;
        row.remove = w.remove;
        row.splashEnablesEdit = w.splashEnablesEdit;
        row.placesEditorOnLineGap = w.placesEditorOnLineGap;
        row.playsReminder = w.playsReminder;
        row.closeRefusedWhileReleased = w.closeRefusedWhileReleased;
        if (w.silentWithoutLines)
            row.noLinesText.clear();
    }
    for (const Boxes& b : boxes) {
        DocumentKindUi& row = of(b.kind);
        row.partnerBox = s(b.partnerBox);
        row.partnerSentinel = s(b.partnerSentinel);
        row.moreRequired = b.moreRequired;
        row.moreClearTag = b.moreClearTag;
        row.hint = b.hint ? *b.hint : QString();
    }
    for (const auto& [kind, format] : gridFormats)
        of(kind).gridFormat = s(format);
    for (const auto& [kind, modes] : buttons)
        of(kind).buttonExceptions << modes;
    // The sales window names its sign-offs by who made, sent and signed for the goods; the
    // stock-taking's totals are the values before and after the count and their difference.
    of(K::Sale).signOffCaptions = {s(u"制单人:"), s(u"发货人:")};
    of(K::StockTaking).totalCaptions = {s(u"盘点前货值:"), s(u"盘点后货值:"), s(u"损益合计:")};
    // The plan and the return keep Enter in a number cell; in the plan and the stock-out kinds
    // Ctrl and Alt leave a text editor at once as Shift does.
    for (K kind : {K::PurchasePlan, K::Return})
        of(kind).enterLeavesNumberCell = false;
    for (K kind : {K::PurchasePlan, K::Requisition, K::Loss, K::Transfer})
        of(kind).walkModifiers = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    return r;
}

DocumentKindUi completed(DocumentKindUi row)
{
    const data::DocumentKindInfo& info = data::KindInfo(row.kind);
    row.windowCaption = info.caption;
    row.listName = info.headerTable; // the list viewer routes its rows back by it
    row.printSection = info.printSection;
    row.roomBox = row.roomCaption.isEmpty() ? QString() : QStringLiteral("cboKF");
    row.removeButton = row.remove == RemoveStyle::DeletePlan ? QStringLiteral("cmdDelete") : QStringLiteral("cmdChongXiao");
    row.signOffBoxes = {{QStringLiteral("txtYaoPingKaiJi"), true, row.signOffCaptions.value(0)},
                        {QStringLiteral("txtCangGuanYuan"), true, row.signOffCaptions.value(1)},
                        row.thirdSignOff};
    row.requiredBoxes = {QStringLiteral("txtDanHao")};
    if (!row.roomBox.isEmpty())
        row.requiredBoxes << row.roomBox;
    row.requiredBoxes << row.moreRequired;
    for (const SignOffBox& box : row.signOffBoxes)
        row.clearTagBoxes << box.box;
    row.clearTagBoxes << row.moreClearTag;
    row.buttons = DefaultButtonModes(row.removeButton);
    for (const ButtonModes& exception : row.buttonExceptions) {
        auto same = std::find_if(row.buttons.begin(), row.buttons.end(),
                                 [&](const ButtonModes& b) { return b.button == exception.button; });
        if (same != row.buttons.end())
            *same = exception;
        else
            row.buttons << exception;
    }
    return row;
}

const QList<DocumentKindUi>& table()
{
    static const QList<DocumentKindUi> built = [] {
        QList<DocumentKindUi> r;
        for (const DocumentKindUi& row : rows())
            r << completed(row);
        return r;
    }();
    return built;
}

} // namespace

QList<ButtonModes> DefaultButtonModes(const QString& removeButton)
{
    const auto removeRole = [&](const QString& button) { return button == removeButton ? R::WhenDocuments : R::Off; };
    return {
        {QStringLiteral("cmdNew"), R::On, R::On, R::Off},
        {QStringLiteral("cmdCancel"), R::Off, R::On, R::On},
        {QStringLiteral("cmdEdit"), R::WhenDocuments, R::Off, R::On},
        {QStringLiteral("cmdDelete"), removeRole(QStringLiteral("cmdDelete")), R::Off, R::Off},
        {QStringLiteral("cmdChongXiao"), removeRole(QStringLiteral("cmdChongXiao")), R::Off, R::Off},
        {QStringLiteral("cmdFind"), R::WhenDocuments, R::Off, R::Off},
        {QStringLiteral("cmdList"), R::WhenDocuments, R::Off, R::Off},
        {QStringLiteral("cmdPrintSet"), R::WhenDocuments, R::Off, R::Off},
        {QStringLiteral("cmdPrint"), R::WhenDocuments, R::Off, R::Off},
        {QStringLiteral("cmdPreview"), R::WhenDocuments, R::Off, R::Off},
        // 全部 stays on in browse: a filtered list can always be widened again
        {QStringLiteral("cmdAll"), R::On, R::Off, R::Off},
        {QStringLiteral("cmdFindBanHao"), R::SameAsFind, R::SameAsFind, R::SameAsFind},
    };
}

const DocumentKindUi& KindUi(DocumentKind kind)
{
    for (const DocumentKindUi& row : table())
        if (row.kind == kind)
            return row;
    throw std::logic_error("document kind without a window row");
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
