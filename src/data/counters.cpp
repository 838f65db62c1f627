#include "data/counters.h"

#include "data/reporter.h"
#include "data/errorreport.h"
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "data/writeretry.h"
#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/sqltext.h"
#include "platform/dao/transaction.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "platform/settings/settingsstore.h"

#include <algorithm>

namespace qz::data {

namespace {

qint64 counterValue(dao::Database& db, const QString& counterColumn)
{
    return db.scalar(QStringLiteral("SELECT %1 FROM \"AutoNum\" LIMIT 1").arg(dao::quoteIdentifier(counterColumn)))
        .toLongLong();
}

bool numberIsTaken(dao::Database& db, const QString& headerTable, const QString& number)
{
    try {
        return db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE \"单号\" = ?").arg(dao::quoteIdentifier(headerTable)),
                         {number})
                   .toLongLong()
            > 0;
    } catch (const dao::EngineError&) {
        return false; // cannot tell: report the duplicate rather than burn numbers on it
    }
}

QString numberFrom(const QString& prefix, qint64 counter)
{
    return prefix + rt::Format(rt::Today(), QStringLiteral("yymmdd")) + QString::number(counter);
}

// The day the counters count (`AutoNum`.`Date`); null when the row or its date is missing.
QDate counterDay(dao::Database& db)
{
    const QVariant stored = db.scalar(QStringLiteral("SELECT \"Date\" FROM \"AutoNum\" LIMIT 1"));
    return stored.isNull() ? QDate() : stored.toDateTime().date();
}

} // namespace

QString IssuedNumbersStatement()
{
    return QStringLiteral("CREATE TABLE %1 (\"单号\" TEXT(20) COLLATE NOCASE PRIMARY KEY)")
        .arg(dao::quoteIdentifier(IssuedNumbersTable));
}

namespace {

bool hasCounterRow(dao::Database& db)
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM \"AutoNum\"")).toLongLong() > 0;
}

// Every number a document was stored under stays here when the document is voided or
// deleted: the counters follow one day at a time and cannot tell which numbers of another
// day were given. Files of earlier versions get the table with their first save.
// Asked inside a save's transaction: where the table is there, the engine answers from the
// schema it holds, without reading the file's table of tables.
void ensureIssuedNumbers(dao::Database& db)
{
    static const QString statement =
        IssuedNumbersStatement().replace(QStringLiteral("CREATE TABLE "), QStringLiteral("CREATE TABLE IF NOT EXISTS "));
    db.execute(statement);
}

bool isTakenOrIssued(dao::Database& db, const QString& headerTable, const QString& number)
{
    return db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 WHERE \"单号\" = ?) "
                                    "OR EXISTS (SELECT 1 FROM %2 WHERE \"单号\" = ?)")
                         .arg(dao::quoteIdentifier(headerTable), dao::quoteIdentifier(IssuedNumbersTable)),
                     {number, number})
               .toLongLong()
        != 0;
}

// The counter part of a number of the day that dayPart ("RK260309") names; -1 for any other.
qint64 sequenceOf(const QString& number, const QString& dayPart)
{
    if (!number.startsWith(dayPart, Qt::CaseInsensitive))
        return -1;
    const QString tail = number.mid(dayPart.size());
    if (tail.isEmpty() || tail.size() > 18 || std::any_of(tail.begin(), tail.end(), [](QChar c) { return c < u'0' || c > u'9'; }))
        return -1;
    return tail.toLongLong();
}

// The highest counter part given on the day of dayPart, stored or issued; -1 when none.
qint64 highestSequence(dao::Database& db, const QString& headerTable, const QString& dayPart)
{
    // The day part holds letters and digits only: nothing in it is a LIKE wildcard.
    const QString sql = QStringLiteral("SELECT max(CAST(substr(\"单号\", %1) AS INTEGER)) FROM %2 "
                                       "WHERE \"单号\" LIKE ? AND length(\"单号\") > %3 "
                                       "AND substr(\"单号\", %1) NOT GLOB '*[^0-9]*'")
                            .arg(dayPart.size() + 1);
    qint64 highest = -1;
    for (const QString& table : {headerTable, IssuedNumbersTable}) {
        const QVariant v = db.scalar(sql.arg(dao::quoteIdentifier(table)).arg(dayPart.size()), {dayPart + u'%'});
        if (!v.isNull())
            highest = std::max(highest, v.toLongLong());
    }
    return highest;
}

