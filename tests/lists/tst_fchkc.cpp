// The stock window driven offscreen: loading and the status line, the correction through its
// boxes (re-key, duplicate refused while still editing, rename with its counts after the
// commit), 0库存's date, the close guard and the hand-over to the sales line.
#include "data/stockfixture.h"
#include "data/stockkey.h"
#include "lists/fCHKc.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messageboxscript.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace qz;
using namespace qz::lists;

namespace {

// Stock keys in these tests are built as room, this number, batch and price run together, for
// example 01 + 0101001 + A1 + 6 gives 010101001A16.
const QString Drug = QStringLiteral("0101001");

// Stores one stock row. With no key given, Index gets the formatted key; a given key is stored
// exactly as passed, so a test can hold rows keyed in either form. Name, specification and the
// sale price 2.5 are fixed here, and later checks on 0.25g*24 and 2.500 rest on them.
void addRow(test::StockFixture& f, const QString& room, const QString& batch, double price, double qty, const QDate& received,
            const QString& key = QString())
{
    // The bound values follow the column list, where quantity stands before purchase price, while
    // the function's own parameters have price before quantity. Keep the two orders apart when
    // adding a column.
    f.db().execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\", \"库房\", \"编号\", \"名称\", \"规格\", \"批号\", \"数量\", \"进价\", "
                                  "\"售价\", \"进货日期\") VALUES (?, ?, ?, '阿莫西林胶囊', '0.25g*24', ?, ?, ?, 2.5, ?)"),
                   {key.isEmpty() ? data::OlderStockBatchKeys(room, Drug, batch, price).formatted : key, room, Drug, batch, qty, price,
                    received});
}

// Three batches of one drug: the last loaded (latest receipt) is room 01, batch A1 at 5.
struct StockWindowFixture : test::StockFixture {
    // The rows go in by rising receipt date, and their prices 7, 6 and 5 differ so that a test can
    // pick one row by price alone. Only the row at 7 has zero stock. The first two carry the
    // posting key and the third the formatted one.
    StockWindowFixture()
    {
        addDrug(Drug);
        addRow(*this, QStringLiteral("02"), QStringLiteral("A1"), 7, 0, QDate(2023, 5, 1),
               data::OlderStockBatchKeys(QStringLiteral("02"), Drug, QStringLiteral("A1"), 7).posting);
        addRow(*this, QStringLiteral("01"), QStringLiteral("A1"), 6, 3, QDate(2024, 1, 1),
               data::OlderStockBatchKeys(QStringLiteral("01"), Drug, QStringLiteral("A1"), 6).posting);
        addRow(*this, QStringLiteral("01"), QStringLiteral("A1"), 5, 10, QDate(2024, 3, 1));
    }
};

// Plays the sales window's side of the hand-over. Its widget is a separate object, so a test can
// destroy the window and still read the grid, the name box and the call count afterwards.
class FakeSales : public SalesLineTarget {
public:
    FakeSales()
    {
        // The grid gets its size before row 2 is made current. The hand-over test reads row 2 in
        // columns 1, 3 and 9, so at least ten columns are needed.
        grid.setCols(12);
        grid.setRows(5);
        grid.setRow(2);
    }
    // Returns null once the widget has been reset, which is how the closed sales window shows
    // itself to the stock window.
    QWidget* window() override { return widget.get(); }
    bool bEdit() const override { return editing; }
    ui::FlexGrid* mfG() override { return &grid; }
    QLineEdit* txtMingCheng() override { return &name; }
    // Only counts the call and reports success; the hand-over test expects one call when a line is
    // handed over and none otherwise.
    bool FindYaoPingZiLiao() override
    {
        ++completed;
        return true;
    }

    std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
    ui::FlexGrid grid;
    QLineEdit name;
    bool editing = true;
    int completed = 0;
};

} // namespace

