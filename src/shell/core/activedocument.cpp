/*
 * Keeps one shared record of the active window: a guarded widget pointer with a plain
 * DocumentWindow pointer beside it. The two setters fill both together and readers get the record
 * const through ActiveDocumentForm. The destructor of the recorded document empties it, so the
 * plain pointer is not left dangling.
 */
#include "shell/core/activedocument.h"

#include <QMdiArea>
#include <QMdiSubWindow>


namespace qz::shell {

namespace {

ActiveDocumentRef& activeRef()
{
    static ActiveDocumentRef ref;
    return ref;
}

} // namespace

QString DocumentCaption(DocumentKind kind)
{
    return data::KindInfo(kind).caption;
}

std::optional<DocumentKind> DocumentKindOfCaption(const QString& caption)
{
    return data::KindOfCaption(caption);
}

DocumentWindow::~DocumentWindow()
{
    ActiveDocumentRef& ref = activeRef();
    // The match goes by m_document because window() is pure virtual and can no longer be called
    // from this destructor. A document that is not the active one leaves the record alone.
    if (ref.m_document == this) {
        ref.m_document = nullptr;
        ref.m_window.clear();
    }
}

QString DocumentWindow::Caption()
{
    QWidget* w = window();
    return w ? w->windowTitle() : QString();
}

void DocumentWindow::Show()
{
    QWidget* w = window();
    if (!w)
        return;
    w->show();
    if (auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget())) {
        frame->show();
        if (QMdiArea* area = frame->mdiArea())
            area->setActiveSubWindow(frame);
    }
    w->raise();
    w->activateWindow();
}

QString ActiveDocumentRef::Caption() const
{
    return m_window ? m_window->windowTitle() : QString();
}

const ActiveDocumentRef& ActiveDocumentForm()
{
    return activeRef();
}

void SetActiveDocumentForm(DocumentWindow& window)
{
    ActiveDocumentRef& ref = activeRef();
    ref.m_window = window.window();
    ref.m_document = ref.m_window ? &window : nullptr;
}

void SetActiveDocumentForm(QWidget* window)
{
    if (auto* document = dynamic_cast<DocumentWindow*>(window)) {
        SetActiveDocumentForm(*document);
        return;
    }
    ActiveDocumentRef& ref = activeRef();
    ref.m_window = window;
    ref.m_document = nullptr;
}

} // namespace qz::shell
