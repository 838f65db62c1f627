// The program's application object: QApplication with one last-resort guard at the place every
// event passes. Qt leaves an exception thrown through its own frames undefined, so every handler
// catches where it reads; one that still escapes a handler is shown in the program's error box
// (ShowError: its number and text), its detail written to standard error, and the program goes
// on with the next event instead of ending. A window whose close handler threw stays open (its
// close event is ignored), so what it holds is not lost with it. Make it in place of
// QApplication in main().
#pragma once

#include <QApplication>

namespace qz::shell {

class ProgramApplication : public QApplication {
public:
    ProgramApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace qz::shell
