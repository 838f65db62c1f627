/*
 * Keeps one plain, unowned pointer to the last frame registered; SetMainFrame(nullptr) clears it.
 */
#include "data/mainframe.h"

namespace qz::data {

namespace {
MainFrame* g_frame = nullptr;
}

void SetMainFrame(MainFrame* frame) { g_frame = frame; }
MainFrame* GetMainFrame() { return g_frame; }
QWidget* fMain() { return g_frame ? g_frame->window() : nullptr; }

} // namespace qz::data
