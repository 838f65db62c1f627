/*
 * Drives the message balloon through its one public entry, cMsg::popUpBalloon, and checks what it
 * lays out, where it stands, how it answers and how it goes away. Two request builders supply a
 * plain balloon and one with input boxes; a test alters the fields it is about and hands the
 * request to pop, which returns a guarded pointer. Positions and sizes are mostly compared in
 * twips, read back from the live controls, while placement and outline are also tested as plain
 * calculations. Answers are collected by a small host window. Closing shows only after
 * flushDeletes has run, when the guarded pointer has turned null.
 */
#include "alerts/cMsg.h"
#include "alerts/fPop.h"
#include "support/shots.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

using namespace qz::alerts;

namespace {

// A window that takes the balloon's answers by name.
class Host : public QWidget {
    Q_OBJECT
public:
    // One list for each member the balloon may call, so a test can also prove that the other one
    // was left alone.
    QStringList msgs;
    QStringList inputs;
    Q_INVOKABLE void MsgBack(const QString& text) { msgs << text; }
    Q_INVOKABLE void InputBack(const QString& text) { inputs << text; }
};

// A fixed point replaces the mouse position, so the result does not depend on where the pointer
// happens to be during the run.
BalloonRequest balloonStyle()
{
    BalloonRequest r;
    r.Message = QStringLiteral("库存不足，请先入库。");
    r.title = QStringLiteral("提示");
    r.Style = QStringLiteral("Balloon");
    r.fontFace = QStringLiteral("宋体"); // not on this machine
    r.PutAtCurrentMousePos = false;
    r.XinPixels = 100;
    r.YinPixels = 80;
    return r;
}

BalloonRequest inputStyle(int boxes)
{
    BalloonRequest r = balloonStyle();
    r.Style = QStringLiteral("Input");
    r.Message = QStringLiteral("请输入批号和效期：");
    r.intBoxes = boxes;
    return r;
}

// The result is a QPointer because the balloon deletes itself on closing: null afterwards is the
// proof that it closed. vbMod as used below: 0 shows the balloon, 1 prepares it but leaves it
// hidden, -1 does not return until it is answered.
QPointer<fPop> pop(const BalloonRequest& r, QObject* host = nullptr, int vbMod = 0)
{
    return cMsg::instance().popUpBalloon(r.Message, r.title, r.Icon, r.showClose, r.autoCloseTime, r.fontSize,
                                         r.fontFace, r.PutAtCurrentMousePos, r.XinPixels, r.YinPixels, r.Button1,
                                         r.Caption1, r.Button2, r.Caption2, r.Button3, r.Caption3, host, vbMod,
                                         r.intBoxes, r.Style);
}

// The balloon as the screen shows it: what lies outside its outline is left transparent.
bool saveShape(fPop* b, const QString& path)
{
    const QPixmap full = b->grab();
    // The alpha channel and the transparent fill must be there before drawing; the clip then keeps
    // the picture inside the mask, so the pixels outside it stay transparent.
    QImage out(full.size(), QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setClipRegion(b->mask());
    p.drawPixmap(0, 0, full);
    // The painter has to let go of the image before it is written out.
    p.end();
    return out.save(path);
}

// A deferred delete waits for the event loop, which a test body does not return to. Delivering
// those events here, for whatever object they are meant, makes a closed balloon's QPointer null at
// once. Call it before testing that a balloon is gone, and equally before testing that it is still
// there.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// Qt Test runs a slot once for each row of the slot named the same with _data added, and cleanup
// after every such run.
class tst_fPop : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void emptyTitleIsTheApplicationTitle();
    void icon_data();
    void icon();
    void buttons_data();
    void buttons();
    void placement_data();
    void placement();
    void placedOnTheScreen();
    void region();

    void answersReachTheHostByName();
    void hostWithoutTheMemberIsIgnored();
    void inputBoxes();
    void modalBalloonBlocksUntilAnswered();
    void closeGlyphAndTimerCloseWithoutAnswer();
    void autoCloseTimeIsA16BitProduct_data();
    void autoCloseTimeIsA16BitProduct();
    void preparedOnlyStaysHidden();
    void dragByLeftButton();

    void grabChinese();
};

// emptyTitleIsTheApplicationTitle relies on the name set here.
void tst_fPop::initTestCase()
{
    // The program title, as the start-up sets it.
    QApplication::setApplicationName(QStringLiteral("瑞远医药"));
}

// Also runs after a failed check has left a test early, so a balloon still open cannot cover or
// outlive into the next test. topLevelWidgets returns its own list, so deleting inside the loop
// does not disturb the iteration.
void tst_fPop::cleanup()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<fPop*>(w))
            delete w;
    flushDeletes();
}

