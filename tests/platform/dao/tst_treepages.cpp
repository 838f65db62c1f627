// The program's own reader of a data file's pages, built here with the address and
// undefined-behaviour sanitizers: pages written to hurt (lengths and varints at the ends of their
// range, child pages past the file, pointer arrays over the cells, chains that loop) and
// thousands of seeded mutations of a small file never make it read out of bounds, overflow, or
// walk without end; and the table leaves no readable tree reaches are found with their rows.

#include "platform/dao/treepages.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <thread>

using namespace qz::dao;

namespace {

constexpr int PageSize = 1024;
constexpr qint64 Min64 = std::numeric_limits<qint64>::min();
constexpr qint64 Max64 = std::numeric_limits<qint64>::max();

// Values at the ends of what a length, a row id or a page number can be.
const qint64 Extremes[] = {0,          1,          -1,        -2,         Min64,     Max64,
                           Max64 - 1,  qint64(1) << 62,       (qint64(1) << 62) + 1,
                           qint64(1) << 30,       (qint64(1) << 30) + 7, 0x7fffffff, 0xffffffff,
                           PageSize,   PageSize - 1,          127,        128,       16383, 16384};

QByteArray varintBytes(qint64 value)
{
    quint64 v = quint64(value);
    if (v & (quint64(0xff000000) << 32)) {
        QByteArray out(9, '\0');
        out[8] = char(v & 0xff);
        v >>= 8;
        for (int i = 7; i >= 0; --i) {
            out[i] = char((v & 0x7f) | 0x80);
            v >>= 7;
        }
        return out;
    }
    QByteArray rev;
    do {
        rev.append(char((v & 0x7f) | 0x80));
        v >>= 7;
    } while (v);
    rev[0] = char(rev[0] & 0x7f);
    std::reverse(rev.begin(), rev.end());
    return rev;
}

void put32(QByteArray& p, int at, quint32 v)
{
    if (at < 0 || at + 4 > p.size())
        return;
    p[at] = char(v >> 24);
    p[at + 1] = char(v >> 16);
    p[at + 2] = char(v >> 8);
    p[at + 3] = char(v);
}

void put16(QByteArray& p, int at, int v)
{
    if (at < 0 || at + 2 > p.size())
        return;
    p[at] = char(v >> 8);
    p[at + 1] = char(v);
}

int get16(const QByteArray& p, int at)
{
    return (int(quint8(p[at])) << 8) | quint8(p[at + 1]);
}

void putBytes(QByteArray& p, int at, const QByteArray& bytes)
{
    for (int i = 0; i < bytes.size() && at + i < p.size(); ++i)
        if (at + i >= 0)
            p[at + i] = bytes[i];
}

// A small file of the engine's own making, read back as plain pages: a table over several leaves
// under an inner page, an index on it, a table of long rows continued on pages of their own, and
// a list of free pages whose leaves still hold the rows deleted from it.
struct Fixture {
    QList<QByteArray> pages; // page n at n - 1
    qint64 rows = 0, index = 0, longRows = 0;
    QList<qint64> overflow; // pages that are no tree's
    QMap<qint64, QVariantList> values; // of the table rows, by row id, as the engine reads them
};

const Fixture& fixture()
{
    static const Fixture f = [] {
        Fixture f;
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("pages.db")));
        sqlite3* db = nullptr;
        sqlite3_open(path.constData(), &db);
        const auto exec = [&](const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); };
        exec("PRAGMA page_size = 1024");
        exec("PRAGMA secure_delete = OFF");
        exec("CREATE TABLE t(a TEXT, b INTEGER, c REAL, d BLOB)");
        exec("CREATE INDEX ti ON t(a)");
        exec("CREATE TABLE l(x TEXT)");
        exec("CREATE TABLE gone(y TEXT)");
        exec("BEGIN");
        exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120) "
             "INSERT INTO t SELECT printf('名称%03d', i), i * 1000, i / 4.0, CASE WHEN i % 5 = 0 THEN x'00ff' END FROM n");
        exec("INSERT INTO l VALUES (printf('%.2500c', 'x')), (printf('%.1200c', 'y'))");
        exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 70) "
             "INSERT INTO gone SELECT printf('%.60c', 'z') FROM n");
        exec("COMMIT");
        exec("DROP TABLE gone");
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT name, rootpage FROM sqlite_master", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QByteArray name(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            (name == "t" ? f.rows : name == "ti" ? f.index : f.longRows) = sqlite3_column_int64(st, 1);
        }
        sqlite3_finalize(st);
        sqlite3_prepare_v2(db, "SELECT rowid, a, b, c, d FROM t", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            QVariantList v;
            v << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)))
              << qint64(sqlite3_column_int64(st, 2));
            if (sqlite3_column_type(st, 3) == SQLITE_INTEGER)
                v << qint64(sqlite3_column_int64(st, 3));
            else
                v << sqlite3_column_double(st, 3);
            if (sqlite3_column_type(st, 4) == SQLITE_NULL)
                v << QVariant();
            else
                v << QByteArray(static_cast<const char*>(sqlite3_column_blob(st, 4)), sqlite3_column_bytes(st, 4));
            f.values.insert(sqlite3_column_int64(st, 0), v);
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        QFile file(dir.filePath(QStringLiteral("pages.db")));
        file.open(QIODevice::ReadOnly);
        const QByteArray all = file.readAll();
        for (qsizetype at = 0; at + PageSize <= all.size(); at += PageSize)
            f.pages << all.mid(at, PageSize);
        // The further pages of the long rows: the file's pages that are no tree page nor free.
        for (int n = 2; n <= f.pages.size(); ++n) {
            const quint8 kind = quint8(f.pages.at(n - 1)[0]);
            if (kind != 0x02 && kind != 0x05 && kind != 0x0a && kind != 0x0d)
                f.overflow << n;
        }
        return f;
    }();
    return f;
}

