#pragma once

// A cell text converted by its field's type: what every writer stores. The rules
// are the engine's own conversions, so every family holds the same values:
// - 文本型: the text unchanged (empty allowed).
// - 整数型: the whole text as a number, halves to the even integer, 16 bits; any
//   other text (the empty one too) is a conversion error, beyond 16 bits overflow.
// - 长整型, 单精度型, 双精度型, 货贝型: the leading number of the text (0 when it
//   starts with none); 长整型 rounds halves to even in 32 bits, 单精度型 keeps a
//   single's precision (its shortest decimal form), 货贝型 four places.
// - 是否型: "True"/"False", "是"/"否", "Yes"/"No", "On"/"Off" or a number (0 is
//   False); an empty text stays empty (Null); anything else is a conversion error.
// - 日期时间型: a date in the system's forms ("2026-03-09", "2026/3/9", "20260309",
//   "2026年3月9日"), optionally followed by a time "13:45" or "13:45:10"; anything
//   else, the empty text too, is a conversion error.
//
// Example: ConvertCell(FieldType::Integer, "12.5") holds the integer 12.

#include "exportfile.h"

#include <QDate>
#include <QString>
#include <QTime>

namespace qz::exportfile {

struct CellValue
{
    enum class Kind { Null, Text, Integer, Number, Boolean, DateTime };
    Kind kind = Kind::Null;
    QString text;       // Text
    qint64 integer = 0; // Integer (整数型, 长整型)
    double number = 0;  // Number (单精度型, 双精度型, 货贝型)
    bool boolean = false;
    QDate date; // DateTime
    QTime time; // DateTime; 00:00:00 for a day without time

    bool hasTime() const { return time.isValid() && time != QTime(0, 0); }
};

// The conversion failures, by the engine's numbers.
struct ConversionError
{
    int number; // 3421 conversion, 6 overflow, 3163 text longer than its field
};

// Converts one cell; throws ConversionError.
CellValue ConvertCell(const ExportField &field, const QString &text);

// The message the system shows for an engine error number.
QString EngineMessage(int number);

} // namespace qz::exportfile
