// The document store against golden cases kept as data: each folder under the fixtures holds
// the rows a data file starts with (before.json), the operations in order (steps.json) and the
// rows expected afterwards (after.json). Adding a case is adding a folder.
//
// before.json: { "<table>": [ {column: value, …}, … ], "AutoNum": {column: value} }
//   Rows are inserted with the catalogue first and the line tables last; AutoNum is updated.
// steps.json: [ { "op": "save"|"replace"|"void"|"deletePlan"|"deleteRows",
//                 "kind": "StockIn"|"Sale"|"Requisition"|"Loss"|"Transfer"|"Return"|"StockTaking"|"PurchasePlan",
//                 "document": {"header": {…}, "lines": [{"Dindex": 1, …}]},   (save, replace)
//                 "number": "…",                                           (void, deletePlan)
//                 "table": "…", "where": {column: value},                  (deleteRows)
//                 "answers": ["Yes"|"No", …],   every question the step asks, in order
//                 "expectStored": true|false, "expectNumber": "…",
//                 "expectAlerts": [ … ],        every alert of the step, in order (none when left out)
//                 "check": { like after.json } }, … ]
// after.json: { "<table>": [ rows ], "AutoNum": {column: value}, "_exact": true,
//               "_knownFault": "why the store fails this case today" }
//   Each table named is compared row for row, on the columns each expected row lists, in the
//   order 单号/Dindex, else Index, else 名称; a table before.json fills and after.json does not
//   name must hold its before rows unchanged. Numbers match within 1e-9, or exactly with
//   "_exact"; dates are "yyyy-MM-dd"; null means Null.
#include "alerts/fPopTip.h"
#include "data/document.h"
#include "data/documentcheck.h"
#include "data/documentstore.h"
#include "data/documentversion.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/sqltext.h"
#include "platform/runtime/moneytext.h"
#include "platform/ui/messageboxscript.h"
#include "stockfixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <cmath>

using namespace qz;
using data::Document;
using data::DocumentKind;
using data::DocumentLine;

namespace {

// A file that cannot be opened and a file that does not parse both come back as Undefined, which
// is neither object nor array, so the isObject and isArray checks in golden() turn either into a
// failed case. Only the parse error leaves a warning with the path, so a failure without that
// warning points to a file that is not there.
QJsonValue readJson(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QJsonValue(QJsonValue::Undefined);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning("%s: %s", qPrintable(path), qPrintable(error.errorString()));
        return QJsonValue(QJsonValue::Undefined);
    }
    // The root may be an array as well as an object: steps.json is a list, while before.json and
    // after.json are objects keyed by table.
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

// Turns the "kind" of a step into the enum. An unknown name gives an empty optional instead of
// some default kind, so a misspelt case stops in golden() and does not run as another kind of
// document.
std::optional<DocumentKind> kindOf(const QString& name)
{
    // "Sale" and "Sales" both lead to the sale; the other kinds have one spelling each, and case
    // matters.
    static const QHash<QString, DocumentKind> kinds = {
        {QStringLiteral("PurchasePlan"), DocumentKind::PurchasePlan},
        {QStringLiteral("StockIn"), DocumentKind::StockIn},
        {QStringLiteral("Requisition"), DocumentKind::Requisition},
        {QStringLiteral("Loss"), DocumentKind::Loss},
        {QStringLiteral("Transfer"), DocumentKind::Transfer},
        {QStringLiteral("Return"), DocumentKind::Return},
        {QStringLiteral("StockTaking"), DocumentKind::StockTaking},
        {QStringLiteral("Sale"), DocumentKind::Sale},
        {QStringLiteral("Sales"), DocumentKind::Sale},
    };
    const auto it = kinds.constFind(name);
    return it == kinds.constEnd() ? std::nullopt : std::optional<DocumentKind>(*it);
}

// The JSON value as the column takes it: a date column's "yyyy-MM-dd" becomes a date.
QVariant toColumnValue(const QJsonValue& v, bool dateColumn)
{
    // An invalid QVariant stands for Null here, so a JSON null stays apart from an empty text or a
    // 0 on the way to the table.
    if (v.isNull())
        return QVariant();
    if (dateColumn && v.isString()) {
        // Text that does not parse as yyyy-MM-dd falls through and stays text, even in a date
        // column. A case can therefore hand a malformed date on as it stands.
        const QDate d = QDate::fromString(v.toString(), QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            return d;
    }
    // Numbers are taken out as doubles before toVariant gets to see them, because toVariant may
    // give an integer for a whole number such as 5 and a double for 5.5. This way one column has
    // one type across the rows.
    if (v.isDouble())
        return v.toDouble();
    return v.toVariant();
}

// Carries fixture JSON into the database and back: load() writes the starting rows, document()
// builds what the store is handed, and compare() reads the tables again and describes what
// differs. The values written and handed over pass through row(), so the table's own column types
// decide what counts as a date. It keeps a reference to the database and must not outlive it.
class Golden {
public:
    explicit Golden(dao::Database& db) : m_db(db) {}

    // Answers from a cache filled the first time a table is asked for. The cache is never
    // refreshed, so the columns of a table must not change while a Golden is in use.
    QSet<QString> dateColumns(const QString& table)
    {
        auto it = m_dates.constFind(table);
        if (it == m_dates.constEnd()) {
            QSet<QString> dates;
            for (const dao::FieldInfo& f : m_db.columns(table))
                if (f.type == dao::FieldType::Date)
                    dates.insert(f.name);
            it = m_dates.insert(table, dates);
        }
        return *it;
    }

    // Columns the JSON leaves out are left out of the map too. An insert then gives them the
    // table's default, and a document handed to the store lacks them, which is not the same as
    // carrying a Null.
    QVariantMap row(const QString& table, const QJsonObject& o)
    {
        const QSet<QString> dates = dateColumns(table);
        QVariantMap m;
        for (auto it = o.begin(); it != o.end(); ++it)
            m.insert(it.key(), toColumnValue(it.value(), dates.contains(it.key())));
        return m;
    }

    // Names, marks and parameters are appended in the same loop pass, so the n-th mark belongs to
    // the n-th name. The map iterates by key: {"b": 1, "a": 2} becomes columns a, b with
    // parameters 2, 1. The row needs at least one column, as the statement would otherwise have an
    // empty column list.
    void insert(const QString& table, const QJsonObject& o)
    {
        const QVariantMap values = row(table, o);
        QStringList names, marks;
        QVariantList params;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            names << dao::quoteIdentifier(it.key());
            marks << QStringLiteral("?");
            params << it.value();
        }
        m_db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(dao::quoteIdentifier(table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                     params);
    }

    // There is no WHERE, so the values go into every row of the table. That suits a table of a
    // single row such as AutoNum; the columns not named keep what they had.
    void update(const QString& table, const QJsonObject& o)
    {
        const QVariantMap values = row(table, o);
        QStringList sets;
        QVariantList params;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            sets << dao::quoteIdentifier(it.key()) + QStringLiteral(" = ?");
            params << it.value();
        }
        m_db.execute(QStringLiteral("UPDATE %1 SET %2").arg(dao::quoteIdentifier(table), sets.join(QStringLiteral(", "))),
                     params);
    }

    // Works on the table directly and past the store, so none of the store's own bookkeeping
    // happens for these rows. The conditions are joined with AND. They need at least one column,
    // and a null among them matches no row, since in SQL nothing equals Null.
    void deleteRows(const QString& table, const QJsonObject& where)
    {
        const QVariantMap values = row(table, where);
        QStringList conditions;
        QVariantList params;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            conditions << dao::quoteIdentifier(it.key()) + QStringLiteral(" = ?");
            params << it.value();
        }
        m_db.execute(QStringLiteral("DELETE FROM %1 WHERE %2")
                         .arg(dao::quoteIdentifier(table), conditions.join(QStringLiteral(" AND "))),
                     params);
    }

    // The catalogue first, line tables last, so that every reference finds its row.
    void load(const QJsonObject& before)
    {
        QSet<QString> lineTables;
        for (const data::DocumentKindInfo& k : data::DocumentKinds())
            lineTables.insert(k.lineTable);
        // Three ranks: 0 for the catalogue, 2 for a table that some document kind names as its
        // line table, 1 for the rest, header tables and AutoNum among them. A new document kind is
        // ranked correctly once it appears in DocumentKinds().
        const auto rank = [&](const QString& t) {
            return t == QStringLiteral("药品名录") ? 0 : lineTables.contains(t) ? 2 : 1;
        };
        QStringList tables = before.keys();
        // The sort has to be stable: keys() comes in sorted order, and tables of equal rank keep
        // that order, so the rows of a case go in the same way on each run.
        std::stable_sort(tables.begin(), tables.end(), [&](const QString& a, const QString& b) { return rank(a) < rank(b); });
        for (const QString& t : tables) {
            // Keys with a leading underscore are remarks and switches of the case, not tables;
            // compare() skips them in the same way.
            if (t.startsWith(QLatin1Char('_')))
                continue;
            // The JSON shape chooses the statement. An object changes the row that is already
            // there, while an array adds rows, and an empty array adds nothing.
            if (before.value(t).isObject())
                update(t, before.value(t).toObject());
            else
                for (const QJsonValue& r : before.value(t).toArray())
                    insert(t, r.toObject());
        }
    }

