// The partner in the header band of every slip that prints one, printed to PDF and read back
// with positions: a name that fits stands where and as large as the layout puts it; a longer one
// keeps its start and gets smaller, then takes two lines of the band, and only then ends in "…",
// its code always whole; it never runs over the next caption, the title or the table, on the
// plain form or on a pre-printed one.
#include "data/shareddata.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/print/printscript.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/flexgrid.h"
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

class tst_SlipBand : public QObject {
    Q_OBJECT

    std::unique_ptr<test::SharedDataFile> m_file;
    ui::FlexGrid m_grid;

    // One page of kind with partner, plain or overlay; the words of its PDF.
    QList<Word> print(const Kind& kind, const QString& partner, bool overlay, const QString& keep = QString())
    {
        settings::SaveSetting(data::session().SettingsAppName, QStringLiteral("Print%1").arg(kind.mode),
                              QStringLiteral("bTaoDa"), overlay ? QStringLiteral("True") : QStringLiteral("False"));
        TblPrint job;
        job.iPrintMode = kind.mode;
        job.oGrd = &m_grid;
        m_grid.clear();
        m_grid.setCols(18);
        m_grid.setRows(3);
        m_grid.setTextMatrix(1, 1, QStringLiteral("2030011"));
        m_grid.setTextMatrix(1, 2, QStringLiteral("阿莫西林胶囊"));
        if (kind.returnType) {
            job.header.insert(QStringLiteral("cboLeiXing"), QString::fromUtf8(kind.returnType));
            job.header.insert(QStringLiteral("cboKF"), QStringLiteral("01"));
        } else {
            job.columns = golden::columnsOfMode(kind.mode);
        }
        job.header.insert(QString::fromUtf8(kind.control), partner);
        job.header.insert(QStringLiteral("dtpDate"), QDate(2026, 12, 14));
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

private slots:
    void initTestCase()
    {
        RegisterSlipLayouts();
        RegisterSalesSlipLayouts();
        RegisterReturnSlip();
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
        const QString code = QStringLiteral("<%1>").arg(QString::fromUtf8(Partners[partner].code));
        QCOMPARE(name.size(), Partners[partner].chars);
        const QString whole = name + code;

        // A word is the partner's where it is a piece of its name and code (an "…" aside).
        const auto isPartner = [&](const Word& w) {
            QString t = w.text;
            return w.xMin > k.x - 0.5 && w.xMin < k.nextX && w.yMin < k.table && whole.contains(t.remove(u'…'))
                && !t.isEmpty();
        };

        // The plain form's texts are what a pre-printed form holds too: overlay is checked
        // against them as well as against its own.
        const QString shot = QStringLiteral("slipband/%1-%2.pdf").arg(kind).arg(Partners[partner].chars);
        const QList<Word> plain = print(k, name, false, shot);
        QVERIFY2(!plain.isEmpty(), "nothing printed");
        for (const bool overlay : {false, true}) {
            const QList<Word> page = overlay ? print(k, name, true) : plain;
            QVERIFY(!page.isEmpty());
            const double lift = overlay ? k.overlayLift : 0;
            const QString mode = overlay ? QStringLiteral("overlay") : QStringLiteral("plain");
            QList<Word> mine, others;
            for (const Word& w : page)
                (isPartner(w) ? mine : others) << w;
            if (overlay)
                for (const Word& w : plain)
                    if (!isPartner(w))
                        others << w;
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
            const Word* next = golden::find(plain, QString::fromUtf8(k.nextCaption));
            qInfo().noquote() << mode << "partner:" << where << "| next caption:" << (next ? box(*next) : QStringLiteral("none"));

            // The code always whole and last; the name whole, or (only a name too long for two
            // lines of its room at 7 points, none of 19 characters) its start and "…".
            const qsizetype cut = read.indexOf(u'…');
            if (cut < 0) {
                QVERIFY2(read == whole, qPrintable(mode + QStringLiteral(": ") + read));
            } else {
                QVERIFY2(Partners[partner].chars > 19, qPrintable(mode + QStringLiteral(": ") + read));
                QVERIFY2(cut > 0 && name.startsWith(read.left(cut)) && read.mid(cut + 1) == code,
                         qPrintable(mode + QStringLiteral(": ") + read));
            }

            const Word* number = golden::find(page, QStringLiteral("RK2612140"));
            QVERIFY(number);
            for (const Word& w : mine) {
                // Never below 7 points, never over the next caption, the band's top or the table.
                QVERIFY2(w.yMax - w.yMin > SevenPointLine - 0.05, qPrintable(mode + QStringLiteral(" small: ") + box(w)));
                QVERIFY2(w.xMax <= k.nextX + 0.05, qPrintable(mode + QStringLiteral(" over the caption: ") + box(w)));
                QVERIFY2(w.yMax <= k.table - lift + 0.05, qPrintable(mode + QStringLiteral(" into the table: ") + box(w)));
                for (const Word& o : others)
                    QVERIFY2(!overlap(w, o), qPrintable(mode + QStringLiteral(": ") + box(w) + QStringLiteral(" over ") + box(o)));
                for (const Word& o : mine)
                    QVERIFY2(&o == &w || !overlap(w, o), qPrintable(mode + QStringLiteral(": ") + box(w) + QStringLiteral(" over ") + box(o)));
            }

            // A name that fits stands where and as large as the layout has always put it.
            if (Partners[partner].chars == 10) {
                QCOMPARE(mine.size(), 2);
                QVERIFY2(qAbs(mine[0].xMin - k.x) <= 0.3 && qAbs(mine[0].yMin - (k.y - lift)) <= 0.3, qPrintable(where));
                QVERIFY2(qAbs(mine[1].yMin - mine[0].yMin) <= 0.05, qPrintable(where));
                QVERIFY2(qAbs((mine[0].yMax - mine[0].yMin) - (number->yMax - number->yMin)) <= 0.05, qPrintable(where));
            }
        }
    }
};

QTEST_MAIN(tst_SlipBand)
#include "tst_slipband.moc"
