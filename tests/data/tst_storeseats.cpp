// Several seats saving documents of mixed kinds into one data file at once, through the
// document store: every save is stored, no number is given twice, and every batch equals the
// sum of the postings into it.
#include "data/counters.h"
#include "data/documentstore.h"
#include "data/documentversion.h"
#include "data/passwords.h"
#include "data/reporter.h"
#include "platform/dao/database.h"
#include "platform/dao/waithook.h"
#include "platform/runtime/dates.h"
#include "support/testhelpers.h"
#include "support/testhome.h"

#include <QProcess>
#include <QSet>
#include <QtTest>
#include <memory>
#include <vector>

using namespace qz;

namespace {

void addFixture(const QString& path)
{
    {
            auto db = dao::Database::open(path, data::MainPassword());
            db->execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\", \"整量单位\", \"散量单位\", \"整散比\", \"进价\", "
                                       "\"售价\") VALUES ('1010001', '阿莫西林', '盒', '粒', 10, 2, 3)"));
            db->execute(QStringLiteral("INSERT INTO \"库房资料\" (\"编号\", \"名称\") VALUES ('01', '一库'), ('02', '二库')"));
            db->execute(QStringLiteral("INSERT INTO \"供货单位\" (\"编号\", \"名称\", \"发生金额\") VALUES ('1', '供货甲', 0)"));
            db->execute(QStringLiteral("INSERT INTO \"分销客户\" (\"编号\", \"名称\", \"发生金额\") VALUES ('1', '客户甲', 0)"));
            db->execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\", \"库房\", \"编号\", \"名称\", \"批号\", \"数量\", \"进价\", "
                                       "\"单位\") VALUES ('011010001B12', '01', '1010001', '阿莫西林', 'B1', 1000, 2, '粒')"));
    }
}

// Starts the seats together and collects what they printed; empty when one of them failed.
QStringList runSeats(const QString& path, int seats, int perSeat, const QString& mode, QByteArray& errors,
                     const QDate& day = {})
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/store_seat");
    std::vector<std::unique_ptr<QProcess>> running;
    for (int i = 0; i < seats; ++i) {
        running.push_back(std::make_unique<QProcess>());
        QStringList args{path, QString::number(perSeat), QString::number(i)};
        if (!mode.isEmpty())
            args << mode;
        if (day.isValid())
            args << QStringLiteral("day=") + day.toString(Qt::ISODate);
        running.back()->start(program, args);
    }
    for (auto& p : running) {
        while (!p->canReadLine())
            if (!p->waitForReadyRead(30000))
                return {};
        p->readLine(); // "ready"
    }
    for (auto& p : running) {
        p->write("go\n");
        p->closeWriteChannel();
    }
    QStringList out;
    bool ok = true;
    for (auto& p : running) {
        ok = p->waitForFinished(300000) && ok;
        errors += p->readAllStandardError();
        ok = ok && p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
        out += QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    return ok ? out : QStringList{QStringLiteral("failed")};
}

// One line of 2 from batch B1 of room 01, of any kind, as a window would hand it over.
data::Document documentOfKind(data::DocumentKind kind)
{
    return test::oneLineDocument(kind,
                                 {{QStringLiteral("编号"), QStringLiteral("1010001")},
                                  {QStringLiteral("名称"), QStringLiteral("阿莫西林")},
                                  {QStringLiteral("单位"), QStringLiteral("粒")},
                                  {QStringLiteral("批号"), QStringLiteral("B1")},
                                  {QStringLiteral("进价"), 2.0},
                                  {QStringLiteral("效期"), QDate(2028, 1, 1)}},
                                 2.0);
}

// The other seat's change or void of a document (store_seat's own modes); empty when it was stored.
QString otherSeat(const QString& path, const QStringList& args)
{
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/store_seat"), QStringList{path} + args);
    if (!p.waitForFinished(60000))
        return QStringLiteral("the other seat did not finish");
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("the other seat failed: ") + QString::fromUtf8(p.readAllStandardError());
    return {};
}

