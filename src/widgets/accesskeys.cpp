#include "widgets/accesskeys.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>

#include <algorithm>

namespace qz::widgets {

namespace {

const char* const OwnKeysProperty = "qzOwnAccessKeys";

bool IsAccessKey(const QKeyEvent* e)
{
    const Qt::KeyboardModifiers mods = e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    const int key = e->key();
    return mods == Qt::AltModifier && ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9));
}

// Whether a modal window other than window itself (or one it lies in) holds the keyboard.
bool BlockedByModal(const QWidget* window)
{
    const QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return false;
    for (const QWidget* w = window; w; w = w->parentWidget())
        if (w == modal)
            return false;
    return true;
}

// The window whose buttons take the keys typed at focus: it carries the rule and focus lies in
// it, not in a dialog or another window it owns. A question box, an input box or a chooser
// opened over a document window is a window of its own: its keys are its buttons', never the
// document's behind it (whose 新增 &N began a new document while the box asked 否(&N)).
QWidget* OwnKeysWindow(QWidget* focus)
{
    for (QWidget* w = focus; w; w = w->parentWidget()) {
        if (w->property(OwnKeysProperty).toBool())
            return BlockedByModal(w) ? nullptr : w;
        if (w->isWindow())
            return nullptr;
    }
    return nullptr;
}

QAbstractButton* FirstButtonWithKey(QWidget* window, int key)
{
    const QKeySequence wanted(QKeyCombination(Qt::AltModifier, Qt::Key(key)));
    QList<QAbstractButton*> matches;
    // Only the window's own buttons: a dialog it owns is a child of it, but not part of it.
    const QWidget* top = window->window();
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->window() == top && b->isVisible() && b->isEnabled() && QKeySequence::mnemonic(b->text()) == wanted)
            matches << b;
    if (matches.isEmpty())
        return nullptr;
    auto at = [window](QWidget* w) { return w->mapTo(window, QPoint(0, 0)); };
    std::stable_sort(matches.begin(), matches.end(), [&](QWidget* a, QWidget* b) {
        const QPoint pa = at(a), pb = at(b);
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return matches.first();
}

// One filter on the application: the key must be taken before the focus widget types it and
// before the main window's shortcut map calls it ambiguous.
class OwnKeysFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || !watched->isWidgetType())
            return false;
        auto* e = static_cast<QKeyEvent*>(event);
        if (!IsAccessKey(e) || QApplication::activePopupWidget())
            return false;
        QWidget* window = OwnKeysWindow(QApplication::focusWidget());
        QAbstractButton* button = window ? FirstButtonWithKey(window, e->key()) : nullptr;
        if (!button)
            return type == QEvent::KeyPress && typesIntoBox(watched);
        e->accept();
        if (type == QEvent::KeyPress && !e->isAutoRepeat())
            button->click();
        return true;
    }

private:
    // An Alt+letter that no button, menu or shortcut took reaches the box as a key press, and a
    // Qt text box would type the letter (Alt+N in new mode, where 新增 has become 确定, wrote
    // "n" into the box and it was saved). The clerk meant a key, not text.
    static bool typesIntoBox(QObject* watched)
    {
        return watched == QApplication::focusWidget()
               && (qobject_cast<QLineEdit*>(watched) || qobject_cast<QComboBox*>(watched)
                   || qobject_cast<QAbstractSpinBox*>(watched) || qobject_cast<QTextEdit*>(watched)
                   || qobject_cast<QPlainTextEdit*>(watched));
    }
};

QPointer<OwnKeysFilter>& TheFilter()
{
    static QPointer<OwnKeysFilter> filter;
    return filter;
}

class FirstItemFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* menu = qobject_cast<QMenu*>(watched);
        if (!menu || event->type() != QEvent::KeyPress)
            return false;
        auto* e = static_cast<QKeyEvent*>(event);
        const int key = e->key();
        if ((e->modifiers() & ~(Qt::AltModifier | Qt::ShiftModifier | Qt::KeypadModifier)) != Qt::NoModifier
            || !((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)))
            return false;
        const QKeySequence wanted(QKeyCombination(Qt::AltModifier, Qt::Key(key)));
        QList<QAction*> matches;
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->isVisible() && a->isEnabled() && QKeySequence::mnemonic(a->text()) == wanted)
                matches << a;
        // One item: the menu's own handling triggers it; more: the menu would only cycle.
        if (matches.size() < 2)
            return false;
        menu->setActiveAction(matches.first());
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(menu, &enter);
        return true;
    }
};

} // namespace

void InstallAccessKeyRules()
{
    QPointer<OwnKeysFilter>& filter = TheFilter();
    if (!filter) {
        filter = new OwnKeysFilter;
        filter->setParent(qApp);
        qApp->installEventFilter(filter);
    }
}

void GiveOwnAccessKeys(QWidget* window)
{
    InstallAccessKeyRules();
    window->setProperty(OwnKeysProperty, true);
}

void FirstItemTakesAccessKey(QMenu* menu)
{
    menu->installEventFilter(new FirstItemFilter(menu));
}

QAbstractButton* AccessKeyButton(QWidget* window, const QKeyEvent* e)
{
    return window && IsAccessKey(e) ? FirstButtonWithKey(window, e->key()) : nullptr;
}

} // namespace qz::widgets
