// The query designer on the batch stock of the large data file (200,000 rows of FCKC): a query
// is built, opened as an updatable dynaset, counted exactly and put on its first row, as 确定
// does. Indexed conditions (编号, 库房, 进货日期) have a target of 50 ms; a LIKE that no index
// serves is shown for comparison. Beside them, the keys of the same rows read by a plain
// prepared statement, and the whole dialog (offscreen): the table set, a field chosen, a value
// typed, 确定 clicked.

#include "largedata.h"

#include "data/passwords.h"
#include "data/shareddata.h"
#include "lists/fFind.h"
#include "lists/structuredquery.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/workspace.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

using namespace qz;
using lists::QueryCondition;
using lists::QueryOperator;
using lists::StructuredQuery;

namespace {

struct Env {
    QTemporaryDir dir;
    QString path;
    sqlite3* plain = nullptr;
    QString drug, room, lateDay;

    Env()
    {
        path = dir.filePath(QStringLiteral("qzData.dat"));
        bench::MakeLargeDataFile(path);
        auto& shared = data::Shared();
        shared.MainWorkspace = std::make_unique<dao::Workspace>();
        shared.MainDatabase = &shared.MainWorkspace->openDatabase(path, data::MainPassword());
        drug = bench::LargeDataDrugCode(2500);
        room = bench::LargeDataRoomCode(2);
        // A day that leaves about 1% of the batch rows after it.
        lateDay = shared.MainDatabase
                      ->scalar(QStringLiteral("SELECT \"进货日期\" FROM \"FCKC\" ORDER BY \"进货日期\" DESC LIMIT 1 OFFSET 2000"))
                      .toDateTime()
                      .date()
                      .toString(QStringLiteral("yyyy-MM-dd"));
        const QByteArray file = QFile::encodeName(path);
        const QByteArray key = data::MainPassword().toUtf8();
        sqlite3_open_v2(file.constData(), &plain, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_key(plain, key.constData(), int(key.size()));
        sqlite3_exec(plain, "PRAGMA cache_size=-32768", nullptr, nullptr, nullptr); // as the dao layer opens
    }
    ~Env()
    {
        sqlite3_close(plain);
        data::Shared().release();
    }
};

Env* env = nullptr;
std::map<std::string, std::pair<double, int>> best; // fastest run in ms, rows found
std::map<std::string, double> first;                // the first run in ms: the pages read from the file

void record(const std::string& name, std::chrono::steady_clock::time_point start, int rows)
{
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    first.emplace(name, ms);
    auto it = best.find(name);
    if (it == best.end() || ms < it->second.first)
        best[name] = {ms, rows};
}

QueryCondition cond(const char* field, dao::FieldType type, QueryOperator op, const QString& value)
{
    return {QString::fromUtf8(field), type, op, value, lists::Connector::And};
}

StructuredQuery queryOf(int kind)
{
    StructuredQuery q;
    q.table = QStringLiteral("FCKC");
    using T = dao::FieldType;
    switch (kind) {
    case 0:
        q.conditions = {cond("编号", T::Text, QueryOperator::Equal, env->drug)};
        break;
    case 1:
        q.conditions = {cond("编号", T::Text, QueryOperator::Equal, env->drug),
                        cond("库房", T::Text, QueryOperator::Equal, env->room)};
        break;
    case 2:
        q.conditions = {cond("库房", T::Text, QueryOperator::Equal, env->room)};
        break;
    case 3:
        q.conditions = {cond("进货日期", T::Date, QueryOperator::Greater, env->lateDay)};
        q.first = {QStringLiteral("进货日期"), lists::SortOrder::Descending};
        q.second = {QStringLiteral("数量"), lists::SortOrder::Ascending};
        break;
    default:
        q.conditions = {cond("名称", T::Text, QueryOperator::Contains, QStringLiteral("阿莫西林"))};
        break;
    }
    return q;
}

const char* const Labels[] = {"编号 = (one drug)", "编号 = AND 库房 =", "库房 = (a fifth)", "进货日期 > , sorted",
                              "名称 包含 (no index)"};

void BM_Query(benchmark::State& state)
{
    const int kind = int(state.range(0));
    const StructuredQuery q = queryOf(kind);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto rs = lists::OpenStructuredQuery(*data::Shared().MainDatabase, q);
        const int rows = rs->recordCount();
        benchmark::DoNotOptimize(rs->field(0).value());
        record(Labels[kind], start, rows);
    }
}

// The keys of the same rows by one plain prepared statement, stepped to the end.
void BM_Plain(benchmark::State& state)
{
    const int kind = int(state.range(0));
    const dao::Recordset::Source s = lists::BuildStatement(queryOf(kind));
    const QByteArray sql = QString(s.sql).replace(QStringLiteral("SELECT *"), QStringLiteral("SELECT _rowid_")).toUtf8();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(env->plain, sql.constData(), -1, &st, nullptr);
        for (int i = 0; i < s.values.size(); ++i) {
            const QVariant& v = s.values[i];
            const QByteArray text = v.typeId() == QMetaType::QDate
                                        ? (v.toDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00")).toUtf8()
                                        : v.toString().toUtf8();
            sqlite3_bind_text(st, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        int rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            ++rows;
        sqlite3_finalize(st);
        record(std::string("plain: ") + Labels[kind], start, rows);
    }
}

// The whole dialog: the fields of FCKC listed, 编号 chosen, the code typed, 确定.
void BM_Dialog(benchmark::State& state)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        lists::fFind f;
        f.CboView->setCurrentText(QStringLiteral("FCKC"));
        f.ListFindItem->setCurrentItem(f.ListFindItem->findItems(QStringLiteral("编号"), Qt::MatchExactly).value(0));
        f.OptDongYu->setChecked(true);
        f.TxtTiaoJianZhi->setText(env->drug);
        f.CmdFindAdd->click();
        f.CmdFind->click();
        const int rows = f.rLocal ? f.rLocal->recordCount() : -1;
        record("dialog: 编号 = (one drug)", start, rows);
        if (rows <= 0)
            state.SkipWithError("the dialog found nothing");
    }
}

BENCHMARK(BM_Query)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plain)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dialog)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Env e;
    env = &e;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nfastest run of each (ms, rows), and the first run (cold: its pages read from the file):\n");
    for (const auto& [name, result] : best) {
        const bool targeted = name.find("plain") == std::string::npos && name.find("no index") == std::string::npos;
        std::printf("  %-36s %9.3f %7d  first %9.3f", name.c_str(), result.first, result.second, first[name]);
        if (targeted)
            std::printf("  (target 50: %s)", result.first <= 50 ? "met" : "MISSED");
        std::printf("\n");
    }
    env = nullptr;
    return 0;
}
