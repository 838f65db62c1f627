// One seat saving documents of mixed kinds into a shared data file through the document store,
// for the test of several seats at once. Usage: store_seat <data file> <documents> <seat>.
// Prints "ready", starts on a line from stdin, prints each stored number; exit code 0 when
// every save was stored. With "post" as a fourth argument it posts 1 into the batch that many
// times instead, each posting on its own, outside any transaction. With "window" it draws each
// number first, as a window starting a document does, saves under it and voids every second
// document it stored, printing every number it stored (voided ones too). With "storevoid" it
// stores that many sales and voids each at once.
// As another seat's window on a document: store_seat <data file> change <kind> <number> [quantity]
// stores the document again with 备注 "seat2" (and the first line's quantity when given);
// store_seat <data file> void <kind> <number> voids it (deletes a plan).
// stores that many sales and voids each at once. With "read" it starts a read of the file,
// prints "reading" and ends the read at the next line from stdin; with "write" it holds the
// file's write lock the same way ("writing"), in a transaction it rolls back. A last argument "day=YYYY-MM-DD" runs the seat
// with its clock on that day, signing on as a login does (the day check of the counters).
#include "data/counters.h"
#include "data/documentstore.h"
#include "data/documentversion.h"
#include "data/passwords.h"
#include "data/reporter.h"
#include "data/stockposting.h"
#include "platform/dao/database.h"
#include "platform/runtime/dates.h"
#include "platform/settings/settingsstore.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

using namespace qz;