    // Reads a whole table in a fixed order. compare() pairs rows by position alone, so the order
    // chosen here must be the one in which the rows are written in after.json.
    QList<QVariantMap> actualRows(const QString& table)
    {
        QSet<QString> names;
        for (const dao::FieldInfo& f : m_db.columns(table))
            names.insert(f.name);
        // A table with none of the key columns below is read in rowid order, which is the order of
        // insertion for rows that were only ever added.
        QString order = QStringLiteral("_rowid_");
        // The most specific key comes first, since a line table has 单号 as well and would otherwise
        // be taken by the next branch. The trailing _rowid_ settles ties: two lines with the same
        // 单号 and Dindex still come out in one definite order.
        if (names.contains(QStringLiteral("单号")) && names.contains(QStringLiteral("Dindex")))
            order = QStringLiteral("\"单号\", \"Dindex\", _rowid_");
        else if (names.contains(QStringLiteral("单号")))
            order = QStringLiteral("\"单号\", _rowid_");
        else if (names.contains(QStringLiteral("Index")))
            order = QStringLiteral("\"Index\"");
        else if (names.contains(QStringLiteral("名称")))
            order = QStringLiteral("\"名称\"");
        auto rs = m_db.openRecordset(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(dao::quoteIdentifier(table), order),
                                     dao::RecordsetType::Snapshot);
        QList<QVariantMap> rows;
        // An empty table is at eof from the start and gives an empty list, which is what an
        // expected [] is compared with.
        for (; !rs->eof(); rs->moveNext()) {
            QVariantMap r;
            for (int i = 0; i < rs->fieldCount(); ++i) {
                dao::Field f = rs->field(i);
                r.insert(f.name(), f.value());
            }
            rows << r;
        }
        return rows;
    }

    // Gives a value as the failure message shows it. Dates are written as the fixtures write them,
    // so that a line of the message can be held against after.json.
    static QString shown(const QVariant& v)
    {
        if (v.isNull())
            return QStringLiteral("Null");
        if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
            return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        // Seventeen significant digits tell any two different doubles apart, so the message shows
        // why a comparison failed: 0.1 appears as 0.10000000000000001. With fewer digits the
        // expected and the actual value could read the same.
        if (v.typeId() == QMetaType::Double)
            return QString::number(v.toDouble(), 'g', 17);
        return v.toString();
    }

    // The type of the expected JSON value chooses the comparison, not the type of the column. A
    // text column holding "5" therefore matches an expected number 5.
    static bool matches(const QJsonValue& expected, const QVariant& actual, bool exact)
    {
        if (expected.isNull())
            return actual.isNull();
        // Null has to be settled before any conversion. A Null turns into false or an empty text
        // when converted, and would then pass for a stored false or "". As it is, an expected ""
        // does not match a Null.
        if (actual.isNull())
            return false;
        if (expected.isBool())
            return actual.toBool() == expected.toBool();
        if (expected.isDouble()) {
            bool ok = false;
            const double a = actual.toDouble(&ok);
            if (!ok)
                return false;
            // The tolerance absorbs binary rounding: 0.1 + 0.2 is stored as 0.30000000000000004
            // and matches an expected 0.3, since they differ by about 5e-17. With "_exact" the
            // same pair is a difference.
            return exact ? a == expected.toDouble() : std::abs(a - expected.toDouble()) <= 1e-9;
        }
        // Only the day is compared; a time of day in the stored value is dropped before the texts
        // are set side by side.
        if (actual.typeId() == QMetaType::QDate || actual.typeId() == QMetaType::QDateTime)
            return actual.toDate().toString(QStringLiteral("yyyy-MM-dd")) == expected.toString();
        return actual.toString() == expected.toString();
    }

    // Limits the printed row to the columns the case speaks of. A column the row does not have
    // prints as Null, because value() of a missing key is an invalid QVariant.
    static QString rowText(const QVariantMap& row, const QStringList& columns)
    {
        QStringList parts;
        for (const QString& c : columns)
            parts << c + QLatin1Char('=') + shown(row.value(c));
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }

    // The differences between the expected tables and the file, one line each.
    QStringList compare(const QJsonObject& expected, const QJsonObject& before, const QString& where)
    {
        // The switch is read once from the expected object and holds for each table of this
        // comparison, those taken over from before.json included.
        const bool exact = expected.value(QStringLiteral("_exact")).toBool();
        QStringList out;
        QStringList tables = expected.keys();
        // Tables only before.json names join the list, to be held to their starting rows. This
        // catches an operation that writes where the case did not expect it. With an empty before,
        // as the step checks pass it, only the tables named in the check are compared.
        for (const QString& t : before.keys())
            if (!expected.contains(t))
                tables << t;
        for (const QString& table : std::as_const(tables)) {
            if (table.startsWith(QLatin1Char('_')))
                continue;
            const QJsonValue want = expected.contains(table) ? expected.value(table) : before.value(table);
            const QList<QVariantMap> rows = actualRows(table);
            // An object, the form used for AutoNum, counts as a list of one row. The table must
            // then hold exactly one row to match.
            QJsonArray wantRows = want.isObject() ? QJsonArray{want.toObject()} : want.toArray();
            // The union of the columns over the expected rows, in the order they first appear. It
            // only shapes the message; the comparison below goes by the columns of each single
            // expected row.
            QStringList columns;
            for (const QJsonValue& r : std::as_const(wantRows))
                for (const QString& c : r.toObject().keys())
                    if (!columns.contains(c))
                        columns << c;
            // The row count is compared first, and the loop is not entered when it differs, so
            // at(i) stays within both lists. An expected [] thus demands an empty table.
            bool differs = rows.size() != wantRows.size();
            for (qsizetype i = 0; !differs && i < rows.size(); ++i) {
                const QJsonObject w = wantRows.at(i).toObject();
                // A column the table does not have counts as a difference of its own. Without the
                // contains() check, an expected null under a misspelt column name would match the
                // invalid QVariant that value() returns, and the mistake would go unnoticed.
                for (auto it = w.begin(); it != w.end(); ++it)
                    if (!rows.at(i).contains(it.key()) || !matches(it.value(), rows.at(i).value(it.key()), exact))
                        differs = true;
            }
            if (!differs)
                continue;
            // Once one value differs, the whole table is printed on both sides, because a missing
            // or extra row shifts those after it and a single pair would say little.
            QStringList wanted, actual;
            for (const QJsonValue& r : std::as_const(wantRows))
                wanted << QString::fromUtf8(QJsonDocument(r.toObject()).toJson(QJsonDocument::Compact));
            for (const QVariantMap& r : rows)
                actual << rowText(r, columns);
            out << QStringLiteral("%1, %2:\n  expected %3\n  actual   %4")
                       .arg(where, table, wanted.join(QStringLiteral("\n           ")),
                            actual.join(QStringLiteral("\n           ")));
        }
        return out;
    }

    // Builds the document a step hands to the store. Header and lines each go through row() with
    // their own table from KindInfo, so a date is recognised by the columns of the table it
    // belongs to.
    Document document(DocumentKind kind, const QJsonObject& o)
    {
        const data::DocumentKindInfo& info = data::KindInfo(kind);
        Document d;
        d.kind = kind;
        d.header = row(info.headerTable, o.value(QStringLiteral("header")).toObject());
        for (const QJsonValue& l : o.value(QStringLiteral("lines")).toArray()) {
            DocumentLine line;
            line.cells = row(info.lineTable, l.toObject());
            // The line number is held twice, as the field dindex and as the cell it is read from.
            // A line without "Dindex" in the JSON gets 0.
            line.dindex = line.cells.value(QStringLiteral("Dindex")).toInt();
            d.lines << line;
        }
        return d;
    }

private:
    dao::Database& m_db;
    // Date columns by table name, filled by dateColumns() as tables come up.
    QHash<QString, QSet<QString>> m_dates;
};

// A key the step leaves out arrives as Undefined, whose toArray() is empty. That is how a step
// without "answers" or "expectAlerts" comes to mean none.
QStringList texts(const QJsonValue& v)
{
    QStringList out;
    for (const QJsonValue& t : v.toArray())
        out << t.toString();
    return out;
}

} // namespace

// Each test function builds its own StockFixture, so no test sees rows, counters or stock left by
// another, and they can be run one by one. Where a test compares file hashes, the hash is taken
// after its own preparation and before the call under test.
class tst_DocumentStore : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test function. The tests rely on it for having the
    // store's questions answered through a MessageBoxScript.
    void initTestCase() { test::useScriptedBoxes(); }

    // Qt Test pairs a slot with the slot of the same name plus _data, and runs the former once per
    // row the latter adds. The two must be renamed together, and the column names must match the
    // QFETCH names.
    void golden_data();
    void golden();
    void duplicateOutsideHeaderBurnsNoNumber_data();
    void duplicateOutsideHeaderBurnsNoNumber();
    void storedLinesComeInDindexOrder();
    void badDocumentRefusedWhole_data();
    void badDocumentRefusedWhole();
    void withoutShownVersionRefused_data();
    void withoutShownVersionRefused();
    void eventWaitsUntilTheSaveHasEnded();
    void totalsAreSumsOfRoundedLines_data();
    void totalsAreSumsOfRoundedLines();
    void editOfStoredLinesKeepsStoredFigures();
    void stockTakingAfterIsBeforePlusLoss();
    void wholeUnitWithoutPackRatio_data();
    void wholeUnitWithoutPackRatio();
    void cataloguePriceAskedOnceWithItsDecimals();
    void linesOfOtherCellsInTheirOwnColumns();
};

void tst_DocumentStore::golden_data()
{
    QTest::addColumn<QString>("folder");
    const QDir root(QStringLiteral(QZ_FIXTURES));
    const QStringList cases = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // Stops on a wrong or empty fixture path and prints it; otherwise the run would merely have no
    // cases to go through and could pass for a good one.
    QVERIFY2(!cases.isEmpty(), qPrintable(root.path()));
    for (const QString& c : cases)
        if (QFileInfo::exists(root.filePath(c) + QStringLiteral("/steps.json"))) // window cases live beside
            QTest::newRow(qPrintable(c)) << root.filePath(c);
}

