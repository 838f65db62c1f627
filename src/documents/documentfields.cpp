#include "documents/documentfields.h"

#include "data/document.h"
#include "documents/cellvalues.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"

#include <exception>

namespace qz::documents {

namespace {

QDate dateOf(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QString)
        return QDate::fromString(v.toString().left(10), Qt::ISODate);
    return v.toDate();
}

QString quantityText(double q, const QString& belowOne)
{
    try {
        if (q >= 1)
            return rt::NumberText(q);
        QString t = rt::Format(q, belowOne);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1); // whole numbers show without a point
        return t;
    } catch (const std::exception&) {
        return QString();
    }
}

} // namespace

QList<HeaderField> SignOffFields(const QString& thirdBox, const QString& thirdColumn)
{
    auto signOff = [](const QString& box, const QString& column) {
        return HeaderField{box, column, FieldKind::Text, {}, PrintPlace::SignOff, column};
    };
    return {signOff(QStringLiteral("txtYaoPingKaiJi"), QStringLiteral("药品会计")),
            signOff(QStringLiteral("txtCangGuanYuan"), QStringLiteral("仓管员")), signOff(thirdBox, thirdColumn)};
}

QString ShownText(const QVariant& stored, FieldKind kind, const QString& format)
{
    switch (kind) {
    case FieldKind::Text:
        return plain(stored);
    case FieldKind::Expiry: {
        const QDate d = dateOf(stored);
        return d.isValid() && d != rt::NoExpiryDate() ? rt::ShortDateText(d) : QString();
    }
    default:
        break;
    }
    if (stored.isNull())
        return QString();
    if (kind == FieldKind::Quantity)
        return quantityText(stored.toDouble(), format.isEmpty() ? QStringLiteral("0.##") : format);
    if (format.isEmpty()) {
        try {
            return rt::NumberText(stored.toDouble());
        } catch (const std::exception&) {
            return QString(); // a stored value beyond any number shows nothing rather than a wrong one
        }
    }
    return formatted(stored, format);
}

QVariant ValueOfText(const QString& text, FieldKind kind, const QString& format)
{
    switch (kind) {
    case FieldKind::Text:
        return text;
    case FieldKind::Expiry: {
        const std::optional<QDate> d = rt::ParseExpiryText(text);
        return d ? *d : rt::NoExpiryDate();
    }
    case FieldKind::Amount:
        return data::AsShown(numberOf(text), format);
    default:
        return numberOf(text);
    }
}

double AmountOf(const LineAmount& amount, const QVariantMap& values)
{
    const double times = amount.times.isEmpty() ? 1.0 : values.value(amount.times).toDouble();
    const double less = amount.less.isEmpty() ? 0.0 : values.value(amount.less).toDouble();
    return data::AsShown(times * (values.value(amount.of).toDouble() - less), amount.rounding);
}

} // namespace qz::documents
