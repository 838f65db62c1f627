// The purchase-plan window driven offscreen.
//
// Golden cases are folders under the fixtures named window-plan-*:
//   before.json   rows the data file starts with ({"<table>": [rows], "AutoNum": {column: value}})
//   typed.json    {"action": "new"|"edit", "operator": name,
//                  "header": {box object name: text},        typed after 新增/修改 was pressed
//                  "cells": [{"row", "col", "text"}],          typed through the cell editors
//                  "presses": n,                               presses of 确定 (the last one saves)
//                  "shown": {label name: text, "cells": [{"row", "col", "text"}]}}  before the last press
//   document.json the document value the window hands over just before the last press
//                 ({"header": {…}, "lines": [{"Dindex", column: value}], "_exact": true})
//   after.json    the rows of the data file afterwards (tables and AutoNum), "_exact" as above
// "$NEW" stands for the new plan's number (JH, today as yymmdd, the counter of before.json);
// "$TODAY" for today as yyyy-MM-dd. Numbers match within 1e-9 unless "_exact".
#include "alerts/cMsg.h"
#include "data/document.h"
#include "data/shareddata.h"
#include "widgets/documentlookup.h"
#include "documents/fAddToGrd.h"
#include "documents/fCHcgjh.h"
#include "documents/planmenu.h"
#include "lists/listrouting.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/sqltext.h"
#include "platform/runtime/dates.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messageboxscript.h"
#include "printing/tblprint.h"
#include "shell/core/optionglobals.h"
#include "support/testhelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <cmath>

using namespace qz;
using documents::fCHcgjh;

namespace {

// Drives the real purchase-plan window over a scratch data file and checks what it shows, alerts
// and stores. Each test builds a PlanFile, fills it, then opens a Window on its database and works
// the buttons, cell editors and grid. The order counts: rows and settings that the window reads at
// opening must be in place before it is built, and the Window is declared after the PlanFile so
// that it goes first. Session values, options and the alert list are shared by the whole process,
// so PlanFile and init() reset them. The text below is the alert that refuses a look-up or a close
// during entry.
const QString EnteringText = QStringLiteral(
    "在增加或修改数据时,必须确定此操作再执行其它操作或退出!您可以按下‘取消’或‘确定’按扭。");
// PlanFile puts this name into the session for every test; golden() replaces it with the operator
// of typed.json.
const QString Operator = QStringLiteral("王五");

// A file that can't be opened gives Undefined and one that can't be parsed gives an empty object.
// Both turn into an empty object under toObject(), which is what golden() tests for before it
// starts.
QJsonValue readJson(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QJsonValue(QJsonValue::Undefined);
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

// A data file as the login leaves it, with the catalogue recordset and an operator of today.
struct PlanFile : test::SharedDataFile {
    PlanFile()
    {
        data::Shared().DrugCatalogRs =
            data::Shared().MainDatabase->openRecordset(QStringLiteral("药品名录"), dao::RecordsetType::Table);
        data::session().SettingsAppName = QStringLiteral("qzgsp-test");
        data::session().CurrentOperator = Operator;
        data::session().LoginDay = rt::Today();
        // statusSettingReadAtOpening() changes these global options. A fresh value here keeps its
        // change out of the tests that run after it.
        shell::Options() = shell::OptionGlobals{};
        test::clearAlerts();
    }

    // JSON has no date type, so the column's type in the data file decides whether insert()
    // converts a text. Names are compared exactly, and an unknown column counts as no date.
    bool isDate(const QString& table, const QString& column)
    {
        for (const dao::FieldInfo& f : db().columns(table))
            if (f.name == column)
                return f.type == dao::FieldType::Date;
        return false;
    }

    // Names, marks and values grow by one in each turn, so the nth question mark binds the nth
    // column: two members give two names and VALUES (?,?). The object needs at least one member,
    // or the statement has an empty column list.
    void insert(const QString& table, const QJsonObject& o)
    {
        QStringList names, marks;
        QVariantList values;
        for (auto it = o.begin(); it != o.end(); ++it) {
            names << dao::quoteIdentifier(it.key());
            marks << QStringLiteral("?");
            QVariant v = it.value().toVariant();
            // Dates must be written yyyy-MM-dd. Any other text, and a JSON null too, becomes an
            // invalid QDate here.
            if (isDate(table, it.key()))
                v = QDate::fromString(it.value().toString(), Qt::ISODate);
            values << v;
        }
        db().execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(dao::quoteIdentifier(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                     values);
    }

    // The catalogue first, the line table last.
    void load(const QJsonObject& before)
    {
        // A table that before.json leaves out reads as an empty array and is passed over. Tables
        // other than these three and AutoNum are not loaded, so a new one has to be added to this
        // list.
        for (const QString& t : {QStringLiteral("药品名录"), QStringLiteral("采购计划"), QStringLiteral("采购药品")})
            for (const QJsonValue& r : before.value(t).toArray())
                insert(t, r.toObject());
        // The counters are updated, not inserted: this relies on AutoNum holding its row already,
        // and counters that before.json does not name keep their values.
        const QJsonObject counters = before.value(QStringLiteral("AutoNum")).toObject();
        for (auto it = counters.begin(); it != counters.end(); ++it)
            db().execute(QStringLiteral("UPDATE \"AutoNum\" SET %1 = ?").arg(dao::quoteIdentifier(it.key())),
                         {it.value().toVariant()});
    }

    // Writes one plan and its lines, numbered from 1, each 2.5 盒 of the same drug at 1.5 cost and
    // 2 sale, so a line is worth 3.75 and 5. The plan's own cost total is stored as 0 and the
    // AutoNum counter is not moved; a test that needs totals sets them itself.
    void addPlan(const QString& number, const QDate& day, int lines)
    {
        db().execute(QStringLiteral("INSERT INTO \"采购计划\" (\"单号\", \"日期\", \"行数\", \"进价合计\") VALUES (?, ?, ?, 0)"),
                     {number, day, lines});
        for (int i = 1; i <= lines; ++i)
            db().execute(QStringLiteral("INSERT INTO \"采购药品\" (\"单号\", \"Dindex\", \"编号\", \"名称\", \"单位\", \"采购数量\", "
                                        "\"进价\", \"售价\") VALUES (?, ?, '2030011', '阿莫西林胶囊', '盒', ?, 1.5, 2)"),
                         {number, i, 2.5});
    }

    // The catalogue prices are per loose unit. The first drug has 10 粒 to the 盒, so its 1.2 and
    // 1.5 show as 12.000 and 15.000 a 盒, which lineFill() checks; the second has a ratio of 1.
    void addDrugs()
    {
        db().execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\", \"规格\", \"整量单位\", \"散量单位\", \"整散比\", "
                                    "\"进价\", \"售价\") VALUES ('2030011', '阿莫西林胶囊', '0.25g', '盒', '粒', 10, 1.2, 1.5)"));
        db().execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\", \"规格\", \"整量单位\", \"散量单位\", \"整散比\", "
                                    "\"进价\", \"售价\") VALUES ('1010502', '头孢氨苄片', '0.125g', '瓶', '片', 1, 8.25, 10)"));
    }

    // A table name can't be bound as a value, so it is quoted into the statement.
    int count(const QString& table)
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + dao::quoteIdentifier(table)).toInt();
    }
    // The counter as it stands now. golden() reads it before 新增 is pressed, to work out the number
    // the new plan should get.
    int counter() { return db().scalar(QStringLiteral("SELECT \"采购计划\" FROM \"AutoNum\"")).toInt(); }
};

