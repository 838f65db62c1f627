#include "alerts/fPopTip.h"

#include "alerts/AlertRecord.h"
#include "alerts/AlertState.h"
#include "alerts/BasPop.h"
#include "alerts/PictureBox.h"
#include "alerts/cMsg.h"
#include "platform/ui/boxowner.h"
#include "platform/ui/twips.h"

#include <QApplication>
#include <QEventLoop>
#include <QHideEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <stdexcept>

namespace qz::alerts {

bool fPopTip::s_instantSlides = false;

namespace {

constexpr int kClosedHeight = 120; // a sliding-away toast is gone below this height
constexpr int kStartHeight = 90;   // a new toast starts this high and grows upwards
constexpr int kStepUp = 10;        // twips a toast grows by at each step of its slide in
constexpr int kStepAway = 5;       // and shrinks by at each step of its slide away
// Long enough for the window manager to handle the toast's window and its caller's going.
constexpr int KeyboardBackDelayMs = 200;

QPixmap closeGlyph(const QSize& size, const QColor& color)
{
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
    const QRectF r = QRectF(pm.rect()).adjusted(2.5, 2.0, -2.5, -2.0);
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
    return pm;
}

} // namespace

fPopTip::fPopTip()
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool)
{
    ui::MarkAsPassingWindow(this);
    SetTopMost(this);
    // The program ends only when its last toast has gone, so the alert of the exit backup
    // stays readable after the main window closed.
    setAttribute(Qt::WA_QuitOnClose, true);

    tmrAlert = new QTimer(this);
    tmrAlert->setSingleShot(true);
    tmrAlert->setInterval(5000);
    connect(tmrAlert, &QTimer::timeout, this, &fPopTip::onTimer);

    // One step each time the event loop has run what it had: other alerts, timers and the
    // clerk's keys and clicks are served between steps, and nobody's call is re-entered.
    m_slideTimer = new QTimer(this);
    m_slideTimer->setInterval(0);
    connect(m_slideTimer, &QTimer::timeout, this, &fPopTip::slideStep);

    picBackground = new PictureBox(this);
    picBackground->setMouseTracking(true);
    picBackground->installEventFilter(this);

    lblAlert = new QLabel(picBackground);
    lblAlert->setWordWrap(true);
    lblAlert->setTextFormat(Qt::PlainText);
    lblAlert->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblAlert->setMouseTracking(true);
    lblAlert->installEventFilter(this);
    // Chinese must show on every machine; the face falls back through fontconfig.
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPointSizeF(9.0);
    lblAlert->setFont(font);

    cmdOk = new QPushButton(QStringLiteral("确定"), picBackground);
    cmdOk->setDefault(true);
    QPalette okPalette = cmdOk->palette();
    okPalette.setColor(QPalette::Button, QColor(0xA5, 0xC2, 0xFA));
    cmdOk->setPalette(okPalette);
    cmdOk->hide();
    connect(cmdOk, &QPushButton::clicked, this, &fPopTip::closeByUser);

    Image1 = new QLabel(picBackground);
    Image1->setCursor(Qt::PointingHandCursor);
    Image1->setMouseTracking(true);
    Image1->installEventFilter(this);
}

fPopTip::~fPopTip()
{
    if (m_modalLoop)
        m_modalLoop->quit();
}

void fPopTip::setInstantSlides(bool instant)
{
    s_instantSlides = instant;
}

bool fPopTip::fireTimerForTesting()
{
    if (!tmrAlert->isActive())
        return false;
    tmrAlert->stop();
    onTimer();
    return true;
}

