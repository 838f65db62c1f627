#include "shell/top/fAbout.h"

#include "alerts/cMsg.h"
#include "platform/devices/SoundPlayer.h"
#include "platform/ui/twips.h"
#include "shell/top/programversion.h"
#include "shell/top/uifonts.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace qz::shell {

namespace {

// An invalid colour, as QColor() gives, keeps the inherited text colour. The background stays
// see-through because the titles overlap and the lower copies must show around the top one.
QLabel* titleLabel(QWidget* parent, const QColor& color)
{
    auto* label = new QLabel(QStringLiteral("瑞远医药进销存及GSP达标软件"), parent);
    label->setFont(ChineseFont(14.25, true));
    label->setAttribute(Qt::WA_TranslucentBackground);
    if (color.isValid()) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, color);
        label->setPalette(p);
    }
    return label;
}

// The program's picture: a green cross on a white tile, drawn here rather than shipped.
QPixmap programPicture(int side)
{
    QPixmap pix(side, side);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 128, 0), 2));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(1, 1, side - 2, side - 2), side / 8.0, side / 8.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 160, 60));
    // With a side of 48 the centre is 24, so each bar runs from 6.72 to 41.28 and is 10.56 thick.
    const double arm = side * 0.36, thick = side * 0.22, c = side / 2.0;
    p.drawRect(QRectF(c - thick / 2, c - arm, thick, 2 * arm));
    p.drawRect(QRectF(c - arm, c - thick / 2, 2 * arm, thick));
    return pix;
}

} // namespace

fAbout::fAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("关于瑞远医药进销存及GSP达标软件"));
    setModal(true);
    const double tpp = ui::TwipsPerPixel(this);
    setFixedSize(ui::TwipsSize(6840, 4620 - 300, tpp));

    Image1 = new QLabel(this);
    Image1->setGeometry(ui::TwipsRect(255, 330, 720, 720, tpp));
    Image1->setPixmap(programPicture(Image1->width()));

    // Later siblings stack above earlier ones: green Label3 lies over blue Label2, and both over
    // Label1. The small offsets between them give the lettering its shadow, so the creation order
    // matters.
    Label1 = titleLabel(this, QColor());
    Label2 = titleLabel(this, QColor(0, 0, 255));
    Label3 = titleLabel(this, QColor(0, 192, 0));
    Label1->setGeometry(ui::TwipsRect(1215, 330, 6000, 390, tpp));
    Label2->setGeometry(ui::TwipsRect(1245, 315, 6000, 390, tpp));
    Label3->setGeometry(ui::TwipsRect(1260, 315, 6000, 390, tpp));

    lblver = new QLabel(this);
    lblver->setGeometry(ui::TwipsRect(1275, 900, 4000, 300, tpp));

    lbl = new QLabel(QStringLiteral("警告：本软件受著作权法和国际条约保护。未经授权，擅自复制、传播或出售本软件的全部或部分，"
                                    "将承担相应的民事和刑事责任。"),
                     this);
    lbl->setWordWrap(true);
    QPalette p = lbl->palette();
    p.setColor(QPalette::WindowText, QColor(0x40, 0x40, 0x40));
    lbl->setPalette(p);
    lbl->setGeometry(ui::TwipsRect(360, 3180, 5550, 630, tpp));
    lbl->installEventFilter(this);

    if (const QScreen* s = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());

    // Load: the sound, then the version line.
    PlaySound();
    lblver->setText(QStringLiteral("版本:") + ProgramVersionText());
}

// There is no system start-up sound to play on Linux; the program's own notice sound
// stands in for it.
void fAbout::PlaySound()
{
    // PlaySound runs inside the constructor, so an exception let out here would keep the dialog
    // from being created.
    try {
        devices::PlayResSound(alerts::AlertSoundNotice);
    } catch (...) {
        // A missing sound or sound device gives silence, never a message.
    }
}

void fAbout::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    close();
}

bool fAbout::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true ends the press here, so it does not travel on to the dialog's mousePressEvent
    // and close it twice.
    if (watched == lbl && event->type() == QEvent::MouseButtonPress) {
        close();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace qz::shell
