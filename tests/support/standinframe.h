// Stands in for the main window where a test needs a frame but none of its work: no window, no
// progress bar, and the end flag and shutdown ignored. Tests that record a call override it.
#pragma once

#include "data/mainframe.h"

namespace qz::test {

class StandInFrame : public data::MainFrame {
public:
    QWidget* window() override { return nullptr; }
    QProgressBar* progressBar() override { return nullptr; }
    void setUnload(bool) override {}
    void runShutdown() override {}
};

} // namespace qz::test
