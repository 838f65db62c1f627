#include "exchange/operators.h"

#include "data/mainframe.h"
#include "data/seats.h"
#include "data/shareddata.h"
#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/recordset.h"

namespace qz::exchange {

namespace {

const QString NameColumn = QStringLiteral("姓名");
const QString PasswordColumn = QStringLiteral("PWD");

} // namespace

bool IsAdminName(const QString& name)
{
    return name.compare(QLatin1String(AdminName), Qt::CaseInsensitive) == 0;
}

AddOperatorResult AddOperator(dao::Database& db, const QString& name, const QString& password,
                              const QString& confirmation)
{
    if (name.isEmpty() || name.front() == QLatin1Char(' '))
        return AddOperatorResult::EmptyName;
    if (password.isEmpty())
        return AddOperatorResult::EmptyPassword;
    if (confirmation != password)
        return AddOperatorResult::PasswordMismatch;

    // 姓名 compares without letter case in the file; the person chosen is the one spelt so.
    db.execute(QStringLiteral("UPDATE \"Users\" SET \"是操作员\" = 1, \"PWD\" = ? "
                              "WHERE \"姓名\" = ? COLLATE BINARY"),
               {password, name});
    if (db.recordsAffected() == 0)
        throw dao::EngineError(dao::ErrorNumber::NoCurrentRecord, QStringLiteral("没有当前记录。"));
    return AddOperatorResult::Added;
}

DeleteOperatorResult DeleteOperator(dao::Database& db, const QString& name)
{
    if (IsAdminName(name))
        return DeleteOperatorResult::AdminRefused;
    // The second condition compares in the column's own way (any letter case), so admin's row
    // stays whatever the first one is given.
    db.execute(QStringLiteral("DELETE FROM \"Users\" WHERE \"姓名\" = ? COLLATE BINARY AND \"姓名\" <> ?"),
               {name, QLatin1String(AdminName)});
    return db.recordsAffected() > 0 ? DeleteOperatorResult::Deleted : DeleteOperatorResult::NotFound;
}

const QStringList& RightColumns()
{
    static const QStringList columns = {
        QStringLiteral("基本资料"), QStringLiteral("月结数据"), QStringLiteral("打印操作"),
        QStringLiteral("入库单"),   QStringLiteral("调拨单"),   QStringLiteral("盘点单"),
        QStringLiteral("药品名录"), QStringLiteral("资料查看"), QStringLiteral("计划单"),
        QStringLiteral("报损单"),   QStringLiteral("请领单"),   QStringLiteral("销售单"),
    };
    return columns;
}

void SetRight(dao::Recordset& users, const QString& right, bool granted)
{
    users.edit();
    try {
        users.field(right).setValue(granted);
        users.update();
    } catch (...) {
        try {
            users.cancelUpdate();
        } catch (...) {
            // The first failure is the one to report: a failing cancel must not hide it.
        }
        throw;
    }
}

bool OperatorStillExists(const QString& name)
{
    dao::Recordset* users = data::Shared().UsersRs.get();
    if (!users || name.isEmpty())
        return false;
    dao::Bookmark saved;
    try {
        if (!users->bof() && !users->eof())
            saved = users->bookmark();
    } catch (...) {
        // No position to return to: the search below runs all the same.
    }
    bool found = false;
    try {
        found = users->findFirst({{NameColumn, dao::CompareOp::Equal, name}});
    } catch (...) {
        // A failing search counts as not found: the window says the operator is gone.
    }
    try {
        if (saved.isValid())
            users->setBookmark(saved);
    } catch (...) {
        // The answer stands even where the old position cannot be restored.
    }
    return found;
}

ChangeOperatorResult ChangeOperator(const QString& name, const QString& password)
{
    data::Session& s = data::session();
    if (s.OpenWindowCount != 0)
        return ChangeOperatorResult::WindowsOpen;
    dao::Recordset* users = data::Shared().UsersRs.get();
    if (!users || name.isEmpty())
        return ChangeOperatorResult::NotFound;

    dao::Bookmark saved;
    try {
        if (!users->bof() && !users->eof())
            saved = users->bookmark();
    } catch (...) {
        // No position to return to: the change goes on all the same.
    }
    auto goBack = [&] {
        try {
            if (saved.isValid())
                users->setBookmark(saved);
        } catch (...) {
            // The answer stands even where the old position cannot be restored.
        }
    };

    QString chosen;
    try {
        if (!users->findFirst({{NameColumn, dao::CompareOp::Equal, name}})) {
            goBack();
            return ChangeOperatorResult::NotFound;
        }
        const dao::Field pwd = users->field(PasswordColumn);
        // A failure while reading counts as a wrong password.
        if (pwd.isNull() || pwd.toString() != password) {
            goBack();
            return ChangeOperatorResult::WrongPassword;
        }
        chosen = users->field(NameColumn).toString();
    } catch (...) {
        goBack();
        return ChangeOperatorResult::WrongPassword;
    }

    s.CurrentOperator = chosen;
    if (data::MainFrame* frame = data::GetMainFrame())
        frame->setOperatorPanel(chosen);
    // The seat's NetUser row stays as the login wrote it.
    return ChangeOperatorResult::Changed;
}

} // namespace qz::exchange