// Runs one folder: load the starting rows, carry out the steps against the store, compare the
// tables. What goes wrong in a step is collected, not reported at once, so later steps still run
// and one failure shows the whole picture. Only a broken case, such as an unknown kind or op, ends
// it early.
void tst_DocumentStore::golden()
{
    QFETCH(QString, folder);
    const QJsonValue before = readJson(folder + QStringLiteral("/before.json"));
    const QJsonValue steps = readJson(folder + QStringLiteral("/steps.json"));
    const QJsonValue after = readJson(folder + QStringLiteral("/after.json"));
    QVERIFY(before.isObject());
    QVERIFY(steps.isArray());
    QVERIFY(after.isObject());

    test::StockFixture f;
    // Golden refers to the fixture's database, so it is declared after the fixture and is
    // destroyed before it.
    Golden g(f.db());
    g.load(before.toObject());

    QStringList faults;
    int n = 0;
    // An edit, void or delete comes from a window that showed the document: the version it had
    // when a step last found it stored (none for a number never stored).
    QHash<QString, QByteArray> shown;
    // Looks the document up just before the step acts. While it is stored, the version handed over
    // is the current one; once it is gone, the last one seen is used. Voiding a number twice
    // therefore passes the version seen at the first void, as a window left open would. These
    // cases do not hand over an outdated version of a document that is still stored.
    auto shownVersion = [&](DocumentKind kind, const QString& number) {
        const QByteArray now = data::StoredDocumentVersion(f.db(), kind, number);
        if (!now.isEmpty())
            shown.insert(number, now);
        return shown.value(number);
    };
    for (const QJsonValue& sv : steps.toArray()) {
        const QJsonObject s = sv.toObject();
        const QString op = s.value(QStringLiteral("op")).toString();
        // Steps are numbered from 1 in the messages, and deleteRows steps count too, so the number
        // is the position in steps.json.
        const QString where = QStringLiteral("step %1 (%2)").arg(++n).arg(op);
        // Done before the kind is looked up and the script is set up, because this op does not
        // call the store. The continue also passes over the expectations: "check", "expectAlerts"
        // and the like have no effect on such a step.
        if (op == QStringLiteral("deleteRows")) {
            g.deleteRows(s.value(QStringLiteral("table")).toString(), s.value(QStringLiteral("where")).toObject());
            continue;
        }
        const std::optional<DocumentKind> kind = kindOf(s.value(QStringLiteral("kind")).toString());
        // Guards the *kind below, which must not be read when empty. deletePlan may leave the kind
        // out, as it works on a purchase plan in any case.
        QVERIFY2(kind || op == QStringLiteral("deletePlan"), qPrintable(where + QStringLiteral(": kind")));

        // A new script for each step, so an answer left over from one step cannot serve a question
        // of the next.
        ui::MessageBoxScript script;
        // Anything but exactly "Yes" is taken as No.
        for (const QString& a : texts(s.value(QStringLiteral("answers"))))
            script.answer(a == QStringLiteral("Yes") ? ui::Answer::Yes : ui::Answer::No);

        // Emptied per step, so that the sound checked below comes from an alert of this step and
        // not from an earlier one.
        alerts::AlertRecord::clear();
        data::StoreOutcome out;
        if (op == QStringLiteral("save")) {
            out = data::SaveNewDocument(f.db(), g.document(*kind, s.value(QStringLiteral("document")).toObject()));
        } else if (op == QStringLiteral("replace")) {
            const Document d = g.document(*kind, s.value(QStringLiteral("document")).toObject());
            // The number is taken from the document itself, so the JSON header of a replace step
            // has to carry it; void and deletePlan take theirs from the step's "number".
            out = data::ReplaceDocument(f.db(), d, shownVersion(*kind, d.number()));
        } else if (op == QStringLiteral("void")) {
            const QString number = s.value(QStringLiteral("number")).toString();
            out = data::VoidDocument(f.db(), *kind, number, shownVersion(*kind, number));
        } else if (op == QStringLiteral("deletePlan")) {
            const QString number = s.value(QStringLiteral("number")).toString();
            out = data::DeletePlan(f.db(), number, shownVersion(DocumentKind::PurchasePlan, number));
        } else {
            QFAIL(qPrintable(where + QStringLiteral(": unknown op")));
        }

        // A step that says nothing is expected to succeed; a refusal has to be written down with
        // "expectStored": false.
        const bool expectStored = s.value(QStringLiteral("expectStored")).toBool(true);
        if (out.stored != expectStored)
            faults << QStringLiteral("%1: stored %2, expected %3").arg(where).arg(out.stored).arg(expectStored);
        if (s.contains(QStringLiteral("expectNumber")) && out.number != s.value(QStringLiteral("expectNumber")).toString())
            faults << QStringLiteral("%1: number %2").arg(where, out.number);
        // Compared as whole lists, so an alert the case does not mention, a missing one or a
        // changed order is reported. Leaving the key out demands that the step raises none.
        const QStringList alerts = texts(s.value(QStringLiteral("expectAlerts")));
        if (out.alerts != alerts)
            faults << QStringLiteral("%1: alerts\n  expected %2\n  actual   %3")
                          .arg(where, alerts.join(QStringLiteral(" | ")), out.alerts.join(QStringLiteral(" | ")));
        // Optional, and not described at the top of the file: the sound number of the last alert
        // in this step. A step that raised no alert counts as 0.
        if (s.contains(QStringLiteral("expectLastSound"))) {
            const auto& record = alerts::AlertRecord::entries();
            const int sound = record.isEmpty() ? 0 : record.last().sound;
            if (sound != s.value(QStringLiteral("expectLastSound")).toInt())
                faults << QStringLiteral("%1: last alert's sound %2").arg(where).arg(sound);
        }
        // Checked in both directions: a question nobody scripted and a scripted answer nobody
        // asked for are equally reported, so a case pins down the number of questions too.
        if (!script.unexpected().isEmpty() || script.pending() != 0)
            faults << QStringLiteral("%1: questions not as scripted (%2 unused): %3")
                          .arg(where)
                          .arg(script.pending())
                          .arg(script.unexpected().join(QStringLiteral(" / ")));
        // The empty object stands for before, which limits a check between steps to the tables it
        // lists. The comparison at the end gets the real before and so also covers tables the case
        // does not name.
        if (s.contains(QStringLiteral("check")))
            faults << g.compare(s.value(QStringLiteral("check")).toObject(), QJsonObject(), where);
    }
    faults << g.compare(after.toObject(), before.toObject(), QStringLiteral("after"));
    // A known fault of the store stays visible in the run (and fails once mended, to be unmarked).
    const QString knownFault = after.toObject().value(QStringLiteral("_knownFault")).toString();
    // The empty string applies the mark to whichever data row is running. The mark attaches to the
    // next check only, so nothing that verifies may come between this and the QVERIFY2 below.
    if (!knownFault.isEmpty())
        QEXPECT_FAIL("", qPrintable(knownFault), Continue);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

// A save that meets a duplicate outside the header table (a catalogue code written by a
// trigger, a line a unique index refuses) fails the same way every time: it is shown once
// and moves no counter, instead of burning numbers on attempts that cannot succeed.
void tst_DocumentStore::duplicateOutsideHeaderBurnsNoNumber_data()
{
    // Both columns work together: setup is the SQL that makes a duplicate certain, and
    // secondDindex decides whether the two lines themselves collide.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("secondDindex");
    // The trigger fires when the header row goes in and adds catalogue code 2030011, which the
    // test has already put there. The lines are numbered 1 and 2, so the catalogue is the only
    // place where something collides.
    QTest::newRow("catalogue code") << QStringLiteral(
        "CREATE TRIGGER \"dupDrug\" AFTER INSERT ON \"药品请领\" BEGIN "
        "INSERT INTO \"药品名录\" (\"编号\", \"名称\") VALUES ('2030011', '重复'); END")
                                    << 2;
    // Here both lines carry Dindex 1 under the same 单号. The first goes in and the second is
    // refused by the index, by which time part of the document has been written.
    QTest::newRow("line") << QStringLiteral("CREATE UNIQUE INDEX \"uqLine\" ON \"请领药品\" (\"单号\", \"Dindex\")") << 1;
}

void tst_DocumentStore::duplicateOutsideHeaderBurnsNoNumber()
{
    QFETCH(QString, setup);
    QFETCH(int, secondDindex);
    test::StockFixture f;
    f.addDrug(QStringLiteral("2030011"));
    f.addBatch(QStringLiteral("012030011K050812"), QStringLiteral("01"), QStringLiteral("2030011"), QStringLiteral("K0508"),
               100, 12);
    f.db().execute(QStringLiteral("INSERT INTO \"库房资料\" (\"编号\", \"名称\") VALUES ('01', '药库')"));
    f.db().execute(setup);
    // Read after the setup SQL and before the save, so the comparison below sees only what the
    // save did to the counter.
    const QVariant counterBefore = f.db().scalar(QStringLiteral("SELECT \"药品请领\" FROM \"AutoNum\""));

    Document d;
    d.kind = DocumentKind::Requisition;
    d.header = {{QStringLiteral("日期"), QDate(2026, 3, 9)}, {QStringLiteral("库房"), QStringLiteral("01")}};
    for (int dindex : {1, secondDindex}) {
        DocumentLine l;
        l.dindex = dindex;
        l.cells = {{QStringLiteral("编号"), QStringLiteral("2030011")}, {QStringLiteral("名称"), QStringLiteral("阿莫西林胶囊")},
                   {QStringLiteral("单位"), QStringLiteral("粒")},      {QStringLiteral("批号"), QStringLiteral("K0508")},
                   {QStringLiteral("进价"), 12.0},                      {QStringLiteral("请领数量"), 5.0}};
        d.lines << l;
    }
    ui::MessageBoxScript script;
    const data::StoreOutcome out = data::SaveNewDocument(f.db(), d);
    QVERIFY(!out.stored);
    QCOMPARE(out.alerts.size(), 1);
    // 3022 is the number DAO gives a duplicate key value. Only the beginning is compared, which
    // leaves the rest of the text open. The size check before it makes sure the alert came once
    // and not once per attempt.
    QVERIFY2(out.alerts.first().startsWith(QStringLiteral("错误号：3022")), qPrintable(out.alerts.first()));
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT \"药品请领\" FROM \"AutoNum\"")), counterBefore);
    // The header row must be gone as well, and the batch must still hold its 100 although two
    // lines of 5 were to be taken from it: a refusal half-way through leaves nothing behind.
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"药品请领\"")).toInt(), 0);
    QCOMPARE(f.stock(QStringLiteral("012030011K050812"), QStringLiteral("数量")).toDouble(), 100.0);
}

