#include "platform/ui/keyboardback.h"

#include "platform/ui/boxowner.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

namespace qz::ui {

namespace {

bool isMenuOrTip(const QWidget* w)
{
    switch (w->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
        return true;
    default:
        return false;
    }
}

// A window the keyboard can be handed to.
bool takesKeyboard(const QWidget* w)
{
    if (!w || !w->isWindow() || IsPassingWindow(w) || isMenuOrTip(w))
        return false;
    return !w->testAttribute(Qt::WA_ShowWithoutActivating) && !w->testAttribute(Qt::WA_DontShowOnScreen)
           && !(w->windowFlags() & Qt::WindowDoesNotAcceptFocus);
}

// A window whose going hands the keyboard on: one that takes it, or a modal one (a notice that
// waits for its 确定 passes, but holds the keyboard while it is up).
bool handsKeyboardOn(const QWidget* w)
{
    return takesKeyboard(w) || (w->isWindow() && w->windowModality() != Qt::NonModal && !isMenuOrTip(w));
}

bool shown(const QWidget* w)
{
    return w && w->isVisible() && !w->isMinimized();
}

// The window that owns `w` (the window manager keeps `w` in front of it), if any.
QWidget* ownerOf(const QWidget* w)
{
    QWidget* parent = w->parentWidget();
    return parent ? parent->window() : nullptr;
}

bool ownedBy(const QWidget* w, const QWidget* owner)
{
    for (const QWidget* o = ownerOf(w); o; o = ownerOf(o))
        if (o == owner)
            return true;
    return false;
}

class KeyboardBack : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::Show && type != QEvent::Hide && type != QEvent::WindowActivate && type != QEvent::Close)
            || !watched->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(watched);
        if (!w->isWindow()) {
            auto* sub = qobject_cast<QMdiSubWindow*>(w);
            if (!sub)
                return false;
            // Closing, the work area lets go of the window before it hides: whether it had the
            // keyboard is seen first. It goes when it hides, not because its main window was
            // minimised (the window system's own hiding).
            if (type == QEvent::Close)
                m_closingDocument = hasKeyboard(sub) ? sub : nullptr;
            else if (type == QEvent::Hide && !event->spontaneous())
                documentWindowGoes(sub);
            return false;
        }
        if (type == QEvent::Close)
            return false;
        if (!handsKeyboardOn(w))
            return false;
        if (type == QEvent::Show)
            windowShows(w);
        else if (type == QEvent::WindowActivate)
            windowActivated(w);
        else
            windowGoes(w);
        return false;
    }

