// The balloon pop-up: a pale-yellow speech balloon whose tail points at a screen position,
// with a title, a message, an optional icon, up to three buttons or one or two input boxes,
// and an optional close glyph and self-closing time. It hands the pressed button or the typed
// text to its host by calling the host's MsgBack or InputBack by name. Made and shown by
// cMsg::popUpBalloon; it deletes itself when it closes.
#pragma once

#include <QHash>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QWidget>

class QEventLoop;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace qz::alerts {

// What popUpBalloon asks for; the fields in the order and meaning of its parameters.
struct BalloonRequest {
    QString Message;
    QString title;               // empty: the application's title
    int Icon = 0;                // 0, 16 (stop), 48 (exclamation) or 64 (information)
    bool showClose = false;      // "Balloon": the close glyph
    int autoCloseTime = 0;       // "Balloon": seconds until it closes itself; 0 never
    int fontSize = 9;
    QString fontFace;
    bool PutAtCurrentMousePos = true;
    int XinPixels = 0;           // with YinPixels the point of the tail when not at the mouse;
    int YinPixels = 0;           // either 0 means the mouse
    bool Button1 = false;        // "Ok" button (cmdOK) with Caption1
    QString Caption1;
    bool Button2 = false;        // "Yes" and "No" (cmdYes, cmdNo); Caption2 is cmdYes's
    QString Caption2;
    bool Button3 = false;        // all three; Caption3 is cmdNo's
    QString Caption3;
    int intBoxes = 1;            // "Input": one or two boxes
    QString Style;               // "Balloon" or "Input"
};

class fPop : public QWidget {
    Q_OBJECT

public:
    fPop();
    ~fPop() override;

    // Fills in, sizes and places the balloon as asked; shows nothing.
    void Prepare(const BalloonRequest& request);

    // vbMod -1: modal over owner (when it is a window), returning once the balloon is gone;
    // 0: modeless; any other value: left prepared and hidden for the caller to show.
    void ShowBy(int vbMod, QObject* owner);

    // The window that gets the answer, and the style ("Balloon" or "Input").
    QPointer<QObject> objHost;
    QString stStyle;

    QLabel* lblTitle = nullptr;
    QLabel* lblMsg = nullptr;
    QLabel* imgIcon = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdYes = nullptr;
    QPushButton* cmdNo = nullptr;
    QLineEdit* txtInput = nullptr;
    QLineEdit* txtInput2 = nullptr;
    QTimer* Timer1 = nullptr;
    QLabel* imgX = nullptr;       // the close glyph
    QPixmap imgClose[3];          // its normal, hover and pressed pictures

    // Sizes and places in twips, as the balloon is laid out.
    int widthTwips() const { return m_widthTw; }
    int heightTwips() const { return m_heightTw; }
    QPoint posTwips() const { return m_posTw; }
    QRect twips(const QWidget* control) const { return m_tw.value(control); }

    // The outline of a balloon whose client area is width × height pixels: the tail in rows
    // 0 to 18 at the left, the body below with its corners trimmed.
    static QRegion MakeBalloonRegion(int width, int height);

    // Where a balloon of sizeTw (twips) stands when its tail is to point at pointPx on a screen
    // of screenTw: 240 twips left of the point and level with it, pulled inside the screen by
    // 50 twips on the right and 420 at the bottom when it would not fit. Left and top in twips.
    static QPoint PlaceBalloon(QPoint pointPx, QSize sizeTw, QSize screenTw, double tppX, double tppY);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setTwips(QWidget* control, const QRect& tw);
    void setSizeTwips(int width, int height);
    void placeAt(QPoint pointPx);
    int px(int twips, bool vertical = false) const;
    int tw(int pixels, bool vertical = false) const;
    void answer(const char* member, const QString& text);
    void closeBalloon();
    void onOk();
    void onYes();
    void onNo();

    double m_tppX = 15.0;
    double m_tppY = 15.0;
    int m_widthTw = 3600;
    int m_heightTw = 1980;
    QPoint m_posTw;
    QHash<const QWidget*, QRect> m_tw;
    QPixmap m_iconPictures[5]; // imgIconXP: element = icon value / 16
    QPointer<QEventLoop> m_modalLoop;
    QPoint m_dragOffset;
    bool m_dragging = false;
};

} // namespace qz::alerts
