#pragma once

// The leading number of a text: how grid cells, number boxes and settings are
// read as numbers throughout the program.
//
// Rules:
// - Blanks, tabs, line feeds and carriage returns are skipped wherever they
//   stand before the number ends, so "  1 000" gives 1000.
// - An optional "+" or "-", then decimal digits with at most one decimal point,
//   then an optional exponent: "E", "e", "D" or "d", an optional sign and digits.
//   An exponent letter without digits after it ends the number ("12e" gives 12).
// - Reading stops at the first character that cannot continue the number:
//   "12abc" gives 12, "1,000" gives 1, "12盒(药房)" gives 12, "1.2.3" gives 1.2.
// - A text that starts with no number gives 0: "", "abc", "-", ".".
// - Only ASCII digits count: full-width digits ("１２") are not a number.
// - "&H" and "&O" (hexadecimal and octal) are NOT read: "&H10" gives 0. Nobody
//   types them into a quantity or price, and reading them would turn a stray
//   "&" in a text into a surprising value.
// - A number beyond the range of a double raises OverflowError; one too small
//   to represent gives 0.
//
// Example: LeadingNumber(" 12.5kg") == 12.5.

#include <QString>

namespace qz::rt {

double LeadingNumber(const QString &text);

} // namespace qz::rt