void fPopTip::Display(const QString& MessageText, int Duration, int Sound, Modal way)
{
    if (MessageText == AlertState::LastAlertText) {
        AlertRecord::append({MessageText, Duration, Sound, AlertRecord::Outcome::Duplicate});
        deleteLater();
        return;
    }
    AlertState::LastAlertText = MessageText;
    m_record = AlertRecord::append({MessageText, Duration, Sound, AlertRecord::Outcome::Shown});

    qint16 slot = qint16(AlertState::AlertSlot + 1);
    if (slot >= 5)
        slot = 1;
    AlertState::AlertSlot = slot;
    m_slot = slot;

    bool modal = false;
    // Not every window system honours the wish to show without activating (nor, with a modal
    // window open, does it give the toast the keyboard: it leaves it with nobody). A notice
    // hands it back; an alert keeps the way it always had.
    const QPointer<QWidget> before = QApplication::activeWindow();
    try {
        readScreen();

        QString text = MessageText;
        if (!text.startsWith(QLatin1String("  ")))
            text.prepend(QLatin1String("    "));
        const qsizetype length = text.size();
        if (length > 90)
            m_picW = qRound(m_picW * 1.8);
        else if (length > 60)
            m_picW = qRound(m_picW * 1.5);
        else if (length > 30)
            m_picW = qRound(m_picW * 1.3);
        m_lblW = m_picW - 2 * m_lblLeft;

        lblAlert->setText(text);
        const QRect lblPx = pixelRect(m_lblLeft, m_lblTop, m_lblW, m_lblH);
        m_lblH = ui::PixelsToTwips(lblAlert->heightForWidth(lblPx.width()), m_tppY);
        if (m_lblTop + m_lblH > m_picH)
            m_picH = m_lblTop + m_lblH + 200;
        // A text that reaches down to the OK button of a toast that waits for it (a printer's
        // long notice) puts the button below itself, on a taller toast, not over its last lines.
        if (Duration == 0 && m_lblTop + m_lblH + 60 > m_cmdTop) {
            m_cmdTop = m_lblTop + m_lblH + 60;
            m_picH = std::max(m_picH, m_cmdTop + m_cmdH + 150);
        }

        if (Duration < 0 || Duration > 65535)
            throw std::invalid_argument("属性值无效");
        m_duration = Duration;
        tmrAlert->setInterval(Duration);

        m_winH = kStartHeight;
        m_winW = m_picW + m_frameWidth;
        m_left = ui::PixelsToTwips(m_fullWidth, m_tppX) - m_winW - 200;
        m_top = ui::PixelsToTwips(m_fullHeight, m_tppY) - (m_picH + m_frameHeight) * (m_slot - 1) + 200;
        m_imgLeft = m_lblW;
        keepOffBoxButtons();
        applyGeometry();

        PlayResSound(Sound);

        modal = way == Modal::WaitForOk
                || (way == Modal::IfModalOpen && QApplication::activeModalWidget() != nullptr);
        if (!modal) {
            // A toast with a timer should not take the keyboard from the window the user
            // types in; one that waits for OK may.
            setAttribute(Qt::WA_ShowWithoutActivating, Duration != 0);
            show();
        }
    } catch (const std::exception&) {
        AlertRecord::setOutcome(m_record, AlertRecord::Outcome::Failed);
        hide();
        deleteLater();
        return;
    }

    if (modal) {
        ModalShow();
        return;
    }
    paintBackground();
    if (Duration == 0)
        cmdOk->show();
    SlideUp();
    if (way == Modal::Never && Duration != 0)
        giveKeyboardBackLater(before, nullptr);
}

void fPopTip::ModalShow()
{
    QPointer<fPopTip> self(this);
    // The window the clerk worked in gets the keyboard back when the toast goes: the window
    // manager would otherwise leave it with the toast's window, which no longer exists.
    const QPointer<QWidget> before = QApplication::activeWindow();
    paintBackground();
    // Still hidden: it stands slid in at once, and its timer runs.
    SlideUp();

    m_cmdTop = m_winH - m_cmdH - 100;
    m_cmdLeft = (m_winW - m_cmdW) / 2;
    applyGeometry();
    cmdOk->show();

    if (QWidget* owner = cMsg::mainWindow())
        setParent(owner, windowFlags());
    setWindowModality(Qt::ApplicationModal);
    applyGeometry();

    QEventLoop loop;
    m_modalLoop = &loop;
    show();
    cmdOk->setFocus();
    if (isVisible())
        loop.exec(QEventLoop::DialogExec);
    // The timer may have slid the toast away and released it while the loop ran.
    if (self)
        m_modalLoop = nullptr;
    // Later, once the caller has gone on (the options dialog closes right after its toast) and
    // the window manager has dealt with the windows that went: the window that asked, or else
    // the main window.
    giveKeyboardBackLater(before, cMsg::mainWindow());
}

