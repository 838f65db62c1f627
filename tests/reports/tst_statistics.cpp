// The statistics windows driven for real: golden cases (headers in, rows, count and total out,
// handed to the print job with the window's mode), the enable states as a table, a rejected
// statement, and each window printing its own result.
#include "data/documentstore.h"
#include "data/shareddata.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/sqltext.h"
#include "platform/print/printscript.h"
#include "platform/ui/messageboxscript.h"
#include "platform/runtime/dates.h"
#include "printing/tblprint.h"
#include "reports/fSaleSetup.h"
#include "reports/statisticswindow.h"
#include "support/shots.h"
#include "support/testhelpers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

using namespace qz;
using reports::StatisticsKindId;
using reports::StatisticsWindow;

namespace {

const QString Fixtures = QStringLiteral(QZ_REPORT_FIXTURES);

// A file that cannot be opened gives an empty object, as does one that is not valid JSON; golden()
// checks for that before it uses the case.
QJsonObject readCase(const QString& name)
{
    QFile f(Fixtures + QLatin1Char('/') + name + QStringLiteral("/case.json"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// An unknown name falls back to RuKu. golden() notices this, because it compares the objectName of
// the opened window with the name in the case.
StatisticsKindId kindOfWindow(const QString& window)
{
    for (const auto& k : reports::StatisticsKinds())
        if (k.window == window)
            return k.id;
    return StatisticsKindId::RuKu;
}

// Builds one INSERT per row from the keys that row has, so rows may name different columns and a
// column left out gets the table's default. cols, marks and values grow together, which keeps each
// value under its own column.
void insertHeaders(dao::Database& db, const QString& table, const QJsonArray& rows)
{
    for (const auto& r : rows) {
        const QJsonObject row = r.toObject();
        QStringList cols, marks;
        QVariantList values;
        for (auto it = row.begin(); it != row.end(); ++it) {
            cols << dao::quoteIdentifier(it.key());
            marks << QStringLiteral("?");
            // A JSON null is bound as an invalid QVariant, which stores NULL, so a case can state
            // a missing value outright instead of leaving the column out.
            values << (it.value().isNull() ? QVariant() : it.value().toVariant());
        }
        db.execute(QStringLiteral("INSERT INTO ") + dao::quoteIdentifier(table) + QStringLiteral(" (")
                       + cols.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") + marks.join(QLatin1Char(','))
                       + QStringLiteral(")"),
                   values);
    }
}

// Brings a cell to the form the case files use. NULL stays null and so differs from an empty text,
// and a date is written to the second, since the default text of a QDateTime would not match.
QJsonValue cellText(const QVariant& v)
{
    if (v.isNull())
        return QJsonValue::Null;
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return v.toString();
}

QJsonArray rowsJson(const QList<QVariantList>& rows)
{
    QJsonArray out;
    for (const auto& row : rows) {
        QJsonArray r;
        for (const auto& v : row)
            r.append(cellText(v));
        out.append(r);
    }
    return out;
}

QDateTime minute(const QString& text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm"));
}

// What the print job received, per run: the stand-in layout of the statistics modes.
struct JobRecord {
    int mode = 0;
    QStringList columns;
    QVariantList rows;
    rt::Currency total;
};
// Held in a function because the layouts, registered once for the whole run, write to it from
// lambdas without captures. init() empties it before each test.
QList<JobRecord>& jobs()
{
    static QList<JobRecord> j;
    return j;
}

// Works for listed and typed text alike: an unlisted text gives index -1, which clears the choice,
// and setEditText() then puts it in the edit line all the same.
void setText(QComboBox* box, const QString& text)
{
    box->setCurrentIndex(box->findText(text));
    box->setEditText(text);
}

} // namespace

// init() gives each test, and each data row of one, a new data file, print folder and clock, so
// tests may change tables and void documents without affecting one another. What initTestCase()
// registers lasts for the whole run.
class tst_statistics : public QObject {
    Q_OBJECT

    std::unique_ptr<test::SharedDataFile> m_file;
    // Has to outlive m_print, which is given its path; cleanup() therefore releases m_print first.
    std::unique_ptr<QTemporaryDir> m_printDir;
    std::unique_ptr<print::PrintScript> m_print;

    // Made directly and owned by the test, unlike the shared windows behind
    // StatisticsWindow::instance(), so several can be open and each is gone before cleanup() drops
    // the data file.
    std::unique_ptr<StatisticsWindow> window(StatisticsKindId kind)
    {
        auto w = std::make_unique<StatisticsWindow>(kind);
        w->show();
        return w;
    }

    // Two stock-in headers in March and one sale, for the cases that need any rows at all.
    void insertSome()
    {
        // Takes every header of the two cases. Tests that use them count on 7 stock-ins and on a
        // sales total of 130.5, so a change to either case reaches those tests too.
        const auto c = readCase(QStringLiteral("stats-stockin-end-minute"));
        insertHeaders(m_file->db(), QStringLiteral("入库资料"), c[QStringLiteral("headers")].toArray());
        const auto s = readCase(QStringLiteral("stats-sale-null-total"));
        insertHeaders(m_file->db(), QStringLiteral("药品销售"), s[QStringLiteral("headers")].toArray());
    }

    // Another seat, a real second process on the same file: voids the stock-in of number, or
    // saves a new one (30.00) and gives its number.
    void otherSeatVoids(const QString& number)
    {
        // A failed check in here ends this helper only and not the test that called it; the test
        // is still marked as failed.
        QProcess seat;
        // The helper program lies beside the test executable and gets the path of the data file,
        // so both processes work on one database.
        seat.start(QCoreApplication::applicationDirPath() + QStringLiteral("/store_seat"),
                   {m_file->path(), QStringLiteral("void"), QString::number(int(data::DocumentKind::StockIn)), number});
        QVERIFY(seat.waitForFinished(60000));
        QVERIFY2(seat.exitStatus() == QProcess::NormalExit && seat.exitCode() == 0, seat.readAllStandardError().constData());
    }
    QString otherSeatSaves()
    {
        // Gives an empty string when the other process fails at any step, which the callers check.
        // A value is returned, so the QVERIFY macros, which by default end in a plain return,
        // cannot be used here.
        QProcess seat;
        seat.start(QCoreApplication::applicationDirPath() + QStringLiteral("/store_seat"),
                   {m_file->path(), QStringLiteral("1"), QStringLiteral("0")});
        // The helper reports that it is up with a line of its own and then waits; the newline sent
        // next sets off the save. What it prints after that is the number of the new document.
        if (!seat.waitForReadyRead(60000) || seat.readLine().trimmed() != "ready")
            return {};
        seat.write("\n");
        if (!seat.waitForFinished(60000) || seat.exitStatus() != QProcess::NormalExit || seat.exitCode() != 0)
            return {};
        return QString::fromUtf8(seat.readAllStandardOutput().trimmed());
    }

private slots:
    void initTestCase()
    {
        test::useScriptedBoxes();
        // Registers a recorder as the drawing for the three statistics modes: nothing is laid out,
        // and a test reads from jobs() which mode, columns, rows and total the window handed over.
        for (int mode : {200, 300, 400})
            printing::TblPrint::RegisterLayout(mode, [](const printing::TblPrint& job, print::PrintJob&) {
                jobs().append({job.iPrintMode, job.header.value(QStringLiteral("StatisticsColumns")).toStringList(),
                               job.header.value(QStringLiteral("StatisticsRecordset")).toList(),
                               job.header.value(QStringLiteral("StatisticsTotal")).value<rt::Currency>()});
            });
    }

    void init()
    {
        m_file = std::make_unique<test::SharedDataFile>();
        auto& s = data::Shared();
        dao::Database& db = m_file->db();
        db.execute(QStringLiteral("INSERT INTO \"库房资料\" (\"编号\", \"名称\") VALUES ('01', '药库'), ('02', '门市')"));
        db.execute(QStringLiteral("INSERT INTO \"供货单位\" (\"编号\", \"名称\") VALUES ('G01', '华东药业'), ('105', '华北制药')"));
        // Opened after the rows above are in, since the windows fill their boxes from these
        // recordsets.
        s.StoreRoomRs = db.openRecordset(QStringLiteral("库房资料"), dao::RecordsetType::Snapshot);
        s.SupplierRs = db.openRecordset(QStringLiteral("供货单位"), dao::RecordsetType::Table);
        s.CustomerRs = db.openRecordset(QStringLiteral("分销客户"), dao::RecordsetType::Table);
        s.OperatorListRs = db.openRecordset(QStringLiteral("SELECT * FROM \"Users\" WHERE \"是操作员\" <> 0"),
                                            dao::RecordsetType::Snapshot);
        // The window opens with an end one day after this moment, 2026-07-02 10:15, which
        // enableStates() checks.
        rt::SetNowForTesting(QDateTime(QDate(2026, 7, 1), QTime(10, 15, 30)));
        m_printDir = std::make_unique<QTemporaryDir>();
        m_print = std::make_unique<print::PrintScript>(m_printDir->path());
        jobs().clear();
        test::clearAlerts();
    }

    void cleanup()
    {
        m_print.reset();
        m_printDir.reset();
        rt::ResetNow();
        m_file.reset();
    }

    void golden_data()
    {
        QTest::addColumn<QString>("name");
        // Every folder whose name starts with stats- becomes a data row, so a new case needs no
        // change here.
        for (const QString& name : QDir(Fixtures).entryList({QStringLiteral("stats-*")}, QDir::Dirs))
            QTest::newRow(qPrintable(name)) << name;
    }

    // Headers in; the window's count, rows and total out; printing hands exactly those, with
    // the window's mode, to the job.
    void golden()
    {
        QFETCH(QString, name);
        const QJsonObject c = readCase(name);
        QVERIFY2(!c.isEmpty(), qPrintable(name));
        const StatisticsKindId id = kindOfWindow(c[QStringLiteral("window")].toString());
        const auto& kind = reports::StatisticsKindOf(id);
        insertHeaders(m_file->db(), kind.table, c[QStringLiteral("headers")].toArray());

        auto w = window(id);
        QCOMPARE(w->objectName(), c[QStringLiteral("window")].toString());
        const QJsonObject q = c[QStringLiteral("query")].toObject();
        w->dtpTimeStart->setDateTime(minute(q[QStringLiteral("start")].toString()));
        w->dtpEnd->setDateTime(minute(q[QStringLiteral("end")].toString()));
        setText(w->cboOptions, q[QStringLiteral("options")].toString());
        setText(w->cboZhiDan, q[QStringLiteral("zhiDan")].toString());
        setText(w->cbo, q[QStringLiteral("room")].toString());
        w->cboOrderBy->setCurrentIndex(w->cboOrderBy->findText(q[QStringLiteral("orderBy")].toString()));
        QTest::mouseClick(w->cmdFind, Qt::LeftButton);

        const QJsonObject e = c[QStringLiteral("expected")].toObject();
        // Checked first and with the alert texts as message, so a failed query shows its reason
        // and not just a wrong count.
        QVERIFY2(test::alertTexts().isEmpty(), qPrintable(test::alertTexts().join(QLatin1Char('\n'))));
        QCOMPARE(w->lblResult->text(), e[QStringLiteral("lblResult")].toString());
        QCOMPARE(w->result().columns, e[QStringLiteral("columns")].toVariant().toStringList());
        QCOMPARE(rowsJson(w->result().rows), e[QStringLiteral("rows")].toArray());
        QCOMPARE(w->StatisticsTotal().toString(), e[QStringLiteral("total")].toString());
        // Printing is on only after a query that found something, so each golden case needs at
        // least one matching document.
        QVERIFY(w->cmdPrint->isEnabled());

        QTest::mouseClick(w->cmdPrint, Qt::LeftButton);
        QCOMPARE(jobs().size(), 1);
        const JobRecord& job = jobs().first();
        QCOMPARE(job.mode, e[QStringLiteral("printMode")].toInt());
        QCOMPARE(job.columns, w->result().columns);
        QCOMPARE(job.rows.size(), w->result().rows.size());
        // The job carries each row wrapped in a QVariant, so the rows are unwrapped and compared
        // one by one.
        for (int i = 0; i < job.rows.size(); ++i)
            QCOMPARE(job.rows.at(i).toList(), w->result().rows.at(i));
        QCOMPARE(job.total, w->StatisticsTotal());
    }

    // After a query that found rows, every change of a condition asks for a new query; a query
    // without rows or a rejected one leaves printing off.
    void enableStates_data()
    {
        // find and print are the expected states of cmdFind and cmdPrint, with cmdPreview
        // following cmdPrint. In each row one is on and the other off.
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("find");
        QTest::addColumn<bool>("print");
        QTest::newRow("opened") << "opened" << true << false;
        QTest::newRow("query with rows") << "rows" << false << true;
        QTest::newRow("query without rows") << "none" << true << false;
        QTest::newRow("partner typed") << "options" << true << false;
        QTest::newRow("partner picked") << "optionsPick" << true << false;
        QTest::newRow("operator typed") << "zhiDan" << true << false;
        QTest::newRow("room picked") << "room" << true << false;
        QTest::newRow("order chosen") << "order" << true << false;
        QTest::newRow("start changed") << "start" << true << false;
        QTest::newRow("end changed") << "end" << true << false;
    }

    void enableStates()
    {
        QFETCH(QString, event);
        QFETCH(bool, find);
        QFETCH(bool, print);
        insertSome();
        auto w = window(StatisticsKindId::RuKu);
        QCOMPARE(w->dtpTimeStart->dateTime(), QDateTime(QDate(2002, 1, 1), QTime(8, 0)));
        // Compared as text to the minute, so seconds the picker may hold from the clock do not
        // matter.
        QCOMPARE(w->dtpEnd->dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")), QStringLiteral("2026-07-02 10:15"));
        // Each event but opened starts from a window with rows to print; otherwise the buttons
        // would already be in the state expected after a change, and the row would prove nothing.
        if (event != QLatin1String("opened")) {
            QTest::mouseClick(w->cmdFind, Qt::LeftButton);
            QCOMPARE(w->lblResult->text(), QStringLiteral("查询结果共：7 张单据！"));
            QVERIFY(!w->cmdFind->isEnabled());
        }
        if (event == QLatin1String("none")) {
            // A start after the end finds nothing. Setting it is also what turns cmdFind on again,
            // without which the click below would do nothing.
            w->dtpTimeStart->setDateTime(QDateTime(QDate(2030, 1, 1), QTime(0, 0)));
            QTest::mouseClick(w->cmdFind, Qt::LeftButton);
            QCOMPARE(w->lblResult->text(), QStringLiteral("查询结果共：0 张单据！"));
        } else if (event == QLatin1String("options")) {
            QTest::keyClicks(w->cboOptions->lineEdit(), QStringLiteral("x"));
        } else if (event == QLatin1String("optionsPick")) {
            w->cboOptions->setCurrentIndex(1);
            // setCurrentIndex() alone does not emit activated(), which Qt keeps for a choice made
            // by the user, so the signal is sent by hand.
            emit w->cboOptions->activated(1);
        } else if (event == QLatin1String("zhiDan")) {
            QTest::keyClicks(w->cboZhiDan->lineEdit(), QStringLiteral("y"));
        } else if (event == QLatin1String("room")) {
            w->cbo->setCurrentIndex(1);
        } else if (event == QLatin1String("order")) {
            w->cboOrderBy->setCurrentIndex(2);
        } else if (event == QLatin1String("start")) {
            w->dtpTimeStart->setDateTime(w->dtpTimeStart->dateTime().addSecs(60));
        } else if (event == QLatin1String("end")) {
            w->dtpEnd->setDateTime(w->dtpEnd->dateTime().addDays(-1));
        }
        QCOMPARE(w->cmdFind->isEnabled(), find);
        QCOMPARE(w->cmdPrint->isEnabled(), print);
        QCOMPARE(w->cmdPreview->isEnabled(), print);
    }

    // The total of the last query with rows stays when one finds none (printing is off then).
    void queryWithoutRowsKeepsTotal()
    {
        insertSome();
        auto w = window(StatisticsKindId::Sale);
        QTest::mouseClick(w->cmdFind, Qt::LeftButton);
        const rt::Currency before = w->StatisticsTotal();
        QCOMPARE(before.toString(), QStringLiteral("130.5"));
        setText(w->cboOptions, QStringLiteral("无此客户"));
        QTest::mouseClick(w->cmdFind, Qt::LeftButton);
        QCOMPARE(w->lblResult->text(), QStringLiteral("查询结果共：0 张单据！"));
        QCOMPARE(w->StatisticsTotal(), before);
        QVERIFY(!w->cmdPrint->isEnabled());
    }

    // A statement the engine rejects is reported; the buttons and the printable result stay.
    void rejectedStatement()
    {
        insertSome();
        auto w = window(StatisticsKindId::RuKu);
        QTest::mouseClick(w->cmdFind, Qt::LeftButton);
        const auto before = w->result();
        // Any changed condition will do; the click below needs cmdFind to be enabled. The same
        // change turns printing off, and the failed query must not turn it on again.
        w->dtpTimeStart->setDateTime(w->dtpTimeStart->dateTime().addSecs(60));
        // Renaming the table makes the window's statement fail in the engine. The old name comes
        // back right after the click, before a failed check can end the test.
        m_file->db().execute(QStringLiteral("ALTER TABLE \"入库资料\" RENAME TO \"入库资料旧\""));
        QTest::mouseClick(w->cmdFind, Qt::LeftButton);
        m_file->db().execute(QStringLiteral("ALTER TABLE \"入库资料旧\" RENAME TO \"入库资料\""));
        QCOMPARE(test::alertTexts().size(), 1);
        QVERIFY2(test::alertTexts().first().startsWith(QStringLiteral("错误号：3078")), qPrintable(test::alertTexts().first()));
        QVERIFY(w->cmdFind->isEnabled());
        QVERIFY(!w->cmdPrint->isEnabled());
        QCOMPARE(w->lblResult->text(), QStringLiteral("查询结果共：7 张单据！"));
        QCOMPARE(w->result().rows, before.rows);
        QCOMPARE(w->StatisticsTotal(), before.total);
    }

    // Each window prints the rows it found, whatever another window ran since.
    void eachWindowPrintsItsOwnResult()
    {
        insertSome();
        auto ruKu = window(StatisticsKindId::RuKu);
        auto sale = window(StatisticsKindId::Sale);
        // The stock-in query runs first and the sales query after it, so a result shared between
        // windows would hold the sales rows by the time the stock-in window prints.
        QTest::mouseClick(ruKu->cmdFind, Qt::LeftButton);
        QTest::mouseClick(sale->cmdFind, Qt::LeftButton);
        QTest::mouseClick(ruKu->cmdPreview, Qt::LeftButton);
        QTest::mouseClick(ruKu->cmdPrint, Qt::LeftButton);
        QCOMPARE(printing::TblPrint::Runs().last().mode, 300);
        QCOMPARE(jobs().size(), 1); // the preview window is not there yet: only the print drew
        QCOMPARE(jobs().first().mode, 300);
        QCOMPARE(jobs().first().rows.size(), 7);
        QCOMPARE(jobs().first().columns.at(2), QStringLiteral("供货商"));
        QCOMPARE(jobs().first().total, ruKu->StatisticsTotal());
        QVERIFY(ruKu->StatisticsTotal() != sale->StatisticsTotal());
    }

    // Another seat (a real second process) voids, saves or so changes the documents 查询 found
    // before 打印 or 预览: the clerk is asked before a sheet that differs from the count shown
    // (by its count, or by its total alone), 否 prints nothing, and the window shows the count as
    // it is now either way; with nothing left nothing prints and the window is as after a query
    // that found nothing.
    void changedSinceQuery_data()
    {
        QTest::addColumn<bool>("preview");
        QTest::newRow("打印") << false;
        QTest::newRow("预览") << true;
    }
    void changedSinceQuery()
    {
        QFETCH(bool, preview);
        // The preview window stands in as the print's layout does: it records what it was given.
        printing::TblPrint::RegisterPreview([](printing::TblPrint& job) {
            jobs().append({job.iPrintMode, job.header.value(QStringLiteral("StatisticsColumns")).toStringList(),
                           job.header.value(QStringLiteral("StatisticsRecordset")).toList(),
                           job.header.value(QStringLiteral("StatisticsTotal")).value<rt::Currency>()});
            return true;
        });
        // Takes the preview away again on every way out, including a failed check that returns
        // early; otherwise it would go on recording jobs in the tests that follow.
        const auto noPreview = qScopeGuard([] { printing::TblPrint::RegisterPreview({}); });
        dao::Database& db = m_file->db();
        db.execute(QStringLiteral("INSERT INTO \"供货单位\" (\"编号\", \"名称\") VALUES ('G02', '供货甲')"));
        db.execute(QStringLiteral("INSERT INTO \"药品名录\"(\"编号\",\"名称\",\"整量单位\",\"散量单位\",\"整散比\") VALUES"
                                  " ('2030011','阿莫西林胶囊','盒','粒',10), ('1010001','阿莫西林','盒','粒',10)"));
        // Three stock-ins of 12.00, 24.00 and 48.00.
        QStringList ours;
        // 12 × 1, 2 and 4 give totals that tell the sheets apart: 24 + 48 = 72 once the first is
        // voided, 48 + 30 = 78 once the second is replaced.
        for (int boxes : {1, 2, 4}) {
            data::Document d;
            d.kind = data::DocumentKind::StockIn;
            d.header = {{QStringLiteral("日期"), QDate(2026, 3, boxes)}, {QStringLiteral("库房"), QStringLiteral("01")},
                        {QStringLiteral("供货商"), QStringLiteral("供货甲")}, {QStringLiteral("行数"), 1},
                        {QStringLiteral("进价合计"), 12 * boxes}};
            data::DocumentLine l;
            l.dindex = 1;
            l.cells = {{QStringLiteral("Dindex"), 1},         {QStringLiteral("编号"), QStringLiteral("2030011")},
                       {QStringLiteral("名称"), QStringLiteral("阿莫西林胶囊")}, {QStringLiteral("单位"), QStringLiteral("盒")},
                       {QStringLiteral("数量"), boxes},       {QStringLiteral("进价"), 12},
                       {QStringLiteral("售价"), 15},          {QStringLiteral("批号"), QStringLiteral("K1")},
                       {QStringLiteral("效期"), QDate(2027, 6, 30)}, {QStringLiteral("进价合计"), 12 * boxes}};
            d.lines << l;
            // Saved through the document store and not by a bare INSERT, so that the other seat
            // has complete documents with numbers to void.
            const data::StoreOutcome o = data::SaveNewDocument(db, d);
            QVERIFY2(o.stored, qPrintable(o.alerts.join(QLatin1Char('|'))));
            ours << o.number;
        }

        auto w = window(StatisticsKindId::RuKu);
        w->dtpEnd->setDateTime(QDateTime(QDate(2099, 12, 31), QTime(0, 0))); // the other seat saves today
        QTest::mouseClick(w->cmdFind, Qt::LeftButton);
        QCOMPARE(w->lblResult->text(), QStringLiteral("查询结果共：3 张单据！"));
        QPushButton* button = preview ? w->cmdPreview : w->cmdPrint;
        const auto asked = [](int count) {
            return QStringLiteral("查询后其他用户增加、修改或冲销了单据，现在共%1张单据，打印现在的数据吗？").arg(count);
        };
        // One press: the questions it asked, answered as given (none: the default), and the
        // total of the sheet it printed (empty when none).
        const auto press = [&](std::optional<ui::Answer> answer) {
            // Cleared on each press, so jobs() holds what this press printed and an empty list
            // means that nothing was.
            jobs().clear();
            // The script lives for this press only and must exist before the click, since the box
            // opens and is answered while the click is being handled.
            ui::MessageBoxScript script;
            if (answer)
                script.answer(*answer);
            else
                script.acceptDefault();
            QTest::mouseClick(button, Qt::LeftButton);
            QStringList texts;
            for (const ui::ShownBox& box : script.shown()) {
                texts << box.text;
                // A box whose default is not 是 adds an extra entry, so the comparison with the
                // single expected question fails and says why.
                if (box.defaultAnswer != ui::Answer::Yes)
                    texts << QStringLiteral("(not 是 by default)");
            }
            return texts;
        };

        otherSeatVoids(ours.at(0));
        QCOMPARE(press(ui::Answer::No), QStringList{asked(2)});
        QVERIFY(jobs().isEmpty());
        // The count drops from 3 to 2 although the clerk said no: the answer decides about the
        // sheet, not about what the window shows.
        QCOMPARE(w->lblResult->text(), QStringLiteral("查询结果共：2 张单据！"));
        QVERIFY(button->isEnabled());

        // Asked once: what the window says now is what prints.
        QCOMPARE(press(std::nullopt), QStringList());
        QCOMPARE(jobs().size(), 1);
        QCOMPARE(jobs().first().rows.size(), 2);
        QCOMPARE(jobs().first().total.toString(), QStringLiteral("72"));

        // As many documents as shown, another total: asked all the same; 是 by default.
        otherSeatVoids(ours.at(1));
        const QString theirs = otherSeatSaves();
        QVERIFY(!theirs.isEmpty());
        // 24 went and 30 came, so the count is 2 as before while the total has gone from 72 to 78;
        // comparing counts alone would miss this.
        QCOMPARE(press(std::nullopt), QStringList{asked(2)});
        QCOMPARE(jobs().size(), 1);
        QCOMPARE(jobs().first().rows.size(), 2);
        QCOMPARE(jobs().first().total.toString(), QStringLiteral("78"));
        QCOMPARE(w->StatisticsTotal().toString(), QStringLiteral("78"));

        // All voided: nothing to print, the window as after a query that found nothing.
        otherSeatVoids(ours.at(2));
        otherSeatVoids(theirs);
        // An empty list means no box at all, because nothing is left that could be printed.
        QCOMPARE(press(std::nullopt), QStringList());
        QVERIFY(jobs().isEmpty());
        QCOMPARE(w->lblResult->text(), QStringLiteral("查询结果共：0 张单据！"));
        QVERIFY(w->cmdFind->isEnabled());
        QVERIFY(!w->cmdPrint->isEnabled());
        QVERIFY(!w->cmdPreview->isEnabled());
        QCOMPARE(w->StatisticsTotal().toString(), QStringLiteral("78"));

        // One saved in range after 查询: the count grew.
        QVERIFY(!otherSeatSaves().isEmpty());
        // The window learns of the new document by a fresh query here. The second save below comes
        // after that query, which takes the count from 1 to 2 and the total to 30 + 30 = 60.
        QTest::mouseClick(w->cmdFind, Qt::LeftButton);
        QCOMPARE(w->lblResult->text(), QStringLiteral("查询结果共：1 张单据！"));
        QVERIFY(!otherSeatSaves().isEmpty());
        QCOMPARE(press(ui::Answer::Yes), QStringList{asked(2)});
        QCOMPARE(w->lblResult->text(), QStringLiteral("查询结果共：2 张单据！"));
        QCOMPARE(jobs().size(), 1);
        QCOMPARE(jobs().first().rows.size(), 2);
        QCOMPARE(jobs().first().total.toString(), QStringLiteral("60"));
        QVERIFY(w->grab().save(qz::test::shotPath(QStringLiteral("statistics-changed.png"))));
    }

    // More headers than one statement binds, many at the same minute: the sheet gets every one,
    // in date order and, at one date, in the order they were stored, with the query's total.
    void manyHeadersPrintWhole()
    {
        QJsonArray headers;
        // The dates run against the stored order: headers 900 to 999 fall on 1 March, 800 to 899
        // on the 2nd, and 0 to 99 on the 10th. Sorting by date must turn the hundreds round yet
        // keep the order within each, which tests the two rules apart.
        for (int i = 0; i < 1000; ++i)
            headers.append(QJsonObject{{QStringLiteral("单号"), QStringLiteral("RK%1").arg(i, 6, 10, QLatin1Char('0'))},
                                       {QStringLiteral("日期"), QStringLiteral("2026-03-%1 08:00:00").arg(1 + (999 - i) / 100, 2, 10, QLatin1Char('0'))},
                                       {QStringLiteral("进价合计"), 1.25}});
        m_file->db().beginTrans();
        insertHeaders(m_file->db(), QStringLiteral("入库资料"), headers);
        m_file->db().commitTrans();
        auto w = window(StatisticsKindId::RuKu);
        QTest::mouseClick(w->cmdFind, Qt::LeftButton);
        QCOMPARE(w->lblResult->text(), QStringLiteral("查询结果共：1000 张单据！"));
        QTest::mouseClick(w->cmdPrint, Qt::LeftButton);
        QCOMPARE(jobs().size(), 1);
        const QVariantList& rows = jobs().first().rows;
        QCOMPARE(rows.size(), 1000);
        for (int n = 0; n < rows.size(); ++n) {
            // Row 0 is header 900 and row 99 is header 999. Row 100 starts the next day: 999 - 199
            // + 0 = 800.
            const int day = n / 100, i = 999 - (day * 100 + 99) + n % 100; // day 1 holds headers 900..999
            QCOMPARE(rows.at(n).toList().at(1).toString(), QStringLiteral("RK%1").arg(i, 6, 10, QLatin1Char('0')));
        }
        QCOMPARE(jobs().first().total.toString(), QStringLiteral("1250"));
    }

    // Picked from the list with the mouse and left with Tab or a click, as a clerk does: a picked
    // partner leaves its name in the box, a picked room its code, and the query finds the
    // documents stored with them.
    void leavingBoxes_data()
    {
        // box is the objectName of the combo box, item the entry picked, and kept the text left in
        // it once it loses the focus. In the transfer window cboOptions holds rooms, so it keeps a
        // code there and a name in the stock-in window.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("byTab");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("found");
        QTest::newRow("stock-in supplier, Tab") << int(StatisticsKindId::RuKu) << "cboOptions" << "105—华北制药" << true
                                                << "华北制药" << "查询结果共：1 张单据！";
        QTest::newRow("stock-in room, click") << int(StatisticsKindId::RuKu) << "cbo" << "02—门市" << false << "02"
                                              << "查询结果共：1 张单据！";
        QTest::newRow("transfer source room, Tab") << int(StatisticsKindId::DiaoBo) << "cboOptions" << "02—门市" << true
                                                   << "02" << "查询结果共：1 张单据！";
        QTest::newRow("transfer target room, click") << int(StatisticsKindId::DiaoBo) << "cbo" << "01—药库" << false
                                                     << "01" << "查询结果共：1 张单据！";
    }
    void leavingBoxes()
    {
        QFETCH(int, kind);
        QFETCH(QString, box);
        QFETCH(QString, item);
        QFETCH(bool, byTab);
        QFETCH(QString, kept);
        QFETCH(QString, found);
        dao::Database& db = m_file->db();
        // Each query is to find just this document or the transfer below, so their fields hold the
        // shortened texts: 华北制药 and 02 here, 02 to 01 there.
        db.execute(QStringLiteral("INSERT INTO \"入库资料\" (\"单号\", \"日期\", \"供货商\", \"库房\", \"进价合计\") VALUES "
                                  "('RK90', '2026-06-01 09:00:00', '华北制药', '02', 5)"));
        db.execute(QStringLiteral("INSERT INTO \"库存调拨\" (\"单号\", \"日期\", \"源库房\", \"目标库房\") VALUES "
                                  "('DB90', '2026-06-01 09:00:00', '02', '01')"));
        auto w = window(StatisticsKindId(kind));
        // Focus events reach a window only while it is active, and the shortening of the text
        // hangs on the box losing the focus.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QComboBox* combo = w->findChild<QComboBox*>(box);
        QVERIFY(combo);

        QTest::mouseClick(combo->lineEdit(), Qt::LeftButton);
        // The line edit hands its focus to the combo box, which is why the box and not the line
        // edit is the focus widget.
        QCOMPARE(QApplication::focusWidget(), combo);
        combo->showPopup(); // the arrow of the box, as a click on it does
        QAbstractItemView* list = combo->view();
        QVERIFY(QTest::qWaitForWindowExposed(list->window()));
        const int index = combo->findText(item);
        QVERIFY(index >= 0);
        const QRect itemRect = list->visualRect(list->model()->index(index, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, itemRect.center());
        // The popup closes through the event loop, so this waits instead of checking once.
        QTRY_VERIFY(!list->window()->isVisible());
        QCOMPARE(QApplication::focusWidget(), combo);
        // The full entry, code and name, is still there; it is shortened only when the box is
        // left.
        QCOMPARE(combo->currentText(), item);

        if (byTab)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        else
            QTest::mouseClick(w->dtpTimeStart, Qt::LeftButton);
        QVERIFY(QApplication::focusWidget() != combo);
        QCOMPARE(combo->currentText(), kept);

        QTest::mouseClick(w->cmdFind, Qt::LeftButton);
        QCOMPARE(w->lblResult->text(), found);
        // Back into the box and out again: the kept text stays as it is.
        QTest::mouseClick(combo->lineEdit(), Qt::LeftButton);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The kept text has no code and dash left to cut off, so a second visit must not shorten
        // or clear it.
        QCOMPARE(combo->currentText(), kept);
    }

    // The transfer window's first box lists rooms; the pickers show the 24-hour clock.
    void boxContents()
    {
        auto w = window(StatisticsKindId::DiaoBo);
        QCOMPARE(w->dtpEnd->displayFormat(), QStringLiteral("yyyy-MM-dd HH:mm"));
        QCOMPARE(w->cboOptions->itemText(0), QStringLiteral("所有库房"));
        auto r = window(StatisticsKindId::RuKu);
        QCOMPARE(r->cboZhiDan->itemText(0), QStringLiteral("所有操作员"));
        QCOMPARE(r->cboOrderBy->count(), 6);
        auto s = window(StatisticsKindId::Sale);
        for (auto* win : {w.get(), r.get(), s.get()}) {
            // A fixed dialog: the window manager is told to draw no minimise or maximise button.
            QVERIFY(win->windowFlags() & Qt::CustomizeWindowHint);
            QVERIFY(!(win->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
            QVERIFY(win->grab().save(qz::test::shotPath(win->objectName() + QStringLiteral(".png"))));
        }
    }

    // The settings button opens the settings window on the window's own tab.
    void settingsTab_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("tab");
        QTest::newRow("stock-in") << int(StatisticsKindId::RuKu) << 1;
        QTest::newRow("sales") << int(StatisticsKindId::Sale) << 0;
        QTest::newRow("transfer") << int(StatisticsKindId::DiaoBo) << 2;
    }

    void settingsTab()
    {
        QFETCH(int, kind);
        QFETCH(int, tab);
        auto w = window(StatisticsKindId(kind));
        // Stays -1 when no settings window opens, which matches no tab and so fails the
        // comparison.
        int shown = -1;
        // Queued before the click, because the settings window is modal and the click does not
        // return while it is open. The timer fires in the dialog's own event loop, reads the tab
        // and closes the dialog.
        QTimer::singleShot(0, [&] {
            if (auto* s = qobject_cast<reports::fSaleSetup*>(QApplication::activeModalWidget())) {
                shown = s->Tab1->currentIndex();
                s->reject();
            }
        });
        QTest::mouseClick(w->cmdSaleSetup, Qt::LeftButton);
        QCOMPARE(shown, tab);
    }

    // One window per kind, whichever command opens it how often.
    void oneInstancePerKind()
    {
        StatisticsWindow::ShowFromMenu(StatisticsKindId::Sale);
        StatisticsWindow* a = StatisticsWindow::instance(StatisticsKindId::Sale);
        StatisticsWindow::ShowFromMenu(StatisticsKindId::Sale);
        QCOMPARE(StatisticsWindow::instance(StatisticsKindId::Sale), a);
        // instance() makes the window when there is none, so this line creates the transfer window
        // that is deleted below.
        QVERIFY(StatisticsWindow::instance(StatisticsKindId::DiaoBo) != a);
        QCOMPARE(a->windowTitle(), QStringLiteral("销售统计单"));
        // The shared windows outlive the test unless deleted, and their data file goes in
        // cleanup().
        delete StatisticsWindow::instance(StatisticsKindId::DiaoBo);
        delete a;
    }
};

QTEST_MAIN(tst_statistics)
#include "tst_statistics.moc"
