// The document store on the large data file: for every kind, saving a new 100-line document,
// replacing (editing) it and voiding it through SaveNewDocument / ReplaceDocument / VoidDocument,
// beside the same writes done with plain prepared statements in one transaction (header insert,
// line inserts, batch quantity updates `数量 = 数量 + ?`, the partner's amount, the counter; a
// take-back first reads the stored header and lines, as any take-back must; a save checks that
// its number was never given and keeps it among the given numbers, as any save must that never
// gives a number twice, voided documents' numbers included). The lines name
// batches that exist and carry the catalogue's prices, so no question is asked and no batch is
// built. The file is copied to a temporary directory per run, so runs never accumulate, one
// copy for each side (each keeps its page cache from one save to the next, as a seat does).
// Prints store/plain per operation and kind, in wall time and in CPU time (steadier on a loaded
// machine), and the pages the engine read from the file and wrote to it (through the rollback
// journal) in the last run of each side; each ratio must stay within 1.3. QZ_BENCH_LARGE_FILE
// names another copy of the large file to run on (of other pages). Store and plain alternate run by run (at most 15 runs
// each, after an untimed pair), and each side's fastest single run counts: a mean over a long
// stretch measured whatever else the machine did meanwhile, and did not repeat.
// QZ_BENCH_SYNC=1 keeps the file's own durability (synchronous=FULL); by default the disk is not
// waited for, which shows what the layers cost on their own.

#include "largedata.h"

#include "data/counters.h"
#include "data/documentstore.h"
#include "data/documentversion.h"
#include "data/passwords.h"
#include "data/reporter.h"
#include "data/shareddata.h"
#include "data/stockkey.h"
#include "platform/dao/connection_p.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/workspace.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qz;
using data::Document;
using data::DocumentKind;
using data::DocumentLine;

namespace {

// Everything the store told or asked: a bench run must neither be refused nor ask.
QStringList g_alerts;
QStringList g_questions;
struct Recorder : data::Reporter {
    void alert(const QString& text, int, data::AlertSound) override { g_alerts << text; }
    bool ask(const QString& text, int) override
    {
        g_questions << text;
        return false;
    }
} g_recorder;

constexpr int Lines = 100;
const QString Room = QStringLiteral("01");       // batch 0 of every drug lies here at the catalogue price
const QString TargetRoom = QStringLiteral("03"); // the transfer's target
const QDate DocDate(2026, 3, 9);

struct DrugInfo {
    QString code, name, guiGe, origin, loose, approval, maker, form, packing;
    double cost, sale;
};

QString s(const char16_t* t)
{
    return QString::fromUtf16(t);
}

struct Env {
    QTemporaryDir dir;
    QString path;
    sqlite3* plain = nullptr;
    std::vector<DrugInfo> drugs;
    QString supplier, customer;
    dao::Database* db = nullptr;

    Env()
    {
        path = dir.filePath(QStringLiteral("qzData.dat"));
        bench::MakeLargeDataFile(path);
        auto& shared = data::Shared();
        shared.MainWorkspace = std::make_unique<dao::Workspace>();
        shared.MainDatabase = &shared.MainWorkspace->openDatabase(path, data::MainPassword());
        db = shared.MainDatabase;
        auto rs = db->openRecordset(QStringLiteral("SELECT * FROM \"药品名录\" ORDER BY \"编号\""), dao::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext()) {
            const auto t = [&](const char16_t* c) { return rs->field(s(c)).toString(); };
            drugs.push_back({t(u"编号"), t(u"名称"), t(u"规格"), t(u"产地"), t(u"散量单位"), t(u"批准文号"), t(u"生产企业"),
                             t(u"剂型"), t(u"包装规格"), rs->field(s(u"进价")).toDouble(), rs->field(s(u"售价")).toDouble()});
        }
        supplier = db->scalar(QStringLiteral("SELECT \"名称\" FROM \"供货单位\" ORDER BY \"编号\" LIMIT 1")).toString();
        customer = db->scalar(QStringLiteral("SELECT \"名称\" FROM \"分销客户\" ORDER BY \"编号\" LIMIT 1")).toString();
        syncAs(db->connection().db);
    }

