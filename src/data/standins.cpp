#include "data/standins.h"

#include "data/documentkinds.h"
#include "data/passwords.h"
#include "data/schema.h"
#include "data/stockkey.h"
#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/sqltext.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/overflowerror.h"

#include <QHash>
#include <QSet>

#include <optional>

namespace qz::data {

namespace {

using dao::Database;

const QString Catalogue = QStringLiteral("药品名录");

// Keys compare as the program's text columns do: without regard to ASCII case.
QString folded(const QString& key)
{
    QString out = key;
    for (QChar& c : out)
        if (c.unicode() < 0x80)
            c = c.toLower();
    return out;
}

bool hasColumn(Database& db, const QString& table, const QString& column)
{
    for (const dao::FieldInfo& f : db.columns(table))
        if (f.name.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The one value the rows a statement gives agree on; none when they give none or differ.
std::optional<QVariant> agreed(Database& db, const QString& sql, const QVariantList& params)
{
    std::optional<QVariant> one;
    bool differ = false;
    db.forEachRow(sql, params, [&](const QVariantList& r) {
        const QVariant v = r.value(0);
        if (v.isNull() || v.toString().isEmpty())
            return true;
        if (one && one->toString() != v.toString()) {
            differ = true;
            return false;
        }
        one = v;
        return true;
    });
    return differ ? std::nullopt : one;
}

// A row the kept rows refer to and the rebuilt file lacks.
struct Missing {
    QString table;
    QString column; // the key the referring rows name it by
    QString key;
};

// What the drug's batches and lines tell of a lost drug: the loose unit its batches count in;
// as its whole unit the one other unit its kept lines name, if exactly one, with no pack ratio,
// else the loose unit again at ratio 1; its name where no index told it. Nothing kept tells the
// ratio (a batch row's 进价 is the line's price per the line's unit): taken as any number it
// would move stock by a guess at every void or edit of a document in the whole unit, so the
// ratio stays empty and such a posting is refused until the clerk sets it in the catalogue.
void drugFromNamingRows(Database& db, const QString& code, QHash<QString, QVariant>& told, QString* note)
{
    const QString name = QStringLiteral("名称");
    if (told.value(name).isNull()) {
        QStringList sources{QStringLiteral("SELECT \"名称\" FROM \"FCKC\" WHERE \"编号\" = ?1")};
        for (const DocumentKindInfo& k : DocumentKinds())
            sources << QStringLiteral("SELECT \"名称\" FROM %1 WHERE \"编号\" = ?1").arg(dao::quoteIdentifier(k.lineTable));
        if (const auto v = agreed(db, sources.join(QStringLiteral(" UNION ")), {code}))
            told.insert(name, *v);
    }
    const QString ratio = QStringLiteral("整散比");
    const auto loose = agreed(db, QStringLiteral("SELECT \"单位\" FROM \"FCKC\" WHERE \"编号\" = ?"), {code});
    if (loose) {
        // Units compare as the conversion compares them: by their exact text.
        QSet<QString> others;
        for (const DocumentKindInfo& k : DocumentKinds()) {
            if (!hasColumn(db, k.lineTable, QStringLiteral("单位")))
                continue;
            db.forEachRow(QStringLiteral("SELECT DISTINCT \"单位\" COLLATE BINARY FROM %1 WHERE \"编号\" = ?")
                              .arg(dao::quoteIdentifier(k.lineTable)),
                          {code}, [&](const QVariantList& r) {
                              const QString unit = r.value(0).toString();
                              if (!unit.isEmpty() && unit != loose->toString())
                                  others.insert(unit);
                              return others.size() < 2;
                          });
        }
        told.insert(QStringLiteral("散量单位"), *loose);
        if (others.size() == 1) {
            const QString whole = *others.cbegin();
            told.insert(QStringLiteral("整量单位"), whole);
            // Written empty (the column's default would be a guess) and said as untold; the
            // message names every such drug and what waits for its ratio.
            told.insert(ratio, QVariant());
            return;
        }
        told.insert(QStringLiteral("整量单位"), *loose);
    }
    // One unit, or no telling which of several is the whole one: quantities and prices stay per
    // loose unit, right as they are, until the clerk sets the whole unit.
    told.insert(ratio, 1.0);
    *note = QStringLiteral("整散比文件中已无记载，按1记，整量单位同散量单位，数量和价格仍按散量单位计");
}

// What a lost document's kept lines tell of its header: the room their batches lie in, and, when
// none of its lines was lost, their number and totals.
void headerFromLines(Database& db, const DocumentKindInfo& kind, const QString& number, const QList<LostRows>& lost,
                     QHash<QString, QVariant>& told)
{
    const QString lines = dao::quoteIdentifier(kind.lineTable);
    if (!kind.roomColumn.isEmpty() && hasColumn(db, kind.lineTable, LineBatchKeyColumn)) {
        if (const auto room = agreed(db,
                                     QStringLiteral("SELECT f.\"库房\" FROM %1 l JOIN \"FCKC\" f ON f.\"Index\" = l.%2 "
                                                    "WHERE l.\"单号\" = ?")
                                         .arg(lines, dao::quoteIdentifier(LineBatchKeyColumn)),
                                     {number}))
            told.insert(kind.roomColumn, *room);
    }
    for (const LostRows& l : lost) {
        if (l.table != kind.lineTable)
            continue;
        if (l.count < 0 || !l.why.isEmpty())
            return; // how many of its lines were lost nobody can tell
        for (const LostRow& row : l.rows)
            if (folded(row.values.value(QStringLiteral("单号")).toString()) == folded(number))
                return;
    }
    const bool counted = kind.kind == DocumentKind::StockTaking;
    qint64 count = 0;
    rt::Currency cost, sale, margin;
    bool summed = !counted;
    const QString sums = counted ? QString() : QStringLiteral(", \"进价合计\", \"售价合计\"");
    db.forEachRow(QStringLiteral("SELECT 1%1 FROM %2 WHERE \"单号\" = ?").arg(sums, lines), {number},
                  [&](const QVariantList& r) {
                      ++count;
                      if (summed) {
                          try {
                              cost += rt::Currency(r.value(1).toDouble());
                              sale += rt::Currency(r.value(2).toDouble());
                              margin = sale - cost;
                          } catch (const rt::OverflowError&) {
                              // Lines another tool wrote (or a crafted backup) may hold amounts no
                              // document of this program adds up to: the header gets no totals,
                              // which its stand-in then names among what the file no longer
                              // tells, and the lines stay as they are.
                              summed = false;
                          }
                      }
                      return true;
                  });
    told.insert(counted ? QStringLiteral("盘点行数") : QStringLiteral("行数"), count);
    if (summed) {
        told.insert(QStringLiteral("进价合计"), cost.toDouble());
        told.insert(QStringLiteral("售价合计"), sale.toDouble());
        told.insert(QStringLiteral("差价合计"), margin.toDouble());
    }
}

} // namespace

QList<StandIn> WriteStandIns(Database& fresh, const QList<LostRows>& lost)
{
    // Only a row this read lost is stood in for: a reference to a row the file never held is no
    // damage, and the check of the new file refuses it.
    QSet<QString> lostTables;
    for (const LostRows& l : lost)
        lostTables.insert(folded(l.table));
    if (lostTables.isEmpty())
        return {};
    // The tables that refer to a table that lost rows; none: nothing to check.
    QStringList referring;
    for (const QString& table : fresh.tableNames()) {
        bool refers = false;
        fresh.forEachRow(QStringLiteral("PRAGMA main.foreign_key_list(%1)").arg(dao::quoteIdentifier(table)), {},
                       [&](const QVariantList& r) {
                           refers = lostTables.contains(folded(r.value(2).toString()));
                           return !refers;
                       });
        if (refers)
            referring << table;
    }
    if (referring.isEmpty())
        return {};

    struct Finding {
        QString table;
        qint64 rowid;
        QString parent;
        int reference;
    };
    QList<Finding> findings;
    for (const QString& table : referring)
        fresh.forEachRow(QStringLiteral("PRAGMA main.foreign_key_check(%1)").arg(dao::quoteIdentifier(table)), {},
                       [&](const QVariantList& r) {
                           if (lostTables.contains(folded(r.value(2).toString())))
                               findings.append({r.value(0).toString(), r.value(1).toLongLong(), r.value(2).toString(),
                                                r.value(3).toInt()});
                           return true;
                       });
    QList<Missing> missing;
    QSet<QString> seen;
    QHash<QString, QHash<int, QPair<QString, QString>>> references; // table -> id -> (from, to)
    for (const Finding& f : findings) {
        if (!references.contains(f.table)) {
            QHash<int, QPair<QString, QString>>& of = references[f.table];
            fresh.forEachRow(QStringLiteral("PRAGMA main.foreign_key_list(%1)").arg(dao::quoteIdentifier(f.table)), {},
                           [&](const QVariantList& r) {
                               of.insert(r.value(0).toInt(), {r.value(3).toString(), r.value(4).toString()});
                               return true;
                           });
        }
        const auto [from, to] = references.value(f.table).value(f.reference);
        const QString key = fresh.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                                           .arg(dao::quoteIdentifier(from), dao::quoteIdentifier(f.table)),
                                       {f.rowid})
                                .toString();
        if (to.isEmpty() || key.isEmpty())
            continue;
        if (!seen.contains(f.parent + QLatin1Char('\n') + folded(key))) {
            seen.insert(f.parent + QLatin1Char('\n') + folded(key));
            missing.append({f.parent, to, key});
        }
    }

    QList<StandIn> out;
    fresh.beginTrans();
    for (const Missing& m : missing) {
        QHash<QString, QVariant> told;
        std::optional<qint64> rowid;
        // What the indexes held of the lost row.
        for (const LostRows& l : lost) {
            if (l.table != m.table)
                continue;
            for (const LostRow& row : l.rows) {
                if (folded(row.values.value(m.column).toString()) != folded(m.key))
                    continue;
                rowid = row.rowid;
                for (auto it = row.values.begin(); it != row.values.end(); ++it)
                    if (!it.value().isNull())
                        told.insert(it.key(), it.value());
                break;
            }
        }
        if (told.value(m.column).isNull())
            told.insert(m.column, m.key);
        StandIn standIn;
        standIn.table = m.table;
        standIn.lostRowid = rowid.value_or(0);
        if (m.table == Catalogue)
            drugFromNamingRows(fresh, told.value(m.column).toString(), told, &standIn.note);
        else if (const std::optional<DocumentKind> kind = KindOfHeaderTable(m.table))
            headerFromLines(fresh, KindInfo(*kind), told.value(m.column).toString(), lost, told);
        if (rowid && fresh.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE rowid = ?").arg(dao::quoteIdentifier(m.table)),
                                {*rowid})
                             .toInt()
                         != 0)
            rowid.reset();

        QStringList columns, marks;
        QVariantList values;
        if (rowid) {
            columns << QStringLiteral("rowid");
            marks << QStringLiteral("?");
            values << *rowid;
        }
        for (const dao::FieldInfo& f : fresh.columns(m.table)) {
            if (!told.contains(f.name)) {
                standIn.untold << f.name;
                continue;
            }
            // Told empty: written so, in place of the column's default, and said as untold.
            if (told.value(f.name).isNull())
                standIn.untold << f.name;
            else
                standIn.values.append({f.name, told.value(f.name)});
            columns << dao::quoteIdentifier(f.name);
            marks << QStringLiteral("?");
            values << told.value(f.name);
        }
        fresh.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(dao::quoteIdentifier(m.table), columns.join(QStringLiteral(", ")),
                             marks.join(QStringLiteral(", "))),
                    values);
        out << standIn;
    }
    fresh.commitTrans();
    return out;
}

