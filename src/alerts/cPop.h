// Paints a linear two-colour gradient at any angle over a picture, as parallel one-pixel
// lines whose colours step evenly from Color1 to Color2; the toasts use it for their
// background.
#pragma once

#include <QtGlobal>
#include <vector>

class QImage;

namespace qz::alerts {

class cPop {
public:
    // Colours are 32-bit values with red in the lowest byte (0x00BBGGRR). A negative value
    // whose low 31 bits are 0 to 24 names a system colour and is stored as that colour now.
    void setColor1(qint32 lData) { m_color1 = resolveColor(lData); }
    qint32 Color1() const { return m_color1; }
    void setColor2(qint32 lData) { m_color2 = resolveColor(lData); }
    qint32 Color2() const { return m_color2; }

    // Degrees counter-clockwise on the screen; 0 runs left to right, 270 top to bottom.
    // Stored reduced to 0 <= Angle < 360 (-100 becomes 260).
    void setAngle(float fData);
    float Angle() const { return m_angle; }

    // Paints the gradient over the whole picture. False when the picture is 1 pixel wide
    // or high or less, or when nothing could be drawn.
    bool Draw(QImage* picObj) const;

    // The colour ramp from lColor1 to lColor2 in lSteps entries (at least 2); the first and
    // last entries are the two colours unchanged. Returns the number of entries.
    static int BlendColors(qint32 lColor1, qint32 lColor2, int lSteps, std::vector<qint32>& laRetColors);

    struct PointF {
        float x;
        float y;
    };
    // Turns P about C by `degrees`, counter-clockwise as seen on the screen (y down).
    static PointF RotatePoint(PointF C, PointF P, float degrees);

private:
    int PaintGradient(QImage& image, int W, int H) const;
    static qint32 resolveColor(qint32 value);

    qint32 m_color1 = 0xFFFFD0;
    qint32 m_color2 = 0x400000;
    float m_angle = 315.0f;
};

} // namespace qz::alerts
