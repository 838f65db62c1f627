#include "alerts/cPop.h"

#include <QImage>
#include <QtTest>
#include <cmath>

using qz::alerts::cPop;

namespace {

constexpr qint32 kBlack = 0x000000;
constexpr qint32 kWhite = 0xFFFFFF;

QImage blank(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(255, 0, 255)); // a colour the gradients below never make
    return img;
}

int grey(const QImage& img, int x, int y)
{
    return qRed(img.pixel(x, y));
}

} // namespace

class tst_cPop : public QObject {
    Q_OBJECT

private slots:
    void angleIsReduced_data();
    void angleIsReduced();
    void blendColors_data();
    void blendColors();
    void systemColour();
    void tooSmallPaintsNothing_data();
    void tooSmallPaintsNothing();
    void directions_data();
    void directions();
    void angleZeroDrawsColumns();
    void toastBackground();
};

void tst_cPop::angleIsReduced_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<float>("stored");
    QTest::newRow("-100") << -100.0f << 260.0f;
    QTest::newRow("360") << 360.0f << 0.0f;
    QTest::newRow("725") << 725.0f << 5.0f;
    QTest::newRow("-720") << -720.0f << 0.0f;
    QTest::newRow("-0.5") << -0.5f << 359.5f;
    QTest::newRow("315") << 315.0f << 315.0f;
}

void tst_cPop::angleIsReduced()
{
    QFETCH(float, value);
    QFETCH(float, stored);
    cPop pop;
    pop.setAngle(value);
    QCOMPARE(pop.Angle(), stored);
}

void tst_cPop::blendColors_data()
{
    QTest::addColumn<qint32>("from");
    QTest::addColumn<qint32>("to");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QList<qint32>>("expected");
    QTest::newRow("black-white 3") << kBlack << kWhite << 3 << QList<qint32>{0, 0x555555, 0xFFFFFF};
    QTest::newRow("0 steps: the two colours") << kBlack << kWhite << 0 << QList<qint32>{0, 0xFFFFFF};
    QTest::newRow("1 step: the two colours") << 0x123456 << 0x654321 << 1 << QList<qint32>{0x123456, 0x654321};
    // 1.25, 2.5, 3.75: the half goes to the even neighbour.
    QTest::newRow("halves to even") << 0x000000 << 0x000005 << 4 << QList<qint32>{0, 1, 2, 5};
    // Each byte on its own: red in the low byte, blue in the high one.
    QTest::newRow("per component") << qint32(0x0000FF) << qint32(0xFF0000) << 3
                                   << QList<qint32>{0x0000FF, 0x5500AA, 0xFF0000};
}

void tst_cPop::blendColors()
{
    QFETCH(qint32, from);
    QFETCH(qint32, to);
    QFETCH(int, steps);
    QFETCH(QList<qint32>, expected);
    std::vector<qint32> out{7, 7, 7, 7, 7, 7, 7};
    QCOMPARE(cPop::BlendColors(from, to, steps, out), int(expected.size()));
    QCOMPARE(QList<qint32>(out.begin(), out.end()), expected);
}

void tst_cPop::systemColour()
{
    cPop pop;
    pop.setColor1(qint32(0x80000005)); // the window background colour of the moment
    const QColor base = QGuiApplication::palette().color(QPalette::Base);
    QCOMPARE(pop.Color1(), qint32(base.red() | base.green() << 8 | base.blue() << 16));
    pop.setColor2(qint32(0x80000019)); // no such system colour: kept as given
    QCOMPARE(pop.Color2(), qint32(0x80000019));
}

void tst_cPop::tooSmallPaintsNothing_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::newRow("1 wide") << 1 << 50;
    QTest::newRow("1 high") << 50 << 1;
    QTest::newRow("1x1") << 1 << 1;
    QTest::newRow("2x2 paints") << 2 << 2;
}

void tst_cPop::tooSmallPaintsNothing()
{
    QFETCH(int, w);
    QFETCH(int, h);
    cPop pop;
    QImage img = blank(w, h);
    const QImage before = img;
    const bool painted = pop.Draw(&img);
    QCOMPARE(painted, w > 1 && h > 1);
    QCOMPARE(img == before, !painted);
    QImage empty;
    QVERIFY(!pop.Draw(&empty));
    QVERIFY(!pop.Draw(nullptr));
}

void tst_cPop::directions_data()
{
    // The gradient runs from Color1 at `start` to Color2 at `end`; along the other axis
    // (through the middle) every pixel of a line is alike.
    QTest::addColumn<float>("angle");
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QPoint>("end");
    QTest::newRow("0 left to right") << 0.0f << QPoint(0, 30) << QPoint(99, 30);
    QTest::newRow("90 bottom up") << 90.0f << QPoint(50, 59) << QPoint(50, 0);
    QTest::newRow("180 right to left") << 180.0f << QPoint(99, 30) << QPoint(0, 30);
    QTest::newRow("270 top down") << 270.0f << QPoint(50, 0) << QPoint(50, 59);
}