// The window shown offscreen, as the menu would open it (no MDI frame in a test).
struct Window {
    explicit Window(dao::Database& db)
        : w(db)
    {
        w.show();
        // A window that isn't exposed in time gives only a warning, and the test goes on; look for
        // it when focus checks fail for no clear reason.
        if (!QTest::qWaitForWindowExposed(&w))
            qWarning("window not exposed");
        QApplication::setActiveWindow(&w); // focus moves between the cell editors as on a desktop
    }
    // The destructor's body runs before the member w is destroyed, so the entry flag is already
    // down when the window goes.
    ~Window() { w.bEdit() = false; } // a test may end mid-entry: let the window go
    fCHcgjh w;
};

// Types text into the cell at row, col through its editor, as a person would.
void typeCell(fCHcgjh& w, int row, int col, const QString& text)
{
    // The QVERIFYs in this helper leave only the helper, not the test that called it. A caller
    // that must not go on after a failure asks QTest::currentTestFailed(), as golden() does.
    ui::FlexGrid* g = w.mfG();
    g->setRow(row);
    g->setCol(col);
    // EnterCell works on the grid's current cell, so row and column are set first; the editor it
    // shows depends on the column.
    w.lineGrid().EnterCell();
    QWidget* editor = w.lineGrid().visibleEditor();
    QVERIFY2(editor, qPrintable(QStringLiteral("no editor at %1,%2").arg(row).arg(col)));
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // Only a text already in the list can be chosen; findText gives -1 for any other and the
        // test fails with that text.
        const int i = combo->findText(text);
        QVERIFY2(i >= 0, qPrintable(text));
        combo->setCurrentIndex(i);
        // Setting the index in code sends no key event, so a key release follows it, as there
        // would be after a choice made with the arrow keys.
        QTest::keyRelease(combo, Qt::Key_Down);
        return;
    }
    auto* line = qobject_cast<QLineEdit*>(editor);
    QVERIFY(line);
    // The old text is removed first, or the keys would be added to it: 4 typed at the end of
    // 12.000 would read 12.0004. An empty text therefore just clears the cell.
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    QTest::keyClicks(line, text);
}

// Works on its own copy of the text. Only sameValue() calls it, so the two marks are understood in
// document.json and after.json but not in typed.json.
QString placeholders(QString text, const QString& newNumber)
{
    text.replace(QStringLiteral("$NEW"), newNumber);
    text.replace(QStringLiteral("$TODAY"), rt::Today().toString(Qt::ISODate));
    return text;
}

// Compares one value: dates by day, numbers within 1e-9 (or exactly), texts as they are.
bool sameValue(const QVariant& actual, const QJsonValue& expected, bool exact, const QString& newNumber, QString& why)
{
    // Each branch fills why before its result is known, so the caller has the message ready for a
    // failure and ignores it otherwise. A JSON null matches a Null only, not an empty text or 0.
    if (expected.isNull()) {
        why = QStringLiteral("expected Null, got %1").arg(actual.toString());
        return actual.isNull();
    }
    if (expected.isDouble()) {
        // Without ok, a text that is no number would convert to 0 and pass for an expected 0.
        bool ok = false;
        const double a = actual.toDouble(&ok);
        why = QStringLiteral("expected %1, got %2").arg(expected.toDouble(), 0, 'g', 17).arg(a, 0, 'g', 17);
        // 4.5000000001 against 4.5 differs by 1e-10: it passes here, but fails where the file sets
        // _exact.
        return ok && (exact ? a == expected.toDouble() : std::fabs(a - expected.toDouble()) < 1e-9);
    }
    const QString e = placeholders(expected.toString(), newNumber);
    QString a = actual.toString();
    // Date values are cut to their day. A text is cut to ten characters only if the expected text
    // is itself a valid ISO day, so 2026-03-01T00:00:00 matches 2026-03-01 while other texts are
    // compared whole.
    if (actual.typeId() == QMetaType::QDate)
        a = actual.toDate().toString(Qt::ISODate);
    else if (actual.typeId() == QMetaType::QDateTime)
        a = actual.toDateTime().date().toString(Qt::ISODate);
    else if (e.size() == 10 && QDate::fromString(e, Qt::ISODate).isValid())
        a = a.left(10);
    why = QStringLiteral("expected '%1', got '%2'").arg(e, a);
    return a == e;
}

void compareDocument(const data::Document& doc, const QJsonObject& expected, const QString& newNumber)
{
    // Without _exact in the file this is false, and numbers then need to match only within the
    // tolerance of sameValue().
    const bool exact = expected.value(QStringLiteral("_exact")).toBool();
    QString why;
    const QJsonObject header = expected.value(QStringLiteral("header")).toObject();
    // Only the names in document.json are compared; a further header value in the document does
    // not fail the test.
    for (auto it = header.begin(); it != header.end(); ++it)
        QVERIFY2(sameValue(doc.header.value(it.key()), it.value(), exact, newNumber, why),
                 qPrintable(QStringLiteral("header %1: %2").arg(it.key(), why)));
    const QJsonArray lines = expected.value(QStringLiteral("lines")).toArray();
    // The number of lines must agree before they are paired by position, or lines.at(i) below
    // could run past the end of the document's lines.
    QCOMPARE(doc.lines.size(), lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        const QJsonObject line = lines.at(i).toObject();
        // Checks the line's own number. The loop after it meets Dindex once more as a key and
        // compares it with the column value, so both have to carry it.
        QCOMPARE(doc.lines.at(i).dindex, line.value(QStringLiteral("Dindex")).toInt());
        for (auto it = line.begin(); it != line.end(); ++it)
            QVERIFY2(sameValue(doc.lines.at(i).value(it.key()), it.value(), exact, newNumber, why),
                     qPrintable(QStringLiteral("line %1 %2: %3").arg(i).arg(it.key(), why)));
    }
}