RecordShape tableShape()
{
    RecordShape s;
    s.fewest = 2;
    s.most = 4;
    s.holds = {StoredNull | StoredText | StoredBlob, StoredAny, StoredAny, StoredAny};
    return s;
}

RecordShape longShape()
{
    RecordShape s;
    s.fewest = 1;
    s.most = 1;
    s.holds = {StoredNull | StoredText | StoredBlob};
    return s;
}

// A set of pages as a reader sees them, counting what it reads.
struct Pages {
    QList<QByteArray> pages;
    QSet<qint64> unreadable;
    mutable qint64 reads = 0;

    std::unique_ptr<TreePages> reader() const
    {
        return TreePages::fromHeader(pages.value(0), PageSize, pages.size(), [this](qint64 n) {
            ++reads;
            return unreadable.contains(n) || n < 1 || n > pages.size() ? QByteArray() : pages.at(n - 1);
        });
    }
};

// Kills the test where one input keeps the reader longer than a reader of so few pages can need.
class Watchdog {
public:
    explicit Watchdog(int seconds)
        : m_limit(seconds)
        , m_thread([this] { watch(); })
    {
    }
    ~Watchdog()
    {
        m_done = true;
        m_thread.join();
    }
    void start(quint64 seed)
    {
        m_seed = seed;
        m_started = now();
    }

private:
    static qint64 now()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void watch()
    {
        while (!m_done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (now() - m_started > m_limit * 1000) {
                std::fprintf(stderr, "the reader took more than %d s on the input of seed %llu\n", m_limit,
                             static_cast<unsigned long long>(m_seed.load()));
                std::_Exit(3);
            }
        }
    }
    int m_limit;
    std::atomic<bool> m_done{false};
    std::atomic<qint64> m_started{now()};
    std::atomic<quint64> m_seed{0};
    std::thread m_thread;
};