void tst_DocumentStore::storedLinesComeInDindexOrder()
{
    // The header and lines are written with plain SQL and not through a save, because the test
    // needs them in an order of its own choosing.
    test::StockFixture f;
    f.addDrug(QStringLiteral("2030011"));
    f.db().execute(QStringLiteral("INSERT INTO \"库存损耗\" (\"单号\", \"日期\", \"库房\") VALUES ('SH2603090', ?, '01')"),
                   {QDate(2026, 3, 9)});
    // Stored out of order and with a gap, as an edit that inserted a row leaves them.
    for (const int dindex : {5, 1, 3})
        f.db().execute(QStringLiteral("INSERT INTO \"损耗药品\" (\"单号\", \"Dindex\", \"编号\", \"损耗数量\") "
                                      "VALUES ('SH2603090', ?, '2030011', ?)"),
                       {dindex, dindex * 10});
    const std::optional<Document> d = data::ReadStoredDocument(f.db(), DocumentKind::Loss, QStringLiteral("SH2603090"));
    QVERIFY(d);
    QCOMPARE(d->lines.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // Each quantity was stored as ten times its Dindex, so 10, 30, 50 show that a line kept
        // its own cells while being sorted. The numbers 1, 3, 5 also show that the gaps are kept
        // and the lines are not renumbered.
        const int dindex = QList<int>{1, 3, 5}.at(i);
        QCOMPARE(d->lines.at(i).dindex, dindex);
        QCOMPARE(d->lines.at(i).number(QStringLiteral("损耗数量")), dindex * 10.0);
    }
    QCOMPARE(d->headerText(QStringLiteral("库房")), QStringLiteral("01"));
    // A number that is not stored gives an empty optional and not a document without lines.
    QVERIFY(!data::ReadStoredDocument(f.db(), DocumentKind::Loss, QStringLiteral("SH2603091")));
}

namespace {

// A data file with what the good documents below name: rooms 01 and 02, a supplier and a
// customer, a drug of 10 粒 a box and a batch of it in room 01.
void addBadDocumentFixture(test::StockFixture& f)
{
    // The names here are the ones goodDocument() fills in, and the two must be changed together.
    // The listed rooms matter as well: the case of a room not listed relies on there being no 09.
    f.addDrug(QStringLiteral("2030011"));
    f.addBatch(QStringLiteral("012030011K050812"), QStringLiteral("01"), QStringLiteral("2030011"), QStringLiteral("K0508"),
               100, 12);
    f.db().execute(QStringLiteral("INSERT INTO \"库房资料\" (\"编号\", \"名称\") VALUES ('01', '药库'), ('02', '门市')"));
    f.db().execute(QStringLiteral("INSERT INTO \"供货单位\" (\"编号\", \"名称\", \"发生金额\") VALUES ('1', '供货甲', 0)"));
    f.db().execute(QStringLiteral("INSERT INTO \"分销客户\" (\"编号\", \"名称\", \"发生金额\") VALUES ('1', '客户甲', 0)"));
}

// A document of kind that the store takes as it is: one line of 2 粒 from batch K0508.
Document goodDocument(DocumentKind kind)
{
    // The column names come from KindInfo, since the kinds call their room, partner, amount and
    // quantity columns differently. An empty name means the kind has no such column, and the
    // header then goes without it.
    const data::DocumentKindInfo& info = data::KindInfo(kind);
    Document d;
    d.kind = kind;
    d.header = {{QStringLiteral("日期"), QDate(2026, 3, 9)}, {QStringLiteral("行数"), 1}, {info.roomColumn, QStringLiteral("01")}};
    if (!info.targetRoomColumn.isEmpty())
        d.header.insert(info.targetRoomColumn, QStringLiteral("02"));
    if (!info.partnerTable.isEmpty())
        d.header.insert(info.partnerColumn, kind == DocumentKind::Sale ? QStringLiteral("客户甲") : QStringLiteral("供货甲"));
    // 24 is the amount of the one line below: 2 粒 at 12.
    if (!info.amountColumn.isEmpty())
        d.header.insert(info.amountColumn, 24.0);
    DocumentLine l;
    l.dindex = 1;
    l.cells = {{QStringLiteral("编号"), QStringLiteral("2030011")}, {QStringLiteral("名称"), QStringLiteral("阿莫西林胶囊")},
               {QStringLiteral("单位"), QStringLiteral("粒")},      {QStringLiteral("批号"), QStringLiteral("K0508")},
               {QStringLiteral("进价"), 12.0},                      {info.quantityColumn, 2.0}};
    // The expiry date is added for the stock-in alone; the other kinds draw on batch K0508, which
    // the fixture has already stored.
    if (kind == DocumentKind::StockIn)
        l.cells.insert(QStringLiteral("效期"), QDate(2027, 6, 30));
    d.lines << l;
    return d;
}

using Change = std::function<void(Document&)>;

// Makes a change that overwrites one header value. The closure captures by copy because it is kept
// in the test table and runs long after the data function has returned.
Change header(const QString& column, const QVariant& value)
{
    return [=](Document& d) { d.header.insert(column, value); };
}

// The same for a cell of the first line. The document must have a line when the change runs, which
// goodDocument() sees to.
Change cell(const QString& column, const QVariant& value)
{
    return [=](Document& d) { d.lines[0].set(column, value); };
}

} // namespace

// The test table keeps its values by meta type, so types of our own have to be declared before
// addColumn and QFETCH can use them. The macro has to stand at global scope, outside the
// namespaces above.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(qz::data::DocumentKind)

// Bad values at the store's door: refused whole with the alert naming the field and the line;
// the data file and the counters as they were.
void tst_DocumentStore::badDocumentRefusedWhole_data()
{
    QTest::addColumn<DocumentKind>("kind");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("alert");

    const auto line = [](const char* column, const char* why) {
        return QStringLiteral("第1行药品的'%1'%2，单据不能保存！").arg(QString::fromUtf8(column), QString::fromUtf8(why));
    };
    const QString notNumber = line("数量", "不是数字");
    const QString tooLarge = line("数量", "超出范围");
    // 51 characters, one more than the limit of 50 named in the alerts, so the cases sit right at
    // the edge. The remark further down does the same with 256 against 255.
    const QString long50 = QString(51, u'药');
    QTest::newRow("NaN quantity") << DocumentKind::Sale << false << cell(QStringLiteral("数量"), qQNaN()) << notNumber;
    QTest::newRow("\"nan\" quantity") << DocumentKind::Sale << false << cell(QStringLiteral("数量"), QStringLiteral("nan")) << notNumber;
    QTest::newRow("\"inf\" quantity") << DocumentKind::Loss << false << cell(QStringLiteral("损耗数量"), QStringLiteral("inf"))
                                     << line("损耗数量", "不是数字");
    // 1e308 still fits a double, but ten 粒 to the box make it 1e309, which overflows to infinity.
    // The value typed in is finite, so the range has to be judged on the converted quantity.
    QTest::newRow("1e308 boxes") << DocumentKind::StockIn << false
                                 << Change([](Document& d) {
                                        d.lines[0].set(QStringLiteral("单位"), QStringLiteral("盒"));
                                        d.lines[0].set(QStringLiteral("数量"), 1e308);
                                    })
                                 << tooLarge;
    // 1e14 boxes are 1e15 粒. With the price at 1 the amount is only 1e14, so the quantity and not
    // the amount is what must be named.
    QTest::newRow("1e14 boxes at ratio 10") << DocumentKind::StockIn << false
                                            << Change([](Document& d) {
                                                   d.lines[0].set(QStringLiteral("单位"), QStringLiteral("盒"));
                                                   d.lines[0].set(QStringLiteral("数量"), 1e14);
                                                   d.lines[0].set(QStringLiteral("进价"), 1.0); // its amount fits
                                               })
                                            << tooLarge;
    QTest::newRow("\"五\" in a number column") << DocumentKind::Sale << false << cell(QStringLiteral("进价"), QStringLiteral("五"))
                                             << line("进价", "不是数字");
    QTest::newRow("amount beyond currency") << DocumentKind::Sale << false << header(QStringLiteral("售价合计"), 1e300)
                                            << QStringLiteral("'售价合计'超出范围，单据不能保存！");
    QTest::newRow("garbage date") << DocumentKind::Requisition << false << header(QStringLiteral("日期"), QStringLiteral("明天吧"))
                                  << QStringLiteral("'日期'不是日期，单据不能保存！");
    QTest::newRow("garbage expiry") << DocumentKind::StockIn << false << cell(QStringLiteral("效期"), QStringLiteral("xx"))
                                    << line("效期", "不是日期");
    QTest::newRow("empty room") << DocumentKind::StockIn << false << header(QStringLiteral("库房"), QString())
                                << QStringLiteral("'库房'为空，单据不能保存！");
    QTest::newRow("empty transfer target") << DocumentKind::Transfer << false << header(QStringLiteral("目标库房"), QString())
                                           << QStringLiteral("'目标库房'为空，单据不能保存！");
    // The fixture lists rooms 01 and 02. The code 09 is filled in, so this is told apart from an
    // empty room and gets an alert that quotes the code.
    QTest::newRow("room not listed") << DocumentKind::Transfer << false << header(QStringLiteral("目标库房"), QStringLiteral("09"))
                                     << QStringLiteral("目标库房'09'不存在，单据不能保存！");
    // A single blank counts as empty, just as the empty text does for the rooms above.
    QTest::newRow("empty customer") << DocumentKind::Sale << false << header(QStringLiteral("客户"), QStringLiteral(" "))
                                    << QStringLiteral("'客户'为空，单据不能保存！");
    QTest::newRow("no date") << DocumentKind::Loss << false << header(QStringLiteral("日期"), QVariant())
                             << QStringLiteral("'日期'为空，单据不能保存！");
    QTest::newRow("no quantity") << DocumentKind::Requisition << false << cell(QStringLiteral("请领数量"), QVariant())
                                 << line("请领数量", "为空");
    // Quantity and price are each acceptable alone, but 1e7 × 1e9 = 1e16 is beyond a currency
    // value, which ends near 9.22e14. The alert names the computed column 售价合计 and not either of
    // the two typed in.
    QTest::newRow("amount beyond currency from the line")
        << DocumentKind::Sale << false
        << Change([](Document& d) {
               d.lines[0].set(QStringLiteral("数量"), 1e7);
               d.lines[0].set(QStringLiteral("单价"), 1e9);
           })
        << line("售价合计", "超出范围");
    // One line is 1e6 × 6e8 = 6e14 and fits; the second, a copy of it, brings the sum to 1.2e15,
    // which does not. No single line is to blame, so the alert names the totals without a line
    // number.
    QTest::newRow("lines within currency, their sum beyond")
        << DocumentKind::Sale << false
        << Change([](Document& d) {
               d.lines[0].set(QStringLiteral("数量"), 1e6);
               d.lines[0].set(QStringLiteral("单价"), 6e8);
               d.lines << d.lines[0];
           })
        << QStringLiteral("'进价合计'或'售价合计'超出范围，单据不能保存！");
    QTest::newRow("no lines") << DocumentKind::Sale << false << Change([](Document& d) { d.lines.clear(); })
                              << QStringLiteral("单据中没有药品，单据不能保存！");
    QTest::newRow("line without drug") << DocumentKind::Loss << false << cell(QStringLiteral("编号"), QString())
                                       << line("编号", "为空");
    QTest::newRow("long 备注") << DocumentKind::Sale << false << header(QStringLiteral("备注"), QString(256, u'注'))
                             << QStringLiteral("'备注'超过255个字符，单据不能保存！");
    QTest::newRow("long 名称") << DocumentKind::Requisition << false << cell(QStringLiteral("名称"), long50)
                             << line("名称", "超过50个字符");
    QTest::newRow("long 产地") << DocumentKind::StockIn << false << cell(QStringLiteral("产地"), long50) << line("产地", "超过50个字符");
    QTest::newRow("long 生产企业") << DocumentKind::Sale << false << cell(QStringLiteral("生产企业"), long50)
                               << line("生产企业", "超过50个字符");
    QTest::newRow("long 发票号") << DocumentKind::StockIn << false << header(QStringLiteral("发票号"), long50)
                              << QStringLiteral("'发票号'超过50个字符，单据不能保存！");
    QTest::newRow("long 药品会计 on edit") << DocumentKind::Loss << true << header(QStringLiteral("药品会计"), long50)
                                      << QStringLiteral("'药品会计'超过50个字符，单据不能保存！");
    QTest::newRow("NaN on edit") << DocumentKind::Sale << true << cell(QStringLiteral("数量"), qQNaN()) << notNumber;
    // 42 is no value of the enum. The empty Change is recognised by the if (change) in the test
    // and is not called, since the kind alone is to cause the refusal.
    QTest::newRow("unknown kind") << DocumentKind(42) << false << Change() << data::UnknownKindText();
}