// Each test builds its own fixture first and its window second. The window loads its rows while
// being constructed, so the data must be in place by then, and it is destroyed before the fixture
// whose database it uses.
class tst_fCHKc : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::useScriptedBoxes(); }
    // Runs before every test function and every data row. Tests compare the whole list of alert
    // texts, so one left over from the previous run would make them fail.
    void init() { test::clearAlerts(); }

    void opensOnAllRowsLastCurrent();
    void priceChangeReKeys();
    void duplicateRefusedStillEditing();
    void batchThatCannotBeFoundRefused_data();
    void batchThatCannotBeFoundRefused();
    void storedBatchPassesAnEdit();
    void renameAlertsCountsAfterCommit();
    void closeRefusedWhileEditingWhateverDeactivateDid();
    void zeroStockDate();
    void zeroStockDeletes();
    void locateMissStays();
    void browseFromTheKeyboard();
    void documentLineLoadsTheDrug();
    void typedDates_data();
    void typedDates();
    void handOver_data();
    void handOver();
    void grab();
};

void tst_fCHKc::opensOnAllRowsLastCurrent()
{
    StockWindowFixture f;
    // Leaves two zero-stock rows, at 7 and at 6. The window still opens on all three; the answer
    // No further down then leaves just the row at 5.
    f.db().execute(QStringLiteral("UPDATE \"FCKC\" SET \"数量\" = 0 WHERE \"进价\" = 6"));
    fCHKc w;
    QCOMPARE(w.Dta->caption(), QStringLiteral("共有:3 条记录; 第 3 条"));
    QCOMPARE(w.txtRuKuJia->text(), QStringLiteral("5.000"));
    QCOMPARE(w.txtChuKuJia->text(), QStringLiteral("2.500"));
    QCOMPARE(w.lblKF->text(), QStringLiteral("01"));
    QCOMPARE(w.dtpJingHuRiQi->date(), QDate(2024, 3, 1));
    QVERIFY(w.cmdEdit->isEnabled() && w.cmd0->isEnabled() && !w.cmdCancel->isEnabled());
    QVERIFY(!w.txtMingCheng->isEnabled());
    QCOMPARE(w.lblTip->text(), fCHKc::DefaultTip);

    // 全部 answered No leaves out every zero-stock row.
    ui::MessageBoxScript script;
    // Queued before the click, because click() runs the handler, question included, before it
    // returns.
    script.answer(ui::Answer::No);
    w.cmdAll->click();
    QCOMPARE(script.shown().value(0).text, QStringLiteral("显示库存为0的库存记录吗？"));
    QCOMPARE(w.Dta->caption(), QStringLiteral("共有:1 条记录; 第 1 条"));
    // The source still names the plain table although one of the three rows is listed, so the sql
    // text does not tell whether the zero-stock rows are left out.
    QCOMPARE(w.StockListSource.sql, QStringLiteral("FCKC"));
}

void tst_fCHKc::priceChangeReKeys()
{
    StockWindowFixture f;
    fCHKc w;
    // One button does both steps: the first click starts the edit, the next one commits it, and
    // its caption tells which of the two comes next.
    w.cmdEdit->click();
    QCOMPARE(w.cmdEdit->text(), QStringLiteral("确定 &O"));
    QVERIFY(!w.txtBanHao->isEnabled() && w.txtPiHao->isEnabled() && w.cmdCancel->isEnabled() && !w.cmdAll->isEnabled());
    QCOMPARE(w.Dta->caption(), QStringLiteral("正在修改记录..."));
    w.txtRuKuJia->setText(QStringLiteral("5.5"));
    w.txtShuLiang->setText(QStringLiteral("12"));
    w.cmdEdit->click();
    QCOMPARE(w.cmdEdit->text(), QStringLiteral("修改 &E"));
    // The price is part of the key, so going from 5 to 5.5 moves the row to 010101001A15.5000. The
    // quantity typed in the same edit must arrive under the new key, and the sale price, which was
    // not touched, must stay 2.5.
    const QString key = QStringLiteral("01") + Drug + QStringLiteral("A15.5000");
    QVERIFY(f.hasStock(key));
    QCOMPARE(f.stock(key, QStringLiteral("数量")).toDouble(), 12.0);
    QCOMPARE(f.stock(key, QStringLiteral("售价")).toDouble(), 2.5);
    QCOMPARE(w.txtRuKuJia->text(), QStringLiteral("5.500"));
    QVERIFY(test::alertTexts().isEmpty()); // the batch kept its number: no rename
}