// Everything a rebuild asks of the reader, once over these pages: at most a bounded number of
// page reads each (a page of a tree once a walk, a further page of a long row once a walk).
QString readEverything(const Pages& pages)
{
    const Fixture& f = fixture();
    const std::unique_ptr<TreePages> reader = pages.reader();
    if (!reader)
        return {};
    const qint64 held = pages.pages.size();
    const QList<qint64> trees{1, f.rows, f.index, f.longRows};
    const RecordShape shape = tableShape(), longs = longShape();
    QString problem;
    const auto bounded = [&](const char* what, qint64 most, const std::function<void()>& read) {
        pages.reads = 0;
        read();
        if (pages.reads > most && problem.isEmpty())
            problem = QStringLiteral("%1 read %2 pages of %3").arg(QLatin1String(what)).arg(pages.reads).arg(held);
    };
    const qint64 walk = 2 * held + 2;
    for (const qint64 root : {qint64(1), f.rows, f.longRows}) {
        bounded("a table", walk, [&] { reader->tableLeaves(root); });
        bounded("a table by its shape", walk, [&] { reader->tableLeaves(root, root == f.longRows ? &longs : &shape); });
    }
    bounded("the first unreadable page", walk, [&] { reader->firstUnreadable(f.rows); });
    bool whole = false;
    bounded("an index", walk, [&] { reader->indexEntries(f.index, &whole); });
    bounded("an index for some rows", walk,
            [&] { reader->indexEntries(f.index, &whole, [](qint64 rowid) { return rowid % 2 == 0; }); });
    bounded("the loose leaves", (2 * trees.size() + 8) * walk, [&] {
        const QList<LooseLeaf> loose = reader->looseLeaves(trees, {{f.rows, shape}, {f.longRows, longs}});
        for (const LooseLeaf& l : loose)
            for (const LooseRow& r : l.rows)
                if (r.values.size() > 4)
                    problem = QStringLiteral("a loose row of %1 values").arg(r.values.size());
    });
    for (const QByteArray& p : pages.pages) {
        QVariantList values;
        reader->record(p, &values);
        reader->record(p.mid(p.size() / 2), &values, true);
    }
    return problem;
}

// What a table row of that payload keeps on its leaf of a 1 KiB page, as the file format has it.
qint64 localPart(qint64 payload)
{
    const qint64 usable = PageSize, most = usable - 35, least = (usable - 12) * 32 / 255 - 23;
    if (payload <= most)
        return payload;
    const qint64 k = least + (payload - least) % (usable - 4);
    return k <= most ? k : least;
}

// The cells a b-tree page points to, as far as its header says.
QList<int> cellsOf(const QByteArray& p, int header)
{
    QList<int> out;
    const quint8 kind = quint8(p[header]);
    const int pointers = header + (kind == 0x02 || kind == 0x05 ? 12 : 8);
    const int count = get16(p, header + 3);
    for (int i = 0; i < count && pointers + 2 * i + 2 <= p.size(); ++i)
        out << get16(p, pointers + 2 * i);
    return out;
}

