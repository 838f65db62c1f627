// Reading the golden cases of the document windows: a JSON file and the comparison of a stored
// value with the value a case expects (numbers within 1e-9, everything else as text).
#pragma once

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QVariant>
#include <cmath>

namespace qz::test {

inline QJsonObject readJson(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

inline bool same(const QVariant& got, const QJsonValue& want)
{
    if (want.isDouble())
        return !got.isNull() && std::abs(got.toDouble() - want.toDouble()) < 1e-9;
    return got.toString() == want.toString();
}

} // namespace qz::test
