#include "platform/ui/boxowner.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <array>

namespace qz::ui {

namespace {
constexpr char kPassing[] = "qzPassingWindow";
constexpr char kStillToGrow[] = "qzStillToGrow";

bool standsFor(const QWidget* w)
{
    return w && w->isVisible() && !IsPassingWindow(w);
}

// Space left between a box (or its buttons) and a notice moved off it.
constexpr int Gap = 8;

class ClearOnShow : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A box lays out its buttons and takes its size as it shows, after its filters have
        // seen the event, and a window manager may place it after that again: it is looked at
        // once each such change has been made.
        const QEvent::Type type = event->type();
        if ((type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize) && watched->isWidgetType()
            && !m_due) {
            m_due = true;
            QPointer<QWidget> box = static_cast<QWidget*>(watched);
            QTimer::singleShot(0, this, [this, box] {
                m_due = false;
                if (box && box->isVisible())
                    KeepButtonsClear(box);
            });
        }
        return false;
    }

private:
    bool m_due = false;
};
} // namespace

void MarkAsPassingWindow(QWidget* window)
{
    if (window)
        window->setProperty(kPassing, true);
}

bool IsPassingWindow(const QWidget* window)
{
    return window && window->window()->property(kPassing).toBool();
}

void SetStillToGrow(QWidget* window, int pixels)
{
    if (window)
        window->setProperty(kStillToGrow, std::max(0, pixels));
}

QRect StandingFrame(const QWidget* window)
{
    if (!window)
        return {};
    QRect frame = window->frameGeometry();
    frame.setTop(frame.top() - window->property(kStillToGrow).toInt());
    return frame;
}

QWidget* BoxOwner(QWidget* parent)
{
    if (parent && !IsPassingWindow(parent))
        return parent;
    QWidget* active = QApplication::activeWindow();
    if (standsFor(active))
        return active;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (standsFor(w) && !w->isMinimized())
            return w;
    return nullptr;
}

QList<QRect> ButtonAreas(const QWidget* box)
{
    QList<QRect> areas;
    if (!box)
        return areas;
    for (const QAbstractButton* b : box->findChildren<QAbstractButton*>())
        if (b->isVisibleTo(box) && b->window() == box)
            areas << QRect(b->mapToGlobal(QPoint(0, 0)), b->size());
    return areas;
}

QPoint MoveClearOf(const QRect& window, const QRect& clear, const QRect& obstacle, const QRect& screen)
{
    if (!clear.intersects(obstacle))
        return {};
    const std::array<QPoint, 4> moves{
        QPoint(0, obstacle.top() - Gap - clear.bottom() - 1),   // up
        QPoint(obstacle.left() - Gap - clear.right() - 1, 0),   // left
        QPoint(obstacle.right() + Gap + 1 - clear.left(), 0),   // right
        QPoint(0, obstacle.bottom() + Gap + 1 - clear.top()),   // down
    };
    for (const QPoint& move : moves)
        if (screen.contains(window.translated(move)))
            return move;
    return {};
}

void KeepButtonsClear(QWidget* box)
{
    if (!box)
        return;
    QRect buttons;
    for (const QRect& area : ButtonAreas(box))
        buttons |= area;
    if (buttons.isEmpty())
        return;
    const QScreen* screen = box->screen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    // Each notice in turn; one moved off may bring the box onto another, looked at again.
    for (int pass = 0; pass < 3; ++pass) {
        bool moved = false;
        for (const QWidget* w : QApplication::topLevelWidgets()) {
            if (w == box || !w->isVisible() || !IsPassingWindow(w) || !w->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
                continue;
            // Off the whole box where there is room, so that its text reads too; else off its
            // buttons.
            const QRect notice = StandingFrame(w);
            QPoint move = MoveClearOf(box->frameGeometry(), box->frameGeometry(), notice, room);
            if (move.isNull())
                move = MoveClearOf(box->frameGeometry(), buttons, notice, room);
            if (move.isNull())
                continue;
            box->move(box->pos() + move);
            buttons.translate(move);
            moved = true;
        }
        if (!moved)
            break;
    }
}

void KeepButtonsClearOnShow(QWidget* box)
{
    if (box)
        box->installEventFilter(new ClearOnShow(box));
}

} // namespace qz::ui
