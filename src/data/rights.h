// The operator's rights and the store-room check: what a command asks before it opens a window,
// and what a document asks before it is saved.
#pragma once

#include <QString>

class QComboBox;

namespace qz::data {

// The logged-in operator's Yes/No column named right (the current row of the shared UsersRs).
// A right the operator lacks is refused with an alert naming it; a column the data file does
// not have (an older file) grants silently; any other failure refuses silently.
bool HasRight(const QString& right);

// Whether the store room in the combo exists: the selected item is first cut to its code, which
// is then looked up (literally) in the shared StoreRoomRs. A missing room enables and focuses
// the combo and answers false without a message; a failure is reported and answers false.
bool CheckStoreRoom(QComboBox* combo);

} // namespace qz::data
