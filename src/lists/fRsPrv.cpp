#include "lists/fRsPrv.h"

#include "widgets/accesskeys.h"

#include "alerts/cMsg.h"
#include "lists/fRsDesen.h"
#include "lists/recordpages.h"
#include "platform/print/sharedprinter.h"
#include "platform/ui/twips.h"

#include <QCloseEvent>
#include <QFontInfo>
#include <QKeyEvent>
#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>

#include <cmath>

namespace qz::lists {

namespace {
// Each step of the zoom runs on its own: a step that fails leaves the next one to run.
template <typename F>
void step(F&& f)
{
    try {
        f();
    } catch (const std::exception&) {
        // A failed layout step keeps the previous layout; the page still shows.
    }
}
} // namespace

fRsPrv* fRsPrv::PrintAll(std::shared_ptr<RecordPages> rFill, const QString& title, QWidget* viewer,
                         QWidget* mainWindow)
{
    if (!rFill || rFill->count() <= 0) {
        alerts::DisplayAlert(viewer, QStringLiteral("没有打印内容!"), 2000, alerts::AlertSoundWarning);
        return nullptr;
    }
    auto* prv = new fRsPrv(mainWindow);
    prv->m_designer->Res = std::move(rFill);
    prv->m_designer->sTitle = title;
    prv->showMaximized();
    if (!prv->Form_Load())
        return nullptr;
    return prv;
}

fRsPrv::fRsPrv(QWidget* owner)
    // Kept above the main window by the window manager, as a dialog-type window is.
    : QWidget(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                         | Qt::WindowCloseButtonHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("记录打印"));
    V = new RsPagePicture(this);
    V->setCursor(Qt::PointingHandCursor);
    vScr = new QScrollBar(Qt::Vertical, this);
    hScr = new QScrollBar(Qt::Horizontal, this);
    for (QScrollBar* s : {vScr, hScr}) {
        s->setSingleStep(100);
        s->setPageStep(200);
        s->hide();
    }
    // The preview is one place for the keyboard: its keys are the ones it hands to the designer.
    setFocusPolicy(Qt::StrongFocus);
    for (QScrollBar* s : {vScr, hScr})
        s->setFocusPolicy(Qt::NoFocus);
    connect(vScr, &QScrollBar::valueChanged, this, [this](int v) { V->move(V->x(), -v); });
    connect(hScr, &QScrollBar::valueChanged, this, [this](int v) { V->move(-v, V->y()); });
    m_designer = new fRsDesen(this);
    V->needsDrawing = [this] {
        if (m_designer)
            m_designer->Draw();
    };
    connect(V, &RsPagePicture::clicked, this, [this] { DoSetZoom(0); });
}

fRsPrv::~fRsPrv()
{
    if (m_designer)
        m_designer->Unload();
}

bool fRsPrv::Form_Load()
{
    fRsDesen* d = m_designer;
    if (!d->Res || d->Res->count() <= 0) {
        alerts::DisplayAlert(this, QStringLiteral("没有打印内容!"), 3000, alerts::AlertSoundStop);
        close();
        return false;
    }
    d->V = V;
    d->Form_Load();
    d->show();
    d->SetRecord();
    DoSetZoom(2);
    d->bDraw = true;
    d->Lst_Click();
    d->Draw();
    // The clerk opened the preview to page and print: the keys go to the designer's buttons.
    GoToDesigner();
    return true;
}

void fRsPrv::GoToDesigner()
{
    fRsDesen* d = m_designer;
    if (!d || !isVisible())
        return;
    d->show();
    d->raise();
    d->activateWindow();
}

bool fRsPrv::event(QEvent* e)
{
    if (e->type() == QEvent::KeyPress && m_designer) {
        const auto* k = static_cast<QKeyEvent*>(e);
        const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
        if ((k->key() == Qt::Key_Tab && mods == Qt::NoModifier)
            || (k->key() == Qt::Key_Backtab && (mods == Qt::ShiftModifier || mods == Qt::NoModifier))) {
            GoToDesigner();
            return true;
        }
        // The designer's access keys typed in the preview: the clerk is taken there (shown again
        // where its close box hid it, so that its buttons are there to be found) and the button
        // is pressed.
        if (!m_designer->isVisible() && (mods & Qt::AltModifier) && k->key() != Qt::Key_Alt)
            GoToDesigner();
        if (QAbstractButton* b = widgets::AccessKeyButton(m_designer, k)) {
            if (!k->isAutoRepeat()) {
                GoToDesigner();
                b->click();
            }
            return true;
        }
    }
    return QWidget::event(e);
}

void fRsPrv::DoSetZoom(int ZoomSize)
{
    fRsDesen* d = m_designer;
    if (!d)
        return;
    if (ZoomSize != 0)
        m_zoom = ZoomSize;
    if (m_zoom == 2) {
        m_zoom = 3;
        d->Bi = 1;
        V->setCursor(Qt::PointingHandCursor);
    } else if (m_zoom == 3) {
        m_zoom = 4;
        d->Bi = 2.2;
        V->setCursor(Qt::CrossCursor);
    } else {
        m_zoom = 2;
        d->Bi = 1.4;
        V->setCursor(Qt::CrossCursor);
    }
    DoResize();
    d->Draw();
}

void fRsPrv::DoResize()
{
    fRsDesen* d = m_designer;
    step([&] {
        // The size the font really takes corrects the scale, so text and table keep together.
        const double requested = d->contentFontSize() / d->Bi;
        if (requested <= 0)
            return;
        QFont f = font();
        f.setPointSizeF(requested);
        const double r = QFontInfo(f).pointSizeF() / requested;
        d->Bi = d->Bi * (2 * r - 1);
    });
    step([&] {
        const QSizeF points = print::ChosenLayout().fullRectPoints().size();
        const double t = ui::TwipsPerPixel(this);
        V->resize(int(std::lround(points.width() * 20 / d->Bi / t)),
                  int(std::lround(points.height() * 20 / d->Bi / t)));
    });
    Scroll();
}

void fRsPrv::Scroll()
{
    const int innerW = width(), innerH = height();
    const bool tall = V->height() > innerH;
    const bool wide = V->width() > innerW;
    step([&] {
        if (tall) {
            vScr->setGeometry(innerW - vScr->sizeHint().width(), 0, vScr->sizeHint().width(), innerH);
            vScr->setMaximum(V->height() - vScr->height() + (wide ? hScr->sizeHint().height() : 0));
            V->move(V->x(), -vScr->value());
            vScr->show();
        } else {
            V->move(V->x(), 0);
            vScr->hide();
        }
    });
    step([&] {
        const int vw = vScr->sizeHint().width();
        if (wide) {
            const int h = hScr->sizeHint().height();
            hScr->setGeometry(4, innerH - h, innerW - vw, h);
            hScr->setMaximum(V->width() - hScr->width());
            V->move(-hScr->value(), V->y());
            hScr->show();
        } else {
            hScr->hide();
            V->move(tall ? (innerW - V->width() - vw) / 2 : (innerW - V->width()) / 2, V->y());
        }
    });
    vScr->raise();
    hScr->raise();
}

void fRsPrv::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    Scroll();
}

void fRsPrv::closeEvent(QCloseEvent* e)
{
    if (m_designer) {
        m_designer->Unload();
        m_designer->close();
    }
    QWidget::closeEvent(e);
}

} // namespace qz::lists
