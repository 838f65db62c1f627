/*
 * Replaces the basic tables of the live file with those of a chosen backup, in two passes over
 * that backup. CheckMasterImport issues no writes of its own: it either refuses with a message or
 * returns the columns to copy for each table. ImportMasterData takes that result and, in one
 * transaction, empties the document and basic tables and refills the basic ones. Both passes
 * convert values through streamRows, so what is tested is what is later written. Each pass opens
 * the source anew, so the second can still refuse.
 */
#include "data/masterimport.h"

#include <algorithm>

#include "data/errorreport.h"
#include "data/columnvalue.h"
#include "data/filemaintenance.h"
#include "data/seats.h"
#include "data/readinmarks.h"
#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/sqltext.h"
#include "platform/dao/transaction.h"

#include <QFileInfo>
#include <QHash>

#include <functional>

#include <optional>

namespace qz::data {

namespace {

using dao::EngineError;

// Leaves ok at its default; only the end of CheckMasterImport sets it to true. ImportMasterData
// hands the message on when it is given such a result.
MasterImportCheck refused(const QString& message)
{
    MasterImportCheck c;
    c.message = message;
    return c;
}

QString engineMessage(int number, const QString& text)
{
    return QStringLiteral("错误号：") + QString::number(number) + QLatin1Char('\n') + ErrorText({number, text});
}

QString seatsRefusal(const QStringList& seats)
{
    return QStringLiteral("其他计算机上的操作员正在使用系统：") + seats.join(QStringLiteral("、"))
           + QStringLiteral("。请他们退出系统后再试，数据文件未改动");
}

// Reads the rows of one master table from the source, one at a time, each value taken to the
// type of its live column, and hands each to row. Returns why a value does not fit, or empty.
QString streamRows(dao::Database& src, const MasterTableRows& t, const std::function<void(const QVariantList&)>& row)
{
    // Naming the columns fixes their order in the result, so values[i] belongs to t.targets[i]
    // below.
    QStringList quoted;
    for (const QString& c : t.columns)
        quoted << dao::quoteIdentifier(c);
    QString problem;
    // Counts rows from 1 in reading order for the message. The query has no ORDER BY, so the
    // number is a position in this reading and not a key: an unfit value in the third row read is
    // reported as 第3行.
    int n = 0;
    // The source is a data file of this system: its codes are the codes, as it stores them.
    ValueDoor door;
    door.keepForms = true;
    src.forEachRow(QStringLiteral("SELECT %1 FROM %2").arg(quoted.join(QStringLiteral(", ")), dao::quoteIdentifier(t.table)),
                   {}, [&](const QVariantList& values) {
                       ++n;
                       QVariantList converted;
                       converted.reserve(values.size());
                       for (int i = 0; i < values.size() && i < t.targets.size(); ++i) {
                           QString why;
                           const std::optional<QVariant> v = ValueForColumn(values[i], t.targets[i], &why, door);
                           // The first value that does not fit ends the reading. Its row is not
                           // handed on, but the rows before it already were, so a caller that
                           // writes must be able to undo them.
                           if (!v) {
                               problem = QStringLiteral("表'%1'第%2行的列'%3'%4，不能导入")
                                             .arg(t.table).arg(n).arg(t.targets[i].name, why);
                               return false;
                           }
                           converted << *v;
                       }
                       row(converted);
                       return true;
                   });
    return problem;
}

} // namespace

const QStringList& MasterImportEmptiedTables()
{
    static const QStringList tables = {
        QStringLiteral("采购计划"), QStringLiteral("入库资料"), QStringLiteral("库存调拨"), QStringLiteral("库存损耗"),
        QStringLiteral("药品销售"), QStringLiteral("药品请领"), QStringLiteral("库存盘点"), QStringLiteral("库存退货"),
        QStringLiteral("FCKC"),
    };
    return tables;
}

// This order is also the order of work: CheckMasterImport appends to check.tables in it, and
// ImportMasterData both deletes and inserts in the order of check.tables.
const QStringList& MasterImportTables()
{
    static const QStringList tables = {
        QStringLiteral("Users"),     QStringLiteral("库房资料"),  QStringLiteral("计量单位"),
        QStringLiteral("分销客户"),  QStringLiteral("供货单位"),  QStringLiteral("Prod_Dept"),
        QStringLiteral("Prod_Type"), QStringLiteral("Prod_Seek"), QStringLiteral("药品名录"),
    };
    return tables;
}

QString MasterImportStartText()
{
    return QStringLiteral("此操作将导入原备份数据中的基本资料，现用数据(基本资料及单据数据和库存资料)将丢掉，请确认是否继续。");
}

QString MasterImportConfirmText()
{
    return QStringLiteral("已输入要导入的数据，确定吗？注：确认后此操作将不可撤消！");
}

QString MasterImportDoneText()
{
    return QStringLiteral("成功导入数据，请退出系统重新登陆！");
}

MasterImportCheck CheckMasterImport(dao::Database& live, const QString& dataFile, const QString& source,
                                    int openWindows, const QStringList& clearSeats)
{
    if (IsSameFile(source, dataFile))
        return refused(QStringLiteral("不能从正在使用的数据文件中导入基本资料，请选择备份数据文件"));
    if (openWindows != 0)
        return refused(CloseWindowsText);
    try {
        const QStringList seats = OtherSeatsOnline(live);
        // Every seat online must be among those named in clearSeats. With A and B online and only
        // A named, the import is refused and the message lists both.
        const bool allConfirmed = std::all_of(seats.begin(), seats.end(), [&](const QString& seat) { return clearSeats.contains(seat); });
        if (!seats.isEmpty() && !allConfirmed)
            return refused(seatsRefusal(seats));
    } catch (const EngineError& e) {
        return refused(engineMessage(e.number(), e.text()));
    }
    if (!QFileInfo(source).isFile())
        return refused(QStringLiteral("找不到数据文件'") + source + QStringLiteral("'"));

    std::unique_ptr<dao::Database> src;
    try {
        src = OpenUntrustedWithDataKey(source);
        // SQLite opens a file without reading it, so a wrong key or a file that is no database
        // shows only at the first query. This one brings that failure here, where it gets the
        // message for an unreadable file.
        src->scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
    } catch (const EngineError& e) {
        return refused(UnreadableFileText(source, e, QStringLiteral("数据文件")) + QStringLiteral("，不能导入"));
    }
    if (const QString why = UntrustedFileRefusal(*src, source, QStringLiteral("不能导入")); !why.isEmpty())
        return refused(why);

    MasterImportCheck check;
    try {
        const QStringList present = src->tableNames();
        for (const QString& table : MasterImportTables()) {
            if (!present.contains(table))
                return refused(engineMessage(dao::ErrorNumber::TableNotFound, QString()));
            // Names are matched exactly, case included. A column of the source that the live table
            // lacks refuses the import; one that only the live table has is no obstacle, as the
            // INSERT leaves it out and it takes its default.
            QHash<QString, dao::FieldInfo> liveColumns;
            for (const dao::FieldInfo& f : live.columns(table))
                liveColumns.insert(f.name, f);
            MasterTableRows t;
            t.table = table;
            for (const dao::FieldInfo& f : src->columns(table)) {
                const auto it = liveColumns.constFind(f.name);
                if (it == liveColumns.constEnd())
                    return refused(engineMessage(dao::ErrorNumber::ItemNotFound,
                                                 dao::ItemNotFoundText(f.name, table, source)));
                t.columns << f.name;
                t.targets << *it;
            }
            // A trial run: each row is converted and the result dropped, so an unfit value is
            // found before anything is deleted.
            const QString problem = streamRows(*src, t, [](const QVariantList&) {});
            if (!problem.isEmpty())
                return refused(problem);
            check.tables << t;
        }
        // Selecting the constant 1 makes a null result mean that no row matched, whatever the
        // columns of the row hold.
        const QVariant admin =
            src->scalar(QStringLiteral("SELECT 1 FROM \"Users\" WHERE \"姓名\" = ?"), {QStringLiteral("admin")});
        if (admin.isNull())
            return refused(QStringLiteral("'") + source + QStringLiteral("'的操作员中没有admin，导入后将无法管理系统，不能导入"));
    } catch (const EngineError& e) {
        return refused(QStringLiteral("'") + source + QStringLiteral("'已损坏或不是本系统的数据文件（") + e.text()
                       + QStringLiteral("），不能导入"));
    }
    check.ok = true;
    check.source = source;
    // Carried along so that the import clears the seats named for this check and no others.
    check.clearSeats = clearSeats;
    return check;
}

MasterImportResult ImportMasterData(dao::Database& live, const MasterImportCheck& checked)
{
    if (!checked.ok)
        return {false, checked.message};
    try {
        // The lock comes first: a seat that signs on or saves after this check waits for the commit.
        dao::Transaction tx(live);
        // The seats are read again under the lock, since one may have signed on after the check.
        // Like each return before commit(), this one leaves the transaction uncommitted.
        const QStringList seats = OtherSeatsOnline(live);
        if (!seats.isEmpty() && !ClearStaleSeats(live, checked.clearSeats))
            return {false, seatsRefusal(seats)};
        // Opened before the first DELETE, so a source that has become unreadable stops the import
        // while the tables are still full.
        std::unique_ptr<dao::Database> src = OpenUntrustedWithDataKey(checked.source);
        for (const QString& table : MasterImportEmptiedTables())
            live.execute(QStringLiteral("DELETE FROM ") + dao::quoteIdentifier(table));
        // Has to follow the deletes above, as it must find the document tables already empty.
        DropMarksOfGoneDocuments(live);
        // The catalogue goes last in the emptying and the filling order alike; FCKC and the
        // document lines, which name its drugs, are gone by then.
        for (const MasterTableRows& t : checked.tables)
            live.execute(QStringLiteral("DELETE FROM ") + dao::quoteIdentifier(t.table));
        for (const MasterTableRows& t : checked.tables) {
            QStringList names, marks;
            for (const QString& c : t.columns) {
                names << dao::quoteIdentifier(c);
                marks << QStringLiteral("?");
            }
            // The three values go into one arg() call, which fills the places in a single pass; a
            // name that itself contained %2 would not be taken for a place. Columns a and b give
            // two quoted names and VALUES (?, ?).
            const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(dao::quoteIdentifier(t.table), names.join(QStringLiteral(", ")),
                                         marks.join(QStringLiteral(", ")));
            // Each row is inserted as it is read, so no table is held in memory whole. The row has
            // one value per placeholder, because columns and targets were filled in pairs by the
            // check.
            const QString problem = streamRows(*src, t, [&](const QVariantList& row) { live.execute(sql, row); });
            if (!problem.isEmpty())
                return {false, problem}; // the source changed since the check
        }
        // Stays inside the try so that a failing commit is reported as a failed import.
        tx.commit();
    } catch (const EngineError& e) {
        return {false, engineMessage(e.number(), e.text())};
    }
    return {true, QString()};
}

} // namespace qz::data
