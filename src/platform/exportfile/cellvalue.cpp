/*
 * Turns the text of a cell into a typed value for export, according to the type of its field.
 * ConvertCell picks the reader for the type, and the helpers above it handle lengths, singles,
 * booleans and dates. A text that does not fit leaves as a ConversionError carrying a number, and
 * EngineMessage gives the wording for such numbers.
 */
#include "cellvalue.h"

#include "platform/runtime/currency.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/leadingnumber.h"
#include "platform/runtime/overflowerror.h"
#include "platform/runtime/readtext.h"
#include "platform/runtime/rounding.h"

#include <QStringView>

#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace qz::exportfile {

namespace {

constexpr int ConversionNumber = 3421;
constexpr int TooLongNumber = 3163;

// Counts a surrogate pair as one character by skipping its second half: "a😀b" is four QChars but
// counts 3, so it fits a field of length 3.
qsizetype CharacterCount(const QString &text)
{
    qsizetype count = 0;
    for (QChar c : text) {
        if (!c.isLowSurrogate())
            ++count;
    }
    return count;
}

// A single's value written back as its shortest decimal, so that 1.2 reads 1.2
// everywhere instead of 1.2000000476837158.
double SinglePrecision(double value)
{
    // Checked before the cast, because converting a double beyond the range of float is undefined;
    // NaN and infinities are refused here too.
    if (!std::isfinite(value) || std::fabs(value) > FLT_MAX)
        throw rt::OverflowError();
    const float single = static_cast<float>(value);
    char buffer[64];
    // to_chars writes no terminator, so one byte is held back for the zero that strtod needs.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, single);
    *result.ptr = '\0';
    return std::strtod(buffer, nullptr);
}

std::optional<bool> ReadBoolean(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(u"Yes", Qt::CaseInsensitive) == 0 || t.compare(u"On", Qt::CaseInsensitive) == 0
        || t == u"是")
        return true;
    if (t.compare(u"No", Qt::CaseInsensitive) == 0 || t.compare(u"Off", Qt::CaseInsensitive) == 0
        || t == u"否")
        return false;
    // Words not matched above are left to the general reader; its empty result means the text is
    // no boolean.
    return rt::ReadAsBoolean(t);
}

std::optional<QTime> ReadTime(QStringView text)
{
    // "9:05" fails the first form and is read by the second as 9:05:00.
    for (const char *form : {"H:mm:ss", "H:mm"}) {
        const QTime t = QTime::fromString(text.toString(), QString::fromLatin1(form));
        if (t.isValid())
            return t;
    }
    return std::nullopt;
}

bool ReadDateTime(const QString &text, QDate &date, QTime &time)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    qsizetype split = t.indexOf(QLatin1Char(' '));
    // T separates date and time only when there is no space: "2024-03-05T9:05" splits at 10,
    // leaving "2024-03-05" and "9:05".
    if (split < 0)
        split = t.indexOf(QLatin1Char('T'));
    const QString datePart = split < 0 ? t : t.left(split);
    const auto day = rt::ParseExpiryText(datePart);
    if (!day)
        return false;
    // A date alone gets midnight. A separator with no readable time after it fails the whole text
    // instead of falling back to midnight.
    time = QTime(0, 0);
    if (split >= 0) {
        const auto clock = ReadTime(QStringView(t).mid(split + 1).trimmed());
        if (!clock)
            return false;
        time = *clock;
    }
    // Set last, so date is untouched on failure, although time may already have changed.
    date = *day;
    return true;
}

} // namespace

FieldType FieldTypeFromNumber(int number)
{
    switch (number) {
    case 1: return FieldType::Boolean;
    case 3: return FieldType::Integer;
    case 4: return FieldType::Long;
    case 5: return FieldType::Currency;
    case 6: return FieldType::Single;
    case 7: return FieldType::Double;
    case 8: return FieldType::DateTime;
    // Any number not listed, 2 included, is exported as text.
    default: return FieldType::Text;
    }
}

CellValue ConvertCell(const ExportField &field, const QString &text)
{
    CellValue v;
    try {
        switch (field.type) {
        case FieldType::Text:
            if (CharacterCount(text) > field.length)
                throw ConversionError{TooLongNumber};
            v.kind = CellValue::Kind::Text;
            v.text = text;
            break;
        case FieldType::Integer: {
            // Unlike the other numeric types, which take what LeadingNumber yields, this one
            // rejects text that has no exact number.
            const auto n = rt::ReadAsExactNumber(text);
            if (!n)
                throw ConversionError{ConversionNumber};
            v.kind = CellValue::Kind::Integer;
            v.integer = rt::RoundToInt16(*n);
            break;
        }
        case FieldType::Long:
            v.kind = CellValue::Kind::Integer;
            v.integer = rt::RoundToInt32(rt::LeadingNumber(text));
            break;
        case FieldType::Single:
            v.kind = CellValue::Kind::Number;
            v.number = SinglePrecision(rt::LeadingNumber(text));
            break;
        case FieldType::Double:
            v.kind = CellValue::Kind::Number;
            v.number = rt::LeadingNumber(text);
            break;
        case FieldType::Currency:
            v.kind = CellValue::Kind::Number;
            // Goes through Currency and back, so the exported number is one that type can hold.
            v.number = rt::Currency(rt::LeadingNumber(text)).toDouble();
            break;
        case FieldType::Boolean: {
            if (text.trimmed().isEmpty())
                break; // an empty cell stays empty: no answer is not "no"
            const auto b = ReadBoolean(text);
            if (!b)
                throw ConversionError{ConversionNumber};
            v.kind = CellValue::Kind::Boolean;
            v.boolean = *b;
            break;
        }
        case FieldType::DateTime:
            if (!ReadDateTime(text, v.date, v.time))
                throw ConversionError{ConversionNumber};
            v.kind = CellValue::Kind::DateTime;
            break;
        }
    } catch (const rt::OverflowError &e) {
        // The range errors of the numeric conversions keep their own number but reach the caller
        // as the same exception type as the other failures.
        throw ConversionError{e.number()};
    }
    return v;
}

QString EngineMessage(int number)
{
    switch (number) {
    case 3010: return QStringLiteral("表已存在!");
    case 3125: return QStringLiteral("数据名称错误!");
    case 3163:
        return QStringLiteral("字段太小而不能接受试图添加的数据量。请试着插入或粘贴较少的数据,或改变字段长度。");
    case 3421: return QStringLiteral("数据类型转换错误,请设置正确的数据类型!");
    case 6: return QStringLiteral("溢出");
    // An unknown number gives a null string, so the caller can tell that there is no wording for
    // it.
    default: return QString();
    }
}

} // namespace qz::exportfile