void compareRows(PlanFile& f, const QJsonObject& after, const QString& newNumber)
{
    const bool exact = after.value(QStringLiteral("_exact")).toBool();
    QString why;
    for (auto t = after.begin(); t != after.end(); ++t) {
        // Keys with a leading underscore, such as _exact, are instructions to this function and
        // not tables.
        if (t.key().startsWith(QLatin1Char('_')))
            continue;
        // AutoNum is read column by column from its one row. Counters are compared exactly,
        // whatever _exact says, and those that after.json leaves out are not checked.
        if (t.key() == QStringLiteral("AutoNum")) {
            const QJsonObject counters = t.value().toObject();
            for (auto c = counters.begin(); c != counters.end(); ++c)
                QVERIFY2(sameValue(f.db().scalar(QStringLiteral("SELECT %1 FROM \"AutoNum\"").arg(dao::quoteIdentifier(c.key()))),
                                   c.value(), true, newNumber, why),
                         qPrintable(QStringLiteral("AutoNum %1: %2").arg(c.key(), why)));
            continue;
        }
        // Rows are paired by position, so after.json has to list plans by 单号 and their lines by 单号
        // and then Dindex, the order asked for here.
        const bool lines = t.key() == QStringLiteral("采购药品");
        auto rs = f.db().openRecordset(QStringLiteral("SELECT * FROM %1 ORDER BY \"单号\"%2")
                                           .arg(dao::quoteIdentifier(t.key()), lines ? QStringLiteral(", \"Dindex\"") : QString()),
                                       dao::RecordsetType::Snapshot);
        const QJsonArray rows = t.value().toArray();
        int n = 0;
        for (; !rs->eof(); rs->moveNext(), ++n) {
            // A surplus row stops the test at once: with 2 rows expected and 3 stored, n reaches 2
            // and fails here. Missing rows end the loop early and are caught by the count after
            // it.
            QVERIFY2(n < rows.size(), qPrintable(QStringLiteral("%1: more rows than expected").arg(t.key())));
            const QJsonObject row = rows.at(n).toObject();
            for (auto c = row.begin(); c != row.end(); ++c)
                QVERIFY2(sameValue(rs->field(c.key()).value(), c.value(), exact, newNumber, why),
                         qPrintable(QStringLiteral("%1 row %2 %3: %4").arg(t.key()).arg(n).arg(c.key(), why)));
        }
        QCOMPARE(n, rows.size());
    }
}

// The names come in the fixed order of this list, and the tests compare them as ordered lists, so
// expected names must follow it: cmdCancel before cmdEdit. A button added to the window is watched
// only once it is added here.
QStringList enabledButtons(fCHcgjh& w)
{
    QStringList on;
    for (QPushButton* b : {w.cmdNew(), w.cmdCancel(), w.cmdEdit(), w.cmdDelete(), w.cmdChongXiao(), w.cmdFindBanHao(),
                           w.cmdFind(), w.cmdAllButton(), w.cmdList(), w.cmdPrintSet(), w.cmdPrint(), w.cmdPreview()})
        if (b->isEnabled())
            on << b->objectName();
    return on;
}

} // namespace

// Holds no fields: every test makes its own file and window, so tests can be added or moved
// without carrying state in the class. Qt Test runs the slots in the order they are declared and
// calls one ending in _data first, running its partner once for each row.
class tst_fCHcgjh : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A real modal box would wait for a person. This comes before any window is built, because
        // the tests answer every question through a script.
        test::useScriptedBoxes();
        ui::MessageBoxScript::setUnattendedLimit(2000);
    }
    // Runs before each test and each data row, so a test can compare the whole alert list with
    // what it expects.
    void init() { test::clearAlerts(); }

    void golden_data();
    void golden();
    void modes_data();
    void modes();
    void landsOnOldestAndCancelShowsItAgain();
    void deleteAsksAndLands();
    void keyWalk_data();
    void keyWalk();
    void lineFill();
    void display();
    void lookupRefusedWhileEntering();
    void closeRefusedWhileEntering();
    void printRoute_data();
    void printRoute();
    void printFieldsAndSlip();
    void roomQuestionBeforePicker();
    void statusSettingReadAtOpening();
    void registrationAndFreshWindow();
    void grab();
};

// --- golden cases ------------------------------------------------------------------------------

void tst_fCHcgjh::golden_data()
{
    QTest::addColumn<QString>("folder");
    const QDir root(QStringLiteral(QZ_FIXTURES));
    const QStringList cases = root.entryList({QStringLiteral("window-plan-*")}, QDir::Dirs, QDir::Name);
    // A wrong fixture path would otherwise give no rows, and the golden cases would go unchecked
    // without a failure.
    QVERIFY(!cases.isEmpty());
    for (const QString& c : cases)
        QTest::newRow(qPrintable(c)) << root.filePath(c);
}

void tst_fCHcgjh::golden()
{
    QFETCH(QString, folder);
    const QDir dir(folder);
    const QJsonObject before = readJson(dir.filePath(QStringLiteral("before.json"))).toObject();
    const QJsonObject typed = readJson(dir.filePath(QStringLiteral("typed.json"))).toObject();
    const QJsonObject document = readJson(dir.filePath(QStringLiteral("document.json"))).toObject();
    const QJsonObject after = readJson(dir.filePath(QStringLiteral("after.json"))).toObject();
    // Empty here means absent, unreadable or empty, since readJson() gives the same for all three.
    QVERIFY(!typed.isEmpty() && !after.isEmpty() && !document.isEmpty());

    PlanFile f;
    // Loaded before the window opens, because opening already shows a plan if there is one.
    f.load(before);
    data::session().CurrentOperator = typed.value(QStringLiteral("operator")).toString();
    // With the counter at 7 on 9 March 2026 this gives JH2603097. It is taken from the loaded file
    // before the window is touched.
    const QString newNumber = QStringLiteral("JH") + rt::Today().toString(QStringLiteral("yyMMdd"))
                              + QString::number(f.counter());
    Window win(f.db());
    fCHcgjh& w = win.w;
    const bool isNew = typed.value(QStringLiteral("action")).toString() == QStringLiteral("new");
    // One button both starts and ends an entry: after the first press 新增 or 修改 reads 确定, so the
    // same pointer serves for the later presses.
    QPushButton* confirm = isNew ? w.cmdNew() : w.cmdEdit();
    confirm->click();
    // The modes seen in these tests are 0 for browsing, 1 for a new plan and 2 for an edit.
    QCOMPARE(w.mode(), isNew ? 1 : 2);
    if (isNew)
        QCOMPARE(w.txtDanHao()->text(), newNumber);

    const QJsonObject header = typed.value(QStringLiteral("header")).toObject();
    for (auto it = header.begin(); it != header.end(); ++it) {
        // Only line edits can be filled from the header part. A name the window doesn't know, or
        // one of another kind of box, gives null and fails with that name.
        auto* box = qobject_cast<QLineEdit*>(w.control(it.key()));
        QVERIFY2(box, qPrintable(it.key()));
        box->setText(it.value().toString());
    }
    // Cells are typed in the order of the file, and that order matters: a code looked up on a line
    // fills its name, unit and prices, while unit and prices already there are kept.
    for (const QJsonValue& v : typed.value(QStringLiteral("cells")).toArray()) {
        const QJsonObject c = v.toObject();
        typeCell(w, c.value(QStringLiteral("row")).toInt(), c.value(QStringLiteral("col")).toInt(),
                 c.value(QStringLiteral("text")).toString());
        // A failure inside typeCell() has only returned from typeCell(); without this the case
        // would go on with a half-typed plan.
        if (QTest::currentTestFailed())
            return;
    }

    const int plans = f.count(QStringLiteral("采购计划"));
    const int presses = typed.value(QStringLiteral("presses")).toInt();
    // Runs one time fewer than presses says: with 2 there is one press here that a check must
    // stop, and the one further down saves. With 0 or 1 the loop is skipped and the saving press
    // still happens.
    for (int i = 1; i < presses; ++i) {
        confirm->click();
        QCOMPARE(f.count(QStringLiteral("采购计划")), plans); // a check stop stores nothing
    }
    const QJsonObject shown = typed.value(QStringLiteral("shown")).toObject();
    for (auto it = shown.begin(); it != shown.end(); ++it) {
        // The cells member is an array and no label name; the loop after this one handles it.
        if (it.key() == QStringLiteral("cells"))
            continue;
        auto* label = qobject_cast<QLabel*>(w.control(it.key()));
        QVERIFY2(label, qPrintable(it.key()));
        QCOMPARE(label->text(), it.value().toString());
    }
    for (const QJsonValue& v : shown.value(QStringLiteral("cells")).toArray()) {
        const QJsonObject c = v.toObject();
        QCOMPARE(w.mfG()->textMatrix(c.value(QStringLiteral("row")).toInt(), c.value(QStringLiteral("col")).toInt()),
                 c.value(QStringLiteral("text")).toString());
    }
    // Read while the entry is still open, so this is the value that the next press hands over for
    // storing.
    compareDocument(w.DocumentFromControls(), document, newNumber);
    if (QTest::currentTestFailed())
        return;

    confirm->click();
    // If a check stopped the save, the failure message lists the alerts, which tell which check it
    // was.
    QVERIFY2(w.lastOutcome().stored, qPrintable(test::alertTexts().join(QLatin1Char('|'))));
    QCOMPARE(w.mode(), 0);
    compareRows(f, after, newNumber);
}

