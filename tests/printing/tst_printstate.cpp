// The print state and the page loop: settings per mode, rows per page, which rows print,
// one job per page, and the money capitals and approval split the slips draw with.
#include "data/shareddata.h"
#include "platform/print/printjob.h"
#include "platform/print/printscript.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/flexgrid.h"
#include "printing/pagemodel.h"
#include "printing/printstate.h"
#include "printing/tblprint.h"
#include "shell/core/settingkeys.h"

#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>

using namespace qz;
using namespace qz::printing;

class tst_PrintState : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    void save(const QString& section, const QString& key, const QString& value)
    {
        settings::SaveSetting(data::session().SettingsAppName, section, key, value);
    }

private slots:
    void init()
    {
        settings::SetSettingsFilePath(m_dir.filePath(QStringLiteral("settings%1.ini").arg(QRandomGenerator::global()->generate())));
        data::session().SettingsAppName = QStringLiteral("qzgsp-test");
    }

    void capitals_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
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
        pdf.setResolution(1440);
        QPainter p(&pdf);
        SlipPage page(p, 1);
        page.setFontSize(10);
        const QString gy = QStringLiteral("国药准字H20051234");
        QCOMPARE(SplitApprovalNumber(page, gy, true), QStringLiteral("国药准字H"));
        QCOMPARE(SplitApprovalNumber(page, gy, false), QStringLiteral(" 20051234"));
        const QString ws = QStringLiteral("卫食准字(2000)第045678号");
        QCOMPARE(SplitApprovalNumber(page, ws, true), QStringLiteral("卫食准字("));
        QCOMPARE(SplitApprovalNumber(page, ws, false), QStringLiteral(" 2000)第"));
        QCOMPARE(SplitApprovalNumber(page, QStringLiteral("国药准字Z第12345678"), false), QStringLiteral(" 第12345"));
        // By width: the first line passes 15 mm, the rest keeps at least 6 characters.
        const QString other = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ");
        const QString first = SplitApprovalNumber(page, other, true);
        QVERIFY(page.textWidth(first) > 850.5);
        QVERIFY(page.textWidth(first.chopped(1)) <= 850.5);
        const QString second = SplitApprovalNumber(page, other, false);
        QVERIFY(other.mid(first.size()).startsWith(second));
        QVERIFY(page.textWidth(second) <= 1304.1);
        // Never measured whole: no break before the last character means one line.
        QCOMPARE(SplitApprovalNumber(page, QStringLiteral("ABCD"), true), QStringLiteral("ABCD"));
        QCOMPARE(SplitApprovalNumber(page, QStringLiteral("ABCD"), false), QString());
    }

    void settingsPerMode()
    {
        PrintState s;
        s.PrintMode = 1;
        LoadPrintSettings(s);
        QCOMPARE(s.sngLeft, 1.0);
        QCOMPARE(s.sngTop, 0.0);
        QCOMPARE(s.bTaoDa, false);
        QCOMPARE(s.sngBi, 1.0);
        save(QStringLiteral("Print1"), QStringLiteral("sngLeft"), QStringLiteral("3.5"));
        save(QStringLiteral("Print1"), QStringLiteral("sngTop"), QStringLiteral("abc")); // no number: default
        save(QStringLiteral("Print1"), QStringLiteral("bTaoDa"), QStringLiteral("True"));
        save(QStringLiteral("Print1"), QStringLiteral("sngBi"), QStringLiteral("1.5"));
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
        QCOMPARE(ForJob(job).PrintScale, 1.5);
    }

    void rowsPerPage_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("rows");
        QTest::newRow("default") << 1 << QString() << 10;
        QTest::newRow("stored") << 1 << "12" << 12;
        QTest::newRow("half to even") << 1 << "2.5" << 2;
        QTest::newRow("3.5") << 10 << "3.5" << 4;
        QTest::newRow("zero") << 1 << "0" << 10;
        QTest::newRow("negative") << 1 << "-4" << 10;
        QTest::newRow("too big") << 1 << "40000" << 10;
        QTest::newRow("text") << 1 << "abc" << 10;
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
        QList<int> expected{1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
        QCOMPARE(SlipLines(&grid), expected);
        shell::SaveSetting(shell::keys::Rows, QStringLiteral("5"));
        TblPrint job;
        job.iPrintMode = 1;
        job.oGrd = &grid;
        PrintState s = ForJob(job);
        QCOMPARE(s.PageRows, 5);
        QCOMPARE(s.PageCount, 3);
        s.CurrentPage = 3;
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
        print::PrintScript script(out.path());
        QVERIFY(job.doPrint());
        QCOMPARE(drawn, (QList<int>{1, 2, 3}));
        QCOMPARE(script.files().size(), 3);
        for (int p = 1; p <= 3; ++p)
            QVERIFY(print::PrintScript::pdfText(script.files().at(p - 1)).contains(QStringLiteral("第%1页共3页").arg(p)));
        RegisterSlipPageLayout(1, nullptr);
    }
};

QTEST_MAIN(tst_PrintState)
#include "tst_printstate.moc"
