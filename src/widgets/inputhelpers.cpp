/*
 * Keeps number fields to an allowed set of characters, completes a combo's text from its items and
 * checks a store room against the shared recordset. The filter's path runs from eventFilter, which
 * takes the text of a key press or an input method commit, to filtered, where KeyCodeOf and
 * FilterNumericKey judge it character by character. Unchanged text goes on with its original
 * event; otherwise that event is swallowed and a replacement carries what was kept.
 */
#include "widgets/inputhelpers.h"
#include "platform/dao/recordset.h"
#include "widgets/listfill.h"
#include "data/columnvalue.h"
#include "data/shareddata.h"
#include "data/errorreport.h"

#include "alerts/cMsg.h"
#include "data/mainframe.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace qz::widgets {

using namespace qz::data;

namespace {
constexpr int Backspace = 8;
constexpr QChar IdeographicFullStop = QChar(0x3002);
} // namespace

int KeyCodeOf(QChar character)
{
    // Taken first, since the general rule below would give -12290 (0x3002 negated), which
    // FilterNumericKey does not recognise as the full stop.
    if (character == IdeographicFullStop)
        return IdeographicFullStopCode;
    const int code = character.unicode();
    // Only ASCII is a single byte in the Chinese code page; everything else takes two.
    return code < 0x80 ? code : -code;
}

QString DefaultNumericKeys()
{
    return QStringLiteral("0123456789.。-");
}

int FilterNumericKey(int& keyCode, QString& allowed)
{
    // Must come before the test for negative codes, which would refuse "。" with the alert. The "."
    // still has to be in allowed to pass.
    if (keyCode == IdeographicFullStopCode)
        keyCode = '.';
    if (keyCode < 0) {
        alerts::DisplayAlert(fMain(), QStringLiteral("请不要用全角输入数字！"), 3000, alerts::AlertSoundWarning);
        return 0;
    }
    if (allowed.isEmpty())
        allowed = DefaultNumericKeys();
    const QString set = allowed.toUpper() + QChar(Backspace);
    return set.contains(QChar(keyCode).toUpper(), Qt::CaseInsensitive) ? keyCode : 0;
}

NumericKeyFilter* NumericKeyFilter::install(QObject* lineEdit, const QString& allowed)
{
    auto* filter = new NumericKeyFilter(lineEdit, allowed);
    lineEdit->installEventFilter(filter);
    return filter;
}

QString NumericKeyFilter::filtered(const QString& text, bool& changed)
{
    QString kept;
    changed = false;
    for (const QChar c : text) {
        int code = KeyCodeOf(c);
        // FilterNumericKey rewrites code in place, so the first value is kept to notice a
        // replacement: "1。5x" gives "1.5" with changed true.
        const int original = code;
        const int result = FilterNumericKey(code, m_allowed);
        if (result == 0) {
            changed = true;
            continue;
        }
        if (result != original)
            changed = true;
        kept.append(QChar(result));
    }
    return kept;
}

bool NumericKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (m_resending)
        return false;
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Keys that add no text (arrows, Delete, Enter, Tab, Escape, Backspace, shortcuts) are
        // not ours.
        if (text.isEmpty() || (text.size() == 1 && !text.front().isPrint())
            || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return false;
        bool changed = false;
        const QString kept = filtered(text, changed);
        if (!changed)
            return false;
        if (!kept.isEmpty()) {
            QKeyEvent replacement(QEvent::KeyPress, key->key(), key->modifiers(), kept, key->isAutoRepeat());
            // sendEvent passes through this filter again; the flag lets the replacement straight
            // on to the widget.
            m_resending = true;
            QCoreApplication::sendEvent(watched, &replacement);
            m_resending = false;
        }
        return true;
    }
    if (event->type() == QEvent::InputMethod) {
        auto* im = static_cast<QInputMethodEvent*>(event);
        if (im->commitString().isEmpty())
            return false;
        bool changed = false;
        const QString kept = filtered(im->commitString(), changed);
        if (!changed)
            return false;
        // Sent even when kept is empty, unlike a key press, so that the widget still gets the
        // event's preedit text and replacement range.
        QInputMethodEvent replacement(im->preeditString(), im->attributes());
        replacement.setCommitString(kept, im->replacementStart(), im->replacementLength());
        m_resending = true;
        QCoreApplication::sendEvent(watched, &replacement);
        m_resending = false;
        return true;
    }
    return false;
}

void AutoCompleteCombo(QComboBox* combo)
{
    QLineEdit* edit = combo->lineEdit();
    if (!edit)
        return;
    // After an earlier completion the selected rest begins where the typing ended, so the
    // selection's start marks the prefix.
    const int caret = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    const QString typed = edit->text().left(caret);
    const int index = combo->findText(typed, Qt::MatchStartsWith);
    if (index >= 0) {
        // Changing the index rewrites the edit's text, so the text is set after it in both
        // branches.
        combo->setCurrentIndex(index);
        edit->setText(combo->itemText(index));
    } else {
        combo->setCurrentIndex(-1);
        edit->setText(typed);
    }
    const int length = int(edit->text().size());
    // With "As" typed and the item "Aspirin", caret is 2 and length 7: the selection runs back 5
    // from the end, over "pirin".
    edit->setSelection(length, caret - length); // caret at the typed end, the rest selected
    if (caret >= length)
        edit->setCursorPosition(caret);
}

bool IsLetter(const QString& text)
{
    if (text.isEmpty())
        return false;
    // Only the first character counts: "a12" passes, "12a" does not, nor does a full-width "Ａ".
    const char16_t c = text.front().toUpper().unicode();
    return c >= u'A' && c <= u'Z';
}

bool CheckStoreRoom(QComboBox* combo)
{
    try {
        SplitCodeName(combo, 0);
        dao::Recordset& rooms = SharedRecordset(Shared().StoreRoomRs);
        if (FindTyped(rooms, QStringLiteral("编号"), combo->currentText()))
            return true;
        // Enabled first, because a disabled widget does not take the focus.
        combo->setEnabled(true);
        combo->setFocus();
        return false;
    } catch (...) {
        ShowError(0);
        return false;
    }
}

} // namespace qz::widgets