void tst_fPop::emptyTitleIsTheApplicationTitle()
{
    BalloonRequest r = balloonStyle();
    r.title.clear();
    QPointer<fPop> b = pop(r);
    // Five blanks follow the title text, and the width check below fails if the layout ignores
    // them.
    QCOMPARE(b->lblTitle->text(), QStringLiteral("瑞远医药     "));
    // The blanks widen the title.
    QLabel bare(QStringLiteral("瑞远医药"));
    bare.setFont(b->lblTitle->font());
    QVERIFY(b->lblTitle->width() > bare.sizeHint().width());

    r.title = QStringLiteral("提示");
    b = pop(r);
    QCOMPARE(b->lblTitle->text(), QStringLiteral("提示     "));
    // A face the machine lacks is replaced by one that shows Chinese.
    QCOMPARE(b->lblMsg->font().family(), QStringLiteral("WenQuanYi Micro Hei"));
}

// Positions are in twips. A picture moves the title right by 360, from 120 to 480, and the
// exclamation mark alone sits 60 higher than the others. The top is compared for hidden icons too,
// which keep 420.
void tst_fPop::icon_data()
{
    QTest::addColumn<int>("iconValue");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("iconTop");
    QTest::addColumn<int>("titleLeft");
    QTest::newRow("none") << 0 << false << 420 << 120;
    QTest::newRow("stop") << 16 << true << 420 << 480;
    QTest::newRow("exclamation") << 48 << true << 360 << 480;
    QTest::newRow("information") << 64 << true << 420 << 480;
    // No picture for 32: no icon, but the balloon is still laid out with its buttons.
    QTest::newRow("no picture") << 32 << false << 420 << 120;
}

void tst_fPop::icon()
{
    QFETCH(int, iconValue);
    BalloonRequest r = balloonStyle();
    r.Icon = iconValue;
    r.Button1 = true;
    r.Caption1 = QStringLiteral("确定");
    QPointer<fPop> b = pop(r, nullptr, 5);
    // isHidden reports the control's own state, whereas isVisible would also be false whenever the
    // balloon itself is not on the screen.
    QTEST(!b->imgIcon->isHidden(), "shown");
    QTEST(b->twips(b->imgIcon).y(), "iconTop");
    QTEST(b->twips(b->lblTitle).x(), "titleLeft");
    QVERIFY(!b->cmdOK->isHidden());
    // QRect::bottom is the last row inside, hence the 1. Below the message come 180 twips of
    // margin and 600 for the button row.
    QCOMPARE(b->heightTwips(), b->twips(b->lblMsg).bottom() + 1 + 180 + 600);
}

void tst_fPop::buttons_data()
{
    QTest::addColumn<bool>("b1");
    QTest::addColumn<bool>("b2");
    QTest::addColumn<bool>("b3");
    QTest::addColumn<QString>("shown"); // of OK, Yes, No
    // Each flag picks a set, not a single button: the first OK alone, the second the Yes and No
    // pair, the third all three.
    QTest::newRow("none") << false << false << false << "---";
    QTest::newRow("Button1") << true << false << false << "O--";
    QTest::newRow("Button2") << false << true << false << "-YN";
    QTest::newRow("Button3") << false << false << true << "OYN";
}

