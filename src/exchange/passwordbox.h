// The one password box of the program: the login, 增加操作员, 更换操作员 and the lock window
// all take the same number of characters (what Users.PWD holds), and each says so when it cuts.
#pragma once

#include <QString>

class QLineEdit;

namespace qz::exchange {

// What a password box says when the clerk types or pastes past PasswordLength.
QString PasswordCutText();

// Masks the box with "*" and caps it at PasswordLength, telling the clerk with an alert over
// the box's window when it cuts.
void MakePasswordBox(QLineEdit* box);

} // namespace qz::exchange
