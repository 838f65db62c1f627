// The log of every alert asked for, in call order, so tests can assert the exact texts a
// window reported and whether each was shown.
#pragma once

#include <QList>
#include <QString>

namespace qz::alerts {

struct AlertRecord {
    enum class Outcome {
        Shown,     // accepted: a toast was shown (or the modal fallback ran)
        Duplicate, // dropped because it repeats the last accepted text
        Failed,    // accepted, but showing it failed (unknown sound, duration out of range)
    };

    QString text; // as the caller gave it, before any leading blanks are added
    int duration = 0;
    int sound = 0;
    Outcome outcome = Outcome::Shown;

    static const QList<AlertRecord>& entries();
    static void clear();

    // Used by the toast itself.
    static qsizetype append(const AlertRecord& record);
    static void setOutcome(qsizetype index, Outcome outcome);
};

} // namespace qz::alerts