// A one-line sale as a window hands it to the store, under the number it showed.
data::Document sale(const QString& shown, const QDate& day = QDate::currentDate())
{
    data::Document d;
    d.kind = data::DocumentKind::Sale;
    d.header = {{QStringLiteral("单号"), shown}, {QStringLiteral("日期"), day},
                {QStringLiteral("库房"), QStringLiteral("01")}, {QStringLiteral("客户"), QStringLiteral("客户甲")},
                {QStringLiteral("售价合计"), 3.0}};
    data::DocumentLine l;
    l.dindex = 1;
    l.cells = {{QStringLiteral("编号"), QStringLiteral("1010001")}, {QStringLiteral("单位"), QStringLiteral("粒")},
               {QStringLiteral("批号"), QStringLiteral("B1")},      {QStringLiteral("进价"), 2.0},
               {QStringLiteral("数量"), 1.0}};
    d.lines << l;
    return d;
}

struct TodayScope {
    explicit TodayScope(const QDate& day) { rt::SetTodayForTesting(day); }
    ~TodayScope() { rt::ResetToday(); }
    void set(const QDate& day) { rt::SetTodayForTesting(day); }
};

} // namespace

Q_DECLARE_METATYPE(qz::data::DocumentKind)

class tst_StoreSeats : public QObject {
    Q_OBJECT

private slots:
    // Postings made outside any transaction, by several seats into one batch: the engine adds
    // each, so none is lost to another seat's read-then-write.
    void postingsOfSeveralSeatsAllCount()
    {
        test::TestHome home;
        const QString path = home.makeDataFile(QString(), QStringLiteral("shared.dat"));
        addFixture(path);
        constexpr int Seats = 6;
        constexpr int PerSeat = 200;
        QByteArray errors;
        const QStringList out = runSeats(path, Seats, PerSeat, QStringLiteral("post"), errors);
        QVERIFY2(!out.contains(QStringLiteral("failed")), errors.constData());
        auto db = dao::Database::open(path, data::MainPassword());
        QCOMPARE(db->scalar(QStringLiteral("SELECT \"数量\" FROM \"FCKC\" WHERE \"库房\" = '01'")).toDouble(),
                 1000.0 + Seats * PerSeat);
    }

    void seatsSavingAtOnceLoseNothing()
    {
        test::TestHome home;
        const QString path = home.makeDataFile(QString(), QStringLiteral("shared.dat"));
        addFixture(path);
        constexpr int Seats = 6;
        constexpr int PerSeat = 60;
        QByteArray errors;
        const QStringList numbers = runSeats(path, Seats, PerSeat, QString(), errors);
        QVERIFY2(!numbers.contains(QStringLiteral("failed")), errors.constData());
        QCOMPARE(numbers.size(), Seats * PerSeat);
        QCOMPARE(QSet<QString>(numbers.begin(), numbers.end()).size(), Seats * PerSeat);

        auto db = dao::Database::open(path, data::MainPassword());
        const auto sum = [&](const QString& sql) { return db->scalar(sql).toDouble(); };
        const double in = sum(QStringLiteral("SELECT coalesce(sum(\"数量\"), 0) FROM \"入库药品\""));
        const double sold = sum(QStringLiteral("SELECT coalesce(sum(\"数量\"), 0) FROM \"销售药品\""));
        const double issued = sum(QStringLiteral("SELECT coalesce(sum(\"请领数量\"), 0) FROM \"请领药品\""));
        const double lost = sum(QStringLiteral("SELECT coalesce(sum(\"损耗数量\"), 0) FROM \"损耗药品\""));
        const double moved = sum(QStringLiteral("SELECT coalesce(sum(\"调拨数量\"), 0) FROM \"调拨药品\""));
        QVERIFY(in > 0 && sold > 0 && issued > 0 && lost > 0 && moved > 0);
        QCOMPARE(sum(QStringLiteral("SELECT \"数量\" FROM \"FCKC\" WHERE \"库房\" = '01'")),
                 1000 + in - sold - issued - lost - moved);
        QCOMPARE(sum(QStringLiteral("SELECT \"数量\" FROM \"FCKC\" WHERE \"库房\" = '02'")), moved);
        const int stockIns = db->scalar(QStringLiteral("SELECT count(*) FROM \"入库资料\"")).toInt();
        const int sales = db->scalar(QStringLiteral("SELECT count(*) FROM \"药品销售\"")).toInt();
        QCOMPARE(sum(QStringLiteral("SELECT \"发生金额\" FROM \"供货单位\"")), 30.0 * stockIns);
        QCOMPARE(sum(QStringLiteral("SELECT \"发生金额\" FROM \"分销客户\"")), 4.5 * sales);
    }