// Changes pages of the file as damage and ill will would: bytes at random, and numbers the
// reader takes from a page set to the ends of their range.
void mutate(Pages& pages, std::mt19937_64& random)
{
    const Fixture& f = fixture();
    const auto pick = [&](qint64 n) { return qint64(random() % quint64(n)); };
    const auto extreme = [&] { return random() % 4 == 0 ? qint64(random()) : Extremes[pick(std::size(Extremes))]; };
    const int count = int(pages.pages.size());
    const int n = 1 + int(pick(count));
    QByteArray& p = pages.pages[n - 1];
    const int header = n == 1 ? 100 : 0;
    const QList<int> cells = cellsOf(p, header);
    const int cell = cells.isEmpty() ? int(pick(PageSize)) : cells.at(pick(cells.size()));
    const quint8 kind = quint8(p[header]);
    const bool interior = kind == 0x02 || kind == 0x05;
    switch (pick(14)) {
    case 0: // bits
        for (int i = 0, k = 1 + int(pick(8)); i < k; ++i) {
            const qint64 at = pick(PageSize);
            p[at] = char(p[at] ^ char(1 << pick(8)));
        }
        break;
    case 1: // bytes
        for (int i = 0, k = 1 + int(pick(8)); i < k; ++i)
            p[pick(PageSize)] = char(random());
        break;
    case 2: // a cell's payload length
        putBytes(p, cell + (interior ? 4 : 0), varintBytes(extreme()));
        break;
    case 3: { // a cell's row id, after its payload length
        int at = cell;
        while (at < PageSize && (quint8(p[at]) & 0x80))
            ++at;
        putBytes(p, at + 1, varintBytes(extreme()));
        break;
    }
    case 4: { // a record's header size or one of its types
        int at = cell + (interior ? 4 : 0);
        for (int v = 0; v < (kind == 0x0d ? 2 : 1) && at < PageSize; ++v) {
            while (at < PageSize && (quint8(p[at]) & 0x80))
                ++at;
            ++at;
        }
        // One type, or several together whose lengths add up past any length.
        QByteArray types;
        for (int k = 1 + int(pick(3)); k > 0; --k)
            types += varintBytes(random() % 2 ? extreme() : Max64 - qint64(pick(3)));
        if (random() % 2) // a header that holds them all, where the page has room for it
            types = varintBytes(types.size() + 1) + types;
        else
            at += int(pick(4));
        putBytes(p, at, types);
        break;
    }
    case 5: // a child page
        if (interior && random() % 2)
            put32(p, cell, quint32(extreme()));
        else
            put32(p, header + 8, quint32(random() % 3 ? extreme() : random() % 2 ? n : count + 1));
        break;
    case 6: // the cell count
        put16(p, header + 3, random() % 2 ? int(extreme()) : int(cells.size()) + int(pick(40)));
        break;
    case 7: { // the pointer array: one cell for all (a long row's, now and then), inside the array, past the page
        if (random() % 3 == 0) {
            QByteArray& leaf = pages.pages[f.longRows - 1];
            const QList<int> own = cellsOf(leaf, 0);
            for (int i = 0; i < own.size(); ++i)
                put16(leaf, 8 + 2 * i, own.value(0));
            put16(leaf, 3, int(own.size()) + int(pick(300)));
            for (int i = int(own.size()); i < get16(leaf, 3) && 8 + 2 * i + 2 <= 600; ++i)
                put16(leaf, 8 + 2 * i, own.value(0));
            break;
        }
        const int pointers = header + (interior ? 12 : 8);
        const int to = random() % 3 == 0 ? pointers + int(pick(8)) : random() % 2 ? int(extreme()) : cell + int(pick(3));
        for (int i = 0; i < cells.size(); ++i)
            if (random() % 2)
                put16(p, pointers + 2 * i, to);
        break;
    }
    case 8: // a long row's next page: itself, another long row's, past the file
        if (!f.overflow.isEmpty()) {
            const qint64 o = f.overflow.at(pick(f.overflow.size()));
            const quint32 next = quint32(random() % 2 ? o : random() % 2 ? f.overflow.at(pick(f.overflow.size())) : extreme());
            put32(pages.pages[o - 1], 0, next);
        }
        break;
    case 9: { // the list of free pages
        QByteArray& first = pages.pages[0];
        const qint64 trunk = (quint8(first[32]) << 24) | (quint8(first[33]) << 16) | (quint8(first[34]) << 8) | quint8(first[35]);
        if (random() % 3 == 0 || trunk < 1 || trunk > count)
            put32(first, 32, quint32(random() % 2 ? extreme() : 1 + pick(count)));
        else
            put32(pages.pages[trunk - 1], random() % 2 ? 0 : 4, quint32(extreme()));
        break;
    }
    case 10: { // the file header: page count, encoding, reserve, page size
        QByteArray& first = pages.pages[0];
        const int field = int(pick(4));
        if (field == 0)
            put32(first, 28, quint32(extreme()));
        else if (field == 1)
            put32(first, 56, quint32(random() % 2 ? pick(5) : extreme()));
        else if (field == 2)
            first[20] = char(random());
        else
            put16(first, 16, int(extreme()));
        break;
    }
    case 11: // a page that does not read
        pages.unreadable.insert(n);
        break;
    case 12: // a page over another
        p = pages.pages.at(pick(count));
        break;
    default: // a page of another kind
        p[header] = char(random() % 2 ? char(random()) : "\x02\x05\x0a\x0d"[pick(4)]);
        break;
    }
}

} // namespace

