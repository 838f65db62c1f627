// The values of a slip's header band, printed to PDF and read back with positions: the partner
// of every slip that prints one, and the rooms of the movement slips. A value that fits stands
// where and as large as the layout puts it; a longer one keeps its start and gets smaller, then
// takes two lines of the band, and only then ends in "…", a partner's code always whole; it
// never runs over the next caption, another value, the title or the table, on the plain form or
// on a pre-printed one.
#include "data/shareddata.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/print/printscript.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/flexgrid.h"
#include "printing/movement/movementslips.h"
#include "printing/movement/returnslip.h"
#include "printing/salesslips.h"
#include "printing/stockinslips.h"
#include "printing/tblprint.h"
#include "slipgolden.h"
#include "support/shots.h"
#include "support/testhelpers.h"

#include <QDate>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace qz;
using namespace qz::printing;

using golden::Word;

namespace {

// A slip kind's header band as the layout places it, mm from the paper's corner (x0 is 1 mm,
// y0 0): the partner's x and the top of its line, the caption after it, and the table's top.
struct Kind {
    const char* name;
    int mode;
    const char* control;       // the window's partner box
    const char* returnType;    // the return window's type; nullptr: not a return
    double x, y;
    const char* nextCaption;
    double nextX;
    double table;
    double overlayLift;        // how much higher overlay prints the band and the table
};

const Kind Kinds[] = {
    {"stock-in 1", 1, "cboGHS", nullptr, 20, 12, "开单日期：", 91, 17, 0},
    {"stock-in 2", 2, "cboGHS", nullptr, 17, 12, "入库日期：", 86, 17, 2},
    {"stock-in 3", 3, "cboGHS", nullptr, 20, 12, "开单日期：", 91, 17, 0},
    {"stock-in 4", 4, "cboGHS", nullptr, 20, 12, "开单日期：", 91, 17, 0},
    {"acceptance record", 5, "cboGHS", nullptr, 20, 16, "入库单号：", 81, 20, 0},
    {"sales 1", 10, "cboKeHu", nullptr, 17, 12, "开单日期：", 91, 17, 0},
    {"sales 2", 11, "cboKeHu", nullptr, 17, 12, "开单日期：", 86, 17, 2},
    {"sales 3", 12, "cboKeHu", nullptr, 17, 12, "开单日期：", 91, 17, 0},
    {"sales 4", 13, "cboKeHu", nullptr, 17, 12, "开单日期：", 91, 17, 0},
    {"sales 5", 14, "cboKeHu", nullptr, 17, 11, "开票日期：", 85, 15, 0},
    {"sales record", 15, "cboKeHu", nullptr, 23, 15, "销售单号：", 81, 20, 0},
    {"return to supplier", 140, "cboGYS", "入库退货", 17, 12, "开单日期：", 91, 17, 0},
    {"return from customer", 140, "cboGYS", "销售退货", 17, 12, "开单日期：", 91, 17, 0},
};

// Distributors' names as long as they come, with their codes.
const struct { int chars; const char* name; const char* code; } Partners[] = {
    {10, "东海医药物流股份公司", "G010"},
    {19, "东海医药物流股份有限公司第一批发分公司", "G001"},
    {29, "东海医药物流股份有限公司第一批发分公司第二配送中心华东片区", "G046"},
    {40, "东海医药物流股份有限公司第一批发分公司第二配送中心华东片区上海浦东新区第三仓储部", "G040"},
};

// The movement slips' rooms: the box each is printed from, its x and the caption after it
// (x0 is 1 mm, y0 0; the values' line stands at 12, the table at 17, overlay in the same places).
struct RoomBox {
    const char* control;
    double x;
    const char* nextCaption;
    double nextX;
};
const struct { const char* name; int mode; std::vector<RoomBox> rooms; } MovementKinds[] = {
    {"transfer", 30, {{"cboKF", 20, "拔入库房：", 46}, {"cboMuBiao", 69, "开单日期：", 91}}},
    {"loss", 120, {{"cboKF", 20, "开单日期：", 91}}},
    {"requisition", 110, {{"cboKF", 20, "开单日期：", 91}}},
    {"count", 130, {{"cboKF", 20, "开单日期：", 91}}},
};
// Rooms' names, as long as a clerk may give them; the transfer's target room takes the second.
const char* const RoomNames[] = {
    "城东医药物流中心第一药品仓库冷藏区二号库房阴凉区三号货架特殊管理药品专用库房附属拆零分装间东侧门旁边",
    "城西配送中心中药饮片库房常温区四号库房阴凉区五号货架含特殊管理药品专用柜及拆零分装复核区西侧一号门旁",
};
const int RoomLengths[] = {4, 8, 12, 24, 50};

// 7 points of the slips' face, as pdftotext boxes a word: ascent and descent, 1.047 em.
constexpr double SevenPointLine = 7 * 20 * 1.047 / 56.7;

// The right end of a word's ink: a caption's full-width colon inks only the left half of its em
// (sales slip 5 sets the customer within that half, as it always has).
double inkRight(const Word& w)
{
    return w.text.endsWith(u'：') ? w.xMax - (w.yMax - w.yMin) / 1.047 / 2 : w.xMax;
}

bool overlap(const Word& a, const Word& b)
{
    // Boxes include the face's ascent and descent: a few tenths of them may meet without ink
    // meeting (the layouts' own lines do, a sub-title over the captions' line).
    constexpr double slack = 0.3;
    return std::min(inkRight(a), inkRight(b)) - std::max(a.xMin, b.xMin) > slack
        && std::min(a.yMax, b.yMax) - std::max(a.yMin, b.yMin) > slack;
}

QString box(const Word& w)
{
    return QStringLiteral("%1 (%2, %3)-(%4, %5)")
        .arg(w.text)
        .arg(w.xMin, 0, 'f', 2)
        .arg(w.yMin, 0, 'f', 2)
        .arg(w.xMax, 0, 'f', 2)
        .arg(w.yMax, 0, 'f', 2);
}

} // namespace

