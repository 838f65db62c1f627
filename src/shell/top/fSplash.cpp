#include "shell/top/fSplash.h"

#include "data/errorreport.h"
#include "data/shareddata.h"
#include "platform/os/programfolder.h"
#include "platform/ui/twips.h"
#include "shell/core/settingkeys.h"
#include "shell/top/fMain.h"
#include "shell/top/programversion.h"
#include "shell/top/uifonts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

namespace qz::shell {

fSplash::MainLoader fSplash::s_loader;
QPointer<fSplash> fSplash::s_current;

namespace {

// Colours as the window was designed (&HBBGGRR values turned into RGB).
const QColor kBlue(0, 0, 255);
const QColor kGreen(0, 192, 0);
const QColor kDarkGreen(0, 128, 0);

QLabel* makeLabel(QWidget* parent, const QString& text, const QFont& font, const QColor& color)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (color.isValid()) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, color);
        label->setPalette(p);
    }
    return label;
}

} // namespace

fSplash::fSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAutoFillBackground(false);
    Timer1 = new QTimer(this);
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &fSplash::Timer1_Timer);

    // The brand word 瑞远, its two characters one above the other, three copies a few twips
    // apart for a shadowed title.
    const QString brand = QStringLiteral("瑞\n\n远");
    const QFont brandFont = ChineseFont(18, true);
    Label3 = makeLabel(this, brand, brandFont, QColor());
    Label8 = makeLabel(this, brand, brandFont, kBlue);
    Label2 = makeLabel(this, brand, brandFont, kGreen);

    const QString product = QStringLiteral("医药进销存及GSP达标软件");
    const QFont productFont = ChineseFont(14.25, true);
    Label6 = makeLabel(this, product, productFont, QColor());
    Label5 = makeLabel(this, product, productFont, Qt::black);
    Label4 = makeLabel(this, product, productFont, kGreen);

    lblVer = makeLabel(this, QString(), ChineseFont(10.5, true), kDarkGreen);

    s_current = this;
}

fSplash::~fSplash() = default;

void fSplash::setMainLoader(MainLoader loader)
{
    s_loader = std::move(loader);
}

fSplash* fSplash::current()
{
    return s_current.data();
}

QSize fSplash::sizeForTwipsPerPixel(int twipsPerPixel)
{
    if (twipsPerPixel == 12)
        return QSize(4680, 3768);
    return QSize(6315, 4110);
}

bool fSplash::Form_Load()
{
    // Each step stands on its own: an error is shown with the question whether to go on;
    // "go on" runs the next step, anything else closes the splash and ends the program.
    const std::function<void()> steps[] = {
        [] { data::session().SettingsAppName = MakeSettingsAppName(os::ProgramFolder()); },
        [this] { lblVer->setText(QStringLiteral("2007.03 Ver:") + ProgramVersionText()); },
        // The program title, the default caption of message boxes and alerts, is kept as the
        // application's name: a display name, once set, Qt appends to every window's caption.
        // Qt keeps no empty name: an empty title leaves the program's own file name.
        [] { QCoreApplication::setApplicationName(ReadSetting(keys::Title)); },
        [this] {
            m_tpp = ui::TwipsPerPixel(this);
            const QSize twips = sizeForTwipsPerPixel(qRound(m_tpp));
            setFixedSize(ui::TwipsSize(twips.width(), twips.height(), m_tpp));
            placeControls();
        },
        [this] { Timer1->start(); },
        // Topmost and frameless come with the window's flags; centred on its screen.
        [this] {
            if (const QScreen* s = screen())
                move(s->availableGeometry().center() - rect().center());
        },
        [this] { show(); },
    };
    for (const auto& step : steps) {
        try {
            step();
        } catch (...) {
            if (data::ShowError(1) != 1) {
                close();
                return false;
            }
        }
    }
    return true;
}

void fSplash::placeControls()
{
    const double t = m_tpp;
    Label3->setGeometry(ui::TwipsRect(360, 1950, 705, 1395, t));
    Label8->setGeometry(ui::TwipsRect(390, 1935, 705, 1395, t));
    Label2->setGeometry(ui::TwipsRect(405, 1935, 705, 1395, t));
    Label6->setGeometry(ui::TwipsRect(1170, 2430, 6000, 390, t));
    Label5->setGeometry(ui::TwipsRect(1206, 2415, 6000, 390, t));
    Label4->setGeometry(ui::TwipsRect(1213, 2415, 6000, 390, t));
    lblVer->setGeometry(ui::TwipsRect(1770, 3105, 3315, 285, t));
}

void fSplash::Timer1_Timer()
{
    // Errors of a tick are ignored: the splash must never stop the start.
    try {
        if (s_loader)
            s_loader();
        else
            fMain::Load();
    } catch (...) {
        // The splash must never stop the start: the tenth tick closes it all the same.
    }
    ++m_ticks;
    if (m_ticks == 10)
        close();
}

// The background picture: white, a green band along the top with a fading edge, and a thin
// cross in the corner, drawn here so the program ships no picture file.
void fSplash::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const int band = height() / 3;
    QLinearGradient g(0, 0, 0, band);
    g.setColorAt(0, QColor(0, 150, 80));
    g.setColorAt(1, Qt::white);
    p.fillRect(0, 0, width(), band, g);
    p.setRenderHint(QPainter::Antialiasing);
    const int arm = ui::TwipsToPixels(180, m_tpp), c = ui::TwipsToPixels(600, m_tpp);
    const QPoint centre(width() - c, c);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRect(centre.x() - arm / 3, centre.y() - arm, 2 * arm / 3, 2 * arm));
    p.drawRect(QRect(centre.x() - arm, centre.y() - arm / 3, 2 * arm, 2 * arm / 3));
    // Line1: the green rule under the product name.
    p.setPen(QPen(kGreen, 2));
    p.drawLine(QPoint(ui::TwipsToPixels(1050, m_tpp), ui::TwipsToPixels(2715, m_tpp)),
               QPoint(ui::TwipsToPixels(4800, m_tpp), ui::TwipsToPixels(2715, m_tpp)));
    p.setPen(QPen(QColor(0, 120, 60), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void fSplash::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (bUnload)
        close();
}

void fSplash::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    if (bUnload)
        close();
}

void fSplash::closeEvent(QCloseEvent* event)
{
    // An unloaded window's timer is gone with it.
    Timer1->stop();
    QWidget::closeEvent(event);
}

} // namespace qz::shell