private:
    struct Asked {
        QPointer<QWidget> asker; // the window that had the keyboard when this one showed
        bool hadKeyboard = false;
    };

    // The window that has the keyboard, or is being handed it: while the window system passes
    // the keyboard on, a window that closed a moment ago can still count as active, or none does
    // yet (a question box answered, and the program going on at once: the reopen of a replaced
    // data file closes the document windows right after its offer goes).
    QWidget* keyboardWindow() const
    {
        QWidget* active = QApplication::activeWindow();
        if (active ? !active->isVisible() && active == m_lastClosed : bool(m_handedTo))
            return m_handedTo;
        return active;
    }

    void used(QWidget* w)
    {
        if (takesKeyboard(w))
            m_used.insert(w, ++m_clock);
    }

    void windowShows(QWidget* w)
    {
        used(w); // a window manager puts a window it maps in front
        QWidget* asker = keyboardWindow();
        if (!asker || asker == w || !asker->isVisible() || !takesKeyboard(asker)) {
            m_asked.remove(w);
            return;
        }
        m_asked.insert(w, Asked{asker, false});
        connect(w, &QObject::destroyed, this, &KeyboardBack::forget, Qt::UniqueConnection);
    }

    void windowActivated(QWidget* w)
    {
        used(w);
        m_closingDocument = nullptr; // a close that was refused
        // The keyboard has arrived, where it was handed or where the clerk took it.
        m_handedTo = nullptr;
        m_lastClosed = nullptr;

        // A window the clerk went to leaves the windows that had the keyboard before it with
        // nobody to give it back to, unless they asked for this one (their dialogs, pickers).
        for (auto it = m_asked.begin(); it != m_asked.end();) {
            auto* asked = static_cast<QWidget*>(const_cast<QObject*>(it.key()));
            if (asked == w) {
                it->hadKeyboard = true;
                ++it;
            } else if (it->hadKeyboard && !askedFrom(w, asked)) {
                it = m_asked.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Whether `w` was asked for from `from`, directly or through windows asked for in turn.
    bool askedFrom(const QWidget* w, const QWidget* from) const
    {
        for (int depth = 0; w && depth < 16; ++depth) {
            const auto it = m_asked.constFind(w);
            if (it == m_asked.constEnd())
                return false;
            w = it->asker;
            if (w == from)
                return true;
        }
        return false;
    }

    void windowGoes(QWidget* w)
    {
        const Asked asked = m_asked.take(w);
        QWidget* active = QApplication::activeWindow();
        const bool modal = w->windowModality() != Qt::NonModal;
        // Only where the keyboard is still the window's (or on its way): a window that took it
        // meanwhile keeps it. A dialog is left by its keyboard only to its asker.
        if (modal) {
            if (active && active != w && active != asked.asker && active->isVisible())
                return;
        } else if (keyboardWindow() != w) {
            return;
        }
        QWidget* to = asked.asker;
        // The asker stands behind the window's own owner (a designer shown over its preview, asked
        // from the window behind the preview): the keyboard goes to what is in front instead.
        const QWidget* owner = ownerOf(w);
        if (to && owner && owner != to && shown(owner) && ownedBy(owner, to))
            to = nullptr;
        if (!shown(to) || to == w || ownedBy(to, w))
            to = inFront(w);
        handTo(to, w);
    }

    // A document window has the keyboard: its main window has it and the window is the work
    // area's current one, or holds the focus.
    bool hasKeyboard(QMdiSubWindow* sub) const
    {
        const QMdiArea* area = sub->mdiArea();
        const QWidget* focus = QApplication::focusWidget();
        return area && keyboardWindow() == sub->window()
               && (area->currentSubWindow() == sub || (focus && sub->isAncestorOf(focus)));
    }

    void documentWindowGoes(QMdiSubWindow* sub)
    {
        const bool closing = m_closingDocument == sub;
        m_closingDocument = nullptr;
        QWidget* main = sub->window();
        // The main window itself going hides its document windows: its own going hands the
        // keyboard on.
        if (!main->isVisible())
            return;
        if (!closing && !hasKeyboard(sub))
            return;
        QWidget* front = inFront(nullptr);
        // The main window itself in front: its work area gives the keyboard to its next window.
        if (front && front != main)
            handTo(front, main);
    }

    void handTo(QWidget* to, QWidget* from)
    {
        if (!shown(to))
            return;
        m_lastClosed = from;
        m_handedTo = to;
        // At once, in the order of what the program does: a window the caller opens next takes
        // the keyboard after this.
        to->activateWindow();
    }

    // The shown window in front of all others but `going` and the windows it owns: of the
    // windows used last the latest, then, as long as it owns shown windows, the latest of those.
    QWidget* inFront(const QWidget* going)
    {
        QList<QWidget*> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != going && takesKeyboard(w) && shown(w) && !(going && ownedBy(w, going)))
                windows << w;
        pruneUsed();
        auto latest = [this](const QList<QWidget*>& among) {
            QWidget* best = nullptr;
            quint64 bestUse = 0;
            for (QWidget* w : among) {
                const quint64 use = m_used.value(w, 0);
                if (!best || use > bestUse) {
                    best = w;
                    bestUse = use;
                }
            }
            return best;
        };
        QWidget* front = latest(windows);
        for (int depth = 0; front && depth < 16; ++depth) {
            QList<QWidget*> owned;
            for (QWidget* w : std::as_const(windows))
                if (ownerOf(w) == front)
                    owned << w;
            if (owned.isEmpty())
                break;
            front = latest(owned);
        }
        return front;
    }

    // Windows that have gone are forgotten once they outnumber the windows there are.
    void pruneUsed()
    {
        const QWidgetList windows = QApplication::topLevelWidgets();
        if (m_used.size() <= 2 * windows.size() + 16)
            return;
        QHash<const QObject*, quint64> kept;
        for (QWidget* w : windows)
            if (m_used.contains(w))
                kept.insert(w, m_used.value(w));
        m_used.swap(kept);
    }

    void forget(QObject* window) { m_asked.remove(window); }

    QHash<const QObject*, Asked> m_asked;  // a window shown -> the window that asked for it
    QHash<const QObject*, quint64> m_used; // a window -> when it was last shown or activated
    quint64 m_clock = 0;
    QPointer<QMdiSubWindow> m_closingDocument; // a document window with the keyboard, closing
    QPointer<QWidget> m_lastClosed;
    QPointer<QWidget> m_handedTo;
};

} // namespace

void GiveKeyboardToTheWindowInFront(QCoreApplication& app)
{
    app.installEventFilter(new KeyboardBack(&app));
}

} // namespace qz::ui