void tst_DocumentStore::badDocumentRefusedWhole()
{
    QFETCH(DocumentKind, kind);
    QFETCH(bool, edit);
    QFETCH(Change, change);
    QFETCH(QString, alert);

    test::StockFixture f;
    addBadDocumentFixture(f);
    ui::MessageBoxScript script;
    // An unknown kind has no KindInfo to build from, so the document is made as a sale and given
    // its odd kind afterwards.
    Document d = goodDocument(data::IsKnownKind(kind) ? kind : DocumentKind::Sale);
    QByteArray shown;
    // For an edit the good document is saved first and the change is applied only after that. The
    // stored document is thus in order, and the refusal can only come from the edit.
    if (edit) {
        const data::StoreOutcome stored = data::SaveNewDocument(f.db(), d);
        QVERIFY2(stored.stored, qPrintable(stored.alerts.join(QLatin1Char('|'))));
        d.header.insert(QStringLiteral("单号"), stored.number);
        shown = data::StoredDocumentVersion(f.db(), d.kind, stored.number);
    }
    d.kind = kind;
    if (change)
        change(d);
    // Taken after the preparing save, so an equal hash at the end means the refused call altered
    // nothing in the file, counters and stock included.
    const QByteArray before = test::fileHash(f.path());

    const data::StoreOutcome out = edit ? data::ReplaceDocument(f.db(), d, shown) : data::SaveNewDocument(f.db(), d);
    QVERIFY(!out.stored);
    QCOMPARE(out.alerts, QStringList{alert});
    if (!data::IsKnownKind(kind)) // the kind is refused before any version is looked at
        QCOMPARE(data::VoidDocument(f.db(), kind, QStringLiteral("XS1"), QByteArrayLiteral("shown")).alerts, QStringList{alert});
    // The refusal comes without any question; a box shown here would mean the store went on to ask
    // about a document it was going to turn down.
    QVERIFY(script.shown().isEmpty());
    QCOMPARE(test::fileHash(f.path()), before);
}

// An edit, void or delete handed no version of the document as shown is refused: nobody can
// tell whether another seat changed what the clerk saw, and nothing is written.
void tst_DocumentStore::withoutShownVersionRefused_data()
{
    QTest::addColumn<DocumentKind>("kind");
    // The action travels as an int, which saves declaring a meta type for StoreAction; the test
    // casts it back.
    QTest::addColumn<int>("action");
    QTest::newRow("edit") << DocumentKind::StockIn << int(data::StoreAction::Edit);
    QTest::newRow("void") << DocumentKind::Sale << int(data::StoreAction::Void);
    QTest::newRow("delete a plan") << DocumentKind::PurchasePlan << int(data::StoreAction::Delete);
}

void tst_DocumentStore::withoutShownVersionRefused()
{
    QFETCH(DocumentKind, kind);
    QFETCH(int, action);
    test::StockFixture f;
    addBadDocumentFixture(f);
    ui::MessageBoxScript script;
    Document d = goodDocument(kind);
    const data::StoreOutcome stored = data::SaveNewDocument(f.db(), d);
    QVERIFY2(stored.stored, qPrintable(stored.alerts.join(QLatin1Char('|'))));
    d.header.insert(QStringLiteral("单号"), stored.number);
    // Changes the quantity from 2 to 1, so the edit would really alter the file if it were let
    // through. With an unchanged document an equal hash would prove little.
    d.lines[0].set(data::KindInfo(kind).quantityColumn, 1.0);
    const QByteArray before = test::fileHash(f.path());

    const auto a = data::StoreAction(action);
    // The empty braces are the missing version. Apart from that the calls name a document that is
    // stored, so nothing else gives a reason to refuse them.
    const data::StoreOutcome out = a == data::StoreAction::Edit ? data::ReplaceDocument(f.db(), d, {})
        : a == data::StoreAction::Void                          ? data::VoidDocument(f.db(), kind, stored.number, {})
                                                                : data::DeletePlan(f.db(), stored.number, {});
    QVERIFY(!out.stored);
    // A missing version is reported apart from an outdated one: changedMeanwhile stays false, and
    // the text is the one for a document not shown.
    QVERIFY(!out.changedMeanwhile);
    QCOMPARE(out.alerts, QStringList{data::UnshownDocumentText(a)});
    QCOMPARE(test::fileHash(f.path()), before);
    // A refusal must not leave a transaction open, or later work on this connection would run
    // inside it.
    QCOMPARE(f.db().transactionLevel(), 0);
}

// What the store tells the user during a save is shown after the save's transaction has ended:
// a toast shown while a box is up waits for its 确定 in a loop of its own, and a handler run
// inside the transaction would write into it.
void tst_DocumentStore::eventWaitsUntilTheSaveHasEnded()
{
    test::StockFixture f;
    addBadDocumentFixture(f);
    Document d = goodDocument(DocumentKind::Sale);
    d.header.insert(QStringLiteral("客户"), QStringLiteral("客户乙")); // not listed: refused inside the transaction

    // Collects the transaction level at two moments: when the queued call gets to run and when the
    // toast shows. Both are expected to be 0, that is, outside a transaction.
    QList<int> levels;
    QObject receiver;
    // Queued, so it does not run here but as soon as an event loop turns. Should the save run a
    // loop of its own while its transaction is open, this call would be served there and record a
    // level above 0.
    QMetaObject::invokeMethod(&receiver, [&] { levels << f.db().transactionLevel(); }, Qt::QueuedConnection);
    // The level the file is at when the toast shows.
    struct ShowWatch : QObject {
        std::function<void()> shown;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            // The filter sits on the application and sees the events of other objects too, so the
            // cast picks out the toast. Returning false lets each event go on to its receiver.
            if (e->type() == QEvent::Show && qobject_cast<alerts::fPopTip*>(o))
                shown();
            return false;
        }
    } watch;
    watch.shown = [&] { levels << f.db().transactionLevel(); };
    qApp->installEventFilter(&watch);
    const data::StoreOutcome out = data::SaveNewDocument(f.db(), d);
    // Removed right after the save, so that a toast showing later adds no third entry to the list.
    qApp->removeEventFilter(&watch);
    QVERIFY(!out.stored);
    QCOMPARE(out.alerts, QStringList{data::PartnerMissingText(DocumentKind::Sale, QStringLiteral("客户乙"))});
    QCOMPARE(f.alertTexts(), out.alerts); // the toast was shown
    // Lets the queued call run if no loop has served it during the save.
    QCoreApplication::processEvents();
    // The length matters as much as the zeros: fewer entries mean that the toast or the queued
    // call never came, more mean that it showed twice.
    QCOMPARE(levels, (QList<int>{0, 0}));
}

