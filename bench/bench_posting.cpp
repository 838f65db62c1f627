// Saving a 100-line stock-in document on the large data file: header, lines, the batch rows
// through PostStockLine (80 existing batches refreshed, 20 new ones built) and the counter, in
// one transaction; beside it the same inserts, look-ups and updates done with plain prepared
// statements on the same file. Run once with the file's own durability (synchronous=FULL)
// and once without waiting for the disk, which shows what our layers cost on their own.
// Prints posting/plain for both; the posting must stay within 1.5 times plain.

#include "largedata.h"

#include "data/reporter.h"

#include "data/passwords.h"
#include "data/postinganswers.h"
#include "data/shareddata.h"
#include "data/stockkey.h"
#include "data/stockposting.h"
#include "data/stockqty.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/transaction.h"
#include "platform/dao/workspace.h"
#include "platform/runtime/leadingnumber.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace qz;

namespace {
// Alerts a failed posting gave, for the message of the failure.
QStringList g_alerts;
// Takes the place of a user during the run: alerts are collected as text, which saveWithPosting
// joins into its exception when a line is not posted, and every question is answered with no, so
// nothing waits for input.
struct AlertRecorder : qz::data::Reporter {
    void alert(const QString& text, int, qz::data::AlertSound) override { g_alerts << text; }
    bool ask(const QString&, int) override { return false; }
} g_recorder;
} // namespace

namespace {

constexpr int Lines = 100;
const QString Room = QStringLiteral("01");
const QDate DocDate(2026, 3, 9);

// Catalogue values copied into memory once, so that both variants fill their lines without reading
// the catalogue for the texts while the clock runs.
struct DrugInfo {
    QString code, name, guiGe, origin, whole, loose, approval, maker, form, packing;
    double ratio;
};

// Holds one data file with two connections to it: the shared database that the posting code works
// on, and a bare SQLite handle for the plain statements. Both variants therefore write to the same
// tables, which grow as the run goes on.
struct Env {
    QTemporaryDir dir;
    QString path;
    sqlite3* plain = nullptr;
    // Filled in the constructor and not changed later; Line keeps pointers into it, so adding or
    // removing entries during a run would leave them dangling.
    std::vector<DrugInfo> drugs;
    // Counted up by both variants and not set back between benchmarks, so no two saves share a
    // document number or a new batch name.
    int documents = 0;

    Env()
    {
        path = dir.filePath(QStringLiteral("qzData.dat"));
        bench::MakeLargeDataFile(path);
        auto& shared = data::Shared();
        shared.MainWorkspace = std::make_unique<dao::Workspace>();
        shared.MainDatabase = &shared.MainWorkspace->openDatabase(path, data::MainPassword());
        shared.DrugCatalogRs = shared.MainDatabase->openRecordset(QStringLiteral("药品名录"), dao::RecordsetType::Table);
        shared.StockRs = shared.MainDatabase->openRecordset(QStringLiteral("FCKC"), dao::RecordsetType::Table);
        // The order matters: lineOf uses one index both for this list and for LargeDataBatchOf, so
        // a drug's position must stay fixed.
        auto rs = shared.MainDatabase->openRecordset(QStringLiteral("SELECT * FROM \"药品名录\" ORDER BY \"编号\""),
                                                     dao::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext()) {
            const auto t = [&](const char* c) { return rs->field(QString::fromUtf8(c)).toString(); };
            drugs.push_back({t("编号"), t("名称"), t("规格"), t("产地"), t("整量单位"), t("散量单位"), t("批准文号"),
                             t("生产企业"), t("剂型"), t("包装规格"), rs->field(QStringLiteral("整散比")).toDouble()});
        }
        const QByteArray file = QFile::encodeName(path);
        const QByteArray key = data::MainPassword().toUtf8();
        sqlite3_open_v2(file.constData(), &plain, SQLITE_OPEN_READWRITE, nullptr);
        // The key has to be given right after opening, before any statement reads the encrypted
        // file.
        sqlite3_key(plain, key.constData(), int(key.size()));
        // Waits up to 15 seconds for a lock held by the other connection instead of failing at
        // once.
        sqlite3_busy_timeout(plain, 15000);
        // These settings belong to the connection, not to the shared database object. A negative
        // cache size is in KiB, so -32768 means 32 MiB.
        sqlite3_exec(plain,
                     "PRAGMA foreign_keys=ON; PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;"
                     " PRAGMA cache_size=-32768;",
                     nullptr, nullptr, nullptr);
    }
    // Both connections are closed in this body, before the members are destroyed, so the temporary
    // folder is removed only after that. Prepared statements must be finalized earlier, or
    // sqlite3_close refuses to close the handle.
    ~Env()
    {
        sqlite3_close(plain);
        data::Shared().release();
    }

