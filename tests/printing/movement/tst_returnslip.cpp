// The return slip printed to PDF and read back: a golden case per return type, overlay, the
// capitals of zero and negative page sums, the 70 mm fit, the expiry cell and a look-up the
// database refuses.
#include "data/shareddata.h"
#include "platform/dao/database.h"
#include "platform/print/printscript.h"
#include "platform/print/sharedprinter.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/flexgrid.h"
#include "printing/movement/returnslip.h"
#include "printing/tblprint.h"
#include "shell/core/optionglobals.h"
#include "support/testhelpers.h"

#include "slipfixture.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace qz;
using namespace qz::printing;

// Prints return slips by running the print job directly, without a window, and checks the text and
// the word positions of the resulting PDFs. A test fills m_grid, points a TblPrint at it and calls
// doPrint while a PrintScript collects the files; printOne does this for a single line. init opens
// a new data file and the shared recordsets before every test and data row, whereas the grid lives
// on, so its old cells stay until something clears them. The golden cases come from fixture
// folders, and the others build their rows in code.
class tst_ReturnSlip : public QObject {
    Q_OBJECT

    std::unique_ptr<test::SharedDataFile> m_file;
    ui::FlexGrid m_grid;

    void openShared()
    {
        // MainDatabase has to be open by now, which is why init creates the data file before it
        // calls this.
        auto& s = data::Shared();
        s.DrugCatalogRs = s.MainDatabase->openRecordset(QStringLiteral("药品名录"), dao::RecordsetType::Table);
        s.SupplierRs = s.MainDatabase->openRecordset(QStringLiteral("供货单位"), dao::RecordsetType::Table);
        s.CustomerRs = s.MainDatabase->openRecordset(QStringLiteral("分销客户"), dao::RecordsetType::Table);
    }

    // The last three values are QVariant so that a test can store Null by passing an empty one.
    void addDrug(const QString& code, const QString& name, const QVariant& form, const QVariant& maker,
                 const QVariant& approval)
    {
        m_file->db().execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\", \"剂型\", \"生产企业\", \"批准文号\") "
                                            "VALUES (?, ?, ?, ?, ?)"),
                             {code, name, form, maker, approval});
    }

    void addBatch(const QString& room, const QString& code, const QString& batch, const QVariant& expiry)
    {
        // The key is the three texts joined, so room 01, code 5 and batch B1 give 015B1. 剂型 is not
        // filled and stays Null, which the expiry test relies on.
        m_file->db().execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\", \"库房\", \"编号\", \"批号\", \"效期\") "
                                            "VALUES (?, ?, ?, ?, ?)"),
                             {room + code + batch, room, code, batch, expiry});
    }

    // A one-line return of code/batch in room 01; returns the text of the page.
    // clear: false keeps the cells a test set before.
    QString printOne(const QString& code, const QString& batch, const QString& amount, bool* printed = nullptr,
                     bool clear = true)
    {
        // Twelve columns are needed because the batch goes into column 11. A caller that passes
        // false must have sized the grid itself.
        if (clear) {
            m_grid.clear();
            m_grid.setCols(12);
            m_grid.setRows(5);
        }
        m_grid.setTextMatrix(1, 1, code);
        m_grid.setTextMatrix(1, 2, QStringLiteral("阿莫西林胶囊"));
        m_grid.setTextMatrix(1, 8, amount);
        m_grid.setTextMatrix(1, 11, batch);
        TblPrint job;
        // The same number names the settings group Print140 that the overlay test writes to.
        job.iPrintMode = 140;
        // The job only borrows the grid, which outlives it as a member of the class.
        job.oGrd = &m_grid;
        job.header.insert(QStringLiteral("cboLeiXing"), QStringLiteral("入库退货"));
        job.header.insert(QStringLiteral("cboKF"), QStringLiteral("01"));
        job.header.insert(QStringLiteral("lblRuKuSum"), amount);
        QTemporaryDir out;
        // Created before doPrint so that it catches the pages, and after the directory so that it
        // is gone before the directory is removed.
        print::PrintScript script(out.path());
        const bool ok = job.doPrint();
        // Handed out separately because the returned text is empty both for a refused job and for
        // one that made no file.
        if (printed)
            *printed = ok;
        return script.files().isEmpty() ? QString() : print::PrintScript::pdfText(script.files().first());
    }

