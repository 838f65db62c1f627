#include "alerts/cPop.h"

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <algorithm>
#include <array>
#include <cmath>

namespace qz::alerts {

namespace {

// Rounds to the nearest integer, halves to even, as the line and colour arithmetic wants.
long roundEven(double v)
{
    return std::lrint(v);
}

double SafeDivide(double a, double b)
{
    return b == 0.0 ? 0.0 : a / b;
}

QColor toQColor(qint32 c)
{
    const quint32 u = quint32(c);
    return QColor(int(u & 0xFF), int((u >> 8) & 0xFF), int((u >> 16) & 0xFF));
}

qint32 fromQColor(const QColor& c)
{
    return qint32(c.red() | (c.green() << 8) | (c.blue() << 16));
}

// The classic system colour indices 0 to 24, mapped onto what the palette knows.
QColor systemColor(int index)
{
    const QPalette pal = QGuiApplication::palette();
    switch (index) {
    case 0: return pal.color(QPalette::Button);                           // scroll bar
    case 1: return pal.color(QPalette::Dark);                             // desktop
    case 2: return pal.color(QPalette::Active, QPalette::Highlight);      // active caption
    case 3: return pal.color(QPalette::Inactive, QPalette::Highlight);    // inactive caption
    case 4: return pal.color(QPalette::Window);                           // menu
    case 5: return pal.color(QPalette::Base);                             // window background
    case 6: return pal.color(QPalette::Shadow);                           // window frame
    case 7: return pal.color(QPalette::WindowText);                       // menu text
    case 8: return pal.color(QPalette::Text);                             // window text
    case 9: return pal.color(QPalette::Active, QPalette::HighlightedText); // caption text
    case 10: return pal.color(QPalette::Window);                          // active border
    case 11: return pal.color(QPalette::Window);                          // inactive border
    case 12: return pal.color(QPalette::Dark);                            // MDI background
    case 13: return pal.color(QPalette::Highlight);
    case 14: return pal.color(QPalette::HighlightedText);
    case 15: return pal.color(QPalette::Button);                          // button face
    case 16: return pal.color(QPalette::Dark);                            // button shadow
    case 17: return pal.color(QPalette::Disabled, QPalette::Text);        // grey text
    case 18: return pal.color(QPalette::ButtonText);
    case 19: return pal.color(QPalette::Inactive, QPalette::HighlightedText);
    case 20: return pal.color(QPalette::Light);                           // button highlight
    case 21: return pal.color(QPalette::Shadow);                          // 3D dark shadow
    case 22: return pal.color(QPalette::Midlight);                        // 3D light
    case 23: return pal.color(QPalette::ToolTipText);
    default: return pal.color(QPalette::ToolTipBase);                     // 24
    }
}

// One-pixel line from (x0,y0) towards (x1,y1), the end pixel left out. Plain integer
// stepping, so a line moved by one pixel covers exactly the neighbouring pixels and the
// parallel lines of a gradient leave no holes, also where they run off the picture.
void drawLine(QImage& image, long x0, long y0, long x1, long y1, QRgb color)
{
    const long dx = std::labs(x1 - x0);
    const long dy = -std::labs(y1 - y0);
    const long sx = x0 < x1 ? 1 : -1;
    const long sy = y0 < y1 ? 1 : -1;
    long err = dx + dy;
    const long w = image.width();
    const long h = image.height();
    while (x0 != x1 || y0 != y1) {
        if (x0 >= 0 && x0 < w && y0 >= 0 && y0 < h)
            image.setPixel(int(x0), int(y0), color);
        const long e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

} // namespace

qint32 cPop::resolveColor(qint32 value)
{
    if (value < 0) {
        const int index = int(quint32(value) & 0x7FFFFFFF);
        if (index <= 24)
            return fromQColor(systemColor(index));
    }
    return value;
}

void cPop::setAngle(float fData)
{
    m_angle = float(fData - std::floor(std::floor(fData / 360.0f) * 360.0f));
}

int cPop::BlendColors(qint32 lColor1, qint32 lColor2, int lSteps, std::vector<qint32>& laRetColors)
{
    if (lSteps < 2)
        lSteps = 2;

    const auto parts = [](qint32 c) {
        const quint32 u = quint32(c);
        return std::array<long, 3>{long(u & 0xFF), long((u & 0xFF00) / 256), long((u & 0xFF0000) / 65536)};
    };
    const auto c1 = parts(lColor1);
    const auto c2 = parts(lColor2);

    // The divisor is the number of steps, not the number of gaps between them: the
    // next-to-last colour stops short and the last one is exactly lColor2.
    const float dr = float(SafeDivide(double(c2[0] - c1[0]), lSteps));
    const float dg = float(SafeDivide(double(c2[1] - c1[1]), lSteps));
    const float db = float(SafeDivide(double(c2[2] - c1[2]), lSteps));

    laRetColors.assign(std::size_t(lSteps), 0);
    laRetColors.front() = lColor1;
    laRetColors.back() = lColor2;
    for (int i = 1; i <= lSteps - 2; ++i) {
        laRetColors[std::size_t(i)] = qint32(roundEven(i * double(dg) + c1[1]) * 256
                                             + roundEven(i * double(dr) + c1[0])
                                             + roundEven(i * double(db) + c1[2]) * 65536);
    }
    return lSteps;
}

cPop::PointF cPop::RotatePoint(PointF C, PointF P, float degrees)
{
    const float a = float(degrees * 0.017453292519943278);
    const float dx = P.x - C.x;
    const float dy = P.y - C.y;
    PointF r;
    r.x = float(dy * std::sin(double(a)) + dx * std::cos(double(a)) + C.x);
    r.y = float(C.y - (dx * std::sin(double(a)) - dy * std::cos(double(a))));
    return r;
}

bool cPop::Draw(QImage* picObj) const
{
    if (!picObj)
        return false;
    const int W = picObj->width();
    const int H = picObj->height();
    if (W <= 1 || H <= 1)
        return false;
    return PaintGradient(*picObj, W, H) > 0;
}

int cPop::PaintGradient(QImage& image, int W, int H) const
{
    const PointF C{float(W / 2), float(H / 2)};
    const int S = W > H ? W : H;
    const float R = float((std::sqrt(double(S) * S + double(S) * S) + 2.0) / 2.0);

    PointF P0{C.x - R, C.y};
    PointF P1{C.x + R, C.y};

    const float turn = m_angle + 90.0f;
    const float T = float(turn - std::floor(std::floor(turn / 360.0f) * 360.0f));
    P0 = RotatePoint(C, P0, T);
    P1 = RotatePoint(C, P1, T);

    // The segment P0-P1 lies across the gradient; it is shifted so that its innermost
    // point sits on the starting edge, then stepped one pixel at a time across the picture.
    const float dX = std::fabs(P0.x - P1.x);
    const float dY = std::fabs(P0.y - P1.y);
    int stepX = 0;
    int stepY = 0;
    float offX = 0.0f;
    float offY = 0.0f;
    const float A = m_angle;
    if (dY >= dX) {
        if (A <= 90.0f || A > 270.0f) {
            stepX = 1;
            offX = -std::max(P0.x, P1.x);
        } else {
            stepX = -1;
            offX = float(W) - std::min(P0.x, P1.x);
        }
    } else {
        if (A <= 180.0f) {
            stepY = -1;
            offY = float(H) - std::min(P0.y, P1.y);
        } else {
            stepY = 1;
            offY = -std::max(P0.y, P1.y);
        }
    }

    struct Pt {
        long x;
        long y;
    };
    std::vector<Pt> L;
    L.reserve(1000);
    L.push_back({roundEven(double(P0.x) + offX), roundEven(double(P0.y) + offY)});
    L.push_back({roundEven(double(P1.x) + offX), roundEven(double(P1.y) + offY)});

    const auto beyond = [&](const Pt& p) {
        if (stepX > 0)
            return p.x > W;
        if (stepX < 0)
            return p.x < 0;
        if (stepY > 0)
            return p.y > H;
        return p.y < 0;
    };
    std::size_t n = 2;
    do {
        if (n % 1000 == 0)
            L.reserve(n + 1000);
        L.push_back({L[n - 2].x + stepX, L[n - 2].y + stepY});
        ++n;
    } while (!(beyond(L[n - 1]) && beyond(L[n - 2])));

    std::vector<qint32> colors;
    BlendColors(m_color1, m_color2, int(roundEven(double(n) / 2.0)), colors);

    std::size_t k = 0;
    for (; k + 2 <= n; k += 2) {
        const QColor c = toQColor(colors[k / 2]);
        drawLine(image, L[k].x, L[k].y, L[k + 1].x, L[k + 1].y, c.rgb());
    }
    return int(k);
}

} // namespace qz::alerts
