// The fixed-dialog look the exchange windows share: their outer sizes were measured in twips
// with a standard border and caption, so the client area is what remains inside them; their
// controls are placed in twips of the client area; their notes wrap and read from the top left.
#pragma once

#include "platform/ui/twips.h"

#include <QColor>
#include <QLabel>
#include <QPalette>
#include <QWidget>

namespace qz::exchange::detail {

inline void SetFixedDialogSize(QWidget* w, int widthTwips, int heightTwips)
{
    w->setFixedSize(ui::TwipsSize(widthTwips - 90, heightTwips - 405, ui::TwipsPerPixel(w)));
}

inline void Place(QWidget* control, int left, int top, int width, int height)
{
    control->setGeometry(ui::TwipsRect(control->window(), left, top, width, height));
}

// A note of several lines; grey for the hints that explain rather than warn.
inline QLabel* NoteLabel(const QString& text, QWidget* parent, bool grey = false)
{
    auto* note = new QLabel(text, parent);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (grey) {
        QPalette palette = note->palette();
        palette.setColor(QPalette::WindowText, QColor(0x40, 0x40, 0x40));
        note->setPalette(palette);
    }
    return note;
}

} // namespace qz::exchange::detail