void tst_fCHKc::duplicateRefusedStillEditing()
{
    StockWindowFixture f;
    fCHKc w;
    // The row's Index is read before the edit, so the check after the refusal looks at that same
    // row and expects the old quantity 10, not the typed 99.
    const QString before = f.stock(QStringLiteral("01") + Drug + QStringLiteral("A15."), QStringLiteral("Index")).toString();
    w.cmdEdit->click();
    w.txtRuKuJia->setText(QStringLiteral("6")); // room 01 has A1 at 6, keyed "…A16"
    w.txtShuLiang->setText(QStringLiteral("99"));
    w.cmdEdit->click();
    QCOMPARE(test::alertTexts(), QStringList{Drug + QStringLiteral("在库房'01'已有批号'A1'!")});
    QCOMPARE(w.cmdEdit->text(), QStringLiteral("确定 &O"));
    QVERIFY(w.bEdit && w.txtPiHao->isEnabled());
    QCOMPARE(f.stock(before, QStringLiteral("数量")).toDouble(), 10.0);

    // Cancelling leaves editing and puts the stored values back in the boxes, in place of the
    // refused 6 and 99.
    w.cmdCancel->click();
    QCOMPARE(w.cmdEdit->text(), QStringLiteral("修改 &E"));
    QCOMPARE(w.txtRuKuJia->text(), QStringLiteral("5.000"));
    QCOMPARE(w.txtShuLiang->text(), QStringLiteral("10"));
}

// A batch number that could not be found again (a blank typed after it, a control character or
// invalid Unicode pasted in): refused with the box named, still editing, the stock unchanged.
void tst_fCHKc::batchThatCannotBeFoundRefused_data()
{
    QTest::addColumn<QString>("pasted"); // empty: a blank typed after the shown batch
    QTest::addColumn<QString>("refusal");
    QTest::newRow("blank typed at its end") << "" << "“批号”前后不能有空格。";
    QTest::newRow("NUL and LF pasted") << QStringLiteral("A") + QChar(0) + QStringLiteral("\n1") << "“批号”不能含有控制字符。";
    // 0xD800 is the first half of a surrogate pair; the A after it is not a second half, so the
    // text is not valid UTF-16.
    QTest::newRow("unpaired surrogate pasted") << QString(QChar(0xD800)) + QStringLiteral("A1") << "“批号”不能含有无效字符。";
}

void tst_fCHKc::batchThatCannotBeFoundRefused()
{
    QFETCH(QString, pasted);
    QFETCH(QString, refusal);
    StockWindowFixture f;
    // A hash of the whole database file catches a write to any table, not just to the stock row.
    const QByteArray before = test::fileHash(f.path());
    fCHKc w;
    w.show();
    w.activateWindow();
    // Key presses go to the application's focus widget, and there is one only while a window of
    // the application is active.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.cmdEdit->click();
    w.txtPiHao->setFocus();
    if (pasted.isEmpty()) {
        // End clears any selection and puts the cursor behind the shown batch, so the blank is
        // added and A1 becomes "A1 " instead of being overwritten.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    } else {
        w.txtPiHao->setText(pasted);
    }
    w.cmdEdit->click();
    QCOMPARE(test::alertTexts(), QStringList{refusal});
    QVERIFY(w.bEdit);
    QCOMPARE(w.focusWidget(), w.txtPiHao);
    QCOMPARE(test::fileHash(f.path()), before);
}