// --- modes ---------------------------------------------------------------------------------------

void tst_fCHcgjh::modes_data()
{
    QTest::addColumn<int>("plans");
    QTest::addColumn<QString>("press");
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<QString>("newCaption");
    QTest::addColumn<QString>("editCaption");
    QTest::addColumn<bool>("inputs");

    // In the order of enabledButtons(). cmdChongXiao is missing on purpose: that function looks at
    // it too, so a plan window that enabled it would fail here.
    const QStringList browse{"cmdNew", "cmdEdit", "cmdDelete", "cmdFindBanHao", "cmdFind", "cmdAll", "cmdList",
                             "cmdPrintSet", "cmdPrint", "cmdPreview"};
    QTest::newRow("browse") << 2 << "" << browse << "新增 &N" << "修改 &E" << false;
    QTest::newRow("browse, no plans") << 0 << "" << QStringList{"cmdNew", "cmdAll"} << "新增 &N" << "修改 &E" << false;
    // During entry the button that was pressed stays enabled, since it now confirms, and only
    // cancel stands beside it; the other of 新增 and 修改 is off and keeps its caption.
    QTest::newRow("new") << 2 << "cmdNew" << QStringList{"cmdNew", "cmdCancel"} << "确定 &O" << "修改 &E" << true;
    QTest::newRow("new, no plans") << 0 << "cmdNew" << QStringList{"cmdNew", "cmdCancel"} << "确定 &O" << "修改 &E" << true;
    QTest::newRow("edit") << 2 << "cmdEdit" << QStringList{"cmdCancel", "cmdEdit"} << "新增 &N" << "确定 &O" << true;
}

void tst_fCHcgjh::modes()
{
    QFETCH(int, plans);
    QFETCH(QString, press);
    QFETCH(QStringList, enabled);
    QFETCH(QString, newCaption);
    QFETCH(QString, editCaption);
    QFETCH(bool, inputs);

    PlanFile f;
    f.addDrugs();
    // Gives JH2603011 on 1 March, JH2603012 on 2 March and so on, one line each.
    for (int i = 1; i <= plans; ++i)
        f.addPlan(QStringLiteral("JH260301%1").arg(i), QDate(2026, 3, i), 1);
    Window win(f.db());
    fCHcgjh& w = win.w;
    if (!press.isEmpty())
        qobject_cast<QPushButton*>(w.control(press))->click();
    QCOMPARE(enabledButtons(w), enabled);
    QCOMPARE(w.cmdNew()->text(), newCaption);
    QCOMPARE(w.cmdEdit()->text(), editCaption);
    for (QWidget* box : QList<QWidget*>{w.txtDanHao(), w.dtpDate(), w.txtBeiZhu(), w.txtYaoPingKaiJi(),
                                        w.txtCangGuanYuan(), w.txtCaiGouYuan()})
        QCOMPARE(box->isEnabled(), inputs);
    QCOMPARE(w.bEdit(), inputs);
    // Moving between plans is the reverse of typing: the data control is off exactly while the
    // boxes are on, or a move could replace a half-typed plan.
    QCOMPARE(w.dataControl().isEnabled(), !inputs);
    // The plan has no room, supplier, coefficient or supplier search.
    for (const char* absent : {"cboKF", "cboGHS", "cmdJiaGe", "cmdFindKeHu"})
        QVERIFY(!w.control(QString::fromLatin1(absent)));
    QVERIFY(!w.cboKF());
}

void tst_fCHcgjh::landsOnOldestAndCancelShowsItAgain()
{
    PlanFile f;
    f.addDrugs();
    // Stored out of date order, so that landing on 1 March shows a choice by age and not by order
    // of insertion. Only that plan has two lines, which is why a quantity in row 2 identifies it.
    f.addPlan(QStringLiteral("JH2603052"), QDate(2026, 3, 5), 1);
    f.addPlan(QStringLiteral("JH2603011"), QDate(2026, 3, 1), 2);
    f.addPlan(QStringLiteral("JH2603093"), QDate(2026, 3, 9), 1);
    Window win(f.db());
    fCHcgjh& w = win.w;
    QCOMPARE(w.txtDanHao()->text(), QStringLiteral("JH2603011"));
    QCOMPARE(w.mfG()->textMatrix(2, fCHcgjh::ColQty), QStringLiteral("2.5"));

    // Away to the newest, then a new plan abandoned: the plan under the cursor comes back, the
    // list is not reloaded.
    w.headerRecordset()->moveLast();
    // Moving the recordset in code is followed by this call, which brings the plan under the
    // cursor onto the form.
    w.OnReposition();
    QCOMPARE(w.txtDanHao()->text(), QStringLiteral("JH2603093"));
    w.cmdNew()->click();
    QVERIFY(w.txtDanHao()->text().startsWith(QStringLiteral("JH")));
    // A drug other than the stored plan's, so that finding 2030011 in row 1 after cancel proves
    // the old line was shown again and not just left standing.
    typeCell(w, 1, fCHcgjh::ColCode, QStringLiteral("1010502"));
    w.cmdCancel()->click();
    QCOMPARE(w.mode(), 0);
    QCOMPARE(w.txtDanHao()->text(), QStringLiteral("JH2603093"));
    QCOMPARE(w.mfG()->textMatrix(1, fCHcgjh::ColCode), QStringLiteral("2030011"));
    QVERIFY(!w.cmdCancel()->isEnabled());
    // The abandoned plan has stored nothing: still the three plans from the start.
    QCOMPARE(f.count(QStringLiteral("采购计划")), 3);

    // 全部 lands on the oldest again and stays enabled.
    w.cmdAllButton()->click();
    QCOMPARE(w.txtDanHao()->text(), QStringLiteral("JH2603011"));
    QVERIFY(w.cmdAllButton()->isEnabled());
}

