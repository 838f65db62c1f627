#pragma once

// A small encrypted data file with the declared types of the real schema: a catalogue with
// a unique and a plain named index, a header/line pair (lines cascade with their header,
// name a drug that cascades its code change and restricts its deletion).

#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/recordset.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace daotest {

inline const QString Key = QStringLiteral("k3y'with\"quotes");

inline const char *const Schema = R"SQL(
CREATE TABLE "药品名录"(
  "编号" TEXT(7) COLLATE NOCASE NOT NULL,
  "名称" TEXT(20) COLLATE NOCASE,
  "整散比" DOUBLE DEFAULT 1,
  "上限" INTEGER NOT NULL DEFAULT 0,
  "无批号" BOOLEAN DEFAULT 0,
  "备注" LONGTEXT COLLATE NOCASE,
  "Dindex" SMALLINT,
  "折扣" FLOAT,
  "进货日期" DATETIME);
CREATE UNIQUE INDEX "药品名录.编号" ON "药品名录"("编号");
CREATE INDEX "药品名录.名称" ON "药品名录"("名称");
CREATE TABLE "入库资料"(
  "单号" TEXT(20) COLLATE NOCASE NOT NULL,
  "日期" DATETIME,
  "备注" TEXT COLLATE NOCASE);
CREATE UNIQUE INDEX "入库资料.单号" ON "入库资料"("单号");
CREATE TABLE "入库药品"(
  "单号" TEXT(20) COLLATE NOCASE REFERENCES "入库资料"("单号") ON DELETE CASCADE,
  "编号" TEXT(7) COLLATE NOCASE REFERENCES "药品名录"("编号") ON UPDATE CASCADE,
  "数量" DOUBLE,
  "Dindex" INTEGER);
CREATE INDEX "入库药品.单号" ON "入库药品"("单号");
)SQL";

struct Fixture
{
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<qz::dao::Database> db;

    Fixture()
    {
        path = dir.filePath(QStringLiteral("qzData.dat"));
        db = qz::dao::Database::create(path, Key);
        db->execute(QString::fromUtf8(Schema));
        const QVariantList drugs[] = {
            {QStringLiteral("1010001"), QStringLiteral("阿莫西林"), 10.0, 100},
            {QStringLiteral("1010002"), QStringLiteral("白加黑"), 1.0, 50},
            {QStringLiteral("1010003"), QStringLiteral("张仲景丸"), 12.0, 0},
            {QStringLiteral("2020001"), QStringLiteral("O'Neil"), 1.0, 0},
        };
        for (const QVariantList &d : drugs)
            db->execute(QStringLiteral("INSERT INTO \"药品名录\"(\"编号\",\"名称\",\"整散比\",\"上限\") VALUES(?,?,?,?)"), d);
        db->execute(QStringLiteral("INSERT INTO \"入库资料\"(\"单号\",\"日期\") VALUES(?,?)"),
                    {QStringLiteral("RK2403050"), QDate(2024, 3, 5)});
        db->execute(QStringLiteral("INSERT INTO \"入库药品\" VALUES(?,?,?,?)"),
                    {QStringLiteral("RK2403050"), QStringLiteral("1010001"), 3.0, 1});
    }

    void reopen()
    {
        db.reset();
        db = qz::dao::Database::open(path, Key);
    }

    // Every row of every table, as text: what "the file is unchanged" compares.
    QStringList dump()
    {
        QStringList out;
        for (const QString &t : db->tableNames()) {
            auto rs = db->openRecordset(t, qz::dao::RecordsetType::Snapshot);
            for (; !rs->eof(); rs->moveNext()) {
                QStringList row;
                for (int i = 0; i < rs->fieldCount(); ++i)
                    row << rs->field(i).value().toString();
                out << t + QLatin1Char(':') + row.join(QLatin1Char('|'));
            }
        }
        return out;
    }
};

// Runs f and returns the error number it throws (0 when it throws none).
template<typename F>
int errorOf(F &&f)
{
    try {
        f();
    } catch (const qz::dao::EngineError &e) {
        return e.number();
    }
    return 0;
}

} // namespace daotest
