#include "widgets/codenamecombo.h"

#include "widgets/figurebox.h"
#include "widgets/inputhelpers.h"
#include "widgets/listfill.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace qz::widgets {

namespace {

class CodeNameWatcher : public QObject {
public:
    CodeNameWatcher(QComboBox* combo, int keepPart, CodeNameTyping typing)
        : QObject(combo), m_combo(combo), m_keepPart(keepPart), m_typing(typing)
    {
        // The combo holds the focus for its line edit and hands the line edit its focus-out
        // directly, past any filter: the combo's own events are the ones to act on; the line
        // edit's keys come through its filter.
        combo->installEventFilter(this);
        if (combo->lineEdit())
            combo->lineEdit()->installEventFilter(this);
    }

    // Only while the text is still the chosen item's: a text typed over a choice is the user's.
    void split()
    {
        const int index = m_combo->currentIndex();
        if (index >= 0 && m_combo->currentText() == m_combo->itemText(index))
            SplitCodeName(m_combo, m_keepPart);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease && m_typing != CodeNameTyping::Own) {
            const auto* k = static_cast<QKeyEvent*>(event);
            const int key = k->key();
            const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
            const bool skip = key == Qt::Key_Backspace || key == Qt::Key_Escape || key == Qt::Key_Space
                              || key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up
                              || key == Qt::Key_Down || (enter && m_typing == CodeNameTyping::CompletesNotEnter);
            // Tab's release arrives in the box the focus went to: it typed nothing there, and
            // completing would put the first room into an empty box for the typing to append to.
            const bool moved = key == Qt::Key_Tab || key == Qt::Key_Backtab;
            // Nor does the Enter that brought the walk to an empty box: nothing typed, nothing
            // proposed (it put the first room, the source, into a transfer's target).
            const bool empty = m_combo->currentText().isEmpty();
            if (!skip && !moved && !empty && !k->text().isEmpty())
                AutoCompleteCombo(m_combo);
        } else if (event->type() == QEvent::FocusOut && watched == m_combo) {
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
                split();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QComboBox* m_combo;
    int m_keepPart;
    CodeNameTyping m_typing;
};

} // namespace

void WatchCodeNameCombo(QComboBox* combo, int keepPart, CodeNameTyping typing)
{
    new CodeNameWatcher(combo, keepPart, typing);
    // A name shows from its start, and the list holds every name whole, in every window's box.
    LetNameGiveWay(combo);
}

void AcceptCodeNameChoice(QComboBox* combo)
{
    if (!combo)
        return;
    for (QObject* child : combo->children())
        if (auto* watcher = dynamic_cast<CodeNameWatcher*>(child)) {
            watcher->split();
            return;
        }
}

} // namespace qz::widgets
