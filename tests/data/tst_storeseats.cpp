// Several seats saving documents of mixed kinds into one data file at once, through the
// document store: every save is stored, no number is given twice, and every batch equals the
// sum of the postings into it.
#include "data/passwords.h"
#include "platform/dao/database.h"
#include "support/testhome.h"

#include <QProcess>
#include <QSet>
#include <QtTest>
#include <memory>
#include <vector>

using namespace qz;

class tst_StoreSeats : public QObject {
    Q_OBJECT

private slots:
    void seatsSavingAtOnceLoseNothing()
    {
        test::TestHome home;
        const QString path = home.makeDataFile(QString(), QStringLiteral("shared.dat"));
        {
            auto db = dao::Database::open(path, data::MainPassword());
            db->execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\", \"整量单位\", \"散量单位\", \"整散比\", \"进价\", "
                                       "\"售价\") VALUES ('1010001', '阿莫西林', '盒', '粒', 10, 2, 3)"));
            db->execute(QStringLiteral("INSERT INTO \"库房资料\" (\"编号\", \"名称\") VALUES ('01', '一库'), ('02', '二库')"));
            db->execute(QStringLiteral("INSERT INTO \"供货单位\" (\"编号\", \"名称\", \"发生金额\") VALUES ('1', '供货甲', 0)"));
            db->execute(QStringLiteral("INSERT INTO \"分销客户\" (\"编号\", \"名称\", \"发生金额\") VALUES ('1', '客户甲', 0)"));
            db->execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\", \"库房\", \"编号\", \"名称\", \"批号\", \"数量\", \"进价\", "
                                       "\"单位\") VALUES ('011010001B12', '01', '1010001', '阿莫西林', 'B1', 1000, 2, '粒')"));
        }
        const QString seat = QCoreApplication::applicationDirPath() + QStringLiteral("/store_seat");
        constexpr int Seats = 6;
        constexpr int PerSeat = 60;
        std::vector<std::unique_ptr<QProcess>> seats;
        for (int i = 0; i < Seats; ++i) {
            seats.push_back(std::make_unique<QProcess>());
            seats.back()->start(seat, {path, QString::number(PerSeat), QString::number(i)});
        }
        for (auto& p : seats) {
            while (!p->canReadLine())
                QVERIFY(p->waitForReadyRead(30000));
            QCOMPARE(p->readLine(), QByteArray("ready\n"));
        }
        for (auto& p : seats) {
            p->write("go\n");
            p->closeWriteChannel();
        }
        QStringList numbers;
        for (auto& p : seats) {
            QVERIFY(p->waitForFinished(300000));
            const QByteArray errors = p->readAllStandardError();
            QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0, errors.constData());
            numbers += QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        }
        QCOMPARE(numbers.size(), Seats * PerSeat);
        QCOMPARE(QSet<QString>(numbers.begin(), numbers.end()).size(), Seats * PerSeat);

        auto db = dao::Database::open(path, data::MainPassword());
        const auto sum = [&](const QString& sql) { return db->scalar(sql).toDouble(); };
        const double in = sum(QStringLiteral("SELECT coalesce(sum(\"数量\"), 0) FROM \"入库药品\""));
        const double sold = sum(QStringLiteral("SELECT coalesce(sum(\"数量\"), 0) FROM \"销售药品\""));
        const double issued = sum(QStringLiteral("SELECT coalesce(sum(\"请领数量\"), 0) FROM \"请领药品\""));
        const double lost = sum(QStringLiteral("SELECT coalesce(sum(\"损耗数量\"), 0) FROM \"损耗药品\""));
        const double moved = sum(QStringLiteral("SELECT coalesce(sum(\"调拨数量\"), 0) FROM \"调拨药品\""));
        QVERIFY(in > 0 && sold > 0 && issued > 0 && lost > 0 && moved > 0);
        QCOMPARE(sum(QStringLiteral("SELECT \"数量\" FROM \"FCKC\" WHERE \"库房\" = '01'")),
                 1000 + in - sold - issued - lost - moved);
        QCOMPARE(sum(QStringLiteral("SELECT \"数量\" FROM \"FCKC\" WHERE \"库房\" = '02'")), moved);
        const int stockIns = db->scalar(QStringLiteral("SELECT count(*) FROM \"入库资料\"")).toInt();
        const int sales = db->scalar(QStringLiteral("SELECT count(*) FROM \"药品销售\"")).toInt();
        QCOMPARE(sum(QStringLiteral("SELECT \"发生金额\" FROM \"供货单位\"")), 20.0 * stockIns);
        QCOMPARE(sum(QStringLiteral("SELECT \"发生金额\" FROM \"分销客户\"")), 9.0 * sales);
    }
};

QTEST_MAIN(tst_StoreSeats)
#include "tst_storeseats.moc"
