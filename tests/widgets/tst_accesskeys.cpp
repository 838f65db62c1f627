// Access keys as a clerk presses them in an MDI child under a main menu that claims the same
// letters: the child's own first enabled button acts and nothing is typed into the box that
// has the focus; a pop-up menu with two items on one letter triggers the first enabled one.
#include "widgets/accesskeys.h"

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
