// Operator rights, the store-room check and the input helpers of number fields and combos.
#include "alerts/AlertRecord.h"
#include "alerts/AlertState.h"
#include "widgets/inputhelpers.h"
#include "data/passwords.h"
#include "data/rights.h"
#include "data/shareddata.h"
#include "platform/dao/recordset.h"
#include "platform/dao/workspace.h"
#include "platform/ui/messageboxscript.h"
#include "support/testhelpers.h"
#include "support/testhome.h"

#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

using namespace qz;
using alerts::AlertRecord;

namespace {

using DataFixture = test::SharedDataFile;

using test::alertTexts;

// Compared character for character with the recorded alerts, so the full-width exclamation mark at
// its end counts as well.
const QString FullWidthAlert = QStringLiteral("请不要用全角输入数字！");

// Typed characters as the keyboard delivers them, Chinese ones included.
void typeText(QWidget* widget, const QString& text)
{
    // Key code and modifiers stay unknown, so the receiver can judge only by the event's text.
    // QTest::keyClick takes a plain char and could not carry "。" or "５". sendEvent delivers at
    // once, so the caller may check the field right after the call.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

} // namespace

// QtTest pairs each slot ending in _data with the slot of the same name and runs that slot once
// per row. The order of the slots here is the order of the run.
class tst_Rights : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void hasRight_data();
    void hasRight();
    void checkStoreRoom_data();
    void checkStoreRoom();

    void filterNumericKey_data();
    void filterNumericKey();
    void numberFieldTakesKeysAndInputMethodText();
    void autoCompleteCombo();
    void isLetter_data();
    void isLetter();
};

// Runs once, ahead of the first test. No test here answers a message box, so one that waited for a
// click would hang the run.
void tst_Rights::initTestCase()
{
    ui::MessageBoxScript::setNonBlocking(true);
}

// QtTest calls this before each data row too. The tests compare the whole list of alerts, so an
// entry left by an earlier row would fail the next one.
void tst_Rights::init()
{
    test::clearAlerts();
}

// An empty alert means that no alert may appear. Refusal has two forms: with an alert when the
// operator's yes/no column is 0, and silent when there is no operator row or the column is not a
// yes/no one.
void tst_Rights::hasRight_data()
{
    QTest::addColumn<QString>("operatorCode");
    QTest::addColumn<QString>("right");
    QTest::addColumn<bool>("granted");
    QTest::addColumn<QString>("alert");
    QTest::newRow("refused") << "b2" << QStringLiteral("入库单") << false
                             << QStringLiteral("对不起，您无入库单权限!请通过admin为您设置此权限！");
    QTest::newRow("held") << "b2" << QStringLiteral("销售单") << true << QString();
    // hasRight() inserts only b2, so this row depends on an admin row that the data file already
    // holds.
    QTest::newRow("admin holds its own row") << "admin" << QStringLiteral("入库单") << true << QString();
    // The INSERT in hasRight() sets no value for this column, yet the right has to be granted and
    // without an alert.
    QTest::newRow("column of a newer file") << "b2" << QStringLiteral("连锁管理") << true << QString();
    QTest::newRow("no current operator") << "nobody" << QStringLiteral("入库单") << false << QString();
    // For b2 this column holds the text 张三, which must not pass for a yes.
    QTest::newRow("not a yes/no column") << "b2" << QStringLiteral("姓名") << false << QString();
}

void tst_Rights::hasRight()
{
    QFETCH(QString, operatorCode);
    QFETCH(QString, right);
    QFETCH(bool, granted);
    QFETCH(QString, alert);
    DataFixture f;
    f.db().execute(QStringLiteral("INSERT INTO \"Users\" (\"编号\", \"姓名\", \"入库单\", \"销售单\") VALUES ('b2', '张三', 0, 1)"));
    // HasRight() is given only the name of the right and finds the operator through this shared
    // recordset. It therefore has to be opened after the INSERT and before the call. For "nobody"
    // the query yields no row.
    data::Shared().UsersRs = f.db().openRecordset(QStringLiteral("SELECT * FROM \"Users\" WHERE \"编号\" = ?"),
                                                  dao::RecordsetType::Dynaset, {operatorCode});
    QCOMPARE(data::HasRight(right), granted);
    QCOMPARE(alertTexts(), alert.isEmpty() ? QStringList() : QStringList{alert});
    if (!alert.isEmpty())
        QCOMPARE(AlertRecord::entries().first().sound, 101);
}

// A selected index of -1 stands for no chosen item, and only then is the typed text used. The last
// column is what the combo shows afterwards: "02—中药库" is cut down to its code "02", while an
// unknown "03" stays as typed.
void tst_Rights::checkStoreRoom_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("text");
    QTest::newRow("chosen item") << 1 << QString() << true << QStringLiteral("02");
    QTest::newRow("typed code") << -1 << QStringLiteral("01") << true << QStringLiteral("01");
    QTest::newRow("unknown code") << -1 << QStringLiteral("03") << false << QStringLiteral("03");
    // The SQL in checkStoreRoom() stores this code as '0''1', where the doubled quote means a
    // single one. The code must be found as it stands, and the quote must not break the search for
    // "0'9" below either.
    QTest::newRow("quote matched literally") << -1 << QStringLiteral("0'1") << true << QStringLiteral("0'1");
    QTest::newRow("quote, unknown") << -1 << QStringLiteral("0'9") << false << QStringLiteral("0'9");
}

