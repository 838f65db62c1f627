// Access keys as a clerk presses them in an MDI child under a main menu that claims the same
// letters: the child's own first enabled button acts and nothing is typed into the box that
// has the focus; a pop-up menu with two items on one letter triggers the first enabled one.
#include "widgets/accesskeys.h"
#include "platform/ui/messagebox.h"
#include "support/testhelpers.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

using namespace qz;

class tst_AccessKeys : public QObject {
    Q_OBJECT

private slots:
    void ownKeysBeforeMainMenu()
    {
        QMainWindow main;
        QMenu* sales = main.menuBar()->addMenu(QStringLiteral("销售 &P"));
        int menuActed = 0;
        QAction* menuO = main.menuBar()->addAction(QStringLiteral("选项 &O"));
        connect(menuO, &QAction::triggered, [&] { ++menuActed; });
        connect(sales, &QMenu::aboutToShow, [&] { ++menuActed; });
        int helpActed = 0;
        connect(main.menuBar()->addAction(QStringLiteral("帮助 &H")), &QAction::triggered, [&] { ++helpActed; });
        auto* area = new QMdiArea;
        main.setCentralWidget(area);
        auto* doc = new QWidget;
        auto* box = new QLineEdit(doc);
        auto* row = new QVBoxLayout(doc);
        row->addWidget(box);
        QStringList clicked;
        auto button = [&](const QString& caption, bool enabled) {
            auto* b = new QPushButton(caption, doc);
            b->setEnabled(enabled);
            row->addWidget(b);
            connect(b, &QPushButton::clicked, [&clicked, caption] { clicked << caption; });
        };
        // The order of the window's buttons: the first of two on one letter acts.
        button(QStringLiteral("打印 &P"), true);
        button(QStringLiteral("列表 &V"), true);
        button(QStringLiteral("预览 &V"), true);
        button(QStringLiteral("确定 &O"), true);
        button(QStringLiteral("导出 &O"), false);
        widgets::GiveOwnAccessKeys(doc);
        area->addSubWindow(doc)->show();
        main.resize(640, 480);
        main.show();
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), box);

        for (Qt::Key key : {Qt::Key_P, Qt::Key_V, Qt::Key_O})
            QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
        QCOMPARE(clicked, (QStringList{QStringLiteral("打印 &P"), QStringLiteral("列表 &V"), QStringLiteral("确定 &O")}));
        QVERIFY(box->text().isEmpty());
        QCOMPARE(menuActed, 0);

        // A letter no button of the window carries still reaches the main menu.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::AltModifier);
        QCOMPARE(helpActed, 1);
        QCOMPARE(clicked.size(), 3);
    }

    // A record window in new mode: 新增 &N has become 确定 &O. Alt+N, which nothing carries
    // now, types nothing into the box or the combo that has the focus; Alt+O still confirms.
    void unclaimedKeyTypesNothing()
    {
        widgets::InstallAccessKeyRules(); // as the program does when it starts
        QWidget window;
        auto* row = new QVBoxLayout(&window);
        auto* box = new QLineEdit(&window);
        auto* combo = new QComboBox(&window);
        combo->setEditable(true);
        auto* ok = new QPushButton(QStringLiteral("确定 &O"), &window);
        for (QWidget* w : {static_cast<QWidget*>(box), static_cast<QWidget*>(combo), static_cast<QWidget*>(ok)})
            row->addWidget(w);
        int confirmed = 0;
        connect(ok, &QPushButton::clicked, [&] { ++confirmed; });
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("01"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
        QCOMPARE(box->text(), QStringLiteral("01"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(combo));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("02"));
        QCOMPARE(combo->currentText(), QStringLiteral("02"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::AltModifier);
        QTRY_COMPARE(confirmed, 1); // a button's access key clicks it a moment later
    }

    // A question over a window that takes its own access keys: the question's keys are its
    // own. 否(&N) answers No whatever the window behind carries on N (its 新增 &N began a new
    // document behind the box, which stayed); nothing of the window acts.
    void dialogTakesItsOwnKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("answer");
        const int yesFirst = ui::YesNo | ui::Question;
        const int noFirst = ui::YesNo | ui::Question | ui::DefaultButton2;
        QTest::newRow("Alt+N") << int(Qt::Key_N) << int(Qt::AltModifier) << yesFirst << int(ui::Answer::No);
        QTest::newRow("N") << int(Qt::Key_N) << 0 << yesFirst << int(ui::Answer::No);
        QTest::newRow("Esc") << int(Qt::Key_Escape) << 0 << yesFirst << int(ui::Answer::No);
        QTest::newRow("Alt+Y") << int(Qt::Key_Y) << int(Qt::AltModifier) << noFirst << int(ui::Answer::Yes);
        QTest::newRow("Y") << int(Qt::Key_Y) << 0 << noFirst << int(ui::Answer::Yes);
        QTest::newRow("Enter, Yes the default") << int(Qt::Key_Return) << 0 << yesFirst << int(ui::Answer::Yes);
        QTest::newRow("Enter, No the default") << int(Qt::Key_Return) << 0 << noFirst << int(ui::Answer::No);
    }
    void dialogTakesItsOwnKeys()
    {
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(int, style);
        QFETCH(int, answer);
        QWidget doc;
        auto* row = new QVBoxLayout(&doc);
        QStringList clicked;
        for (const QString& caption : {QStringLiteral("新增 &N"), QStringLiteral("预览 &Y")}) {
            auto* b = new QPushButton(caption, &doc);
            row->addWidget(b);
            connect(b, &QPushButton::clicked, [&clicked, caption] { clicked << caption; });
        }
        widgets::GiveOwnAccessKeys(&doc);
        doc.show();
        doc.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&doc));
        const QString question = QStringLiteral("成功保存单据，打印销售单吗？");
        test::KeyForRealBox press(question, key, Qt::KeyboardModifiers(mods));
        const ui::Answer got = ui::MsgBox(question, ui::MsgBoxStyle(style), QString(), &doc);
        QVERIFY(press.shown());
        QVERIFY(press.closedByTheKey());
        QCOMPARE(int(got), answer);
        QVERIFY2(clicked.isEmpty(), qPrintable(clicked.join(QLatin1Char('|'))));
    }

    void firstMenuItemOnSharedLetter()
    {
        QWidget owner;
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        QMenu menu(&owner);
        QStringList triggered;
        auto item = [&](const QString& caption, bool enabled) {
            QAction* a = menu.addAction(caption);
            a->setEnabled(enabled);
            connect(a, &QAction::triggered, [&triggered, caption] { triggered << caption; });
        };
        item(QStringLiteral("插入行 &I"), false);
        item(QStringLiteral("按药品编码降序 &J"), true);
        item(QStringLiteral("读入导出的单据(&I)"), true);
        item(QStringLiteral("另一项(&I)"), true);
        widgets::FirstItemTakesAccessKey(&menu);
        for (Qt::Key key : {Qt::Key_I, Qt::Key_J}) {
            QTimer::singleShot(0, [key] { QTest::keyClick(QApplication::activePopupWidget(), key); });
            menu.exec(owner.mapToGlobal(QPoint(10, 10)));
        }
        QCOMPARE(triggered, (QStringList{QStringLiteral("读入导出的单据(&I)"), QStringLiteral("按药品编码降序 &J")}));
    }
};

QTEST_MAIN(tst_AccessKeys)
#include "tst_accesskeys.moc"
