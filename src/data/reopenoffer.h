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

// When the shared data file was replaced under this program: asks, once the event loop runs
// again (no transaction open, the failing command finished), whether to reopen it now, and
// runs the reopener on Yes. Called by ShowError on a write refused as read-only (3027).
void OfferReopenIfReplaced();

// "数据文件已被其他程序替换（压缩、修复或恢复），本程序仍在使用旧文件，不能保存。是否立即重新打开数据文件？"
QString ReopenQuestion();

// Why the reopening did not happen: the window (by its caption) holds a document being entered,
// which the reopening would have to drop. The offer comes again once that document is done with.
// "数据文件没有重新打开：“<window>”窗口正在录入单据。请先保存或取消该单据，然后再重新打开。"
QString ReopenHeldByEntryText(const QString& window);

} // namespace qz::data
