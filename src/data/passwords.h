// The fixed secrets of a build: the keys of the data file and the first password of "admin".
// Kept in one header so that every place that opens or writes a data file uses the same values.
#pragma once

#include <QString>

namespace qz::data {

// The key of every data file, backup and compacted copy this program writes.
inline QString MainPassword() { return QStringLiteral("20051018357924"); }

// Older files were keyed with this; opening falls back to it after a wrong-key error.
inline QString FallbackPassword() { return QStringLiteral("qzys.data.gsp"); }

// The password "admin" has in a new data file; the login window shows it on the first start.
inline constexpr const char* InitialAdminPassword = "888";

} // namespace qz::data