void tst_fCHcgjh::deleteAsksAndLands()
{
    PlanFile f;
    f.addDrugs();
    f.addPlan(QStringLiteral("JH2603011"), QDate(2026, 3, 1), 2);
    f.addPlan(QStringLiteral("JH2603052"), QDate(2026, 3, 5), 1);
    f.addPlan(QStringLiteral("JH2603093"), QDate(2026, 3, 9), 3);
    Window win(f.db());
    fCHcgjh& w = win.w;

    {
        ui::MessageBoxScript script;
        script.answer(ui::Answer::No);
        w.cmdDelete()->click();
        QCOMPARE(script.shown().size(), 1);
        const ui::ShownBox& box = script.shown().at(0);
        QCOMPARE(box.text, QStringLiteral("删除该单将不会影响现有库存数。是否真的删除 '\"JH2603011'"));
        QCOMPARE(box.buttons, ui::YesNo);
        // No is the default, so an Enter pressed by habit deletes nothing.
        QCOMPARE(box.defaultAnswer, ui::Answer::No);
        QCOMPARE(f.count(QStringLiteral("采购计划")), 3);
    }
    // The last plan deleted: its lines go with it and the first plan is shown.
    w.headerRecordset()->moveLast();
    // Goes to the newest plan, which has no successor, to see where the window lands when there is
    // no next plan.
    w.OnReposition();
    QCOMPARE(w.txtDanHao()->text(), QStringLiteral("JH2603093"));
    {
        ui::MessageBoxScript script;
        script.answer(ui::Answer::Yes);
        w.cmdDelete()->click();
        // One question only: any further box would be listed as unexpected.
        QVERIFY(script.unexpected().isEmpty());
    }
    QCOMPARE(f.count(QStringLiteral("采购计划")), 2);
    // Of 2 + 1 + 3 = 6 lines the deleted plan had 3, so 3 are left and no other plan has lost any.
    QCOMPARE(f.count(QStringLiteral("采购药品")), 3);
    QCOMPARE(w.txtDanHao()->text(), QStringLiteral("JH2603011"));
    QVERIFY(test::alertTexts().isEmpty());

    // A middle plan deleted: the next one is shown.
    {
        // JH2603011 is on the form at this point, so it goes with its 2 lines and its successor
        // JH2603052 takes its place.
        ui::MessageBoxScript script;
        script.answer(ui::Answer::Yes);
        w.cmdDelete()->click();
    }
    QCOMPARE(w.txtDanHao()->text(), QStringLiteral("JH2603052"));
    {
        ui::MessageBoxScript script;
        script.answer(ui::Answer::Yes);
        w.cmdDelete()->click();
    }
    QCOMPARE(f.count(QStringLiteral("采购计划")), 0);
    QCOMPARE(f.count(QStringLiteral("采购药品")), 0);
    QCOMPARE(w.txtDanHao()->text(), QString());
    QCOMPARE(w.mfG()->textMatrix(1, fCHcgjh::ColCode), QString());
    // With the last plan gone the window offers the same two buttons as one opened on an empty
    // file.
    QCOMPARE(enabledButtons(w), (QStringList{"cmdNew", "cmdAll"}));
}

// --- the grid ------------------------------------------------------------------------------------

void tst_fCHcgjh::keyWalk_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("caret"); // -1: at the end of the text
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    QTest::addColumn<int>("toRow");
    QTest::addColumn<int>("toCol");

    // An arrow leaves a text cell only from the matching end of its text, unless Ctrl or Alt is
    // held; otherwise it just moves the caret. The walk goes through columns 1, 2, 4, 5, 6 and 7,
    // past 3, which has no editor.
    const int none = Qt::NoModifier;
    const int last = 10; // MinGridRows 11: rows 1 … 10
    QTest::newRow("code Left, row 1: swallowed") << 1 << 1 << 0 << int(Qt::Key_Left) << none << 1 << 1;
    QTest::newRow("code Left: previous row's sale price") << 2 << 1 << 0 << int(Qt::Key_Left) << none << 1 << 7;
    // Right from the code passes over the name, because the code has already filled it, and lands
    // on the unit.
    QTest::newRow("code Right: the unit") << 1 << 1 << -1 << int(Qt::Key_Right) << none << 1 << 4;
    QTest::newRow("code Up, row 1: stays") << 1 << 1 << -1 << int(Qt::Key_Up) << none << 1 << 1;
    QTest::newRow("code Up") << 2 << 1 << -1 << int(Qt::Key_Up) << none << 1 << 1;
    QTest::newRow("code Down") << 1 << 1 << -1 << int(Qt::Key_Down) << none << 2 << 1;
    QTest::newRow("name Left") << 1 << 2 << 0 << int(Qt::Key_Left) << none << 1 << 1;
    // The name has six characters, so a caret at 2 has text on both sides.
    QTest::newRow("name Left, caret inside: stays") << 1 << 2 << 2 << int(Qt::Key_Left) << none << 1 << 2;
    QTest::newRow("name Left, caret inside, Ctrl") << 1 << 2 << 2 << int(Qt::Key_Left) << int(Qt::ControlModifier) << 1 << 1;
    QTest::newRow("name Right, caret inside, Alt") << 1 << 2 << 2 << int(Qt::Key_Right) << int(Qt::AltModifier) << 1 << 5;
    QTest::newRow("name Right: skips the unit") << 1 << 2 << -1 << int(Qt::Key_Right) << none << 1 << 5;
    QTest::newRow("name Down") << 1 << 2 << -1 << int(Qt::Key_Down) << none << 2 << 2;
    // The unit's editor is a combo box without a caret to respect, so the caret value of these two
    // rows is not used.
    QTest::newRow("unit Left: the name") << 1 << 4 << 0 << int(Qt::Key_Left) << none << 1 << 2;
    QTest::newRow("unit Right: the quantity") << 1 << 4 << 0 << int(Qt::Key_Right) << none << 1 << 5;
    QTest::newRow("quantity Left: the unit") << 1 << 5 << 0 << int(Qt::Key_Left) << none << 1 << 4;
    QTest::newRow("cost Left") << 1 << 6 << 0 << int(Qt::Key_Left) << none << 1 << 5;
    QTest::newRow("cost Left, caret at the end: stays") << 1 << 6 << -1 << int(Qt::Key_Left) << none << 1 << 6;
    QTest::newRow("cost Right, caret inside: stays") << 1 << 6 << 2 << int(Qt::Key_Right) << none << 1 << 6;
    QTest::newRow("quantity Right") << 1 << 5 << -1 << int(Qt::Key_Right) << none << 1 << 6;
    QTest::newRow("sale Right: next row's code") << 1 << 7 << -1 << int(Qt::Key_Right) << none << 2 << 1;
    // Row 10 is the last of 11 grid rows counting the heading; leaving it to the right makes the
    // grid 12 rows and lands on row 11.
    QTest::newRow("sale Right, last row: a row added") << last << 7 << -1 << int(Qt::Key_Right) << none << last + 1 << 1;
    QTest::newRow("cost Up, row 1: stays") << 1 << 6 << -1 << int(Qt::Key_Up) << none << 1 << 6;
    QTest::newRow("cost Up") << 2 << 6 << -1 << int(Qt::Key_Up) << none << 1 << 6;
    QTest::newRow("cost Down") << 1 << 6 << -1 << int(Qt::Key_Down) << none << 2 << 6;
}

