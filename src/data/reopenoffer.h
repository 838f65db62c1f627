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

} // namespace qz::data
