// The date box as a clerk meets it: keys sent to whatever has the focus in a shown window,
// from every place the caret can stand when the typing starts, and a text it cannot read.
#include "widgets/accesskeys.h"
#include "widgets/datebox.h"
#include "platform/runtime/dates.h"
#include "support/shots.h"
#include "support/testhelpers.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QVBoxLayout>
#include <QtTest>

using namespace qz;

class tst_DateBox : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::useScriptedBoxes(); }
    void init() { test::clearAlerts(); }
    void typed_data();
    void typed();
    void heldUntilRead_data();
    void heldUntilRead();
    void twoDigitYear_data();
    void twoDigitYear();
    void grab();
};

void tst_DateBox::typed_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("how"); // what puts the caret where the typing starts
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("held"); // null: not read, the date before stays
    QTest::addColumn<QString>("shown");

    const QDate before(2028, 2, 29);
    const QString month = QStringLiteral("yyyy-MM");
    const QString day = QStringLiteral("yyyy-MM-dd");
    QTest::newRow("month, over the selection") << month << "tab" << "2027-09" << QDate(2027, 9, 1) << "2027-09";
    QTest::newRow("month, Home") << month << "home" << "2027-09" << QDate(2027, 9, 1) << "2027-09";
    QTest::newRow("month, Shift+Tab in") << month << "backtab" << "2027-09" << QDate(2027, 9, 1) << "2027-09";
    QTest::newRow("month, select all") << month << "selectall" << "2027-09" << QDate(2027, 9, 1) << "2027-09";
    QTest::newRow("month, End") << month << "end" << "2027-09" << QDate(2027, 9, 1) << "2027-09";
    QTest::newRow("month, six digits") << month << "home" << "202709" << QDate(2027, 9, 1) << "2027-09";
    QTest::newRow("month, one digit") << month << "backtab" << "2027/9" << QDate(2027, 9, 1) << "2027-09";
    QTest::newRow("month 13") << month << "home" << "2027-13" << QDate() << "2028-02";
    QTest::newRow("half a month") << month << "tab" << "2027-" << QDate() << "2028-02";
    QTest::newRow("day, Home") << day << "home" << "2027-09-30" << QDate(2027, 9, 30) << "2027-09-30";
    QTest::newRow("day, Shift+Tab in") << day << "backtab" << "2027-09-30" << QDate(2027, 9, 30) << "2027-09-30";
    QTest::newRow("day, eight digits") << day << "selectall" << "20270930" << QDate(2027, 9, 30) << "2027-09-30";
    QTest::newRow("day, short") << day << "tab" << "2027-9-3" << QDate(2027, 9, 3) << "2027-09-03";
    QTest::newRow("day 31 of September") << day << "home" << "2027-09-31" << QDate() << "2028-02-29";
    QTest::newRow("letters") << day << "home" << "abc" << QDate() << "2028-02-29";
    Q_UNUSED(before);
}

// The box between two text boxes; the typing ends with Tab to the next one, where the stored
// date is read.
void tst_DateBox::typed()
{
    QFETCH(QString, format);
    QFETCH(QString, how);
    QFETCH(QString, text);
    QFETCH(QDate, held);
    QFETCH(QString, shown);

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* above = new QLineEdit(&window);
    auto* box = new widgets::DateBox(format, &window);
    auto* below = new QLineEdit(&window);
    layout->addWidget(above);
    layout->addWidget(box);
    layout->addWidget(below);
    const QDate before(2028, 2, 29);
    box->setDate(before);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const QDate start = box->date();

    auto key = [](int k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), m); };
    if (how == QLatin1String("backtab")) {
        below->setFocus();
        key(Qt::Key_Backtab, Qt::ShiftModifier);
    } else {
        above->setFocus();
        key(Qt::Key_Tab);
    }
    QCOMPARE(QApplication::focusWidget(), box);
    if (how == QLatin1String("home"))
        key(Qt::Key_Home);
    else if (how == QLatin1String("end"))
        key(Qt::Key_End);
    else if (how == QLatin1String("selectall"))
        QTest::keySequence(QApplication::focusWidget(), QKeySequence::SelectAll);
    QTest::keyClicks(QApplication::focusWidget(), text);
    if (held.isValid())
        QCOMPARE(box->date(), held); // held while the text is still being typed
    key(Qt::Key_Tab);

    if (held.isValid()) {
        QCOMPARE(box->date(), held);
        QCOMPARE(QApplication::focusWidget(), below);
        QVERIFY(test::alertTexts().isEmpty());
    } else {
        QCOMPARE(box->date(), start);
        QCOMPARE(window.focusWidget(), box); // the clerk types it again
        QCOMPARE(test::alertTexts(),
                 QStringList{QStringLiteral("“%1”不是日期，请按%2的样式填写。")
                                 .arg(text, QDate(2027, 9, 30).toString(format))});
    }
    QCOMPARE(box->text(), shown);
}

