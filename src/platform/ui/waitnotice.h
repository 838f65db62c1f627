// What the clerk sees while this program waits for another one (a seat's long read or write,
// a maintenance holding the file): after a few seconds a line saying so. Only that line is
// drawn during the wait: the windows' own painting may read the data file, and nothing that
// could is run while this program may hold the write lock.
#pragma once

#include <QString>

#include <chrono>
#include <functional>

namespace qz::ui {

// "正在等待其他计算机或程序完成数据操作，请稍候..."
QString WaitingText();

// How long a wait goes on before the line is shown.
inline constexpr std::chrono::milliseconds WaitNoticeAfter(3000);

// Installs the wait hook of the dao layer: show(WaitingText()) once a wait has lasted
// WaitNoticeAfter, show(QString()) when the event loop runs again after it. show must draw
// at once (repaint), as no event loop runs during the wait.
void InstallWaitNotice(std::function<void(const QString& text)> show);

} // namespace qz::ui
