/*
 * Defines the shared toast state once, starting as reset() leaves it.
 */
#include "alerts/AlertState.h"

namespace qz::alerts {

QString AlertState::LastAlertText;
qint16 AlertState::AlertSlot = 0;

} // namespace qz::alerts