// A batch stored with a blank after it, before the rule: an edit of its quantity is stored.
void tst_fCHKc::storedBatchPassesAnEdit()
{
    StockWindowFixture f;
    // Changes the batch column alone; Index keeps the key built from A1 without the blank. It runs
    // before the window exists, so the window loads the batch as already stored.
    f.db().execute(QStringLiteral("UPDATE \"FCKC\" SET \"批号\" = 'A1 ' WHERE \"进价\" = 5"));
    fCHKc w;
    QCOMPARE(w.txtPiHao->text(), QStringLiteral("A1 "));
    w.cmdEdit->click();
    w.txtShuLiang->setText(QStringLiteral("12"));
    w.cmdEdit->click();
    QVERIFY2(test::alertTexts().isEmpty(), qPrintable(test::alertTexts().join(QLatin1Char('|'))));
    QVERIFY(!w.bEdit);
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT \"数量\" FROM \"FCKC\" WHERE \"批号\" = 'A1 '")).toDouble(), 12.0);
}

void tst_fCHKc::renameAlertsCountsAfterCommit()
{
    StockWindowFixture f;
    // The edited row was received on 2024-03-01. RK1 is dated the day after and RK0 a month
    // before, so the two lines show that only the later document follows the rename: the alert
    // counts 1 and RK0 keeps A1.
    f.db().execute(QStringLiteral("INSERT INTO \"入库资料\" (\"单号\", \"日期\") VALUES ('RK1', ?), ('RK0', ?)"),
                   {QDate(2024, 3, 2), QDate(2024, 2, 1)});
    f.db().execute(QStringLiteral("INSERT INTO \"入库药品\" (\"单号\", \"Dindex\", \"编号\", \"批号\") VALUES ('RK1', 1, ?, 'A1'), ('RK0', 1, ?, 'A1')"),
                   {Drug, Drug});
    fCHKc w;
    w.cmdEdit->click();
    w.txtPiHao->setText(QStringLiteral("A2"));
    w.cmdEdit->click();
    QCOMPARE(test::alertTexts(),
             QStringList{QStringLiteral("由于更改此药品的批号，因此，为保证此批号药品单据的一致，包含此药品单据的批号已被同步更新！\r----------------\r"
                                        "入库药品:1\r请领药品:0\r退货药品:0\r损耗药品:0\r调拨药品:0\r盘点明细:0\r销售药品:0")});
    // Every row of the drug under A1 follows, in both rooms, keyed afresh.
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"FCKC\" WHERE \"批号\" = 'A2'")).toInt(), 3);
    // Room 02's row was not the one being edited, yet its key is rebuilt too: A2 and price 7 give
    // 020101001A27.
    QVERIFY(f.hasStock(QStringLiteral("02") + Drug + QStringLiteral("A27")));
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT \"批号\" FROM \"入库药品\" WHERE \"单号\" = 'RK0'")).toString(), QStringLiteral("A1"));
    QCOMPARE(w.txtPiHao->text(), QStringLiteral("A2"));
}

void tst_fCHKc::closeRefusedWhileEditingWhateverDeactivateDid()
{
    StockWindowFixture f;
    fCHKc w;
    w.cmdEdit->click();
    // With the flag cleared, the refusal can come only from mode(), which still says Editing. A
    // close guard that relied on bEdit would let the window go in the middle of an edit.
    w.bEdit = false; // what a deactivation leaves behind
    QVERIFY(!w.close());
    QCOMPARE(test::alertTexts().value(0),
             QStringLiteral("在增加或修改数据时,必须确定此操作再执行其它操作或退出!您可以按下‘取消’或‘确定’按扭。"));
    QCOMPARE(w.mode(), RecordWindow::Editing);
    w.cmdCancel->click();
    QVERIFY(w.close());
}

