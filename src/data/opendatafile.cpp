#include "data/opendatafile.h"

#include "data/filemaintenance.h"
#include "data/reporter.h"
#include "data/counters.h"
#include "data/errorreport.h"
#include "data/mainframe.h"
#include "data/passwords.h"
#include "data/schema.h"
#include "data/shareddata.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/transaction.h"
#include "platform/dao/waithook.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "platform/runtime/leadingnumber.h"
#include "platform/settings/settingsstore.h"

#include <QStringList>

#include <algorithm>
#include <chrono>
#include <utility>

namespace qz::data {

namespace {

dao::FieldInfo column(const QString& name, dao::FieldType type, int size)
{
    dao::FieldInfo f;
    f.name = name;
    f.type = type;
    f.size = size;
    return f;
}

bool hasColumn(dao::Database& db, const QString& table, const QString& column)
{
    for (const dao::FieldInfo& c : db.columns(table))
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// One version step: the column (unless an earlier, interrupted run left it there) and the new
// version are committed together, so a file never holds a version without its column.
void upgradeStep(DataObjects& objects, const QString& table, const dao::FieldInfo& column, const QString& newVersion)
{
    dao::Database& db = *objects.MainDatabase;
    dao::Transaction tx(db);
    if (!hasColumn(db, table, column.name))
        db.addColumn(table, column);
    objects.SystemRs->edit();
    objects.SystemRs->field(QStringLiteral("Ver")).setValue(newVersion);
    objects.SystemRs->update();
    tx.commit();
}

void upgrade(DataObjects& objects)
{
    QString ver = objects.SystemRs->field(QStringLiteral("Ver")).value().toString();

    if (rt::LeadingNumber(ver) <= 4) {
        upgradeStep(objects, QStringLiteral("药品名录"), column(QStringLiteral("剂型"), dao::FieldType::Text, 35),
                    QStringLiteral("4.3"));
        if (ver != QLatin1String("4.0"))
            Alert(
                                 QStringLiteral("检测到您的数据库非4.0以上版本,系统稍候升级您的数据库。"
                                                "如果以后出现错误：请手动升级您的系统数据库!"),
                                 3000, AlertSound::Warning);
        ver = QStringLiteral("4.3");
    }
    if (ver == QLatin1String("4.3")) {
        upgradeStep(objects, QStringLiteral("分销客户"), column(QStringLiteral("折扣系数"), dao::FieldType::Single, 4),
                    QStringLiteral("4.6"));
        Alert(QStringLiteral("数据库版本已自动升级到4.6"), 3000, AlertSound::Notice);
        ver = QStringLiteral("4.6");
    }
    if (ver == QLatin1String("4.6")) {
        upgradeStep(objects, QStringLiteral("药品名录"), column(QStringLiteral("商品名"), dao::FieldType::Text, 50),
                    QStringLiteral("4.7"));
        Alert(QStringLiteral("数据库版本已自动升级到4.7"), 3000, AlertSound::Notice);
    }
}

// How long the opening waits for another seat's write lock to add an index.
constexpr std::chrono::milliseconds IndexWait{1000};

// While it lives, a statement waits no longer than `limit` for another seat's lock.
class ShorterWait {
public:
    explicit ShorterWait(std::chrono::milliseconds limit)
        : m_before(dao::CurrentWaitLimits())
    {
        dao::WaitLimits shorter = m_before;
        shorter.statement = std::min(shorter.statement, limit);
        dao::SetWaitLimits(shorter);
    }
    ~ShorterWait() { dao::SetWaitLimits(m_before); }
    ShorterWait(const ShorterWait&) = delete;
    ShorterWait& operator=(const ShorterWait&) = delete;

private:
    dao::WaitLimits m_before;
};

// True to go on; false when the clock was set back and the user chose to quit.
bool clockCheck()
{
    const QDate today = rt::Today();
    const QString appName = session().SettingsAppName;
    const QString stored = settings::GetSetting(appName, QStringLiteral("System"), QStringLiteral("Date"),
                                                rt::ShortDateText(today));
    const QString todayText = rt::Format(today, QStringLiteral("yymmdd"));
    if (rt::LeadingNumber(todayText) >= rt::LeadingNumber(stored)) {
        settings::SaveSetting(appName, QStringLiteral("System"), QStringLiteral("Date"), todayText);
        return true;
    }
    Alert(QStringLiteral("系统日期设置有误。如果引起单号重复！请确认日期是否正确！"), 3000,
                         AlertSound::Warning);
    return !AskYesNo(QStringLiteral("退出吗？"));
}

// The objects of a file that keep it from being opened as the program's own.
struct NotOwnObjects {
    SchemaComparison found;

    QString text(const QString& path) const
    {
        const QStringList other = found.foreign + found.unplaceable + found.differing;
        const QString missing = found.missing.join(QStringLiteral("；"));
        if (other.isEmpty())
            return QStringLiteral("数据文件'%1'缺少本系统的表或索引（%2），不是本系统标准数据库，本系统不打开此文件。")
                .arg(path, missing);
        const QString text = QStringLiteral("数据文件'%1'中有不属于本系统的对象或定义（%2）").arg(path, other.join(QStringLiteral("；")));
        if (missing.isEmpty())
            return text + QStringLiteral("，为免它们改动数据，本系统不打开此文件。");
        return text + QStringLiteral("，又缺少本系统的表或索引（%1），本系统不打开此文件。").arg(missing);
    }
};

void openAll(DataObjects& objects, const QString& path)
{
    objects.MainWorkspace = std::make_unique<dao::Workspace>(QStringLiteral("Ws"), QStringLiteral("admin"));
    try {
        objects.MainDatabase =
            OpenWithEitherKey([&](const QString& key) { return &objects.MainWorkspace->openDatabase(path, key); });
    } catch (const dao::EngineError& e) {
        switch (e.number()) {
        case dao::ErrorNumber::WrongPassword:
        case dao::ErrorNumber::UnrecognizedFormat:
        case dao::ErrorNumber::GenericEngine:
            // The engine's own answer ("not a valid password") would send the user after a
            // password when the file is another program's, or damaged.
            throw dao::EngineError(e.number(), UnreadableFileText(path, e, QStringLiteral("数据文件")));
        default:
            throw;
        }
    }
    dao::Database& db = *objects.MainDatabase;

    // Before anything writes: a trigger of the file would run with the day's stamp, a save's
    // rows, the upgrade; a reference or default of its own would change what a delete or an
    // insert does.
    const SchemaComparison found = CompareWithOwnSchema(db);
    if (!found.isOwn())
        throw NotOwnObjects{found};

    objects.SystemRs = db.openRecordset(QStringLiteral("System"), dao::RecordsetType::Table);
    upgrade(objects);
    AddMissingColumns(db);
    {
        // The indexes serve speed alone: behind another seat's long write the start would stand
        // on its splash for the statement limit, as if it hung, for what a later opening adds.
        const ShorterWait wait(IndexWait);
        AddMissingIndexes(db);
    }

    objects.PrintSetupRs = db.openRecordset(QStringLiteral("PrintSetup"), dao::RecordsetType::Dynaset);
    objects.UsersRs = db.openRecordset(QStringLiteral("Users"), dao::RecordsetType::Dynaset);
    objects.OperatorListRs = db.openRecordset(QStringLiteral("SELECT * FROM \"Users\" WHERE \"是操作员\" <> 0"),
                                              dao::RecordsetType::Snapshot);
    objects.AutoNumRs = db.openRecordset(QStringLiteral("AutoNum"), dao::RecordsetType::Table);
    objects.openLookupRecordsets(db);

    // Written only when the day changed: an unchanged day's file opens without the write lock,
    // so a seat logs in while another saves.
    const QDate today = rt::Today();
    const QString month = rt::Format(today, QStringLiteral("YYMM"));
    const QVariant storedDay = objects.SystemRs->field(QStringLiteral("Date")).value();
    if (objects.SystemRs->field(QStringLiteral("Month")).value().toString() != month || storedDay.isNull()
        || storedDay.toDateTime().date() != today) {
        objects.SystemRs->edit();
        objects.SystemRs->field(QStringLiteral("Month")).setValue(month);
        objects.SystemRs->field(QStringLiteral("Date")).setValue(today);
        objects.SystemRs->update();
    }
}

} // namespace

OpenResult OpenDataFile()
{
    return OpenDataFile(session().DataFilePath);
}

OpenResult OpenDataFile(const QString& path)
{
    // Everything opens into a set of its own; only a complete set replaces the one in use.
    DataObjects fresh;
    try {
        if (!clockCheck())
            return OpenResult::QuitRequested;
        openAll(fresh, path);
    } catch (const NotOwnObjects& refusal) {
        fresh.release();
        Alert(refusal.text(path), 3000, AlertSound::Stop);
        return OpenResult::Refused;
    } catch (...) {
        ShowError(0);
        fresh.release();
        return OpenResult::Failed;
    }

    std::swap(Shared(), fresh);
    fresh.release(); // the previous set, if any
    session().DataFilePath = path;
    CheckDocumentDay();
    return OpenResult::Opened;
}

} // namespace qz::data
