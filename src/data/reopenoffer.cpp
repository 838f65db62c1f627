/*
 * Turns a save refused because the data file was replaced into one deferred question, and runs the
 * installed reopener on Yes. The reopener, the place and the pending flag are process-wide state
 * shared by the functions here. The reopener must be installed before a refusal, or no offer is
 * made.
 */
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

std::function<void(std::function<void()>)>& offerPlace()
{
    static std::function<void(std::function<void()>)> place;
    return place;
}

} // namespace

void SetDataFileReopener(std::function<void()> reopen)
{
    reopener() = std::move(reopen);
}

std::function<void()> DataFileReopener()
{
    return reopener();
}

void SetReopenOfferPlace(std::function<void(std::function<void()>)> place)
{
    offerPlace() = std::move(place);
}

QString ReopenQuestion()
{
    return QStringLiteral("数据文件已被其他程序替换（压缩、修复或恢复），本程序仍在使用旧文件，不能保存。"
                          "是否立即重新打开数据文件？");
}

QString ReopenHeldByEntryText(const QString& window)
{
    return QStringLiteral("数据文件没有重新打开：“%1”窗口中正在录入或修改的单据已不能保存到旧文件。"
                          "请记下单据内容后按“取消”，本程序随即再次询问是否重新打开；重新打开后再重新录入该单据。")
        .arg(window);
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
    // Set before the hand-over, so further refusals before the offer runs return early: three
    // failed saves in a row queue one question.
    offerPending() = true;
    const auto offer = [] {
        // Cleared first, so a No or a throwing reopener cannot block later offers.
        offerPending() = false;
        // The reopener is tested again because it may have been emptied since queuing; with no
        // reporter installed the answer is No.
        if (reopener() && AskYesNo(ReopenQuestion(), BoxStyle::YesNo | BoxStyle::Question | BoxStyle::DefaultButton1))
            reopener()();
    };
    if (offerPlace())
        offerPlace()(offer);
    else
        QTimer::singleShot(0, QCoreApplication::instance(), offer);
}

} // namespace qz::data
