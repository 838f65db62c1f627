#include "data/lostrows.h"

#include "data/druglookup.h"
#include "data/filemaintenance.h"
#include "data/passwords.h"
#include "data/stockkey.h"
#include "platform/dao/sqltext.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace qz::data {

namespace {

using dao::Database;
using dao::EngineError;

constexpr int LostRowsShown = 8;       // in the message, per table
constexpr int LostRowsListed = 100000; // in the list beside the file
constexpr int MaxRereads = 64;         // of a table whose pages the engine fails once each

QString cellText(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime d = v.toDateTime();
        return d.time() == QTime(0, 0) ? d.date().toString(QStringLiteral("yyyy-MM-dd"))
                                       : d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

// A batch row the indexes hold gets its batch number back from its key: no index holds the
// batch number itself.
void addBatchFromKey(const QString& table, QHash<QString, QVariant>& row)
{
    const QString batch = QStringLiteral("批号");
    if (table != QLatin1String("FCKC") || !row.value(batch).isNull())
        return;
    const QVariant key = row.value(QStringLiteral("Index"));
    const QVariant room = row.value(QStringLiteral("库房"));
    const QVariant drug = row.value(QStringLiteral("编号"));
    if (key.isNull() || room.isNull() || drug.isNull())
        return;
    const QVariant price = row.value(QStringLiteral("进价"));
    if (price.isNull())
        return; // a batch ending in digits cannot be told from the price text
    if (const std::optional<QString> b = BatchOfStockKey(key.toString(), room.toString(), drug.toString(), price.toDouble()))
        row.insert(batch, *b);
}

QString standInText(const StandIn& s)
{
    QStringList cells;
    for (const auto& [column, value] : s.values)
        cells << column + QLatin1Char('=') + cellText(value);
    QString text = QStringLiteral("表'%1'：").arg(s.table) + cells.join(QStringLiteral("，"));
    if (!s.untold.isEmpty())
        text += QStringLiteral("；文件中已无记载：") + s.untold.join(QStringLiteral("、"));
    if (!s.note.isEmpty())
        text += QStringLiteral("；") + s.note;
    return text;
}

// The stand-in drugs left without a pack ratio (two units, 整散比 untold), as the message names
// them: "名称（编号…，整量单位盒，散量单位粒）".
QStringList drugsWithoutRatio(const RebuildReport& report)
{
    QStringList out;
    for (const StandIn& s : report.standIns) {
        if (s.table != QStringLiteral("药品名录") || !s.untold.contains(QStringLiteral("整散比")))
            continue;
        QHash<QString, QString> told;
        for (const auto& [column, value] : s.values)
            told.insert(column, cellText(value));
        const QString whole = told.value(QStringLiteral("整量单位")), loose = told.value(QStringLiteral("散量单位"));
        if (PackRatio(QVariant(), whole, loose) || whole.isEmpty())
            continue; // one unit, or no whole unit a quantity could be in
        const QString code = told.value(QStringLiteral("编号"));
        const QString name = told.value(QStringLiteral("名称"));
        out << QStringLiteral("%1（编号%2，整量单位%3，散量单位%4）").arg(name.isEmpty() ? code : name, code, whole, loose);
    }
    return out;
}

QString ratioHeading(int drugs)
{
    return QStringLiteral("以下%1种替代药品的整散比文件中已无记载，已留空，它们以整量单位计的单据须在药品名录中设置整散比后才能过账")
        .arg(drugs);
}

// The lost rows of each table a stand-in took the place of.
QHash<QString, QSet<qint64>> stoodIn(const RebuildReport& report)
{
    QHash<QString, QSet<qint64>> out;
    for (const StandIn& s : report.standIns)
        if (s.lostRowid != 0)
            out[s.table].insert(s.lostRowid);
    return out;
}

// The stand-ins written for rows of each table, those for rows no index named as well.
QHash<QString, int> standInsOf(const RebuildReport& report)
{
    QHash<QString, int> out;
    for (const StandIn& s : report.standIns)
        ++out[s.table];
    return out;
}

// "表'…'少了n行", with how many of them stand-ins took the place of and why more may be short:
// every stand-in took the place of a row lost, named by an index or not, and where more may be
// short than the indexes name, the count is only the least.
QString lostHeading(const LostRows& l, int standIns)
{
    return QStringLiteral("表'%1'%2少了%3行")
               .arg(l.table, l.why.isEmpty() ? QString() : QStringLiteral("至少"))
               .arg(std::max<qint64>(l.count, standIns))
           + (standIns ? QStringLiteral("，其中%1行已补建为替代行").arg(standIns) : QString())
           + (l.why.isEmpty() ? QString() : QStringLiteral("（%1）").arg(l.why));
}

// "表'…'第n行：列=值，…" of a row found and not placed; the values bare where the table is not
// known.
QString unplacedText(const UnplacedRow& row)
{
    QStringList cells;
    for (int i = 0; i < row.values.size(); ++i) {
        const QVariant& v = row.values.at(i);
        const QString text = v.isNull() ? QStringLiteral("NULL") : cellText(v);
        cells << (i < row.columns.size() ? row.columns.at(i) + QLatin1Char('=') + text : text);
    }
    QStringList tables;
    for (const QString& t : row.tables)
        tables << QStringLiteral("'%1'").arg(t);
    QString text = (row.tables.size() == 1 ? QStringLiteral("表%1第%2行：") : QStringLiteral("表%1之一的第%2行："))
                       .arg(tables.join(QStringLiteral("或")))
                       .arg(row.rowid)
                   + cells.join(QStringLiteral("，"));
    if (!row.why.isEmpty())
        text += QStringLiteral("（%1）").arg(row.why);
    return text;
}

QString valueText(const QVariant& v)
{
    return v.isNull() ? QStringLiteral("空") : cellText(v);
}

// "表'…'中单号=…、Dindex=…的一行（第n行）：进价合计数据页上为14，索引'…'中为10，已按数据页写入，请核对。"
QString doubtedText(const DoubtedRow& row)
{
    QStringList key;
    for (const auto& [column, value] : row.key)
        key << column + QLatin1Char('=') + valueText(value);
    QString text = QStringLiteral("表'%1'中%2的一行（第%3行）：").arg(row.table, key.join(QStringLiteral("、"))).arg(row.rowid);
    QStringList said;
    for (const DoubtedRow::Difference& d : row.differences) {
        if (!d.named)
            said << QStringLiteral("索引'%1'中没有这一行").arg(d.index);
        else if (d.column.isEmpty())
            said << QStringLiteral("索引'%1'所记与数据页不同").arg(d.index);
        else
            said << QStringLiteral("%1数据页上为%2，索引'%3'中为%4").arg(d.column, valueText(d.onPage), d.index, valueText(d.inIndex));
    }
    return text + said.join(QStringLiteral("；")) + QStringLiteral("，已按数据页写入，请核对。");
}

QString doubtedHeading(const RebuildReport& report)
{
    return QStringLiteral("以下%1行的数据页与索引所记不符，不能确定哪一方是原样").arg(report.doubted.size());
}

// A heading, then the first rows a message shows, each as text gives it, indented; "……" for more.
template <class Row>
void addShown(QStringList& lines, const QString& heading, const QList<Row>& rows, QString (*text)(const Row&))
{
    lines << heading;
    for (const Row& row : rows.mid(0, LostRowsShown))
        lines << QStringLiteral("  ") + text(row);
    if (rows.size() > LostRowsShown)
        lines << QStringLiteral("  ……");
}

QString unplacedHeading(const RebuildReport& report)
{
    return QStringLiteral("以下%1行从文件中读出，但不能确定它们属于哪个表的哪一行，没有写入数据文件，照读出的原样列出")
        .arg(report.unplaced.size());
}

} // namespace

bool TableCount::agrees() const
{
    return rows >= 0 && !unreadableIndex && !rowsDisagree()
           && std::all_of(indexes.begin(), indexes.end(), [&](const auto& i) { return i.second == rows; });
}

bool TableCount::rowsDisagree() const
{
    for (auto it = entryDigests.begin(); it != entryDigests.end(); ++it)
        if (rowDigests.contains(it.key()) && rowDigests.value(it.key()) != it.value())
            return true;
    return false;
}

QList<TableCount> CountRows(SourceFile& source, const QList<QPair<QString, QStringList>>& copies)
{
    QList<TableCount> out;
    for (const auto& copy : copies) {
        MaintenanceStep(QStringLiteral("正在清点表'%1'").arg(copy.first));
        TableCount c;
        c.table = copy.first;
        const QString t = dao::quoteIdentifier(c.table);
        // The digest each index's entry has, read off the table's row: its columns, then the row id.
        QList<QPair<QString, QString>> digests;
        for (const QString& index : IndexesOf(source.db(), c.table)) {
            QStringList args;
            source.db().forEachRow(QStringLiteral("PRAGMA main.index_info(%1)").arg(dao::quoteIdentifier(index)), {},
                                   [&](const QVariantList& r) {
                                       args << (r.value(2).isNull() ? QString() : dao::quoteIdentifier(r.value(2).toString()));
                                       return true;
                                   });
            if (!args.contains(QString())) // an index of an expression is only counted
                digests.append({index, QStringLiteral("qz_entry(%1)").arg((args << QStringLiteral("rowid")).join(QStringLiteral(", ")))});
        }
        QStringList sums{QStringLiteral("count(*)")};
        for (const auto& [index, digest] : digests)
            sums << QStringLiteral("sum(%1)").arg(digest);
        const auto count = [&] {
            source.db().forEachRow(QStringLiteral("SELECT %1 FROM main.%2 NOT INDEXED").arg(sums.join(QStringLiteral(", ")), t),
                                   {}, [&](const QVariantList& r) {
                                       c.rows = r.value(0).toLongLong();
                                       c.readThrough = true;
                                       for (int i = 0; i < digests.size(); ++i)
                                           c.rowDigests.insert(digests.at(i).first, r.value(i + 1).toLongLong());
                                       return false;
                                   });
        };
        // The engine fails a page that holds what no page can the first time it meets it, and
        // then reads it as if whole, as the copy will; a page that fails its checksum leaves the
        // connection failing instead. The rows it gives are summed again, past each such page,
        // for the digests alone: the table stays one whose pages do not all read.
        bool failedOnce = false;
        for (int attempt = 0;; ++attempt) {
            source.db(); // the connection that will read, so that a new one is told from it
            const int generation = source.generation();
            try {
                count();
                break;
            } catch (const EngineError& e) {
                if (!source.failed(e))
                    throw;
                failedOnce = true;
                // A value too long to give fails its row however often it is read.
                if (e.valueTooLong() || source.generation() != generation || attempt == MaxRereads) {
                    c.rowDigests.clear();
                    break;
                }
            }
        }
        if (failedOnce)
            c.rows = -1;
        // What reads no page of an index: the table's rows through none, and its indexes read
        // whole before it.
        QStringList controls;
        if (c.readThrough)
            controls << QStringLiteral("SELECT %1 FROM main.%2 NOT INDEXED").arg(sums.join(QStringLiteral(", ")), t);
        for (const QString& index : IndexesOf(source.db(), c.table)) {
            const auto digest = std::find_if(digests.begin(), digests.end(), [&](const auto& d) { return d.first == index; });
            const QString sql = IndexEntriesStatement(
                c.table, index, digest == digests.end() ? QString() : QStringLiteral("sum(%1)").arg(digest->second));
            try {
                source.db().forEachRow(sql, {}, [&](const QVariantList& r) {
                    c.indexes.append({index, r.value(0).toLongLong()});
                    if (digest != digests.end())
                        c.entryDigests.insert(index, r.value(1).toLongLong());
                    return false;
                });
                controls << sql;
            } catch (const EngineError& e) {
                // An error the index gives every time while the rest reads is the index's own,
                // whatever the engine calls it: the index is rebuilt from its table.
                if (!source.failed(e) && (controls.isEmpty() || !source.indexAtFault(sql, controls)))
                    throw;
                c.unreadableIndex = true;
            }
        }
        out << c;
    }
    return out;
}

QStringList UnindexedAtFault(SourceFile& source, const QList<TableCount>& counts)
{
    QStringList out;
    for (const TableCount& c : counts) {
        if (!c.indexes.isEmpty() || c.unreadableIndex)
            continue;
        // Each table through a connection that still reads: a page the check before could not
        // read leaves its connection failing, and that is no fault of this table.
        source.settle();
        try {
            bool fault = false;
            source.db().forEachRow(QStringLiteral("PRAGMA main.quick_check(%1)").arg(dao::quoteIdentifier(c.table)), {},
                                   [&](const QVariantList& r) {
                                       fault = r.value(0).toString() != QLatin1String("ok");
                                       if (fault)
                                           std::fprintf(stderr, "qzgsp: %s: %s\n", c.table.toUtf8().constData(),
                                                        r.value(0).toString().toUtf8().constData());
                                       return !fault;
                                   });
            if (fault)
                out << c.table;
        } catch (const EngineError& e) {
            if (!source.failed(e))
                throw;
            out << c.table;
        }
    }
    source.settle();
    return out;
}

int RowsOf(Database& db, const QList<TableCount>& counts)
{
    int same = 0;
    for (const TableCount& c : counts)
        same += db.scalar(QStringLiteral("SELECT count(*) FROM main.%1 NOT INDEXED").arg(dao::quoteIdentifier(c.table)))
                    .toLongLong()
                == c.rows;
    return same;
}

QList<LostRows> LostRowsOf(SourceFile& source, Database& fresh, const QList<TableCount>& counts,
                           const Rebuilt& rebuilt, const QStringList& suspects,
                           const QList<QPair<QString, QStringList>>& copies)
{
    QList<LostRows> out;
    for (const TableCount& c : counts) {
        qint64 held = c.rows;
        for (const auto& [index, n] : c.indexes)
            held = std::max(held, n);
        const qint64 written = rebuilt.copied.value(c.table, 0);
        const bool unread = rebuilt.unreadPages.contains(c.table);
        const bool suspect = suspects.contains(c.table);
        if (held <= written && !unread && !suspect)
            continue;
        LostRows lost;
        lost.table = c.table;
        for (const auto& copy : copies)
            if (copy.first == c.table)
                lost.columns = copy.second;
        source.settle();
        const QStringList indexes = IndexesOf(source.db(), c.table);
        QSet<qint64> present;
        fresh.forEachRow(QStringLiteral("SELECT rowid FROM main.%1").arg(dao::quoteIdentifier(c.table)), {},
                          [&](const QVariantList& r) {
                              present.insert(r.value(0).toLongLong());
                              return true;
                          });
        // Every index read round its own damage: together they name the rows the table held.
        QMap<qint64, QHash<QString, QVariant>> found;
        bool named = false; // one index read whole
        for (const QString& index : indexes) {
            MaintenanceStep(QStringLiteral("正在核对表'%1'的索引").arg(c.table));
            source.settle();
            const IndexRows read =
                ReadIndexRound(source, c.table, index, [&](qint64 rowid) { return !present.contains(rowid); });
            named = named || read.whole;
            for (const auto& [rowid, values] : read.entries) {
                QHash<QString, QVariant>& row = found[rowid];
                for (int i = 0; i < read.columns.size(); ++i)
                    if (!row.contains(read.columns.at(i)) || row.value(read.columns.at(i)).isNull())
                        row.insert(read.columns.at(i), values.value(i));
            }
        }
        source.settle();
        if (found.isEmpty() && !named) {
            if (!unread && !suspect)
                continue;
            lost.count = -1;
            lost.why = !indexes.isEmpty() ? QStringLiteral("有数据页不能读出，它的索引也不能读出，不能得知少了哪些行")
                       : unread           ? QStringLiteral("有数据页不能读出，又没有能读出的索引，不能得知少了哪些行")
                                          : QStringLiteral("此表没有索引，检查发现它的数据页有错，不能得知少了哪些行");
            out << lost;
            continue;
        }
        // A whole index names every row the table held: the rows it names that the new file
        // lacks are what is missing, whatever the table's own count held (rows a changed page
        // made up, taken out again). Where none is whole, more may be short than are named.
        lost.count = named ? qint64(found.size()) : std::max<qint64>(held - written, found.size());
        if (lost.count == 0)
            continue; // pages that could not be read held nothing the indexes know of
        if (!named && (unread || suspect))
            lost.why = QStringLiteral("它的索引也有数据页不能读出，可能还少了其他行");
        for (auto it = found.begin(); it != found.end() && lost.rows.size() < LostRowsListed; ++it) {
            addBatchFromKey(c.table, *it);
            lost.rows.append({it.key(), *it});
        }
        out << lost;
    }
    return out;
}

QString RowText(const QStringList& columns, const QHash<QString, QVariant>& values)
{
    QStringList cells;
    for (const QString& col : columns)
        if (!values.value(col).isNull())
            cells << col + QLatin1Char('=') + cellText(values.value(col));
    return cells.join(QStringLiteral("，"));
}

bool WriteLostRowsList(const QString& path, const RebuildReport& report)
{
    const bool rows = !report.standIns.isEmpty() || !report.unplaced.isEmpty() || !report.doubted.isEmpty()
                      || std::any_of(report.lost.begin(), report.lost.end(), [](const LostRows& l) { return !l.rows.isEmpty(); });
    if (!rows)
        return false;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QHash<QString, QSet<qint64>> standIns = stoodIn(report);
    const QHash<QString, int> written = standInsOf(report);
    for (const LostRows& l : report.lost) {
        if (l.count < 0) {
            f.write(QStringLiteral("表'%1'可能缺少行（%2）\n").arg(l.table, l.why).toUtf8());
            continue;
        }
        const QSet<qint64> in = standIns.value(l.table);
        f.write((lostHeading(l, written.value(l.table)) + QStringLiteral("：\n")).toUtf8());
        for (const LostRow& row : l.rows)
            if (!in.contains(row.rowid))
                f.write((RowText(l.columns, row.values) + QLatin1Char('\n')).toUtf8());
    }
    if (!report.standIns.isEmpty()) {
        f.write(QStringLiteral("以下%1行仍被其他数据引用，已按文件中留下的内容补建为替代行：\n")
                    .arg(report.standIns.size())
                    .toUtf8());
        for (const StandIn& s : report.standIns)
            f.write((standInText(s) + QLatin1Char('\n')).toUtf8());
    }
    if (const QStringList drugs = drugsWithoutRatio(report); !drugs.isEmpty())
        f.write((ratioHeading(int(drugs.size())) + QStringLiteral("：\n") + drugs.join(QLatin1Char('\n')) + QLatin1Char('\n'))
                    .toUtf8());
    if (!report.unplaced.isEmpty()) {
        f.write((unplacedHeading(report) + QStringLiteral("：\n")).toUtf8());
        for (const UnplacedRow& row : report.unplaced)
            f.write((unplacedText(row) + QLatin1Char('\n')).toUtf8());
    }
    if (!report.doubted.isEmpty()) {
        f.write((doubtedHeading(report) + QStringLiteral("：\n")).toUtf8());
        for (const DoubtedRow& row : report.doubted)
            f.write((doubtedText(row) + QLatin1Char('\n')).toUtf8());
    }
    return f.error() == QFileDevice::NoError;
}

QStringList LostRowsLines(const RebuildReport& report, const QString& list)
{
    QStringList lines;
    const QHash<QString, QSet<qint64>> standIns = stoodIn(report);
    const QHash<QString, int> written = standInsOf(report);
    bool unwritten = false; // rows the indexes name that nothing took the place of
    for (const LostRows& l : report.lost) {
        if (l.count < 0) {
            lines << QStringLiteral("表'%1'可能缺少行（%2）").arg(l.table, l.why);
            continue;
        }
        const QSet<qint64> in = standIns.value(l.table);
        QList<LostRow> shown;
        for (const LostRow& row : l.rows)
            if (!in.contains(row.rowid))
                shown << row;
        unwritten = unwritten || !shown.isEmpty() || l.count > written.value(l.table);
        lines << lostHeading(l, written.value(l.table)) + (shown.isEmpty() ? QString() : QStringLiteral("，据索引为："));
        for (const LostRow& row : shown.mid(0, LostRowsShown))
            lines << QStringLiteral("  ") + RowText(l.columns, row.values);
        if (shown.size() > LostRowsShown)
            lines << QStringLiteral("  ……");
    }
    if (unwritten)
        lines << QStringLiteral("这些行只在索引中留有部分内容，没有写回数据文件，请按原始单据核对后重新录入。");
    if (!report.standIns.isEmpty())
        addShown(lines,
                 QStringLiteral("以下%1行仍被其他数据引用，已按文件中留下的内容补建为替代行，文件中已无记载的各列须按原始资料补齐：")
                     .arg(report.standIns.size()),
                 report.standIns, standInText);
    if (const QStringList drugs = drugsWithoutRatio(report); !drugs.isEmpty()) {
        lines << ratioHeading(int(drugs.size())) + QStringLiteral("：");
        lines << QStringLiteral("  ") + drugs.mid(0, LostRowsShown).join(QStringLiteral("、"))
                     + (drugs.size() > LostRowsShown ? QStringLiteral("……") : QString());
    }
    if (!report.unplaced.isEmpty())
        addShown(lines, unplacedHeading(report) + QStringLiteral("，请按原始单据核对："), report.unplaced, unplacedText);
    if (!report.doubted.isEmpty())
        addShown(lines, doubtedHeading(report) + QStringLiteral("："), report.doubted, doubtedText);
    lines << report.notes;
    if (!list.isEmpty())
        lines << (!report.lostAny()             ? QStringLiteral("全部须核对的行列在'%1'。")
                  : report.standIns.isEmpty() ? QStringLiteral("全部未能找回的行列在'%1'。")
                                              : QStringLiteral("全部未能找回的行和补建的替代行列在'%1'。"))
                     .arg(list);
    return lines;
}

QString LostRowsListPath(const QString& file)
{
    const QFileInfo fi(file);
    return fi.absoluteDir().filePath(fi.completeBaseName() + QStringLiteral("-丢失的行.txt"));
}

} // namespace qz::data