// One value of a header band as the layout places it: head, then a tail never cut (a partner's
// code), its x and the top of its line, the caption its room ends at, the table's top.
struct BandValue {
    QString head, tail;
    double x, y;
    QString nextCaption;
    double nextX;
    double table;
    qsizetype neverCut; // a head of up to so many characters is never cut
    bool fits;          // short enough for the layout's own place and size
};

class tst_SlipBand : public QObject {
    Q_OBJECT

    std::unique_ptr<test::SharedDataFile> m_file;
    ui::FlexGrid m_grid;

    // One page of mode with the header's values, plain or overlay; the words of its PDF.
    QList<Word> print(int mode, const QVariantHash& header, bool overlay, const QString& keep = QString())
    {
        settings::SaveSetting(data::session().SettingsAppName, QStringLiteral("Print%1").arg(mode), QStringLiteral("bTaoDa"),
                              overlay ? QStringLiteral("True") : QStringLiteral("False"));
        TblPrint job;
        job.iPrintMode = mode;
        job.oGrd = &m_grid;
        m_grid.clear();
        m_grid.setCols(18);
        m_grid.setRows(3);
        m_grid.setTextMatrix(1, 1, QStringLiteral("2030011"));
        m_grid.setTextMatrix(1, 2, QStringLiteral("阿莫西林胶囊"));
        if (mode <= 20)
            job.columns = golden::columnsOfMode(mode);
        job.header = header;
        job.header.insert(QStringLiteral("dtpDate"), QDate(2026, 12, 14));
        if (!job.header.contains(QStringLiteral("txtDanHao")))
            job.header.insert(QStringLiteral("txtDanHao"), QStringLiteral("RK2612140"));
        QTemporaryDir out;
        print::PrintScript script(out.path());
        if (!job.doPrint() || script.files().isEmpty())
            return {};
        if (!keep.isEmpty()) {
            QFile::remove(test::shotPath(keep));
            QFile::copy(script.files().first(), test::shotPath(keep));
        }
        return golden::words(script.files().first());
    }

    // Whether w is a piece of v as printed (an "…" aside).
    static bool isOf(const BandValue& v, const Word& w)
    {
        QString t = w.text;
        return w.xMin > v.x - 0.5 && w.xMin < v.nextX && w.yMin < v.table && (v.head + v.tail).contains(t.remove(u'…'))
            && !t.isEmpty();
    }