// Read under the save's write lock. A number drawn before it (when the window started the
// document, before a question round, or before midnight) may meanwhile have been stored by
// another seat and voided again, so that no duplicate would tell: the issued numbers do. The
// counter speaks only for the day it carries: a seat whose clock runs a day ahead looks to the
// file exactly like the first seat past midnight, so a number of a day the counter does not
// carry is found from the numbers that day has given.
QString numberForSave(dao::Database& db, const DocumentKindInfo& info, const QString& number)
{
    const QDate today = rt::Today();
    const QString dayPart = numberFrom(info.prefix, 0).chopped(1);
    const bool counterIsToday = counterDay(db) == today;
    const qint64 counter = counterIsToday ? counterValue(db, info.counterColumn()) : 0;

    qint64 sequence = sequenceOf(number, dayPart);
    if (sequence < 0) {
        // Another day's number (drawn before midnight, or under a clock set back) keeps its
        // place while no document ever had it.
        if (!number.isEmpty() && !isTakenOrIssued(db, info.headerTable, number))
            return number;
        sequence = counter;
    } else {
        sequence = std::max(sequence, counter);
    }
    if (!isTakenOrIssued(db, info.headerTable, numberFrom(info.prefix, sequence)))
        return numberFrom(info.prefix, sequence);
    sequence = std::max(sequence + 1, highestSequence(db, info.headerTable, dayPart) + 1);
    while (isTakenOrIssued(db, info.headerTable, numberFrom(info.prefix, sequence)))
        ++sequence;
    return numberFrom(info.prefix, sequence);
}

// After a document is stored under number: the counter moves on when it carries this
// computer's day, past the number when the number is of that day. A counter that carries
// another day (a seat whose clock is ahead, or the day before midnight) is left alone.
void advanceCounter(dao::Database& db, const DocumentKindInfo& info, const QString& number)
{
    if (!hasCounterRow(db)) {
        BumpDocCounter(db, info.counterColumn()); // 3021, as ever
        return;
    }
    const QDate day = counterDay(db);
    if (day != rt::Today())
        return;
    const qint64 sequence = sequenceOf(number, info.prefix + rt::Format(day, QStringLiteral("yymmdd")));
    db.execute(QStringLiteral("UPDATE \"AutoNum\" SET %1 = max(%1, ?) + 1").arg(dao::quoteIdentifier(info.counterColumn())),
               {std::max<qint64>(sequence, 0)});
}

} // namespace

bool CheckDocumentDay()
{
    try {
        return CheckDocumentDay(SharedDatabase());
    } catch (...) {
        ShowError(0);
        return false;
    }
}

bool CheckDocumentDay(dao::Database& db)
{
    try {
        const QDate today = rt::Today();
        if (session().LoginDay.isValid() && session().LoginDay > today) {
            Alert(QStringLiteral("系统日期被修改!可能引起单号重复！"), 3000,
                                 AlertSound::Stop);
            return false;
        }

        enum class Due { Nothing, Row, Reset };
        const auto due = [&db, &today] {
            if (db.scalar(QStringLiteral("SELECT count(*) FROM \"AutoNum\"")).toLongLong() == 0)
                return Due::Row;
            const QVariant stored = db.scalar(QStringLiteral("SELECT \"Date\" FROM \"AutoNum\" LIMIT 1"));
            return stored.isNull() || stored.toDateTime().date() != today ? Due::Reset : Due::Nothing;
        };

        // Most checks find the counters of today: a plain read, so that opening the file or
        // starting a document never waits for another seat's save. Only a due change takes the
        // write lock, and reads again under it: two seats starting on a new day must not both
        // reset, or the second would take back numbers the first already gave.
        bool reset = false;
        if (due() != Due::Nothing) {
            dao::Transaction tx(db);
            switch (due()) {
            case Due::Row:
                db.execute(QStringLiteral("INSERT INTO \"AutoNum\" (\"Date\") VALUES (?)"), {today});
                break;
            case Due::Reset:
                db.execute(QStringLiteral("UPDATE \"AutoNum\" SET \"采购计划\" = 0, \"库存变动\" = 0, \"入库资料\" = 0, "
                                          "\"药品请领\" = 0, \"库存调拨\" = 0, \"库存损耗\" = 0, \"药品销售\" = 0, "
                                          "\"库存盘点\" = 0, \"库存退货\" = 0, \"Date\" = ?"),
                           {today});
                reset = true;
                break;
            case Due::Nothing:
                break;
            }
            tx.commit();
        }
        if (reset) {
            // Told after the commit: no toast waits while this seat holds the write lock.
            Alert(
                                 QStringLiteral("系统日期已改变！今天日期是'") + rt::Format(today, QStringLiteral("YYYY年MM月DD日"))
                                     + QStringLiteral("',如果不是请调整日期后按下确定！"),
                                 3000, AlertSound::Notice);
            settings::SaveSetting(session().SettingsAppName, QStringLiteral("System"), QStringLiteral("Date"),
                                  rt::Format(today, QStringLiteral("yymmdd")));
            session().LoginDay = today;
        }
        return true;
    } catch (...) {
        ShowError(0);
        return false;
    }
}