    // A number drawn when the window started the document, then stored and voided by another
    // seat before this one saves: no duplicate tells, and only the counter shows it was given.
    void voidedNumberIsNotGivenAgain()
    {
        test::TestHome home;
        const QString path = home.makeDataFile(QString(), QStringLiteral("shared.dat"));
        addFixture(path);
        auto db = dao::Database::open(path, data::MainPassword());
        const QString shown = data::DocumentNumber(*db, data::DocumentKind::Sale);

        QByteArray errors;
        const QStringList theirs = runSeats(path, 1, 1, QStringLiteral("storevoid"), errors);
        QVERIFY2(theirs == QStringList{shown}, qPrintable(theirs.join(QLatin1Char(' ')) + QString::fromUtf8(errors)));

        const data::Document d = sale(shown);
        const data::StoreOutcome o = data::SaveNewDocument(*db, d);
        QVERIFY2(o.stored, qPrintable(o.alerts.join(QLatin1Char('|'))));
        QCOMPARE(o.alerts, QStringList());
        QCOMPARE(o.number, shown.chopped(1) + QLatin1Char('1')); // a fresh file's first number ends in 0
        QCOMPARE(db->scalar(QStringLiteral("SELECT \"药品销售\" FROM \"AutoNum\"")).toInt(), 2);
    }

    // Seats that draw their numbers as windows do and void half of what they store: over the
    // whole run no number is held by two documents.
    void seatsVoidingNeverShareANumber()
    {
        test::TestHome home;
        const QString path = home.makeDataFile(QString(), QStringLiteral("shared.dat"));
        addFixture(path);
        constexpr int Seats = 4;
        constexpr int PerSeat = 60;
        QByteArray errors;
        const QStringList numbers = runSeats(path, Seats, PerSeat, QStringLiteral("window"), errors);
        QVERIFY2(!numbers.contains(QStringLiteral("failed")), errors.constData());
        QCOMPARE(numbers.size(), Seats * PerSeat);
        QCOMPARE(QSet<QString>(numbers.begin(), numbers.end()).size(), Seats * PerSeat);
        auto db = dao::Database::open(path, data::MainPassword());
        QCOMPARE(db->scalar(QStringLiteral("SELECT \"药品销售\" FROM \"AutoNum\"")).toInt(), Seats * PerSeat);
    }