void tst_fCHKc::zeroStockDate()
{
    StockWindowFixture f;
    fCHKc w;
    // A fixed today makes the proposed date predictable. One year before 2024-02-29 would be
    // 2023-02-29, which does not exist, and the expected default is the day after the 28th,
    // 2023-03-01.
    w.setToday(QDate(2024, 2, 29));
    ui::MessageBoxScript script;
    // The first answer has the right shape but names a day that does not exist, so the question
    // returns. The empty second answer ends it without deleting, and all three rows remain.
    script.answerInput(QStringLiteral("2005-02-30")).answerInput(QString());
    w.cmd0->click();
    QCOMPARE(script.shown().size(), 2); // a non-date is asked again, never replaced
    QCOMPARE(script.shown().at(0).defaultText, QStringLiteral("2023-03-01"));
    QVERIFY(script.shown().at(0).text.endsWith(QStringLiteral("日期格式例如：2023-03-01")));
    QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("只能是日期!")});
    QCOMPARE(f.stockRows(), 3);
}

void tst_fCHKc::zeroStockDeletes()
{
    StockWindowFixture f;
    fCHKc w;
    ui::MessageBoxScript script;
    // With this date only the row at 7 goes: it has no stock and came in on 2023-05-01. The row at
    // 6 was received on the date itself but still holds 3. Both Yes answers are needed before
    // anything is deleted.
    script.answerInput(QStringLiteral("2024-01-01")).answer(ui::Answer::Yes).answer(ui::Answer::Yes);
    w.cmd0->click();
    QVERIFY2(script.unexpected().isEmpty(), qPrintable(script.unexpected().join(QLatin1Char('\n'))));
    QCOMPARE(f.stockRows(), 2);
    QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("共删除了1条库存为0的库存记录！")});
    QCOMPARE(w.Dta->caption(), QStringLiteral("共有:2 条记录; 第 2 条"));
}

void tst_fCHKc::locateMissStays()
{
    StockWindowFixture f;
    fCHKc w;
    // The quote and the percent sign would break or widen a search that pasted the text into its
    // condition. A miss returns false and leaves the current row where it was.
    QVERIFY(!w.FindBanHao(QStringLiteral("nothing'like%this")));
    QCOMPARE(w.Dta->caption(), QStringLiteral("共有:3 条记录; 第 3 条"));
    QVERIFY(w.FindBanHao(QStringLiteral("02") + Drug + QStringLiteral("A17")));
    QCOMPARE(w.Dta->caption(), QStringLiteral("共有:3 条记录; 第 1 条"));
    QCOMPARE(w.lblKF->text(), QStringLiteral("02"));
    QVERIFY(w.FindBanHao(Drug)); // the first loaded row of the drug
    QCOMPARE(w.Dta->caption(), QStringLiteral("共有:3 条记录; 第 1 条"));
}

// The clerk browses the batches from the keyboard: Tab from 修改 (where the focus rests in
// browsing) reaches the navigator, whose keys step through the rows; while a row is edited the
// navigator is no Tab stop.
void tst_fCHKc::browseFromTheKeyboard()
{
    StockWindowFixture f;
    fCHKc w;
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Real mouse clicks are used because, unlike click(), they can move the keyboard focus, and
    // the next check depends on where it rests.
    QTest::mouseClick(w.cmdEdit, Qt::LeftButton); // into editing and, with 取消, out again
    QTest::mouseClick(w.cmdCancel, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), w.cmdEdit);
    // The limit of 20 turns a navigator that cannot be reached into a failed comparison instead of
    // an endless loop.
    for (int i = 0; i < 20 && QApplication::focusWidget() != w.Dta; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.Dta);
    // The steps start on row 3 and build on each other, so their order matters. Right on the last
    // row and PageUp on the first test the ends: the position stays put and does not wrap round.
    const struct {
        Qt::Key key;
        const char* caption;
    } steps[] = {{Qt::Key_Home, "共有:3 条记录; 第 1 条"}, {Qt::Key_Down, "共有:3 条记录; 第 2 条"},
                 {Qt::Key_PageDown, "共有:3 条记录; 第 3 条"}, {Qt::Key_Right, "共有:3 条记录; 第 3 条"},
                 {Qt::Key_Up, "共有:3 条记录; 第 2 条"}, {Qt::Key_Left, "共有:3 条记录; 第 1 条"},
                 {Qt::Key_PageUp, "共有:3 条记录; 第 1 条"}, {Qt::Key_End, "共有:3 条记录; 第 3 条"}};
    for (const auto& step : steps) {
        QTest::keyClick(QApplication::focusWidget(), step.key);
        QCOMPARE(w.Dta->caption(), QString::fromUtf8(step.caption));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    QCOMPARE(w.lblKF->text(), QStringLiteral("02")); // the window shows the row it stepped to
    QCOMPARE(w.txtRuKuJia->text(), QStringLiteral("7.000"));

    QTest::mouseClick(w.cmdEdit, Qt::LeftButton);
    QVERIFY(!w.Dta->isEnabled());
    // Forty presses are twice the limit used above to find the navigator, so the focus has ample
    // room to go round the window while each stop is checked.
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != w.Dta);
    }
}

