/*
 * Draws and runs a speech balloon: a frameless window, masked to a rounded box with a tail at the
 * top left, that tells or asks something and sends the reply to its host. Prepare fills in the
 * texts, lays the controls out in twips and sets the position, so it must run before ShowBy. The
 * button handlers send the reply through answer and then call closeBalloon, which hides the
 * balloon and schedules its deletion; hiding also ends the loop a modal ShowBy waits in. The mask
 * and the painted outline both come from rowSpan, so the edge matches the shape.
 */
#include "alerts/fPop.h"

#include "alerts/BasPop.h"
#include "platform/ui/boxowner.h"
#include "platform/ui/twips.h"

#include <QCursor>
#include <QEventLoop>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <exception>

namespace qz::alerts {

namespace {

const QColor BalloonColor(255, 255, 225); // &HE1FFFF
constexpr int MinWidthTw = 3000;
constexpr int ButtonWidthTw = 855;
constexpr int ButtonHeightTw = 285;
constexpr int BoxHeightTw = 285;
constexpr int CloseGlyphTw = 270;
constexpr int TailRows = 19; // the strip along the top, 285 twips, where the tail is
// In pixels, as TailRows is, unlike the twip constants above. At 15 twips per pixel it equals the
// 240 twips PlaceBalloon takes off the left, which puts the tip of the tail on the point.
constexpr int TailLeft = 16;

QString fallbackFace(const QString& face)
{
    // Faces named by callers (often those of another system) that this machine lacks would
    // fall back to a face without Chinese; take one that has it.
    static const QString chinese = QStringLiteral("WenQuanYi Micro Hei");
    if (face.isEmpty() || !QFontDatabase::hasFamily(face))
        return chinese;
    return face;
}

// Draws a cross inset by 28% of the size on each side: 18 pixels give arms from about 5 to 13. An
// opaque background also gets a square frame, which marks the pressed state.
QPixmap closeGlyph(int size, const QColor& color, const QColor& back)
{
    QPixmap pm(size, size);
    pm.fill(back);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap));
    const qreal m = size * 0.28;
    p.drawLine(QPointF(m, m), QPointF(size - m, size - m));
    p.drawLine(QPointF(size - m, m), QPointF(m, size - m));
    if (back != Qt::transparent) {
        p.setPen(QPen(color, 1));
        p.setRenderHint(QPainter::Antialiasing, false);
        // An outline drawn with a one-pixel pen reaches one pixel past the given width and height,
        // hence size - 1.
        p.drawRect(0, 0, size - 1, size - 1);
    }
    return pm;
}

// The pixels of row y that belong to a balloon of width × height: first to last, inclusive.
bool rowSpan(int y, int width, int height, int& first, int& last)
{
    if (y < 0 || y >= height)
        return false;
    // The tail is a right triangle with an upright left side: row 0 is pixel 16 alone, row 18 runs
    // from 16 to 34.
    if (y < TailRows) {
        first = TailLeft;
        last = std::min(TailLeft + y, width - 1);
        return first <= last;
    }
    static const int topInsets[] = {5, 3, 2, 1, 1};
    static const int bottomInsets[] = {5, 3, 2, 1, 1, 0};
    // The insets round the corners: the first body row starts 5 pixels in, the next 3, then 2, 1,
    // 1 and 0, and the bottom mirrors this. In a very low balloon both tables apply to a row and
    // the larger inset wins.
    int inset = 0;
    if (y - TailRows < 5)
        inset = topInsets[y - TailRows];
    if (height - 1 - y < 6)
        inset = std::max(inset, bottomInsets[height - 1 - y]);
    first = inset;
    last = width - 1 - inset;
    return first <= last;
}

// QRect::right() is x + width - 1; the layout needs the edge itself, so x 180 and width 2940 give
// 3120, not 3119.
int rightOf(const QRect& r)
{
    return r.x() + r.width();
}

int bottomOf(const QRect& r)
{
    return r.y() + r.height();
}

} // namespace

