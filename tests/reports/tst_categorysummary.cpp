// The summary by drug class: the golden cases summary-* (dialog kinds 1–5 and 7, the partner
// windows, a missing drug or class answered Yes or No, no documents), the exact money of a
// 4 × 0.50124 line against a Double sum, the margin rate, and a missing class table.
#include "lists/listprinting.h"
#include "masterdata/partnerwindow.h"
#include "platform/dao/database.h"
#include "platform/print/printscript.h"
#include "platform/runtime/format.h"
#include "reports/categorysummary.h"
#include "reports/fHuiZong.h"
#include "summaryfixtures.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace qz;
using namespace qz::reports;

namespace {

// Caption handed to the dialog for its partner frame. Kinds with no case here, such as 1, 3 and 4,
// get an empty string.
QString FrameCaption(int iTag)
{
    switch (iTag) {
    case 2: return QStringLiteral("供应商");
    case 5: return QStringLiteral("目标库房");
    case 7: return QStringLiteral("客户");
    default: return QString();
    }
}

// Picks a list entry when the text matches one exactly, otherwise types it into the box. A key
// absent from case.txt arrives as an empty string, so unless the list has an empty entry the box
// is left blank.
void Choose(QComboBox* box, const QString& text)
{
    const int i = box->findText(text);
    if (i >= 0)
        box->setCurrentIndex(i);
    else
        box->setEditText(text);
}

// The text has no seconds, so they become 0. Text that does not match gives an invalid QDateTime,
// which QDateTimeEdit ignores, so the dialog keeps the time it already shows.
QDateTime Minute(const QString& text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

// Drives the class summary by two routes: golden() goes through the dialog button or the partner
// windows' hook and compares everything shown, while the other tests call the calculating and
// printing functions directly on a fresh data file. Alerts, print fields and the hook are global,
// so they are set up or cleared outside the single tests.
class tst_CategorySummary : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before any case: golden() needs the hook in place for its partner cases, and
    // message boxes must be scripted before one can open.
    void initTestCase()
    {
        test::useScriptedBoxes();
        InstallCategorySummaryHook();
    }
    // Qt runs this before each data row too, so alerts and header fields gathered by one case
    // cannot turn up in the lines of the next.
    void init()
    {
        test::clearAlerts();
        lists::PrintFieldNames().clear();
        lists::PrintFieldValues().clear();
    }

    void golden_data()
    {
        QTest::addColumn<QString>("name");
        const QStringList cases = test::ReportCases(QStringLiteral("summary-"));
        // An empty list means the fixture folder is wrong or lost its cases; failing here keeps
        // that from looking like a pass.
        QVERIFY(!cases.isEmpty());
        for (const QString& c : cases)
            QTest::newRow(qPrintable(c)) << c;
    }

    void golden()
    {
        QFETCH(QString, name);
        const QString folder = test::ReportFixturesDir() + QLatin1Char('/') + name;
        const QHash<QString, QString> run = test::ReadCase(folder);
        test::SharedDataFile f;
        // base.sql goes first because the rows of data.sql build on the common ones.
        test::LoadFixtureSql(f.db(), {test::ReportFixturesDir() + QStringLiteral("/summary-common/base.sql"),
                                      folder + QStringLiteral("/data.sql")});
        // Opened once the rows are in and before the dialog is created, which fills its boxes from
        // these recordsets.
        test::OpenSharedLists(f.db());

        QTemporaryDir out;
        // Declared after the temporary folder, so the script is destroyed first and its folder
        // exists for as long as it does.
        print::PrintScript script(out.path());
        ui::MessageBoxScript boxes;
        // Queued before the click, since the questions come up while the click is being handled.
        // Any word other than Yes counts as No.
        test::QueueAnswers(boxes, run.value(QStringLiteral("answers")));

        const QString caller = run.value(QStringLiteral("caller"));
        if (caller == QStringLiteral("dialog")) {
            const int iTag = run.value(QStringLiteral("iTag")).toInt();
            fHuiZong dialog(iTag, FrameCaption(iTag));
            dialog.show();
            Choose(dialog.cbo, run.value(QStringLiteral("room")));
            Choose(dialog.cboOptions, run.value(QStringLiteral("partner")));
            dialog.dtpTimeStart->setDateTime(Minute(run.value(QStringLiteral("start"))));
            dialog.dtpEnd->setDateTime(Minute(run.value(QStringLiteral("end"))));
            // mouseClick returns after the button's handler has run, so the preview titles can be
            // checked on the next line.
            QTest::mouseClick(dialog.cmdTongJi, Qt::LeftButton);
            // The dialog closes before the preview opens, and stays open when nothing is shown.
            QCOMPARE(dialog.isVisible(), script.previewTitles().isEmpty());
        } else {
            // Any caller other than dialog and supplier runs as a customer case.
            const masterdata::PartnerKind& kind =
                caller == QStringLiteral("supplier") ? masterdata::SupplierKind() : masterdata::CustomerKind();
            const QString partner = run.value(QStringLiteral("name"));
            QVERIFY(bool(masterdata::PrintCategorySummaryHook()));
            masterdata::PrintCategorySummaryHook()(masterdata::PartnerDocumentsQuery(kind, partner),
                                                   QString::fromUtf8(kind.lineTable), partner,
                                                   QString::fromUtf8(kind.summaryLabel), true);
        }
        QVERIFY2(boxes.unexpected().isEmpty(), qPrintable(boxes.unexpected().join(QLatin1Char('\n'))));
        // Answers left over fail the case: with "Yes No" queued and one question asked, one would
        // still be pending.
        QCOMPARE(boxes.pending(), 0);
        QVERIFY(script.previewTitles().size() <= 1);
        // Lines come grouped as questions, alerts, then title, fields and rows, whatever order
        // they appeared in; expected.txt must follow that grouping. Without a preview the report
        // is not read at all.
        const QStringList shown = test::ShownLines(boxes, !script.previewTitles().isEmpty());
        const QStringList expected = test::ExpectedLines(folder);
        // QCOMPARE names just the first difference between two lists, so the whole result is
        // logged in the form of expected.txt.
        if (shown != expected)
            qWarning().noquote() << "shown:\n" + shown.join(QLatin1Char('\n'));
        QCOMPARE(shown, expected);
    }

    // The money rule: each line counts as the window shows it, so 4 × 0.50124 is 2.01 where
    // adding the doubles would give 2.00.
    void exactLineMoney()
    {
        test::SharedDataFile f;
        test::LoadFixtureSql(f.db(), {test::ReportFixturesDir() + QStringLiteral("/summary-common/base.sql"),
                                      test::ReportFixturesDir() + QStringLiteral("/summary-stockin-rounding/data.sql")});
        // 4 × 0.50124 is 2.00496, which rounds straight to 2.00.
        const double doubleSum = f.db().scalar(QStringLiteral("SELECT SUM(\"进价合计\") FROM \"入库药品\"")).toDouble();
        QCOMPARE(rt::Format(doubleSum, QStringLiteral("0.00")), QStringLiteral("2.00"));
        const ClassSummary s = SummariseDocumentLines(
            f.db(), {QStringLiteral("SELECT \"单号\" FROM \"入库资料\""), {}}, QStringLiteral("入库药品"), {});
        QCOMPARE(s.outcome, ClassSummary::Outcome::Ready);
        // Rounded to four decimals first, 2.00496 becomes 2.0050, held as 20050 ten-thousandths;
        // rounding that to two decimals then gives 2.01.
        QCOMPARE(s.purchase, rt::Currency::fromTenThousandths(20050));
        QCOMPARE(AmountText(s.purchase), QStringLiteral("2.01"));
    }

    // Amounts are in ten-thousandths, so 10000 is 1.00 and 30000 is 3.00, giving 33.33%. A zero
    // purchase cannot be divided by and yields a plain "0%", unlike the "0.00%" of a zero margin.
    // In the last row 1 / 80000 is 0.00125%, which rounds to zero.
    void marginRate_data()
    {
        QTest::addColumn<qint64>("margin");
        QTest::addColumn<qint64>("purchase");
        QTest::addColumn<QString>("rate");
        QTest::newRow("no purchase") << qint64(50000) << qint64(0) << "0%";
        QTest::newRow("zero margin") << qint64(0) << qint64(30000) << "0.00%";
        QTest::newRow("two decimals") << qint64(10000) << qint64(30000) << "33.33%";
        QTest::newRow("negative") << qint64(-10000) << qint64(50000) << "-20.00%";
        QTest::newRow("tiny") << qint64(1) << qint64(80000) << "0.00%";
    }
    void marginRate()
    {
        QFETCH(qint64, margin);
        QFETCH(qint64, purchase);
        QFETCH(QString, rate);
        QCOMPARE(MarginRate(rt::Currency::fromTenThousandths(margin), rt::Currency::fromTenThousandths(purchase)), rate);
    }

    // Without drug classes nothing is added up: the alert, no preview.
    void noClasses()
    {
        // base.sql is deliberately not loaded; the one document added below shows that the missing
        // classes, not missing documents, cause the stop.
        test::SharedDataFile f;
        f.db().execute(QStringLiteral(
            "INSERT INTO \"入库资料\" (\"单号\",\"日期\",\"供货商\",\"库房\") VALUES ('RK1','2024-03-01 10:00:00','甲','01')"));
        QTemporaryDir out;
        print::PrintScript script(out.path());
        PrintCategorySummary({QStringLiteral("SELECT * FROM \"入库资料\""), {}}, QStringLiteral("入库药品"),
                             QStringLiteral("甲"), QStringLiteral("供货单位"), true);
        QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("没有药品剂型资料！")});
        QVERIFY(script.previewTitles().isEmpty());
    }

    // A partner name with a quote is a bound value: its documents are found.
    void quotedPartner()
    {
        test::SharedDataFile f;
        test::LoadFixtureSql(f.db(), {test::ReportFixturesDir() + QStringLiteral("/summary-common/base.sql"),
                                      test::ReportFixturesDir() + QStringLiteral("/summary-stockin-supplier/data.sql")});
        // The query carries its SQL and its values together. Pasted into the SQL text, the quote
        // in the name would end the string literal early.
        const ClassSummary s = SummariseDocumentLines(
            f.db(), masterdata::PartnerDocumentsQuery(masterdata::SupplierKind(), QStringLiteral("O'Neil药业")),
            QStringLiteral("入库药品"), {});
        QCOMPARE(s.outcome, ClassSummary::Outcome::Ready);
        QCOMPARE(AmountText(s.purchase), QStringLiteral("100.00"));
    }
};

// The .moc include below is required because the Q_OBJECT class is declared in this .cpp and not
// in a header.
QTEST_MAIN(tst_CategorySummary)
#include "tst_categorysummary.moc"