void fPopTip::giveKeyboardBackLater(const QPointer<QWidget>& before, const QPointer<QWidget>& otherwise)
{
    const QPointer<fPopTip> self(this);
    QTimer::singleShot(KeyboardBackDelayMs, qApp, [self, before, otherwise] {
        // A window the keyboard found by then keeps it; the toast's own window is no such one.
        const QWidget* active = QApplication::activeWindow();
        if (active && active->isVisible() && active != self.data())
            return;
        QWidget* target = before && before->isVisible() ? before.data() : otherwise.data();
        if (target && target->isVisible())
            target->activateWindow();
    });
}

void fPopTip::SlideUp()
{
    startSlide(Slide::Up);
}

void fPopTip::SlideAway()
{
    startSlide(Slide::Away);
}

void fPopTip::startSlide(Slide slide)
{
    m_slide = slide;
    // A hidden toast (the modal fallback's before it shows, one the clerk closed) shows nothing
    // sliding: it is done at once, as every slide is in tests.
    if (s_instantSlides || !isVisible())
        slideStep();
    else
        m_slideTimer->start();
}

void fPopTip::slideStep()
{
    const bool whole = s_instantSlides || !isVisible();
    if (m_slide == Slide::Up) {
        const int full = m_picH + m_frameHeight;
        if (m_winH < full) {
            const int step = whole ? full - m_winH : std::min(kStepUp, full - m_winH);
            m_winH += step;
            m_top -= step; // the bottom edge stays put
            applyGeometry();
        }
        if (m_winH >= full)
            slidUp();
    } else if (m_slide == Slide::Away) {
        if (m_winH > kClosedHeight) {
            const int step = whole ? m_winH - kClosedHeight : kStepAway;
            m_winH -= step;
            m_top += step;
            applyGeometry();
        }
        if (m_winH <= kClosedHeight)
            slidAway();
    } else {
        m_slideTimer->stop();
    }
}

void fPopTip::slidUp()
{
    m_slide = Slide::None;
    m_slideTimer->stop();
    // A toast that waits for OK has no timer: it stays until the user closes it.
    if (cmdOk->isHidden() && m_duration > 0)
        tmrAlert->start();
}

void fPopTip::onTimer()
{
    tmrAlert->stop();
    SlideAway();
}

void fPopTip::slidAway()
{
    m_slide = Slide::None;
    m_slideTimer->stop();
    if (AlertState::AlertSlot == m_slot)
        AlertState::AlertSlot = 0;
    AlertState::LastAlertText.clear();
    unload();
}

void fPopTip::closeByUser()
{
    if (AlertState::AlertSlot == m_slot)
        AlertState::AlertSlot = 0;
    hide();
    // A running (or yet to start) timer still slides the hidden toast away and releases
    // it. A toast without a timer would otherwise stay loaded for good and keep blocking
    // its text, so it is released now as the timer would have done.
    if (m_duration == 0 && !tmrAlert->isActive()) {
        AlertState::LastAlertText.clear();
        unload();
    }
}

void fPopTip::unload()
{
    m_slide = Slide::None;
    m_slideTimer->stop();
    // Closed rather than hidden, so that a program waiting for its last window ends here.
    close();
    deleteLater();
}

void fPopTip::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_modalLoop && !event->spontaneous())
        m_modalLoop->quit();
}

void fPopTip::paintBackground()
{
    m_pop.setAngle(-100.0f);
    m_pop.setColor1(61 + 149 * 256 + 255 * 65536);
    m_pop.setColor2(255 + 255 * 256 + 255 * 65536);
    QImage& image = picBackground->image();
    image = QImage(picBackground->size(), QImage::Format_RGB32);
    image.fill(picBackground->palette().color(QPalette::Window));
    m_pop.Draw(&image);
    picBackground->update();
}

