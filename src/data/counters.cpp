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

// Read under the save's write lock: a number drawn before it (when the window started the
// document, or before a question round) may meanwhile have been stored by another seat and
// voided again, so that no duplicate would tell; its counter part below the counter shows it.
QString numberNotBehindCounter(dao::Database& db, const DocumentKindInfo& info, const QString& number)
{
    const qint64 counter = counterValue(db, info.counterColumn());
    if (number.isEmpty())
        return numberFrom(info.prefix, counter);
    const QString today = numberFrom(info.prefix, 0).chopped(1);
    if (!number.startsWith(today, Qt::CaseInsensitive))
        return number; // another day's number (a clock set back): the duplicate check answers it
    const QString tail = number.mid(today.size());
    if (tail.isEmpty() || tail.size() > 18 || std::any_of(tail.begin(), tail.end(), [](QChar c) { return c < u'0' || c > u'9'; }))
        return number;
    return tail.toLongLong() < counter ? numberFrom(info.prefix, counter) : number;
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

bool SaveNewDocument(DocumentKind kind, const std::function<void(const QString&)>& writeDocument, QString* numberShown)
{
    try {
        return SaveNewDocument(SharedDatabase(), kind, writeDocument, numberShown);
    } catch (...) {
        ShowError(0);
        return false;
    }
}

bool SaveNewDocument(dao::Database& db, DocumentKind kind, const std::function<void(const QString&)>& writeDocument,
                     QString* numberShown)
{
    const DocumentKindInfo& info = KindInfo(kind);
    QString number = numberShown ? *numberShown : QString();

    int retryCount = 0;
    for (int attempt = 1;; ++attempt) {
        try {
            RetryWhileLocked([&] {
                dao::Transaction tx(db);
                number = numberNotBehindCounter(db, info, number);
                writeDocument(number);
                BumpDocCounter(db, info.counterColumn());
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
