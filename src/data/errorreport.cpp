/*
 * Turns the exception being handled into a number and text, and shows them to the user as an alert
 * or a continue question. CurrentError captures the exception as an ErrorInfo, ErrorText picks the
 * wording, and ShowError joins the two into the report. CancelEditAndShowError first abandons a
 * pending edit, while StopForRepair reports no exception but leads into the shutdown. The state
 * kept beyond a call is the saved repair setting.
 */
#include "data/errorreport.h"

#include "data/reporter.h"
#include "data/mainframe.h"
#include "data/reopenoffer.h"
#include "data/shareddata.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/recordset.h"
#include "platform/runtime/overflowerror.h"
#include "platform/settings/settingsstore.h"

#include <exception>

namespace qz::data {

namespace {
constexpr int UnloadedObject = 364; // never asked about: the window it concerns is gone
constexpr int InternalError = 5;
} // namespace

ErrorInfo CurrentError()
{
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return {};
    // Rethrowing is how the type behind the pointer is found again. The specific types are caught
    // before std::exception, so that their own numbers are not flattened to 5.
    try {
        std::rethrow_exception(current);
    } catch (const dao::EngineError& e) {
        return {e.number(), e.text(), e.refusedByFile()};
    } catch (const rt::OverflowError& e) {
        return {e.number(), e.text()};
    } catch (const std::exception& e) {
        return {InternalError, QString::fromLocal8Bit(e.what())};
    } catch (...) {
        return {InternalError, QStringLiteral("未知错误")};
    }
}

QString NotStandardText()
{
    return QStringLiteral("此数据库不是本系统标准数据库，请升级为最新的数据库。如有问题，请与技术支持商联系！");
}

QString ErrorText(const ErrorInfo& error)
{
    // A number without a case shows its description as it stands, so an empty description leaves
    // only the number line in the report.
    switch (error.number) {
    case 94:
        return QStringLiteral("数据为空值,不完整的数据! ");
    case 3017:
        return QStringLiteral("记录内容太多!");
    case 3021:
        return QStringLiteral("没有当前记录!");
    case 3022:
        return QStringLiteral("重复的记录,请检查编号或名称等!");
    case 3078:
    case 3126:
        return NotStandardText();
    case 3265:
        // What is missing follows, with its table and file where they are known.
        return error.description.isEmpty() ? NotStandardText() : NotStandardText() + QLatin1Char('\n') + error.description;
    case 3421:
        return QStringLiteral("由于数据类型不同或转换错误，导致更新数据失败!");
    default:
        return error.description;
    }
}

int ShowError(int ask)
{
    return ShowError(ask, CurrentError());
}

int ShowError(int ask, const ErrorInfo& error)
{
    if (error.number == 0)
        return 0;
    int result = 0;
    try {
        const QString report = QStringLiteral("错误号：") + QString::number(error.number) + QLatin1Char('\n') + ErrorText(error);
        // With ask 1, error 3022 becomes a question, while 364 is still only an alert and the
        // result stays 0.
        if (ask != 0 && error.number != UnloadedObject) {
            result = AskYesNo(report + QStringLiteral(" 继续吗？"),
                              BoxStyle::YesNo | BoxStyle::Exclamation | BoxStyle::DefaultButton1)
                ? 1
                : 0;
        } else {
            Alert(report, 3000, AlertSound::Warning);
        }
        // Comes after the report, and an exception thrown here leaves the user's answer in result
        // intact.
        if (error.number == dao::ErrorNumber::ReadOnly)
            OfferReopenIfReplaced();
    } catch (const std::exception& e) {
        Alert(QString::fromLocal8Bit(e.what()), 3000, AlertSound::Stop);
    }
    return result;
}

void CancelEditAndShowError(dao::Recordset* rs)
{
    // Copied before the cancel, so that a second exception from cancelUpdate cannot replace the
    // one reported.
    const ErrorInfo error = CurrentError();
    try {
        if (rs && rs->isOpen() && rs->editMode() != dao::EditMode::None)
            rs->cancelUpdate();
    } catch (...) {
        // Quietly: the error worth telling is the one that stopped the edit, reported below.
    }
    ShowError(0, error);
}

void StopForRepair()
{
    Alert(
                         QStringLiteral("系统发现上次操作异常，请退出所有连接本系统的软件，并重新启动系统，系统将自动修复。"
                                        "亦可在下次登陆系统时，在登陆窗口中点击‘∨’，选择压缩修复数据库，点确定后再进入系统！"),
                         3000, AlertSound::Notice);
    // Saved before the shutdown starts, so the request is stored even when there is no main frame
    // to close.
    settings::SaveSetting(session().SettingsAppName, QStringLiteral("Options"), QStringLiteral("Repair"),
                          QStringLiteral("0"));
    if (MainFrame* frame = GetMainFrame()) {
        frame->setUnload(true);
        frame->runShutdown();
    }
}

} // namespace qz::data