void tst_Rights::checkStoreRoom()
{
    QFETCH(int, selected);
    QFETCH(QString, typed);
    QFETCH(bool, exists);
    QFETCH(QString, text);
    DataFixture f;
    f.db().execute(QStringLiteral("INSERT INTO \"库房资料\" (\"编号\", \"名称\") VALUES ('01', '西药库'), ('02', '中药库'), ('0''1', '引号库')"));
    // Opened after the INSERT, so that the snapshot contains the three store rooms.
    data::Shared().StoreRoomRs = f.db().openRecordset(QStringLiteral("库房资料"), dao::RecordsetType::Snapshot);

    QWidget window;
    // Holds the focus at first, so that focus on the combo later can only come from the check.
    auto* other = new QLineEdit(&window);
    auto* combo = new QComboBox(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(other);
    layout->addWidget(combo);
    combo->setEditable(true);
    combo->addItems({QStringLiteral("01—西药库"), QStringLiteral("02—中药库")});
    combo->setCurrentIndex(selected);
    // Has to follow setCurrentIndex(), because setting the index to -1 clears the edit text.
    if (selected < 0)
        combo->setEditText(typed);
    // Starting out disabled makes it visible whether the check enables the combo.
    combo->setEnabled(false);
    window.show();
    window.activateWindow();
    // hasFocus() is true only in the active window, so the focus checks below would mean nothing
    // without this wait.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    other->setFocus();

    // A known code leaves the combo disabled and the focus where it was. An unknown one, such as
    // "03", returns false, enables the combo and moves the focus there for correction. Qt gives no
    // focus to a disabled widget, so enabling has to come first.
    QCOMPARE(widgets::CheckStoreRoom(combo), exists);
    QCOMPARE(combo->currentText(), text);
    QCOMPARE(combo->isEnabled(), !exists);
    QCOMPARE(combo->hasFocus(), !exists);
    QVERIFY(AlertRecord::entries().isEmpty());
}

// A kept value of 0 means the key is swallowed. Only full-width and Chinese characters raise the
// alert; a plain letter, "+" or Enter is dropped silently.
void tst_Rights::filterNumericKey_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("allowed");
    QTest::addColumn<int>("kept");
    QTest::addColumn<bool>("alert");
    const QString none;
    QTest::newRow("digit") << int('7') << none << int('7') << false;
    QTest::newRow("point") << int('.') << none << int('.') << false;
    QTest::newRow("minus") << int('-') << none << int('-') << false;
    // The Chinese full stop is the one character that is converted: it comes back as '.', not as
    // its own code.
    QTest::newRow("ideographic full stop") << widgets::KeyCodeOf(QChar(0x3002)) << none << int('.') << false;
    QTest::newRow("full-width digit") << widgets::KeyCodeOf(QChar(0xFF15)) << none << 0 << true;
    QTest::newRow("Chinese character") << widgets::KeyCodeOf(QChar(0x4E2D)) << none << 0 << true;
    // Backspace passes although the default set does not contain it.
    QTest::newRow("Backspace") << 8 << none << 8 << false;
    QTest::newRow("Enter") << 13 << none << 0 << false;
    QTest::newRow("letter") << int('a') << none << 0 << false;
    QTest::newRow("plus") << int('+') << none << 0 << false;
    // An own set replaces the default one and is matched without regard to case, both ways: "aB"
    // admits 'b' and 'A' but refuses '1'.
    QTest::newRow("letter of an own set") << int('b') << QStringLiteral("aB") << int('b') << false;
    QTest::newRow("capital of an own set") << int('A') << QStringLiteral("aB") << int('A') << false;
    QTest::newRow("digit outside an own set") << int('1') << QStringLiteral("aB") << 0 << false;
}

void tst_Rights::filterNumericKey()
{
    QFETCH(int, key);
    QFETCH(QString, allowed);
    QFETCH(int, kept);
    QFETCH(bool, alert);
    // Copied before the call, because FilterNumericKey() may change the caller's set, and the
    // check below needs to know whether it came in empty.
    const QString given = allowed;
    QCOMPARE(widgets::FilterNumericKey(key, allowed), kept);
    if (given.isEmpty() && !alert)
        QCOMPARE(allowed, QStringLiteral("0123456789.。-")); // the caller's set is filled in
    QCOMPARE(alertTexts(), alert ? QStringList{FullWidthAlert} : QStringList());
    if (alert)
        QCOMPARE(AlertRecord::entries().first().sound, 102);
}

