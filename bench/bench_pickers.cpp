// The item pickers over generated catalogues of 10,000 and 100,000 drugs: the look-up while
// typing (three index seeks per key; a miss, the dearest, then seeks the initials and codes
// stored in full-width forms, as does a hit on such initials), "amx" to a filled candidate
// list (a range on the 拼音码 index, so flat in the catalogue's size), a name-contains search
// (the one scan), and the zero-stock filter over 1,000 candidates (one EXISTS per candidate on
// the stock index). Targets: ≤ 1 ms per key, ≤ 20 ms, ≤ 150 ms, ≤ 200 ms. The plans of the
// prefix and filter statements are printed first, so a scan shows.

#include "data/passwords.h"
#include "data/schema.h"
#include "documents/pickerrules.h"
#include "platform/dao/database.h"
#include "platform/dao/workspace.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>

using namespace qz;

namespace {

struct Catalogue {
    std::unique_ptr<dao::Workspace> ws;
    dao::Database* db = nullptr;
    QStringList lookAlikeKeys; // typed half-width, stored in full-width forms
};

QTemporaryDir& Dir()
{
    static QTemporaryDir dir;
    return dir;
}

// n drugs: random pinyin initials of 3 to 6 letters (the first 50 beginning with "amx"), one in a hundred named …西林…, the last
// 1,000 with initials "zz…" and a batch (every other one with stock) in room 01; then 100 more whose initials ("fw…", 5
// letters) are stored in full-width forms, as a master-data import keeps a backup's.
Catalogue& CatalogueOf(int n)
{
    static std::map<int, Catalogue> made;
    Catalogue& c = made[n];
    if (c.db)
        return c;
    const QString path = Dir().filePath(QStringLiteral("pickers%1.dat").arg(n));
    data::WriteNewDataFile(path, QString::fromLatin1(data::CurrentSchemaVersion), data::MainPassword(), QDate::currentDate());
    c.ws = std::make_unique<dao::Workspace>();
    c.db = &c.ws->openDatabase(path, data::MainPassword());
    QRandomGenerator rng(42);
    const QString syllables = QStringLiteral("阿莫西林头孢氨苄葡萄糖维生素复方甘草片胶囊注射液颗粒口服");
    c.db->beginTrans();
    for (int i = 0; i < n; ++i) {
        QString pinyin;
        const bool filtered = i >= n - 1000;
        if (filtered)
            pinyin = QStringLiteral("zz");
        else if (i < 50)
            pinyin = QStringLiteral("amx"); // the same 50 "amx" drugs in every catalogue
        const int len = 3 + int(rng.bounded(4));
        while (pinyin.size() < len)
            pinyin += QChar(char16_t(u'a' + rng.bounded(25))); // no 'z': only the filtered drugs start with it
        QString name;
        for (int k = 0; k < 5; ++k)
            name += syllables.at(int(rng.bounded(syllables.size())));
        if (i % 100 == 7)
            name += QStringLiteral("西林");
        const QString code = QStringLiteral("%1").arg(i + 1000000, 8, 10, QLatin1Char('0'));
        c.db->execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\",\"名称\",\"拼音码\",\"产地\",\"整量单位\",\"散量单位\",\"整散比\",\"进价\",\"售价\") "
                                     "VALUES (?,?,?,?,'盒','片',10,1,2)"),
                      {code, name, pinyin, QStringLiteral("产地%1").arg(i % 300)});
        if (filtered)
            c.db->execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\",\"库房\",\"编号\",\"批号\",\"数量\",\"单位\",\"进价\") VALUES (?,?,?,?,?,'片',1)"),
                          {QStringLiteral("01") + code + QStringLiteral("B1"), QStringLiteral("01"), code, QStringLiteral("B1"), i % 2 ? 5 : 0});
    }
    for (int i = 0; i < 100; ++i) {
        QString typed = QStringLiteral("fw");
        QString stored = QStringLiteral("ＦＷ");
        while (typed.size() < 5) {
            const char16_t letter = char16_t(u'a' + rng.bounded(25));
            typed += QChar(letter);
            stored += QChar(char16_t(letter - u'a' + 0xFF21));
        }
        c.lookAlikeKeys << typed;
        c.db->execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\",\"名称\",\"拼音码\",\"整量单位\",\"散量单位\",\"整散比\") "
                                     "VALUES (?,'全角拼音药',?,'盒','片',10)"),
                      {QStringLiteral("%1").arg(i + 2000000, 8, 10, QLatin1Char('0')), stored});
    }
    c.db->commitTrans();
    return c;
}

