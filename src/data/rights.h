// The operator's rights and the store-room check: what a command asks before it opens a window,
// and what a document asks before it is saved.
#pragma once

#include <QString>

namespace qz::data {

// The logged-in operator's Yes/No column named right (the current row of the shared UsersRs).
// A right the operator lacks is refused with an alert naming it; a column the data file does
// not have (an older file) grants silently; any other failure refuses silently.
bool HasRight(const QString& right);

} // namespace qz::data
