// A child area that keeps what was drawn on it in an image and shows that image, like a
// canvas that repaints itself; the toast's gradient lives in one.
#pragma once

#include <QImage>
#include <QWidget>

namespace qz::alerts {

class PictureBox : public QWidget {
public:
    explicit PictureBox(QWidget* parent = nullptr);

    // The kept drawing; empty until something is drawn. Call update() after drawing.
    QImage& image() { return m_image; }
    const QImage& image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
};

} // namespace qz::alerts