fPop::fPop()
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool)
{
    ui::MarkAsPassingWindow(this);
    // The scale must be known before the first px() or setTwips() below, as both divide the layout
    // by it.
    const QScreen* screen = QGuiApplication::primaryScreen();
    m_tppX = ui::TwipsPerPixel(screen, Qt::Horizontal);
    m_tppY = ui::TwipsPerPixel(screen, Qt::Vertical);
    SetTopMost(this);
    // Moves must arrive with no button held too, or the close glyph would stay highlighted after
    // the pointer leaves it.
    setMouseTracking(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, BalloonColor);
    pal.setColor(QPalette::Button, BalloonColor);
    setPalette(pal);

    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPointSizeF(9.0);
    setFont(font);

    lblTitle = new QLabel(this);
    lblTitle->setTextFormat(Qt::PlainText);
    QFont bold = font;
    bold.setBold(true);
    lblTitle->setFont(bold);
    lblMsg = new QLabel(this);
    // Plain text keeps a message with angle brackets or tags from being read as markup.
    lblMsg->setTextFormat(Qt::PlainText);
    lblMsg->setWordWrap(true);
    lblMsg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (QLabel* label : {lblTitle, lblMsg}) {
        label->setMouseTracking(true);
        label->installEventFilter(this);
    }
    setTwips(lblTitle, QRect(420, 450, 1200, 240));
    // Prepare keeps this left and top and replaces only the width and height; the input boxes and
    // the balloon's height are then worked out from the label's bottom.
    setTwips(lblMsg, QRect(180, 720, 2940, 240));

    imgIcon = new QLabel(this);
    imgIcon->setScaledContents(true);
    imgIcon->hide();
    const int iconPx = px(240);
    // The index is the caller's icon value divided by 16, so 16, 48 and 64 have pictures; 32 gets
    // none here.
    m_iconPictures[1] = style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(iconPx, iconPx);
    m_iconPictures[3] = style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(iconPx, iconPx);
    m_iconPictures[4] = style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(iconPx, iconPx);
    setTwips(imgIcon, QRect(120, 420, 240, 240));

    cmdOK = new QPushButton(QStringLiteral("Ok"), this);
    cmdYes = new QPushButton(QStringLiteral("Yes"), this);
    cmdNo = new QPushButton(QStringLiteral("No"), this);
    for (QPushButton* button : {cmdOK, cmdYes, cmdNo}) {
        button->hide();
        button->setFont(font);
        setTwips(button, QRect(0, 0, ButtonWidthTw, ButtonHeightTw));
    }
    connect(cmdOK, &QPushButton::clicked, this, &fPop::onOk);
    connect(cmdYes, &QPushButton::clicked, this, &fPop::onYes);
    connect(cmdNo, &QPushButton::clicked, this, &fPop::onNo);

    txtInput = new QLineEdit(this);
    txtInput2 = new QLineEdit(this);
    txtInput->hide();
    txtInput2->hide();
    setTwips(txtInput, QRect(240, 1080, 1815, BoxHeightTw));
    setTwips(txtInput2, QRect(240, 1440, 1815, BoxHeightTw));

    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &fPop::closeBalloon);

    const int glyph = px(CloseGlyphTw);
    // The three looks are at rest, under the pointer and pressed; eventFilter switches between
    // them.
    imgClose[0] = closeGlyph(glyph, QColor(90, 90, 90), Qt::transparent);
    imgClose[1] = closeGlyph(glyph, QColor(200, 0, 0), Qt::transparent);
    imgClose[2] = closeGlyph(glyph, QColor(120, 0, 0), QColor(235, 220, 170));
    imgX = new QLabel(this);
    imgX->setPixmap(imgClose[0]);
    imgX->setCursor(Qt::PointingHandCursor);
    imgX->setMouseTracking(true);
    imgX->installEventFilter(this);
    imgX->hide();
    setTwips(imgX, QRect(3120, 360, CloseGlyphTw, CloseGlyphTw));

    // Comes last because setSizeTwips also moves imgX, which must exist by then.
    setSizeTwips(m_widthTw, m_heightTw);
}

