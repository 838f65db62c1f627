// The golden report cases under tests/fixtures/reports/<case>/: data.sql (rows in, after the
// common rows), case.txt (key=value: what to run), expected.txt (what came out: the questions
// asked, the alerts, the previewed title, header fields and rows, or the viewer's rows).
#pragma once

#include "data/shareddata.h"
#include "lists/listreport.h"
#include "platform/dao/database.h"
#include "platform/ui/messageboxscript.h"
#include "support/testhelpers.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringList>

namespace qz::test {

inline QString ReportFixturesDir()
{
    return QStringLiteral(QZ_FIXTURES);
}

inline QString ReadFixtureText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// The case folders whose names start with prefix and that hold a case.txt.
inline QStringList ReportCases(const QString& prefix)
{
    QStringList out;
    const QDir dir(ReportFixturesDir());
    for (const QString& name : dir.entryList({prefix + QLatin1Char('*')}, QDir::Dirs, QDir::Name))
        if (QFile::exists(dir.filePath(name + QStringLiteral("/case.txt"))))
            out << name;
    return out;
}

inline QHash<QString, QString> ReadCase(const QString& folder)
{
    QHash<QString, QString> values;
    const QStringList lines = ReadFixtureText(folder + QStringLiteral("/case.txt")).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1Char('#')) || !line.contains(QLatin1Char('=')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        values.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return values;
}

// Runs the SQL files in order on db (each may hold several statements).
inline void LoadFixtureSql(dao::Database& db, const QStringList& files)
{
    for (const QString& file : files) {
        const QString sql = ReadFixtureText(file);
        if (!sql.trimmed().isEmpty())
            db.execute(sql);
    }
}

// Opens the shared recordsets the windows fill their boxes from.
inline void OpenSharedLists(dao::Database& db)
{
    data::Shared().StoreRoomRs = db.openRecordset(QStringLiteral("库房资料"), dao::RecordsetType::Snapshot);
    data::Shared().SupplierRs = db.openRecordset(QStringLiteral("供货单位"), dao::RecordsetType::Table);
    data::Shared().CustomerRs = db.openRecordset(QStringLiteral("分销客户"), dao::RecordsetType::Table);
}

// Queues the answers of case.txt ("Yes No …") on the box script.
inline void QueueAnswers(ui::MessageBoxScript& boxes, const QString& answers)
{
    for (const QString& a : answers.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        boxes.answer(a == QStringLiteral("Yes") ? ui::Answer::Yes : ui::Answer::No);
}

// What a run showed, in the form of expected.txt.
inline QStringList ShownLines(const ui::MessageBoxScript& boxes, bool previewed)
{
    QStringList out;
    for (const ui::ShownBox& box : boxes.shown())
        out << QStringLiteral("question=") + box.text;
    for (const QString& alert : alertTexts())
        out << QStringLiteral("alert=") + alert;
    if (previewed) {
        const lists::ListReport& report = lists::TheListReport();
        out << QStringLiteral("title=") + report.ReportTitle;
        for (const QString& name : report.HeaderNames)
            out << QStringLiteral("field=") + name + QLatin1Char(':') + report.HeaderValues.value(name);
        for (const QStringList& row : report.rows())
            out << QStringLiteral("row=") + row.join(QLatin1Char('|'));
    }
    return out;
}

inline QStringList ExpectedLines(const QString& folder)
{
    QStringList out;
    for (const QString& line : ReadFixtureText(folder + QStringLiteral("/expected.txt")).split(QLatin1Char('\n')))
        if (!line.isEmpty())
            out << line;
    return out;
}

} // namespace qz::test