namespace {

// One line as the totals tests state it: the quantity, the price that goes into 进价, and the
// selling price.
struct PricedLine {
    double quantity, cost, sale;
};

// One drug of ratio 1 in room 01 with a large batch at cost 1.2346, the rooms and partners the
// kinds name; a document of kind with these lines, its handed-in totals 999999.
Document pricedDocument(test::StockFixture& f, DocumentKind kind, const QList<PricedLine>& lines)
{
    // Besides building the document this fills the fixture with the drug, rooms, partners and one
    // batch per line, so it may be called once per fixture. With ratio 1 a quantity is already in
    // loose units and no conversion disturbs the figures.
    const data::DocumentKindInfo& info = data::KindInfo(kind);
    f.addDrug(QStringLiteral("2030011"), QStringLiteral("阿莫西林胶囊"), QStringLiteral("粒"), QStringLiteral("粒"), 1);
    f.db().execute(QStringLiteral("INSERT INTO \"库房资料\" (\"编号\", \"名称\") VALUES ('01', '药库'), ('02', '门市')"));
    f.db().execute(QStringLiteral("INSERT INTO \"供货单位\" (\"编号\", \"名称\", \"发生金额\") VALUES ('1', '供货甲', 0)"));
    f.db().execute(QStringLiteral("INSERT INTO \"分销客户\" (\"编号\", \"名称\", \"发生金额\") VALUES ('1', '客户甲', 0)"));
    Document d;
    d.kind = kind;
    // 999999 is far from what any of the lines add up to, so a total copied from the header
    // instead of computed from the lines stands out at once.
    d.header = {{QStringLiteral("日期"), QDate(2026, 3, 9)},
                {QStringLiteral("行数"), int(lines.size())},
                {QStringLiteral("进价合计"), 999999.0},
                {QStringLiteral("售价合计"), 999999.0},
                {QStringLiteral("差价合计"), 999999.0}};
    if (!info.roomColumn.isEmpty())
        d.header.insert(info.roomColumn, QStringLiteral("01"));
    if (!info.targetRoomColumn.isEmpty())
        d.header.insert(info.targetRoomColumn, QStringLiteral("02"));
    if (!info.partnerTable.isEmpty())
        d.header.insert(info.partnerColumn, kind == DocumentKind::Sale ? QStringLiteral("客户甲") : QStringLiteral("供货甲"));
    // A return needs its type as well; as a return to the supplier it goes with the supplier 供货甲
    // set above.
    if (kind == DocumentKind::Return)
        d.header.insert(QStringLiteral("单据类型"), data::ReturnToSupplier);
    int i = 0;
    for (const PricedLine& p : lines) {
        // Each line its own batch, so that every kind finds the row it names.
        const QString batch = QStringLiteral("B%1").arg(++i);
        // 1000 in stock covers the small quantities of these tests, so the kinds that take stock
        // out do not run short.
        f.addBatch(QStringLiteral("012030011") + batch, QStringLiteral("01"), QStringLiteral("2030011"), batch, 1000, p.cost);
        DocumentLine l;
        l.dindex = i;
        // The selling price goes into 单价 for a sale and into 售价 for the other kinds, while
        // quantityColumn names the kind's own quantity.
        l.cells = {{QStringLiteral("编号"), QStringLiteral("2030011")}, {QStringLiteral("名称"), QStringLiteral("阿莫西林胶囊")},
                   {QStringLiteral("单位"), QStringLiteral("粒")},      {QStringLiteral("批号"), batch},
                   {QStringLiteral("进价"), p.cost},                     {info.quantityColumn, p.quantity},
                   {kind == DocumentKind::Sale ? QStringLiteral("单价") : QStringLiteral("售价"), p.sale},
                   // what a window or a file might hand in: never what is stored
                   {QStringLiteral("进价合计"), p.quantity * p.cost}};
        if (kind == DocumentKind::StockIn)
            l.cells.insert(QStringLiteral("效期"), QDate(2027, 6, 30));
        d.lines << l;
    }
    return d;
}

// What the partner's account stands at. The query has no WHERE and relies on the fixture having a
// single supplier and a single customer. Kinds without a partner give 0, so the checks on it hold
// for them by themselves.
double partnerAmount(test::StockFixture& f, DocumentKind kind)
{
    const data::DocumentKindInfo& info = data::KindInfo(kind);
    if (info.partnerTable.isEmpty())
        return 0;
    return f.db().scalar(QStringLiteral("SELECT \"发生金额\" FROM %1").arg(dao::quoteIdentifier(info.partnerTable))).toDouble();
}

} // namespace

Q_DECLARE_METATYPE(QList<PricedLine>)

// Every kind's lines carry quantity × price rounded once to the cent, and its totals are the
// sums of those amounts whatever the header handed in said; the partner moves by that total.
void tst_DocumentStore::totalsAreSumsOfRoundedLines_data()
{
    // lineCosts are the expected 进价合计 of the lines in order; cost and sale are the header totals.
    // The margin is not listed, as the test derives it from those two.
    QTest::addColumn<DocumentKind>("kind");
    QTest::addColumn<QList<PricedLine>>("lines");
    QTest::addColumn<QList<double>>("lineCosts");
    QTest::addColumn<double>("cost");
    QTest::addColumn<double>("sale");

    // 0.15 × 6.633 = 0.99495: one cent rounding gives 0.99, a four-place one first 1.00.
    QTest::newRow("stock-in below half a cent") << DocumentKind::StockIn << QList<PricedLine>{{0.15, 6.633, 7}}
                                                << QList<double>{0.99} << 0.99 << 1.05;
    // three lines of 1.006: 1.01 each, 3.03 in all (the rounded sum of the products is 3.02)
    const QList<PricedLine> thirds{{1, 1.006, 1.5}, {1, 1.006, 1.5}, {1, 1.006, 1.5}};
    // The same three lines go through six kinds with the same expected figures: cost 3 × 1.01 =
    // 3.03, sale 3 × 1.5 = 4.5. Sales have rows of their own below, and the stock-taking, whose
    // totals are made up differently, has its own test.
    QTest::newRow("stock-in three lines") << DocumentKind::StockIn << thirds << QList<double>{1.01, 1.01, 1.01} << 3.03 << 4.5;
    QTest::newRow("requisition three lines") << DocumentKind::Requisition << thirds << QList<double>{1.01, 1.01, 1.01} << 3.03 << 4.5;
    QTest::newRow("loss three lines") << DocumentKind::Loss << thirds << QList<double>{1.01, 1.01, 1.01} << 3.03 << 4.5;
    QTest::newRow("transfer three lines") << DocumentKind::Transfer << thirds << QList<double>{1.01, 1.01, 1.01} << 3.03 << 4.5;
    QTest::newRow("return three lines") << DocumentKind::Return << thirds << QList<double>{1.01, 1.01, 1.01} << 3.03 << 4.5;
    QTest::newRow("plan three lines") << DocumentKind::PurchasePlan << thirds << QList<double>{1.01, 1.01, 1.01} << 3.03 << 4.5;
    // a sale's cost is rounded too: three sales at 1.2346 cost 1.23 each
    QTest::newRow("sale cost of four decimals") << DocumentKind::Sale
                                                << QList<PricedLine>{{1, 1.2346, 25}, {1, 1.2346, 25}, {1, 1.2346, 25}}
                                                << QList<double>{1.23, 1.23, 1.23} << 3.69 << 75.0;
    // 2.78 − 1.875: the margin is 2.78 − 1.88 = 0.90
    QTest::newRow("sale margin of rounded sides") << DocumentKind::Sale << QList<PricedLine>{{1, 1.875, 2.78}}
                                                  << QList<double>{1.88} << 1.88 << 2.78;
}

void tst_DocumentStore::totalsAreSumsOfRoundedLines()
{
    QFETCH(DocumentKind, kind);
    QFETCH(QList<PricedLine>, lines);
    QFETCH(QList<double>, lineCosts);
    QFETCH(double, cost);
    QFETCH(double, sale);

    test::StockFixture f;
    ui::MessageBoxScript script;
    // The answers are there for the stock-in. Other kinds may leave them unused, which is why this
    // test does not look at what remains in the script.
    script.answer(ui::Answer::No).answer(ui::Answer::No); // the stock-in's catalogue prices
    const Document d = pricedDocument(f, kind, lines);
    const data::StoreOutcome out = data::SaveNewDocument(f.db(), d);
    QVERIFY2(out.stored, qPrintable(out.alerts.join(QLatin1Char('|'))));

    const std::optional<Document> stored = data::ReadStoredDocument(f.db(), kind, out.number);
    QVERIFY(stored);
    QCOMPARE(stored->headerNumber(QStringLiteral("进价合计")), cost);
    QCOMPARE(stored->headerNumber(QStringLiteral("售价合计")), sale);
    // The difference is brought to two decimals before comparing, because subtracting two amounts
    // in binary, as in 4.5 − 3.03, need not give exactly 1.47.
    QCOMPARE(stored->headerNumber(QStringLiteral("差价合计")), data::AsShown(sale - cost, QStringLiteral("0.00")));
    QCOMPARE(stored->lines.size(), lineCosts.size());
    for (qsizetype i = 0; i < lineCosts.size(); ++i) {
        const DocumentLine& l = stored->lines.at(i);
        QCOMPARE(l.number(QStringLiteral("进价合计")), lineCosts.at(i));
        // Each line's margin is checked against the line's own stored amounts. It must be the
        // difference of the rounded sides, not a rounding of the unrounded difference.
        QCOMPARE(l.number(QStringLiteral("进销差价")),
                 data::AsShown(l.number(QStringLiteral("售价合计")) - l.number(QStringLiteral("进价合计")), QStringLiteral("0.00")));
        if (kind == DocumentKind::Sale)
            QCOMPARE(l.number(QStringLiteral("金额")), l.number(QStringLiteral("售价合计")));
    }
    const QString amountColumn = data::KindInfo(kind).amountColumn;
    // The partner starts at 0, so after one save its account must equal the document's amount
    // column exactly once.
    if (!amountColumn.isEmpty())
        QCOMPARE(partnerAmount(f, kind), stored->headerNumber(amountColumn));

    // The void takes back what was stored.
    QVERIFY(data::VoidDocument(f.db(), kind, out.number, data::StoredDocumentVersion(f.db(), kind, out.number)).stored);
    // The account is back where it began, so the void subtracted the same rounded amount that the
    // save had added.
    QCOMPARE(partnerAmount(f, kind), 0.0);
}

