#pragma once

// The error a value conversion raises when its result does not fit the target
// type (a Currency beyond its range, a 16-bit count above 32767, a number text
// beyond the range of a double). Callers that trap errors show number() and text().
//
// Example: try { RoundToInt16(40000); } catch (const qz::rt::OverflowError &e) { e.number() == 6; }

#include <QString>

#include <stdexcept>

namespace qz::rt {

class OverflowError : public std::runtime_error
{
public:
    OverflowError();

    static constexpr int Number = 6;

    int number() const { return Number; }
    QString text() const { return QStringLiteral("溢出"); }
};

} // namespace qz::rt