void RecordIssuedNumber(dao::Database& db, const QString& number)
{
    ensureIssuedNumbers(db);
    db.execute(QStringLiteral("INSERT OR IGNORE INTO %1 (\"单号\") VALUES (?)").arg(dao::quoteIdentifier(IssuedNumbersTable)),
               {number});
}

QString CounterDayNotice(dao::Database& db)
{
    const QDate carried = counterDay(db);
    const QDate today = rt::Today();
    // Counters a day or more behind are no fault of the clock: nobody has started a document
    // today yet (a document begun before midnight and saved after it).
    if (!carried.isValid() || carried <= today)
        return {};
    const QString format = QStringLiteral("YYYY年MM月DD日");
    return QStringLiteral("本机日期是'") + rt::Format(today, format) + QStringLiteral("'，而数据文件中的单号日期是'")
           + rt::Format(carried, format) + QStringLiteral("'，请核对本机日期！单号将按本机日期编排。");
}

QString DocumentNumber(DocumentKind kind)
{
    return DocumentNumber(SharedDatabase(), kind);
}

QString DocumentNumber(dao::Database& db, DocumentKind kind)
{
    const DocumentKindInfo& info = KindInfo(kind);
    return numberFrom(info.prefix, counterValue(db, info.counterColumn()));
}

void BumpDocCounter(dao::Database& db, const QString& counterColumn)
{
    const QString col = dao::quoteIdentifier(counterColumn);
    db.execute(QStringLiteral("UPDATE \"AutoNum\" SET %1 = %1 + 1").arg(col));
    if (db.recordsAffected() == 0)
        throw dao::EngineError(dao::ErrorNumber::NoCurrentRecord, QStringLiteral("没有当前记录。"));
}

QString RetryDocumentNumber(dao::Database& db, const QString& counterColumn, int& retryCount, const QString& prefix)
{
    if (retryCount > 5) {
        BumpDocCounter(db, counterColumn);
        retryCount = 0;
    }
    return numberFrom(prefix, counterValue(db, counterColumn));
}

bool StoreUnderFreeNumber(dao::Database& db, DocumentKind kind, const std::function<void(const QString&)>& writeDocument,
                          QString* numberShown)
{
    const DocumentKindInfo& info = KindInfo(kind);
    QString number = numberShown ? *numberShown : QString();
    try {
        // Before the write lock: no toast shows while this seat holds it.
        const QString notice = CounterDayNotice(db);
        if (!notice.isEmpty())
            Alert(notice, 3000, AlertSound::Notice);
    } catch (const dao::EngineError&) {
        // Only a notice: the save itself meets whatever stopped the read.
    }

    int retryCount = 0;
    for (int attempt = 1;; ++attempt) {
        try {
            RetryWhileLocked([&] {
                dao::Transaction tx(db);
                ensureIssuedNumbers(db);
                number = numberForSave(db, info, number);
                writeDocument(number);
                RecordIssuedNumber(db, number);
                advanceCounter(db, info, number);
                tx.commit();
            });
            if (numberShown)
                *numberShown = number;
            return true;
        } catch (const dao::EngineError& e) {
            // The transaction is rolled back by now. Only a number another seat has stored is
            // worth another attempt: a duplicate anywhere else (a line, a catalogue code) would
            // fail the identical transaction again, and each attempt would burn a number.
            if (e.number() != dao::ErrorNumber::DuplicateKey || attempt >= MaxSaveAttempts
                || !numberIsTaken(db, info.headerTable, number)) {
                ShowError(0, {e.number(), e.text()});
                return false;
            }
        } catch (const SaveAbandoned&) {
            return false;
        } catch (...) {
            ShowError(0);
            return false;
        }

        ++retryCount;
        try {
            number = RetryDocumentNumber(db, info.counterColumn(), retryCount, info.prefix);
            if (numberShown)
                *numberShown = number;
        } catch (...) {
            ShowError(0);
            return false;
        }
    }
}

} // namespace qz::data
