#include "widgets/screenbounds.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace qz::widgets {

namespace {

// Marks a window being bounded, so that the resizes it makes do not bound it again.
const char* const Bounding = "qzBounding";
// Marks a window shown whose frame the window manager has not drawn yet: it is bounded again,
// frame and all, once it has (and then left where the clerk puts it).
const char* const FramePending = "qzFramePending";

// A window with a title bar; a frameless one (a toast sliding in from the screen's edge) places
// itself.
bool isBoundedWindow(const QWidget* w)
{
    if (!w->isWindow() || w->windowFlags().testFlag(Qt::FramelessWindowHint))
        return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool;
}

// The width a push button needs for its caption (and icon), as the style pads it, without the
// least width some styles give every button whatever its caption.
int captionWidth(const QPushButton* b)
{
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    const QFontMetrics fm = b->fontMetrics();
    int w = fm.size(Qt::TextShowMnemonic, b->text()).width();
    if (!b->icon().isNull())
        w += b->iconSize().width() + 4;
    const QStyle* style = b->style();
    // The margins and frame a button draws around its caption, and a little air beside them.
    return w + style->pixelMetric(QStyle::PM_ButtonMargin, &opt, b) + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, b) + 8;
}

// Lets the captioned buttons of window keep no more width than their captions need.
void letButtonsGiveWay(QWidget* window)
{
    for (QPushButton* b : window->findChildren<QPushButton*>()) {
        if (b->text().isEmpty())
            continue;
        const int need = captionWidth(b);
        if (need < b->minimumSizeHint().width() && b->minimumWidth() < need)
            b->setMinimumWidth(need);
    }
    if (QLayout* l = window->layout()) {
        l->invalidate();
        l->activate();
    }
}

int leastWidth(const QWidget* w)
{
    const QLayout* l = w->layout();
    return std::max(w->minimumWidth(), l ? l->totalMinimumSize().width() : w->minimumSizeHint().width());
}

void boundTopLevel(QWidget* w)
{
    const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The frame the window manager draws around it, once known.
    const QSize frame = w->frameGeometry().size() - w->size();
    const QSize room = area.size() - frame;
    if (leastWidth(w) > room.width())
        letButtonsGiveWay(w);
    if (w->isMaximized() || w->isFullScreen())
        return;
    const QSize size(std::min(w->width(), room.width()), std::min(w->height(), room.height()));
    if (size != w->size())
        w->resize(size.expandedTo(w->minimumSize()));
    const QRect f = w->frameGeometry();
    QPoint at = f.topLeft();
    at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - f.width())));
    at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - f.height())));
    if (at != f.topLeft())
        w->move(at);
}

void boundChild(QWidget* w, QMdiSubWindow* sub)
{
    QMdiArea* mdi = sub->mdiArea();
    if (!mdi)
        return;
    const QRect area = mdi->viewport()->rect();
    const int frame = sub->width() - w->width();
    if (leastWidth(w) > area.width() - frame)
        letButtonsGiveWay(w);
    if (sub->isMaximized())
        return;
    const QSize size(std::min(sub->width(), area.width()), std::min(sub->height(), area.height()));
    if (size != sub->size())
        sub->resize(size.expandedTo(sub->minimumSize()));
    QPoint at = sub->pos();
    at.setX(std::max(0, std::min(at.x(), area.width() - sub->width())));
    at.setY(std::max(0, std::min(at.y(), area.height() - sub->height())));
    if (at != sub->pos())
        sub->move(at);
}

class ScreenBound : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::Show && type != QEvent::Resize && type != QEvent::Move && type != QEvent::WindowActivate)
            || !watched->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(watched);
        // The window manager has framed it when it moves or activates it (or the frame comes
        // with its first move).
        if (w->isWindow() && w->property(FramePending).toBool() && w->frameGeometry() != w->geometry()) {
            w->setProperty(FramePending, false);
            BoundToScreen(w);
            return false;
        }
        if (type == QEvent::Move || type == QEvent::WindowActivate)
            return false;
        if (type == QEvent::Show && isBoundedWindow(w) && w->frameGeometry() == w->geometry())
            w->setProperty(FramePending, true);
        // A window grows after it is shown when what it shows asks for more room (a figure).
        if (type == QEvent::Resize && !isBoundedWindow(w))
            return false;
        if (type == QEvent::Resize && !w->isVisible())
            return false;
        BoundToScreen(w);
        return false;
    }
};

} // namespace

void BoundToScreen(QWidget* window)
{
    if (!window)
        return;
    // A window, or the content of a document window (not one of the document window's own parts).
    auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    if (sub && sub->widget() != window)
        sub = nullptr;
    if ((!sub && !isBoundedWindow(window)) || window->property(Bounding).toBool())
        return;
    window->setProperty(Bounding, true);
    if (sub)
        boundChild(window, sub);
    else
        boundTopLevel(window);
    window->setProperty(Bounding, false);
}

void KeepWindowsOnScreen(QCoreApplication& app)
{
    app.installEventFilter(new ScreenBound(&app));
}

} // namespace qz::widgets
