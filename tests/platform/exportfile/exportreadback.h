#pragma once

// What the export tests share: the table of types × values every family writes,
// the values another program must read back, the small tables of 1, 2 and 3
// columns, and the readers run as other programs (LibreOffice headless, Python).

#include "platform/exportfile/exportfile.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTest>

#include <cmath>

namespace exporttest {

using qz::exportfile::ExportField;
using qz::exportfile::FieldType;

// One field of each type.
inline QList<ExportField> MatrixFields()
{
    return {
        {QStringLiteral("文本"), FieldType::Text, 20},      {QStringLiteral("整数"), FieldType::Integer, 100},
        {QStringLiteral("长整"), FieldType::Long, 100},     {QStringLiteral("单精度"), FieldType::Single, 100},
        {QStringLiteral("双精度"), FieldType::Double, 100}, {QStringLiteral("金额"), FieldType::Currency, 100},
        {QStringLiteral("是否"), FieldType::Boolean, 100},  {QStringLiteral("日期"), FieldType::DateTime, 100},
    };
}

// Cell texts as a grid shows them.
inline QList<QStringList> MatrixRows()
{
    return {
        {"0101001", "12.5", " 1 234盒", "1.2", "3.14159", "12.34565", "True", "2026-03-09"},
        {"阿莫西林胶囊", "-13.5", "-2147483648", "0.1", "-0.25", "0", "0", "2026/1/5 13:45:10"},
        {"say \"hi\", ok", "32767", "abc", "", "1e3", "99999.9999", "否", "20261231"},
        {"", " 0 ", "2147483647", "-2.5", "1234567.125", "-0.5", "", "2000-02-29"},
    };
}

// What the rows hold once converted: texts, numbers, "true"/"false"/"" and dates
// (yyyy-MM-dd, with " HH:mm:ss" where the cell has a time).
inline QList<QStringList> MatrixExpected()
{
    return {
        {"0101001", "12", "1234", "1.2", "3.14159", "12.3456", "true", "2026-03-09"},
        {"阿莫西林胶囊", "-14", "-2147483648", "0.1", "-0.25", "0", "false", "2026-01-05 13:45:10"},
        {"say \"hi\", ok", "32767", "0", "0", "1000", "99999.9999", "false", "2026-12-31"},
        {"", "0", "2147483647", "-2.5", "1234567.125", "-0.5", "", "2000-02-29"},
    };
}

// Tables of 1, 2 and 3 text columns with three rows each: a writer that works
// out rows from a flat list of cells gets these wrong.
inline QList<ExportField> ColumnFields(int columns)
{
    QList<ExportField> f;
    for (int c = 0; c < columns; ++c)
        f.append({QStringLiteral("列%1").arg(c + 1), FieldType::Text, 10});
    return f;
}

inline QList<QStringList> ColumnRows(int columns)
{
    QList<QStringList> rows;
    for (int r = 0; r < 3; ++r) {
        QStringList row;
        for (int c = 0; c < columns; ++c)
            row << QStringLiteral("格%1-%2").arg(r + 1).arg(c + 1);
        rows << row;
    }
    return rows;
}

// Compares a value read back with the expected one by the field's type: numbers
// by value, Booleans and dates in the reader's own spelling.
inline bool SameValue(FieldType type, const QString &got, const QString &expected)
{
    switch (type) {
    case FieldType::Text: return got == expected;
    case FieldType::Boolean: {
        const QString g = got.trimmed().toLower();
        if (expected.isEmpty())
            return g.isEmpty() || g == "none";
        if (expected == "true")
            return g == "true" || g == "1" || g == "t";
        return g == "false" || g == "0" || g == "f";
    }
    case FieldType::DateTime: {
        const QString g = got.trimmed();
        const bool withTime = expected.size() > 10;
        for (const char *form : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd", "MM/dd/yy HH:mm:ss",
                                 "MM/dd/yy", "MM/dd/yyyy", "yyyy/MM/dd"}) {
            QDateTime dt = QDateTime::fromString(g, QString::fromLatin1(form));
            if (!dt.isValid())
                continue;
            if (QString(form).contains("yy") && !QString(form).contains("yyyy") && dt.date().year() < 1950)
                dt = dt.addYears(100);
            const QString shown = withTime ? dt.toString("yyyy-MM-dd HH:mm:ss") : dt.toString("yyyy-MM-dd");
            return shown == expected;
        }
        return false;
    }
    default: {
        bool ok = false;
        const double g = got.trimmed().toDouble(&ok);
        const double e = expected.toDouble();
        return ok && std::fabs(g - e) <= 1e-9 * std::max(1.0, std::fabs(e));
    }
    }
}

// Python from the distribution (its packages, dbfread among them), not another
// interpreter that happens to come first on PATH.
inline QString Python()
{
    return QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
}

// Runs a program to its end; its standard output, or a failed QVERIFY-able state. *crashed tells a
// program that ended badly (a signal, or a non-zero status from a launcher that reaps its real
// process) from one that ran out of time.
inline QByteArray Run(const QString &program, const QStringList &args, bool *ok, int timeoutMs = 120000,
                      bool *crashed = nullptr)
{
    QProcess p;
    p.start(program, args);
    const bool finished = p.waitForFinished(timeoutMs);
    *ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (crashed)
        *crashed = finished && !*ok;
    if (!*ok)
        qWarning().noquote() << program << args.join(' ') << "failed:" << p.readAllStandardError();
    return p.readAllStandardOutput();
}

inline QByteArray RunPython(const QString &script, const QStringList &args, bool *ok)
{
    return Run(Python(), QStringList{"-c", script} + args, ok);
}

// Converts every file to CSV (UTF-8, "," and '"') in one LibreOffice start, with
// a profile of its own under work; the CSV of X.ext is outDir/X.csv.
inline bool LibreOfficeToCsv(const QString &work, const QString &inFilter, const QStringList &files,
                             const QString &outDir)
{
    QStringList args{"-env:UserInstallation=file://" + work + "/lo-profile", "--headless", "--norestore"};
    if (!inFilter.isEmpty())
        args << "--infilter=" + inFilter;
    args << "--convert-to" << "csv:Text - txt - csv (StarCalc):44,34,76" << "--outdir" << outDir;
    args << files;
    bool ok = false;
    bool crashed = false;
    Run("libreoffice", args, &ok, 180000, &crashed);
    // LibreOffice now and then aborts on the first start of a fresh profile (it converts a file it
    // cannot read with status 0), so a bad end says nothing about the file: one more start.
    if (crashed)
        Run("libreoffice", args, &ok, 180000);
    for (const QString &f : files)
        ok = ok && QFile::exists(outDir + "/" + QFileInfo(f).completeBaseName() + ".csv");
    return ok;
}

// RFC 4180 CSV as LibreOffice writes it.
inline QList<QStringList> ParseCsv(const QString &text)
{
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text.at(i + 1) == '"') {
                    cell += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
        } else if (c == '"') {
            quoted = true;
            any = true;
        } else if (c == ',') {
            row << cell;
            cell.clear();
            any = true;
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text.at(i + 1) == '\n')
                ++i;
            row << cell;
            rows << row;
            row.clear();
            cell.clear();
            any = false;
        } else {
            cell += c;
            any = true;
        }
    }
    if (any || !cell.isEmpty()) {
        row << cell;
        rows << row;
    }
    return rows;
}

inline QList<QStringList> ReadCsvFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return ParseCsv(QString::fromUtf8(f.readAll()));
}

// The names of the files in a folder, hidden ones included.
inline QStringList FolderEntries(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot,
                               QDir::Name);
}

} // namespace exporttest
