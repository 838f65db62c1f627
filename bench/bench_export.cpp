// The export writers on a long list: 100,000 rows × 12 Chinese text columns to
// xlsx (target ≤ 3 s), dBASE (≤ 1 s), Paradox (≤ 60 s), and for comparison the
// text file and the SQLite file. Each iteration writes a fresh file, so the time
// covers the whole export: conversion, encoding, writing, the rename.

#include "platform/exportfile/exportfile.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

using namespace qz::exportfile;

namespace {

constexpr qint64 Rows = 100000;
constexpr int Columns = 12;

const QList<ExportField> &Fields()
{
    static const QList<ExportField> fields = [] {
        const QStringList names{"编号", "名称", "规格", "单位", "产地", "批号", "效期", "库房", "供应商", "经手人",
                                "备注", "类别"};
        QList<ExportField> f;
        for (const QString &n : names)
            f.append({n, FieldType::Text, 30});
        return f;
    }();
    return fields;
}

// Rows as a list window holds them: mostly Chinese, a few codes and dates.
const QList<QStringList> &Table()
{
    static const QList<QStringList> rows = [] {
        QList<QStringList> all;
        all.reserve(Rows);
        for (qint64 i = 0; i < Rows; ++i) {
            all.append(QStringList{QString::number(1010000 + i), QStringLiteral("阿莫西林胶囊%1").arg(i % 977),
                                   QStringLiteral("0.25克×24粒"), QStringLiteral("盒"),
                                   QStringLiteral("石家庄制药集团"), QStringLiteral("B%1").arg(i % 5000),
                                   QStringLiteral("2027-06-30"), QStringLiteral("一号药库"),
                                   QStringLiteral("华北医药有限公司"), QStringLiteral("张三"),
                                   QStringLiteral("冷藏保存，避光"), QStringLiteral("抗生素类")});
        }
        return all;
    }();
    return rows;
}

void Export(benchmark::State &state, Format format, const char *suffix)
{
    const RowSource rows = RowsOf(Table());
    QTemporaryDir dir;
    int n = 0;
    for (auto _ : state) {
        const ExportResult r =
            ExportTable(format, dir.filePath(QStringLiteral("bench%1.%2").arg(n++).arg(QLatin1String(suffix))),
                        Fields(), rows);
        if (!r.ok) {
            state.SkipWithError(r.message.toUtf8().constData());
            break;
        }
    }
    state.counters["rows/s"] = benchmark::Counter(double(Rows), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Xlsx(benchmark::State &state) { Export(state, Format::Excel, "xlsx"); }
void BM_DBase(benchmark::State &state) { Export(state, Format::DBase, "dbf"); }
void BM_Paradox(benchmark::State &state) { Export(state, Format::Paradox, "db"); }
void BM_Text(benchmark::State &state) { Export(state, Format::Text, "txt"); }
void BM_Sqlite(benchmark::State &state) { Export(state, Format::Access, "db"); }

} // namespace

BENCHMARK(BM_Xlsx)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DBase)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Paradox)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Text)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