void tst_fPop::buttons()
{
    QFETCH(bool, b1);
    QFETCH(bool, b2);
    QFETCH(bool, b3);
    QFETCH(QString, shown);
    BalloonRequest r = balloonStyle();
    r.Button1 = b1;
    r.Button2 = b2;
    r.Button3 = b3;
    r.Caption1 = QStringLiteral("知道了");
    r.Caption2 = QStringLiteral("是");
    r.Caption3 = QStringLiteral("否");
    QPointer<fPop> b = pop(r, nullptr, 5);
    // One character per button in the order of the "shown" column, so a failure prints the whole
    // set at once.
    QString state;
    state += b->cmdOK->isHidden() ? '-' : 'O';
    state += b->cmdYes->isHidden() ? '-' : 'Y';
    state += b->cmdNo->isHidden() ? '-' : 'N';
    QCOMPARE(state, shown);
    QCOMPARE(b->twips(b->lblMsg).topLeft(), QPoint(180, 720));
    QCOMPARE(b->twips(b->lblMsg).width(), 2940);
    QCOMPARE(b->twips(b->lblTitle).topLeft(), QPoint(120, 450));
    // The captions are compared in every row, so they must be set even on buttons that stay
    // hidden.
    QCOMPARE(b->cmdOK->text(), QStringLiteral("知道了"));
    QCOMPARE(b->cmdYes->text(), QStringLiteral("是"));
    QCOMPARE(b->cmdNo->text(), QStringLiteral("否"));

    const int msgBottom = b->twips(b->lblMsg).bottom() + 1;
    const int height = msgBottom + 180 + (shown == "---" ? 0 : 600);
    QCOMPARE(b->heightTwips(), height);
    const int w = b->widthTwips();
    // The wider of title and message decides. The message ends at 180 + 2940 = 3120, so with a
    // shorter title w is 3360.
    QCOMPARE(w, std::max(b->twips(b->lblTitle).right() + 1, b->twips(b->lblMsg).right() + 1) + 240);
    // 427 is half the button width of 855, rounded down, which centres each button on the half,
    // the first quarter and the third quarter. For w = 3360 the lefts are 1253, 413 and 2093. The
    // third quarter divides before it multiplies: w = 3362 gives 2520, not 2521, so keep that
    // order.
    QCOMPARE(b->twips(b->cmdOK), QRect(w / 2 - 427, height - 570, 855, 285));
    QCOMPARE(b->twips(b->cmdYes).x(), w / 4 - 427);
    QCOMPARE(b->twips(b->cmdNo).x(), 3 * (w / 4) - 427);
}

void tst_fPop::placement_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QPoint>("expected");
    // On a screen of 12000 × 9000 twips (800 × 600 pixels) at 15 twips per pixel, 3600 × 1980.
    QTest::newRow("room enough") << QPoint(100, 100) << QPoint(1260, 1500);
    // The point is in pixels, the result in twips. The tail's tip lies 16 pixels, 240 twips,
    // inside the left edge: 572 × 15 - 240 = 8340, and the right edge at 11940 keeps the 50 twips
    // of margin. One pixel further gives 8355 and an edge at 11955, past 11950, so the balloon is
    // held at 8350.
    QTest::newRow("just fits right") << QPoint(572, 100) << QPoint(8340, 1500);
    QTest::newRow("just too far right") << QPoint(573, 100) << QPoint(8350, 1500);
    QTest::newRow("too near the right") << QPoint(780, 100) << QPoint(12000 - 3600 - 50, 1500);
    // 440 × 15 = 6600, and 6600 + 1980 = 8580 is just the limit of 9000 - 420. The rows pushed up
    // from below therefore end at the same 6600.
    QTest::newRow("exactly fits bottom") << QPoint(100, 440) << QPoint(1260, 6600);
    QTest::newRow("too near the bottom") << QPoint(100, 590) << QPoint(1260, 9000 - 1980 - 420);
    QTest::newRow("corner") << QPoint(799, 599) << QPoint(8350, 6600);
}

// The screen size is passed in, so these results hold whatever screen the test runs on.
void tst_fPop::placement()
{
    QFETCH(QPoint, point);
    QTEST(fPop::PlaceBalloon(point, QSize(3600, 1980), QSize(12000, 9000), 15.0, 15.0), "expected");
}

void tst_fPop::placedOnTheScreen()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect geo = screen->geometry();
    // 1440 twips make an inch, so a screen of 96 dots per inch gives 15 per pixel.
    const double tpp = 1440.0 / screen->logicalDotsPerInchX();
    BalloonRequest r = balloonStyle();
    // Five pixels from the far corner forces both limits at once.
    r.XinPixels = geo.width() - 5;
    r.YinPixels = geo.height() - 5;
    QPointer<fPop> b = pop(r);
    const int screenW = int(std::lround(geo.width() * tpp));
    const int screenH = int(std::lround(geo.height() * tpp));
    QCOMPARE(b->posTwips(), QPoint(screenW - b->widthTwips() - 50, screenH - b->heightTwips() - 420));
    QVERIFY(b->frameGeometry().right() < geo.right());
    QVERIFY(b->frameGeometry().bottom() < geo.bottom());

    // Away from the edges the tail's tip (16 pixels in) meets the point.
    r.XinPixels = 200;
    r.YinPixels = 150;
    b = pop(r);
    QCOMPARE(b->pos() + QPoint(16, 0), geo.topLeft() + QPoint(200, 150));
}