    // Prints mode plain and overlay and checks every value of values in the band of both. The
    // plain form's texts are what a pre-printed form holds too: overlay is checked against them
    // as well as against its own. lift: how much higher overlay prints the band and the table.
    void checkBand(int mode, const QVariantHash& header, const QList<BandValue>& values, double lift, const QString& shot)
    {
        const QList<Word> plain = print(mode, header, false, shot);
        QVERIFY2(!plain.isEmpty(), "nothing printed");
        for (const bool overlay : {false, true}) {
            const QList<Word> page = overlay ? print(mode, header, true) : plain;
            QVERIFY(!page.isEmpty());
            const double up = overlay ? lift : 0;
            const QString how = overlay ? QStringLiteral("overlay") : QStringLiteral("plain");
            const Word* number = golden::find(page, QStringLiteral("RK2612140"));
            for (const BandValue& v : values) {
                const QString whole = v.head + v.tail;
                QList<Word> mine, others;
                for (const Word& w : page)
                    (isOf(v, w) ? mine : others) << w;
                if (overlay)
                    for (const Word& w : plain)
                        if (!isOf(v, w))
                            others << w;
                const QString mode = how + QStringLiteral(", ") + v.head.left(4);
                QVERIFY2(!mine.isEmpty(), qPrintable(mode));

                // Reading order: line by line, left to right.
                std::sort(mine.begin(), mine.end(), [](const Word& a, const Word& b) {
                    return qAbs(a.yMin - b.yMin) > 0.5 ? a.yMin < b.yMin : a.xMin < b.xMin;
                });
                QString read, where;
                for (const Word& w : mine) {
                    read += w.text;
                    where += box(w) + QLatin1Char(' ');
                }
                const Word* next = golden::find(plain, v.nextCaption);
                qInfo().noquote() << mode << "value:" << where << "| next caption:" << (next ? box(*next) : QStringLiteral("none"));

                // The tail always whole and last; the head whole, or (only one too long for two
                // lines of its room at 7 points) its start and "…".
                const qsizetype cut = read.indexOf(u'…');
                if (cut < 0) {
                    QVERIFY2(read == whole, qPrintable(mode + QStringLiteral(": ") + read));
                } else {
                    QVERIFY2(v.head.size() > v.neverCut, qPrintable(mode + QStringLiteral(": ") + read));
                    QVERIFY2(cut > 0 && v.head.startsWith(read.left(cut)) && read.mid(cut + 1) == v.tail,
                             qPrintable(mode + QStringLiteral(": ") + read));
                }

                for (const Word& w : mine) {
                    // Never below 7 points, never over the next caption, the band's top or the table.
                    QVERIFY2(w.yMax - w.yMin > SevenPointLine - 0.05, qPrintable(mode + QStringLiteral(" small: ") + box(w)));
                    QVERIFY2(w.xMax <= v.nextX + 0.05, qPrintable(mode + QStringLiteral(" past its room: ") + box(w)));
                    QVERIFY2(w.yMax <= v.table - up + 0.05, qPrintable(mode + QStringLiteral(" into the table: ") + box(w)));
                    for (const Word& o : others)
                        QVERIFY2(!overlap(w, o), qPrintable(mode + QStringLiteral(": ") + box(w) + QStringLiteral(" over ") + box(o)));
                    for (const Word& o : mine)
                        QVERIFY2(&o == &w || !overlap(w, o), qPrintable(mode + QStringLiteral(": ") + box(w) + QStringLiteral(" over ") + box(o)));
                }

                // A value that fits stands where and as large as the layout has always put it.
                if (v.fits) {
                    QVERIFY(number);
                    QCOMPARE(mine.size(), v.tail.isEmpty() ? 1 : 2);
                    QVERIFY2(qAbs(mine[0].xMin - v.x) <= 0.3 && qAbs(mine[0].yMin - (v.y - up)) <= 0.3, qPrintable(where));
                    QVERIFY2(qAbs(mine.last().yMin - mine[0].yMin) <= 0.05, qPrintable(where));
                    QVERIFY2(qAbs((mine[0].yMax - mine[0].yMin) - (number->yMax - number->yMin)) <= 0.05, qPrintable(where));
                }
            }
        }
    }

private slots:
    void initTestCase()
    {
        RegisterSlipLayouts();
        RegisterSalesSlipLayouts();
        RegisterReturnSlip();
        RegisterMovementSlips();
        m_file = std::make_unique<test::SharedDataFile>();
        data::session().SettingsAppName = QStringLiteral("qzgsp-test");
        data::session().CurrentOperator = QStringLiteral("张三");
        for (const char* table : {"供货单位", "分销客户"})
            for (const auto& p : Partners)
                m_file->db().execute(QStringLiteral("INSERT INTO \"%1\" (\"编号\", \"名称\") VALUES (?, ?)").arg(QString::fromUtf8(table)),
                                     {QString::fromUtf8(p.code), QString::fromUtf8(p.name)});
        auto& s = data::Shared();
        s.DrugCatalogRs = s.MainDatabase->openRecordset(QStringLiteral("药品名录"), dao::RecordsetType::Table);
        s.SupplierRs = s.MainDatabase->openRecordset(QStringLiteral("供货单位"), dao::RecordsetType::Table);
        s.CustomerRs = s.MainDatabase->openRecordset(QStringLiteral("分销客户"), dao::RecordsetType::Table);
    }

