// A data file replaced under this program (by another program's maintenance that did not hold
// it, or by hand) leaves it on the old file, where every save fails: instead of asking for a
// restart, the clerk is offered to reopen the data file at once.
#pragma once

#include <QString>

#include <functional>

namespace qz::data {

// What reopens the data file (the main window: it closes the windows that hold the old file's
// data objects, opens the file again and signs the seat on there). Empty: no offer is made.
void SetDataFileReopener(std::function<void()> reopen);
std::function<void()> DataFileReopener();

// Where the offer is made: `place` runs what it is given once nothing else runs, no window's
// handler on the stack and no box or dialog up (the user interface installs it: the reopen
// closes windows, and only the user interface can tell). None: when the event loop next runs.
void SetReopenOfferPlace(std::function<void(std::function<void()>)> place);

// When the shared data file was replaced under this program: asks, at the place above (the
// failing command has finished and told its failure whole), whether to reopen it now, and runs
// the reopener on Yes. One offer at a time; a No lets the next refused write offer again.
// Called by ShowError on a write refused as read-only (3027).
void OfferReopenIfReplaced();

// "数据文件已被其他程序替换（压缩、修复或恢复），本程序仍在使用旧文件，不能保存。是否立即重新打开数据文件？"
QString ReopenQuestion();

// Why the reopening did not happen: the window (by its caption) holds a document being entered or
// edited, which can never be saved into the old file and which the reopening would drop. The
// clerk notes it down and cancels it; the offer then comes again.
// "数据文件没有重新打开：“<window>”窗口中正在录入或修改的单据已不能保存到旧文件。请记下单据内容后按“取消”，
//  本程序随即再次询问是否重新打开；重新打开后再重新录入该单据。"
QString ReopenHeldByEntryText(const QString& window);

} // namespace qz::data