class tst_TreePages : public QObject {
    Q_OBJECT

private slots:
    void wholeFileReadsWhole();
    void looseLeavesOfAnUnreadableRoot();
    void textThatDoesNotDecodeIsNoRecord();
    void cellPointerChanged_data();
    void cellPointerChanged();
    void pagesWrittenToHurt_data();
    void pagesWrittenToHurt();
    void mutatedPages();
};

// The fixture as the engine wrote it: every row of the table reads, with its values, and no
// leaf lies outside a tree.
void tst_TreePages::wholeFileReadsWhole()
{
    const Fixture& f = fixture();
    QVERIFY2(f.pages.size() >= 15 && f.pages.size() <= 30, qPrintable(QString::number(f.pages.size())));
    QVERIFY(!f.overflow.isEmpty());
    Pages pages{f.pages, {}};
    const auto reader = pages.reader();
    QVERIFY(reader);
    const RecordShape shape = tableShape();
    const QList<TableLeaf> leaves = reader->tableLeaves(f.rows, &shape);
    QVERIFY(leaves.size() >= 3);
    int rows = 0;
    for (const TableLeaf& l : leaves) {
        QVERIFY(l.reads);
        for (const auto& [rowid, whole] : l.rows) {
            QVERIFY(whole);
            ++rows;
        }
    }
    QCOMPARE(rows, f.values.size());
    const RecordShape longs = longShape();
    for (const TableLeaf& l : reader->tableLeaves(f.longRows, &longs))
        for (const auto& row : l.rows)
            QVERIFY(row.second);
    // Shapes tell the two tables apart: the long rows are no rows of the other table.
    for (const TableLeaf& l : reader->tableLeaves(f.longRows, &shape))
        for (const auto& row : l.rows)
            QVERIFY(!row.second);
    bool whole = false;
    QCOMPARE(reader->indexEntries(f.index, &whole).size(), f.values.size());
    QVERIFY(whole);
    QVERIFY(reader->looseLeaves({1, f.rows, f.index, f.longRows}, {{f.rows, shape}}).isEmpty());
}

// The table's first page does not read: its leaves are found, with every row as stored; the
// freed leaves of the dropped table, which the list of free pages names, are not.
void tst_TreePages::looseLeavesOfAnUnreadableRoot()
{
    const Fixture& f = fixture();
    Pages pages{f.pages, {f.rows}};
    const auto reader = pages.reader();
    const RecordShape shape = tableShape();
    const RecordShape gone = longShape();
    const QList<LooseLeaf> loose = reader->looseLeaves({1, f.rows, f.index, f.longRows}, {{f.rows, shape}, {f.rows, gone}});
    QMap<qint64, QVariantList> found;
    for (const LooseLeaf& l : loose) {
        QCOMPARE(l.fits, QList<int>{0});
        for (const LooseRow& r : l.rows) {
            QVERIFY(!r.contested);
            found.insert(r.rowid, r.values);
        }
    }
    QCOMPARE(found.keys(), f.values.keys());
    for (auto it = found.begin(); it != found.end(); ++it) {
        const QVariantList& want = f.values.value(it.key());
        QCOMPARE(it->size(), 4);
        QCOMPARE(it->at(0).toString(), want.at(0).toString());
        QCOMPARE(it->at(1).toLongLong(), want.at(1).toLongLong());
        QCOMPARE(it->at(2).toDouble(), want.at(2).toDouble()); // a whole real is kept as an integer
        QCOMPARE(it->at(3).isNull(), want.at(3).isNull());
        QCOMPARE(it->at(3).toByteArray(), want.at(3).toByteArray());
    }

    // Without the list of free pages, the dropped table's leaves fit a table of its shape too.
    pages.unreadable << (quint8(f.pages[0][34]) << 8 | quint8(f.pages[0][35]));
    const auto blind = pages.reader();
    int offered = 0;
    for (const LooseLeaf& l : blind->looseLeaves({1, f.rows, f.index, f.longRows}, {{f.rows, shape}, {f.rows, gone}}))
        offered += l.fits.contains(1);
    QVERIFY(offered > 0);
}

