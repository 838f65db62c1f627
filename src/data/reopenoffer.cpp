#include "data/reopenoffer.h"

#include "data/reporter.h"
#include "data/shareddata.h"
#include "platform/dao/presence.h"

#include <QCoreApplication>
#include <QTimer>

namespace qz::data {

namespace {

std::function<void()>& reopener()
{
    static std::function<void()> reopen;
    return reopen;
}

bool& offerPending()
{
    static bool pending = false;
    return pending;
}

} // namespace

void SetDataFileReopener(std::function<void()> reopen)
{
    reopener() = std::move(reopen);
}

QString ReopenQuestion()
{
    return QStringLiteral("数据文件已被其他程序替换（压缩、修复或恢复），本程序仍在使用旧文件，不能保存。"
                          "是否立即重新打开数据文件？");
}

QString ReopenHeldByEntryText(const QString& window)
{
    return QStringLiteral("数据文件没有重新打开：“%1”窗口正在录入单据。请先保存或取消该单据，然后再重新打开。").arg(window);
}

void OfferReopenIfReplaced()
{
    if (!reopener() || offerPending() || !QCoreApplication::instance())
        return;
    try {
        if (!Shared().isOpen() || !dao::FileReplaced(*Shared().MainDatabase))
            return;
    } catch (...) {
        return; // cannot tell: the report itself says to restart
    }
    offerPending() = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        offerPending() = false;
        if (reopener() && AskYesNo(ReopenQuestion(), BoxStyle::YesNo | BoxStyle::Question | BoxStyle::DefaultButton1))
            reopener()();
    });
}

} // namespace qz::data
