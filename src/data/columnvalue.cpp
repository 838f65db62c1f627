#include "data/columnvalue.h"

#include "platform/dao/sqltext.h"
#include "platform/runtime/dates.h"

#include <QDateTime>
#include <cmath>
#include <limits>

namespace qz::data {

namespace {

using dao::FieldType;

bool isNumericVariant(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// The number a value is, or none: a number, or a text that is one number.
std::optional<double> numberOf(const QVariant& v)
{
    if (isNumericVariant(v))
        return v.toDouble();
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double n = v.toString().trimmed().toDouble(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

} // namespace

bool IsNumberColumn(FieldType type)
{
    switch (type) {
    case FieldType::Byte:
    case FieldType::Integer:
    case FieldType::Long:
    case FieldType::Currency:
    case FieldType::Single:
    case FieldType::Double:
    case FieldType::BigInt:
        return true;
    default:
        return false;
    }
}

std::optional<QVariant> ValueForColumn(const QVariant& v, const dao::FieldInfo& live, QString* whyOut, const ValueDoor& door)
{
    const auto refuse = [&](const QString& why) -> std::optional<QVariant> {
        if (whyOut)
            *whyOut = why;
        return std::nullopt;
    };
    if (v.isNull())
        return QVariant();
    if (live.type == FieldType::Date) {
        if (door.expiryTexts && v.typeId() == QMetaType::QString) {
            const QString text = v.toString().trimmed();
            if (text.isEmpty() || rt::ParseExpiryText(text))
                return v;
        }
        // A day stays a day: the engine stores it at 00:00:00 without a look at the local zone,
        // which a document's every line would otherwise pay for.
        if (v.typeId() == QMetaType::QDate) {
            if (!v.toDate().isValid())
                return refuse(QStringLiteral("不是日期"));
            return v;
        }
        QDateTime d;
        if (v.typeId() == QMetaType::QDateTime)
            d = v.toDateTime();
        else if (v.typeId() == QMetaType::QString)
            d = dao::parseDateTimeText(v.toString());
        if (!d.isValid())
            return refuse(QStringLiteral("不是日期"));
        return d;
    }
    if (live.type == FieldType::Boolean) {
        // Yes or no, and nothing that only might mean one: a 2 or a 0.5 taken as yes would give
        // an operator a right, or a drug no batches, that nobody chose.
        if (v.typeId() == QMetaType::Bool)
            return QVariant(qint64(v.toBool() ? 1 : 0));
        const std::optional<double> n = numberOf(v);
        if (!n || (*n != 0 && *n != 1))
            return refuse(QStringLiteral("不是是/否值"));
        return QVariant(qint64(*n == 1 ? 1 : 0));
    }
    if (IsNumberColumn(live.type)) {
        const std::optional<double> parsed = numberOf(v);
        if (!parsed || !std::isfinite(*parsed))
            return refuse(QStringLiteral("不是数字"));
        const double n = *parsed;
        double low = -std::numeric_limits<double>::max(), high = std::numeric_limits<double>::max();
        switch (live.type) {
        case FieldType::Byte: low = 0; high = 255; break;
        case FieldType::Integer: low = -32768; high = 32767; break;
        case FieldType::Long: low = -2147483648.0; high = 2147483647.0; break;
        case FieldType::Currency: low = -922337203685477.0; high = 922337203685477.0; break;
        default: break;
        }
        if (n < low || n > high || (door.numberLimit > 0 && std::abs(n) > door.numberLimit))
            return refuse(QStringLiteral("超出范围"));
        if (live.type == FieldType::Byte || live.type == FieldType::Integer || live.type == FieldType::Long
            || live.type == FieldType::BigInt)
            return QVariant(qint64(std::llround(n)));
        return n;
    }
    if (live.type == FieldType::Text || live.type == FieldType::Memo) {
        if (v.typeId() == QMetaType::QByteArray)
            return refuse(QStringLiteral("不是文本"));
        const QString text = v.typeId() == QMetaType::QDateTime ? dao::dateTimeText(v.toDateTime()) : v.toString();
        if (live.type == FieldType::Text && live.size > 0 && text.size() > live.size)
            return refuse(QStringLiteral("超过%1个字符").arg(live.size));
        return text;
    }
    return v;
}

} // namespace qz::data