    // The plain side's connection, once the store has made the file ready for both (the
    // transfers' target batches, the table of given numbers). Each side writes a file of its
    // own, as a seat's program keeps its page cache from one save to the next: on one file each
    // side's commit would empty the other's cache, and every save would read and decrypt its
    // pages again. QZ_BENCH_ONE_FILE=1 puts both on one file.
    void openPlain()
    {
        QString plainPath = path;
        if (qEnvironmentVariableIntValue("QZ_BENCH_ONE_FILE") == 0) {
            plainPath = dir.filePath(QStringLiteral("qzDataPlain.dat"));
            QFile::copy(path, plainPath);
        }
        const QByteArray file = QFile::encodeName(plainPath);
        sqlite3_open_v2(file.constData(), &plain, SQLITE_OPEN_READWRITE, nullptr);
        bench::KeyAsTheProgram(plain, plainPath);
        sqlite3_busy_timeout(plain, 15000);
        sqlite3_exec(plain, "PRAGMA foreign_keys=ON; PRAGMA journal_mode=DELETE; PRAGMA cache_size=-32768;", nullptr, nullptr,
                     nullptr);
        syncAs(plain);
    }

    static void syncAs(sqlite3* handle)
    {
        const bool sync = qEnvironmentVariableIntValue("QZ_BENCH_SYNC") != 0;
        sqlite3_exec(handle, sync ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    }
    ~Env()
    {
        sqlite3_close(plain);
        data::Shared().release();
    }
};

Env* env = nullptr;

// ---- the documents -------------------------------------------------------------------------

struct KindCase {
    DocumentKind kind;
    const char* label;
};
const KindCase Cases[] = {
    {DocumentKind::StockIn, "stock-in"},   {DocumentKind::Sale, "sales"},       {DocumentKind::Requisition, "requisition"},
    {DocumentKind::Loss, "loss"},          {DocumentKind::Transfer, "transfer"}, {DocumentKind::Return, "return"},
    {DocumentKind::StockTaking, "stock-taking"}, {DocumentKind::PurchasePlan, "purchase plan"},
};

// Line l of a kind's documents: each kind posts to its own 100 drugs, always batch 0 of room 01.
const DrugInfo& drugOf(DocumentKind kind, int l)
{
    return env->drugs[size_t((int(kind) * 577 + l * 53) % bench::LargeDataShape::Drugs)];
}

QString batchOf(DocumentKind kind, int l)
{
    return bench::LargeDataBatchOf((int(kind) * 577 + l * 53) % bench::LargeDataShape::Drugs, 0).batch;
}

constexpr double Quantity = 2;
constexpr double Counted = 100;

Document makeDocument(DocumentKind kind, const QString& number)
{
    const data::DocumentKindInfo& info = data::KindInfo(kind);
    Document doc;
    doc.kind = kind;
    double cost = 0, sale = 0;
    for (int l = 0; l < Lines; ++l) {
        const DrugInfo& d = drugOf(kind, l);
        DocumentLine line;
        line.dindex = l + 1;
        line.set(s(u"单号"), number);
        line.set(s(u"Dindex"), l + 1);
        line.set(s(u"编号"), d.code);
        line.set(s(u"名称"), d.name);
        line.set(s(u"规格"), d.guiGe);
        line.set(s(u"单位"), d.loose);
        line.set(s(u"进价"), d.cost);
        line.set(s(u"售价"), d.sale);
        line.set(s(u"批号"), batchOf(kind, l));
        if (kind == DocumentKind::StockTaking) {
            line.set(s(u"盘点后库存数"), Counted);
        } else {
            line.set(info.quantityColumn, Quantity);
            line.set(s(u"进价合计"), Quantity * d.cost);
            line.set(s(u"售价合计"), Quantity * d.sale);
            line.set(s(u"进销差价"), Quantity * (d.sale - d.cost));
            line.set(s(u"单价"), d.sale);
            line.set(s(u"金额"), Quantity * d.sale);
            line.set(s(u"售价2"), d.cost * 1.1);
            line.set(s(u"零售价"), d.cost * 1.3);
            line.set(s(u"效期"), QDate(2028, 6, 30));
            line.set(s(u"产地"), d.origin);
            line.set(s(u"批准文号"), d.approval);
            line.set(s(u"生产企业"), d.maker);
            line.set(s(u"剂型"), d.form);
            line.set(s(u"包装规格"), d.packing);
        }
        cost += Quantity * d.cost;
        sale += Quantity * d.sale;
        doc.lines << line;
    }
    QVariantMap& h = doc.header;
    h.insert(s(u"单号"), number);
    h.insert(s(u"日期"), DocDate);
    h.insert(s(u"行数"), Lines);
    h.insert(s(u"进价合计"), cost);
    h.insert(s(u"售价合计"), sale);
    h.insert(s(u"差价合计"), sale - cost);
    h.insert(s(u"药品会计"), s(u"王芳"));
    h.insert(s(u"仓管员"), s(u"李娜"));
    h.insert(s(u"采购员"), s(u"张伟"));
    h.insert(s(u"制单人"), s(u"张伟"));
    h.insert(s(u"负责人"), s(u"张伟"));
    if (!info.roomColumn.isEmpty())
        h.insert(info.roomColumn, Room);
    if (kind == DocumentKind::Transfer)
        h.insert(info.targetRoomColumn, TargetRoom);
    if (kind == DocumentKind::StockIn)
        h.insert(info.partnerColumn, env->supplier);
    if (kind == DocumentKind::Sale)
        h.insert(info.partnerColumn, env->customer);
    if (kind == DocumentKind::Return) {
        h.insert(info.partnerColumn, env->supplier);
        h.insert(s(u"单据类型"), data::ReturnToSupplier);
    }
    return doc;
}

QString numberOf(DocumentKind kind, int serial, bool plain)
{
    return data::KindInfo(kind).prefix + QStringLiteral("9901%1").arg(serial, 5, 10, QLatin1Char('0'))
        + (plain ? QStringLiteral("P") : QString());
}

void check(const data::StoreOutcome& out, const char* what)
{
    if (!out.stored || !g_alerts.isEmpty() || !g_questions.isEmpty())
        throw std::runtime_error(std::string(what) + " failed: " + (g_alerts + g_questions).join(QLatin1Char(' ')).toStdString());
}

// ---- the plain statements --------------------------------------------------------------

void bindText(sqlite3_stmt* st, int i, const QString& text)
{
    const QByteArray b = text.toUtf8();
    sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

void bind(sqlite3_stmt* st, int i, const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        sqlite3_bind_int64(st, i, v.toLongLong());
        return;
    case QMetaType::Double:
        sqlite3_bind_double(st, i, v.toDouble());
        return;
    case QMetaType::QDate:
        bindText(st, i, v.toDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
        return;
    default:
        if (v.isNull())
            sqlite3_bind_null(st, i);
        else
            bindText(st, i, v.toString());
    }
}

void run(sqlite3_stmt* st)
{
    if (sqlite3_step(st) != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(env->plain));
    sqlite3_reset(st);
}

void exec(const char* sql)
{
    if (sqlite3_exec(env->plain, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(env->plain));
}

sqlite3_stmt* prepare(const QString& sql)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray b = sql.toUtf8();
    if (sqlite3_prepare_v2(env->plain, b.constData(), int(b.size()), &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("prepare failed: ") + sqlite3_errmsg(env->plain) + " in " + b.toStdString());
    return st;
}

QString q(const QString& ident)
{
    return QLatin1Char('"') + ident + QLatin1Char('"');
}

// The columns of values that the table has, in the order of the map.
QStringList liveKeys(const QString& table, const QVariantMap& values)
{
    QSet<QString> live;
    for (const dao::FieldInfo& f : env->db->columns(table))
        live.insert(f.name);
    QStringList keys;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (live.contains(it.key()))
            keys << it.key();
    return keys;
}

QString insertSql(const QString& table, const QStringList& columns)
{
    QStringList quoted, marks;
    for (const QString& c : columns) {
        quoted << q(c);
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(q(table), quoted.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
}

// One kind's statements, prepared once as a hand-written store would keep them.
struct Plain {
    DocumentKind kind;
    const data::DocumentKindInfo& info;
    QStringList headerColumns, lineColumns;
    sqlite3_stmt *header = nullptr, *line = nullptr, *add = nullptr, *setTo = nullptr, *refresh = nullptr,
                 *batchQty = nullptr, *partner = nullptr, *counter = nullptr, *remove = nullptr, *readHeader = nullptr,
                 *readLines = nullptr, *numberFree = nullptr, *issued = nullptr;

    explicit Plain(DocumentKind k) : kind(k), info(data::KindInfo(k))
    {
        const Document sample = makeDocument(kind, QStringLiteral("X"));
        headerColumns = liveKeys(info.headerTable, sample.header);
        if (kind == DocumentKind::StockTaking)
            headerColumns << s(u"盘点行数") << s(u"盘点前货值") << s(u"盘点后货值") << s(u"损益合计");
        lineColumns = liveKeys(info.lineTable, sample.lines.first().cells);
        if (kind == DocumentKind::StockTaking)
            lineColumns << s(u"盘点前库存数") << s(u"盘点库存损益") << s(u"盘点损益金额");
        header = prepare(insertSql(info.headerTable, headerColumns));
        line = prepare(insertSql(info.lineTable, lineColumns));
        add = prepare(QStringLiteral("UPDATE \"FCKC\" SET \"数量\" = \"数量\" + ? WHERE \"Index\" = ?"));
        setTo = prepare(QStringLiteral("UPDATE \"FCKC\" SET \"数量\" = ? WHERE \"Index\" = ?"));
        refresh = prepare(QStringLiteral("UPDATE \"FCKC\" SET \"进货日期\" = ?, \"进价\" = ?, \"售价\" = ?, \"售价2\" = ?, "
                                         "\"零售价\" = ?, \"数量\" = \"数量\" + ? WHERE \"Index\" = ?"));
        batchQty = prepare(QStringLiteral("SELECT \"数量\" FROM \"FCKC\" WHERE \"Index\" = ?"));
        if (!info.amountColumn.isEmpty())
            partner = prepare(QStringLiteral("UPDATE %1 SET \"发生金额\" = \"发生金额\" + ? WHERE \"名称\" = ?").arg(q(info.partnerTable)));
        counter = prepare(QStringLiteral("UPDATE \"AutoNum\" SET %1 = %1 + 1").arg(q(info.counterColumn())));
        remove = prepare(QStringLiteral("DELETE FROM %1 WHERE \"单号\" = ?").arg(q(info.headerTable)));
        numberFree = prepare(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 WHERE \"单号\" = ?) OR EXISTS (SELECT 1 FROM %2"
                                            " WHERE \"单号\" = ?)")
                                 .arg(q(info.headerTable), q(data::IssuedNumbersTable)));
        issued = prepare(QStringLiteral("INSERT OR IGNORE INTO %1 (\"单号\") VALUES (?)").arg(q(data::IssuedNumbersTable)));
        const QString room = info.roomColumn.isEmpty() ? QStringLiteral("NULL") : q(info.roomColumn);
        const QString target = info.targetRoomColumn.isEmpty() ? QStringLiteral("NULL") : q(info.targetRoomColumn);
        const QString partnerName = info.partnerColumn.isEmpty() ? QStringLiteral("NULL") : q(info.partnerColumn);
        const QString amount = info.amountColumn.isEmpty() ? QStringLiteral("NULL") : q(info.amountColumn);
        readHeader = prepare(QStringLiteral("SELECT %1, %2, %3, %4 FROM %5 WHERE \"单号\" = ?")
                                 .arg(room, target, partnerName, amount, q(info.headerTable)));
        const QString extra = kind == DocumentKind::StockTaking ? QStringLiteral("\"盘点前库存数\"") : QStringLiteral("NULL");
        const QString batch = info.linesCarryBatch ? QStringLiteral("\"批号\"") : QStringLiteral("NULL"); // a plan's lines have none
        readLines = prepare(QStringLiteral("SELECT \"编号\", %1, \"进价\", %2, %3 FROM %4 WHERE \"单号\" = ? ORDER BY \"Dindex\"")
                                .arg(batch, q(info.quantityColumn), extra, q(info.lineTable)));
    }
    ~Plain()
    {
        for (sqlite3_stmt* st : {header, line, add, setTo, refresh, batchQty, partner, counter, remove, readHeader, readLines,
                                 numberFree, issued})
            sqlite3_finalize(st);
    }

    void addTo(const QString& room, const QString& drug, const QString& batch, double price, double qty)
    {
        sqlite3_bind_double(add, 1, qty);
        bindText(add, 2, data::StockBatchKey(room, drug, batch, data::RoundedPrice(price)));
        run(add);
        if (sqlite3_changes(env->plain) != 1)
            throw std::runtime_error("plain: batch missing");
    }

    // Header, lines, postings and the partner's amount of doc.
    void write(Document& doc)
    {
        if (kind == DocumentKind::StockTaking) {
            double before = 0, after = 0;
            for (DocumentLine& l : doc.lines) {
                bindText(batchQty, 1, data::StockBatchKey(Room, l.text(s(u"编号")), l.text(s(u"批号")), data::RoundedPrice(l.number(s(u"进价")))));
                const double qty = sqlite3_step(batchQty) == SQLITE_ROW ? sqlite3_column_double(batchQty, 0) : 0.0;
                sqlite3_reset(batchQty);
                const double price = l.number(s(u"进价"));
                l.set(s(u"盘点前库存数"), qty);
                l.set(s(u"盘点库存损益"), Counted - qty);
                l.set(s(u"盘点损益金额"), (Counted - qty) * price);
                before += qty * price;
                after += Counted * price;
            }
            doc.header.insert(s(u"盘点行数"), Lines);
            doc.header.insert(s(u"盘点前货值"), before);
            doc.header.insert(s(u"盘点后货值"), after);
            doc.header.insert(s(u"损益合计"), after - before);
        }
        if (partner) {
            sqlite3_bind_double(partner, 1, doc.headerNumber(info.amountColumn));
            bindText(partner, 2, doc.headerText(info.partnerColumn));
            run(partner);
        }
        for (int i = 0; i < headerColumns.size(); ++i)
            bind(header, i + 1, doc.header.value(headerColumns[i]));
        run(header);
        for (const DocumentLine& l : doc.lines) {
            for (int i = 0; i < lineColumns.size(); ++i)
                bind(line, i + 1, l.value(lineColumns[i]));
            run(line);
        }
        for (const DocumentLine& l : doc.lines) {
            const QString drug = l.text(s(u"编号")), batch = l.text(s(u"批号"));
            const double price = l.number(s(u"进价"));
            switch (info.effect) {
            case data::StockEffect::None:
                break;
            case data::StockEffect::Add:
                bindText(refresh, 1, QStringLiteral("2026-03-09 00:00:00"));
                sqlite3_bind_double(refresh, 2, price);
                sqlite3_bind_double(refresh, 3, l.number(s(u"售价")));
                sqlite3_bind_double(refresh, 4, l.number(s(u"售价2")));
                sqlite3_bind_double(refresh, 5, l.number(s(u"零售价")));
                sqlite3_bind_double(refresh, 6, Quantity);
                bindText(refresh, 7, data::StockBatchKey(Room, drug, batch, data::RoundedPrice(price)));
                run(refresh);
                break;
            case data::StockEffect::Subtract:
            case data::StockEffect::ByReturnType:
                addTo(Room, drug, batch, price, -Quantity);
                break;
            case data::StockEffect::Move:
                addTo(Room, drug, batch, price, -Quantity);
                addTo(TargetRoom, drug, batch, price, Quantity);
                break;
            case data::StockEffect::SetToCount:
                sqlite3_bind_double(setTo, 1, Counted);
                bindText(setTo, 2, data::StockBatchKey(Room, drug, batch, data::RoundedPrice(price)));
                run(setTo);
                break;
            }
        }
    }

    // Reads the stored header and lines, reverses the postings and the amount, deletes.
    void takeBackAndDelete(const QString& number)
    {
        bindText(readHeader, 1, number);
        if (sqlite3_step(readHeader) != SQLITE_ROW)
            throw std::runtime_error("plain: no document");
        const auto text = [](sqlite3_stmt* st, int c) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
        };
        const QString room = text(readHeader, 0), target = text(readHeader, 1), partnerName = text(readHeader, 2);
        const double amount = sqlite3_column_double(readHeader, 3);
        sqlite3_reset(readHeader);
        bindText(readLines, 1, number);
        while (sqlite3_step(readLines) == SQLITE_ROW) {
            const QString drug = text(readLines, 0), batch = text(readLines, 1);
            const double price = sqlite3_column_double(readLines, 2), qty = sqlite3_column_double(readLines, 3);
            switch (info.effect) {
            case data::StockEffect::None:
                break;
            case data::StockEffect::Add:
                addTo(room, drug, batch, price, -qty);
                break;
            case data::StockEffect::Subtract:
            case data::StockEffect::ByReturnType: // the bench's returns go back to the supplier: they took stock
                addTo(room, drug, batch, price, qty);
                break;
            case data::StockEffect::Move:
                addTo(room, drug, batch, price, qty);
                addTo(target, drug, batch, price, -qty);
                break;
            case data::StockEffect::SetToCount:
                addTo(room, drug, batch, price, sqlite3_column_double(readLines, 4) - qty);
                break;
            }
        }
        sqlite3_reset(readLines);
        if (partner) {
            sqlite3_bind_double(partner, 1, -amount);
            bindText(partner, 2, partnerName);
            run(partner);
        }
        bindText(issued, 1, number);
        run(issued);
        bindText(remove, 1, number);
        run(remove);
    }

    // Not inlined, so that a profiler can count each operation on its own.
    Q_NEVER_INLINE void save(Document doc)
    {
        exec("BEGIN IMMEDIATE");
        bindText(numberFree, 1, doc.number());
        bindText(numberFree, 2, doc.number());
        if (sqlite3_step(numberFree) != SQLITE_ROW || sqlite3_column_int(numberFree, 0) != 0)
            throw std::runtime_error("plain: number given before");
        sqlite3_reset(numberFree);
        write(doc);
        bindText(issued, 1, doc.number());
        run(issued);
        run(counter);
        exec("COMMIT");
    }
    Q_NEVER_INLINE void replace(Document doc)
    {
        exec("BEGIN IMMEDIATE");
        takeBackAndDelete(doc.number());
        write(doc);
        exec("COMMIT");
    }
    Q_NEVER_INLINE void voidIt(const QString& number)
    {
        exec("BEGIN IMMEDIATE");
        takeBackAndDelete(number);
        exec("COMMIT");
    }
};

// ---- the benchmarks --------------------------------------------------------------------

enum class Op { Save, Replace, Void };
const char* const OpNames[] = {"save", "replace", "void"};

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Milliseconds of one run, wall and CPU (this thread's, the engine's writes into the file
// included: it holds still when other programs load the machine), and the engine's own count
// of the pages the run read from the file and wrote to it (each written page is first put in
// the rollback journal as it was).
struct Ms {
    double wall = 0, cpu = 0;
    int pagesRead = 0, pagesWritten = 0;
};

int engineCount(sqlite3* db, int what)
{
    int current = 0, highest = 0;
    sqlite3_db_status(db, what, &current, &highest, 1);
    return current;
}

struct Start {
    explicit Start(sqlite3* db)
        : db(db)
    {
        engineCount(db, SQLITE_DBSTATUS_CACHE_MISS);
        engineCount(db, SQLITE_DBSTATUS_CACHE_WRITE);
    }
    sqlite3* db;
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    double cpu = threadCpuSeconds();
    Ms elapsed() const
    {
        return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count(),
                (threadCpuSeconds() - cpu) * 1000, engineCount(db, SQLITE_DBSTATUS_CACHE_MISS),
                engineCount(db, SQLITE_DBSTATUS_CACHE_WRITE)};
    }
};

// The fastest and the slowest run of one side, and the pages of the last.
struct Spread {
    Ms fastest{1e300, 1e300}, slowest, last;
    int runs = 0;
    void add(const Ms& m)
    {
        last = m;
        fastest.wall = std::min(fastest.wall, m.wall);
        fastest.cpu = std::min(fastest.cpu, m.cpu);
        slowest.wall = std::max(slowest.wall, m.wall);
        slowest.cpu = std::max(slowest.cpu, m.cpu);
        ++runs;
    }
};

int serial = 0;

// One operation through the store. The document to void is saved first, outside the timing;
// the document is built outside the timing on both sides, as the window builds it.
Ms storeOnce(const KindCase& c, Op op, const QString& kept)
{
    dao::Database& db = *env->db;
    const QString number = op == Op::Replace ? kept : numberOf(c.kind, ++serial, false);
    if (op == Op::Void)
        check(data::SaveNewDocument(db, makeDocument(c.kind, number)), "save");
    Document doc = op == Op::Void ? Document() : makeDocument(c.kind, number);
    // Read when the window showed the document, before the clerk pressed anything.
    const QByteArray shown = op == Op::Save ? QByteArray() : data::StoredDocumentVersion(db, c.kind, number);
    const Start start(db.connection().db);
    switch (op) {
    case Op::Save:
        check(data::SaveNewDocument(db, std::move(doc)), "save");
        break;
    case Op::Replace:
        check(data::ReplaceDocument(db, std::move(doc), shown), "replace");
        break;
    case Op::Void:
        check(data::VoidDocument(db, c.kind, number, shown), "void");
        break;
    }
    return start.elapsed();
}

Ms plainOnce(Plain& p, const KindCase& c, Op op, const QString& kept)
{
    const QString number = op == Op::Replace ? kept : numberOf(c.kind, ++serial, true);
    if (op == Op::Void)
        p.save(makeDocument(c.kind, number));
    Document doc = op == Op::Void ? Document() : makeDocument(c.kind, number);
    const Start start(env->plain);
    switch (op) {
    case Op::Save:
        p.save(std::move(doc));
        break;
    case Op::Replace:
        p.replace(std::move(doc));
        break;
    case Op::Void:
        p.voidIt(number);
        break;
    }
    return start.elapsed();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    data::SetReporter(&g_recorder);
    Env e;
    env = &e;
    int failed = 0;
    try {
        // Every transfer target batch exists before the first timed run, as every other batch does.
        check(data::SaveNewDocument(*env->db,
                                    makeDocument(DocumentKind::Transfer, numberOf(DocumentKind::Transfer, ++serial, false))),
              "transfer warm-up");
        env->openPlain();

        // QZ_BENCH_RUNS=n (at most 15) timed runs of each side; 15 by default. The two sides
        // alternate run by run (which goes first alternates too), after one untimed pair, so
        // that both meet the same machine; each side's fastest run counts.
        int runs = qEnvironmentVariableIntValue("QZ_BENCH_RUNS");
        runs = runs > 0 ? std::min(runs, 15) : 15;
        std::printf("%-14s %-8s %10s %10s %7s %10s %10s %7s\n", "kind", "op", "store ms", "plain ms", "ratio", "store cpu",
                    "plain cpu", "ratio");
        // QZ_BENCH_KIND=label and QZ_BENCH_OP=save|replace|void run that kind or operation alone
        // (for a profiler).
        const QString onlyKind = qEnvironmentVariable("QZ_BENCH_KIND"), onlyOp = qEnvironmentVariable("QZ_BENCH_OP");
        for (const KindCase& c : Cases)
            for (Op op : {Op::Save, Op::Replace, Op::Void}) {
                if ((!onlyKind.isEmpty() && onlyKind != QLatin1String(c.label))
                    || (!onlyOp.isEmpty() && onlyOp != QLatin1String(OpNames[int(op)])))
                    continue;
                Plain p(c.kind);
                // The documents an edit replaces again and again: each edit takes back exactly what the last put.
                const QString keptStore = numberOf(c.kind, ++serial, false);
                const QString keptPlain = numberOf(c.kind, ++serial, true);
                if (op == Op::Replace) {
                    check(data::SaveNewDocument(*env->db, makeDocument(c.kind, keptStore)), "save");
                    p.save(makeDocument(c.kind, keptPlain));
                }
                Spread store, plain;
                for (int run = 0; run <= runs; ++run) {
                    const bool storeFirst = run % 2 == 0;
                    Ms st, pl;
                    if (storeFirst)
                        st = storeOnce(c, op, keptStore);
                    pl = plainOnce(p, c, op, keptPlain);
                    if (!storeFirst)
                        st = storeOnce(c, op, keptStore);
                    if (run == 0)
                        continue; // warms the statements and the pages of both
                    store.add(st);
                    plain.add(pl);
                }
                const double wall = store.fastest.wall / plain.fastest.wall;
                const double cpu = store.fastest.cpu / plain.fastest.cpu;
                std::printf("%-14s %-8s %10.2f %10.2f %7.2f %10.2f %10.2f %7.2f%s\n", c.label, OpNames[int(op)],
                            store.fastest.wall, plain.fastest.wall, wall, store.fastest.cpu, plain.fastest.cpu, cpu,
                            wall <= 1.3 && cpu <= 1.3 ? "" : "  OVER 1.3");
                std::printf("%-14s %-8s slowest run: store %.2f, plain %.2f ms cpu; pages read/written: store %d/%d,"
                            " plain %d/%d\n",
                            "", "", store.slowest.cpu, plain.slowest.cpu, store.last.pagesRead, store.last.pagesWritten,
                            plain.last.pagesRead, plain.last.pagesWritten);
                std::fflush(stdout);
            }
        std::printf("(the fastest of %d interleaved runs of each side)\n", runs);
    } catch (const std::exception& ex) {
        std::fprintf(stderr, "%s\n", ex.what());
        failed = 1;
    }
    env = nullptr;
    return failed;
}
