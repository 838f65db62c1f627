/*
 * Works out the store name for the login caption and compares typed passwords with stored ones.
 * GetStoreName handles its own failures, telling the user and falling back to an empty string.
 */
#include "shell/top/loginrules.h"

#include "alerts/cMsg.h"
#include "data/errorreport.h"
#include "data/mainframe.h"
#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/recordset.h"

namespace qz::shell {

namespace {

QString text(dao::Recordset& rs, const QString& name)
{
    const QVariant v = rs.field(name).value();
    return v.isNull() ? QString() : v.toString();
}

} // namespace

QString GetStoreName(dao::Database& db)
{
    try {
        auto rs = db.openRecordset(QStringLiteral("Chain_Store"), dao::RecordsetType::Snapshot);
        if (rs->bof() && rs->eof())
            return QString();
        // Visiting the last row makes recordCount() the full count; moveFirst() then returns the
        // cursor for the read or the loop.
        rs->moveLast();
        rs->moveFirst();
        if (rs->recordCount() == 1)
            return text(*rs, QStringLiteral("连锁店名"));
        QString name;
        // The loop runs to the end: with head stores in rows 2 and 5, the name from row 5 is
        // returned.
        for (; !rs->eof(); rs->moveNext()) {
            const QVariant store = rs->field(QStringLiteral("连锁店名")).value();
            const QVariant parent = rs->field(QStringLiteral("上级店名")).value();
            // A Null on either side is no head store; the names compare exactly.
            if (!store.isNull() && !parent.isNull() && store.toString() == parent.toString())
                name = store.toString();
        }
        return name;
    } catch (const dao::EngineError& e) {
        if (e.number() == dao::ErrorNumber::TableNotFound) {
            alerts::DisplayAlert(data::fMain(), QStringLiteral("此数据版本太低，需升级数据库！"), 3000,
                                 alerts::AlertSoundWarning);
            return QString();
        }
        data::ShowError(0);
    } catch (...) {
        data::ShowError(0);
    }
    return QString();
}

bool PasswordMatches(const QVariant& storedPwd, const QString& typed)
{
    // Null is tested first because its toString() is empty and would equal an empty typed text.
    return !storedPwd.isNull() && storedPwd.toString() == typed;
}

} // namespace qz::shell