void tst_fCHKc::typedDates_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored"); // empty: the column keeps what it held
    QTest::newRow("效期, Home") << "dtpXiaoQi" << "home" << "2027-09-30" << "2027-09-30";
    // Typed without separators over the selected text: 20270930 has to be read as 2027-09-30.
    QTest::newRow("效期, select all") << "dtpXiaoQi" << "selectall" << "20270930" << "2027-09-30";
    QTest::newRow("效期, Shift+Tab back in") << "dtpXiaoQi" << "backtab" << "2027-9-30" << "2027-09-30";
    QTest::newRow("进货日期, Home") << "dtpJingHuRiQi" << "home" << "2024-03-15" << "2024-03-15";
    QTest::newRow("效期, no such day") << "dtpXiaoQi" << "home" << "2027-02-30" << "";
}

// 修改, Tab to the date box, the date typed as the clerk types it, Tab on, 确定: the row holds
// what was typed; a text that is no date is named and the column keeps what it held.
void tst_fCHKc::typedDates()
{
    QFETCH(QString, box);
    QFETCH(QString, how);
    QFETCH(QString, text);
    QFETCH(QString, stored);
    StockWindowFixture f;
    const QString column = box == QLatin1String("dtpXiaoQi") ? QStringLiteral("效期") : QStringLiteral("进货日期");
    // Takes the first ten characters, the date part, so a stored time would not disturb the
    // comparison. The test never changes the price, so price 5 finds the same row before and after
    // the edit.
    const QString sql = QStringLiteral("SELECT substr(\"%1\", 1, 10) FROM \"FCKC\" WHERE \"进价\" = 5").arg(column);
    const QVariant before = f.db().scalar(sql);
    fCHKc w;
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QWidget* target = w.findChild<QWidget*>(box);
    QTest::mouseClick(w.cmdEdit, Qt::LeftButton);
    // Looks up the focus widget afresh for each key, since a Tab moves it between presses.
    auto key = [](int k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), m); };
    for (int i = 0; i < 40 && QApplication::focusWidget() != target; ++i)
        key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), target);
    if (how == QLatin1String("backtab")) {
        key(Qt::Key_Tab);
        key(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), target);
    } else if (how == QLatin1String("home")) {
        key(Qt::Key_Home);
    } else {
        QTest::keySequence(QApplication::focusWidget(), QKeySequence::SelectAll);
    }
    QTest::keyClicks(QApplication::focusWidget(), text);
    // Leaving the box is what has the text checked: the alert for a bad date is expected here,
    // before 确定 is pressed.
    key(Qt::Key_Tab);
    if (stored.isEmpty())
        QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("“%1”不是日期，请按2027-09-30的样式填写。").arg(text)});
    QTest::mouseClick(w.cmdEdit, Qt::LeftButton); // 确定
    QCOMPARE(w.cmdEdit->text(), QStringLiteral("修改 &E"));
    // A refused date does not block the commit; the row is saved with the old value. addRow never
    // sets 效期, so for that column the old value is whatever an unset column returns, which is why
    // it is kept as a QVariant.
    QCOMPARE(f.db().scalar(sql), stored.isEmpty() ? before : QVariant(stored));
}

