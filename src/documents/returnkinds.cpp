/*
 * Builds the settings rows by which the document windows handle returns and stock-taking:
 * captions, grid columns, required boxes, button states, print modes and messages. Each builder
 * fills a fresh DocumentKindUi and returns it by value; RegisteredReturnKind passes both to
 * AddKindUi before a window uses its kind. Boxes and buttons are named by plain strings, so the
 * compiler does not notice a misspelt one.
 */
#include "documents/returnkinds.h"

namespace qz::documents {

// Unlike a stock-taking, a return has a type and a partner; both boxes are required, and the type
// box has its own row among the buttons.
DocumentKindUi ReturnKindUi()
{
    using R = ButtonRole;
    DocumentKindUi r;
    r.kind = DocumentKind::Return;
    r.windowCaption = QStringLiteral("库存退货");
    r.title = QStringLiteral(" 库 存 退 货 单 ");
    r.gridTag = QStringLiteral("TiaoZheng");
    // Columns are split by | and the text after the semicolon gives row headings, as in a
    // flex-grid format string. The two literals join without a separator, so the first must keep
    // its closing |. Together they make twelve columns, counting the untitled first one; inserting
    // one shifts the number of those after it.
    r.gridFormat = QStringLiteral("^|^ 编码   |^      名   称      |^  规 格  |^ 单位 |^ 数量 |^  进价  |^  售价  |"
                                  "^ 进价合计|^ 售价合计|^ 进销差价|^  批号  ;序号|1|2|3");
    r.listTitle = QStringLiteral("库存退货单");
    r.clearTagBoxes = {QStringLiteral("txtYaoPingKaiJi"), QStringLiteral("txtCangGuanYuan"),
                       QStringLiteral("txtQingLingRen")};
    r.signOffBoxes = {{QStringLiteral("txtYaoPingKaiJi"), true},
                      {QStringLiteral("txtCangGuanYuan"), true},
                      {QStringLiteral("txtQingLingRen"), false}};
    // The partner is free text kept by name: required, never looked up.
    r.requiredBoxes = {QStringLiteral("txtDanHao"), QStringLiteral("cboKF"), QStringLiteral("cboLeiXing"),
                       QStringLiteral("cboGYS")};
    r.roomBox = QStringLiteral("cboKF");
    // The three roles stand for browse, new and edit, in that order: cmdEdit waits for documents
    // in browse, is off for a new one and on while editing.
    r.buttons = {
        {QStringLiteral("cmdNew"), R::On, R::On, R::Off},
        {QStringLiteral("cmdCancel"), R::Off, R::On, R::On},
        {QStringLiteral("cmdEdit"), R::WhenDocuments, R::Off, R::On},
        {QStringLiteral("cmdChongXiao"), R::WhenDocuments, R::Off, R::Off},
        {QStringLiteral("cmdFind"), R::WhenDocuments, R::Off, R::Off},
        {QStringLiteral("cmdList"), R::WhenDocuments, R::Off, R::Off},
        {QStringLiteral("cmdPrintSet"), R::WhenDocuments, R::Off, R::Off},
        {QStringLiteral("cmdPrint"), R::WhenDocuments, R::Off, R::Off},
        {QStringLiteral("cmdPreview"), R::WhenDocuments, R::Off, R::Off},
        {QStringLiteral("cmdAll"), R::On, R::Off, R::Off},
        // the type of a stored return is fixed while it is edited: its take-back and re-post
        // run in the stored direction
        {QStringLiteral("cboLeiXing"), R::Off, R::On, R::Off},
        {QStringLiteral("cmdFindBanHao"), R::SameAsFind, R::SameAsFind, R::SameAsFind},
    };
    r.landing = LandingRow::Newest;
    r.cancel = CancelStyle::ShowCurrent;
    r.remove = RemoveStyle::Void;
    // Has to match a name in the button table above, whose row offers it only in browse and only
    // when there are documents.
    r.removeButton = QStringLiteral("cmdChongXiao");
    r.printSection = QStringLiteral("PrintTuiHuo");
    r.printDefault = QStringLiteral("1");
    r.zeroIsGridList = true;
    // Format 1 gives mode 140 and 3 gives 143; 2 is not listed and so ends at otherMode, which is
    // 0.
    r.slipModes = {{1, 140}, {3, 143}};
    r.otherMode = 0;
    // The same text under which RegisterReturnWindows registers the list viewer's route, so the
    // two must change together.
    r.listName = QStringLiteral("库存退货");
    r.detailTitle = QStringLiteral("退货药品明细表");
    r.noLinesText = QStringLiteral("找不到该单药品名录!");
    r.incompleteText = QStringLiteral("该单数据不完整!");
    r.splashEnablesEdit = true;
    r.placesEditorOnLineGap = true;
    r.playsReminder = true;
    return r;
}

DocumentKindUi StockTakingKindUi()
{
    using R = ButtonRole;
    DocumentKindUi r;
    r.kind = DocumentKind::StockTaking;
    r.windowCaption = QStringLiteral("库存盘点");
    r.title = QStringLiteral(" 库 存 盘 点 单 ");
    r.gridTag = QStringLiteral("PanDian");
    // Eleven columns, counting the untitled first one: stock before, stock after and the
    // difference stand where a return has its single quantity.
    r.gridFormat = QStringLiteral("^|^  编码  |^      名     称      |^  规 格    |^ 单位 |^ 盘点前库存|^ 盘点后库存|"
                                  "^ 盘点损益 |^  进价 |^ 损益金额|^  批号 ;序号|1|2|3");
    r.listTitle = QStringLiteral("库存盘点单");
    r.clearTagBoxes = {QStringLiteral("txtYaoPingKaiJi"), QStringLiteral("txtCangGuanYuan"),
                       QStringLiteral("txtQingLingRen")};
    r.signOffBoxes = {{QStringLiteral("txtYaoPingKaiJi"), true},
                      {QStringLiteral("txtCangGuanYuan"), true},
                      {QStringLiteral("txtQingLingRen"), false}};
    // A count has neither partner nor type, so only the number and the room must be filled.
    r.requiredBoxes = {QStringLiteral("txtDanHao"), QStringLiteral("cboKF")};
    r.roomBox = QStringLiteral("cboKF");
    r.buttons = {
        {QStringLiteral("cmdNew"), R::On, R::On, R::Off},
        {QStringLiteral("cmdCancel"), R::Off, R::On, R::On},
        {QStringLiteral("cmdEdit"), R::WhenDocuments, R::Off, R::On},
        {QStringLiteral("cmdChongXiao"), R::WhenDocuments, R::Off, R::Off},
        {QStringLiteral("cmdFind"), R::WhenDocuments, R::Off, R::Off},
        {QStringLiteral("cmdList"), R::WhenDocuments, R::Off, R::Off},
        {QStringLiteral("cmdPrintSet"), R::WhenDocuments, R::Off, R::Off},
        {QStringLiteral("cmdPrint"), R::WhenDocuments, R::Off, R::Off},
        {QStringLiteral("cmdPreview"), R::WhenDocuments, R::Off, R::Off},
        // 全部 stays on in browse: a filtered list can always be widened again
        {QStringLiteral("cmdAll"), R::On, R::Off, R::Off},
        {QStringLiteral("cmdFindBanHao"), R::SameAsFind, R::SameAsFind, R::SameAsFind},
    };
    r.landing = LandingRow::Newest;
    r.cancel = CancelStyle::ShowCurrent;
    r.remove = RemoveStyle::Void;
    r.removeButton = QStringLiteral("cmdChongXiao");
    r.printSection = QStringLiteral("PrintPanDian");
    r.printDefault = QStringLiteral("1");
    r.zeroIsGridList = true;
    r.slipModes = {{1, 130}, {2, 131}};
    r.otherMode = 0;
    // Also the route name in RegisterReturnWindows; a change here needs the same change there.
    r.listName = QStringLiteral("库存盘点");
    r.detailTitle = QStringLiteral("盘点明细明细表");
    r.noLinesText = QStringLiteral("找不到该单药品名录!");
    // The header counts its lines in 盘点行数, which the window compares itself.
    r.incompleteText = QString();
    r.splashEnablesEdit = true;
    r.placesEditorOnLineGap = true;
    r.playsReminder = true;
    return r;
}

// Meant to be called in the argument for the base class: arguments are evaluated before the base
// constructor starts, whereas a call in the derived constructor's body would come too late. Both
// rows are handed over whichever kind is asked for, and the kind comes back unchanged.
DocumentKind RegisteredReturnKind(DocumentKind kind)
{
    AddKindUi(ReturnKindUi());
    AddKindUi(StockTakingKindUi());
    return kind;
}

} // namespace qz::documents
