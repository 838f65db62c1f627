/*
 * Generates a data file of fixed size through the dao layer and hands out copies of it. Each value
 * follows by arithmetic from a drug, batch or document index, with no random source, so stock
 * rows, document lines and a benchmark that calls the exported functions agree on codes, batches
 * and prices. MakeLargeDataFile drives it: it checks the cached file by its row counts, otherwise
 * writes master data, batches and documents into a side file and renames that to the cache, then
 * copies the cache to the caller's path.
 */
#include "largedata.h"

#include "data/documentkinds.h"

#include "data/passwords.h"
#include "data/schema.h"
#include "data/stockkey.h"
#include "platform/dao/database.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QVariantList>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <iterator>

namespace qz::bench {

namespace {

using Shape = LargeDataShape;

// Paired by index with GenericPinyin, which holds the initials of the same 25 names; the
// static_assert below checks the lengths but not the order.
const char* const Generic[] = {"阿莫西林", "头孢克肟", "布洛芬",   "对乙酰氨基酚", "维生素C",  "复方甘草",   "板蓝根",
                               "银黄",     "藿香正气", "六味地黄", "感冒灵",       "罗红霉素", "阿奇霉素",   "奥美拉唑",
                               "硝苯地平", "二甲双胍", "氨氯地平", "辛伐他汀",     "左氧氟沙星", "盐酸小檗碱", "蒙脱石",
                               "甲硝唑",   "双黄连",   "清开灵",   "葡萄糖"};
const char* const GenericPinyin[] = {"AMXL", "TBKW", "BLF",  "DYXAJF", "WSSC", "FFGC", "BLG",  "YH",   "HXZQ",
                                     "LWDH", "GML",  "LHMS", "AQMS",   "AMLZ", "XBDP", "EJSG", "ALDP", "XFTT",
                                     "ZYFSX", "YSXBJ", "MTS", "JXZ",   "SHL",  "QKL",  "PTT"};
// The arrays from here to PackRatios share one form index: entry 1 is a tablet, "P", counted in 片,
// 12 of them to a 盒. A new form needs an entry in each of them.
const char* const Forms[] = {"胶囊", "片", "颗粒", "注射液", "口服液", "软膏", "丸", "糖浆"};
const char* const FormPinyin[] = {"JN", "P", "KL", "ZSY", "KFY", "RG", "W", "TJ"};
const char* const DosageForms[] = {"胶囊剂", "片剂", "颗粒剂", "注射剂", "口服溶液剂", "软膏剂", "丸剂", "糖浆剂"};
const char* const WholeUnits[] = {"盒", "盒", "袋", "盒", "盒", "支", "瓶", "瓶"};
const char* const LooseUnits[] = {"粒", "片", "包", "支", "支", "支", "丸", "瓶"};
const int PackRatios[] = {24, 12, 10, 10, 6, 1, 100, 1};
const char* const Makers[] = {"石药集团欧意药业有限公司", "华北制药股份有限公司", "哈药集团制药总厂", "广州白云山制药股份有限公司",
                              "修正药业集团股份有限公司", "扬子江药业集团有限公司", "云南白药集团股份有限公司",
                              "太极集团重庆涪陵制药厂有限公司"};
const char* const Origins[] = {"石家庄", "石家庄", "哈尔滨", "广州", "通化", "泰州", "昆明", "重庆"};
const char* const Cities[] = {"北京", "上海", "广州", "深圳", "天津", "重庆", "成都", "武汉", "南京", "杭州",
                              "西安", "长沙", "郑州", "济南", "沈阳", "昆明", "福州", "南昌", "合肥", "太原"};
const char* const SupplierKinds[] = {"医药有限公司", "医药股份有限公司", "药业有限公司", "医药物流有限公司", "医药贸易有限公司",
                                     "药材公司",     "医药集团公司",     "生物制药有限公司", "医疗器械有限公司", "医药采购供应站"};
const char* const CustomerKinds[] = {"人民医院", "中医院", "大药房", "社区卫生服务中心", "诊所"};
const char* const People[] = {"张伟", "王芳", "李娜", "刘洋", "陈静", "杨磊", "赵敏", "黄勇", "周杰", "吴霞"};

static_assert(std::size(Generic) == std::size(GenericPinyin));
static_assert(std::size(Forms) == std::size(FormPinyin) && std::size(Forms) == std::size(DosageForms));
static_assert(std::size(Makers) == std::size(Origins));

// 200000 / 5000 = 40. The batch index j therefore stays below 100 and fits the two digits
// LargeDataBatchOf gives it.
constexpr int BatchesPerDrug = Shape::BatchRows / Shape::Drugs;

QString u(const char* s)
{
    return QString::fromUtf8(s);
}

// The name goes in unchanged, so it must not itself contain a double quote.
QString q(const QString& ident)
{
    return QLatin1Char('"') + ident + QLatin1Char('"');
}

// Table T with columns a and b gives INSERT INTO "T" ("a","b") VALUES (?,?). The values are bound
// by position, so each caller has to list them in the order of its columns.
QString insertSql(const QString& table, const QStringList& columns)
{
    QStringList quoted, marks;
    for (const QString& c : columns) {
        quoted << q(c);
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(q(table), quoted.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
}

struct Drug {
    QString code, name, pinyin, guiGe, form, whole, loose, maker, origin, approval, packing;
    int ratio;
    double cost;
};

// The generic name changes with each i and the form after every 25, so the 200 combinations of
// name and form repeat from i = 200 on and only the code tells such drugs apart. For i = 30: g =
// 5, f = 1, m = 210 % 8 = 2, which gives 复方甘草片, 50mg, packing 12片/盒, code 1003000 and cost 11.00.
Drug drugOf(int i)
{
    const int g = i % int(std::size(Generic));
    const int f = (i / int(std::size(Generic))) % int(std::size(Forms));
    // 7 and 8 have no common factor, so eight consecutive drugs come from eight different makers.
    const int m = (i * 7) % int(std::size(Makers));
    Drug d;
    d.code = LargeDataDrugCode(i);
    d.name = u(Generic[g]) + u(Forms[f]);
    d.pinyin = QString::fromLatin1(GenericPinyin[g]) + QString::fromLatin1(FormPinyin[f]);
    d.guiGe = QStringLiteral("%1mg").arg(50 * (1 + i % 10));
    d.form = u(DosageForms[f]);
    d.whole = u(WholeUnits[f]);
    d.loose = u(LooseUnits[f]);
    d.ratio = PackRatios[f];
    d.maker = u(Makers[m]);
    d.origin = u(Origins[m]);
    d.approval = QStringLiteral("国药准字H%1").arg(20000000 + i * 37);
    d.packing = QStringLiteral("%1%2/%3").arg(d.ratio).arg(d.loose, d.whole);
    // Going through text rounds to two decimals and yields the same double that parsing a typed
    // price would.
    d.cost = QString::number(0.5 + (i % 200) * 0.35, 'f', 2).toDouble();
    return d;
}

struct Kind {
    const char* header;
    const char* lines;
    const char* prefix;
    int weight; // share of the documents, of 100
};
// The weights add up to 100, which kindOfDocument relies on; raising one means lowering another.
const Kind Kinds[] = {{"采购计划", "采购药品", "JH", 5},  {"入库资料", "入库药品", "RK", 25}, {"药品请领", "请领药品", "QL", 8},
                      {"库存损耗", "损耗药品", "SH", 4},  {"库存调拨", "调拨药品", "DB", 8},  {"库存退货", "退货药品", "TH", 5},
                      {"库存盘点", "盘点明细", "PD", 5},  {"药品销售", "销售药品", "XS", 40}};

// 37 and 100 have no common factor, so 100 consecutive documents take each slot once and the kinds
// get their exact shares, well mixed. Document 1 has slot 37: less 5 is 32, less 25 is 7, which is
// below 8, so it is kind 2, 药品请领.
int kindOfDocument(int doc)
{
    int slot = (doc * 37) % 100;
    for (int k = 0; k < int(std::size(Kinds)); ++k) {
        if (slot < Kinds[k].weight)
            return k;
        slot -= Kinds[k].weight;
    }
    // Not reached while the weights add up to 100, since a slot is at most 99; 7 is the index of
    // the sales kind.
    return 7;
}

// One transaction holds all four tables, because a commit for each row would cost far more than
// the inserts themselves.
void writeMasterData(dao::Database& db)
{
    db.beginTrans();
    const QString drugSql = insertSql(u("药品名录"), {u("编号"), u("名称"), u("拼音码"), u("剂型"), u("规格"), u("包装规格"),
                                                     u("批准文号"), u("生产企业"), u("产地"), u("整量单位"), u("散量单位"),
                                                     u("整散比"), u("中包装"), u("进价"), u("售价"), u("售价2"), u("零售价"),
                                                     u("上限"), u("下限"), u("无批号")});
    for (int i = 0; i < Shape::Drugs; ++i) {
        const Drug d = drugOf(i);
        // Follows the column list of drugSql position by position: after the ratio come the middle
        // pack of 20, the cost, three prices marked up from it, the upper and lower limit, and the
        // no-batch flag.
        db.execute(drugSql, {d.code, d.name, d.pinyin, d.form, d.guiGe, d.packing, d.approval, d.maker, d.origin, d.whole,
                             d.loose, d.ratio, 20, d.cost, d.cost * 1.15, d.cost * 1.1, d.cost * 1.3, 2000, 0, false});
    }
    const char* const roomNames[] = {"中心库", "门市部", "西药库", "中药库", "冷藏库"};
    // roomNames has five entries, so a larger Shape::Rooms needs more names.
    for (int r = 0; r < Shape::Rooms; ++r)
        db.execute(insertSql(u("库房资料"), {u("编号"), u("名称"), u("位置")}),
                   {LargeDataRoomCode(r), u(roomNames[r]), QStringLiteral("%1号楼").arg(r + 1)});
    // The city turns over with each supplier and the kind after every 20, so 200 suppliers use up
    // the 20 × 10 combinations exactly. Supplier 45 is 重庆 with kind 2, 药业有限公司. More suppliers
    // would need more kinds, as s / 20 indexes that array directly.
    for (int s = 0; s < Shape::Suppliers; ++s)
        db.execute(insertSql(u("供货单位"), {u("编号"), u("名称"), u("电话"), u("联系人"), u("地址"), u("发生金额")}),
                   {QStringLiteral("G%1").arg(s, 4, 10, QLatin1Char('0')),
                    u(Cities[s % std::size(Cities)]) + u(SupplierKinds[s / std::size(Cities)]),
                    QStringLiteral("0311-8%1").arg(s, 6, 10, QLatin1Char('0')), u(People[s % std::size(People)]),
                    u(Cities[s % std::size(Cities)]) + QStringLiteral("市建设路%1号").arg(s + 1), 0.0});
    // The number in the name grows after every 20 customers and runs from 1 to 50; with the city
    // it makes each name unique. writeDocuments builds its customer names by the same rule.
    for (int c = 0; c < Shape::Customers; ++c)
        db.execute(insertSql(u("分销客户"), {u("编号"), u("名称"), u("电话"), u("联系人"), u("地址"), u("发生金额"), u("折扣系数")}),
                   {QStringLiteral("K%1").arg(c, 4, 10, QLatin1Char('0')),
                    u(Cities[c % std::size(Cities)]) + QStringLiteral("第%1").arg(c / std::size(Cities) + 1)
                        + u(CustomerKinds[c % std::size(CustomerKinds)]),
                    QStringLiteral("0311-6%1").arg(c, 6, 10, QLatin1Char('0')), u(People[c % std::size(People)]),
                    u(Cities[c % std::size(Cities)]) + QStringLiteral("市解放路%1号").arg(c + 1), 0.0, 1.0});
    db.commitTrans();
}

// Stock rows repeat the drug's descriptive columns, so each is filled from drugOf and the batch's
// own values from LargeDataBatchOf.
void writeBatches(dao::Database& db)
{
    const QString sql = insertSql(u("FCKC"), {u("Index"), u("库房"), u("编号"), u("名称"), u("规格"), u("产地"), u("批准文号"),
                                              u("生产企业"), u("剂型"), u("包装规格"), u("单位"), u("数量"), u("进价"), u("售价"),
                                              u("售价2"), u("零售价"), u("批号"), u("效期"), u("进货日期"), u("条码")});
    db.beginTrans();
    for (int i = 0; i < Shape::Drugs; ++i) {
        const Drug d = drugOf(i);
        for (int j = 0; j < BatchesPerDrug; ++j) {
            const LargeDataBatch b = LargeDataBatchOf(i, j);
            // Spreads the receipts over 700 days from 2024-01-01: drug 0, batch 1 arrives 17 days
            // later, on 2024-01-18, and expires two years after that.
            const QDate received = QDate(2024, 1, 1).addDays((i + j * 17) % 700);
            // The key is built from the same room, code, batch number and price that the row
            // stores, so the two must stay in step. Quantities run from 0 to 499, so some batches
            // have no stock left.
            db.execute(sql, {data::StockBatchKey(b.room, d.code, b.batch, b.price), b.room, d.code, d.name, d.guiGe, d.origin,
                             d.approval, d.maker, d.form, d.packing, d.loose, double((i + j) % 500), b.price, b.price * 1.15,
                             b.price * 1.1, b.price * 1.3, b.batch, received.addYears(2), received, QStringLiteral("Null")});
        }
    }
    db.commitTrans();
}

// Writes 100,000 documents in date order, each as one header row and ten line rows. Rows are
// collected first because the header carries their totals. The branches that build the values and
// those that build the column names are separate, so a change to one kind has to be made in both,
// in the same order.
void writeDocuments(dao::Database& db)
{
    const int documents = Shape::DocumentLines / Shape::LinesPerDocument;
    QList<int> counters(int(std::size(Kinds)), 0);
    QDate counterDay;
    db.beginTrans();
    for (int doc = 0; doc < documents; ++doc) {
        // Commits after every 10,000 documents, which keeps a single transaction from growing to a
        // million lines.
        if (doc > 0 && doc % 10000 == 0) {
            db.commitTrans();
            db.beginTrans();
        }
        const int k = kindOfDocument(doc);
        const Kind& kind = Kinds[k];
        // Dates never go backwards as doc grows, about 137 documents to a day; the last one falls
        // on 2025-12-30.
        const QDate day = QDate(2024, 1, 1).addDays(doc * 730 / documents);
        // Counters start again each day and run per kind, so the first document of all is
        // JH2401010001. As a day never comes back, no number is given twice.
        if (day != counterDay) {
            counterDay = day;
            counters.fill(0);
        }
        const QString number = QString::fromLatin1(kind.prefix) + day.toString(QStringLiteral("yyMMdd"))
            + QStringLiteral("%1").arg(++counters[k], 4, 10, QLatin1Char('0'));
        const QString header = u(kind.header);
        const QString lines = u(kind.lines);
        const bool stockTaking = header == u("库存盘点");
        const bool sale = header == u("药品销售");
        const QString room = LargeDataRoomCode(doc % Shape::Rooms);
        const QString person = u(People[doc % std::size(People)]);

        double costTotal = 0, saleTotal = 0;
        QList<QVariantList> rows;
        for (int l = 0; l < Shape::LinesPerDocument; ++l) {
            // The step of 101 spans at most 909 over ten lines, less than the 5000 drugs, so no
            // drug occurs twice in one document.
            const int di = (doc * 13 + l * 101) % Shape::Drugs;
            const Drug d = drugOf(di);
            const LargeDataBatch b = LargeDataBatchOf(di, (doc + l) % BatchesPerDrug);
            const double qty = 1 + (doc + l) % 50;
            const double salePrice = b.price * 1.15;
            costTotal += qty * b.price;
            saleTotal += qty * salePrice;
            if (stockTaking) {
                rows << QVariantList{number, l + 1, d.code, d.name, d.guiGe, d.loose, b.price, b.batch, qty + 2, qty, -2.0,
                                     -2.0 * b.price};
            } else if (sale) {
                rows << QVariantList{number, l + 1, d.code, d.name, d.guiGe, d.loose, b.price, qty, qty * b.price,
                                     qty * salePrice, qty * (salePrice - b.price), b.batch, salePrice, qty * salePrice,
                                     b.price * 1.3, QDate(2026, 6, 30), d.origin, d.approval, d.maker, d.form, d.packing};
            } else {
                QVariantList row{number, l + 1, d.code, d.name, d.guiGe, d.loose, b.price, salePrice, qty, qty * b.price,
                                 qty * salePrice, qty * (salePrice - b.price)};
                // Purchase plans carry no batch number. Stock-in lines add eight further values
                // after it, which the list form of << appends one by one rather than as a nested
                // list.
                if (header != u("采购计划"))
                    row << b.batch;
                if (header == u("入库资料"))
                    row << QVariantList{b.price * 1.1, b.price * 1.3, QDate(2026, 6, 30), d.origin, d.approval, d.maker,
                                        d.form, d.packing};
                rows << row;
            }
        }

        QStringList headerColumns{u("单号"), u("日期")};
        QVariantList headerValues{number, day};
        if (stockTaking) {
            headerColumns << u("盘点库房") << u("负责人") << u("盘点行数") << u("盘点前货值") << u("盘点后货值") << u("损益合计");
            headerValues << room << person << Shape::LinesPerDocument << costTotal << costTotal << 0.0;
        } else {
            headerColumns << u("行数") << u("进价合计") << u("售价合计") << u("差价合计");
            headerValues << Shape::LinesPerDocument << costTotal << saleTotal << saleTotal - costTotal;
        }
        if (!sale) {
            headerColumns << u("药品会计") << u("仓管员");
            headerValues << person << u(People[(doc + 3) % std::size(People)]);
        }
        if (header == u("入库资料")) {
            headerColumns << u("供货商") << u("库房") << u("采购员");
            // Gives the name writeMasterData wrote for supplier doc % 200, so the header refers to
            // a supplier that exists.
            headerValues << u(Cities[doc % std::size(Cities)]) + u(SupplierKinds[(doc / std::size(Cities)) % std::size(SupplierKinds)])
                         << room << person;
        } else if (sale) {
            headerColumns << u("客户") << u("库房") << u("制单人");
            // Likewise the name of customer doc % 1000: document 1234 names customer 234.
            headerValues << u(Cities[doc % std::size(Cities)]) + QStringLiteral("第%1").arg((doc / std::size(Cities)) % 50 + 1)
                                + u(CustomerKinds[doc % std::size(CustomerKinds)])
                         << room << person;
        } else if (header == u("库存调拨")) {
            headerColumns << u("源库房") << u("目标库房");
            // The next room round the ring, so source and target always differ.
            headerValues << room << LargeDataRoomCode((doc + 1) % Shape::Rooms);
        } else if (header != u("采购计划") && !stockTaking) {
            // Left for requests, losses and returns, which name a single room.
            headerColumns << u("库房");
            headerValues << room;
        }
        db.execute(insertSql(header, headerColumns), headerValues);

        QStringList lineColumns;
        if (stockTaking) {
            lineColumns = {u("单号"), u("Dindex"), u("编号"), u("名称"), u("规格"), u("单位"), u("进价"), u("批号"),
                           u("盘点前库存数"), u("盘点后库存数"), u("盘点库存损益"), u("盘点损益金额")};
        } else if (sale) {
            lineColumns = {u("单号"), u("Dindex"), u("编号"), u("名称"), u("规格"), u("单位"), u("进价"), u("数量"),
                           u("进价合计"), u("售价合计"), u("进销差价"), u("批号"), u("单价"), u("金额"), u("零售价"),
                           u("效期"), u("产地"), u("批准文号"), u("生产企业"), u("剂型"), u("包装规格")};
        } else {
            // The quantity column has a different name from kind to kind, so it is taken from the
            // data layer's table. The result is dereferenced unchecked: each header in Kinds that
            // gets here must be known there.
            const QString quantity = data::KindInfo(*data::KindOfHeaderTable(header)).quantityColumn;
            lineColumns = {u("单号"), u("Dindex"), u("编号"), u("名称"), u("规格"), u("单位"), u("进价"), u("售价"),
                           quantity, u("进价合计"), u("售价合计"), u("进销差价")};
            if (header != u("采购计划"))
                lineColumns << u("批号");
            if (header == u("入库资料"))
                lineColumns << u("售价2") << u("零售价") << u("效期") << u("产地") << u("批准文号") << u("生产企业")
                            << u("剂型") << u("包装规格");
        }
        const QString lineSql = insertSql(lines, lineColumns);
        for (const QVariantList& row : rows)
            db.execute(lineSql, row);
    }
    db.commitTrans();
}

int count(dao::Database& db, const QString& table)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + q(table)).toInt();
}

// Any exception while opening or counting means the file is unusable and has to be written again.
// Only row counts are compared, so a change to the generated values that keeps the counts leaves
// an existing cache in use until it is deleted or cachePath gives another name.
bool holdsTheShape(const QString& path)
{
    if (!QFileInfo::exists(path))
        return false;
    try {
        auto db = dao::Database::open(path, data::MainPassword(), true);
        if (count(*db, u("药品名录")) != Shape::Drugs || count(*db, u("FCKC")) != Shape::BatchRows)
            return false;
        int lines = 0;
        for (const auto& k : data::DocumentKinds())
            lines += count(*db, k.lineTable);
        return lines == Shape::DocumentLines;
    } catch (...) {
        return false;
    }
}

// A file named by the variable is treated like the cache itself: if its counts do not match,
// MakeLargeDataFile replaces it.
QString cachePath()
{
    // QZ_BENCH_LARGE_FILE: another copy of the same rows to measure on (one of other pages, say).
    if (const QString other = qEnvironmentVariable("QZ_BENCH_LARGE_FILE"); !other.isEmpty())
        return other;
    // Named by engine and page size: builds on another engine keep a file of their own.
    return QDir::temp().filePath(QStringLiteral("qzgsp-bench-large-v2-sqlite%1-%2k.dat")
                                     .arg(QLatin1String(SQLITE_VERSION))
                                     .arg(dao::Database::DataPageSize / 1024));
}

// Copies beside the target and renames, so that no half-copied file ever has the name.
bool copyOver(const QString& from, const QString& to)
{
    const QString part = to + QStringLiteral(".part");
    // QFile::copy does not overwrite, so a part left by an interrupted run would make the copy
    // fail.
    QFile::remove(part);
    if (!QFile::copy(from, part))
        return false;
    // QFile::rename refuses an existing target as well, so the old file goes first, and only once
    // the copy is complete.
    QFile::remove(to);
    return QFile::rename(part, to);
}

} // namespace

// Drug 4321 gives 5, 3, 02 and 001, so 5302001. Each decimal digit of i has its own place, which
// keeps the codes distinct.
QString LargeDataDrugCode(int i)
{
    // top class, middle class, small class (2 digits), serial (3 digits)
    return QStringLiteral("%1%2%3%4")
        .arg(1 + i / 1000)
        .arg((i / 100) % 10)
        .arg((i / 10) % 10, 2, 10, QLatin1Char('0'))
        .arg(i % 10, 3, 10, QLatin1Char('0'));
}

QString LargeDataRoomCode(int r)
{
    return QStringLiteral("%1").arg(r + 1, 2, 10, QLatin1Char('0'));
}

// The 40 batches of a drug are dealt out over the five rooms, eight to each. Drug 30, batch 1:
// room 02, number 230101 + 119 = 230220 followed by 01, price 11.00 + 0.125 + 0.001 = 11.126. The
// trailing j makes the batch number unique within the drug.
LargeDataBatch LargeDataBatchOf(int drug, int j)
{
    const Drug d = drugOf(drug);
    LargeDataBatch b;
    b.room = LargeDataRoomCode(j % Shape::Rooms);
    b.batch = QStringLiteral("%1%2").arg(230101 + (drug * 3 + j * 29) % 9000).arg(j, 2, 10, QLatin1Char('0'));
    // Prices as people type them: at most three decimals.
    b.price = QString::number(d.cost + (j % 4) * 0.125 + (j % 3 == 0 ? 0.0 : 0.001), 'f', 3).toDouble();
    return b;
}

// The key comes first and the page size after it but before the first read, as SQLCipher requires.
// Returns the first SQLite error code; a wrong key shows only when something is read.
int KeyAsTheProgram(sqlite3* db, const QString& path)
{
    const QByteArray key = data::MainPassword().toUtf8();
    int rc = sqlite3_key(db, key.constData(), int(key.size()));
    if (rc == SQLITE_OK && QFileInfo(path).size() % dao::Database::DataPageSize != 0)
        rc = sqlite3_exec(db, "PRAGMA cipher_page_size = 1024", nullptr, nullptr, nullptr);
    return rc;
}

double MakeLargeDataFile(const QString& path)
{
    const QString cache = cachePath();
    double seconds = 0;
    if (!holdsTheShape(cache)) {
        const auto start = std::chrono::steady_clock::now();
        // Written under another name, so an interrupted run leaves no half-filled file that
        // carries the cache's name.
        const QString part = cache + QStringLiteral(".writing");
        QFile::remove(part);
        // Has to leave the tables in place, since the writers below only insert.
        data::WriteNewDataFile(part);
        {
            // The block ends the connection's life before the file is renamed.
            auto db = dao::Database::open(part, data::MainPassword());
            writeMasterData(*db);
            writeBatches(*db);
            writeDocuments(*db);
            db->close();
        }
        QFile::remove(cache);
        QFile::rename(part, cache);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::fprintf(stderr, "large data file written in %.1f s: %s\n", seconds, qPrintable(cache));
    } else {
        // A cache written before an index was added gets it, as the program's opening does.
        auto db = dao::Database::open(cache, data::MainPassword());
        data::AddMissingIndexes(*db);
    }
    // When the caller asks for the cache's own path there is nothing to copy. A failed copy is
    // reported on stderr and does not change the return value.
    if (QFileInfo(path).absoluteFilePath() != QFileInfo(cache).absoluteFilePath() && !copyOver(cache, path))
        std::fprintf(stderr, "could not copy the large data file to %s\n", qPrintable(path));
    return seconds;
}

} // namespace qz::bench
