// The movement slips printed to PDF and read back: a golden case per slip (fixture folders with
// the grid, header, settings and data rows in, the tokens and boxes out), then the tables of
// pagination, overlay, approval split, expiry, Null fields and bad input.
#include "data/shareddata.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/print/printjob.h"
#include "platform/print/printscript.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/flexgrid.h"
#include "printing/movement/movementslips.h"
#include "printing/printstate.h"
#include "printing/tblprint.h"
#include "shell/core/optionglobals.h"
#include "shell/core/settingkeys.h"
#include "support/testhelpers.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace qz;
using namespace qz::printing;

namespace {

struct Word {
    QString text;
    double xMin, yMin, xMax, yMax; // mm from the paper's corner
};

QList<Word> words(const QString& pdf)
{
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    tool.waitForFinished(30000);
    const QString html = QString::fromUtf8(tool.readAllStandardOutput());
    static const QRegularExpression re(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    constexpr double PtPerMm = 72 / 25.4;
    QList<Word> out;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        out << Word{m.captured(5), m.captured(1).toDouble() / PtPerMm, m.captured(2).toDouble() / PtPerMm,
                    m.captured(3).toDouble() / PtPerMm, m.captured(4).toDouble() / PtPerMm};
    }
    return out;
}

const Word* find(const QList<Word>& ws, const QString& text, int nth = 0)
{
    for (const Word& w : ws)
        if (w.text == text && nth-- == 0)
            return &w;
    return nullptr;
}

// The painter's origin on the PDF: the paper's corner (a text placed at 20 mm reads back at 20 mm).
QPointF origin()
{
    return {0, 0};
}

// Where each token first stands after the previous one; -1 for the first that is missing.
int firstOutOfOrder(const QString& text, const QStringList& tokens)
{
    qsizetype at = 0;
    for (int i = 0; i < tokens.size(); ++i) {
        const qsizetype found = text.indexOf(tokens[i], at);
        if (found < 0)
            return i;
        at = found + tokens[i].size();
    }
    return -1;
}

QString u(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

class tst_MovementSlips : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    ui::FlexGrid m_grid;
    std::unique_ptr<test::SharedDataFile> m_file;

    dao::Database& db() { return m_file->db(); }

    void setting(const QString& section, const QString& key, const QString& value)
    {
        settings::SaveSetting(data::session().SettingsAppName, section, key, value);
    }

    void insert(const QString& table, const QJsonObject& row)
    {
        QStringList names, marks;
        QVariantList values;
        for (auto it = row.begin(); it != row.end(); ++it) {
            names << QLatin1Char('"') + it.key() + QLatin1Char('"');
            marks << QStringLiteral("?");
            QVariant v = it.value().toVariant();
            if (it.key() == QStringLiteral("效期") && it.value().isString())
                v = QDate::fromString(it.value().toString(), Qt::ISODate);
            values << v;
        }
        db().execute(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                         .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                     values);
    }

    void addDrug(const QString& code, const QVariant& form, const QVariant& maker, const QVariant& approval)
    {
        db().execute(u("INSERT INTO \"药品名录\" (\"编号\", \"名称\", \"剂型\", \"生产企业\", \"批准文号\") VALUES (?, ?, ?, ?, ?)"),
                     {code, u("药") + code, form, maker, approval});
    }

    void addBatch(const QString& index, const QString& room, const QString& code, const QString& batch, const QVariant& form,
                  const QVariant& expiry)
    {
        db().execute(u("INSERT INTO \"FCKC\" (\"Index\", \"库房\", \"编号\", \"批号\", \"剂型\", \"效期\", \"数量\") "
                       "VALUES (?, ?, ?, ?, ?, ?, 1)"),
                     {index, room, code, batch, form, expiry});
    }

    // A transfer-style grid line: code, name, 规格, unit, qty, cost, sale, cost sum, sale sum, margin, batch.
    void line(int row, const QStringList& cells)
    {
        for (int i = 0; i < cells.size(); ++i)
            m_grid.setTextMatrix(row, i + 1, cells[i]);
    }

    TblPrint job(int mode)
    {
        TblPrint j;
        j.iPrintMode = mode;
        j.oGrd = &m_grid;
        j.header.insert(u("cboKF"), u("01"));
        j.header.insert(u("cboMuBiao"), u("02"));
        j.header.insert(u("dtpDate"), QDate(2026, 3, 9));
        j.header.insert(u("txtDanHao"), u("DJ2603090"));
        j.header.insert(u("lblMoney"), u("88.88"));
        return j;
    }

    // Prints and returns the PDFs written (one per page). expectPrinted: 1 printed, 0 refused
    // with an alert, -1 either.
    QStringList print(TblPrint j, int expectPrinted = 1)
    {
        auto* out = new QTemporaryDir; // kept until the test ends: the files are read afterwards
        out->setAutoRemove(true);
        m_outs.emplace_back(out);
        print::PrintScript script(out->path());
        const bool printed = j.doPrint();
        if (expectPrinted >= 0 && printed != bool(expectPrinted))
            qWarning() << "doPrint" << printed << test::alertTexts();
        return script.files();
    }
    std::vector<std::unique_ptr<QTemporaryDir>> m_outs;

    static QString text(const QString& pdf) { return print::PrintScript::pdfText(pdf); }

private slots:
    void initTestCase()
    {
        test::useScriptedBoxes();
        RegisterMovementSlips();
        RegisterMovementSlips(); // twice changes nothing
    }

    void init()
    {
        m_file = std::make_unique<test::SharedDataFile>();
        data::session().SettingsAppName = u("qzgsp-test");
        data::session().CurrentOperator = u("张三");
        settings::SetSettingsFilePath(m_dir.filePath(QStringLiteral("s%1.ini").arg(QRandomGenerator::global()->generate())));
        data::Shared().DrugCatalogRs = db().openRecordset(u("药品名录"), dao::RecordsetType::Table);
        shell::Options().ExpiryFormat = u("yyyy-MM-dd");
        m_grid.clear();
        m_grid.setCols(12);
        m_grid.setRows(30);
        test::clearAlerts();
    }

    void cleanup()
    {
        m_outs.clear();
        m_file.reset();
    }

    void modeTable()
    {
        for (int mode : {30, 100, 110, 120, 130}) {
            const SlipMode* m = FindSlipMode(mode);
            QVERIFY(m && IsMovementSlipMode(mode));
            QCOMPARE(m->paperMm, QSizeF(240, 140));
            QCOMPARE(m->fixedRows, 0);
        }
        QVERIFY(!IsMovementSlipMode(31) && !IsMovementSlipMode(140));
        int thirties = 0;
        for (const SlipMode& m : SlipModes())
            thirties += m.mode == 30;
        QCOMPARE(thirties, 1);
    }

    // Each folder: in.json (mode, header, settings, expiry format, grid rows, 药品名录 and FCKC
    // rows), out.json (pdftotext -layout tokens in order over all pages; boxes of items at the
    // slip's millimetres, to which sngLeft/sngTop of the case are added).
    void golden_data()
    {
        QTest::addColumn<QString>("folder");
        const QDir root(QStringLiteral(QZ_FIXTURES));
        int n = 0;
        // The folder also holds the other slips' and sheets' cases: take those of a movement slip.
        for (const QString& c : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile f(root.filePath(c + QStringLiteral("/in.json")));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            if (IsMovementSlipMode(QJsonDocument::fromJson(f.readAll()).object().value(u("mode")).toInt())) {
                QTest::newRow(qPrintable(c)) << root.filePath(c);
                ++n;
            }
        }
        QVERIFY(n >= 5);
    }
    void golden()
    {
        QFETCH(QString, folder);
        const auto load = [&](const char* name) {
            QFile f(QDir(folder).filePath(QString::fromLatin1(name)));
            if (!f.open(QIODevice::ReadOnly))
                return QJsonObject();
            return QJsonDocument::fromJson(f.readAll()).object();
        };
        const QJsonObject in = load("in.json");
        const QJsonObject out = load("out.json");
        QVERIFY(!in.isEmpty() && !out.isEmpty());

        const int mode = in.value(u("mode")).toInt();
        const QJsonObject settingsIn = in.value(u("settings")).toObject();
        for (auto it = settingsIn.begin(); it != settingsIn.end(); ++it) {
            const QStringList sk = it.key().split(QLatin1Char('/'));
            setting(sk[0], sk[1], it.value().toString());
        }
        if (in.contains(u("expiryFormat")))
            shell::Options().ExpiryFormat = in.value(u("expiryFormat")).toString();
        for (const char* table : {"药品名录", "FCKC"})
            for (const QJsonValue& row : in.value(u(table)).toArray())
                insert(u(table), row.toObject());
        const QJsonArray grid = in.value(u("grid")).toArray();
        for (int r = 0; r < grid.size(); ++r) {
            const QJsonArray cells = grid[r].toArray();
            for (int c = 0; c < cells.size(); ++c)
                m_grid.setTextMatrix(r + 1, c, cells[c].toString());
        }
        TblPrint j;
        j.iPrintMode = mode;
        j.oGrd = &m_grid;
        const QJsonObject header = in.value(u("header")).toObject();
        for (auto it = header.begin(); it != header.end(); ++it)
            j.header.insert(it.key(), it.key() == u("dtpDate") ? QVariant(QDate::fromString(it.value().toString(), Qt::ISODate))
                                                               : QVariant(it.value().toString()));

        const QStringList files = print(j);
        QCOMPARE(files.size(), out.value(u("pages")).toInt(1));
        QString all;
        for (const QString& f : files)
            all += text(f);
        QStringList tokens;
        for (const QJsonValue& t : out.value(u("tokens")).toArray())
            tokens << t.toString();
        const int bad = firstOutOfOrder(all, tokens);
        QVERIFY2(bad < 0, qPrintable(QStringLiteral("token %1 \"%2\" missing or out of order in\n%3")
                                         .arg(bad).arg(bad >= 0 ? tokens[bad] : QString(), all)));
        for (const QJsonValue& t : out.value(u("absent")).toArray())
            QVERIFY2(!all.contains(t.toString()), qPrintable(t.toString()));

        const QString section = PrintSection(mode);
        const double left = settingsIn.value(section + u("/sngLeft")).toString(u("1")).toDouble();
        const double top = settingsIn.value(section + u("/sngTop")).toString(u("0")).toDouble();
        const QPointF o = origin();
        for (const QJsonValue& v : out.value(u("boxes")).toArray()) {
            const QJsonObject b = v.toObject();
            const QString what = b.value(u("text")).toString();
            const QList<Word> ws = words(files.value(b.value(u("page")).toInt(1) - 1));
            const Word* w = find(ws, what, b.value(u("nth")).toInt(0));
            QVERIFY2(w, qPrintable(what));
            const QString place = b.value(u("place")).toString(u("left"));
            const double x = place == u("right") ? w->xMax : place == u("centre") ? (w->xMin + w->xMax) / 2 : w->xMin;
            const double wantX = o.x() + left + b.value(u("x")).toDouble();
            const double wantY = o.y() + top + b.value(u("y")).toDouble();
            QVERIFY2(qAbs(x - wantX) <= 0.3, qPrintable(QStringLiteral("%1 x %2, want %3").arg(what).arg(x).arg(wantX)));
            QVERIFY2(qAbs(w->yMin - wantY) <= 0.3,
                     qPrintable(QStringLiteral("%1 y %2, want %3").arg(what).arg(w->yMin).arg(wantY)));
        }
        QVERIFY(test::alertTexts().isEmpty());
    }

    // Rows 10 a page; the grid's used rows wherever they stand (a cleared row in between).
    void pagination_data()
    {
        QTest::addColumn<QList<int>>("usedRows");
        QTest::addColumn<int>("pages");
        QTest::newRow("none") << QList<int>{} << 0;
        QList<int> ten, eleven, gap;
        for (int r = 1; r <= 10; ++r)
            ten << r;
        eleven = ten;
        eleven << 11;
        for (int r = 1; r <= 24; ++r)
            if (r != 4)
                gap << r; // 23 lines, row 4 cleared
        QTest::newRow("10") << ten << 1;
        QTest::newRow("11") << eleven << 2;
        QTest::newRow("23 with a gap") << gap << 3;
    }
    void pagination()
    {
        QFETCH(QList<int>, usedRows);
        QFETCH(int, pages);
        int n = 0;
        for (int r : usedRows) {
            ++n;
            // Line n's margin is n yuan, so a page's sum names exactly its lines.
            line(r, {QStringLiteral("C%1").arg(n), QStringLiteral("品%1号").arg(n), QString(), u("盒"), u("1"), u("1"), u("1"),
                     u("1"), u("1"), QString::number(n), QStringLiteral("B%1").arg(n)});
        }
        const QStringList files = print(job(30), pages > 0 ? 1 : -1);
        if (pages == 0) {
            // Nothing counted: no page is drawn (whether an empty job is still sent is the driver's).
            for (const QString& f : files)
                QVERIFY(text(f).trimmed().isEmpty());
            return;
        }
        QCOMPARE(files.size(), pages);
        for (int p = 1; p <= pages; ++p) {
            const QString t = text(files[p - 1]);
            QVERIFY2(t.contains(QStringLiteral("共:%1页；第%2页").arg(pages).arg(p)), qPrintable(t));
            int sum = 0;
            for (int i = 1; i <= n; ++i) {
                const bool here = (i - 1) / 10 + 1 == p;
                // B%1 stands alone in its cell: an exact token, unlike C1 inside C10.
                static const QRegularExpression sep(QStringLiteral("\\s+"));
                QCOMPARE(t.split(sep).contains(QStringLiteral("B%1").arg(i)), here);
                if (here)
                    sum += i;
            }
            QVERIFY2(t.contains(QStringLiteral("%1.00").arg(sum)), qPrintable(QString::number(sum) + t));
            QVERIFY(t.contains(u("88.88"))); // the document's total on every page
        }
    }

    // Overlay: the data stays in place, the form goes.
    void overlay_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("label");
        for (auto [mode, label] : {std::pair{30, "拔出库房："}, {110, "请领库房："}, {120, "报损库房："}, {130, "盘点库房："},
                                   {100, "采购库房："}})
            QTest::newRow(qPrintable(QString::number(mode))) << mode << u(label);
    }
    void overlay()
    {
        QFETCH(int, mode);
        QFETCH(QString, label);
        addDrug(u("C1"), u("片剂"), u("某厂"), u("Z4402"));
        line(1, {u("C1"), u("维C片"), u("0.1g"), u("瓶"), u("2"), u("1.5"), u("2"), u("3"), u("4"), u("1"), u("B1")});
        const QString section = PrintSection(mode);
        setting(section, u("bTaoDa"), u("True"));
        setting(section, u("sngLeft"), u("4"));
        QString full, over;
        QList<Word> fullWords, overWords;
        {
            const QStringList f = print(job(mode));
            over = text(f.value(0));
            overWords = words(f.value(0));
        }
        setting(section, u("bTaoDa"), u("False"));
        {
            const QStringList f = print(job(mode));
            full = text(f.value(0));
            fullWords = words(f.value(0));
        }
        QVERIFY(full.contains(label) && full.contains(u("(此标题可在选项设置)")) && full.contains(u("(业务)制单：张三")));
        for (const QString& gone : {label, u("开单日期："), u("编 号"), u("本单合计："), u("(小写)："), u("(业务)制单"),
                                    u("此标题可在选项设置")})
            QVERIFY2(!over.contains(gone), qPrintable(gone));
        // What stays, at the place it has on the full form.
        for (const QString& stays : {u("DJ2603090"), u("2026年03月09日"), u("维C片、片剂"), u("Z4402"), u("88.88"),
                                     u("共:1页；第1页")}) {
            const Word* a = find(fullWords, stays);
            const Word* b = find(overWords, stays);
            QVERIFY2(a && b, qPrintable(stays));
            QVERIFY2(qAbs(a->xMin - b->xMin) < 0.05 && qAbs(a->yMin - b->yMin) < 0.05, qPrintable(stays));
        }
    }

