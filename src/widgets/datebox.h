// The box every stored date is typed into (an expiry, a batch's stock-in day, a document's day):
// one typing rule wherever a clerk types a date. Use it in place of a plain QDateEdit.
//
// A sectioned date box takes a typed key into whichever section is selected, so "2027-09" typed
// after Home, or after Shift+Tab put the month section under the caret, kept the old year or
// landed the year in the month. Here the first character typed (wherever the caret stands,
// whatever is selected) starts a text of its own, edited like any text box: "2027-09",
// "202709", "2027/9" for a month box, "2027-09-30", "20270930" for a day box. The box holds
// the date as soon as the text reads as one, and shows it in its own format when the typing
// ends (Enter, Tab, leaving the box, a shortcut key). A text that does not read as a date is
// named in an alert and none of it is taken: the box shows the date it held before.
// Up and Down still step the section under the caret; Tab leaves the box.
//
// While a text is typed nothing else in the program acts before it is read: a shortcut (Alt+O
// for 确定, F4), Enter, Tab or a click anywhere outside the box first ends the typing, and when
// the text cannot be read the key or click is held (used up), so that no save or walk runs on
// the date held before. A held key leaves the keyboard in the box, its text selected: an
// Alt+letter holds the release of Alt too, which would otherwise open the main window's menu
// bar to the keyboard.
#pragma once

#include <QDateEdit>

#include <optional>

namespace qz::widgets {

class DateBox : public QDateEdit {
public:
    // What a two-digit year stands for: an expiry lies ahead (20yy); a day on which something
    // happened or happens (a document's day, a batch's day of receipt) lies within fifty years
    // of today ("99" in 2026 is 1999).
    enum class Reading { Expiry, Day };

    // displayFormat "yyyy-MM" makes a month box, any format with "d" a day box.
    explicit DateBox(const QString& displayFormat, QWidget* parent = nullptr, Reading reading = Reading::Expiry);

    // Whether a typed text is being edited (not yet read into the box's format).
    bool isTyping() const { return m_typing; }
    // Ends the typing: a readable text becomes the date; one that cannot be read is named and
    // the box shows the date it held. False in that case only.
    bool commitTyping();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

private:
    class Gate;
    friend class Gate;

    // Enter, Tab and shortcuts end the typing before anyone else sees them; true: held.
    bool gateKey(QKeyEvent* event);
    // A click outside the box ends the typing first; true: held.
    bool gateClick(QWidget* target, QEvent* event);
    bool gateWidgetClick(QEvent* event);
    // The release of a held press is held too; true: held.
    bool holdRelease();
    // The release of Alt around a letter that was held; true: held.
    bool holdAltRelease(QKeyEvent* event);
    void startTyping(bool fresh);
    void endTyping();
    // The gate watches the whole program while a text is typed or a held key or click is still
    // to come in full (its key press after its shortcut check, its release after its press).
    void watchProgram(bool on);
    // Stops watching once nothing is typed or held.
    void settle();
    void editTyped(QKeyEvent* event);
    std::optional<QDate> readTyped() const;

    Gate* m_gate = nullptr;
    Reading m_reading = Reading::Expiry;
    bool m_typing = false;
    QString m_typed; // the text as the clerk left it, to tell it from one a caller put in
    QDate m_before;  // the date held when the typing started
    // A key whose shortcut check was held: its key press is held too.
    std::optional<QKeyCombination> m_heldKey;
    bool m_heldPress = false; // a mouse press was held: its release is held too
    bool m_heldAltRelease = false; // an Alt+letter was held: the release of Alt is held too
    bool m_takeBackPress = false; // a press took the focus from an unread text: hold it on arrival
};

} // namespace qz::widgets