fPop::~fPop()
{
    // If the balloon is destroyed while shown modally, for instance together with its owner,
    // ShowBy would otherwise go on waiting.
    if (m_modalLoop)
        m_modalLoop->quit();
}

int fPop::px(int twips, bool vertical) const
{
    return ui::TwipsToPixels(twips, vertical ? m_tppY : m_tppX);
}

int fPop::tw(int pixels, bool vertical) const
{
    return ui::PixelsToTwips(pixels, vertical ? m_tppY : m_tppX);
}

void fPop::setTwips(QWidget* control, const QRect& r)
{
    // The twip rectangle is kept beside the pixel geometry so that later layout steps add up exact
    // twips and not values already rounded to pixels.
    m_tw[control] = r;
    control->setGeometry(ui::TwipsEdgesRect(r, m_tppX, m_tppY));
}

void fPop::setSizeTwips(int width, int height)
{
    // The width never falls below 3000 twips, so callers must read m_widthTw afterwards instead of
    // relying on what they passed.
    m_widthTw = std::max(width, MinWidthTw);
    m_heightTw = height;
    resize(px(m_widthTw), px(m_heightTw, true));
    // The close glyph keeps to the right edge.
    setTwips(imgX, QRect(m_widthTw - CloseGlyphTw * 3 / 2 - 1, twips(imgX).y(), CloseGlyphTw, CloseGlyphTw));
}

