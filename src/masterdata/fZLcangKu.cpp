#include "masterdata/fZLcangKu.h"

#include "data/errorreport.h"
#include "data/shareddata.h"
#include "widgets/gridhelpers.h"
#include "platform/dao/recordset.h"
#include "platform/ui/twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qz::masterdata {

fZLcangKu::fZLcangKu(QWidget* owner)
    : MasterWindow(QStringLiteral("库房资料"), QStringLiteral(" 库 房 货 位 "), owner)
{
    setObjectName(QStringLiteral("fZLcangKu"));
    setWindowTitle(QStringLiteral("药房仓库资料"));

    txtBanHao = addBox("txtBanHao", QStringLiteral("编 号"), QStringLiteral("编号"));
    lblHint = addHint("lblHint", QStringLiteral("(建议用01,02,03...数字递增方式编号)"));
    txtMingCheng = addBox("txtMingCheng", QStringLiteral("名 称"), QStringLiteral("名称"));
    txtWeiZhi = addBox("txtWeiZhi", QStringLiteral("位 置"), QStringLiteral("位置"));
    txtBeiZhu = addBox("txtBeiZhu", QStringLiteral("备 注"), QStringLiteral("备注"));

    cmdNew->setToolTip(QStringLiteral("新增库房货位记录，点击‘新增’，录入资料后，再点‘确定’。"));
    cmdCancel->setToolTip(QStringLiteral("取消新增库房货位的操作。"));
    cmdEdit->setToolTip(QStringLiteral("修改当前库房货位的操作,修改完后点‘确定’。"));
    cmdDelete->setToolTip(QStringLiteral("删除当前显示的库房货位资料"));
    cmdFind->setToolTip(QStringLiteral("按一定的条件在所有仓库资料中查找合条件的记录"));
    cmdFindBanHao->setToolTip(QStringLiteral("按编号或名称查找定位记录"));

    finishForm();
    resize(ui::TwipsSize(7410, 5685, ui::TwipsPerPixel(this)).expandedTo(minimumSizeHint()));
    try {
        load();
    } catch (...) {
        // The window opens without rows; 全部 tries again.
        data::ShowError(0);
        SetEditMode(Browse);
    }
}

QList<QWidget*> fZLcangKu::taggedBoxes() const
{
    return {txtMingCheng, txtWeiZhi};
}

void fZLcangKu::CleatTag()
{
    clearTags();
}

bool fZLcangKu::CheckEnabled()
{
    try {
        if (widgets::FocusIfEmpty(txtBanHao, QString()))
            return false;
        if (widgets::FocusIfEmpty(txtMingCheng, QString()))
            return false;
        if (widgets::FocusIfNoTag(txtWeiZhi, QString()))
            return false;
        return true;
    } catch (...) {
        data::ShowError(0);
        return false;
    }
}

void fZLcangKu::beginEdit()
{
    RecordWindow::beginEdit();
    txtBanHao->setEnabled(false); // documents and batch stock name the room by its code
}

QString fZLcangKu::deleteQuestion() const
{
    return QStringLiteral("是否真的删除 '") + txtBanHao->text()
           + QStringLiteral("'? 提示：删除此仓库将使有关此仓库的记录(如入库单据)不完整!");
}

void fZLcangKu::closing()
{
    // The document windows opened from now on see the store rooms as now stored.
    try {
        data::Shared().StoreRoomRs =
            data::SharedDatabase().openRecordset(QStringLiteral("库房资料"), dao::RecordsetType::Snapshot);
    } catch (...) {
        data::ShowError(0); // the old snapshot stays in use; the window closes all the same
    }
}

} // namespace qz::masterdata