void PrintPlan(dao::Database& db, const documents::BoundQuery& q, const char* what)
{
    std::printf("plan of %s:\n", what);
    db.forEachRow(QStringLiteral("EXPLAIN QUERY PLAN ") + q.sql, q.values, [](const QVariantList& row) {
        std::printf("  %s\n", row.value(3).toString().toUtf8().constData());
        return true;
    });
}

void FillList(QListWidget& list, const documents::SearchResult& r)
{
    list.clear();
    QStringList texts;
    texts.reserve(r.rows.size());
    for (const documents::Candidate& c : r.rows)
        texts << documents::CandidateText(c, true);
    list.addItems(texts);
}

void BM_TypingLookUp(benchmark::State& state)
{
    dao::Database& db = *CatalogueOf(int(state.range(0))).db;
    const QStringList keys = {QStringLiteral("a"), QStringLiteral("am"), QStringLiteral("amx"), QStringLiteral("amxl")};
    int k = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(documents::TypingLookUp(db, keys.at(k++ % keys.size())));
    state.SetLabel("per key");
}

void BM_TypingLookAlike(benchmark::State& state)
{
    Catalogue& c = CatalogueOf(int(state.range(0)));
    int k = 0, found = 0;
    for (auto _ : state)
        found += documents::TypingLookUp(*c.db, c.lookAlikeKeys.at(k++ % c.lookAlikeKeys.size())).has_value();
    state.counters["found"] = benchmark::Counter(found, benchmark::Counter::kAvgIterations);
    state.SetLabel("per key");
}

void BM_PinyinToFilledList(benchmark::State& state)
{
    dao::Database& db = *CatalogueOf(int(state.range(0))).db;
    QListWidget list;
    int rows = 0;
    for (auto _ : state) {
        const documents::SearchResult r = documents::SearchCatalogue(db, QStringLiteral("amx"));
        FillList(list, r);
        rows = list.count();
    }
    state.counters["candidates"] = rows;
}

void BM_NameContains(benchmark::State& state)
{
    dao::Database& db = *CatalogueOf(int(state.range(0))).db;
    QListWidget list;
    int rows = 0;
    for (auto _ : state) {
        FillList(list, documents::SearchCatalogue(db, QStringLiteral("西林")));
        rows = list.count();
    }
    state.counters["candidates"] = rows;
}

void BM_ZeroStockFilter(benchmark::State& state)
{
    dao::Database& db = *CatalogueOf(int(state.range(0))).db;
    QListWidget list;
    int rows = 0;
    for (auto _ : state) {
        FillList(list, documents::SearchCatalogue(db, QStringLiteral("zz"), QStringLiteral("01")));
        rows = list.count();
    }
    state.counters["listed of 1000"] = rows;
}

BENCHMARK(BM_TypingLookUp)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypingLookAlike)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PinyinToFilledList)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NameContains)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZeroStockFilter)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    dao::Database& db = *CatalogueOf(100000).db;
    PrintPlan(db, documents::CandidateQuery(documents::SearchRule::PinyinPrefix, QStringLiteral("amx"), std::nullopt),
              "the pinyin prefix");
    PrintPlan(db, documents::CandidateQuery(documents::SearchRule::PinyinPrefix, QStringLiteral("zz"), QStringLiteral("01")),
              "the zero-stock filter");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