    void cleanupTestCase() { m_file.reset(); }

    void partnerInBand_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("partner");
        for (int k = 0; k < int(std::size(Kinds)); ++k)
            for (int p = 0; p < int(std::size(Partners)); ++p)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2 characters").arg(QString::fromUtf8(Kinds[k].name)).arg(Partners[p].chars)))
                    << k << p;
    }
    void partnerInBand()
    {
        QFETCH(int, kind);
        QFETCH(int, partner);
        const Kind& k = Kinds[kind];
        const QString name = QString::fromUtf8(Partners[partner].name);
        QCOMPARE(name.size(), Partners[partner].chars);
        QVariantHash header{{QString::fromUtf8(k.control), name}};
        if (k.returnType) {
            header.insert(QStringLiteral("cboLeiXing"), QString::fromUtf8(k.returnType));
            header.insert(QStringLiteral("cboKF"), QStringLiteral("01"));
        }
        // The code reads back as a word of its own, the blank before it aside.
        const BandValue partnerValue{name, QStringLiteral("<%1>").arg(QString::fromUtf8(Partners[partner].code)), k.x, k.y,
                                     QString::fromUtf8(k.nextCaption), k.nextX, k.table, 19, Partners[partner].chars == 10};
        checkBand(k.mode, header, {partnerValue}, k.overlayLift,
                  QStringLiteral("slipband/%1-%2.pdf").arg(kind).arg(Partners[partner].chars));
    }

    void roomInBand_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("chars");
        for (int k = 0; k < int(std::size(MovementKinds)); ++k)
            for (int n : RoomLengths)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2 characters").arg(QString::fromUtf8(MovementKinds[k].name)).arg(n)))
                    << k << n;
    }
    void roomInBand()
    {
        QFETCH(int, kind);
        QFETCH(int, chars);
        const auto& k = MovementKinds[kind];
        QVariantHash header;
        QList<BandValue> rooms;
        for (size_t i = 0; i < k.rooms.size(); ++i) {
            const RoomBox& r = k.rooms[i];
            const QString name = QString::fromUtf8(RoomNames[i]).left(chars);
            QCOMPARE(name.size(), chars);
            header.insert(QString::fromUtf8(r.control), name);
            // Four characters fit every room; twelve always find room on two lines.
            rooms << BandValue{name, {}, r.x, 12, QString::fromUtf8(r.nextCaption), r.nextX, 17, 12, chars == 4};
        }
        checkBand(k.mode, header, rooms, 0, QStringLiteral("slipband/%1-room-%2.pdf").arg(QString::fromUtf8(k.name)).arg(chars));
    }

    // A document number as long as the file keeps one, on every slip: it ends before the next
    // caption, or at the frame's right edge where it is the last value of the band.
    void numberInBand_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("end");
        QTest::addColumn<double>("table");
        QTest::addColumn<double>("lift");
        for (int mode : {1, 3, 4, 10, 12, 13, 30, 100, 110, 120, 130, 140})
            QTest::newRow(qPrintable(QString::number(mode))) << mode << 169.0 << 12.0 << 201.0 << 17.0 << 0.0;
        for (int mode : {2, 11})
            QTest::newRow(qPrintable(QString::number(mode))) << mode << 164.0 << 12.0 << 201.0 << 17.0 << 2.0;
        QTest::newRow("5") << 5 << 101.0 << 16.0 << 137.0 << 20.0 << 0.0;
        QTest::newRow("14") << 14 << 146.0 << 11.0 << 196.0 << 15.0 << 0.0;
        QTest::newRow("15") << 15 << 98.0 << 15.0 << 132.0 << 20.0 << 0.0;
        QTest::newRow("20") << 20 << 66.0 << 7.8 << 97.0 << 12.0 << 0.0;
    }
    void numberInBand()
    {
        QFETCH(int, mode);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, end);
        QFETCH(double, table);
        QFETCH(double, lift);
        const QString number = QStringLiteral("DB261214000123456789");
        QVariantHash header{{QStringLiteral("txtDanHao"), number}};
        if (mode == 140)
            header.insert(QStringLiteral("cboLeiXing"), QStringLiteral("入库退货"));
        checkBand(mode, header, {BandValue{number, {}, x, y, {}, end, table, 20, false}}, lift,
                  QStringLiteral("slipband/number-%1.pdf").arg(mode));
    }
};

QTEST_MAIN(tst_SlipBand)
#include "tst_slipband.moc"