void fPop::Prepare(const BalloonRequest& r)
{
    stStyle = r.Style;

    QString title = r.title.isEmpty() ? QGuiApplication::applicationDisplayName() : r.title;
    title += QLatin1String("     ");
    lblMsg->setText(r.Message);
    QFont font = lblMsg->font();
    font.setFamily(fallbackFace(r.fontFace));
    if (r.fontSize > 0)
        font.setPointSizeF(r.fontSize);
    lblMsg->setFont(font);
    font.setBold(true);
    lblTitle->setFont(font);
    lblTitle->setText(title);

    // An icon value without a picture shows no icon; the balloon is laid out all the same.
    const int element = r.Icon / 16;
    // Only exact multiples of 16 from 16 to 64 can name a picture: 48 gives element 3, while 50 is
    // refused by the remainder although it divides to 3 as well.
    const bool hasIcon = r.Icon != 0 && r.Icon % 16 == 0 && element > 0 && element < 5
                         && !m_iconPictures[element].isNull();
    if (hasIcon)
        imgIcon->setPixmap(m_iconPictures[element]);
    setTwips(imgIcon, QRect(120, r.Icon == 48 ? 360 : 420, 240, 240));
    imgIcon->setVisible(hasIcon);

    const QSize titleSize = lblTitle->sizeHint();
    setTwips(lblTitle, QRect(hasIcon ? 480 : 120, 450, tw(titleSize.width()), tw(titleSize.height(), true)));
    const QRect msg = twips(lblMsg);
    // The wrapped height depends on the font, so it is measured only after the font and text are
    // set.
    const int msgHeight = lblMsg->heightForWidth(px(2940));
    setTwips(lblMsg, QRect(msg.x(), msg.y(), 2940, tw(msgHeight, true)));

    // The message ends at 180 + 2940 = 3120, so the balloon is at least 3360 wide; only a longer
    // title widens it further.
    setSizeTwips(std::max(rightOf(twips(lblTitle)), rightOf(twips(lblMsg))) + 240, bottomOf(twips(lblMsg)) + 180);

    if (stStyle == QLatin1String("Input")) {
        setSizeTwips(m_widthTw + twips(cmdOK).width(), m_heightTw);
        cmdNo->setText(QStringLiteral("Cancel"));
        txtInput->show();
        txtInput2->setVisible(r.intBoxes != 1);
        // The buttons stand in a column at the right from top 480 down; boxes as wide as the
        // window (less 430) would run under them, so they end 60 twips short of that column.
        const int buttonsLeft = m_widthTw - 1050;
        // With a width of 3360 + 855 = 4215 the buttons start at 3165 and the boxes are 2865 wide,
        // from 240 to 3105.
        const int boxWidth = buttonsLeft - 60 - 240;
        const int inputTop = bottomOf(twips(lblMsg)) + 100;
        setTwips(txtInput, QRect(240, inputTop, boxWidth, BoxHeightTw));
        setTwips(txtInput2, QRect(240, twips(txtInput2).y(), boxWidth, BoxHeightTw));
        setSizeTwips(m_widthTw, inputTop + 450);
        setTwips(cmdOK, QRect(buttonsLeft, 480, ButtonWidthTw, ButtonHeightTw));
        setTwips(cmdNo, QRect(buttonsLeft, 840, ButtonWidthTw, ButtonHeightTw));
        cmdOK->show();
        cmdNo->show();
        if (r.intBoxes == 2) {
            // The second box starts 430 below the first and the balloon grows with it: a first top
            // of 1060 gives a second top of 1490 and a height of 1910.
            const int secondTop = inputTop + 430;
            setTwips(txtInput2, QRect(240, secondTop, boxWidth, BoxHeightTw));
            setSizeTwips(m_widthTw, secondTop + 420);
        }
    }

    if (stStyle == QLatin1String("Balloon")) {
        cmdOK->setText(r.Caption1);
        cmdYes->setText(r.Caption2);
        cmdNo->setText(r.Caption3);
        imgX->setVisible(r.showClose);
        // The interval is a 16-bit product: the longest wait is 32 seconds.
        const int interval = std::clamp(r.autoCloseTime * 1000, 0, 32767);
        // The wait counts from here and not from the showing, so a balloon left hidden by ShowBy
        // also closes and is deleted when it runs out. Zero or a negative time starts no timer.
        Timer1->setInterval(interval);
        if (interval > 0)
            Timer1->start();
        cmdOK->setVisible(r.Button1);
        if (r.Button2) {
            cmdYes->show();
            cmdNo->show();
        }
        if (r.Button3) {
            cmdOK->show();
            cmdYes->show();
            cmdNo->show();
        }
        // The height grows before the buttons are placed, so their top, 570 above the new bottom,
        // lies 30 below the old one and clear of the message.
        if (r.Button1 || r.Button2 || r.Button3)
            setSizeTwips(m_widthTw, m_heightTw + 600);
        const int top = m_heightTw - 570;
        const int w = m_widthTw;
        // The buttons are centred at a half, a quarter and three quarters of the width: 1680, 840
        // and 2520 for a width of 3360.
        setTwips(cmdOK, QRect(w / 2 - ButtonWidthTw / 2, top, ButtonWidthTw, ButtonHeightTw));
        setTwips(cmdYes, QRect(w / 4 - ButtonWidthTw / 2, top, ButtonWidthTw, ButtonHeightTw));
        setTwips(cmdNo, QRect(3 * (w / 4) - ButtonWidthTw / 2, top, ButtonWidthTw, ButtonHeightTw));
    }

    const bool atMouse = r.PutAtCurrentMousePos || r.XinPixels == 0 || r.YinPixels == 0;
    QPoint point(r.XinPixels, r.YinPixels);
    if (atMouse) {
        QScreen* screen = QGuiApplication::primaryScreen();
        // The pointer is given in desktop coordinates; placeAt expects a point relative to the
        // primary screen and adds its corner back.
        point = QCursor::pos() - (screen ? screen->geometry().topLeft() : QPoint());
    }
    placeAt(point);
}

// Puts the tail's tip on the point, then pushes the balloon back from the right and bottom edges.
// At 15 twips per pixel, x 100 gives 1500 - 240 = 1260. On a screen 28800 wide, a balloon 3360
// wide at x 1900 would end at 31620, so its left becomes 25390 and the tail no longer meets the
// point.
QPoint fPop::PlaceBalloon(QPoint pointPx, QSize sizeTw, QSize screenTw, double tppX, double tppY)
{
    int left = ui::PixelsToTwips(pointPx.x(), tppX) - 240;
    if (left + sizeTw.width() > screenTw.width() - 50)
        left = screenTw.width() - sizeTw.width() - 50;
    int top = ui::PixelsToTwips(pointPx.y(), tppY);
    if (top + sizeTw.height() > screenTw.height() - 420)
        top = screenTw.height() - sizeTw.height() - 420;
    return QPoint(left, top);
}