void tst_fCHcgjh::keyWalk()
{
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(int, caret);
    QFETCH(int, key);
    QFETCH(int, mods);
    QFETCH(int, toRow);
    QFETCH(int, toCol);

    PlanFile f;
    f.addDrugs();
    Window win(f.db());
    fCHcgjh& w = win.w;
    w.cmdNew()->click();
    ui::FlexGrid* g = w.mfG();
    // The rows from which the walk starts. They need text in their cells, or a caret inside the
    // text could not be placed.
    for (int r : {1, 2, 10}) {
        g->setRow(r);
        QVERIFY(w.FindYaoPingZiLiao(QStringLiteral("编号"), QStringLiteral("2030011")));
    }
    // Taken before the key is pressed, as the key may add a row.
    const int rows = g->rows();
    g->setRow(row);
    g->setCol(col);
    w.lineGrid().EnterCell();
    QWidget* editor = w.lineGrid().visibleEditor();
    QVERIFY(editor);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        // An empty cell can take only caret 0 or -1, where start and end are the same place; any
        // other value would test nothing.
        QVERIFY(!line->text().isEmpty() || caret <= 0);
        line->setCursorPosition(caret < 0 ? int(line->text().size()) : caret);
    }
    QTest::keyClick(editor, Qt::Key(key), Qt::KeyboardModifiers(mods));
    QCOMPARE(g->row(), toRow);
    QCOMPARE(g->col(), toCol);
    // With 11 rows, a target of row 11 is above 10 and expects 12 rows; any smaller target expects
    // 11 still.
    QCOMPARE(g->rows(), toRow > rows - 1 ? rows + 1 : rows);
    // Column 0 holds the row number, so a row that was added shows one at this index. If none was
    // added, the index lies beyond the grid and reads as empty.
    QCOMPARE(g->textMatrix(rows, 0).isEmpty(), toRow <= rows - 1);
}

void tst_fCHcgjh::lineFill()
{
    PlanFile f;
    f.addDrugs();
    Window win(f.db());
    fCHcgjh& w = win.w;
    w.cmdNew()->click();
    ui::FlexGrid* g = w.mfG();
    g->setRow(1);
    QVERIFY(w.FindYaoPingZiLiao(QStringLiteral("编号"), QStringLiteral("2030011")));
    QCOMPARE(g->textMatrix(1, 1), QStringLiteral("2030011"));
    QCOMPARE(g->textMatrix(1, 2), QStringLiteral("阿莫西林胶囊"));
    QCOMPARE(g->textMatrix(1, 3), QStringLiteral("0.25g"));
    QCOMPARE(g->textMatrix(1, 4), QStringLiteral("盒"));
    // 1.2 a 粒 times 10 粒 to the 盒. Without a quantity the amount stays 0.00.
    QCOMPARE(g->textMatrix(1, 6), QStringLiteral("12.000"));
    QCOMPARE(g->textMatrix(1, 7), QStringLiteral("15.000"));
    QCOMPARE(g->textMatrix(1, 8), QStringLiteral("0.00"));
    QCOMPARE(w.lineGrid().cboDanWei()->count(), 2);

    // A second look-up keeps the unit and prices already there and recomputes the amounts.
    g->setTextMatrix(1, 4, QStringLiteral("粒"));
    // 3 × 1.500 = 4.50, 3 × 2.000 = 6.00 and the difference is 1.50. Had the look-up refilled the
    // line, the amounts would come from 12.000 and 15.000.
    g->setTextMatrix(1, 5, QStringLiteral("3"));
    g->setTextMatrix(1, 6, QStringLiteral("1.500"));
    g->setTextMatrix(1, 7, QStringLiteral("2.000"));
    QVERIFY(w.FindYaoPingZiLiao(QStringLiteral("编号"), QStringLiteral("2030011")));
    QCOMPARE(g->textMatrix(1, 4), QStringLiteral("粒"));
    QCOMPARE(g->textMatrix(1, 6), QStringLiteral("1.500"));
    QCOMPARE(g->textMatrix(1, 8), QStringLiteral("4.50"));
    QCOMPARE(g->textMatrix(1, 9), QStringLiteral("6.00"));
    QCOMPARE(g->textMatrix(1, 10), QStringLiteral("1.50"));
    // Row 1 is the only line with amounts at this point, so the totals equal that line.
    w.CeckMoney();
    QCOMPARE(w.lblRuKuSum()->text(), QStringLiteral("4.50"));
    QCOMPARE(w.lblChuKuSum()->text(), QStringLiteral("6.00"));
    QCOMPARE(w.lblMoney()->text(), QStringLiteral("1.50"));

    // By name; then an unknown code empties the line but its number, silently.
    g->setRow(2);
    QVERIFY(w.FindYaoPingZiLiao(QStringLiteral("名称"), QStringLiteral("头孢氨苄片")));
    QCOMPARE(g->textMatrix(2, 1), QStringLiteral("1010502"));
    // The quotes have to stay part of the code. Read as SQL, the condition would be true for every
    // drug and the look-up would succeed.
    QVERIFY(!w.FindYaoPingZiLiao(QStringLiteral("编号"), QStringLiteral("x' OR '1'='1")));
    QCOMPARE(g->textMatrix(2, 0), QStringLiteral("2"));
    for (int c = 1; c < fCHcgjh::ColCount; ++c)
        QCOMPARE(g->textMatrix(2, c), QString());
    QVERIFY(test::alertTexts().isEmpty());

    // Leaving the code cell with an unknown code empties the editor and the cell.
    typeCell(w, 3, fCHcgjh::ColCode, QStringLiteral("99x"));
    QCOMPARE(g->textMatrix(3, 1), QStringLiteral("99x"));
    // Typing writes to the cell at once, but the code is looked up only when the editor loses the
    // focus. That needs an active window, which Window sees to.
    w.txtBeiZhu()->setFocus();
    QCOMPARE(g->textMatrix(3, 1), QString());
    QCOMPARE(w.lineGrid().txtBianMa()->text(), QString());

    // The 规格 and amount cells have no editor: entering one hides the editors, the marker stays.
    g->setRow(1);
    g->setCol(fCHcgjh::ColSpec);
    w.lineGrid().EnterCell();
    QVERIFY(!w.lineGrid().visibleEditor());
    QVERIFY(w.lineGrid().Img()->isVisible());
}

