// A seat logged in as admin on a fresh data file that also holds a few persons: an operator
// 张三 (password "abc", no stock-in right), a person 李四 who is no operator (no password),
// an operator O'Brien (password "x'y"), an operator Zhang, and NetUser rows of this seat
// (admin) and of another computer (张三). A stand-in main frame records the status panel.
#pragma once

#include "alerts/AlertRecord.h"
#include "data/opendatafile.h"
#include "data/passwords.h"
#include "data/shareddata.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/os/computername.h"
#include "support/standinframe.h"
#include "support/testhelpers.h"
#include "support/testhome.h"

#include <QStringList>
#include <QVariant>
#include <memory>

namespace qz::test {

class PanelFrame : public StandInFrame {
public:
    void setOperatorPanel(const QString& name) override { panel = name; }
    QString panel = QStringLiteral("<untouched>");
};

inline const QString OtherComputer = QStringLiteral("OTHER-PC");

class OperatorsFixture {
public:
    OperatorsFixture()
    {
        const QString path = home.makeDataFile();
        {
            auto db = dao::Database::open(path, data::MainPassword());
            const QString insert = QStringLiteral(
                "INSERT INTO \"Users\" (\"编号\", \"姓名\", \"PWD\", \"是操作员\", \"入库单\", \"销售单\") VALUES (?, ?, ?, ?, ?, ?)");
            db->execute(insert, {QStringLiteral("01"), QStringLiteral("张三"), QStringLiteral("abc"), true, false, true});
            db->execute(insert, {QStringLiteral("02"), QStringLiteral("李四"), QVariant(), false, false, false});
            db->execute(insert, {QStringLiteral("03"), QStringLiteral("O'Brien"), QStringLiteral("x'y"), true, true, false});
            db->execute(insert, {QStringLiteral("04"), QStringLiteral("Zhang"), QStringLiteral("zz"), true, false, false});
            const QString seat = QStringLiteral(
                "INSERT INTO \"NetUser\" (\"UserName\", \"Time\", \"Computer\") VALUES (?, '2026-03-09 08:00:00', ?)");
            db->execute(seat, {QStringLiteral("admin"), os::ComputerName()});
            db->execute(seat, {QStringLiteral("张三"), OtherComputer});
            db->close();
        }
        data::Session& s = data::session();
        s.SettingsAppName = QStringLiteral("瑞远医药进销存及GSP达标软件") + home.path();
        s.DataFilePath = path;
        s.OpenWindowCount = 0;
        if (data::OpenDataFile() != data::OpenResult::Opened)
            qFatal("the test data file did not open");
        data::Shared().UsersRs->findFirst({{QStringLiteral("姓名"), dao::CompareOp::Equal, QStringLiteral("admin")}});
        s.CurrentOperator = QStringLiteral("admin");
        data::SetMainFrame(&frame);
        clearAlerts();
    }
    ~OperatorsFixture()
    {
        data::SetMainFrame(nullptr);
        data::Shared().release();
        data::session().OpenWindowCount = 0;
    }

    dao::Database& db() { return *data::Shared().MainDatabase; }

    // The names of Users, in table order.
    QStringList names()
    {
        QStringList out;
        auto rs = db().openRecordset(QStringLiteral("SELECT \"姓名\" FROM \"Users\" ORDER BY rowid"),
                                     dao::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext())
            out << rs->field(0).toString();
        return out;
    }

    QVariant value(const QString& name, const QString& column)
    {
        return db().scalar(QStringLiteral("SELECT \"%1\" FROM \"Users\" WHERE \"姓名\" = ? COLLATE BINARY").arg(column),
                           {name});
    }

    // "name@computer" of every NetUser row, in table order.
    QStringList seats()
    {
        QStringList out;
        auto rs = db().openRecordset(QStringLiteral("SELECT \"UserName\", \"Computer\" FROM \"NetUser\" ORDER BY rowid"),
                                     dao::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext())
            out << rs->field(0).toString() + QLatin1Char('@') + rs->field(1).toString();
        return out;
    }

    // 姓名 of the shared UsersRs' current row: the operator whose rights are in force.
    QString rightsRow() { return data::Shared().UsersRs->field(QStringLiteral("姓名")).toString(); }

    TestHome home;
    PanelFrame frame;
};

} // namespace qz::test
