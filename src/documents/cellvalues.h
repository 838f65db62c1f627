// How the document windows read a grid cell as a number and show a stored value in a cell:
// one reading for every window, so a cell means the same wherever it is typed or shown.
#pragma once

#include "platform/runtime/currency.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"
#include "platform/runtime/leadingnumber.h"

#include <QString>
#include <QVariant>
#include <exception>

namespace qz::documents {

// The leading number of a cell's text; a cell beyond a double's range reads as no number, as an
// empty one does.
inline double numberOf(const QString& text)
{
    try {
        return rt::LeadingNumber(text);
    } catch (const std::exception&) {
        return 0;
    }
}

// A stored value as a cell shows it: Null as an empty cell.
inline QString plain(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

// A stored number in the pattern a column shows it with; Null or an unformattable value empty.
inline QString formatted(const QVariant& v, const QString& pattern)
{
    if (v.isNull())
        return QString();
    try {
        return rt::Format(v.toDouble(), pattern);
    } catch (const std::exception&) {
        return QString();
    }
}

// A line amount cell: quantity × price rounded once to the cent, "0.00"; a product beyond any
// amount shows nothing (the store names the field when it is saved).
inline QString LineAmountText(double product)
{
    try {
        return rt::Format(rt::CentsOf(product).toDouble(), QStringLiteral("0.00"));
    } catch (const std::exception&) {
        return QString();
    }
}

} // namespace qz::documents