// Whatever would act on the date while a text is typed into the box (an access key the
// window's own rule clicks, a click on the button, an application shortcut, an action's
// shortcut) finds the text read first; a text that is no date is named and the key or click is
// held, so nothing acts on the date held before. The next press acts. The box's own editing
// keys go on typing.
void tst_DateBox::heldUntilRead_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("read"); // null: not a date
    for (const char* how : {"Alt+O", "click", "F4", "Ctrl+S"}) {
        QTest::addRow("%s, no such day", how) << how << "2026-02-30" << QDate();
        QTest::addRow("%s, a day", how) << how << "2026-03-05" << QDate(2026, 3, 5);
    }
    QTest::newRow("Ctrl+A keeps typing") << "Ctrl+A" << "2026-03-05" << QDate(2026, 3, 5);
}

void tst_DateBox::heldUntilRead()
{
    QFETCH(QString, how);
    QFETCH(QString, text);
    QFETCH(QDate, read);

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* box = new widgets::DateBox(QStringLiteral("yyyy-MM-dd"), &window, widgets::DateBox::Reading::Day);
    auto* ok = new QPushButton(QStringLiteral("确定 &O"), &window);
    layout->addWidget(box);
    layout->addWidget(ok);
    widgets::GiveOwnAccessKeys(&window);
    QList<QDate> acted; // the date each action found
    auto act = [&] { acted << box->date(); };
    connect(ok, &QPushButton::clicked, &window, act);
    auto* till = new QShortcut(QKeySequence(Qt::Key_F4), &window);
    till->setContext(Qt::ApplicationShortcut);
    connect(till, &QShortcut::activated, &window, act);
    auto* save = new QAction(&window);
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    window.addAction(save);
    connect(save, &QAction::triggered, &window, act);
    const QDate before(2026, 3, 9);
    box->setDate(before);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    box->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    QTest::keyClicks(QApplication::focusWidget(), text);

    auto press = [&] {
        if (how == QLatin1String("Alt+O"))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::AltModifier);
        else if (how == QLatin1String("click"))
            QTest::mouseClick(ok, Qt::LeftButton);
        else if (how == QLatin1String("F4"))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
        else if (how == QLatin1String("Ctrl+S"))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    };
    if (how == QLatin1String("Ctrl+A")) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QVERIFY(box->isTyping());
        QTest::keyClicks(QApplication::focusWidget(), text); // over the whole text selected
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(box->date(), read);
        return;
    }
    press();
    if (read.isValid()) {
        QTRY_COMPARE(acted, QList<QDate>{read}); // an access key clicks a moment later
        QVERIFY(test::alertTexts().isEmpty());
        return;
    }
    QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("“2026-02-30”不是日期，请按2027-09-30的样式填写。")});
    QCOMPARE(box->date(), before);
    QCOMPARE(window.focusWidget(), box);
    QVERIFY(acted.isEmpty());
    // The clerk sees the date the box holds; the next press acts on it.
    if (!window.isActiveWindow()) { // offscreen the alert's window takes the activation with it
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
    press();
    QTRY_VERIFY(!acted.isEmpty());
    QCOMPARE(acted, QList<QDate>{before});
}

// A two-digit year: a day lies within fifty years of today, an expiry ahead.
void tst_DateBox::twoDigitYear_data()
{
    QTest::addColumn<bool>("day");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("read");
    QTest::newRow("day 99") << true << "99-12-31" << QDate(1999, 12, 31);
    QTest::newRow("day 30") << true << "30-06-30" << QDate(2030, 6, 30);
    QTest::newRow("expiry 99") << false << "99-12-31" << QDate(2099, 12, 31);
}

void tst_DateBox::twoDigitYear()
{
    QFETCH(bool, day);
    QFETCH(QString, text);
    QFETCH(QDate, read);
    rt::SetTodayForTesting(QDate(2026, 3, 9));
    auto today = qScopeGuard([] { rt::ResetToday(); });
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* box = new widgets::DateBox(QStringLiteral("yyyy-MM-dd"), &window,
                                     day ? widgets::DateBox::Reading::Day : widgets::DateBox::Reading::Expiry);
    auto* below = new QLineEdit(&window);
    layout->addWidget(box);
    layout->addWidget(below);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    box->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), text);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(box->date(), read);
    QCOMPARE(QApplication::focusWidget(), below);
}

// A picture to look at: a month box and a day box, one of them half typed.
void tst_DateBox::grab()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* month = new widgets::DateBox(QStringLiteral("yyyy-MM"), &window);
    auto* day = new widgets::DateBox(QStringLiteral("yyyy-MM-dd"), &window);
    day->setCalendarPopup(true);
    layout->addWidget(month);
    layout->addWidget(day);
    month->setDate(QDate(2026, 2, 28));
    day->setDate(QDate(2026, 3, 9));
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    day->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2027-9-"));
    QCOMPARE(day->text(), QStringLiteral("2027-9-"));
    QVERIFY(window.grab().save(test::shotPath(QStringLiteral("datebox.png"))));
}

QTEST_MAIN(tst_DateBox)
#include "tst_datebox.moc"
