#include "masterdata/fZLcangKu.h"

#include "data/errorreport.h"
#include "data/shareddata.h"
#include "platform/dao/recordset.h"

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

    SetButtonTips(*this, QStringLiteral("库房货位"), QStringLiteral("按一定的条件在所有仓库资料中查找合条件的记录"));

    finishWindow(7410, 5685);
}

QList<QWidget*> fZLcangKu::taggedBoxes() const
{
    return {txtMingCheng, txtWeiZhi};
}

void fZLcangKu::CleatTag()
{
    clearTags();
}

QList<MasterWindow::WalkStep> fZLcangKu::walkSteps() const
{
    return {{txtBanHao, true}, {txtMingCheng, true}, {txtWeiZhi, false}};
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
