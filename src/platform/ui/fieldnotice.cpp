#include "platform/ui/fieldnotice.h"

#include <QToolTip>
#include <QWidget>

namespace qz::ui {

namespace {
// Long enough to read a sentence; the next key takes it away sooner.
constexpr int NoticeMs = 6000;
} // namespace

void ShowFieldNotice(QWidget* box, const QString& text)
{
    if (FieldNoticeScript* script = FieldNoticeScript::current())
        script->m_shown << text;
    if (!box || text.isEmpty() || !box->isVisible())
        return;
    // A tooltip is the one window every window system shows without handing it the keyboard.
    QToolTip::showText(box->mapToGlobal(QPoint(0, box->height())), text, box, QRect(), NoticeMs);
}

} // namespace qz::ui