    // Approval numbers: split when wider than 16 mm at the cell's font, one line otherwise; the
    // plan's two lines stand 1 mm apart.
    void approvalSplit_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("approval");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QList<double>>("xs");
        QTest::addColumn<double>("points");
        const QStringList split{u("国药准字H"), u("20051234")};
        QTest::newRow("transfer split") << 30 << u("国药准字H20051234") << split << QList<double>{178, 178} << 9.0;
        QTest::newRow("transfer one line") << 30 << u("Z44020001") << QStringList{u("Z44020001")} << QList<double>{178} << 9.0;
        QTest::newRow("plan split") << 100 << u("国药准字H20051234") << split << QList<double>{177, 176} << 9.0;
        QTest::newRow("plan one line") << 100 << u("Z44020001") << QStringList{u("Z44020001")} << QList<double>{176} << 9.0;
        QTest::newRow("stock-taking split") << 130 << u("国药准字H20051234") << split << QList<double>{178, 178} << 10.0;
    }
    void approvalSplit()
    {
        QFETCH(int, mode);
        QFETCH(QString, approval);
        QFETCH(QStringList, lines);
        QFETCH(QList<double>, xs);
        QFETCH(double, points);
        addDrug(u("C1"), QVariant(), QVariant(), approval);
        line(1, {u("C1"), u("药"), QString(), u("盒"), u("1"), u("1"), u("1"), u("1"), u("1"), u("1"), u("1")});
        const QStringList f = print(job(mode));
        const QList<Word> ws = words(f.value(0));
        const QPointF o = origin();
        const double Y = o.y() + 17 + 8;
        const QList<double> ys = lines.size() == 1 ? QList<double>{2} : QList<double>{0.8, 4.2};
        // The second line begins with a blank, half an em of the cell's font wide: so the
        // digits standing where they do also tell the cell's size.
        const QList<double> blank = lines.size() == 1 ? QList<double>{0} : QList<double>{0, points * 0.5 * 25.4 / 72};
        for (int i = 0; i < lines.size(); ++i) {
            const Word* w = find(ws, lines[i]);
            QVERIFY2(w, qPrintable(lines[i]));
            const double x = w->xMin - o.x() - 1 - blank[i];
            QVERIFY2(qAbs(x - xs[i]) <= 0.3, qPrintable(lines[i] + QStringLiteral(" x %1").arg(x)));
            QVERIFY2(qAbs(w->yMin - (Y + ys[i])) <= 0.3, qPrintable(lines[i] + QStringLiteral(" y %1").arg(w->yMin - o.y())));
        }
    }

    // The expiry of the batch row under ExpiryFormat; a batch without a row: nothing, and the
    // catalogue's form; the document's room wins over an older row in another room.
    void expiry_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QDate>("expiry");
        QTest::addColumn<QString>("printed");
        QTest::newRow("month") << u("yyyy-MM") << QDate(2008, 6, 30) << u("2008-06");
        QTest::newRow("day") << u("yyyy-MM-dd") << QDate(2008, 6, 30) << u("2008-06-30");
        // The far date stands for "no expiry" in stock; the slip prints the batch row as it is.
        QTest::newRow("2050-01-01") << u("yyyy-MM-dd") << QDate(2050, 1, 1) << u("2050-01-01");
    }
    void expiry()
    {
        QFETCH(QString, format);
        QFETCH(QDate, expiry);
        QFETCH(QString, printed);
        shell::Options().ExpiryFormat = format;
        addDrug(u("C1"), u("片剂"), QVariant(), QVariant());
        addBatch(u("0"), u("02"), u("C1"), u("B1"), u("别的剂型"), QDate(2001, 1, 1)); // first by key, other room
        addBatch(u("1"), u("01"), u("C1"), u("B1"), u("薄膜衣片"), expiry);
        line(1, {u("C1"), u("维C片"), QString(), u("盒"), u("1"), u("1"), u("1"), u("1"), u("1"), u("1"), u("B1")});
        line(2, {u("C1"), u("维C片"), QString(), u("盒"), u("1"), u("1"), u("1"), u("1"), u("1"), u("1"), u("GONE")});
        const QString t = text(print(job(30)).value(0));
        QVERIFY2(t.contains(printed) && t.contains(u("维C片、薄膜衣片")), qPrintable(t));
        QVERIFY(t.contains(u("维C片、片剂")));  // the batch used up: the catalogue's form
        QVERIFY(!t.contains(u("2001")) && !t.contains(u("别的剂型")));
        QCOMPARE(t.count(printed), 1);       // and no expiry for it

        // The stock-taking slip reads its batch from column 10.
        m_grid.clear();
        m_grid.setCols(12);
        m_grid.setRows(30);
        line(1, {u("C1"), u("维C片"), QString(), u("盒"), u("1"), u("1"), u("0"), u("1"), u("0"), u("B1")});
        const QString st = text(print(job(130)).value(0));
        QVERIFY2(st.contains(printed) && st.contains(u("维C片、薄膜衣片")), qPrintable(st));
    }

    // Null fields print empty with their "、" kept; a code missing from the catalogue prints no
    // name, 规格 or approval lines but its numbers, and counts in the page sums.
    void nullFields()
    {
        addDrug(u("C1"), QVariant(), QVariant(), QVariant());
        addBatch(u("1"), u("01"), u("C1"), u("B1"), QVariant(), QVariant());
        line(1, {u("C1"), u("维C片"), u("0.1g"), u("瓶"), u("1"), u("1"), u("1"), u("1"), u("1"), u("1"), u("B1")});
        line(2, {u("X9"), u("不在名录"), u("规格X"), u("支"), u("7"), u("2"), u("3"), u("14"), u("21"), u("7"), u("B2")});
        const QString t = text(print(job(30)).value(0));
        QVERIFY2(t.contains(u("维C片、")) && t.contains(u("0.1g、")), qPrintable(t));
        QVERIFY(!t.contains(u("不在名录")) && !t.contains(u("规格X")));
        for (const QString& s : {u("X9"), u("支"), u("14.00"), u("21.00"), u("7.00"), u("B2"), u("15.00"), u("22.00"),
                                 u("8.00"), u("捌元整")})
            QVERIFY2(t.contains(s), qPrintable(s + u("\n") + t));
    }

    // Texts the clerk typed: numbers read as far as they go, prices as typed, quotes and
    // wildcards in code, batch and room matched literally.
    void badInput()
    {
        for (const QString& code : {u("C'1"), u("C%"), u("C*"), u("C%x")})
            addDrug(code, u("片剂"), QVariant(), QVariant());
        addBatch(u("1"), u("0'1"), u("C'1"), u("B'1"), u("引号剂"), QDate(2030, 1, 31));
        addBatch(u("2"), u("01"), u("C%"), u("B%"), u("百分剂"), QDate(2030, 2, 28));
        addBatch(u("3"), u("01"), u("C%x"), u("B%x"), u("不该剂"), QDate(2030, 3, 31));
        line(1, {u("C'1"), u("甲"), QString(), u("盒"), u("1"), u("abc"), QString(), u("12abc"), QString(), u("1"), u("B'1")});
        line(2, {u("C%"), u("乙"), QString(), u("盒"), u("1"), u("1"), u("1"), u("1"), u("1"), u("1"), u("B%")});
        line(3, {u("C*"), u("丙"), QString(), u("盒"), u("1"), u("1"), u("1"), u("1"), u("1"), u("1"), u("B*")});
        TblPrint j = job(30);
        j.header.insert(u("cboKF"), u("0'1"));
        const QString t = text(print(j).value(0));
        for (const QString& s : {u("甲、引号剂"), u("abc"), u("12.00"), u("0.00"), u("2030-01-31"), u("乙、百分剂"), u("2030-02-28"),
                                 u("丙、片剂")})
            QVERIFY2(t.contains(s), qPrintable(s + u("\n") + t));
        QVERIFY(!t.contains(u("不该剂")) && !t.contains(u("2030-03-31")));
        QVERIFY(test::alertTexts().isEmpty());
    }

    // A look-up the database refuses ends the job with the alert; so does an amount beyond the
    // money range. Neither prints a slip that looks complete.
    void failuresEndTheJob()
    {
        addDrug(u("C1"), u("片剂"), QVariant(), QVariant());
        line(1, {u("C1"), u("维C片"), QString(), u("盒"), u("1"), u("1"), u("1"), u("1"), u("1"), u("1"), u("B1")});
        db().execute(u("DROP TABLE \"FCKC\""));
        const auto kept = [](const QStringList& files) {
            return std::count_if(files.begin(), files.end(), [](const QString& f) { return QFile::exists(f); });
        };
        QCOMPARE(kept(print(job(30), 0)), 0); // the failed page is withdrawn, not printed blank
        QCOMPARE(test::alertTexts().size(), 1);

        test::clearAlerts();
        line(1, {u("C1"), u("维C片"), QString(), u("盒"), u("1"), u("1"), u("1"), u("1"), u("1"), u("1e300"), QString()});
        QCOMPARE(kept(print(job(100), 0)), 0); // no batch look-up: the dropped table is not asked
        QCOMPARE(test::alertTexts().size(), 1);
    }

    // Stock-taking: sums of the exact products, one decimal, a signed capitals sum, 10 pt throughout.
    void stockTakingSums()
    {
        addDrug(u("C1"), u("片剂"), QVariant(), QVariant());
        // before 1 × 0.04, after 1 × 0.04: each prints 0.0, two of them sum to 0.1
        const auto st = [&](int row, const QString& before, const QString& after, const QString& price, const QString& pl) {
            m_grid.setTextMatrix(row, 1, u("C1"));
            m_grid.setTextMatrix(row, 2, u("维C片"));
            m_grid.setTextMatrix(row, 5, before);
            m_grid.setTextMatrix(row, 6, after);
            m_grid.setTextMatrix(row, 8, price);
            m_grid.setTextMatrix(row, 9, pl);
        };
        st(1, u("1"), u("1"), u("0.04"), u("0"));
        st(2, u("1"), u("1"), u("0.04"), u("0"));
        st(3, QString(), u("0"), u("2.5"), u("-12.54"));
        TblPrint j = job(130);
        j.header.insert(u("lblMoney"), u("-12.54"));
        const QStringList f = print(j);
        const QString t = text(f.value(0));
        for (const QString& s : {u("0.0"), u("0.1"), u("-12.5"), u("负壹拾贰元伍角肆分"), u("-12.54"), u("2.50"), u("0.04")})
            QVERIFY2(t.contains(s), qPrintable(s + u("\n") + t));

        // 10 pt to the end: the counter is as tall as the code cell; the transfer's is set at 9.
        const QList<Word> ws = words(f.value(0));
        const Word* code = find(ws, u("C1"));
        const Word* counter = find(ws, u("共:1页；第1页"));
        QVERIFY(code && counter);
        const double tall = code->yMax - code->yMin;
        QVERIFY2(qAbs((counter->yMax - counter->yMin) - tall) < 0.1, qPrintable(QString::number(tall)));
        line(1, {u("C1"), u("维C片"), QString(), u("盒"), u("1"), u("1"), u("1"), u("1"), u("1"), u("1"), u("B1")});
        const QList<Word> tw = words(print(job(30)).value(0));
        const Word* tc = find(tw, u("共:1页；第1页"));
        QVERIFY(tc);
        QVERIFY2((tc->yMax - tc->yMin) < tall * 0.95, qPrintable(QString::number(tc->yMax - tc->yMin)));
    }

    // A count page's value before is the before-counts × price rounded once, and its value after
    // that plus the page's profit or loss: six lines of half a fen before and after the count
    // sum to 0.03 each (printed 0.0), where rounding each line first made 0.06 (printed 0.1).
    void stockTakingSumsRoundedOnce()
    {
        addDrug(u("C1"), u("片剂"), QVariant(), QVariant());
        for (int row = 1; row <= 6; ++row) {
            m_grid.setTextMatrix(row, 1, u("C1"));
            m_grid.setTextMatrix(row, 2, u("维C片"));
            m_grid.setTextMatrix(row, 5, u("1"));
            m_grid.setTextMatrix(row, 6, u("1"));
            m_grid.setTextMatrix(row, 8, u("0.005"));
            m_grid.setTextMatrix(row, 9, u("0"));
        }
        TblPrint j = job(130);
        j.header.insert(u("lblMoney"), u("0.00"));
        const QList<Word> ws = words(print(j).value(0));
        QVERIFY(find(ws, u("0.005")));
        QVERIFY(!find(ws, u("0.1")));
    }

    // The preview draws page 1 with the counter of the whole job.
    void previewPageOne()
    {
        for (int r = 1; r <= 23; ++r)
            line(r, {QStringLiteral("C%1").arg(r), u("药"), QString(), u("盒"), u("1"), u("1"), u("1"), u("1"), u("1"), u("1"),
                     QStringLiteral("B%1").arg(r)});
        TblPrint j = job(30);
        PrintState state = ForJob(j);
        QTemporaryDir out;
        const QString pdf = out.filePath(u("preview.pdf"));
        {
            auto pj = print::PrintJob::beginPdf(u("预览"), pdf);
            PaintSlipPreview(j, state, pj->painter(), [](const TblPrint& job, const PrintState& s, SlipPage& page) {
                PrintMovementSlip(30, job, s, page);
            });
            pj->end();
        }
        const QString t = text(pdf);
        QVERIFY2(t.contains(u("共:3页；第1页")) && t.contains(u("B10")) && !t.contains(u("B11")), qPrintable(t));
        QCOMPARE(state.CurrentPage, 0);
    }
};

QTEST_MAIN(tst_MovementSlips)
#include "tst_movementslips.moc"