// The probes pin both sides of each edge. The tail's left side stays at x = 16 while its right
// side reaches 34 at row 18; the body starts at row 19 with its corners cut back 5 pixels, and has
// its full width from row 24 to row h - 6. Column w and row h are already outside.
void tst_fPop::region()
{
    const int w = 240;
    const int h = 120;
    const QRegion region = fPop::MakeBalloonRegion(w, h);
    struct Probe {
        int x, y;
        bool inside;
    };
    const Probe probes[] = {
        {16, 0, true},  {15, 0, false},      {17, 0, false},      // the tail's tip
        {34, 18, true}, {35, 18, false},     {15, 18, false},     // the tail's base
        {0, 10, false}, {100, 10, false},                         // beside the tail
        {4, 19, false}, {5, 19, true},       {w - 6, 19, true},   {w - 5, 19, false},
        {0, 23, false}, {1, 23, true},       {0, 24, true},       {w - 1, 24, true},
        {0, 60, true},  {w - 1, 60, true},
        {0, h - 7, true}, {0, h - 6, true},  {0, h - 5, false},   {1, h - 5, true},
        {4, h - 1, false}, {5, h - 1, true}, {w - 5, h - 1, false}, {w - 6, h - 1, true},
        {w, 60, false}, {10, h, false},
    };
    for (const Probe& p : probes)
        QVERIFY2(region.contains(QPoint(p.x, p.y)) == p.inside, qPrintable(QStringLiteral("%1,%2").arg(p.x).arg(p.y)));

    // The window wears it.
    QPointer<fPop> b = pop(balloonStyle());
    QCOMPARE(b->mask(), fPop::MakeBalloonRegion(b->width(), b->height()));
}

void tst_fPop::answersReachTheHostByName()
{
    Host host;
    BalloonRequest r = balloonStyle();
    r.Button3 = true;
    r.Caption1 = QStringLiteral("确定");
    r.Caption2 = QStringLiteral("是");
    r.Caption3 = QStringLiteral("否");

    // Pointers to members let the loop pick the button on a new balloon each time, since a click
    // destroys the one before.
    const struct {
        QPushButton* fPop::*button;
        QString answer;
    } cases[] = {{&fPop::cmdOK, QStringLiteral("确定")}, {&fPop::cmdYes, QStringLiteral("是")},
                 {&fPop::cmdNo, QStringLiteral("否")}};
    for (const auto& c : cases) {
        QPointer<fPop> b = pop(r, &host);
        QTest::mouseClick(b.data()->*c.button, Qt::LeftButton);
        flushDeletes();
        QVERIFY(!b);
        // Taking the answer out keeps it from satisfying the next round.
        QCOMPARE(host.msgs.takeLast(), c.answer);
    }
    QVERIFY(host.inputs.isEmpty());
}

void tst_fPop::hostWithoutTheMemberIsIgnored()
{
    // The host is a bare QObject without MsgBack. The member is looked up by name at run time, so
    // this compiles, and the click must still close the balloon.
    QObject plain;
    BalloonRequest r = balloonStyle();
    r.Button1 = true;
    r.Caption1 = QStringLiteral("Ok");
    QPointer<fPop> b = pop(r, &plain);
    QTest::mouseClick(b->cmdOK, Qt::LeftButton);
    flushDeletes();
    QVERIFY(!b); // closed all the same
}