QString WriteVersionRow(Database& fresh, const QString& version, const QDate& today)
{
    WriteSystemRow(fresh, version, today);
    return QStringLiteral("表'System'中记录版本的行不能读出，已按各表现有的列写为版本%1，并记下今天的日期。").arg(version);
}

QString WriteAdminIfLost(Database& fresh, QList<LostRows>& lost)
{
    const QString users = QStringLiteral("Users");
    const auto it = std::find_if(lost.begin(), lost.end(), [&](const LostRows& l) { return l.table == users; });
    if (it == lost.end())
        return {};
    if (fresh.scalar(QStringLiteral("SELECT count(*) FROM \"Users\" WHERE \"姓名\" = 'admin' COLLATE BINARY")).toInt() > 0)
        return {};
    WriteAdminRow(fresh);
    QStringList others;
    for (const LostRow& row : it->rows) {
        const QString name = row.values.value(QStringLiteral("姓名")).toString();
        if (!name.isEmpty() && name != QLatin1String("admin"))
            others << name;
    }
    // Written back: no longer a row to re-enter.
    const bool unknown = it->count < 0 || !it->why.isEmpty();
    if (it->rows.removeIf([](const LostRow& row) {
            return row.values.value(QStringLiteral("姓名")).toString() == QLatin1String("admin");
        }) > 0
        && it->count > 0)
        --it->count;
    if (it->count == 0 && it->rows.isEmpty() && !unknown)
        lost.erase(it);
    QString text = QStringLiteral("操作员'admin'已丢失，已按新数据文件重写：密码恢复为初始密码，拥有全部权限");
    if (!others.isEmpty())
        text += QStringLiteral("；以下人员已丢失，须重新添加：") + others.join(QStringLiteral("、"));
    else if (unknown)
        text += QStringLiteral("；其他人员是否丢失不能得知，请核对人员资料");
    return text + QStringLiteral("。");
}

} // namespace qz::data