void tst_fCHKc::documentLineLoadsTheDrug()
{
    StockWindowFixture f;
    f.addDrug(QStringLiteral("9999"));
    // A row of another drug, there to be left out when the window is opened for a document line.
    f.db().execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\", \"库房\", \"编号\", \"批号\", \"数量\") VALUES ('019999X1', '01', '9999', 'X', 1)"));
    fCHKc w;
    QCOMPARE(w.Dta->caption(), QStringLiteral("共有:4 条记录; 第 4 条"));
    // The beginning of a number is enough: 0101 lists the three rows of 0101001 and drops 9999.
    // The room does not narrow the list, as both rooms' rows are counted and the last one is
    // current. With no sales target passed, bReturnKc stays false.
    w.OpenForDocumentLine(QStringLiteral("0101"), QStringLiteral("02"), QStringLiteral("找到您要的该批号药品！"));
    QCOMPARE(w.Dta->caption(), QStringLiteral("共有:3 条记录; 第 3 条"));
    QCOMPARE(w.lblTip->text(), QStringLiteral("找到您要的该批号药品！"));
    QVERIFY(!w.bReturnKc);
    w.hide();
}

void tst_fCHKc::handOver_data()
{
    QTest::addColumn<bool>("salesEditing");
    QTest::addColumn<bool>("salesGone");
    QTest::addColumn<bool>("handed");
    QTest::newRow("sales document being entered") << true << false << true;
    QTest::newRow("sales window not entering") << false << false << false;
    QTest::newRow("sales window closed meanwhile") << true << true << false;
}

void tst_fCHKc::handOver()
{
    QFETCH(bool, salesEditing);
    QFETCH(bool, salesGone);
    QFETCH(bool, handed);
    StockWindowFixture f;
    // Declared outside the inner block so that it outlives the stock window, which holds on to the
    // target until it closes.
    auto sales = std::make_unique<FakeSales>();
    sales->editing = salesEditing;
    FakeSales* target = sales.get();
    int completed = 0;
    {
        fCHKc w;
        w.OpenForDocumentLine(Drug, QStringLiteral("01"), QStringLiteral("找到您要销售的该批号药品后，关闭窗口,返回销售界面！"), target);
        QCOMPARE(w.bReturnKc, salesEditing);
        // Forced on for all data rows, so the flag cannot explain a missing hand-over. The second
        // row then shows that the target's own bEdit is asked again on closing, and the third that
        // its window must still exist.
        w.bReturnKc = true; // the sales window's bEdit when it opened the window
        if (salesGone)
            sales->widget.reset(); // the sales window closed; its stand-in here stays readable
        // Closing triggers the hand-over: number, specification and batch of the current stock row
        // go into the target's current grid row, and the drug's name into its name box.
        QVERIFY(w.close());
        completed = target->completed;
        QCOMPARE(target->grid.textMatrix(2, 1), handed ? Drug : QString());
        QCOMPARE(target->grid.textMatrix(2, 3), handed ? QStringLiteral("0.25g*24") : QString());
        QCOMPARE(target->grid.textMatrix(2, 9), handed ? QStringLiteral("A1") : QString());
        QCOMPARE(target->name.text(), handed ? QStringLiteral("阿莫西林胶囊") : QString());
        if (handed)
            QCOMPARE(target->name.cursorPosition(), int(target->name.text().size()));
    }
    QCOMPARE(completed, handed ? 1 : 0);
}

void tst_fCHKc::grab()
{
    StockWindowFixture f;
    fCHKc w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // ctest runs the test in its build folder: the picture is left there.
    const QString out = QDir::current().filePath(QStringLiteral("fchkc.png"));
    // Checks only that a picture could be written; its content is compared with nothing.
    QVERIFY(w.grab().save(out));
    w.hide();
}

// Supplies main() with the application object the widgets need. The moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(tst_fCHKc)
#include "tst_fchkc.moc"
