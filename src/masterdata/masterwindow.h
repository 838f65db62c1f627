// What the master-data windows (store rooms, partners, units, personnel) add to the record
// window: the shadowed title, 新增 as the default button (Enter) and 取消 as the cancel button
// (Esc), the boxes' font, 新增's second press that saves only once CheckEnabled passes (the
// guided walk), and the visited marks cleared in browse mode. Derive, build the boxes with
// addBox(), name the marked boxes (taggedBoxes) and list the walk (walkSteps).
#pragma once

#include "data/mainframe.h"
#include "lists/recordwindow.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class QKeyEvent;
class QLabel;
class QLineEdit;

namespace qz::masterdata {

class MasterWindow : public lists::RecordWindow {
    Q_OBJECT

public:
    // True when the record being added may be saved: the walk passed every step. Otherwise the
    // box that needs attention has the focus (and, once visited, its mark "T").
    bool CheckEnabled();

    QLabel* lblTitle[3];

protected:
    // title: the text of the three title labels (" 库 房 货 位 ").
    MasterWindow(const QString& table, const QString& title, QWidget* owner);

    // A text box in the font of the record boxes, bound to field (none when empty).
    QLineEdit* addBox(const char* name, const QString& label, const QString& field);
    // A hint text in the form, beside the box added last.
    QLabel* addHint(const char* name, const QString& text);
    // Ends the constructor: the form's rows keep their height and the space left goes below
    // them, the window takes its design size (twips), and the first rows are loaded.
    void finishWindow(int widthTwips, int heightTwips);
    // The boxes whose Tag browse mode empties (the visited-once boxes).
    virtual QList<QWidget*> taggedBoxes() const = 0;
    // One step of 新增's guided walk: a required box must hold a text (FocusIfEmpty), any other
    // box is visited once (FocusIfNoTag); proposal, read when the walk reaches the step, gives
    // the text the box proposes.
    struct WalkStep {
        QWidget* box;
        bool required;
        std::function<QString()> proposal = {};
    };
    // The window's walk, in order.
    virtual QList<WalkStep> walkSteps() const = 0;
    void clearTags();

    // Adding: CheckEnabled first; a box visited or required ends the press without saving.
    bool saveRecord(Mode mode) override;
    void SetEditMode(Mode mode) override;
    void keyPressEvent(QKeyEvent* event) override;

    // The record's stored value of a column ("" when there is no current row).
    QString storedText(const QString& field) const;
};

// One window of each kind: made on first use (owned by the main window, deleted when it
// closes), shown modeless and focused; opening it again brings the loaded window forward.
template <class W>
W* SingleWindow(QPointer<W>& slot, QWidget* owner)
{
    if (!slot) {
        slot = new W(owner);
        slot->setAttribute(Qt::WA_DeleteOnClose);
    }
    return slot;
}
void ShowAndFocus(QWidget* window);

// The tips of the standard buttons of a window on records called noun ("库房货位"); findTip
// is 过滤's own.
void SetButtonTips(lists::RecordWindow& window, const QString& noun, const QString& findTip);

// The static face of a window that exists once: derive W from it beside its window base.
// instance() makes the window on first use (SingleWindow, owned by the main window),
// exists() says whether it is open now, ShowFromMenu() shows and focuses it.
template <class W>
class OneWindow {
public:
    static W* instance() { return SingleWindow(slot(), data::fMain()); }
    static bool exists() { return !slot().isNull(); }
    static void ShowFromMenu() { ShowAndFocus(instance()); }

private:
    static QPointer<W>& slot()
    {
        static QPointer<W> window;
        return window;
    }
};

} // namespace qz::masterdata
