// The print state and the page loop: settings per mode, rows per page, which rows print,
// one job per page, and the money capitals and approval split the slips draw with.
#include "data/shareddata.h"
#include "platform/print/printjob.h"
#include "platform/print/printscript.h"
#include "platform/print/sharedprinter.h"
#include "platform/print/spooler.h"
#include "platform/print/slipsurface.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/flexgrid.h"
#include "printing/pagemodel.h"
#include "printing/printstate.h"
#include "printing/tblprint.h"
#include "shell/core/settingkeys.h"

#include <QPainter>
#include <QProcess>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>
#include <stdexcept>

using namespace qz;
using namespace qz::printing;

// Qt Test runs each private slot below as a test, taking its rows from the slot of the same name
// ending in _data where there is one. Settings, the printer choice and the registered page layouts
// are shared across the process, so a test that changes them has to put them back. init() does
// that for the settings; the layouts and the choice are handled inside the tests.
class tst_PrintState : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Stores the raw string under the application name that init() sets, so a test can plant
    // values that are not valid numbers just as a settings file could hold them.
    void save(const QString& section, const QString& key, const QString& value)
    {
        settings::SaveSetting(data::session().SettingsAppName, section, key, value);
    }

private slots:
    void init()
    {
        // init() runs before every test function and again before every data row. The random file
        // name gives each of them an empty store, so the "default" row of rowsPerPage cannot pick
        // up a Rows value stored by another row.
        settings::SetSettingsFilePath(m_dir.filePath(QStringLiteral("settings%1.ini").arg(QRandomGenerator::global()->generate())));
        data::session().SettingsAppName = QStringLiteral("qzgsp-test");
    }

    void capitals_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // Amounts round to the fen first: 12.9999 carries to 13 yuan, and -0.004 becomes zero and
        // loses its sign. 2.675 must give 68 fen although its nearest double lies just below
        // 2.675. Digits go in groups of four, and a gap is read as one 零: 100010 is 10|0010, so
        // 壹拾万零壹拾, while 105000 is 10|5000 and needs none. Text that is no number counts as zero;
        // 1e16 is past the range and gives an empty string.
        const QList<QPair<const char*, const char*>> cases = {
            {"", "零元整"}, {"0", "零元整"}, {"12.9999", "壹拾叁元整"}, {"10", "壹拾元整"},
            {"15.75", "壹拾伍元柒角伍分"}, {"1005.2", "壹仟零伍元贰角"}, {"10.01", "壹拾元零壹分"},
            {"0.05", "伍分"}, {"0.5", "伍角"}, {"-3.5", "负叁元伍角"}, {"-0.004", "零元整"},
            {"2.675", "贰元陆角捌分"}, {"100010", "壹拾万零壹拾元整"}, {"105000", "壹拾万伍仟元整"},
            {"100000001", "壹亿零壹元整"}, {"10000.5", "壹万元伍角"}, {"1000000000000", "壹万亿元整"},
            {"1000100000000", "壹万零壹亿元整"}, {"20000000", "贰仟万元整"}, {"abc", "零元整"},
            {"0.9999", "壹元整"}, {"1e16", ""}, {"123456789012", "壹仟贰佰叁拾肆亿伍仟陆佰柒拾捌万玖仟零壹拾贰元整"},
            {"999999999999999", "玖佰玖拾玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元整"},
        };
        for (const auto& c : cases)
            QTest::newRow(c.first) << QString::fromUtf8(c.first) << QString::fromUtf8(c.second);
    }
    void capitals()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(AmountInCapitals(in), out);
    }

    void approvalSplit()
    {
        QPdfWriter pdf(m_dir.filePath(QStringLiteral("measure.pdf")));
        // At 1440 dots per inch one device unit is one twip, so the widths compared below are in
        // twips: 850.5 is 15 mm and 1304.1 is 23 mm, at 56.7 twips per mm.
        pdf.setResolution(1440);
        QPainter p(&pdf);
        SlipPage page(p, 1);
        page.setFontSize(10);
        const QString gy = QStringLiteral("国药准字H20051234");
        // The number is cut after its prefix, and the flag picks the part: true the first line,
        // false the second. In these fixed forms the second part starts with a blank that is not
        // in the number.
        QCOMPARE(SplitApprovalNumber(page, gy, true), QStringLiteral("国药准字H"));
        QCOMPARE(SplitApprovalNumber(page, gy, false), QStringLiteral(" 20051234"));
        const QString ws = QStringLiteral("卫食准字(2000)第045678号");
        QCOMPARE(SplitApprovalNumber(page, ws, true), QStringLiteral("卫食准字("));
        // The second part ends at 第, so 045678号 appears in neither part. The next number is cut
        // the same way, to six characters after the blank.
        QCOMPARE(SplitApprovalNumber(page, ws, false), QStringLiteral(" 2000)第"));
        QCOMPARE(SplitApprovalNumber(page, QStringLiteral("国药准字Z第12345678"), false), QStringLiteral(" 第12345"));
        // By width: the first line passes 15 mm, the rest keeps at least 6 characters.
        const QString other = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ");
        const QString first = SplitApprovalNumber(page, other, true);
        // These two checks pin the break exactly: with its last character the first line is wider
        // than 15 mm, without it the line is not. The character that crosses the limit therefore
        // stays on the first line.
        QVERIFY(page.textWidth(first) > 850.5);
        QVERIFY(page.textWidth(first.chopped(1)) <= 850.5);
        const QString second = SplitApprovalNumber(page, other, false);
        // Split by width, the second part continues straight after the first with no blank added,
        // so it must be found at that position in the number.
        QVERIFY(other.mid(first.size()).startsWith(second));
        QVERIFY(page.textWidth(second) <= 1304.1);
        // Never measured whole: no break before the last character means one line.
        QCOMPARE(SplitApprovalNumber(page, QStringLiteral("ABCD"), true), QStringLiteral("ABCD"));
        // With the whole text on the first line, nothing is left for the second, which comes back
        // empty.
        QCOMPARE(SplitApprovalNumber(page, QStringLiteral("ABCD"), false), QString());
    }

    // A name and its code in a room 30 mm wide on the line at 10 mm, measured by the recording
    // surface's rule (a Han character an em, a Latin one half, a line an em high): as it stands
    // where it fits, else smaller, else on two lines of the band, else its end gives way to "…".
    void bandFit_data()
    {
        QTest::addColumn<QString>("head");
        QTest::addColumn<QString>("tail");
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("bottom");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<double>("points");
        const QString han16 = QStringLiteral("一二三四五六七八九十甲乙丙丁戊己");
        const QString han30 = han16 + QStringLiteral("庚辛壬癸子丑寅卯辰巳午未申酉");
        QTest::newRow("fits") << QStringLiteral("一二三四五六七") << QString() << 5.0 << 17.0
                              << QStringList{QStringLiteral("一二三四五六七")} << 10.0;
        // At 10 points an em is 200 twips or 3.53 mm, so nine Han characters take 31.7 mm, more
        // than the 29 mm that may be filled. At 9.5 they still take 30.2 mm; at 9 they take 28.6
        // mm and fit.
        QTest::newRow("smaller") << QStringLiteral("一二三四五六七八九") << QString() << 5.0 << 17.0
                                 << QStringList{QStringLiteral("一二三四五六七八九")} << 9.0;
        // The name and code make 18.5 em, too wide for one line even at 7 points. On two lines the
        // second holds seven Han characters and five Latin ones, 9.5 em: 30.2 mm at 9 points, 28.5
        // mm at 8.5.
        QTest::newRow("two lines") << han16 << QStringLiteral(" <G1>") << 5.0 << 17.0
                                   << QStringList{QStringLiteral("一二三四五六七八九"), QStringLiteral("十甲乙丙丁戊己 <G1>")} << 8.5;
        // Two lines at 7 points need 4.9 mm, but this band is only 4.5 mm high. The name is
        // shortened and the code kept whole, since the code is what tells similar names apart on
        // the line.
        QTest::newRow("band too low for two: one line, the name shortened")
            << han16 << QStringLiteral(" <G1>") << 9.5 << 14.0 << QStringList{QStringLiteral("一二三四五六七八… <G1>")} << 7.0;
        // At 7 points an em is 2.47 mm, so a line takes eleven Han characters. The second line
        // spends 2.5 em on the code and one on "…", which leaves room for eight more characters of
        // the name.
        QTest::newRow("two lines too short: the second shortened")
            << han30 << QStringLiteral(" <G1>") << 5.0 << 17.0
            << QStringList{QStringLiteral("一二三四五六七八九十甲"), QStringLiteral("乙丙丁戊己庚辛壬… <G1>")} << 7.0;
        // Ten characters and "…" are 11 em, 27.2 mm at 7 points; an eleventh character would make
        // it 29.6 mm.
        QTest::newRow("no code") << han30 << QString() << 9.5 << 14.0 << QStringList{QStringLiteral("一二三四五六七八九十…")} << 7.0;
        // The break falls at a blank, which is dropped, rather than inside a word. The second line
        // is 20 Latin characters, 10 em: 30 mm at 8.5 points, 28.2 mm at 8.
        QTest::newRow("a Latin name breaks at a blank")
            << QStringLiteral("Shanghai Pharma Distribution Co") << QStringLiteral(" <K7>") << 5.0 << 17.0
            << QStringList{QStringLiteral("Shanghai Pharma"), QStringLiteral("Distribution Co <K7>")} << 8.0;
    }
    void bandFit()
    {
        QFETCH(QString, head);
        QFETCH(QString, tail);
        QFETCH(double, top);
        QFETCH(double, bottom);
        QFETCH(QStringList, lines);
        QFETCH(double, points);
        print::RecordingSurface rec;
        SlipPage page(rec, 1);
        page.setFontSize(10);
        const BandRoom room{0, 30, 10, top, bottom};
        const BandFit fit = page.textInBand(room, head, tail);
        QCOMPARE(fit.lines, lines);
        QCOMPARE(fit.points, points);
        // A point is 20 twips, so this is the height of one line in mm at the size chosen.
        const double line = points * 20 / TwipsPerMm;
        for (qsizetype i = 0; i < fit.lines.size(); ++i) {
            // Where it fits it stands on its line; else within the band, clear of the next caption.
            QCOMPARE(rec.calls().count(QStringLiteral("text 0 %1 %2").arg(print::RecordingSurface::number(fit.tops[i] * TwipsPerMm),
                                                                          fit.lines[i])), 1);
            if (points == 10) {
                QCOMPARE(fit.tops[i], 10.0);
                continue;
            }
            QVERIFY2(fit.tops[i] >= top && fit.tops[i] + line <= bottom, qPrintable(QString::number(fit.tops[i])));
            QVERIFY(i == 0 || fit.tops[i] >= fit.tops[i - 1] + line);
            // The surface is back at 10 points here, so its width is scaled to the size the line
            // was drawn at. The limit is 29 mm, one less than the room's 30.
            QVERIFY(rec.textWidth(fit.lines[i]) * points / 10 <= 29 * TwipsPerMm);
        }
        QCOMPARE(rec.calls().last(), QStringLiteral("font 10")); // the page's size again for what follows
    }

    void settingsPerMode()
    {
        PrintState s;
        s.PrintMode = 1;
        LoadPrintSettings(s);
        // Nothing is stored yet, so these are the defaults for mode 1.
        QCOMPARE(s.sngLeft, 1.0);
        QCOMPARE(s.sngTop, 0.0);
        QCOMPARE(s.bTaoDa, false);
        QCOMPARE(s.sngBi, 1.0);
        save(QStringLiteral("Print1"), QStringLiteral("sngLeft"), QStringLiteral("3.5"));
        save(QStringLiteral("Print1"), QStringLiteral("sngTop"), QStringLiteral("abc")); // no number: default
        save(QStringLiteral("Print1"), QStringLiteral("bTaoDa"), QStringLiteral("True"));
        save(QStringLiteral("Print1"), QStringLiteral("sngBi"), QStringLiteral("1.5"));
        // Print10 begins with the same letters as Print1; its value must not reach mode 1, whose
        // sngLeft stays 3.5 below.
        save(QStringLiteral("Print10"), QStringLiteral("sngLeft"), QStringLiteral("9"));
        LoadPrintSettings(s);
        QCOMPARE(s.sngLeft, 3.5);
        QCOMPARE(s.sngTop, 0.0);
        QVERIFY(s.bTaoDa);
        QCOMPARE(s.sngBi, 1.5);

        TblPrint job;
        job.iPrintMode = 1;
        job.blnTaoDa = false; // the stored flag decides
        QVERIFY(ForJob(job).bTaoDa);
        // The factor stored as sngBi reaches the state of a job as PrintScale.
        QCOMPARE(ForJob(job).PrintScale, 1.5);
    }

    void rowsPerPage_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("rows");
        // A null string means that nothing is stored, which is different from storing an empty
        // value; rowsPerPage() skips the save for it.
        QTest::newRow("default") << 1 << QString() << 10;
        QTest::newRow("stored") << 1 << "12" << 12;
        // Halves round to the even neighbour, so 2.5 gives 2 while 3.5 in the next row gives 4. A
        // result of zero or less, one that is too big, or text falls back to 10.
        QTest::newRow("half to even") << 1 << "2.5" << 2;
        QTest::newRow("3.5") << 10 << "3.5" << 4;
        QTest::newRow("zero") << 1 << "0" << 10;
        QTest::newRow("negative") << 1 << "-4" << 10;
        QTest::newRow("too big") << 1 << "40000" << 10;
        QTest::newRow("text") << 1 << "abc" << 10;
        // Modes 20, 14, 5 and 15 have a fixed number of rows, so the stored 12 has to be ignored.
        QTest::newRow("retail") << 20 << "12" << 5;
        QTest::newRow("sales 5") << 14 << "12" << 8;
        QTest::newRow("acceptance") << 5 << "12" << 5;
        QTest::newRow("record") << 15 << "12" << 1;
    }
    void rowsPerPage()
    {
        QFETCH(int, mode);
        QFETCH(QString, stored);
        QFETCH(int, rows);
        if (!stored.isNull())
            shell::SaveSetting(shell::keys::Rows, stored);
        QCOMPARE(RowsPerPage(mode), rows);
    }

    void linesAndPages()
    {
        ui::FlexGrid grid;
        grid.setCols(3);
        grid.setRows(30);
        // Lines after a cleared row and a name-only row all print.
        for (int r : {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12})
            grid.setTextMatrix(r, 1, QStringLiteral("C%1").arg(r));
        grid.setTextMatrix(13, 2, QStringLiteral("只有名称"));
        // Row 3 was left blank and is skipped without ending the list. Row 13 has only a name in
        // column 2 and still counts.
        QList<int> expected{1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
        QCOMPARE(SlipLines(&grid), expected);
        shell::SaveSetting(shell::keys::Rows, QStringLiteral("5"));
        TblPrint job;
        job.iPrintMode = 1;
        job.oGrd = &grid;
        PrintState s = ForJob(job);
        QCOMPARE(s.PageRows, 5);
        // Twelve lines at five to a page make three pages, the last with two lines.
        QCOMPARE(s.PageCount, 3);
        s.CurrentPage = 3;
        // CurrentPage counts from 1 and pages are cut from the list of printing lines, not from
        // grid rows. Page 3 therefore starts after ten lines, at grid row 12, because the blank
        // row 3 takes no place.
        QCOMPARE(s.pageLines(), (QList<int>{12, 13}));
        s.CurrentPage = 2;
        QCOMPARE(s.pageLines(), (QList<int>{7, 8, 9, 10, 11}));

        // One job per page, each page drawn with its own number.
        QList<int> drawn;
        RegisterSlipPageLayout(1, [&](const TblPrint&, const PrintState& st, SlipPage& page) {
            drawn << st.CurrentPage;
            page.textLeft(10, 10, QStringLiteral("第%1页共%2页").arg(st.CurrentPage).arg(st.PageCount));
        });
        QTemporaryDir out;
        // The script collects the jobs as PDF files in the directory, so it has to exist before
        // doPrint() runs and stay alive while its files are read.
        print::PrintScript script(out.path());
        QVERIFY(job.doPrint());
        QCOMPARE(drawn, (QList<int>{1, 2, 3}));
        QCOMPARE(script.files().size(), 3);
        for (int p = 1; p <= 3; ++p)
            QVERIFY(print::PrintScript::pdfText(script.files().at(p - 1)).contains(QStringLiteral("第%1页共3页").arg(p)));
        // The layout holds a reference to the local list drawn, so it must be taken out before the
        // function returns.
        RegisterSlipPageLayout(1, nullptr);
    }

    // The page loop on a recording: pages (one endDoc each) and the rows each page gets, for
    // modes with fixed and stored rows, gaps, name-only rows and unusable Rows values.
    void pageLoop_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QList<int>>("filled"); // grid rows with a code; negative: name only
        QTest::addColumn<QList<int>>("firstRows"); // the first grid row of each page
        const QList<int> twelve{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        // An empty grid makes no page at all, so neither text nor endDoc is expected.
        QTest::newRow("none") << 1 << "10" << QList<int>{} << QList<int>{};
        QTest::newRow("10 of 10") << 1 << "10" << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10} << QList<int>{1};
        QTest::newRow("12 of 10") << 1 << "10" << twelve << QList<int>{1, 11};
        // Rows 1, 3 and 4 fill the first page and 9 and 20 go to the second; the gaps between them
        // use up no space.
        QTest::newRow("gap and name only") << 10 << "3" << QList<int>{1, 3, -4, 9, 20} << QList<int>{1, 9};
        QTest::newRow("rows 2.5 to even") << 2 << "2.5" << QList<int>{1, 2, 3} << QList<int>{1, 3};
        QTest::newRow("rows 0 → 10") << 3 << "0" << twelve << QList<int>{1, 11};
        QTest::newRow("rows abc → 10") << 4 << "abc" << twelve << QList<int>{1, 11};
        QTest::newRow("acceptance 5") << 5 << "12" << twelve << QList<int>{1, 6, 11};
        QTest::newRow("sales 5: 8") << 14 << "2" << twelve << QList<int>{1, 9};
        QTest::newRow("record: 1") << 15 << "10" << QList<int>{1, 2, 5, 7} << QList<int>{1, 2, 5, 7};
        QTest::newRow("retail 5") << 20 << "2" << twelve << QList<int>{1, 6, 11};
    }
    void pageLoop()
    {
        QFETCH(int, mode);
        QFETCH(QString, rows);
        QFETCH(QList<int>, filled);
        QFETCH(QList<int>, firstRows);
        shell::SaveSetting(shell::keys::Rows, rows);
        ui::FlexGrid grid;
        grid.setCols(3);
        grid.setRows(25);
        // The sign only chooses the column: a positive row gets a code in column 1, a negative one
        // just a name in column 2.
        for (int r : filled)
            grid.setTextMatrix(qAbs(r), r > 0 ? 1 : 2, QStringLiteral("X"));
        RegisterSlipPageLayout(mode, [](const TblPrint&, const PrintState& st, SlipPage& page) {
            const QList<int> lines = st.pageLines();
            // Each page writes its number, the page count and its first grid row, so one recorded
            // string shows both the paging and the choice of rows.
            page.printAt(0, 0, QStringLiteral("%1/%2 %3").arg(st.CurrentPage).arg(st.PageCount).arg(lines.isEmpty() ? 0 : lines.first()));
        });
        TblPrint job;
        job.iPrintMode = mode;
        job.oGrd = &grid;
        PrintState state = ForJob(job);
        print::RecordingSurface rec;
        QCOMPARE(RunSlipPages(job, state, rec, false), int(firstRows.size()));
        QStringList expected;
        for (int p = 1; p <= firstRows.size(); ++p)
            expected << QStringLiteral("text 0 0 %1/%2 %3").arg(p).arg(firstRows.size()).arg(firstRows[p - 1]) << "endDoc";
        QCOMPARE(rec.calls(), expected);
        // After a run the state is on no page again, which lets the same state be used for the
        // preview below.
        QCOMPARE(state.CurrentPage, 0);
        // The preview: page 1 only, not ended.
        rec.clear();
        RunSlipPages(job, state, rec, true);
        // The expected calls alternate text and endDoc, so the first entry alone is page 1 without
        // its end. With no lines the preview draws nothing either.
        QCOMPARE(rec.calls(), expected.mid(0, firstRows.isEmpty() ? 0 : 1));
        RegisterSlipPageLayout(mode, nullptr);
    }

    // Each job is a PDF of the mode's form; the statistics sheets print on A4.
    void formPaper_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QSizeF>("mm");
        QTest::newRow("1") << 1 << QSizeF(240, 140);
        QTest::newRow("11") << 11 << QSizeF(241, 93);
        QTest::newRow("5") << 5 << QSizeF(200, 90);
        QTest::newRow("14") << 14 << QSizeF(220, 93);
        QTest::newRow("15") << 15 << QSizeF(195, 80);
        QTest::newRow("20") << 20 << QSizeF(100, 55);
        QTest::newRow("200") << 200 << QSizeF(210, 297);
    }
    void formPaper()
    {
        QFETCH(int, mode);
        QFETCH(QSizeF, mm);
        QCOMPARE(PaperForMode(mode), mm);
        ui::FlexGrid grid;
        grid.setCols(3);
        grid.setRows(3);
        grid.setTextMatrix(1, 1, QStringLiteral("C1"));
        // Statistics modes give their page count through a callback, here 2, whereas slips get
        // theirs from the grid, where one filled row makes one page. That is why the number of
        // files differs below.
        if (mode >= 200)
            RegisterStatisticsPages(mode, [](const TblPrint&, const PrintState&) { return 2; },
                                    [](const TblPrint&, const PrintState& st, SlipPage& page) { page.textLeft(10, 10, QStringLiteral("P%1").arg(st.CurrentPage)); });
        else
            RegisterSlipPageLayout(mode, [](const TblPrint&, const PrintState&, SlipPage& page) { page.textLeft(10, 10, QStringLiteral("X")); });
        QTemporaryDir out;
        print::PrintScript script(out.path());
        TblPrint job;
        job.iPrintMode = mode;
        job.oGrd = &grid;
        QVERIFY(job.doPrint());
        QCOMPARE(script.files().size(), mode >= 200 ? 2 : 1);
        QProcess info;
        // Needs the pdfinfo tool on the path; without it the wait fails and so does the test.
        info.start(QStringLiteral("pdfinfo"), {script.files().first()});
        QVERIFY(info.waitForFinished(30000));
        const QString text = QString::fromUtf8(info.readAllStandardOutput());
        const QRegularExpression re(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"));
        const auto m = re.match(text);
        QVERIFY2(m.hasMatch(), qPrintable(text));
        // pdfinfo reports points, 2.8346 to the mm, so a 240 mm form reads as about 680.3. Half a
        // millimetre of tolerance covers a size rounded to whole points.
        QVERIFY(qAbs(m.captured(1).toDouble() / 2.8346 - mm.width()) < 0.5);
        QVERIFY(qAbs(m.captured(2).toDouble() / 2.8346 - mm.height()) < 0.5);
        RegisterSlipPageLayout(mode, nullptr);
    }

    // Every page of a run is a job of its own, however many pages are drawn as one document
    // before they go out: each job one whole page, its own, in order; a page that fails is
    // withdrawn and nothing after it is drawn, the pages before it go out.
    void pagesEachAJobOfTheirOwn_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("failing"); // 0: none
        QTest::addColumn<bool>("spooled");
        QTest::newRow("one page") << 1 << 0 << false;
        QTest::newRow("more than two documents' worth") << 45 << 0 << false;
        QTest::newRow("page 23 fails") << 30 << 23 << false;
        QTest::newRow("page 1 fails") << 3 << 1 << false;
        QTest::newRow("to a printer") << 25 << 0 << true;
        QTest::newRow("to a printer, page 21 fails") << 25 << 21 << true;
    }
    void pagesEachAJobOfTheirOwn()
    {
        QFETCH(int, pages);
        QFETCH(int, failing);
        QFETCH(bool, spooled);
        ui::FlexGrid grid;
        grid.setCols(3);
        grid.setRows(pages + 2);
        for (int r = 1; r <= pages; ++r)
            grid.setTextMatrix(r, 1, QStringLiteral("C%1").arg(r));
        QList<int> drawn;
        // Mode 15 prints one row per page, so the number of filled rows is the number of pages.
        // The page is noted before the throw, so the failing page counts as drawn.
        RegisterSlipPageLayout(15, [&](const TblPrint&, const PrintState& st, SlipPage& page) {
            drawn << st.CurrentPage;
            page.textLeft(10, 10, QStringLiteral("第%1页").arg(st.CurrentPage));
            if (st.CurrentPage == failing)
                throw std::runtime_error("no ink");
        });
        QTemporaryDir out;
        // UsePrinter() changes the choice for the whole process, so the present one is kept and
        // set again after the run.
        const print::PrintChoice kept = print::CurrentChoice();
        // Only one of the two is created, according to the row, but both are declared out here so
        // that the jobs can still be read after the run.
        std::optional<print::SpoolerScript> spooler;
        std::optional<print::PrintScript> script;
        if (spooled) {
            spooler.emplace(QStringList{QStringLiteral("SLIPS")});
            QVERIFY(print::UsePrinter(QStringLiteral("SLIPS")));
        } else {
            script.emplace(out.path());
        }
        TblPrint job;
        job.iPrintMode = 15;
        job.oGrd = &grid;
        // Stays -1 when PrintJobPages() throws, which tells a failed run from one that sent no
        // pages.
        int sent = -1;
        QString error;
        try {
            sent = PrintJobPages(job);
        } catch (const std::runtime_error& e) {
            error = QString::fromUtf8(e.what());
        }
        // Choice and layout are put back before the first comparison, because a QCOMPARE that
        // fails returns from the function at once.
        print::SetChoice(kept);
        RegisterSlipPageLayout(15, nullptr);
        // With page 23 of 30 failing, 23 pages are drawn and 22 go out; without a failure both
        // counts equal the pages.
        const int printed = failing ? failing - 1 : pages;
        QCOMPARE(error, failing ? QStringLiteral("no ink") : QString());
        QCOMPARE(sent, failing ? -1 : pages);
        QCOMPARE(int(drawn.size()), failing ? failing : pages);
        QStringList files;
        if (spooled) {
            // The spooler lists only the jobs that went out, whereas the script's list further
            // down still names the file of the failing page although that file is gone.
            QCOMPARE(int(spooler->jobs().size()), printed);
            for (const auto& sentJob : spooler->jobs()) {
                // The spooled bytes are written to files so that both kinds of run go through the
                // same PDF checks.
                files << out.filePath(QStringLiteral("sent%1.pdf").arg(files.size() + 1));
                QFile file(files.last());
                QVERIFY(file.open(QIODevice::WriteOnly) && file.write(sentJob.data) == sentJob.data.size());
            }
        } else {
            QCOMPARE(int(script->files().size()), failing ? failing : pages);
            if (failing)
                QVERIFY(!QFile::exists(script->files().last())); // the failing page's job is withdrawn
            files = script->files().mid(0, printed);
        }
        for (int p = 1; p <= printed; ++p) {
            QProcess info;
            info.start(QStringLiteral("pdfinfo"), {files[p - 1]});
            QVERIFY(info.waitForFinished(30000));
            // pdfinfo reports damage in a PDF on its error output, so that output must be empty as
            // well as the page count being 1.
            QCOMPARE(info.readAllStandardError(), QByteArray());
            QVERIFY(info.readAllStandardOutput().contains("Pages:           1\n"));
            const QString text = print::PrintScript::pdfText(files[p - 1]).trimmed();
            // Comparing the whole text, not just searching it, shows that no other page's content
            // got into this job. The trim removes the form feed that ends the page.
            QCOMPARE(text, QStringLiteral("第%1页").arg(p));
        }
    }

    // A printer that writes to a file gets every page in that one file.
    void printerFileGetsAllPages()
    {
        ui::FlexGrid grid;
        grid.setCols(3);
        grid.setRows(5);
        for (int r = 1; r <= 3; ++r)
            grid.setTextMatrix(r, 1, QStringLiteral("C%1").arg(r));
        RegisterSlipPageLayout(15, [](const TblPrint&, const PrintState& st, SlipPage& page) {
            page.textLeft(10, 10, QStringLiteral("第%1页").arg(st.CurrentPage));
        });
        QTemporaryDir out;
        const QString file = out.filePath(QStringLiteral("printer.pdf"));
        const print::PrintChoice kept = print::CurrentChoice();
        // A copy of the present choice with only the file changed, so every other setting stays as
        // it was.
        print::PrintChoice toFile = kept;
        toFile.file = file;
        print::SetChoice(toFile);
        TblPrint job;
        job.iPrintMode = 15;
        job.oGrd = &grid;
        QVERIFY(job.doPrint());
        print::SetChoice(kept);
        const QString text = print::PrintScript::pdfText(file);
        for (int p = 1; p <= 3; ++p)
            QVERIFY2(text.contains(QStringLiteral("第%1页").arg(p)), qPrintable(text));
        // The extracted text has a form feed at the end of each page, so three of them mean three
        // pages in the one file.
        QCOMPARE(text.count(QLatin1Char('\f')), 3);
        QCOMPARE(print::ChosenLayout().pageSize().id(), QPageSize::A4); // the set-up's own paper is kept
        RegisterSlipPageLayout(15, nullptr);
    }
};

// The macro supplies main() with the application object that drawing text needs. The moc file is
// included below because a class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(tst_PrintState)
#include "tst_printstate.moc"
