// Sizes of the operators windows, which were drawn in twips (1/1440 inch), in this screen's
// pixels; and the one fixed-dialog look the three share.
#pragma once

#include <QRect>
#include <QWidget>

namespace qz::exchange::detail {

inline int Twips(const QWidget* w, int twips)
{
    const int dpi = w ? w->logicalDpiX() : 96;
    return qRound(twips * dpi / 1440.0);
}

inline QRect TwipsRect(const QWidget* w, int left, int top, int width, int height)
{
    return QRect(Twips(w, left), Twips(w, top), Twips(w, width), Twips(w, height));
}

// A fixed dialog of the given outer size in twips: the client area is what remains inside a
// standard border and caption, as the windows were measured with them.
inline void SetFixedDialogSize(QWidget* w, int widthTwips, int heightTwips)
{
    w->setFixedSize(Twips(w, widthTwips - 90), Twips(w, heightTwips - 405));
}

} // namespace qz::exchange::detail
