/*
 * Supplies the settings row for the sale window: its grid, boxes, button states, print modes and
 * messages. SaleKindUi assembles a fresh row, taking the button table from saleButtons, and
 * EnsureSaleKindUi adds it to the kind table if none is there yet. It has to be added before
 * anything looks up the sale kind.
 */
#include "documents/saleskinds.h"

namespace qz::documents {

namespace {

using R = ButtonRole;

// Roles are listed for browse, new and edit, in that order. cmdDelete is off in all three, because
// a sale is voided through cmdChongXiao instead; cmdFindKeHu is off in browse and on in the two
// modes that change a document.
QList<ButtonModes> saleButtons()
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
        {QStringLiteral("cmdData"), R::WhenDocuments, R::Off, R::Off},
        {QStringLiteral("cmdAll"), R::On, R::Off, R::Off},
        {QStringLiteral("cmdFindKeHu"), R::Off, R::On, R::On},
        {QStringLiteral("cmdFindBanHao"), R::SameAsFind, R::SameAsFind, R::SameAsFind},
        {QStringLiteral("cmdGeShi"), R::On, R::On, R::On},
        {QStringLiteral("cmdJiaGe"), R::On, R::On, R::On},
    };
}

} // namespace

DocumentKindUi SaleKindUi()
{
    DocumentKindUi s;
    s.kind = DocumentKind::Sale;
    s.windowCaption = QStringLiteral("药品销售");
    s.title = QStringLiteral(" 药 品 销 售 单 ");
    s.gridTag = QStringLiteral("Sale");
    // Sixteen columns, counting the untitled first one. The literals join with nothing between
    // them, so the | that ends the first part is what separates 批号 from 效期.
    s.gridFormat = QStringLiteral("^|^ 编码 |^  名  称   |^ 规 格  |^  产地  |^ 单位 |^ 数量 |^  单价 |^  金额  |^  批号  |"
                                  "^  效期 |^   批准文号 |^零售价 |^   生产企业 |^ 剂型|包装;序号|1|2|3");
    s.listTitle = QStringLiteral("药品销售单");
    s.clearTagBoxes = {QStringLiteral("txtYaoPingKaiJi"), QStringLiteral("txtCangGuanYuan"),
                       QStringLiteral("txtQingLingRen"), QStringLiteral("txtJiaoLai")};
    s.signOffBoxes = {{QStringLiteral("txtYaoPingKaiJi"), true},
                      {QStringLiteral("txtCangGuanYuan"), true},
                      {QStringLiteral("txtQingLingRen"), false}};
    // The room and partner boxes named below are both in this list, so a sale needs a room and a
    // customer besides its number.
    s.requiredBoxes = {QStringLiteral("txtDanHao"), QStringLiteral("cboKF"), QStringLiteral("cboKeHu")};
    s.roomBox = QStringLiteral("cboKF");
    s.partnerBox = QStringLiteral("cboKeHu");
    s.buttons = saleButtons();
    s.landing = LandingRow::Newest;
    s.cancel = CancelStyle::Requery;
    s.remove = RemoveStyle::Void;
    // Must stay in step with the button table: this button is offered in browse when there are
    // documents, never in new or edit.
    s.removeButton = QStringLiteral("cmdChongXiao");
    s.printSection = QStringLiteral("PrintSaleDan");
    // Should be a format that slipModes lists: 1 gives mode 10, whereas 7 would fall through to
    // otherMode.
    s.printDefault = QStringLiteral("1");
    s.zeroIsGridList = true;
    // Wholesale formats 1–6; any other number is mode 0, which has no layout (the retail slip,
    // mode 20, is the window's own choice).
    s.slipModes = {{1, 10}, {2, 11}, {3, 12}, {4, 13}, {5, 14}, {6, 15}};
    s.otherMode = 0;
    s.listName = QStringLiteral("药品销售"); // the header table: the list viewer routes its rows back by it
    s.detailTitle = QStringLiteral("销售药品明细表");
    s.noLinesText = QStringLiteral("找不到该单药品名录!");
    s.incompleteText = QStringLiteral("该销售单数据不完整!");
    s.splashEnablesEdit = true;
    s.placesEditorOnLineGap = false;
    s.playsReminder = true;
    // Set for sales only; the return and stock-taking rows leave this field at its default.
    s.closeRefusedWhileReleased = true;
    return s;
}

void EnsureSaleKindUi()
{
    // The check makes repeated calls harmless: the first adds the row, and later ones find it and
    // neither build nor add another.
    if (!HasKindUi(DocumentKind::Sale))
        AddKindUi(SaleKindUi());
}

} // namespace qz::documents