// An edit whose lines price and count as stored keeps the stored figures, even those an older
// rule wrote (a sum of unrounded lines); once a line changes, every figure follows the lines.
void tst_DocumentStore::editOfStoredLinesKeepsStoredFigures()
{
    test::StockFixture f;
    ui::MessageBoxScript script;
    Document d = pricedDocument(f, DocumentKind::Sale, {{1, 1.006, 1.5}, {1, 1.006, 1.5}, {1, 1.006, 1.5}});
    data::StoreOutcome out = data::SaveNewDocument(f.db(), d);
    QVERIFY2(out.stored, qPrintable(out.alerts.join(QLatin1Char('|'))));
    // as an older program stored it
    f.db().execute(QStringLiteral("UPDATE \"药品销售\" SET \"进价合计\" = 3.02, \"差价合计\" = 1.48"));
    // These are the unrounded figures: 1 × 1.006 a line, with 1.5 − 1.006 = 0.494 as margin. Their
    // sum 3.018 gives the 3.02 set in the header above, where the save itself had stored 3.03.
    f.db().execute(QStringLiteral("UPDATE \"销售药品\" SET \"进价合计\" = 1.006, \"进销差价\" = 0.494"));
    // A round starting value, from which both an unwanted movement and the expected one can be
    // read off.
    f.db().execute(QStringLiteral("UPDATE \"分销客户\" SET \"发生金额\" = 100"));

    d.header.insert(QStringLiteral("单号"), out.number);
    // A wrong total is handed in with the edit, to show that 售价合计 comes out as the stored 4.5 and
    // not as what the header claims.
    d.header.insert(QStringLiteral("售价合计"), 999999.0);
    // The version is read after the UPDATEs above. One taken right after the save would describe
    // the document before they changed it.
    out = data::ReplaceDocument(f.db(), d, data::StoredDocumentVersion(f.db(), DocumentKind::Sale, out.number));
    QVERIFY2(out.stored, qPrintable(out.alerts.join(QLatin1Char('|'))));
    std::optional<Document> stored = data::ReadStoredDocument(f.db(), DocumentKind::Sale, out.number);
    QCOMPARE(stored->headerNumber(QStringLiteral("进价合计")), 3.02);
    QCOMPARE(stored->headerNumber(QStringLiteral("售价合计")), 4.5);
    QCOMPARE(stored->headerNumber(QStringLiteral("差价合计")), 1.48);
    QCOMPARE(stored->lines.at(0).number(QStringLiteral("进价合计")), 1.006);
    // The total is the same before and after this edit, so the account must not move.
    QCOMPARE(partnerAmount(f, DocumentKind::Sale), 100.0);

    // Changing one line is enough to have the others recomputed: the first line, untouched here,
    // goes from 1.006 to 1.01 below.
    d.lines[2].set(QStringLiteral("数量"), 2.0);
    out = data::ReplaceDocument(f.db(), d, data::StoredDocumentVersion(f.db(), DocumentKind::Sale, out.number));
    QVERIFY2(out.stored, qPrintable(out.alerts.join(QLatin1Char('|'))));
    stored = data::ReadStoredDocument(f.db(), DocumentKind::Sale, out.number);
    QCOMPARE(stored->headerNumber(QStringLiteral("进价合计")), 4.03); // 1.01 + 1.01 + 2.01
    // 1.5 + 1.5 + 2 × 1.5 = 6.0, up from 4.5. The customer's account moves by just that
    // difference, from 100 to 101.5.
    QCOMPARE(stored->headerNumber(QStringLiteral("售价合计")), 6.0);
    QCOMPARE(stored->lines.at(0).number(QStringLiteral("进价合计")), 1.01);
    QCOMPARE(partnerAmount(f, DocumentKind::Sale), 101.5);
}

// The stock-taking's totals: 损益合计 adds the lines' 盘点损益金额, 盘点前货值 is the before-counts
// × price rounded once, and 盘点后货值 is the one plus the other, so the two values stored differ
// by the profit or loss stored (a fen more than Σ after × price here).
void tst_DocumentStore::stockTakingAfterIsBeforePlusLoss()
{
    test::StockFixture f;
    ui::MessageBoxScript script;
    f.addDrug(QStringLiteral("2030011"), QStringLiteral("阿莫西林胶囊"), QStringLiteral("粒"), QStringLiteral("粒"), 1);
    f.db().execute(QStringLiteral("INSERT INTO \"库房资料\" (\"编号\", \"名称\") VALUES ('01', '药库')"));
    Document d;
    d.kind = DocumentKind::StockTaking;
    d.header = {{QStringLiteral("日期"), QDate(2026, 3, 9)}, {QStringLiteral("盘点库房"), QStringLiteral("01")},
                {QStringLiteral("损益合计"), 999999.0}};
    // 7 → 10 at 0.335: before 2.345 a line, loss-or-profit 3 × 0.335 = 1.005 → 1.01
    for (int i = 1; i <= 2; ++i) {
        const QString batch = QStringLiteral("B%1").arg(i);
        // The batch holds 7 at 0.335. The line carries only the count afterwards, so the 7 that
        // the expected figures start from has to come from this stock.
        f.addBatch(QStringLiteral("012030011") + batch, QStringLiteral("01"), QStringLiteral("2030011"), batch, 7, 0.335);
        DocumentLine l;
        l.dindex = i;
        l.cells = {{QStringLiteral("编号"), QStringLiteral("2030011")}, {QStringLiteral("名称"), QStringLiteral("阿莫西林胶囊")},
                   {QStringLiteral("单位"), QStringLiteral("粒")},      {QStringLiteral("批号"), batch},
                   {QStringLiteral("进价"), 0.335},                      {QStringLiteral("盘点后库存数"), 10.0}};
        d.lines << l;
    }
    const data::StoreOutcome out = data::SaveNewDocument(f.db(), d);
    QVERIFY2(out.stored, qPrintable(out.alerts.join(QLatin1Char('|'))));
    const std::optional<Document> stored = data::ReadStoredDocument(f.db(), DocumentKind::StockTaking, out.number);
    // The two lines are added before rounding: 14 × 0.335 = 4.69. Rounding each 2.345 first would
    // give 4.70.
    QCOMPARE(stored->headerNumber(QStringLiteral("盘点前货值")), 4.69); // 2 × 2.345, not 2.35 + 2.35
    // Counted directly, 2 × 10 × 0.335 would be 6.70. The expected 6.71 keeps 盘点后货值 − 盘点前货值 equal
    // to the stored 损益合计 of 2.02.
    QCOMPARE(stored->headerNumber(QStringLiteral("盘点后货值")), 6.71); // 4.69 + 2.02
    QCOMPARE(stored->lines.at(0).number(QStringLiteral("盘点损益金额")), 1.01);
    // 1.01 + 1.01, the sum of the rounded line amounts; the 999999 handed in leaves no trace.
    QCOMPARE(stored->headerNumber(QStringLiteral("损益合计")), 2.02);
}

// A drug whose 整散比 is empty while its two units differ (a drug a repair stood in for), or 0 or
// a text (a master import, an older file): a quantity in its whole unit has no loose figure, and
// every posting of one is refused naming the drug, before anything is stored; its loose unit
// still posts as loose. A new line in a unit the drug does not have is refused by name, as the
// pickers refuse it; a stored line in one (an older document, a unit renamed since) is taken
// back, and kept by an edit, as loose.
void tst_DocumentStore::wholeUnitWithoutPackRatio_data()
{
    QTest::addColumn<DocumentKind>("kind");
    QTest::addColumn<int>("action"); // 0 a new save; 1 an edit, 2 a void of one saved while the ratio was set
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("stockAfter"); // 粒 of batch K0508 in room 01 (100 at first); -1: refused
    QTest::addColumn<QVariant>("ratio");    // 整散比 at the action
    // Names for the action numbers, used only to make the rows below readable; the test itself
    // compares with 0 and 1.
    const int save = 0, edit = 1, voided = 2;
    const QVariant none;
    QTest::newRow("stock-in saved in 盒") << DocumentKind::StockIn << save << "盒" << -1.0 << none;
    QTest::newRow("sale voided in 盒") << DocumentKind::Sale << voided << "盒" << -1.0 << none;
    QTest::newRow("transfer edited in 盒") << DocumentKind::Transfer << edit << "盒" << -1.0 << none;
    QTest::newRow("return voided in 盒") << DocumentKind::Return << voided << "盒" << -1.0 << none;
    QTest::newRow("stock-taking saved in 盒") << DocumentKind::StockTaking << save << "盒" << -1.0 << none;
    QTest::newRow("stock-taking voided in 盒") << DocumentKind::StockTaking << voided << "盒" << -1.0 << none;
    // The document carries 2 粒, so 98 means it was posted as 2 loose units and 100 that it was
    // taken back in full.
    QTest::newRow("sale saved in 粒") << DocumentKind::Sale << save << "粒" << 98.0 << none;
    QTest::newRow("sale voided in 粒") << DocumentKind::Sale << voided << "粒" << 100.0 << none; // 98 after its save
    QTest::newRow("stock-in saved in 箱, a unit the drug lacks") << DocumentKind::StockIn << save << "箱" << -1.0 << none;
    QTest::newRow("sale voided in 箱, a unit the drug lacks") << DocumentKind::Sale << voided << "箱" << 100.0 << none;
    QTest::newRow("an edit keeping a stored line in 箱 posts it as loose")
        << DocumentKind::Sale << edit << "箱" << 98.0 << none;
    // Differs from the row above only in the refusal. The -1 also keeps the test from turning the
    // stored line into 箱, so here the unit is new to the line and not one it already had.
    QTest::newRow("an edit turning a line in 粒 into 箱") << DocumentKind::Sale << edit << "箱" << -1.0 << none;
    // A ratio of 0, and the text in the next row, must be treated like an empty one and not be
    // used for converting.
    QTest::newRow("sale voided in 盒 at ratio 0") << DocumentKind::Sale << voided << "盒" << -1.0 << QVariant(0);
    QTest::newRow("stock-in edited in 盒 at a ratio that is a text")
        << DocumentKind::StockIn << edit << "盒" << -1.0 << QVariant(QStringLiteral("十"));
}