private slots:
    void initTestCase()
    {
        test::useScriptedBoxes();
        // Registered once for the whole run, before the first job asks for the slip.
        RegisterReturnSlip();
    }

    void init()
    {
        m_file = std::make_unique<test::SharedDataFile>();
        // The overlay test saves its setting under this name, so it stays apart from settings kept
        // under other names.
        data::session().SettingsAppName = QStringLiteral("qzgsp-test");
        data::session().CurrentOperator = QStringLiteral("张三");
        // Set again for every test, because the golden and expiry tests change it.
        shell::Options().ExpiryFormat = QStringLiteral("yyyy-MM-dd");
        openShared();
        test::clearAlerts();
    }

    void cleanup()
    {
        m_file.reset();
    }

    void golden_data()
    {
        QTest::addColumn<QString>("folder");
        // Each folder named return-* becomes a case under its own name, so a new case needs a
        // folder and no code.
        const QDir dir(test::slipFixtureDir());
        for (const QString& name : dir.entryList({QStringLiteral("return-*")}, QDir::Dirs))
            QTest::newRow(qPrintable(name)) << dir.filePath(name);
    }

    void golden()
    {
        QFETCH(QString, folder);
        const QJsonObject in = test::readJson(folder + QStringLiteral("/input.json"));
        const QJsonObject expected = test::readJson(folder + QStringLiteral("/expected.json"));
        // An empty object would leave no pages or tokens to compare, so it stops the case here.
        QVERIFY(!in.isEmpty() && !expected.isEmpty());
        // Settings, expiry format and table rows all have to be in place before the job prints.
        test::applySettings(in.value(QStringLiteral("settings")).toArray());
        shell::Options().ExpiryFormat = in.value(QStringLiteral("expiryFormat")).toString();
        test::insertRows(m_file->db(), in.value(QStringLiteral("tables")).toObject(),
                         {QStringLiteral("药品名录"), QStringLiteral("FCKC"), QStringLiteral("供货单位"), QStringLiteral("分销客户")});
        TblPrint job = test::jobOf(in, m_grid);

        QTemporaryDir out;
        print::PrintScript script(out.path());
        QVERIFY(job.doPrint());
        const QJsonArray pages = expected.value(QStringLiteral("pages")).toArray();
        // The script keeps one file for each page. This check also makes the index p valid for the
        // files in the loop below.
        QCOMPARE(script.files().size(), pages.size());
        const QRectF area = print::ChosenLayout().paintRect(QPageLayout::Millimeter);
        for (int p = 0; p < pages.size(); ++p) {
            const QJsonObject page = pages.at(p).toObject();
            const QString text = print::PrintScript::pdfText(script.files().at(p));
            // The tokens must follow one another in the page's text, so a value that is printed in
            // the wrong place in the order counts as missing.
            const QString missing = test::missingInOrder(text, page.value(QStringLiteral("tokens")).toArray());
            QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("page %1 lacks %2 in order:\n%3").arg(p + 1).arg(missing, text)));
            for (const QJsonValue& a : page.value(QStringLiteral("absent")).toArray())
                QVERIFY2(!text.contains(a.toString()), qPrintable(a.toString()));
            QPointF origin;
            // Boxes may be off by 0.3 and the call also reports the origin they were measured
            // from. That origin is accepted at the corner of the paint area or at the corner of
            // the page, within 0.4 for both axes added together.
            const QString off = test::checkBoxes(test::pdfWords(script.files().at(p)),
                                                 page.value(QStringLiteral("boxes")).toArray(), 0.3, &origin);
            QVERIFY2(off.isEmpty(), qPrintable(off));
            // The boxes' origin is the paper's drawing corner: sngLeft/sngTop were applied, not lost.
            if (!page.value(QStringLiteral("boxes")).toArray().isEmpty())
                QVERIFY2((origin - area.topLeft()).manhattanLength() < 0.4 || origin.manhattanLength() < 0.4,
                         qPrintable(QStringLiteral("origin %1, %2").arg(origin.x()).arg(origin.y())));
        }
    }

    // Overlay on the pre-printed form: the data, the cell rules and prompts of drawn rows only.
    void overlay()
    {
        // Saved before printOne runs, since the job is what has to pick it up.
        settings::SaveSetting(data::session().SettingsAppName, QStringLiteral("Print140"), QStringLiteral("bTaoDa"),
                              QStringLiteral("True"));
        // No batch is added, so 胶囊剂 on the slip comes from the catalogue, and the Null maker and
        // approval number print nothing after it.
        addDrug(QStringLiteral("2030011"), QStringLiteral("阿莫西林胶囊"), QStringLiteral("胶囊剂"), QVariant(), QVariant());
        const QString text = printOne(QStringLiteral("2030011"), QStringLiteral("B1"), QStringLiteral("8"));
        for (const char* kept : {"退货原因：", "(负)捌元整", "-8.00", "阿莫西林胶囊、胶囊剂、"})
            QVERIFY2(text.contains(QString::fromUtf8(kept)), qPrintable(QString::fromUtf8(kept) + "\n" + text));
        // These are the fixed texts and labels of the full slip, which the pre-printed paper
        // already carries.
        for (const char* gone : {"退货单", "供货商：", "开单日期：", "抽检批号：", "质量状况", "本页退货金额", "制单："})
            QVERIFY2(!text.contains(QString::fromUtf8(gone)), qPrintable(QString::fromUtf8(gone) + "\n" + text));
    }

    void capitals_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("figures");
        // The slip puts its own minus before whatever the sum is, so nothing becomes -0.00 and -5
        // becomes --5.00; the capitals get (负) in the same way.
        QTest::newRow("zero") << QString() << QStringLiteral("(负)零元整") << QStringLiteral("-0.00");
        QTest::newRow("negative") << QStringLiteral("-5") << QStringLiteral("(负)负伍元整") << QStringLiteral("--5.00");
        // Only the leading number of a cell counts, so 12abc is 12.
        QTest::newRow("text after number") << QStringLiteral("12abc") << QStringLiteral("(负)壹拾贰元整")
                                           << QStringLiteral("-12.00");
    }
    void capitals()
    {
        QFETCH(QString, amount);
        QFETCH(QString, words);
        QFETCH(QString, figures);
        const QString text = printOne(QStringLiteral("9"), QStringLiteral("B1"), amount);
        QVERIFY2(text.contains(words) && text.contains(figures), qPrintable(text));
    }

    // A line with no amount prints "-" in 金 额; only the page sum reads -0.00.
    void lineWithoutAmount()
    {
        const QString text = printOne(QStringLiteral("9"), QStringLiteral("B1"), QString());
        QCOMPARE(text.count(QStringLiteral("-0.00")), 1);
        // The amount now shows twice, once in the line and once in the page sum. printOne clears
        // the grid between the two prints.
        const QString withAmount = printOne(QStringLiteral("9"), QStringLiteral("B1"), QStringLiteral("3.5"));
        QCOMPARE(withAmount.count(QStringLiteral("-3.50")), 2);
    }

    // The unit price prints with the decimals it has, at least three, so the printed price ×
    // quantity is the printed amount.
    void unitPriceWithItsDecimals_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("printed");
        QTest::newRow("eight decimals") << QStringLiteral("0.51333333") << QStringLiteral("0.51333333");
        QTest::newRow("a whole price") << QStringLiteral("12") << QStringLiteral("12.000");
    }
    void unitPriceWithItsDecimals()
    {
        QFETCH(QString, price);
        QFETCH(QString, printed);
        // Cleared and sized here because printOne is told to keep the cells; it adds code, name,
        // amount and batch to the same row.
        m_grid.clear();
        m_grid.setCols(12);
        m_grid.setRows(3);
        m_grid.setTextMatrix(1, 5, QStringLiteral("7"));
        m_grid.setTextMatrix(1, 6, price);
        m_grid.setTextMatrix(1, 4, QStringLiteral("片"));
        // 7 × 0.51333333 is 3.59333331, which gives 3.59; 7 × 12 gives 84.00.
        const QString amount = rt::Format(rt::CentsOf(7 * price.toDouble()).toDouble(), QStringLiteral("0.00"));
        const QString text = printOne(QStringLiteral("9"), QStringLiteral("B1"), amount, nullptr, false);
        // A template filled in for each data row: quantity and amount carry the slip's minus, the
        // unit price between them does not.
        static const QRegularExpression line(QStringLiteral("-7\\s+%1\\s+-%2\\s"));
        QVERIFY2(text.contains(QRegularExpression(line.pattern().arg(QRegularExpression::escape(printed), amount))), qPrintable(text));
    }

    // A name line wider than 70 mm loses characters from its end until it fits.
    void seventyMillimetreFit()
    {
        // Eight characters three times over, 24 in all, so the name is longer than the 18 the slip
        // keeps.
        const QString name = QStringLiteral("复方氨酚烷胺胶囊复方氨酚烷胺胶囊复方氨酚烷胺胶囊");
        addDrug(QStringLiteral("7"), name, QStringLiteral("胶囊剂胶囊剂胶囊剂胶囊剂"), QStringLiteral("广州白云山制药总厂股份有限公司"),
                QStringLiteral("国药准字H20051234"));
        m_grid.clear();
        m_grid.setCols(12);
        m_grid.setRows(3);
        m_grid.setTextMatrix(1, 1, QStringLiteral("7"));
        m_grid.setTextMatrix(1, 2, name);
        m_grid.setTextMatrix(1, 3, QStringLiteral("0.25g*24粒*10板"));
        TblPrint job;
        job.iPrintMode = 140;
        job.oGrd = &m_grid;
        QTemporaryDir out;
        print::PrintScript script(out.path());
        QVERIFY(job.doPrint());
        // 18 characters of the name and "、" fill 67 mm; the 剂型 after them passes 70 mm.
        int lines = 0;
        for (const test::PdfWord& w : test::pdfWords(script.files().first())) {
            const bool nameLine = w.text.startsWith(name.left(18) + QStringLiteral("、"));
            // The maker is cut as well: 12 of its 15 characters stand before the approval number.
            const bool makerLine = w.text.startsWith(QStringLiteral("广州白云山制药总厂股份有、国药准字"));
            if (!nameLine && !makerLine)
                continue;
            ++lines;
            // The 0.3 above 70 mm leaves room for the measuring of the words in the PDF.
            QVERIFY2(w.xMax - w.xMin <= 70.3, qPrintable(QString::number(w.xMax - w.xMin)));
            QVERIFY2(w.xMax - w.xMin > 65, qPrintable(w.text)); // cut one character at a time, not more
            // A 19th character would mean the name was not cut before the line was fitted.
            QVERIFY(!w.text.contains(name.left(19)));
            // The end of the approval number must be gone, which shows that the maker line was
            // shortened from its end too.
            QVERIFY(!w.text.endsWith(QStringLiteral("H20051234")));
        }
        // The loop skips every word that is not one of the two lines, so without this count it
        // would pass on a page that had neither.
        QCOMPARE(lines, 2);
    }

    void expiry_data()
    {
        QTest::addColumn<QString>("room");
        QTest::addColumn<QVariant>("expiry");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("hidden");
        // An empty shown or hidden text means that side is not checked. Here the month must appear
        // and the full date must not.
        QTest::newRow("document's room") << "01" << QVariant(QDate(2028, 5, 31)) << "yyyy-MM" << "2028-05" << "2028-05-31";
        QTest::newRow("long form") << "01" << QVariant(QDate(2028, 5, 31)) << "yyyy-MM-dd" << "2028-05-31" << "";
        // printOne prints for room 01, so the expiry of a batch held only in room 02 must stay off
        // the slip.
        QTest::newRow("other room only") << "02" << QVariant(QDate(2028, 5, 31)) << "yyyy-MM-dd" << "" << "2028";
        // The date 2050-01-01 counts as no expiry and prints nothing, just as Null does in the
        // next row.
        QTest::newRow("no expiry") << "01" << QVariant(QDate(2050, 1, 1)) << "yyyy-MM-dd" << "" << "2050";
        QTest::newRow("Null") << "01" << QVariant() << "yyyy-MM-dd" << "" << "2050";
    }
    void expiry()
    {
        QFETCH(QString, room);
        QFETCH(QVariant, expiry);
        QFETCH(QString, format);
        QFETCH(QString, shown);
        QFETCH(QString, hidden);
        shell::Options().ExpiryFormat = format;
        addDrug(QStringLiteral("5"), QStringLiteral("阿莫西林胶囊"), QStringLiteral("片剂"), QVariant(), QVariant());
        addBatch(room, QStringLiteral("5"), QStringLiteral("B'1%"), expiry);
        // The batch holds an apostrophe, which ends a text in SQL, and a percent sign, a wildcard
        // in LIKE, so the look-up has to take it as a plain value.
        const QString text = printOne(QStringLiteral("5"), QStringLiteral("B'1%"), QStringLiteral("1"));
        QVERIFY2(text.contains(QStringLiteral("B'1%")), qPrintable(text));
        // This is expected of the room 02 row as well, so 剂型 follows the batch's stock row
        // whatever its room, while the expiry needs the document's room.
        QVERIFY2(text.contains(QStringLiteral("阿莫西林胶囊、、")), qPrintable(text)); // stock row with Null 剂型 wins
        if (!shown.isEmpty())
            QVERIFY2(text.contains(shown), qPrintable(text));
        if (!hidden.isEmpty())
            QVERIFY2(!text.contains(hidden), qPrintable(text));
    }

    // A stock look-up the database refuses ends the job with the driver's alert: the slip is
    // never printed as if its lines had no batch.
    void refusedLookUpEndsJob()
    {
        addDrug(QStringLiteral("5"), QStringLiteral("阿莫西林胶囊"), QStringLiteral("片剂"), QVariant(), QVariant());
        // Renaming the table makes the stock query itself fail, which differs from a query that
        // finds no row. The next test gets a new file from init.
        m_file->db().execute(QStringLiteral("ALTER TABLE \"FCKC\" RENAME TO \"FCKC_gone\""));
        // Starts as true, so the test passes only if printOne really reports a failed job.
        bool printed = true;
        printOne(QStringLiteral("5"), QStringLiteral("B1"), QStringLiteral("1"), &printed);
        QVERIFY(!printed);
        // One alert and no more: the refusal is reported once for the job.
        QCOMPARE(test::alertTexts().size(), 1);
        QVERIFY(!test::alertTexts().first().isEmpty());
    }
};

// Runs init and cleanup around each data row too, so every golden folder is printed against its
// own data file.
QTEST_MAIN(tst_ReturnSlip)
#include "tst_returnslip.moc"
