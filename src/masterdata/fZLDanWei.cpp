/*
 * Fits the general master-data window to the table 计量单位, with one box for the name and one for the
 * remark. The constructor builds the boxes and finishes the window last; the overrides then tell
 * the base which boxes it works on, in which order, and how a row is found.
 */
#include "masterdata/fZLDanWei.h"

#include "platform/dao/recordset.h"

#include <QLineEdit>
#include <QPushButton>

namespace qz::masterdata {

fZLDanWei::fZLDanWei(QWidget* owner)
    : MasterWindow(QStringLiteral("计量单位"), QStringLiteral(" 计 量 单 位 "), owner)
{
    setObjectName(QStringLiteral("fZLDanWei"));
    setWindowTitle(QStringLiteral("计量单位"));
    m_browseFocus = cmdNew;
    m_texts.findPrompt = QStringLiteral("输入要查找的分类名称:");

    txtMingCheng = addBox("txtMingCheng", QStringLiteral("名 称"), QStringLiteral("名称"));
    txtBeiZhu = addBox("txtBeiZhu", QStringLiteral("备 注"), QStringLiteral("备注"));

    SetButtonTips(*this, QStringLiteral("计量单位"), QStringLiteral("按一定的条件在所有药品库存数资料中查找合条件的记录"));

    finishWindow(7890, 6120);
}

QList<QWidget*> fZLDanWei::taggedBoxes() const
{
    return {txtBeiZhu, txtMingCheng};
}

QList<MasterWindow::WalkStep> fZLDanWei::walkSteps() const
{
    return {{txtMingCheng, true}, {txtBeiZhu, false}};
}

bool fZLDanWei::locateRow(dao::Recordset& rs, const QString& sFind)
{
    // The whole name only: a unit has no code, and part of a name finds nothing.
    return rs.findFirst({{QStringLiteral("名称"), dao::CompareOp::Equal, sFind}});
}

// The name is read from the box: with 盒 shown, the question reads 是否真的删除 '盒'.
QString fZLDanWei::deleteQuestion() const
{
    return QStringLiteral("是否真的删除 '") + txtMingCheng->text() + QStringLiteral("'");
}

} // namespace qz::masterdata