// A text of the table's first row made of bytes no text is written as: by the table's shape that
// cell holds no record (its row does not read); without a shape, its payload still reads.
void tst_TreePages::textThatDoesNotDecodeIsNoRecord()
{
    const Fixture& f = fixture();
    Pages pages{f.pages, {}};
    const qint64 leaf = [&] {
        const auto reader = pages.reader();
        return reader->tableLeaves(f.rows).first().page;
    }();
    QByteArray& p = pages.pages[leaf - 1];
    const QList<int> cells = cellsOf(p, 0);
    int at = cells.first();
    for (int varints = 0; varints < 2; ++varints) { // the payload's length, the row id
        while (quint8(p[at]) & 0x80)
            ++at;
        ++at;
    }
    QCOMPARE(quint8(p[at + quint8(p[at])]), quint8(0xe5)); // the first byte of "名称001"
    p[at + quint8(p[at])] = char(0xff);
    const auto reader = pages.reader();
    const RecordShape shape = tableShape();
    QCOMPARE(reader->tableLeaves(f.rows, &shape).first().rows.first().second, false);
    QCOMPARE(reader->tableLeaves(f.rows).first().rows.first().second, true);
}

void tst_TreePages::cellPointerChanged_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("lost"); // of the leaf's rows
    QTest::newRow("two pointers to one cell") << "again" << 1;
    QTest::newRow("a pointer into another cell") << "into" << 2;
    QTest::newRow("a pointer past the page") << "past" << 1;
}

// A leaf of a table whose first cell pointer was changed behind a valid checksum: the cells it
// touches do not read, the rest of the leaf does, a row read twice is read once.
void tst_TreePages::cellPointerChanged()
{
    QFETCH(QString, change);
    QFETCH(int, lost);
    const Fixture& f = fixture();
    Pages pages{f.pages, {}};
    const TableLeaf first = pages.reader()->tableLeaves(f.rows).first();
    QByteArray& p = pages.pages[first.page - 1];
    const auto big16 = [&](int at) { return (int(quint8(p[at])) << 8) | quint8(p[at + 1]); };
    put16(p, 8, change == QLatin1String("again") ? big16(12) : change == QLatin1String("into") ? big16(10) + 3 : PageSize + 6);
    const TableLeaf leaf = pages.reader()->tableLeaves(f.rows).first();
    QCOMPARE(leaf.page, first.page);
    QVERIFY(leaf.reads);
    QList<qint64> whole, expected;
    for (const auto& [rowid, reads] : leaf.rows)
        if (reads)
            whole << rowid;
    for (int i = lost == 2 ? 2 : 1; i < first.rows.size(); ++i)
        expected << first.rows.at(i).first;
    std::sort(whole.begin(), whole.end());
    QCOMPARE(whole, expected);
}

void tst_TreePages::pagesWrittenToHurt_data()
{
    QTest::addColumn<QString>("craft");
    QTest::newRow("index entry of lengths near 2^63") << "lengths";
    QTest::newRow("411 pointers to one self-looping cell of 1 GiB") << "pointers";
    QTest::newRow("cells apart, one self-looping chain") << "chain";
    QTest::newRow("inner pages that lead to each other") << "loop";
    QTest::newRow("text encoding unknown") << "encoding";
}

