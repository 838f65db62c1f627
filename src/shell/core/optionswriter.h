// The keys the options window writes and the order it writes them in: the `Options` keys, the
// program title, the slip sections and the `System` keys. Use SaveOptions to write a set of
// values; every key stands alone, so one value that cannot be stored loses only itself.
#pragma once

#include "shell/core/settingkeys.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace qz::shell {

// Every key the options window writes, in its save order.
const QList<SettingKey>& OptionsSaveOrder();

// The value to store for a key; nothing skips the key.
using OptionValue = std::function<std::optional<QString>(const SettingKey&)>;
// Stores one value; false when it could not be stored.
using OptionSaver = std::function<bool(const SettingKey&, const QString&)>;

// Writes the value of every key of OptionsSaveOrder(), in that order, through save (by default
// the settings store under SettingsAppName). Failures are not reported: a preference that could
// not be stored is not worth an interruption. Returns how many keys could not be stored.
int SaveOptions(const OptionValue& valueOf, const OptionSaver& save = {});

// The text a check box is stored as.
inline QString CheckBoxText(bool checked)
{
    return checked ? QStringLiteral("1") : QStringLiteral("0");
}

// How a stored text goes back into a check box: "1" checked, "0" unchecked (blanks around the
// number allowed); any other text is no check-box state, and the box shows the key's default.
bool CheckBoxState(const QString& stored, const SettingKey& key);

} // namespace qz::shell
