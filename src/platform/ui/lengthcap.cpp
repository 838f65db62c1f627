#include "platform/ui/lengthcap.h"

#include <QLineEdit>

#include <algorithm>

namespace qz::ui {

void CapLength(QLineEdit* edit, int maxLength, std::function<void()> cut)
{
    // The box's own maximum would drop the keys silently before anything could tell.
    edit->setMaxLength(32767);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, maxLength, cut = std::move(cut)](const QString& text) {
        const qsizetype excess = text.size() - maxLength;
        if (maxLength <= 0 || excess <= 0)
            return;
        // What came in last ends at the cursor: its tail is what goes.
        const qsizetype from = std::max<qsizetype>(0, edit->cursorPosition() - excess);
        QString kept = text;
        kept.remove(from, excess);
        edit->setText(kept.left(maxLength));
        edit->setCursorPosition(int(std::min<qsizetype>(from, kept.size())));
        if (cut)
            cut();
    });
}

} // namespace qz::ui
