// The key filter of every number field, type-ahead completion of code and name combos, and the
// letter test the searches use to tell pinyin initials from codes.
#pragma once

#include <QChar>
#include <QObject>
#include <QString>

class QComboBox;

namespace qz::widgets {

// Key codes as the filter counts them: a single-byte character is its code (0 .. 255; 8 is
// Backspace, 13 Enter), a double-byte (full-width) character a negative code, as in the
// Chinese code page. The ideographic full stop "。" has the code it has there.
inline constexpr int IdeographicFullStopCode = -24157; // 0xA1A3 as a signed 16-bit number
int KeyCodeOf(QChar character);

// The default characters a number field takes; Backspace passes in addition.
QString DefaultNumericKeys();

// The key to keep (0: discard it). "。" becomes "."; with allowed empty the default set is put
// into it; letters compare without regard to case; a double-byte character is refused with
// the alert "请不要用全角输入数字！".
int FilterNumericKey(int& keyCode, QString& allowed);

// The same rule on a QLineEdit (or a combo's line edit): install it as an event filter. Typed
// keys and the text an input method commits are filtered character by character, "。" arrives
// as "."; control keys (Enter, Tab, the arrows …) pass untouched, as they add no text.
class NumericKeyFilter : public QObject {
public:
    explicit NumericKeyFilter(QObject* parent = nullptr, const QString& allowed = QString())
        : QObject(parent)
        , m_allowed(allowed)
    {
    }
    // Makes a filter owned by the line edit and installs it there.
    static NumericKeyFilter* install(QObject* lineEdit, const QString& allowed = QString());

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The characters of text that pass, with "。" turned into "."; changed tells whether
    // anything was dropped or replaced.
    QString filtered(const QString& text, bool& changed);

    QString m_allowed;
    bool m_resending = false;
};

// Completes the typed prefix (the text before the caret) from the combo's items, without regard
// to case, and selects the completed rest so the next key replaces it. Without a fitting item
// the text is cut back to the typed prefix. For editable combos without a completer of their own.
void AutoCompleteCombo(QComboBox* combo);

// Whether text begins with a Latin letter A-Z in either case; false for an empty text.
bool IsLetter(const QString& text);

// Whether the store room in the combo exists: the selected item is first cut to its code, which
// is then looked up (literally) in the shared StoreRoomRs. A missing room enables and focuses
// the combo and answers false without a message; a failure is reported and answers false.
bool CheckStoreRoom(QComboBox* combo);

} // namespace qz::widgets