void tst_fPop::inputBoxes()
{
    Host host;
    {
        QPointer<fPop> b = pop(inputStyle(2), &host);
        QVERIFY(!b->txtInput->isHidden());
        QVERIFY(!b->txtInput2->isHidden());
        QCOMPARE(b->cmdNo->text(), QStringLiteral("Cancel"));
        const QRect first = b->twips(b->txtInput);
        // The first box starts 100 twips under the message and the second 430 below that. The
        // balloon ends 420 below the top of the second box, or 450 below the top of a single one.
        QCOMPARE(first.y(), b->twips(b->lblMsg).bottom() + 1 + 100);
        QCOMPARE(b->twips(b->txtInput2).y(), first.y() + 430);
        QCOMPARE(b->heightTwips(), first.y() + 430 + 420);
        // The boxes keep clear of the button column.
        QCOMPARE(b->twips(b->cmdOK), QRect(b->widthTwips() - 1050, 480, 855, 285));
        QCOMPARE(b->twips(b->cmdNo), QRect(b->widthTwips() - 1050, 840, 855, 285));
        QVERIFY(!b->txtInput->geometry().intersects(b->cmdNo->geometry()));
        QVERIFY(!b->txtInput->geometry().intersects(b->cmdOK->geometry()));
        // The button column adds its own 855 to the usual margin of 240.
        QCOMPARE(b->widthTwips(), std::max(b->twips(b->lblTitle).right(), b->twips(b->lblMsg).right()) + 1 + 240 + 855);

        QTest::keyClicks(b->txtInput, QStringLiteral("B2401"));
        QTest::mouseClick(b->cmdOK, Qt::LeftButton); // second box empty: nothing happens
        flushDeletes();
        QVERIFY(b);
        QVERIFY(host.inputs.isEmpty());

        QTest::keyClicks(b->txtInput2, QStringLiteral("2026-05"));
        QTest::mouseClick(b->cmdOK, Qt::LeftButton);
        flushDeletes();
        QVERIFY(!b);
        QCOMPARE(host.inputs, QStringList{QStringLiteral("B2401,2026-05")});
    }
    host.inputs.clear();
    {
        QPointer<fPop> b = pop(inputStyle(1), &host);
        QVERIFY(b->txtInput2->isHidden());
        QCOMPARE(b->heightTwips(), b->twips(b->txtInput).y() + 450);
        QTest::mouseClick(b->cmdOK, Qt::LeftButton); // empty: nothing
        flushDeletes();
        QVERIFY(b);
        b->txtInput->setText(QStringLiteral("阿莫西林"));
        QTest::mouseClick(b->cmdOK, Qt::LeftButton);
        flushDeletes();
        // The comma is sent even with one box, so a host that splits the text gets an empty second
        // part.
        QCOMPARE(host.inputs, QStringList{QStringLiteral("阿莫西林,")});
    }
    host.inputs.clear();
    {
        QPointer<fPop> b = pop(inputStyle(2), &host);
        QTest::mouseClick(b->cmdNo, Qt::LeftButton);
        flushDeletes();
        QVERIFY(!b);
        // Cancelling also answers through InputBack, with this fixed word, and is not held back by
        // the empty boxes.
        QCOMPARE(host.inputs, QStringList{QStringLiteral("Cancel")});
        QVERIFY(host.msgs.isEmpty());
    }
}

void tst_fPop::modalBalloonBlocksUntilAnswered()
{
    Host host;
    host.show();
    BalloonRequest r = balloonStyle();
    r.Button2 = true;
    r.Caption2 = QStringLiteral("是");
    r.Caption3 = QStringLiteral("否");
    bool sawModal = false;
    // Queued before pop is called, because pop blocks: the zero timer fires inside the balloon's
    // own event loop and clicks No from there, which lets pop return.
    QTimer::singleShot(0, this, [&] {
        auto* b = qobject_cast<fPop*>(QApplication::activeModalWidget());
        sawModal = b != nullptr;
        if (!b)
            return;
        QCOMPARE(b->parentWidget(), &host);
        QTest::mouseClick(b->cmdNo, Qt::LeftButton);
    });
    QPointer<fPop> b = pop(r, &host, -1);
    QVERIFY(sawModal);
    // The answer has already arrived when pop returns, before any deferred delete is delivered.
    QCOMPARE(host.msgs, QStringList{QStringLiteral("否")});
    flushDeletes();
    QVERIFY(!b);
}

void tst_fPop::closeGlyphAndTimerCloseWithoutAnswer()
{
    Host host;
    BalloonRequest r = balloonStyle();
    r.showClose = true;
    r.Button1 = true;
    r.Caption1 = QStringLiteral("确定");
    QPointer<fPop> b = pop(r, &host);
    QVERIFY(!b->imgX->isHidden());
    QCOMPARE(b->twips(b->imgX).x(), b->widthTwips() - 406);
    QTest::mouseClick(b->imgX, Qt::LeftButton);
    flushDeletes();
    QVERIFY(!b);

    r.showClose = false;
    r.autoCloseTime = 3;
    b = pop(r, &host);
    QVERIFY(b->imgX->isHidden());
    QVERIFY(b->Timer1->isActive());
    // Triggers the timeout by name at once instead of waiting three seconds; QTimer's signal
    // cannot be emitted from outside the class.
    QVERIFY(QMetaObject::invokeMethod(b->Timer1, "timeout"));
    flushDeletes();
    QVERIFY(!b);
    QVERIFY(host.msgs.isEmpty());
}