namespace {

struct Silent : data::Reporter {
    QStringList alerts;
    void alert(const QString& text, int, data::AlertSound) override { alerts << text; }
    bool ask(const QString&, int) override { return false; }
};

data::DocumentLine line(int dindex, const QString& quantityColumn, double qty)
{
    data::DocumentLine l;
    l.dindex = dindex;
    l.cells = {{QStringLiteral("编号"), QStringLiteral("1010001")}, {QStringLiteral("名称"), QStringLiteral("阿莫西林")},
               {QStringLiteral("单位"), QStringLiteral("粒")},      {QStringLiteral("批号"), QStringLiteral("B1")},
               {QStringLiteral("进价"), 2.0},                        {QStringLiteral("售价"), 3.0}, {QStringLiteral("单价"), 3.0},
               {QStringLiteral("售价2"), 3.0},                       {QStringLiteral("零售价"), 4.0},
               {QStringLiteral("效期"), QDate(2028, 1, 1)},          {quantityColumn, qty}};
    return l;
}

data::Document document(int i)
{
    using data::DocumentKind;
    static const DocumentKind kinds[] = {DocumentKind::StockIn, DocumentKind::Sale, DocumentKind::Requisition,
                                         DocumentKind::Transfer, DocumentKind::Loss};
    data::Document d;
    d.kind = kinds[i % 5];
    const data::DocumentKindInfo& k = data::KindInfo(d.kind);
    d.header = {{QStringLiteral("日期"), QDate::currentDate()}, {QStringLiteral("行数"), 2}};
    d.header.insert(k.roomColumn, QStringLiteral("01"));
    if (d.kind == DocumentKind::Transfer)
        d.header.insert(k.targetRoomColumn, QStringLiteral("02"));
    if (d.kind == DocumentKind::StockIn) {
        d.header.insert(QStringLiteral("供货商"), QStringLiteral("供货甲"));
        d.header.insert(QStringLiteral("进价合计"), 30.0); // 10 + 5 at 2
    }
    if (d.kind == DocumentKind::Sale) {
        d.header.insert(QStringLiteral("客户"), QStringLiteral("客户甲"));
        d.header.insert(QStringLiteral("售价合计"), 4.5); // 1 + 0.5 at 3
    }
    const double qty = d.kind == DocumentKind::StockIn ? 10 : 1;
    d.lines = {line(1, k.quantityColumn, qty), line(2, k.quantityColumn, qty / 2)};
    return d;
}

// change or void, as described at the top.
int changeOrVoid(dao::Database& db, const QStringList& args)
{
    const auto kind = static_cast<data::DocumentKind>(args[3].toInt());
    const QString number = args[4];
    data::StoreOutcome o;
    // The window of this seat shows the document as it is stored now.
    const QByteArray shown = data::StoredDocumentVersion(db, kind, number);
    if (args[2] == QLatin1String("void")) {
        o = kind == data::DocumentKind::PurchasePlan ? data::DeletePlan(db, number, shown)
                                                     : data::VoidDocument(db, kind, number, shown);
    } else {
        std::optional<data::Document> d = data::ReadStoredDocument(db, kind, number);
        if (!d)
            return 1;
        d->header.insert(QStringLiteral("备注"), QStringLiteral("seat2"));
        if (args.size() > 5)
            d->lines[0].set(data::KindInfo(kind).quantityColumn, args[5].toDouble());
        o = data::ReplaceDocument(db, *d, shown);
    }
    if (!o.stored)
        QTextStream(stderr) << o.alerts.join(QLatin1Char('\n')) << '\n';
    return o.stored ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    QDate day;
    if (args.size() > 4 && args.last().startsWith(QStringLiteral("day="))) {
        day = QDate::fromString(args.takeLast().mid(4), Qt::ISODate);
        rt::SetTodayForTesting(day);
    }
    if (args.size() >= 5 && (args[2] == QLatin1String("change") || args[2] == QLatin1String("void"))) {
        Silent reporter;
        data::SetReporter(&reporter);
        auto db = dao::Database::open(args[1], data::MainPassword());
        return changeOrVoid(*db, args);
    }
    if (args.size() != 4 && args.size() != 5)
        return 2;
    const QString mode = args.size() == 5 ? args[4] : QString();
    const bool postOnly = mode == QStringLiteral("post");
    const int documents = args[2].toInt();
    const int seat = args[3].toInt();
    Silent reporter;
    data::SetReporter(&reporter);
    // A counter reset stamps the settings: the seat's own file, beside the data file.
    settings::SetSettingsFilePath(QFileInfo(args[1]).dir().filePath(QStringLiteral("seat%1.ini").arg(args[3])));
    auto db = dao::Database::open(args[1], data::MainPassword());
    if (day.isValid() && !data::CheckDocumentDay(*db))
        return 3;
    QTextStream out(stdout);
    out << "ready" << Qt::endl;
    QTextStream(stdin).readLine();
    int failed = 0;
    if (postOnly) {
        data::PostingAnswers answers;
        for (int i = 0; i < documents; ++i) {
            double price = 2;
            if (data::PostStockLine(*db, data::PostMode::Add, QStringLiteral("01"), QStringLiteral("1010001"),
                                    QStringLiteral("B1"), 1, false, nullptr, QDate::currentDate(), data::LineKind::Plain,
                                    price, answers)
                != data::PostResult::Posted)
                ++failed;
        }
        return failed == 0 ? 0 : 1;
    }
    if (mode == QStringLiteral("write")) {
        db->beginTrans();
        db->execute(QStringLiteral("UPDATE \"Users\" SET \"备注\" = \"备注\""));
        out << "writing" << Qt::endl;
        QTextStream(stdin).readLine();
        db->rollback();
        return 0;
    }
    if (mode == QStringLiteral("read")) {
        db->forEachRow(QStringLiteral("SELECT count(*) FROM \"药品名录\""), {}, [&](const QVariantList&) {
            out << "reading" << Qt::endl;
            QTextStream(stdin).readLine();
            return false;
        });
        return 0;
    }
    const bool window = mode == QStringLiteral("window");
    const bool storeVoid = mode == QStringLiteral("storevoid");
    for (int i = 0; i < documents; ++i) {
        data::Document d = document(storeVoid || window ? 1 : i + seat); // one kind: one counter to race for
        if (window)
            d.header.insert(QStringLiteral("单号"), data::DocumentNumber(*db, d.kind));
        const data::StoreOutcome o = data::SaveNewDocument(*db, d);
        if (!o.stored) {
            ++failed;
            continue;
        }
        out << o.number << '\n';
        if ((window && i % 2 == 1) || storeVoid)
            failed += data::VoidDocument(*db, d.kind, o.number, data::StoredDocumentVersion(*db, d.kind, o.number)).stored ? 0 : 1;
    }
    out.flush();
    if (!reporter.alerts.isEmpty())
        QTextStream(stderr) << reporter.alerts.join(QLatin1Char('\n')) << '\n';
    return failed == 0 ? 0 : 1;
}