void fPop::placeAt(QPoint pointPx)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect screenPx = screen ? screen->geometry() : QRect(0, 0, 800, 600);
    const QSize screenTw(tw(screenPx.width()), tw(screenPx.height(), true));
    m_posTw = PlaceBalloon(pointPx, QSize(m_widthTw, m_heightTw), screenTw, m_tppX, m_tppY);
    move(screenPx.topLeft() + QPoint(px(m_posTw.x()), px(m_posTw.y(), true)));
}

void fPop::ShowBy(int vbMod, QObject* owner)
{
    if (vbMod == 0) {
        show();
        return;
    }
    if (vbMod != -1)
        return;
    if (auto* window = qobject_cast<QWidget*>(owner)) {
        const QPoint where = pos();
        // Passing the flags keeps the balloon a window of its own instead of a control inside the
        // owner. Reparenting can lose the position Prepare chose, so it is put back. The owner now
        // also deletes the balloon when it is destroyed.
        setParent(window, windowFlags());
        move(where);
    }
    setWindowModality(Qt::ApplicationModal);
    QPointer<fPop> self(this);
    QEventLoop loop;
    m_modalLoop = &loop;
    show();
    // Only a visible balloon can be hidden later, and hiding is what ends the loop; without this
    // test the wait might have no end.
    if (isVisible())
        loop.exec(QEventLoop::DialogExec);
    // The balloon may be gone by now: a closed balloon releases itself.
    if (self)
        m_modalLoop = nullptr;
}

// Builds the mask from the spans of rowSpan. Each tail row differs from the next and stands alone,
// while the straight sides collapse: at 60 pixels high, rows 24 to 54 become one rectangle.
QRegion fPop::MakeBalloonRegion(int width, int height)
{
    QRegion region;
    int y = 0;
    while (y < height) {
        int first = 0;
        int last = 0;
        if (!rowSpan(y, width, height, first, last)) {
            ++y;
            continue;
        }
        // Rows with the same span make one rectangle.
        int end = y + 1;
        int f = 0;
        int l = 0;
        while (end < height && rowSpan(end, width, height, f, l) && f == first && l == last)
            ++end;
        region += QRect(first, y, last - first + 1, end - y);
        y = end;
    }
    return region;
}

void fPop::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The mask does not follow the size by itself; a stale one would cut off a balloon that has
    // grown.
    setMask(MakeBalloonRegion(width(), height()));
}

void fPop::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), BalloonColor);
    p.setPen(QPen(Qt::black, 0));
    const int w = width();
    const int h = height();
    // The outline follows the region: the end pixels of every row, and the parts of a row not
    // covered by the row above (below), which make the top (bottom) edges and the corners.
    auto edge = [&](int y, int first, int last, int neighbour) {
        int nf = 0;
        int nl = 0;
        if (!rowSpan(neighbour, w, h, nf, nl)) {
            p.drawLine(first, y, last, y);
            return;
        }
        // For a balloon 224 wide, row 19 spans 5 to 218 and the tail row above it 16 to 34. The
        // line is drawn from 5 to 15 and from 35 to 218, which leaves the tail open into the body.
        if (first < nf)
            p.drawLine(first, y, std::min(last, nf - 1), y);
        if (last > nl)
            p.drawLine(std::max(first, nl + 1), y, last, y);
    };
    for (int y = 0; y < h; ++y) {
        int first = 0;
        int last = 0;
        if (!rowSpan(y, w, h, first, last))
            continue;
        p.drawPoint(first, y);
        p.drawPoint(last, y);
        edge(y, first, last, y - 1);
        edge(y, first, last, y + 1);
    }
}

void fPop::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // The window manager moves the balloon as it moves a window by its caption; where it
    // cannot, the balloon follows the mouse itself.
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    m_dragging = true;
    // Keeps the grabbed spot under the pointer: pressed at (500, 300) with the balloon at (400,
    // 250), the offset is (100, 50), and a move to (510, 300) puts the balloon at (410, 250).
    m_dragOffset = event->globalPosition().toPoint() - pos();
}

