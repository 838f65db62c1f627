/*
 * Sets up a line edit for passwords: masked, capped in length, with an alert on cutting whose
 * "already told" mark lives on the box itself, so each box keeps its own.
 */
#include "exchange/passwordbox.h"

#include "alerts/cMsg.h"
#include "exchange/operators.h"
#include "platform/ui/lengthcap.h"

#include <QLineEdit>

namespace qz::exchange {

QString PasswordCutText()
{
    return QStringLiteral("口令最多%1个字符，多出的字符没有输入。").arg(PasswordLength);
}

void MakePasswordBox(QLineEdit* box)
{
    box->setEchoMode(QLineEdit::Password);
    box->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // "*"
    // Told once while the box stays full: every further key would stack another alert.
    static const char* const told = "qzPasswordCutTold";
    ui::CapLength(box, PasswordLength, [box] {
        if (box->property(told).toBool())
            return;
        box->setProperty(told, true);
        alerts::DisplayAlert(box->window(), PasswordCutText(), 3000, alerts::AlertSoundWarning);
    });
    // Re-arms the alert once there is room again: with the limit at 20, going down to 19
    // characters clears the mark.
    QObject::connect(box, &QLineEdit::textChanged, box, [box](const QString& text) {
        if (text.size() < PasswordLength)
            box->setProperty(told, false);
    });
}

} // namespace qz::exchange
