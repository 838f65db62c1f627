/*
 * Puts the outcome of a data file repair to the operator and turns the answer into a bool for the
 * caller. The questions differ in their default button: keeping a rebuilt file is preselected,
 * while rebuilding without foreign objects needs a deliberate yes.
 */
#include "exchange/repairoutcome.h"

#include "alerts/cMsg.h"
#include "platform/ui/messagebox.h"

namespace qz::exchange {

// False means the original file is back in place. True covers both the choice to keep the rebuilt
// file and a put-back that failed, so it does not prove that the operator said yes.
bool AnswerLostRows(const data::MaintenanceResult& result, const QString& dataFile, QWidget* owner)
{
    const ui::Answer answer =
        ui::MsgBox(result.message
                       + QStringLiteral("\n\n保留重建后的数据文件吗？按'是'保留（上面未能找回的行须重新录入，与索引不符的行须按原始单据核对），按'否'放回损坏的原数据文件。"),
                   ui::YesNo | ui::Exclamation | ui::DefaultButton1, QString(), owner);
    if (answer == ui::Answer::Yes) {
        alerts::DisplayAlert(owner,
                             QStringLiteral("已保留重建后的数据文件，损坏的原数据文件仍在'") + result.keptOriginal
                                 + QStringLiteral("'。"),
                             3000, alerts::AlertSoundWarning);
        return true;
    }
    const data::MaintenanceResult back = data::PutBackOriginal(dataFile, result);
    if (back.ok)
        alerts::DisplayAlert(owner, QStringLiteral("已放回原数据文件'") + dataFile + QStringLiteral("'。"), 3000,
                             alerts::AlertSoundWarning);
    else
        ui::MsgBox(back.message, ui::OkOnly | ui::Critical, QString(), owner);
    return !back.ok;
}

// An empty list gives false without asking, as there is nothing to name in the question.
bool ConfirmRebuildWithout(const QString& dataFile, const QStringList& objects, QWidget* owner)
{
    if (objects.isEmpty())
        return false;
    const QString text = QStringLiteral("数据文件'") + dataFile + QStringLiteral("'中有不属于本系统的对象或定义，或缺少本系统的表或索引：\n  ")
                         + objects.join(QStringLiteral("\n  "))
                         + QStringLiteral("\n按本系统的结构重建数据文件吗？不属于本系统的对象将被去掉，"
                                          "各表按本系统的定义重建。");
    return ui::MsgBox(text, ui::YesNo | ui::Exclamation | ui::DefaultButton2, QString(), owner) == ui::Answer::Yes;
}

QString WithNotice(const QString& done, const data::MaintenanceResult& result)
{
    return result.notice.isEmpty() ? done : done + QLatin1Char('\n') + result.notice;
}

// True only when the message was shown; a failed result or one not written anew returns false
// silently.
bool ShowWrittenAnew(const QString& what, const data::MaintenanceResult& result, QWidget* owner)
{
    if (!result.ok || !result.writtenAnew)
        return false;
    ui::MsgBox(WithNotice(what, result), ui::OkOnly | ui::Exclamation, QString(), owner);
    return true;
}

} // namespace qz::exchange