void fPopTip::readScreen()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        throw std::runtime_error("no screen");
    m_tppX = ui::TwipsPerPixel(screen, Qt::Horizontal);
    m_tppY = ui::TwipsPerPixel(screen, Qt::Vertical);
    // The toast is placed against the client area of a maximised window: the available
    // area less a title bar. Its bottom edge then sits just above the panel.
    const QRect avail = screen->availableGeometry();
    m_origin = avail.topLeft();
    m_fullWidth = avail.width();
    m_fullHeight = avail.height() - style()->pixelMetric(QStyle::PM_TitleBarHeight);
    // Frameless: outer and inner size are the same, but keep the rule for any frame.
    m_frameWidth = ui::PixelsToTwips(frameGeometry().width() - geometry().width(), m_tppX);
    m_frameHeight = ui::PixelsToTwips(frameGeometry().height() - geometry().height(), m_tppY);
}

void fPopTip::keepOffBoxButtons()
{
    // A box asking something (modal) is up: the toast, on top of every window, must not lie over
    // it once it has slid up, or the clerk cannot read or answer it; where the screen has no
    // room beside the box, it leaves its buttons free.
    QWidget* box = QApplication::activeModalWidget();
    if (!box || box == this)
        return;
    QRect buttons;
    for (const QRect& area : ui::ButtonAreas(box))
        buttons |= area;
    if (buttons.isEmpty())
        return;
    const int full = m_picH + m_frameHeight;
    const QRect slidUp = pixelRect(m_left, m_top - (full - m_winH), m_winW, full).translated(m_origin);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    QPoint move = ui::MoveClearOf(slidUp, slidUp, box->frameGeometry(), room);
    if (move.isNull())
        move = ui::MoveClearOf(slidUp, slidUp, buttons, room);
    m_left += ui::PixelsToTwips(move.x(), m_tppX);
    m_top += ui::PixelsToTwips(move.y(), m_tppY);
}

QRect fPopTip::pixelRect(int left, int top, int width, int height) const
{
    return ui::TwipsEdgesRect(QRect(left, top, width, height), m_tppX, m_tppY);
}

void fPopTip::applyGeometry()
{
    const QRect window = pixelRect(m_left, m_top, m_winW, m_winH);
    setGeometry(window.translated(m_origin));
    // Until it has slid in, a box shown now keeps clear of where it will stand.
    const int full = m_picH + m_frameHeight;
    const bool growing = m_slide != Slide::Away && m_winH < full;
    ui::SetStillToGrow(this, growing ? window.top() - pixelRect(m_left, m_top - (full - m_winH), m_winW, full).top() : 0);
    picBackground->setGeometry(pixelRect(0, 0, m_picW, m_picH));
    lblAlert->setGeometry(pixelRect(m_lblLeft, m_lblTop, m_lblW, m_lblH));
    cmdOk->setGeometry(pixelRect(m_cmdLeft, m_cmdTop, m_cmdW, m_cmdH));
    const QRect img = pixelRect(m_imgLeft, m_imgTop, m_imgW, m_imgH);
    if (Image3.size() != img.size()) {
        Image3 = closeGlyph(img.size(), QColor(90, 90, 90));
        Image2 = closeGlyph(img.size(), QColor(200, 0, 0));
        Image1->setPixmap(Image3);
    }
    Image1->setGeometry(img);
}

void fPopTip::setLabelHover(bool hover)
{
    QFont font = lblAlert->font();
    if (font.underline() == hover)
        return;
    font.setUnderline(hover);
    lblAlert->setFont(font);
    QPalette pal = lblAlert->palette();
    pal.setColor(QPalette::WindowText, hover ? QColor(0, 0, 255) : QColor(0, 0, 0));
    lblAlert->setPalette(pal);
}

bool fPopTip::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseMove) {
        if (watched == lblAlert) {
            setLabelHover(true);
        } else if (watched == picBackground) {
            setLabelHover(false);
            Image1->setPixmap(Image3);
        } else if (watched == Image1) {
            Image1->setPixmap(Image2);
        }
        return watched == lblAlert || watched == Image1;
    }
    if (type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick) {
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* mouse = static_cast<QMouseEvent*>(event);
        if ((watched == lblAlert || watched == picBackground || watched == Image1)
            && mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->position().toPoint())) {
            closeByUser();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qz::alerts
