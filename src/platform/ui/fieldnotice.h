// A word to the clerk about the box a check has just put the keyboard in (why 确定 stopped
// there): a tip under the box that takes neither the keyboard nor the window, so the clerk types
// on into the box as before; it goes with the next key or after a few seconds. Use it where a
// check moves the focus itself and an alert, a window of its own, would take the keyboard away.
// While a FieldNoticeScript lives every notice is recorded there, so a test reads what the
// clerk was told; nothing waits for anyone either way.
#pragma once

#include "platform/ui/scriptstack.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace qz::ui {

void ShowFieldNotice(QWidget* box, const QString& text);

class FieldNoticeScript : public ScriptStack<FieldNoticeScript>
{
public:
    FieldNoticeScript() = default;

    // The notices' texts, oldest first.
    const QStringList& shown() const { return m_shown; }

private:
    friend void ShowFieldNotice(QWidget* box, const QString& text);
    QStringList m_shown;
};

} // namespace qz::ui