void tst_cPop::directions()
{
    QFETCH(float, angle);
    QFETCH(QPoint, start);
    QFETCH(QPoint, end);
    cPop pop;
    pop.setColor1(kBlack);
    pop.setColor2(kWhite);
    pop.setAngle(angle);
    QImage img = blank(100, 60);
    QVERIFY(pop.Draw(&img));

    QVERIFY2(grey(img, start.x(), start.y()) <= 12, qPrintable(QString::number(grey(img, start.x(), start.y()))));
    QVERIFY2(grey(img, end.x(), end.y()) >= 240, qPrintable(QString::number(grey(img, end.x(), end.y()))));

    // Every pixel painted, grey all through, and never darker further along.
    const QPoint d(end.x() == start.x() ? 0 : (end.x() > start.x() ? 1 : -1),
                   end.y() == start.y() ? 0 : (end.y() > start.y() ? 1 : -1));
    int last = -1;
    for (QPoint p = start; p != end + d; p += d) {
        const QRgb px = img.pixel(p);
        QVERIFY(qRed(px) == qGreen(px) && qGreen(px) == qBlue(px));
        QVERIFY2(qRed(px) >= last, qPrintable(QStringLiteral("at %1,%2").arg(p.x()).arg(p.y())));
        last = qRed(px);
    }
    // Across the gradient the colour does not change.
    if (d.x() != 0) {
        for (int y = 0; y < img.height(); ++y)
            QCOMPARE(img.pixel(50, y), img.pixel(50, 30));
    } else {
        for (int x = 0; x < img.width(); ++x)
            QCOMPARE(img.pixel(x, 30), img.pixel(50, 30));
    }
}

void tst_cPop::angleZeroDrawsColumns()
{
    // Angle 0 on a 100-pixel-wide picture: the first line is column 0 in Color1 itself.
    cPop pop;
    pop.setColor1(0x3366CC);
    pop.setColor2(kWhite);
    pop.setAngle(0);
    QImage img = blank(100, 40);
    QVERIFY(pop.Draw(&img));
    for (int y = 0; y < img.height(); ++y)
        QCOMPARE(img.pixel(0, y), qRgb(0xCC, 0x66, 0x33));
    QVERIFY(img.pixel(1, 0) != img.pixel(0, 0));
}

void tst_cPop::toastBackground()
{
    // The toast's own setting on its design picture (2355 x 1875 twips at 15 per pixel).
    cPop pop;
    pop.setAngle(-100);
    pop.setColor1(61 + 149 * 256 + 255 * 65536);
    pop.setColor2(kWhite);
    QCOMPARE(pop.Angle(), 260.0f);
    QImage img = blank(157, 125);
    QVERIFY(pop.Draw(&img));

    const auto near = [](QRgb px, int r, int g, int b, int tol) {
        return std::abs(qRed(px) - r) <= tol && std::abs(qGreen(px) - g) <= tol && std::abs(qBlue(px) - b) <= tol;
    };
    // Light blue where the first line meets the top edge, white along the bottom.
    // Light blue along the top edge, near white along the bottom. The first line meets the
    // top edge right of the picture, so the top-right corner is the bluest pixel and the
    // bottom-left one the whitest.
    int bluest = 255;
    int whitest = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            QVERIFY2(qGreen(img.pixel(x, y)) != 0, "a pixel left unpainted"); // no holes between lines
            bluest = std::min(bluest, qRed(img.pixel(x, y)));
            whitest = std::max(whitest, qRed(img.pixel(x, y)));
        }
    }
    QCOMPARE(qRed(img.pixel(156, 0)), bluest);
    QCOMPARE(qRed(img.pixel(0, 124)), whitest);
    for (int x = 0; x < img.width(); ++x) {
        QVERIFY(near(img.pixel(x, 0), 61 + 25, 149 + 12, 255, 25));
        QVERIFY(qRed(img.pixel(x, 124)) >= 205 && qBlue(img.pixel(x, 124)) == 255);
    }
    for (int y = 1; y < img.height(); ++y)
        QVERIFY(qRed(img.pixel(78, y)) >= qRed(img.pixel(78, y - 1)));

    // The lines fall 10 degrees from left to right: 100 pixels to the right, a row about
    // 17.6 pixels lower holds the same colour.
    const int dy = int(std::lround(100 * std::tan(10.0 * M_PI / 180.0)));
    QVERIFY(std::abs(qRed(img.pixel(120, 60 + dy)) - qRed(img.pixel(20, 60))) <= 2);
    QVERIFY(qRed(img.pixel(120, 60)) < qRed(img.pixel(20, 60)));
}

QTEST_MAIN(tst_cPop)
#include "tst_cpop.moc"
