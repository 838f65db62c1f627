#include "shell/top/loginrepair.h"

#include "alerts/cMsg.h"
#include "data/filemaintenance.h"
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "exchange/repairoutcome.h"
#include "exchange/staleseats.h"
#include "platform/runtime/readtext.h"
#include "platform/ui/messagebox.h"
#include "shell/core/settingkeys.h"

namespace qz::shell {

namespace {

// Tells the outcome of a repair; a repair that lost rows says which and asks whether to keep it.
// True when a rebuilt file is the data file now.
bool reportRepair(const data::MaintenanceResult& result, const QString& path, QWidget* owner)
{
    if (!result.keptOriginal.isEmpty()) {
        // Never a success, but the damaged file was repaired or put back: either way the flag
        // that asked for the repair has been answered.
        SaveSetting(keys::Repair, QStringLiteral("1"));
        return exchange::AnswerLostRows(result, path, owner);
    }
    if (!result.ok) {
        alerts::DisplayAlert(data::fMain(), result.message, 3000, alerts::AlertSoundStop);
        return false;
    }
    if (!exchange::ShowWrittenAnew(QStringLiteral("已修复压缩数据：") + path + QStringLiteral("，以下数据已重新写入，请核对："),
                                   result, owner))
        alerts::DisplayAlert(data::fMain(), exchange::WithNotice(QStringLiteral("修复压缩数据成功!：") + path, result), 3000,
                             alerts::AlertSoundNotice);
    SaveSetting(keys::Repair, QStringLiteral("1"));
    return true;
}

} // namespace

QString RepairQuestion(bool repairFlag)
{
    if (repairFlag)
        return QStringLiteral("确实要修复并压缩数据吗？ 提示：修复压缩数据可以消除系统使用中的异常错误，并减小磁盘占用空间，"
                              "操作前必须退出网络中联机操作的系统，否则操作将失败！");
    return QStringLiteral("系统发现上次操作异常，请退出所有连接本系统数据库的软件，按‘是’修复数据库！");
}

bool RepairFlag()
{
    return rt::ReadAsBoolean(ReadSetting(keys::Repair)).value_or(true);
}

LoginRepairResult RunLoginRepair(QWidget* owner)
{
    const ui::Answer answer = ui::MsgBox(RepairQuestion(RepairFlag()), ui::YesNo | ui::Exclamation, QString(), owner);
    if (answer == ui::Answer::No)
        return LoginRepairResult::Declined;

    const QString path = data::session().DataFilePath;
    const QStringList clearSeats = exchange::ConfirmStaleSeats(data::StaleSeatsOf(path), owner);

    // This seat lets go of the file first: the engine must hold it alone to replace it.
    data::Shared().release();

    data::MaintenanceResult result = data::RepairDataFileInPlace(path, clearSeats);
    if (!result.ok && !result.objects.isEmpty() && exchange::ConfirmRebuildWithout(path, result.objects, owner))
        result = data::RepairDataFileInPlace(path, clearSeats, result.objects);
    reportRepair(result, path, owner);
    return result.ok ? LoginRepairResult::Repaired : LoginRepairResult::Failed;
}

bool RebuildRefusedDataFile(const QString& path, QWidget* owner)
{
    const QStringList objects = data::ObjectsNotOwn(path);
    if (!exchange::ConfirmRebuildWithout(path, objects, owner))
        return false;
    const QStringList clearSeats = exchange::ConfirmStaleSeats(data::StaleSeatsOf(path), owner);
    return reportRepair(data::RepairDataFileInPlace(path, clearSeats, objects), path, owner);
}

} // namespace qz::shell
