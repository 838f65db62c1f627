// Caps what a line edit takes and tells when it cuts. QLineEdit's own maximum drops every key
// past it without a word, so a clerk who types a longer password never learns that part of it
// was not taken. Use it for a box whose column or rule allows a fixed number of characters.
#pragma once

#include <functional>

class QLineEdit;

namespace qz::ui {

// Typing or pasting past maxLength keeps what the box held and the first characters of what
// came in, up to maxLength, drops the rest and calls cut (the box's way of saying so).
void CapLength(QLineEdit* edit, int maxLength, std::function<void()> cut);

} // namespace qz::ui