void tst_fCHcgjh::display()
{
    PlanFile f;
    f.addDrugs();
    // Twelve lines are more than the 11 rows the empty grid has, so the grid must grow: the
    // heading and 12 lines make 13.
    f.addPlan(QStringLiteral("JH2603011"), QDate(2026, 3, 1), 12);
    // A header that claims one line while the line table has none for it.
    f.db().execute(QStringLiteral("INSERT INTO \"采购计划\" (\"单号\", \"日期\", \"行数\") VALUES ('JH2603092', ?, 1)"),
                   {QDate(2026, 3, 9)});
    Window win(f.db());
    fCHcgjh& w = win.w;
    ui::FlexGrid* g = w.mfG();
    QCOMPARE(w.txtDanHao()->text(), QStringLiteral("JH2603011"));
    QCOMPARE(g->rows(), 13); // one row more than its lines
    QCOMPARE(g->textMatrix(12, 0), QStringLiteral("12"));
    QCOMPARE(g->textMatrix(12, fCHcgjh::ColQty), QStringLiteral("2.5"));
    QCOMPARE(g->textMatrix(12, fCHcgjh::ColCost), QStringLiteral("1.500"));
    QCOMPARE(w.rLines().size(), 12);

    // A plan without lines: the alert, and the form stays empty.
    w.headerRecordset()->moveLast();
    w.OnReposition();
    QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("找不到该单药品名录!")});
    QCOMPARE(w.txtDanHao()->text(), QString());
    // The grid has shrunk to its empty size again, so no rows of the 12-line plan remain.
    QCOMPARE(g->rows(), 11);
    QCOMPARE(g->textMatrix(1, fCHcgjh::ColCode), QString());
}

void tst_fCHcgjh::lookupRefusedWhileEntering()
{
    PlanFile f;
    f.addDrugs();
    f.addPlan(QStringLiteral("JH2603011"), QDate(2026, 3, 1), 1);
    f.addPlan(QStringLiteral("JH2603052"), QDate(2026, 3, 5), 1);
    Window win(f.db());
    fCHcgjh& w = win.w;
    w.cmdNew()->click();
    QVERIFY(!widgets::FindDocument(w, QStringLiteral("JH2603052")));
    QCOMPARE(test::alertTexts(), QStringList{EnteringText});
    // Released by a deactivation, the window is still entering.
    w.bEdit() = false;
    test::clearAlerts();
    QVERIFY(!widgets::FindDocument(w, QStringLiteral("JH2603052")));
    QCOMPARE(test::alertTexts(), QStringList{EnteringText});
    QCOMPARE(w.mode(), 1);

    // Puts the flag back as it was during entry, so that cancel ends a normal entry.
    w.bEdit() = true;
    w.cmdCancel()->click();
    QVERIFY(widgets::FindDocument(w, QStringLiteral("JH2603052")));
    QCOMPARE(w.txtDanHao()->text(), QStringLiteral("JH2603052"));
}

void tst_fCHcgjh::closeRefusedWhileEntering()
{
    PlanFile f;
    f.addDrugs();
    Window win(f.db());
    fCHcgjh& w = win.w;
    w.cmdNew()->click();
    // close() returns false when the window turns the request down, and it stays open for the
    // cancel that follows.
    QVERIFY(!w.close());
    QCOMPARE(test::alertTexts(), QStringList{EnteringText});
    w.cmdCancel()->click();
    // The width is stored by the successful close, so it is set before it and read back after it.
    w.mfG()->setColWidth(2, 3000);
    QVERIFY(w.close());
    const QString width = settings::GetSetting(data::session().SettingsAppName, QStringLiteral("JiaHua"),
                                               QStringLiteral("Col2"), QString());
    QCOMPARE(width, QStringLiteral("3000"));
}

// --- printing ------------------------------------------------------------------------------------

void tst_fCHcgjh::printRoute_data()
{
    QTest::addColumn<QString>("geShi"); // "<none>": not set
    QTest::addColumn<bool>("gridList");
    QTest::addColumn<int>("mode");
    // Without a setting the route is that of 1. Only 0 and a text that is no number lead to the
    // grid list.
    QTest::newRow("not set: 1") << "<none>" << false << 100;
    QTest::newRow("0") << "0" << true << 0;
    QTest::newRow("1") << "1" << false << 100;
    QTest::newRow("2") << "2" << false << 101;
    QTest::newRow("3") << "3" << false << 0;
    QTest::newRow("6") << "6" << false << 0;
    // A leading space does not matter: the text still counts as 2.
    QTest::newRow("' 2'") << " 2" << false << 101;
    QTest::newRow("abc") << "abc" << true << 0;
    // Not cut to 1: it is neither 0 nor 1 nor 2, so it takes the same route as 3 and 6.
    QTest::newRow("1.5") << "1.5" << false << 0;
}

void tst_fCHcgjh::printRoute()
{
    QFETCH(QString, geShi);
    QFETCH(bool, gridList);
    QFETCH(int, mode);
    PlanFile f;
    // Saved before the window is built; the row marked as not set writes nothing.
    if (geShi != QStringLiteral("<none>"))
        settings::SaveSetting(data::session().SettingsAppName, QStringLiteral("PrintCaiGou"), QStringLiteral("GeShi"), geShi);
    Window win(f.db());
    const documents::PrintRoute route = win.w.printRoute();
    QCOMPARE(route.gridList, gridList);
    QCOMPARE(route.mode, mode);
}

void tst_fCHcgjh::printFieldsAndSlip()
{
    PlanFile f;
    f.addDrugs();
    f.addPlan(QStringLiteral("JH2603011"), QDate(2026, 3, 1), 1);
    // The totals agree with the single line, 2.5 × 1.5 = 3.75 and 2.5 × 2 = 5. No WHERE is needed,
    // as the file holds one plan.
    f.db().execute(QStringLiteral("UPDATE \"采购计划\" SET \"药品会计\" = '王五', \"仓管员\" = '赵六', \"采购员\" = '李四', "
                                  "\"备注\" = '急', \"进价合计\" = 3.75, \"售价合计\" = 5, \"差价合计\" = 1.25"));
    Window win(f.db());
    fCHcgjh& w = win.w;
    const auto fields = w.BuildPrintFields();
    // Names and values are parallel lists, so both must keep the same order. Amounts are printed
    // with two decimals: a stored 5 becomes 5.00.
    QCOMPARE(fields.names, (QStringList{"进价合计", "售价合计", "差价合计", "药品会计", "仓管员", "采购员", "备注", "单号",
                                        "单号日期"}));
    QCOMPARE(fields.values, (QStringList{"3.75", "5.00", "1.25", "王五", "赵六", "李四", "急", "JH2603011",
                                         rt::ShortDateText(QDate(2026, 3, 1))}));

    // The list of runs is shared by the process; it is emptied so that the count of 1 belongs to
    // the press below.
    printing::TblPrint::Runs().clear();
    // Saved after the window has opened, so mode 101 also shows that the format is read when
    // printing and not at opening.
    settings::SaveSetting(data::session().SettingsAppName, QStringLiteral("PrintCaiGou"), QStringLiteral("GeShi"),
                          QStringLiteral("2"));
    w.cmdPrint()->click();
    QCOMPARE(printing::TblPrint::Runs().size(), 1);
    QCOMPARE(printing::TblPrint::Runs().at(0).mode, 101);
    QCOMPARE(printing::TblPrint::Runs().at(0).preview, false);
}

// --- the picker, settings, menu --------------------------------------------------------------

