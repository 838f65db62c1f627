// Drives the guided walk of a master-data window as a person would: boxes filled, Enter
// pressed on whatever has the focus, the focus and the proposed texts checked after each
// press. A walk is a list of steps, so that each window's walk reads as a table row.
#pragma once

#include "lists/recordwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QtTest>

namespace qz::test {

// Shows the window and waits until it is active, so that focus moves as on a desktop.
inline bool showActive(QWidget& w)
{
    w.show();
    w.activateWindow();
    return QTest::qWaitForWindowActive(&w);
}

inline QString boxText(QWidget* box)
{
    if (auto* e = qobject_cast<QLineEdit*>(box))
        return e->text();
    if (auto* c = qobject_cast<QComboBox*>(box))
        return c->currentText();
    return {};
}

inline QString selectedText(QWidget* box)
{
    if (auto* e = qobject_cast<QLineEdit*>(box))
        return e->selectedText();
    if (auto* c = qobject_cast<QComboBox*>(box))
        return c->lineEdit() ? c->lineEdit()->selectedText() : QString();
    return {};
}

// Types text key by key; characters beyond Latin-1 arrive as keys carrying their text, as an
// input method sends them.
inline void typeText(QWidget* widget, const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// 新增, then each box reached with Tab from wherever the focus stands and typed into, key by
// key, as a clerk fills a new record; then Enter on whatever has the focus until the window
// saves. Returns the first box Tab did not reach, or "still adding" with the box Enter stays
// at; empty when the record was saved.
inline QString fillWithTabAndSave(lists::RecordWindow& w, const QList<QPair<QString, QString>>& typed)
{
    QTest::mouseClick(w.cmdNew, Qt::LeftButton);
    for (const auto& [name, text] : typed) {
        QWidget* box = w.findChild<QWidget*>(name);
        // A combo's line edit counts as its combo.
        auto at = [box] {
            QWidget* f = QApplication::focusWidget();
            return f && (f == box || f->parentWidget() == box);
        };
        for (int i = 0; i < 80 && box && !at(); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (!box || !at())
            return QStringLiteral("Tab did not reach ") + name;
        QTest::keySequence(QApplication::focusWidget(), QKeySequence::SelectAll);
        typeText(QApplication::focusWidget(), text);
    }
    for (int i = 0; i < 40 && w.mode() == lists::RecordWindow::Adding; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    if (w.mode() != lists::RecordWindow::Browse)
        return QStringLiteral("still adding at ") + (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
    return {};
}

inline void pressEnter(QWidget& w)
{
    QWidget* target = w.focusWidget() ? w.focusWidget() : &w;
    QTest::keyClick(target, Qt::Key_Return);
}

// Steps, one after the other:
//   "box=text"   puts text into the box (as pasted; no Enter)
//   "type:text"  types text, key by key, into the box that has the focus
//   "@box"       Enter; then box must have the focus with its whole text selected
//   "@box=text"  the same, and the box must hold text
//   "@saved"     Enter; then the window must be back in browse mode
//   "@stay"      Enter; the window must still be adding, the focus where it was
// Starts with the first press of 新增. Returns the first difference, empty when none.
inline QString runWalk(lists::RecordWindow& w, const QStringList& steps)
{
    w.cmdNew->click();
    if (w.mode() != lists::RecordWindow::Adding)
        return QStringLiteral("新增 did not start adding");
    int n = 0;
    for (const QString& step : steps) {
        ++n;
        const QString where = QStringLiteral("step %1 (%2): ").arg(n).arg(step);
        if (step.startsWith(QLatin1String("type:"))) {
            QWidget* f = w.focusWidget();
            if (!f)
                return where + QStringLiteral("nothing has the focus");
            QWidget* keys = f;
            if (auto* c = qobject_cast<QComboBox*>(f); c && c->lineEdit())
                keys = c->lineEdit();
            typeText(keys, step.mid(5));
            continue;
        }
        if (!step.startsWith(QLatin1Char('@'))) {
            const QString name = step.section(QLatin1Char('='), 0, 0);
            QWidget* box = w.findChild<QWidget*>(name);
            if (auto* e = qobject_cast<QLineEdit*>(box))
                e->setText(step.section(QLatin1Char('='), 1));
            else if (auto* c = qobject_cast<QComboBox*>(box))
                c->setEditText(step.section(QLatin1Char('='), 1));
            else
                return where + QStringLiteral("no box ") + name;
            box->setFocus();
            continue;
        }
        QWidget* before = w.focusWidget();
        pressEnter(w);
        const QString expect = step.mid(1);
        if (expect == QLatin1String("saved")) {
            if (w.mode() != lists::RecordWindow::Browse)
                return where + QStringLiteral("still adding, focus on ")
                       + (w.focusWidget() ? w.focusWidget()->objectName() : QStringLiteral("nothing"));
            continue;
        }
        if (w.mode() != lists::RecordWindow::Adding)
            return where + QStringLiteral("left adding");
        if (expect == QLatin1String("stay")) {
            if (w.focusWidget() != before)
                return where + QStringLiteral("the focus moved");
            continue;
        }
        const QString name = expect.section(QLatin1Char('='), 0, 0);
        QWidget* f = w.focusWidget();
        if (!f || f->objectName() != name)
            return where + QStringLiteral("focus on ") + (f ? f->objectName() : QStringLiteral("nothing"));
        if (expect.contains(QLatin1Char('=')) && boxText(f) != expect.section(QLatin1Char('='), 1))
            return where + QStringLiteral("box holds '") + boxText(f) + QLatin1Char('\'');
        if (selectedText(f) != boxText(f))
            return where + QStringLiteral("text not selected");
    }
    return {};
}

} // namespace qz::test
