// Window and sound helpers shared by the alert windows.
#pragma once

#include "platform/devices/SoundPlayer.h"

class QWidget;

namespace qz::alerts {

// Keeps the window above all ordinary windows without moving or sizing it.
void SetTopMost(QWidget* window);

using qz::devices::PlayResSound;

} // namespace qz::alerts