    // Another seat (a real second process) changes or voids a document after this seat's window
    // showed it: this seat's edit or void of what it showed is refused with the reason and
    // writes nothing; from the document as stored now it goes through. Every kind.
    void documentChangedMeanwhileIsNotUndone_data()
    {
        QTest::addColumn<data::DocumentKind>("kind");
        QTest::addColumn<QString>("theirs"); // "change" or "void"
        QTest::addColumn<QString>("ours");   // "edit" or "void"
        const QList<data::DocumentKind> kinds{
            data::DocumentKind::PurchasePlan, data::DocumentKind::StockIn, data::DocumentKind::Requisition,
            data::DocumentKind::Loss,         data::DocumentKind::Transfer, data::DocumentKind::Return,
            data::DocumentKind::StockTaking,  data::DocumentKind::Sale};
        for (const data::DocumentKind kind : kinds)
            for (const char* theirs : {"change", "void"})
                for (const char* ours : {"edit", "void"})
                    QTest::addRow("%s %s, then %s", qPrintable(data::KindInfo(kind).headerTable), theirs, ours)
                        << kind << QString::fromLatin1(theirs) << QString::fromLatin1(ours);
    }
    void documentChangedMeanwhileIsNotUndone()
    {
        QFETCH(data::DocumentKind, kind);
        QFETCH(QString, theirs);
        QFETCH(QString, ours);
        test::TestHome home;
        const QString path = home.makeDataFile(QString(), QStringLiteral("shared.dat"));
        addFixture(path);
        auto db = dao::Database::open(path, data::MainPassword());
        data::AlertCapture answersNo(true); // the catalogue-price question: keep the catalogue
        const data::StoreOutcome saved = data::SaveNewDocument(*db, documentOfKind(kind));
        QVERIFY2(saved.stored, qPrintable(saved.alerts.join(QLatin1Char('|'))));
        const QString number = saved.number;
        const std::optional<data::Document> shown = data::ReadStoredDocument(*db, kind, number);
        QVERIFY(shown);
        const QByteArray version = data::DocumentVersion(*shown);

        const QString seat = otherSeat(path, {theirs, QString::number(int(kind)), number});
        QVERIFY2(seat.isEmpty(), qPrintable(seat));
        const std::optional<data::Document> stored = data::ReadStoredDocument(*db, kind, number);
        QCOMPARE(bool(stored), theirs == QLatin1String("change"));
        const double stock = db->scalar(QStringLiteral("SELECT \"数量\" FROM \"FCKC\" WHERE \"库房\" = '01'")).toDouble();

        const bool voiding = ours == QLatin1String("void");
        data::Document edit = *shown;
        edit.header.insert(QStringLiteral("备注"), QStringLiteral("mine"));
        const data::StoreOutcome o = !voiding ? data::ReplaceDocument(*db, edit, version)
            : kind == data::DocumentKind::PurchasePlan ? data::DeletePlan(*db, number, version)
                                                        : data::VoidDocument(*db, kind, number, version);
        QVERIFY(!o.stored);
        QVERIFY(o.changedMeanwhile);
        const data::StoreAction action = !voiding ? data::StoreAction::Edit
            : kind == data::DocumentKind::PurchasePlan ? data::StoreAction::Delete
                                                        : data::StoreAction::Void;
        QCOMPARE(o.alerts, QStringList{data::DocumentChangedText(action, !stored, kind)});
        QCOMPARE(data::StoredDocumentVersion(*db, kind, number), stored ? data::DocumentVersion(*stored) : QByteArray());
        QCOMPARE(db->scalar(QStringLiteral("SELECT \"数量\" FROM \"FCKC\" WHERE \"库房\" = '01'")).toDouble(), stock);

        if (stored) { // from the document as stored now, the same operation is the clerk's to make
            const QByteArray now = data::DocumentVersion(*stored);
            edit = *stored;
            edit.header.insert(QStringLiteral("备注"), QStringLiteral("mine"));
            const data::StoreOutcome again = !voiding ? data::ReplaceDocument(*db, edit, now)
                : kind == data::DocumentKind::PurchasePlan ? data::DeletePlan(*db, number, now)
                                                            : data::VoidDocument(*db, kind, number, now);
            QVERIFY2(again.stored, qPrintable(again.alerts.join(QLatin1Char('|'))));
        }
    }

    // A window drew its number before midnight; another seat stored and voided that number;
    // the save comes after midnight. The number stays given: today's first number is taken
    // without a word about the computer's date (it is right: the counters still carry the day
    // before), and the day before keeps its counter.
    void voidedNumberIsNotGivenAgainAfterMidnight()
    {
        const QDate day1(2026, 3, 13), day2(2026, 3, 14);
        TodayScope clock(day1);
        test::TestHome home;
        const QString path = home.makeDataFile(QString(), QStringLiteral("shared.dat"), QString(), day1);
        addFixture(path);
        auto db = dao::Database::open(path, data::MainPassword());
        const QString shown = data::DocumentNumber(*db, data::DocumentKind::Sale);
        QCOMPARE(shown, QStringLiteral("XS2603130"));

        QByteArray errors;
        const QStringList theirs = runSeats(path, 1, 1, QStringLiteral("storevoid"), errors, day1);
        QVERIFY2(theirs == QStringList{shown}, qPrintable(theirs.join(QLatin1Char(' ')) + QString::fromUtf8(errors)));

        clock.set(day2);
        const data::StoreOutcome o = data::SaveNewDocument(*db, sale(shown, day2));
        QVERIFY2(o.stored, qPrintable(o.alerts.join(QLatin1Char('|'))));
        QCOMPARE(o.number, QStringLiteral("XS2603140"));
        QCOMPARE(o.alerts, QStringList());
        QCOMPARE(db->scalar(QStringLiteral("SELECT \"药品销售\" FROM \"AutoNum\"")).toInt(), 1);
    }

