#pragma once

// Number and date patterns, and the plain text of a number: the one place where
// values become the texts that grids, slips, keys and document numbers show.
//
// Number patterns: "0" a digit always shown, "#" a digit shown only when
// significant, "." the decimal point. The forms read are one or more "0",
// optionally followed by "." and then "0"s and "#"s in that order: "0", "0.0",
// "0.00", "0.000", "0.00##", "0.0###", "0.####", "0.###", "0000000".
// - Halves round AWAY from zero on the value as NumberText writes it (15
//   significant digits), not on the binary noise past them: 2.675 with "0.00"
//   gives "2.68", 1.005 gives "1.01", 3 * 0.145 (0.43499999999999994 in binary)
//   gives "0.44", -2.5 with "0" gives "-3".
// - A pattern with a point always shows it, so a whole number under "0.###"
//   keeps it: 5 gives "5.", 2.5 gives "2.5". Batch keys stored in data files
//   depend on this exact text.
// - A result that rounds to zero has no minus: -0.001 with "0.00" gives "0.00".
// - Leading "0"s pad the whole part: 12 with "0000000" gives "0000012".
//
// Date patterns, letters in either case: "yyyy" the year, "yy" its last two
// digits, "mm" the month and "dd" the day, each two digits; every other
// character stands for itself: "yymmdd", "YYMM", "yyyy-MM-dd", "yyyy-MM",
// "YYYY年MM月DD日". A null date gives "".
//
// A pattern outside these forms is a programming error: std::invalid_argument.
// A number that is not finite raises OverflowError.
//
// Example: Format(2.675, "0.00") == "2.68"; Format(QDate(2026, 3, 9), "yymmdd") == "260309".

#include <QDate>
#include <QString>

namespace qz::rt {

QString Format(double value, const QString &pattern);
QString Format(const QDate &date, const QString &pattern);

// A cell or box text under a pattern: with a number pattern, a text that is
// wholly a number (ReadAsExactNumber) is formatted as that number; with a date
// pattern, a text that reads as a date (ParseExpiryText) is formatted as that
// date; any other text, the empty one included, comes back unchanged.
// Example: Format(QString("12.5"), "0.000") == "12.500"; Format(QString(""), "0.000") == "".
QString Format(const QString &text, const QString &pattern);

// The plain text of a number, as a value written back without a pattern: up to
// 15 significant digits, no trailing zeros, no point for a whole number, no
// thousands separator, no leading blank. Magnitudes from 1E-05 up to below
// 1E+15 are written out; others take the exponent form "1E+20", "1.5E-05".
// Non-finite numbers raise OverflowError.
// Example: NumberText(0.1 + 0.2) == "0.3"; NumberText(1.0 / 3) == "0.333333333333333".
QString NumberText(double value);

} // namespace qz::rt
