// One alert toast: a small frameless window at the bottom right of the screen that slides
// up, shows a message over a gradient, waits its duration and slides away. Made by
// cMsg::DisplayAlert; it deletes itself once it has slid away. Both slides run on a timer of
// their own, so whoever tells a toast is never re-entered by it.
#pragma once

#include "alerts/cPop.h"

#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class QEventLoop;
class QLabel;
class QPushButton;
class QTimer;

namespace qz::alerts {

class PictureBox;

class fPopTip : public QWidget {
    Q_OBJECT

public:
    fPopTip();
    ~fPopTip() override;

    // Prepares, sounds and shows the toast and starts its slide in; returns once it is shown,
    // before the slide has run (with instant slides, slid in whole). While a modal window is
    // open it runs ModalShow instead and returns only once the toast is closed. Errors of its
    // own steps end it silently; errors of ModalShow are thrown.
    // Modal::WaitForOk takes the modal way whether or not a modal window is open;
    // Modal::Never never does (a notice the clerk need not answer, such as where a print went,
    // must not hold the keyboard of the modal window that caused it).
    enum class Modal { IfModalOpen, WaitForOk, Never };
    void Display(const QString& MessageText, int Duration, int Sound, Modal way = Modal::IfModalOpen);

    // The fallback while a modal window is open: the toast, with its OK button, is shown
    // modally over the main window and blocks until it is hidden or gone.
    void ModalShow();

    // Takes the toast away as its close glyph does: for a notice whose news is over.
    void dismiss() { closeByUser(); }

    // The window that asked for the alert; kept, not used.
    QPointer<QObject> objHost;

    QTimer* tmrAlert = nullptr;
    PictureBox* picBackground = nullptr;
    QLabel* lblAlert = nullptr;
    QPushButton* cmdOk = nullptr;
    QLabel* Image1 = nullptr; // the close glyph
    QPixmap Image2;           // its hover picture
    QPixmap Image3;           // its normal picture

    // Where the toast stands, in twips (15 per pixel at 96 dpi).
    int slot() const { return m_slot; }
    int pictureWidthTwips() const { return m_picW; }
    int pictureHeightTwips() const { return m_picH; }
    int labelTopTwips() const { return m_lblTop; }
    int labelWidthTwips() const { return m_lblW; }
    int labelHeightTwips() const { return m_lblH; }
    int windowHeightTwips() const { return m_winH; }
    int topTwips() const { return m_top; }

    // For tests, which never wait on real time: with instant slides each slide is done whole
    // where it starts, no loop turned; fireTimerForTesting runs the close timer now when it is
    // running (the slide away then starts, or with instant slides is done).
    static void setInstantSlides(bool instant);
    bool fireTimerForTesting();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    enum class Slide { None, Up, Away };
    void SlideUp();
    void SlideAway();
    void startSlide(Slide slide);
    void slideStep();
    void slidUp();
    void slidAway();
    void onTimer();
    void closeByUser();
    void unload();
    void paintBackground();
    void readScreen();
    // Places the toast, as it will stand once slid up, off the buttons of a box that is up.
    void keepOffBoxButtons();
    void applyGeometry();
    // Gives the keyboard back to `before` once the window manager has dealt with the toast,
    // unless another window has it then; `otherwise` takes it where `before` is gone.
    void giveKeyboardBackLater(const QPointer<QWidget>& before, const QPointer<QWidget>& otherwise);
    QRect pixelRect(int left, int top, int width, int height) const;
    void setLabelHover(bool hover);

    static bool s_instantSlides;

    QTimer* m_slideTimer = nullptr;
    Slide m_slide = Slide::None;

    cPop m_pop;
    QPointer<QEventLoop> m_modalLoop;
    qsizetype m_record = -1;
    int m_duration = 0;
    int m_slot = 0;

    // Screen: origin and size of the full-screen client area in pixels, twips per pixel.
    QPoint m_origin;
    int m_fullWidth = 0;
    int m_fullHeight = 0;
    double m_tppX = 15.0;
    double m_tppY = 15.0;
    int m_frameWidth = 0;
    int m_frameHeight = 0;

    // Layout in twips.
    int m_winW = 2550;
    int m_winH = 2025;
    int m_left = 0;
    int m_top = 0;
    int m_picW = 2355;
    int m_picH = 1875;
    int m_lblLeft = 150;
    int m_lblTop = 300;
    int m_lblW = 1995;
    int m_lblH = 375;
    int m_imgLeft = 1980;
    int m_imgTop = 60;
    int m_imgW = 195;
    int m_imgH = 180;
    int m_cmdLeft = 720;
    int m_cmdTop = 960;
    int m_cmdW = 795;
    int m_cmdH = 315;
};

} // namespace qz::alerts
