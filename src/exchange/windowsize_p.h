// The one fixed-dialog look the operators windows share: their outer sizes were measured in
// twips with a standard border and caption, so the client area is what remains inside them.
#pragma once

#include "platform/ui/twips.h"

#include <QWidget>

namespace qz::exchange::detail {

inline void SetFixedDialogSize(QWidget* w, int widthTwips, int heightTwips)
{
    w->setFixedSize(ui::TwipsSize(widthTwips - 90, heightTwips - 405, ui::TwipsPerPixel(w)));
}

} // namespace qz::exchange::detail
