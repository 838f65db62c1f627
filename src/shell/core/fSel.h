// `fSel`: the small modal dialog in which the operator picks one row of a list the caller has
// filled (the partner searches of the document windows). It knows nothing of what it lists and
// hands back the first column's text of the row chosen.
//
// Use: fill Lvw (FillListView), exec(), then read sReture. exec() returns Accepted for 确定,
// Enter or a double-click, Rejected for 取消, Esc or the close box: act on sReture only when
// it was accepted, since after a cancel it still holds the row that was highlighted.
#pragma once

#include <QDialog>
#include <QString>

class QPushButton;
class QTreeWidget;

namespace qz::shell {

class fSel : public QDialog {
    Q_OBJECT

public:
    // Owned by (and centred on) owner; the main window when none is given.
    explicit fSel(QWidget* owner = nullptr);

    QTreeWidget* Lvw;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

    // The first column's text of the row highlighted last: the first row each time the dialog
    // is shown, then the row the operator moved to, by mouse or keys.
    QString sReture;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace qz::shell