void tst_fCHcgjh::roomQuestionBeforePicker()
{
    PlanFile f;
    f.addDrugs();
    Window win(f.db());
    fCHcgjh& w = win.w;
    w.cmdNew()->click();
    w.mfG()->setRow(1);
    w.mfG()->setCol(fCHcgjh::ColCode);
    w.lineGrid().EnterCell();
    QLineEdit* code = w.lineGrid().txtBianMa();
    QVERIFY(code->isVisible());
    {
        ui::MessageBoxScript script;
        // The answer is laid ready before the key is pressed, because the question comes up and is
        // answered within that key press.
        script.answerInput(QStringLiteral("02"));
        QTest::keyClick(code, Qt::Key_Plus);
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(script.shown().at(0).kind, ui::ShownBox::Input);
        QCOMPARE(script.shown().at(0).text, fCHcgjh::RoomQuestion());
        QCOMPARE(script.shown().at(0).defaultText, QString());
    }
    QVERIFY(!code->isVisible());
    QCOMPARE(code->text(), QString()); // the "+" is no character of the code
    documents::fAddToGrd* picker = documents::fAddToGrd::instance(false);
    QVERIFY(picker && picker->isVisible());
    QCOMPARE(picker->sKF, QStringLiteral("02"));
    // The window has made itself the active document, which ties the picker to this plan.
    QCOMPARE(shell::ActiveDocumentForm().document(), static_cast<shell::DocumentWindow*>(&w));

    // An answer of nothing is a room of nothing.
    documents::fAddToGrd::HideIfLoaded();
    w.lineGrid().EnterCell();
    {
        ui::MessageBoxScript script;
        // Cancelling the question still sets the room: the 02 of the first round is replaced by an
        // empty text.
        script.answer(ui::Answer::Cancel);
        QTest::mouseDClick(code, Qt::LeftButton);
    }
    QCOMPARE(picker->sKF, QString());
    // 取消 hides the picker.
    w.cmdCancel()->click();
    QVERIFY(!picker->isVisible());
    // Hiding leaves the picker alive, so the test deletes it and later tests don't meet it.
    delete picker;
}

void tst_fCHcgjh::statusSettingReadAtOpening()
{
    PlanFile f;
    f.addDrugs();
    f.addPlan(QStringLiteral("JH2603011"), QDate(2026, 3, 1), 1);
    // The option of the login says show; the store, read at opening, says no.
    shell::Options().ShowDocumentStatus = true;
    settings::SaveSetting(data::session().SettingsAppName, QStringLiteral("Options"), QStringLiteral("cekStatus"),
                          QStringLiteral("0"));
    {
        // Lives in its own block, so it is gone before the setting is changed and the second
        // window is opened.
        Window win(f.db());
        QVERIFY(win.w.dataControl().isHidden());
        // With the setting at 0 no plan is shown at opening, although the file has one, and there
        // is nothing to edit.
        QCOMPARE(win.w.txtDanHao()->text(), QString());
        QVERIFY(!win.w.cmdEdit()->isEnabled());
        QVERIFY(!win.w.cmdChongXiao()->isEnabled());
    }
    // And the other way round.
    shell::Options().ShowDocumentStatus = false;
    settings::SaveSetting(data::session().SettingsAppName, QStringLiteral("Options"), QStringLiteral("cekStatus"),
                          QStringLiteral("1"));
    Window win(f.db());
    QVERIFY(!win.w.dataControl().isHidden());
    QCOMPARE(win.w.txtDanHao()->text(), QStringLiteral("JH2603011"));
    QVERIFY(win.w.cmdEdit()->isEnabled());
}

void tst_fCHcgjh::registrationAndFreshWindow()
{
    PlanFile f;
    f.addDrugs();
    f.addPlan(QStringLiteral("JH2603011"), QDate(2026, 3, 1), 1);
    f.addPlan(QStringLiteral("JH2603052"), QDate(2026, 3, 5), 1);
    QHash<QString, std::function<void()>> commands;
    documents::RegisterPlanWindow([&](const QString& name, std::function<void()> run) { commands.insert(name, std::move(run)); });
    QCOMPARE(commands.keys(), QStringList{QStringLiteral("mnuCHjiHua_Click")});

    commands.value(QStringLiteral("mnuCHjiHua_Click"))();
    // A QPointer turns null when its object is deleted, which is how the test notices later that
    // the window is gone.
    QPointer<fCHcgjh> first = fCHcgjh::instance(false);
    QVERIFY(first && first->isVisible());
    QCOMPARE(first->windowTitle(), QStringLiteral("采购计划"));
    QCOMPARE(fCHcgjh::instance(), first.data());
    // Taken as a starting value and compared as a difference, so windows left open elsewhere don't
    // disturb the check.
    const int open = documents::DocumentWindowBase::OpenWindowCount();

    // The list viewer's route finds a row's plan in the window.
    const lists::ListRoute* route = lists::FindListRoute(QStringLiteral("采购计划"));
    QVERIFY(route && route->document);
    // Also moves the window off its opening plan, so that the second opening can be told from the
    // first.
    QVERIFY(widgets::FindDocument(*route->document(), QStringLiteral("JH2603052")));
    QCOMPARE(first->txtDanHao()->text(), QStringLiteral("JH2603052"));

    // Closing discards the window: the next opening builds a fresh one.
    QVERIFY(first->close());
    // A deferred deletion waits for the event loop, which doesn't run here; without this call the
    // pointer below would still be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first.isNull());
    // With false, instance() builds nothing, so null means that no window is kept.
    QVERIFY(!fCHcgjh::instance(false));
    QCOMPARE(documents::DocumentWindowBase::OpenWindowCount(), open - 1);
    commands.value(QStringLiteral("mnuCHjiHua_Click"))();
    fCHcgjh* second = fCHcgjh::instance(false);
    QVERIFY(second);
    // The oldest plan again and not JH2603052, where the first window stood: nothing of it was
    // carried over.
    QCOMPARE(second->txtDanHao()->text(), QStringLiteral("JH2603011"));
    QVERIFY(second->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The route is kept globally and would otherwise outlast this test.
    lists::UnregisterListRoute(QStringLiteral("采购计划"));
}

void tst_fCHcgjh::grab()
{
    PlanFile f;
    f.addDrugs();
    f.addPlan(QStringLiteral("JH2603011"), QDate(2026, 3, 1), 3);
    // The totals suit three equal lines: 3 × 3.75 = 11.25 and 3 × 5 = 15, with 3.75 between them.
    f.db().execute(QStringLiteral("UPDATE \"采购计划\" SET \"药品会计\" = '王五', \"仓管员\" = '赵六', \"采购员\" = '李四', "
                                  "\"备注\" = '季度补货', \"进价合计\" = 11.25, \"售价合计\" = 15, \"差价合计\" = 3.75"));
    Window win(f.db());
    win.w.resize(1000, 640);
    win.w.cmdEdit()->click();
    // Typing leaves the quantity's editor open, so the picture shows the window in the middle of
    // an edit.
    typeCell(win.w, 2, fCHcgjh::ColQty, QStringLiteral("4"));
    const QString out = QDir(QStringLiteral(QZ_GRAB_DIR)).filePath(QStringLiteral("fCHcgjh.png"));
    // save() creates no folders: the target folder must exist, or the test fails here.
    QVERIFY(win.w.grab().save(out));
}

// Builds the application object before any test makes a widget. The moc file is included after it
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(tst_fCHcgjh)
#include "tst_fchcgjh.moc"
