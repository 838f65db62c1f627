/*
 * Paints the kept image over a background filled from the palette.
 */
#include "alerts/PictureBox.h"

#include <QPainter>

namespace qz::alerts {

PictureBox::PictureBox(QWidget* parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
}

void PictureBox::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    // Drawn unscaled from the top left, so a smaller image leaves the filled background showing.
    painter.drawImage(0, 0, m_image);
}

} // namespace qz::alerts
