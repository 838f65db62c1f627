#include "platform/ui/keyboardback.h"

#include "platform/ui/boxowner.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QWidget>

namespace qz::ui {

namespace {

bool isModalWindow(const QWidget* w)
{
    if (!w->isWindow() || w->windowModality() == Qt::NonModal)
        return false;
    const Qt::WindowType type = w->windowType();
    return type != Qt::Popup && type != Qt::ToolTip;
}

class KeyboardBack : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::Show && type != QEvent::Hide) || !watched->isWidgetType())
            return false;
        auto* window = static_cast<QWidget*>(watched);
        if (type == QEvent::Show) {
            if (isModalWindow(window))
                shown(window);
        } else if (m_askers.contains(window)) {
            closed(window);
        }
        return false;
    }

private:
    void shown(QWidget* dialog)
    {
        QWidget* asker = QApplication::activeWindow();
        // A dialog that closed a moment ago can still count as active while the window system
        // passes the keyboard on: the window it was handed to is the one that asks now.
        if (asker && !asker->isVisible() && asker == m_lastClosed)
            asker = m_handedTo;
        if (!asker || asker == dialog || !asker->isVisible() || IsPassingWindow(asker))
            return;
        m_askers.insert(dialog, asker);
        connect(dialog, &QObject::destroyed, this, &KeyboardBack::forget, Qt::UniqueConnection);
    }

    void closed(QWidget* dialog)
    {
        const QPointer<QWidget> asker = m_askers.take(dialog);
        if (!asker || !asker->isVisible() || asker->isMinimized())
            return;
        // Only where the keyboard is still the dialog's (or on its way): a window that took it
        // meanwhile keeps it.
        QWidget* active = QApplication::activeWindow();
        if (active && active != dialog && active != asker && active->isVisible())
            return;
        m_lastClosed = dialog;
        m_handedTo = asker;
        // At once, in the order of what the program does: a window the caller opens next takes
        // the keyboard after this.
        asker->activateWindow();
    }

    void forget(QObject* dialog) { m_askers.remove(dialog); }

    QHash<const QObject*, QPointer<QWidget>> m_askers; // a modal window shown -> the window that asked
    QPointer<QWidget> m_lastClosed;
    QPointer<QWidget> m_handedTo;
};

} // namespace

void GiveKeyboardBackAfterDialogs(QCoreApplication& app)
{
    app.installEventFilter(new KeyboardBack(&app));
}

} // namespace qz::ui