    // The synchronous setting applies to one connection at a time, so it is changed on both;
    // otherwise the two variants would be compared under different disk waits. It cannot be
    // changed inside a transaction, so call it between saves.
    void setSync(bool full)
    {
        const char* sql = full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF";
        data::Shared().MainDatabase->execute(QString::fromLatin1(sql));
        sqlite3_exec(plain, sql, nullptr, nullptr, nullptr);
    }
};

Env* env = nullptr;
std::map<std::string, std::pair<double, int>> totals; // seconds and documents of each variant

// Line l of document doc: which drug and batch, and whether the batch is new.
struct Line {
    const DrugInfo* drug;
    QString batch;
    double price;
    bool fresh;
};

// Depends only on its arguments, so a document's lines can be worked out again at will. The prefix
// keeps new batches of the two variants apart.
Line lineOf(int doc, int l, const char* newPrefix)
{
    const int di = (doc * 7 + l * 53) % bench::LargeDataShape::Drugs;
    Line line;
    line.drug = &env->drugs[size_t(di)];
    line.fresh = l % 5 == 4;
    if (line.fresh) {
        line.batch = QStringLiteral("%1%2-%3").arg(QLatin1String(newPrefix)).arg(doc).arg(l);
        line.price = 3.25 + l;
    } else {
        const bench::LargeDataBatch b = bench::LargeDataBatchOf(di, 5 * ((doc + l) % 8)); // a batch of room 01
        line.batch = b.batch;
        line.price = b.price;
    }
    return line;
}

QString docNumber(int doc)
{
    // Pads the number to five digits: document 42 becomes RK99010100042.
    return QStringLiteral("RK990101%1").arg(doc, 5, 10, QLatin1Char('0'));
}

// Used by both variants, so the SQL text is the same. A change in column order must be followed in
// the value list of saveWithPosting and in the numbered binds of saveWithPlainStatements.
const QString HeaderSql = QStringLiteral(
    "INSERT INTO \"入库资料\" (\"单号\", \"日期\", \"行数\", \"进价合计\", \"售价合计\", \"差价合计\", \"药品会计\", \"仓管员\", "
    "\"供货商\", \"库房\", \"采购员\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
const QString LineSql = QStringLiteral(
    "INSERT INTO \"入库药品\" (\"单号\", \"Dindex\", \"编号\", \"名称\", \"规格\", \"单位\", \"进价\", \"售价\", \"数量\", "
    "\"进价合计\", \"售价合计\", \"进销差价\", \"批号\", \"售价2\", \"零售价\", \"效期\", \"产地\", \"批准文号\", \"生产企业\", "
    "\"剂型\", \"包装规格\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
const QString CounterSql = QStringLiteral("UPDATE \"AutoNum\" SET \"入库资料\" = \"入库资料\" + 1");

// Writes header, lines, stock rows and counter through the program's own layers. The commit comes
// last and is reached only if every line was posted; a refused line leaves by exception before it.
void saveWithPosting(int doc)
{
    dao::Database& db = *data::Shared().MainDatabase;
    const QString number = docNumber(doc);
    data::PostingAnswers answers;
    dao::Transaction tx(db);
    // The three totals are fixed figures, not sums of the lines below, so they say nothing about
    // the lines' real amounts.
    db.execute(HeaderSql, {number, DocDate, Lines, 1000.0, 1150.0, 150.0, QStringLiteral("王芳"), QStringLiteral("李娜"),
                           QStringLiteral("北京医药有限公司"), Room, QStringLiteral("张伟")});
    for (int l = 0; l < Lines; ++l) {
        const Line line = lineOf(doc, l, "D");
        const DrugInfo& d = *line.drug;
        // The other prices are fixed multiples of the cost: a cost of 10 gives 11.5 here, 11 for
        // the second sale price and 13 for retail.
        const double sale = line.price * 1.15;
        db.execute(LineSql, {number, l + 1, d.code, d.name, d.guiGe, d.whole, line.price, sale, 2.0, 2 * line.price, 2 * sale,
                             2 * (sale - line.price), line.batch, line.price * 1.1, line.price * 1.3, QDate(2028, 6, 30),
                             d.origin, d.approval, d.maker, d.form, d.packing});
        // The record carries quantity and prices as text, so the cost of formatting them belongs
        // to the time measured for posting.
        data::StockLineRecord record;
        record.name = d.name;
        record.guiGe = d.guiGe;
        record.origin = d.origin;
        record.unit = d.whole;
        record.quantity = QStringLiteral("2");
        record.costPrice = QString::number(line.price, 'g', 15);
        record.salePrice = QString::number(sale, 'g', 15);
        record.salePrice2 = QString::number(line.price * 1.1, 'g', 15);
        record.retailPrice = QString::number(line.price * 1.3, 'g', 15);
        record.batch = line.batch;
        record.expiry = QStringLiteral("2028-06-30");
        record.approvalNumber = d.approval;
        record.maker = d.maker;
        record.dosageForm = d.form;
        record.packing = d.packing;
        QString looseUnit;
        // Turns 2 whole units into loose units, the unit in which the stock quantity is posted.
        const double loose = data::ToLooseQty(d.code, d.whole, 2, looseUnit);
        double price = rt::LeadingNumber(record.costPrice); // as the window reads its price cell
        if (data::PostStockLine(-1, Room, d.code, line.batch, loose, true, &record, DocDate, 1, price, answers)
            != data::PostResult::Posted)
        {
            QString why;
            for (const QString& text : g_alerts)
                why += text + QLatin1Char(' ');
            throw std::runtime_error(("posting failed: " + why).toStdString());
        }
    }
    db.execute(CounterSql);
    tx.commit();
}

// Prepared once per benchmark call, before the clock starts, and reused for each document; the
// plain times therefore hold no preparing. It needs env to be set, and must go before the
// connection is closed.
struct PlainStatements {
    sqlite3_stmt *header = nullptr, *line = nullptr, *drug = nullptr, *find = nullptr, *refresh = nullptr,
                 *insert = nullptr, *counter = nullptr;
    PlainStatements()
    {
        const auto prep = [](const QString& sql, sqlite3_stmt** st) {
            const QByteArray s = sql.toUtf8();
            if (sqlite3_prepare_v2(env->plain, s.constData(), int(s.size()), st, nullptr) != SQLITE_OK)
                std::fprintf(stderr, "prepare failed: %s\n", sqlite3_errmsg(env->plain));
        };
        prep(HeaderSql, &header);
        prep(LineSql, &line);
        prep(QStringLiteral("SELECT \"整量单位\", \"整散比\", \"散量单位\" FROM \"药品名录\" WHERE \"编号\" = ?"), &drug);
        // The row id lets the refresh address the found row directly, without a second search by
        // key.
        prep(QStringLiteral("SELECT _rowid_, \"数量\", \"剂型\", \"包装规格\", \"库房\", \"编号\", \"批号\", \"进价\" FROM \"FCKC\" "
                            "WHERE \"Index\" = ?"),
             &find);
        prep(QStringLiteral("UPDATE \"FCKC\" SET \"进货日期\" = ?, \"进价\" = ?, \"售价\" = ?, \"售价2\" = ?, \"零售价\" = ?, "
                            "\"数量\" = ? WHERE _rowid_ = ?"),
             &refresh);
        // The barcode column gets a fixed text and no placeholder, so from there on bind numbers
        // are one less than the column's position: the name is column 5 but parameter 4.
        prep(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\", \"库房\", \"编号\", \"条码\", \"名称\", \"规格\", \"产地\", \"数量\", "
                            "\"进价\", \"售价\", \"售价2\", \"零售价\", \"批号\", \"效期\", \"批准文号\", \"生产企业\", \"剂型\", "
                            "\"包装规格\", \"单位\", \"进货日期\") VALUES (?, ?, ?, 'Null', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                            "?, ?)"),
             &insert);
        prep(CounterSql, &counter);
    }
    ~PlainStatements()
    {
        for (sqlite3_stmt* st : {header, line, drug, find, refresh, insert, counter})
            sqlite3_finalize(st);
    }
};

void bindText(sqlite3_stmt* st, int i, const QString& text)
{
    const QByteArray b = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy; the byte array is gone when this function
    // returns, long before the statement is stepped.
    sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

// For statements that return no rows; a row would count as a failure. The reset makes the
// statement ready for the next line, and clearing the bindings turns a forgotten bind into NULL
// instead of the previous line's value.
void run(sqlite3_stmt* st)
{
    if (sqlite3_step(st) != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(env->plain));
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
}

// Reads only the first match. On a miss, rowid and qty keep the values they had. Bind positions
// count from 1, result columns from 0.
bool findRow(PlainStatements& s, const QString& key, sqlite3_int64& rowid, double& qty)
{
    bindText(s.find, 1, key);
    const bool found = sqlite3_step(s.find) == SQLITE_ROW;
    if (found) {
        rowid = sqlite3_column_int64(s.find, 0);
        qty = sqlite3_column_double(s.find, 1);
    }
    // Ends the read before the caller writes to the same table, and frees the statement for the
    // next key.
    sqlite3_reset(s.find);
    return found;
}

// Does by hand the work that saveWithPosting leaves to the data layer: for each line it inserts
// the document row, converts the quantity, then refreshes the stock row found by key or inserts a
// new one.
void saveWithPlainStatements(PlainStatements& s, int doc)
{
    const QString number = docNumber(doc) + QStringLiteral("P");
    const QString date = QStringLiteral("2026-03-09 00:00:00");
    // Takes the write lock at the start, not at the first insert, so waiting for a lock happens
    // here.
    sqlite3_exec(env->plain, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    bindText(s.header, 1, number);
    bindText(s.header, 2, date);
    sqlite3_bind_int(s.header, 3, Lines);
    sqlite3_bind_double(s.header, 4, 1000.0);
    sqlite3_bind_double(s.header, 5, 1150.0);
    sqlite3_bind_double(s.header, 6, 150.0);
    bindText(s.header, 7, QStringLiteral("王芳"));
    bindText(s.header, 8, QStringLiteral("李娜"));
    bindText(s.header, 9, QStringLiteral("北京医药有限公司"));
    bindText(s.header, 10, Room);
    bindText(s.header, 11, QStringLiteral("张伟"));
    run(s.header);
    for (int l = 0; l < Lines; ++l) {
        const Line line = lineOf(doc, l, "P");
        const DrugInfo& d = *line.drug;
        const double sale = line.price * 1.15;
        bindText(s.line, 1, number);
        sqlite3_bind_int(s.line, 2, l + 1);
        bindText(s.line, 3, d.code);
        bindText(s.line, 4, d.name);
        bindText(s.line, 5, d.guiGe);
        bindText(s.line, 6, d.whole);
        sqlite3_bind_double(s.line, 7, line.price);
        sqlite3_bind_double(s.line, 8, sale);
        sqlite3_bind_double(s.line, 9, 2.0);
        sqlite3_bind_double(s.line, 10, 2 * line.price);
        sqlite3_bind_double(s.line, 11, 2 * sale);
        sqlite3_bind_double(s.line, 12, 2 * (sale - line.price));
        bindText(s.line, 13, line.batch);
        sqlite3_bind_double(s.line, 14, line.price * 1.1);
        sqlite3_bind_double(s.line, 15, line.price * 1.3);
        bindText(s.line, 16, QStringLiteral("2028-06-30 00:00:00"));
        bindText(s.line, 17, d.origin);
        bindText(s.line, 18, d.approval);
        bindText(s.line, 19, d.maker);
        bindText(s.line, 20, d.form);
        bindText(s.line, 21, d.packing);
        run(s.line);

        bindText(s.drug, 1, d.code);
        // Stands when the drug is not found or the unit differs from its whole unit. Otherwise a
        // ratio of 12, say, turns 2 whole units into 24 loose ones.
        double loose = 2;
        QString looseUnit;
        if (sqlite3_step(s.drug) == SQLITE_ROW) {
            if (QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.drug, 0))) == d.whole)
                loose = 2 * sqlite3_column_double(s.drug, 1);
            looseUnit = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.drug, 2)));
        }
        // The text pointers of the row are valid only until this reset, which is why the unit is
        // copied into a QString first.
        sqlite3_reset(s.drug);

        // The rounded price serves only to build the keys; the price columns receive the unrounded
        // one.
        const double price = data::RoundedPrice(line.price);
        const QString key = data::StockBatchKey(Room, d.code, line.batch, price);
        sqlite3_int64 rowid = 0;
        double qty = 0;
        if (findRow(s, key, rowid, qty)) {
            bindText(s.refresh, 1, date);
            sqlite3_bind_double(s.refresh, 2, line.price);
            sqlite3_bind_double(s.refresh, 3, sale);
            sqlite3_bind_double(s.refresh, 4, line.price * 1.1);
            sqlite3_bind_double(s.refresh, 5, line.price * 1.3);
            // The received amount is added to the stock read by findRow: 100 in stock and 24
            // received are stored as 124.
            sqlite3_bind_double(s.refresh, 6, qty + loose);
            sqlite3_bind_int64(s.refresh, 7, rowid);
            run(s.refresh);
            continue;
        }
        // Neither result is used: whatever these two look-ups by other key forms find, a new row
        // is inserted. They only add their search time to the plain figure.
        findRow(s, data::StockBatchKeyWithoutPrice(Room, d.code, line.batch), rowid, qty);
        findRow(s, data::OlderStockBatchKeys(Room, d.code, line.batch, price).formatted, rowid, qty);
        bindText(s.insert, 1, key);
        bindText(s.insert, 2, Room);
        bindText(s.insert, 3, d.code);
        bindText(s.insert, 4, d.name);
        bindText(s.insert, 5, d.guiGe);
        bindText(s.insert, 6, d.origin);
        sqlite3_bind_double(s.insert, 7, loose);
        sqlite3_bind_double(s.insert, 8, line.price);
        sqlite3_bind_double(s.insert, 9, sale);
        sqlite3_bind_double(s.insert, 10, line.price * 1.1);
        sqlite3_bind_double(s.insert, 11, line.price * 1.3);
        bindText(s.insert, 12, line.batch);
        bindText(s.insert, 13, QStringLiteral("2028-06-30 00:00:00"));
        bindText(s.insert, 14, d.approval);
        bindText(s.insert, 15, d.maker);
        bindText(s.insert, 16, d.form);
        bindText(s.insert, 17, d.packing);
        // Stock is kept in loose units, so the loose unit read from the catalogue goes in here,
        // not the whole unit of the document line.
        bindText(s.insert, 18, looseUnit);
        bindText(s.insert, 19, date);
        run(s.insert);
    }
    run(s.counter);
    sqlite3_exec(env->plain, "COMMIT", nullptr, nullptr, nullptr);
}

