// Reading a 500-line stock-in exchange file into a data file: the whole check of the file, the
// name questions' look-up and the one transaction that stores and posts it (target: 1 s).
#include "data/exchangefile.h"
#include "data/importdocument.h"
#include "data/passwords.h"
#include "data/schema.h"
#include "platform/dao/database.h"
#include "platform/dao/transaction.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace qz;

namespace {

constexpr int Lines = 500;

void fillSource(dao::Database& db)
{
    dao::Transaction tx(db);
    db.execute(QStringLiteral("INSERT INTO \"入库资料\" (\"单号\", \"日期\", \"供货商\", \"库房\") VALUES ('RK1', '2026-03-09', '华东医药', '01')"));
    for (int i = 0; i < Lines; ++i) {
        const QString code = QString::number(2000000 + i);
        db.execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\", \"整量单位\", \"散量单位\", \"整散比\") VALUES (?, ?, '盒', '粒', 10)"),
                   {code, QStringLiteral("阿莫西林胶囊%1").arg(i)});
        db.execute(QStringLiteral("INSERT INTO \"入库药品\" (\"单号\", \"Dindex\", \"编号\", \"名称\", \"单位\", \"数量\", \"进价\", \"售价\", "
                                  "\"批号\", \"效期\", \"剂型\") VALUES ('RK1', ?, ?, ?, '盒', 3, 12.5, 15, ?, '2027-06-30', '胶囊剂')"),
                   {i + 1, code, QStringLiteral("阿莫西林胶囊%1").arg(i), QStringLiteral("K%1").arg(i)});
    }
    tx.commit();
}

} // namespace

static void BM_ReadIn500Lines(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.dat")), target = dir.filePath(QStringLiteral("qzData.dat"));
    const QString dj = dir.filePath(QStringLiteral("RK1.dj"));
    data::WriteNewDataFile(source, QString::fromLatin1(data::CurrentSchemaVersion), QString(), QDate::currentDate());
    data::WriteNewDataFile(target, QString::fromLatin1(data::CurrentSchemaVersion), QString(), QDate::currentDate());
    {
        auto db = dao::Database::open(source, data::MainPassword());
        fillSource(*db);
        data::WriteExchangeFile(*db, data::DocumentKind::StockIn, QStringLiteral("RK1"), dj);
    }
    auto db = dao::Database::open(target, data::MainPassword());
    for (auto _ : state) {
        const data::ExchangeReadResult file = data::ReadExchangeFile(*db, data::DocumentKind::StockIn, dj);
        const QList<int> asked = data::ImportNameMismatches(*db, file.document);
        const data::StoreOutcome out = data::StoreImportedDocument(*db, file.document, {}, {});
        if (!file.ok || !asked.isEmpty() || !out.stored)
            state.SkipWithError("read-in failed");
        state.PauseTiming();
        db->execute(QStringLiteral("DELETE FROM \"入库资料\"; DELETE FROM \"FCKC\"; DELETE FROM \"药品名录\"; DELETE FROM \"供货单位\""));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReadIn500Lines)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
