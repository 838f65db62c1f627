#include "alerts/AlertRecord.h"

namespace qz::alerts {

namespace {
QList<AlertRecord>& log()
{
    static QList<AlertRecord> entries;
    return entries;
}
} // namespace

const QList<AlertRecord>& AlertRecord::entries()
{
    return log();
}

void AlertRecord::clear()
{
    log().clear();
}

qsizetype AlertRecord::append(const AlertRecord& record)
{
    log().append(record);
    return log().size() - 1;
}

void AlertRecord::setOutcome(qsizetype index, Outcome outcome)
{
    // The log may have been cleared while a modal toast waited.
    if (index >= 0 && index < log().size())
        log()[index].outcome = outcome;
}

} // namespace qz::alerts