    // Two seats whose clocks are a day apart share the file: the one ahead resets the counters
    // for its day, and the other one's number, drawn from that counter, is a number its own
    // day gave and voided. It gets the next free number of its own day and leaves the other
    // day's counter as it was; the seat ahead goes on where it stopped.
    void seatsADayApartNeverShareANumber()
    {
        const QDate day1(2026, 3, 13), day2(2026, 3, 14);
        TodayScope clock(day1);
        test::TestHome home;
        const QString path = home.makeDataFile(QString(), QStringLiteral("shared.dat"), QString(), day1);
        addFixture(path);
        auto db = dao::Database::open(path, data::MainPassword());
        QStringList mine;
        for (int i = 0; i < 4; ++i) {
            const data::StoreOutcome o = data::SaveNewDocument(*db, sale(data::DocumentNumber(*db, data::DocumentKind::Sale), day1));
            QVERIFY(o.stored);
            mine << o.number;
        }
        QCOMPARE(mine.last(), QStringLiteral("XS2603133"));
        QVERIFY(data::VoidDocument(*db, data::DocumentKind::Sale, mine.last(),
                                   data::StoredDocumentVersion(*db, data::DocumentKind::Sale, mine.last()))
                    .stored);

        QByteArray errors;
        const QStringList ahead = runSeats(path, 1, 3, QStringLiteral("window"), errors, day2);
        QCOMPARE(ahead, (QStringList{QStringLiteral("XS2603140"), QStringLiteral("XS2603141"), QStringLiteral("XS2603142")}));

        const QString shown = data::DocumentNumber(*db, data::DocumentKind::Sale);
        QCOMPARE(shown, QStringLiteral("XS2603133")); // the counter is the other day's
        const data::StoreOutcome o = data::SaveNewDocument(*db, sale(shown, day1));
        QVERIFY2(o.stored, qPrintable(o.alerts.join(QLatin1Char('|'))));
        QCOMPARE(o.number, QStringLiteral("XS2603134"));
        QCOMPARE(o.alerts.size(), 1);
        QVERIFY(o.alerts.first().startsWith(QStringLiteral("本机日期是'2026年03月13日'，而数据文件中的单号日期是'2026年03月14日'")));
        QCOMPARE(db->scalar(QStringLiteral("SELECT \"药品销售\" FROM \"AutoNum\"")).toInt(), 3);

        const QStringList next = runSeats(path, 1, 1, QStringLiteral("window"), errors, day2);
        QCOMPARE(next, QStringList{QStringLiteral("XS2603143")});
    }

    // A save that waits behind another seat's long read is stored once the read ends.
    void saveWaitingBehindALongReadIsStored()
    {
        test::TestHome home;
        const QString path = home.makeDataFile(QString(), QStringLiteral("shared.dat"));
        addFixture(path);
        auto db = dao::Database::open(path, data::MainPassword());
        QProcess reader;
        reader.start(QCoreApplication::applicationDirPath() + QStringLiteral("/store_seat"),
                     {path, QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("read")});
        QVERIFY(reader.waitForReadyRead(30000));
        QCOMPARE(reader.readLine().trimmed(), QByteArray("ready"));
        reader.write("go\n");
        while (!reader.canReadLine())
            QVERIFY(reader.waitForReadyRead(30000));
        QCOMPARE(reader.readLine().trimmed(), QByteArray("reading"));
        int waits = 0;
        dao::SetWaitHook([&](std::chrono::milliseconds) {
            if (waits++ == 0) {
                reader.write("\n");
                reader.waitForBytesWritten(30000);
            }
        });
        const data::StoreOutcome o = data::SaveNewDocument(*db, sale(data::DocumentNumber(*db, data::DocumentKind::Sale)));
        dao::SetWaitHook({});
        QVERIFY(waits > 0);
        QVERIFY2(o.stored, qPrintable(o.alerts.join(QLatin1Char('|'))));
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM \"药品销售\"")).toInt(), 1);
        QVERIFY(reader.waitForFinished(30000));
    }
};

QTEST_MAIN(tst_StoreSeats)
#include "tst_storeseats.moc"