// Pages crafted to hurt the reader: each reads as a page that does not read, within a bound of
// page reads.
void tst_TreePages::pagesWrittenToHurt()
{
    QFETCH(QString, craft);
    const Fixture& f = fixture();
    Pages pages{f.pages, {}};
    const qint64 spare = f.overflow.first();
    if (craft == QLatin1String("lengths")) {
        // The index's page as a leaf of two entries whose records declare two values of about
        // 2^62 bytes each before the row id: together past what a length can be.
        QByteArray p(PageSize, '\0');
        p[0] = char(0x0a);
        put16(p, 3, 2);
        const QByteArray header = varintBytes(Max64 - 1) + varintBytes(Max64 - 1) + varintBytes(1);
        const QByteArray record = varintBytes(header.size() + 1) + header + QByteArray(20, '\x01');
        for (int i = 0; i < 2; ++i) {
            const int at = 400 + 100 * i;
            put16(p, 8 + 2 * i, at);
            putBytes(p, at, varintBytes(record.size()) + record);
        }
        pages.pages[f.index - 1] = p;
    } else if (craft == QLatin1String("pointers") || craft == QLatin1String("chain")) {
        // A leaf of the table as a page of 411 cells; their further pages a chain of one page
        // that names itself as the next.
        QByteArray p(PageSize, '\0');
        p[0] = char(0x0d);
        const int count = craft == QLatin1String("pointers") ? 411 : 7;
        put16(p, 3, count);
        const qint64 payload = qint64(1) << 30;
        const QByteArray cell = varintBytes(payload) + varintBytes(7);
        const int local = int(localPart(payload));
        const int size = int(cell.size()) + local + 4;
        for (int i = 0; i < count; ++i) {
            const int at = craft == QLatin1String("pointers") ? PageSize - size : 8 + 2 * count + i * size;
            QVERIFY(at + size <= PageSize);
            put16(p, 8 + 2 * i, at);
            putBytes(p, at, cell);
            put32(p, at + int(cell.size()) + local, quint32(spare));
        }
        pages.pages[f.rows - 1] = p;
        put32(pages.pages[spare - 1], 0, quint32(spare));
    } else if (craft == QLatin1String("loop")) {
        QByteArray p(PageSize, '\0');
        p[0] = char(0x05);
        put16(p, 3, 1);
        put32(p, 8, quint32(f.rows)); // right child: itself
        put16(p, 12, 600);
        put32(p, 600, quint32(f.rows));
        putBytes(p, 604, varintBytes(10));
        pages.pages[f.rows - 1] = p;
    } else {
        put32(pages.pages[0], 56, 7);
        QVERIFY(!pages.reader());
        return;
    }
    const auto reader = pages.reader();
    QVERIFY(reader);
    const QString problem = readEverything(pages);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    if (craft == QLatin1String("lengths")) {
        bool whole = true;
        pages.reads = 0;
        const QList<IndexEntry> entries = reader->indexEntries(f.index, &whole, [](qint64) { return true; });
        for (const IndexEntry& e : entries)
            QVERIFY(e.rowid >= 1 && e.rowid <= f.values.size());
        QVERIFY(entries.size() < f.values.size());
        return;
    }
    const QList<TableLeaf> leaves = reader->tableLeaves(f.rows);
    for (const TableLeaf& l : leaves)
        for (const auto& row : l.rows)
            QVERIFY(!row.second);
    QVERIFY(reader->firstUnreadable(f.rows) != 0);
}

// At least 10,000 seeded mutations of the fixture (one to four changes each), every one read as
// a rebuild reads a file: no sanitizer finding, no walk of more pages than the bound, none longer
// than the watchdog allows. QZ_FUZZ_INPUTS and QZ_FUZZ_SEED choose others to try.
void tst_TreePages::mutatedPages()
{
    const int inputs = qEnvironmentVariableIsSet("QZ_FUZZ_INPUTS") ? qEnvironmentVariableIntValue("QZ_FUZZ_INPUTS") : 12000;
    const quint64 base = qEnvironmentVariableIsSet("QZ_FUZZ_SEED") ? qgetenv("QZ_FUZZ_SEED").toULongLong() : 20261214;
    Watchdog watchdog(20);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < inputs; ++i) {
        const quint64 seed = base + quint64(i);
        watchdog.start(seed);
        std::mt19937_64 random(seed);
        Pages pages{fixture().pages, {}};
        for (int m = 0, k = 1 + int(random() % 4); m < k; ++m)
            mutate(pages, random);
        const QString problem = readEverything(pages);
        QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(problem)));
    }
    std::printf("%d inputs of a file of %d pages read in %.1f s\n", inputs, int(fixture().pages.size()),
                double(timer.elapsed()) / 1000);
}

QTEST_GUILESS_MAIN(tst_TreePages)
#include "tst_treepages.moc"
