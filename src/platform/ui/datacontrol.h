// The record navigator of the document windows (`Dta`): first, previous, next and last buttons
// around a caption, over the recordset of documents the window browses. It does not own the
// recordset; the window that opened it keeps it alive while it is set here.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QToolButton;

namespace qz::dao { class Recordset; }

namespace qz::ui {

class DataControl : public QWidget {
    Q_OBJECT

public:
    explicit DataControl(QWidget* parent = nullptr);

    dao::Recordset* recordset() const { return m_recordset; }
    // Takes the recordset as it stands (its current row is not moved) and emits reposition().
    void setRecordset(dao::Recordset* recordset);

    QString caption() const;
    void setCaption(const QString& caption);

    // For code that moved the recordset itself and wants the window to follow.
    void notifyMoved() { emit reposition(); }

    // Makes the navigator a Tab stop that steps with the keys: Home and End to the first and
    // last row, Left, Up or Page Up back one, Right, Down or Page Down on one.
    void takeKeys();

signals:
    // The cursor may have moved (a button, a new recordset): the windows' `Dta_Reposition`.
    void reposition();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    enum class Move { First, Previous, Next, Last };
    void showFocus(bool focused);
    void move(Move how);

    dao::Recordset* m_recordset = nullptr;
    QLabel* m_caption;
    QToolButton* m_first;
    QToolButton* m_previous;
    QToolButton* m_next;
    QToolButton* m_last;
};

} // namespace qz::ui