// Follows one field through a chain of inputs. Each step starts from the text the one before left,
// so the steps cannot be reordered freely.
void tst_Rights::numberFieldTakesKeysAndInputMethodText()
{
    QLineEdit edit;
    widgets::NumericKeyFilter::install(&edit);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));

    typeText(&edit, QStringLiteral("1。5"));
    QCOMPARE(edit.text(), QStringLiteral("1.5"));
    // None of these three keys may change the text or raise an alert.
    typeText(&edit, QStringLiteral("a+"));
    QTest::keyClick(&edit, Qt::Key_Return);
    QCOMPARE(edit.text(), QStringLiteral("1.5"));
    QVERIFY(AlertRecord::entries().isEmpty());

    typeText(&edit, QStringLiteral("５"));
    QCOMPARE(edit.text(), QStringLiteral("1.5"));
    QCOMPARE(alertTexts(), QStringList{FullWidthAlert});

    // Editing keys must get through the filter: Backspace takes the 5 off "1.5", and Delete at
    // position 0 then takes the 1, leaving the point.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QCOMPARE(edit.text(), QStringLiteral("1."));
    edit.setCursorPosition(0);
    QTest::keyClick(&edit, Qt::Key_Delete);
    QCOMPARE(edit.text(), QStringLiteral("."));
    edit.setText(QStringLiteral("1."));

    // An input method commits whole texts: full-width digits are refused, "。" arrives as ".".
    test::clearAlerts();
    QInputMethodEvent fullWidth;
    fullWidth.setCommitString(QStringLiteral("１２"));
    QApplication::sendEvent(&edit, &fullWidth);
    QCOMPARE(edit.text(), QStringLiteral("1."));
    // Only the first entry is compared, so the number of alerts for a two-character commit is left
    // open.
    QVERIFY(!AlertRecord::entries().isEmpty());
    QCOMPARE(AlertRecord::entries().first().text, FullWidthAlert);

    edit.clear();
    QInputMethodEvent mixed;
    mixed.setCommitString(QStringLiteral("3。2"));
    QApplication::sendEvent(&edit, &mixed);
    QCOMPARE(edit.text(), QStringLiteral("3.2"));
}

void tst_Rights::autoCompleteCombo()
{
    QComboBox combo;
    combo.setEditable(true);
    // Without this, Qt's own completer for editable combos would also act on the typed keys and
    // blur the result.
    combo.setCompleter(nullptr);
    combo.addItems({QStringLiteral("01—西药库"), QStringLiteral("02—中药库"), QStringLiteral("AB—甲")});
    combo.setCurrentIndex(-1);
    combo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&combo));
    QLineEdit* edit = combo.lineEdit();

    // Both "01—西药库" and "02—中药库" start with 0, and the first one wins. The added part is selected
    // with the cursor at its start, position 1, so the next key overwrites it.
    QTest::keyClick(edit, '0');
    widgets::AutoCompleteCombo(&combo);
    QCOMPARE(edit->text(), QStringLiteral("01—西药库"));
    QCOMPARE(combo.currentIndex(), 0);
    QCOMPARE(edit->selectedText(), QStringLiteral("1—西药库"));
    QCOMPARE(edit->cursorPosition(), 1);

    QTest::keyClick(edit, '3'); // replaces the completed part
    widgets::AutoCompleteCombo(&combo);
    QCOMPARE(edit->text(), QStringLiteral("03"));
    // "03" begins no item, so the earlier choice of index 0 has to be dropped and the text left
    // alone.
    QCOMPARE(combo.currentIndex(), -1);
    QCOMPARE(edit->cursorPosition(), 2);
    QVERIFY(!edit->hasSelectedText());

    edit->clear();
    // The typed 'a' gives way to the item's own capital.
    QTest::keyClick(edit, 'a'); // without regard to case
    widgets::AutoCompleteCombo(&combo);
    QCOMPARE(edit->text(), QStringLiteral("AB—甲"));
    QCOMPARE(edit->selectedText(), QStringLiteral("B—甲"));
}

// QChar::isLetter() would accept the Chinese and the full-width row, so the test must be for plain
// A to Z and a to z. "[" is the code right after "Z" and guards the upper bound.
void tst_Rights::isLetter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("letter");
    QTest::newRow("lower") << QStringLiteral("bxs") << true;
    QTest::newRow("upper Z") << QStringLiteral("Z") << true;
    QTest::newRow("digit") << QStringLiteral("1a") << false;
    QTest::newRow("Chinese") << QStringLiteral("板蓝根") << false;
    QTest::newRow("full-width letter") << QStringLiteral("ａ") << false;
    QTest::newRow("bracket after Z") << QStringLiteral("[") << false;
    QTest::newRow("empty") << QString() << false;
}

void tst_Rights::isLetter()
{
    QFETCH(QString, text);
    QFETCH(bool, letter);
    QCOMPARE(widgets::IsLetter(text), letter);
}

// The tests build widgets, so they need the QApplication that this macro creates.
QTEST_MAIN(tst_Rights)
#include "tst_rights.moc"