void fPop::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging && event->buttons().testFlag(Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - m_dragOffset);
        return;
    }
    if (!event->buttons())
        imgX->setPixmap(imgClose[0]);
    QWidget::mouseMoveEvent(event);
}

void fPop::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

void fPop::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, such as minimising, and does not mean the
    // balloon is done; only a hide from the program ends the modal wait.
    if (m_modalLoop && !event->spontaneous())
        m_modalLoop->quit();
}

bool fPop::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == imgX) {
        // The cast is made for any event type, so mouse may be read only after type has shown a
        // mouse event.
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            imgX->setPixmap(imgClose[2]);
            // Returning true keeps the press from reaching the balloon, which would start a drag.
            return true;
        }
        if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
            // The label keeps the mouse while the button is down, so a release elsewhere also
            // arrives here and calls the closing off.
            if (imgX->rect().contains(mouse->position().toPoint())) {
                closeBalloon();
            } else {
                imgX->setPixmap(imgClose[0]);
            }
            return true;
        }
        if (type == QEvent::MouseMove) {
            imgX->setPixmap(mouse->buttons().testFlag(Qt::LeftButton) ? imgClose[2] : imgClose[1]);
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    if ((watched == lblTitle || watched == lblMsg) && type == QEvent::MouseMove) {
        if (!static_cast<QMouseEvent*>(event)->buttons())
            imgX->setPixmap(imgClose[0]);
    }
    return QWidget::eventFilter(watched, event);
}

void fPop::answer(const char* member, const QString& text)
{
    QObject* host = objHost;
    if (!host)
        return;
    // A host without the member gets no answer; one that fails in it is not our concern.
    const QByteArray signature = QByteArray(member) + "(QString)";
    // Looks for the exact signature, such as "MsgBack(QString)". The member must be known to Qt's
    // meta-object system, as a slot or invokable method is; a const QString& parameter matches
    // too.
    if (host->metaObject()->indexOfMethod(signature.constData()) < 0)
        return;
    try {
        // A direct call runs the host's member to its end before the balloon closes, and the
        // member may itself delete the balloon. Callers therefore check a guarded pointer
        // afterwards.
        QMetaObject::invokeMethod(host, member, Qt::DirectConnection, Q_ARG(QString, text));
    } catch (...) {
        // The host's failure is the host's own: the balloon closes all the same.
    }
}

void fPop::closeBalloon()
{
    Timer1->stop();
    hide();
    // Deletion waits for the event loop because this runs inside a button's signal or the glyph's
    // event filter, whose objects are children of the balloon and still in use.
    deleteLater();
}

void fPop::onOk()
{
    QPointer<fPop> self(this);
    if (stStyle == QLatin1String("Balloon")) {
        answer("MsgBack", cmdOK->text());
    } else if (stStyle == QLatin1String("Input")) {
        // An empty box that is in use keeps the balloon open and sends nothing. isHidden() tells
        // whether the second box itself was hidden, whatever the state of its parent.
        if (txtInput->text().isEmpty() || (!txtInput2->isHidden() && txtInput2->text().isEmpty()))
            return;
        // The comma is sent with one box too: "12" typed there arrives as "12,".
        answer("InputBack", txtInput->text() + QLatin1Char(',') + txtInput2->text());
    }
    if (self)
        closeBalloon();
}

void fPop::onYes()
{
    QPointer<fPop> self(this);
    // No style check is needed, as Prepare shows cmdYes only for "Balloon".
    answer("MsgBack", cmdYes->text());
    if (self)
        closeBalloon();
}

void fPop::onNo()
{
    QPointer<fPop> self(this);
    if (stStyle == QLatin1String("Balloon"))
        answer("MsgBack", cmdNo->text());
    else if (stStyle == QLatin1String("Input"))
        answer("InputBack", cmdNo->text());
    if (self)
        closeBalloon();
}

} // namespace qz::alerts