void tst_fPop::autoCloseTimeIsA16BitProduct_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("interval");
    QTest::newRow("never") << 0 << 0;
    QTest::newRow("3 s") << 3 << 3000;
    QTest::newRow("32 s") << 32 << 32000;
    // 33 × 1000 = 33000 exceeds 32767, the largest 16-bit signed value, and is held there; 32000
    // still fits.
    QTest::newRow("33 s is the longest") << 33 << 32767;
    QTest::newRow("negative never") << -2 << 0;
}

void tst_fPop::autoCloseTimeIsA16BitProduct()
{
    QFETCH(int, seconds);
    BalloonRequest r = balloonStyle();
    r.autoCloseTime = seconds;
    r.Button1 = true;
    QPointer<fPop> b = pop(r, nullptr, 5);
    QTEST(b->Timer1->interval(), "interval");
    // An interval of 0 has to mean a stopped timer: a running Qt timer with 0 would fire as soon
    // as events are processed.
    QCOMPARE(b->Timer1->isActive(), b->Timer1->interval() > 0);
    QVERIFY(!b->cmdOK->isHidden()); // the rest of the preparation still ran
}

void tst_fPop::preparedOnlyStaysHidden()
{
    QPointer<fPop> b = pop(balloonStyle(), nullptr, 1);
    QVERIFY(b);
    QVERIFY(!b->isVisible());
    b = pop(balloonStyle(), nullptr, 0);
    QVERIFY(b->isVisible());
    QVERIFY(b->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

// The events go straight to the balloon, so no child control under the point can take them. The
// window must follow the global movement of 30, 20 exactly.
void tst_fPop::dragByLeftButton()
{
    QPointer<fPop> b = pop(balloonStyle());
    const QPoint start = b->pos();
    const QPoint local(120, 40);
    const QPoint global = b->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b, &press);
    const QPoint moved = global + QPoint(30, 20);
    // A move names no button of its own; the held one appears only in the set of pressed buttons,
    // which is where a drag has to look.
    QMouseEvent move(QEvent::MouseMove, b->mapFromGlobal(moved), moved, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(b, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, b->mapFromGlobal(moved), moved, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(b, &release);
    QCOMPARE(b->pos(), start + QPoint(30, 20));

    // The right button does not drag.
    const QPoint now = b->pos();
    QMouseEvent rpress(QEvent::MouseButtonPress, local, b->mapToGlobal(local), Qt::RightButton, Qt::RightButton,
                       Qt::NoModifier);
    QApplication::sendEvent(b, &rpress);
    QMouseEvent rmove(QEvent::MouseMove, local + QPoint(10, 10), b->mapToGlobal(local) + QPoint(10, 10),
                      Qt::NoButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(b, &rmove);
    QCOMPARE(b->pos(), now);
}

// Nothing is compared with a stored picture: the test checks that both images can be saved, for a
// person to look at. Between them they show an icon, the close glyph, all three buttons and filled
// input boxes.
void tst_fPop::grabChinese()
{
    BalloonRequest r = balloonStyle();
    r.title = QStringLiteral("近效期药品提醒");
    r.Message = QStringLiteral("阿莫西林胶囊（批号B2401）将于2026年05月31日过期，库存120盒，请尽快安排销售或退货。");
    r.Icon = 48;
    r.showClose = true;
    r.Button3 = true;
    r.Caption1 = QStringLiteral("知道了");
    r.Caption2 = QStringLiteral("是");
    r.Caption3 = QStringLiteral("否");
    QPointer<fPop> b = pop(r);
    QVERIFY(saveShape(b, qz::test::shotPath(QStringLiteral("fpop_balloon.png"))));

    BalloonRequest in = inputStyle(2);
    in.Icon = 64;
    QPointer<fPop> i = pop(in);
    QTest::keyClicks(i->txtInput, QStringLiteral("B2401"));
    QTest::keyClicks(i->txtInput2, QStringLiteral("2026-05-31"));
    QVERIFY(saveShape(i, qz::test::shotPath(QStringLiteral("fpop_input.png"))));
}

// Supplies main with a QApplication, which the widgets need. The moc output is included afterwards
// because classes with Q_OBJECT are defined in this source file itself.
QTEST_MAIN(tst_fPop)
#include "tst_fpop.moc"
