#include "masterdata/fZLrenShi.h"

#include "alerts/cMsg.h"
#include "data/columnvalue.h"
#include "platform/dao/recordset.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace qz::masterdata {

fZLrenShi::fZLrenShi(QWidget* owner)
    : MasterWindow(QStringLiteral("Users"), QStringLiteral(" 人 事 资 料 "), owner)
{
    setObjectName(QStringLiteral("fZLrenShi"));
    setWindowTitle(QStringLiteral("人事资料"));
    m_browseFocus = cmdNew;
    m_texts.listTitle = QStringLiteral("人事资料");

    txtBanHao = addBox("txtBanHao", QStringLiteral("编 号"), QStringLiteral("编号"));
    txtMingCheng = addBox("txtMingCheng", QStringLiteral("姓 名"), QStringLiteral("姓名"));
    cboZhiWu = new QComboBox;
    cboZhiWu->setObjectName(QStringLiteral("cboZhiWu"));
    cboZhiWu->setEditable(true); // any other post may be typed
    cboZhiWu->setInsertPolicy(QComboBox::NoInsert);
    // Without inline completion Enter is not taken by the combo and reaches 确定.
    cboZhiWu->setCompleter(nullptr);
    cboZhiWu->addItems({QStringLiteral("仓管员"), QStringLiteral("采购员"), QStringLiteral("会计"), QStringLiteral("收银员")});
    cboZhiWu->setFont(txtBanHao->font());
    addField(QStringLiteral("职 务"), cboZhiWu, QStringLiteral("职务"));
    txtBeiZhu = addBox("txtBeiZhu", QStringLiteral("备 注"), QStringLiteral("备注"));

    SetButtonTips(*this, QStringLiteral("人事资料"), QStringLiteral("按一定的条件在所有药品人事资料中查找合条件的记录"));
    // The noun already ends in 资料, which the shared 删除 tip would add again.
    cmdDelete->setToolTip(QStringLiteral("删除当前显示的人事资料"));

    finishWindow(8790, 6105);
}

QList<QWidget*> fZLrenShi::taggedBoxes() const
{
    return {txtBanHao, txtMingCheng, cboZhiWu};
}

void fZLrenShi::ClearTag()
{
    clearTags();
}

QList<MasterWindow::WalkStep> fZLrenShi::walkSteps() const
{
    return {{txtBanHao, true}, {txtMingCheng, true}, {cboZhiWu, false}};
}

void fZLrenShi::SetEditMode(Mode mode)
{
    MasterWindow::SetEditMode(mode);
    // The personnel list has no print form.
    cmdPrint->setEnabled(false);
    cmdPreview->setEnabled(false);
}

bool fZLrenShi::isAdminRow() const
{
    const QString admin = QStringLiteral("admin");
    try {
        return storedText(QStringLiteral("编号")).compare(admin, Qt::CaseInsensitive) == 0
               || storedText(QStringLiteral("姓名")).compare(admin, Qt::CaseInsensitive) == 0;
    } catch (...) {
        return false; // no row to read: nothing to protect
    }
}

void fZLrenShi::beginEdit()
{
    // The login, the menus and the operators window know the superuser by 姓名, the rows by
    // 编号: the row is protected by either, so that neither can be changed away.
    if (isAdminRow()) {
        alerts::DisplayAlert(this, QStringLiteral("系统管理员不能修改!"), 3000, alerts::AlertSoundWarning);
        return;
    }
    MasterWindow::beginEdit();
}

bool fZLrenShi::mayDelete()
{
    // Refused before the question.
    if (!isAdminRow())
        return true;
    alerts::DisplayAlert(this, QStringLiteral("系统管理员不能删除!"), 3000, alerts::AlertSoundWarning);
    return false;
}

bool fZLrenShi::locateRow(dao::Recordset& rs, const QString& sFind)
{
    if (data::FindTyped(rs, QStringLiteral("编号"), sFind))
        return true;
    return rs.findFirst({{QStringLiteral("姓名"), dao::CompareOp::Contains, sFind}});
}

QString fZLrenShi::deleteQuestion() const
{
    return QStringLiteral("是否真的删除 '") + txtBanHao->text() + QStringLiteral("'");
}

} // namespace qz::masterdata
