#include "shell/core/activedocument.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <array>
#include <utility>

namespace qz::shell {

namespace {

const std::array<std::pair<DocumentKind, const char16_t*>, 8> Captions{{
    {DocumentKind::PurchasePlan, u"采购计划"},
    {DocumentKind::StockIn, u"药品入库"},
    {DocumentKind::Sales, u"药品销售"},
    {DocumentKind::Requisition, u"药品请领"},
    {DocumentKind::Loss, u"药品损耗"},
    {DocumentKind::Transfer, u"库存调拨"},
    {DocumentKind::Return, u"库存退货"},
    {DocumentKind::StockTaking, u"库存盘点"},
}};

ActiveDocumentRef& activeRef()
{
    static ActiveDocumentRef ref;
    return ref;
}

} // namespace

QString DocumentCaption(DocumentKind kind)
{
    for (const auto& [k, caption] : Captions)
        if (k == kind)
            return QString::fromUtf16(caption);
    return {};
}

DocumentKind DocumentKindOfCaption(const QString& caption)
{
    for (const auto& [k, text] : Captions)
        if (caption == QString::fromUtf16(text))
            return k;
    return DocumentKind::Other;
}

DocumentWindow::~DocumentWindow()
{
    ActiveDocumentRef& ref = activeRef();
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
