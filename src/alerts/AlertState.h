// The program-wide state every toast shares: the text that blocks a repeat and the slot of
// the newest toast. Touched only on the user-interface thread.
#pragma once

#include <QString>
#include <QtGlobal>

namespace qz::alerts {

class AlertState {
public:
    // The last accepted alert text as the caller gave it; the same text again is dropped
    // until a toast slides away and empties it.
    static QString LastAlertText;
    // Slot of the newest toast, 1 (lowest) to 4; 0 once the newest one is gone.
    static qint16 AlertSlot;

    // Back to the start-up state; for tests.
    static void reset()
    {
        LastAlertText.clear();
        AlertSlot = 0;
    }
};

} // namespace qz::alerts