void tst_DocumentStore::wholeUnitWithoutPackRatio()
{
    QFETCH(DocumentKind, kind);
    QFETCH(int, action);
    QFETCH(QString, unit);
    QFETCH(double, stockAfter);
    QFETCH(QVariant, ratio);
    test::StockFixture f;
    addBadDocumentFixture(f);
    ui::MessageBoxScript script;
    Document d = goodDocument(kind);
    d.lines[0].set(QStringLiteral("单位"), unit);
    // With ten 粒 to the box, 12 a 粒 is 120 a box. The price has to fit the unit so that the line
    // still refers to the batch the fixture holds.
    d.lines[0].set(QStringLiteral("进价"), unit == QStringLiteral("盒") ? 120.0 : 12.0); // batch K0508's 12 a 粒
    const bool lacked = unit == QStringLiteral("箱");
    QByteArray shown;
    // Stored while the ratio was set; a line in 箱 where it is taken as an older document holds
    // it (saved in 粒, then turned), else in 粒.
    if (action != 0) {
        // The copy is saved in 粒 where the unit is 箱, because a new line in 箱 would be refused and
        // there would be nothing to edit or void.
        Document first = d;
        if (lacked)
            first.lines[0].set(QStringLiteral("单位"), QStringLiteral("粒"));
        const data::StoreOutcome stored = data::SaveNewDocument(f.db(), first);
        QVERIFY2(stored.stored, qPrintable(stored.alerts.join(QLatin1Char('|'))));
        // Turns the stored line into 箱 directly in the table, for the rows that expect it to be
        // accepted. There is no WHERE, as the one line just saved is the only one in that table.
        if (lacked && stockAfter >= 0)
            f.db().execute(QStringLiteral("UPDATE \"%1\" SET \"单位\" = ?").arg(data::KindInfo(kind).lineTable), {unit});
        d.header.insert(QStringLiteral("单号"), stored.number);
        // Read after the unit was turned, so the version fits the document as it now stands and
        // the call is not refused for that reason.
        shown = data::StoredDocumentVersion(f.db(), kind, stored.number);
    }
    // The ratio is set only now. A document being edited or voided was thus saved while conversion
    // still worked, which is the situation under test.
    f.db().execute(QStringLiteral("UPDATE \"药品名录\" SET \"整散比\" = ?"), {ratio});
    const QByteArray before = test::fileHash(f.path());

    const data::StoreOutcome out = action == 0 ? data::SaveNewDocument(f.db(), d)
        : action == 1                          ? data::ReplaceDocument(f.db(), d, shown)
                                               : data::VoidDocument(f.db(), kind, d.number(), shown);
    if (stockAfter < 0) {
        QVERIFY(!out.stored);
        // Two different texts: a unit the drug lacks is answered with the units it has, while a
        // missing ratio sends the user to the catalogue. The unit decides which one applies, and
        // each is the only alert.
        QCOMPARE(out.alerts, QStringList{lacked ? QStringLiteral("药品'阿莫西林胶囊'没有'箱'这个单位，请选择'盒'或'粒'")
                                                : QStringLiteral("药品'阿莫西林胶囊'的整散比未设置，请先在药品名录中设置")});
        QCOMPARE(test::fileHash(f.path()), before);
        return;
    }
    QVERIFY2(out.stored, qPrintable(out.alerts.join(QLatin1Char('|'))));
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT \"数量\" FROM \"FCKC\" WHERE \"批号\" = 'K0508' AND \"库房\" = '01'")).toDouble(),
             stockAfter);
}

// The stock-in's offer of a new catalogue price shows the price per loose unit with the decimals
// it has and stores it as a batch keeps its cost, so that the price per box it came from comes
// back whole (not 5.80000008 from 0.24166667 × 24); a later stock-in at the same price asks
// nothing.
void tst_DocumentStore::cataloguePriceAskedOnceWithItsDecimals()
{
    test::StockFixture f;
    f.addDrug(QStringLiteral("2030011"), QStringLiteral("阿莫西林胶囊"), QStringLiteral("盒"), QStringLiteral("片"), 24);
    // Catalogue prices are per loose unit. 0.5 and 0.6 differ from the new 12.32 / 24 and 5.8 /
    // 24, so the save has to ask about both.
    f.db().execute(QStringLiteral("UPDATE \"药品名录\" SET \"进价\" = 0.5, \"售价\" = 0.6"));
    f.db().execute(QStringLiteral("INSERT INTO \"库房资料\" (\"编号\", \"名称\") VALUES ('01', '药库')"));
    f.db().execute(QStringLiteral("INSERT INTO \"供货单位\" (\"编号\", \"名称\", \"发生金额\") VALUES ('1', '供货甲', 0)"));
    Document d;
    d.kind = DocumentKind::StockIn;
    d.header = {{QStringLiteral("日期"), QDate(2026, 3, 9)}, {QStringLiteral("库房"), QStringLiteral("01")},
                {QStringLiteral("供货商"), QStringLiteral("供货甲")}};
    DocumentLine l;
    l.dindex = 1;
    l.cells = {{QStringLiteral("编号"), QStringLiteral("2030011")}, {QStringLiteral("名称"), QStringLiteral("阿莫西林胶囊")},
               {QStringLiteral("单位"), QStringLiteral("盒")},      {QStringLiteral("批号"), QStringLiteral("A1")},
               {QStringLiteral("进价"), 12.32},                      {QStringLiteral("售价"), 5.8},
               {QStringLiteral("数量"), 10.0},                       {QStringLiteral("效期"), QDate(2027, 6, 30)}};
    d.lines << l;
    {
        // The block ends the life of this script before the second one is made further down.
        ui::MessageBoxScript script;
        script.answer(ui::Answer::Yes).answer(ui::Answer::Yes);
        QVERIFY(data::SaveNewDocument(f.db(), d).stored);
        QCOMPARE(script.shown().size(), 2);
        // The cost is asked first and the selling price second: 12.32 / 24 = 0.51333333 and 5.8 /
        // 24 = 0.24166667, both shown to eight decimals and per 片, the loose unit.
        QVERIFY2(script.shown().at(0).text.endsWith(QStringLiteral("每片0.51333333元?")), qPrintable(script.shown().at(0).text));
        QVERIFY2(script.shown().at(1).text.endsWith(QStringLiteral("每片0.24166667元?")), qPrintable(script.shown().at(1).text));
    }
    // Neither query has a WHERE, since the fixture has just this one drug.
    const double cost = f.db().scalar(QStringLiteral("SELECT \"进价\" FROM \"药品名录\"")).toDouble();
    const double sale = f.db().scalar(QStringLiteral("SELECT \"售价\" FROM \"药品名录\"")).toDouble();
    QCOMPARE(rt::PriceText(cost), QStringLiteral("0.51333333"));
    QCOMPARE(rt::PriceText(cost * 24), QStringLiteral("12.32"));
    QCOMPARE(rt::PriceText(sale * 24), QStringLiteral("5.80"));
    // As the batch of the line keeps its cost.
    QCOMPARE(cost, f.db().scalar(QStringLiteral("SELECT \"进价\" FROM \"FCKC\"")).toDouble());
    // This script has no answers. The same document is saved a second time, and since the
    // catalogue now holds its prices, no question may come up.
    ui::MessageBoxScript again;
    QVERIFY(data::SaveNewDocument(f.db(), d).stored);
    QVERIFY(again.shown().isEmpty());
}

// Lines that carry other cells than the line before (one the table lacks, another in its place,
// one fewer) each store every value in its own column.
void tst_DocumentStore::linesOfOtherCellsInTheirOwnColumns()
{
    test::StockFixture f;
    addBadDocumentFixture(f);
    ui::MessageBoxScript script;
    Document d = goodDocument(DocumentKind::Loss);
    const DocumentLine first = d.lines.first();
    d.lines.clear();
    // Each entry changes the set of cells from one line to the next: a column the table lacks,
    // then 规格, then 规格 with another value, then no extra at all. A value or column list carried
    // over from the line before would show up in the wrong place.
    const QList<std::pair<QString, QVariant>> extras = {{QStringLiteral("窗口列"), QStringLiteral("不存")},
                                                        {QStringLiteral("规格"), QStringLiteral("0.25g")},
                                                        {QStringLiteral("规格"), QStringLiteral("0.5g")},
                                                        {QString(), QVariant()}};
    for (int i = 0; i < extras.size(); ++i) {
        DocumentLine l = first;
        l.dindex = i + 1;
        // Quantities 2, 3, 4, 5 differ from line to line, so each stored line can be recognised;
        // together they are 14 of the 100 in stock.
        l.set(QStringLiteral("损耗数量"), double(i + 2));
        if (!extras[i].first.isEmpty())
            l.set(extras[i].first, extras[i].second);
        // The fourth line also loses a cell the others have, so it is shorter than the line before
        // it.
        if (i == 3)
            l.cells.remove(QStringLiteral("名称"));
        d.lines << l;
    }
    d.header.insert(QStringLiteral("行数"), int(d.lines.size()));
    const data::StoreOutcome out = data::SaveNewDocument(f.db(), d);
    // The cell 窗口列 has no column to go to; it is left out and is no reason to refuse the document.
    QVERIFY2(out.stored, qPrintable(out.message()));
    const std::optional<Document> stored = data::ReadStoredDocument(f.db(), DocumentKind::Loss, out.number);
    QVERIFY(stored);
    QCOMPARE(stored->lines.size(), 4);
    // What 规格 must read line by line. The last one is empty again, although the line before it had
    // 0.5g.
    const QStringList sizes = {QString(), QStringLiteral("0.25g"), QStringLiteral("0.5g"), QString()};
    for (int i = 0; i < 4; ++i) {
        const DocumentLine& l = stored->lines.at(i);
        QCOMPARE(l.number(QStringLiteral("损耗数量")), double(i + 2));
        QCOMPARE(l.text(QStringLiteral("规格")), sizes[i]);
        // The missing 名称 reads as empty: it is neither taken over from the third line nor filled
        // in from the catalogue.
        QCOMPARE(l.text(QStringLiteral("名称")), i == 3 ? QString() : QStringLiteral("阿莫西林胶囊"));
        QCOMPARE(l.text(QStringLiteral("批号")), QStringLiteral("K0508"));
    }
}

// Supplies main() with the application object that the toast and its events need. The .moc include
// has to follow, because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(tst_DocumentStore)
#include "tst_documentstore.moc"
