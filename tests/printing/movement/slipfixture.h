// Golden cases of printed slips and sheets, kept as folders under tests/fixtures/slips/<case>/:
// input.json (the job's mode, header values, grid or selection, settings, and the rows of
// 药品名录, FCKC and the partner tables) and expected.json (the `pdftotext -layout` tokens in
// their order, and boxes of single words with their anchor in mm from the paper's corner:
// "left" checks xMin, "right" xMax, "centre" the middle; y is the word's top).
#pragma once

#include "data/shareddata.h"
#include "platform/dao/database.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/flexgrid.h"
#include "printing/tblprint.h"

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointF>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace qz::test {

inline QString slipFixtureDir()
{
    return QStringLiteral(QZ_FIXTURES "/");
}

inline QJsonObject readJson(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

inline QVariant jsonValue(const QJsonValue& v)
{
    return v.isNull() ? QVariant() : v.toVariant();
}

// The settings of a case: [[section, key, value], …].
inline void applySettings(const QJsonArray& settings)
{
    for (const QJsonValue& s : settings) {
        const QJsonArray a = s.toArray();
        settings::SaveSetting(data::session().SettingsAppName, a.at(0).toString(), a.at(1).toString(), a.at(2).toString());
    }
}

// Rows of tables: {"药品名录": [{column: value, …}, …], …}, inserted in the order given.
inline void insertRows(dao::Database& db, const QJsonObject& tables, const QStringList& order)
{
    for (const QString& table : order) {
        for (const QJsonValue& r : tables.value(table).toArray()) {
            const QJsonObject row = r.toObject();
            QStringList cols, marks;
            QVariantList values;
            for (auto it = row.begin(); it != row.end(); ++it) {
                cols << QLatin1Char('"') + it.key() + QLatin1Char('"');
                marks << QStringLiteral("?");
                values << jsonValue(it.value());
            }
            db.execute(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)").arg(table, cols.join(u','), marks.join(u',')),
                       values);
        }
    }
}

// The job of a case: mode, header values ("dtpDate" as an ISO day) and the grid (row → column → text).
inline printing::TblPrint jobOf(const QJsonObject& in, ui::FlexGrid& grid)
{
    printing::TblPrint job;
    job.iPrintMode = in.value(QStringLiteral("mode")).toInt();
    const QJsonObject header = in.value(QStringLiteral("header")).toObject();
    for (auto it = header.begin(); it != header.end(); ++it)
        job.header.insert(it.key(), it.key() == QLatin1String("dtpDate")
                                        ? QVariant(QDate::fromString(it.value().toString(), Qt::ISODate))
                                        : QVariant(it.value().toString()));
    const QJsonObject rows = in.value(QStringLiteral("grid")).toObject();
    if (!rows.isEmpty()) {
        grid.clear();
        grid.setCols(12);
        grid.setRows(in.value(QStringLiteral("gridRows")).toInt(20));
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            const QJsonObject cells = it.value().toObject();
            for (auto c = cells.begin(); c != cells.end(); ++c)
                grid.setTextMatrix(it.key().toInt(), c.key().toInt(), c.value().toString());
        }
        job.oGrd = &grid;
    }
    return job;
}

struct PdfWord {
    QString text;
    double xMin, yMin, xMax; // mm
};

inline QList<PdfWord> pdfWords(const QString& pdf)
{
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    tool.waitForFinished(30000);
    const QString html = QString::fromUtf8(tool.readAllStandardOutput());
    static const QRegularExpression re(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>"));
    QList<PdfWord> out;
    constexpr double PtPerMm = 72 / 25.4;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        QString text = m.captured(4);
        text.replace(QStringLiteral("&amp;"), QStringLiteral("&")).replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">")).replace(QStringLiteral("&apos;"), QStringLiteral("'"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""));
        out << PdfWord{text, m.captured(1).toDouble() / PtPerMm, m.captured(2).toDouble() / PtPerMm,
                       m.captured(3).toDouble() / PtPerMm};
    }
    return out;
}

// Where the first token is missing from text in order; empty when all stand in order.
inline QString missingInOrder(const QString& text, const QJsonArray& tokens)
{
    qsizetype at = 0;
    for (const QJsonValue& t : tokens) {
        const qsizetype found = text.indexOf(t.toString(), at);
        if (found < 0)
            return t.toString();
        at = found + t.toString().size();
    }
    return {};
}

// The boxes checked against the words of a page. The page origin is taken from the first box
// (so the check holds on any printable-area margin); every other box must then stand within
// tolerance of its millimetres. Returns the failures, one a line.
inline QString checkBoxes(const QList<PdfWord>& words, const QJsonArray& boxes, double tolerance, QPointF* origin = nullptr)
{
    QString failures;
    double ox = 0, oy = 0;
    bool haveOrigin = false;
    for (const QJsonValue& b : boxes) {
        const QJsonObject box = b.toObject();
        const QString text = box.value(QStringLiteral("text")).toString();
        const QString anchor = box.value(QStringLiteral("anchor")).toString(QStringLiteral("left"));
        const double x = box.value(QStringLiteral("x")).toDouble();
        const double y = box.value(QStringLiteral("y")).toDouble();
        const PdfWord* w = nullptr;
        for (const PdfWord& candidate : words)
            if (candidate.text == text) {
                w = &candidate;
                break;
            }
        if (!w) {
            failures += QStringLiteral("missing %1\n").arg(text);
            continue;
        }
        const double mx = anchor == QLatin1String("right")    ? w->xMax
                          : anchor == QLatin1String("centre") ? (w->xMin + w->xMax) / 2
                                                              : w->xMin;
        if (!haveOrigin) {
            ox = mx - x;
            oy = w->yMin - y;
            haveOrigin = true;
            continue;
        }
        if (qAbs(mx - ox - x) > tolerance || qAbs(w->yMin - oy - y) > tolerance)
            failures += QStringLiteral("%1 at (%2, %3), expected (%4, %5)\n")
                            .arg(text)
                            .arg(mx - ox, 0, 'f', 2)
                            .arg(w->yMin - oy, 0, 'f', 2)
                            .arg(x)
                            .arg(y);
    }
    if (origin)
        *origin = QPointF(ox, oy);
    return failures;
}

} // namespace qz::test
