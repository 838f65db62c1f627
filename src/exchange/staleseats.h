// The question a maintenance asks before it takes the data file: other computers' seats are
// still listed although no program there has the file open (a crash). Ask it before any lock.
#pragma once

#include <QStringList>

class QWidget;

namespace qz::exchange {

// Asks about stale (data::StaleSeats) when there are any; the seats the user agreed to clear,
// empty after No or when there were none.
QStringList ConfirmStaleSeats(const QStringList& stale, QWidget* owner);

} // namespace qz::exchange