// Called after the save has returned, so the commit and any wait for the disk are in the time.
// Sums are kept per name and turned into means in main.
void record(const std::string& name, std::chrono::steady_clock::time_point start)
{
    auto& t = totals[name];
    t.first += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++t.second;
}

void BM_StockInSave_Posting(benchmark::State& state)
{
    env->setSync(state.range(0) != 0);
    const std::string name = state.range(0) ? "posting" : "posting, no sync";
    for (auto _ : state) {
        // Numbers are drawn before the clock starts and run on across variants, so each variant
        // saves different documents of the same make-up.
        const int doc = env->documents++;
        const auto start = std::chrono::steady_clock::now();
        saveWithPosting(doc);
        record(name, start);
    }
}

void BM_StockInSave_Plain(benchmark::State& state)
{
    env->setSync(state.range(0) != 0);
    const std::string name = state.range(0) ? "plain" : "plain, no sync";
    // Lives until this function returns, which finalizes the statements while the connection is
    // still open.
    PlainStatements statements;
    for (auto _ : state) {
        const int doc = env->documents++;
        const auto start = std::chrono::steady_clock::now();
        saveWithPlainStatements(statements, doc);
        record(name, start);
    }
}

// The argument picks the disk mode: 1 waits for the disk, 0 does not. The library may call a
// function several times to reach the 2 seconds, and totals gathers the documents of all those
// calls.
BENCHMARK(BM_StockInSave_Posting)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StockInSave_Plain)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StockInSave_Posting)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StockInSave_Plain)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    qz::data::SetReporter(&g_recorder);
    Env e;
    env = &e;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Milliseconds per document, or 0 without any. Looking up an absent name here would add an
    // empty entry to totals, so the caller checks for the names first.
    const auto mean = [](const std::string& n) {
        const auto& t = totals[n];
        return t.second ? t.first / t.second * 1000 : 0.0;
    };
    for (const char* variant : {"", ", no sync"}) {
        const std::string p = std::string("posting") + variant, q = std::string("plain") + variant;
        // A filter on the command line can leave a variant out; without both there is no ratio to
        // print.
        if (!totals.count(p) || !totals.count(q))
            continue;
        // For example, 45 ms against 36 ms gives 1.25, reported as within 1.5.
        const double ratio = mean(p) / mean(q);
        std::printf("100-line stock-in save%s: posting %.2f ms, plain %.2f ms, ratio %.2f (%s 1.5)\n", variant, mean(p),
                    mean(q), ratio, ratio <= 1.5 ? "within" : "OVER");
    }
    env = nullptr;
    return 0;
}
