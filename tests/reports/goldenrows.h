// Golden report cases kept as data: a folder under tests/fixtures/reports/ with before.json
// (table name → rows to insert, dates in the stored "yyyy-MM-dd HH:mm:ss" form) and
// cases.json (the inputs and the rows each case must list).
#pragma once

#include "platform/dao/database.h"
#include "platform/dao/sqltext.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace qz::test {

inline QString reportFixture(const QString& folder, const QString& file)
{
    return QStringLiteral(QZ_FIXTURES_DIR "/reports/") + folder + QLatin1Char('/') + file;
}

inline QJsonDocument readJson(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return QJsonDocument::fromJson(f.readAll());
}

// Inserts the rows of before.json in one transaction (a JSON object keeps its tables in name
// order, so the references are checked at the commit).
inline void loadRows(dao::Database& db, const QString& folder)
{
    const QJsonObject tables = readJson(reportFixture(folder, QStringLiteral("before.json"))).object();
    db.beginTrans();
    db.execute(QStringLiteral("PRAGMA defer_foreign_keys = ON"));
    for (auto t = tables.begin(); t != tables.end(); ++t) {
        for (const QJsonValue& rowValue : t.value().toArray()) {
            const QJsonObject row = rowValue.toObject();
            QStringList names, marks;
            QVariantList values;
            for (auto c = row.begin(); c != row.end(); ++c) {
                names << dao::quoteIdentifier(c.key());
                marks << QStringLiteral("?");
                values << (c.value().isNull() ? QVariant() : c.value().toVariant());
            }
            db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(dao::quoteIdentifier(t.key()), names.join(u','), marks.join(u',')),
                       values);
        }
    }
    db.commitTrans();
}

// The texts of a JSON array.
inline QStringList texts(const QJsonValue& value)
{
    QStringList out;
    for (const QJsonValue& v : value.toArray())
        out << v.toString();
    return out;
}

} // namespace qz::test
