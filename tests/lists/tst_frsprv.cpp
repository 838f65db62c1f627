// The recordset print preview: nothing to print opens nothing; the zoom steps cycle and scale
// the page; the scroll bars appear only when the page is larger than the window; the designer
// and its keys are reached from the keyboard.
#include "lists/fRsDesen.h"
#include "lists/fRsPrv.h"
#include "lists/recordpages.h"
#include "platform/print/printscript.h"
#include "platform/ui/keyboardback.h"
#include "support/testhelpers.h"
#include "support/shots.h"
#include "support/windowmanager.h"
#include "widgets/accesskeys.h"

#include <QFrame>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace qz;
using namespace qz::lists;

namespace {
std::shared_ptr<ListPages> records(int n)
{
    QList<QVariantList> rows;
    for (int i = 1; i <= n; ++i)
        rows << QVariantList{QStringLiteral("药%1").arg(i), 1.0};
    return std::make_shared<ListPages>(QList<RecordColumn>{{QStringLiteral("名称"), dao::FieldType::Text, 20},
                                                           {QStringLiteral("数量"), dao::FieldType::Double, 8}},
                                       rows);
}
} // namespace

class tst_fRsPrv : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::useScriptedBoxes(); }
    void init() { test::clearAlerts(); }

    void nothingToPrint()
    {
        test::TestHome home;
        QVERIFY(!fRsPrv::PrintAll(records(0), QStringLiteral("空"), nullptr, nullptr));
        QVERIFY(!fRsPrv::PrintAll(nullptr, QStringLiteral("空"), nullptr, nullptr));
        QCOMPARE(test::alertTexts().value(0), QStringLiteral("没有打印内容!"));
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<fRsPrv*>(w));
    }

    void zoomCycle()
    {
        test::TestHome home;
        fRsPrv* prv = fRsPrv::PrintAll(records(10), QStringLiteral("清单"), nullptr, nullptr);
        QVERIFY(prv);
        prv->resize(600, 500);
        QCOMPARE(prv->zoomStep(), 3);
        QCOMPARE(prv->designer()->Bi, 1.0);
        const QSize full = prv->V->size();
        QVERIFY(prv->vScr->isVisible() && prv->hScr->isVisible());
        QVERIFY(prv->vScr->maximum() == full.height() - prv->vScr->height() + prv->hScr->sizeHint().height());
        QTest::mouseClick(prv->V, Qt::LeftButton);
        QCOMPARE(prv->zoomStep(), 4);
        // 2.2, corrected by the size the content font really takes at that scale
        QVERIFY2(prv->designer()->Bi > 1.5 && prv->designer()->Bi < 2.5, qPrintable(QString::number(prv->designer()->Bi)));
        QVERIFY(prv->V->width() < full.width() / 2 + 40);
        prv->resize(900, 900);
        QVERIFY(!prv->vScr->isVisible() && !prv->hScr->isVisible());
        QCOMPARE(prv->V->y(), 0);
        QCOMPARE(prv->V->x(), (900 - prv->V->width()) / 2);
        QCOMPARE(prv->designer()->V->page().size(), prv->V->size());
        prv->V->grab().save(qz::test::shotPath(QStringLiteral("rsprint-page45.png")));
        QTest::mouseClick(prv->V, Qt::LeftButton);
        QCOMPARE(prv->zoomStep(), 2);
        QTest::mouseClick(prv->V, Qt::LeftButton);
        QCOMPARE(prv->zoomStep(), 3);
        QCOMPARE(prv->V->size(), full);
        prv->close();
    }

    // 记录打印 from the keyboard, under a window manager, which alone decides which window has
    // the keyboard. The designer has it when the preview opens: 下一页 N pages. A click on the
    // page (a zoom step) gives the preview the keyboard, where the designer's keys act all the
    // same (打印 P prints the page) and Tab goes back to the designer, also after its close box
    // hid it; Tab in the designer reaches 详细设置.
    void designerFromTheKeyboard()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("which window has the keyboard is the window manager's: run under tests/support/underwm.sh");
        ui::GiveKeyboardToTheWindowInFront(*qApp); // as the program starts
        widgets::InstallAccessKeyRules();
        test::TestHome home;
        QWidget main;
        main.resize(700, 500);
        main.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QPointer<fRsPrv> prv = fRsPrv::PrintAll(records(100), QStringLiteral("药品清单"), nullptr, &main);
        QVERIFY(prv);
        fRsDesen* d = prv->designer();
        QTRY_VERIFY_WITH_TIMEOUT(test::hasKeyboard(d), 30000);
        QCOMPARE(d->PageNumber, qint64(1));
        QVERIFY(test::altKey(QStringLiteral("n")));
        QTRY_COMPARE_WITH_TIMEOUT(d->PageNumber, qint64(2), 30000);

        // To the preview: a click on its page.
        auto clickPage = [&] {
            const QPoint inPage = prv->V->mapToGlobal(QPoint(20, 20));
            QVERIFY(test::click(inPage));
            QTRY_VERIFY_WITH_TIMEOUT(test::hasKeyboard(prv), 30000);
        };
        clickPage();
        if (QTest::currentTestFailed())
            return;
        {
            QTemporaryDir dir;
            print::PrintScript script(dir.path());
            QVERIFY(test::altKey(QStringLiteral("p")));
            QTRY_COMPARE_WITH_TIMEOUT(script.files().size(), 1, 30000);
            QVERIFY2(print::PrintScript::pdfText(script.files()[0]).contains(QStringLiteral("共3页;第2页")),
                     qPrintable(print::PrintScript::pdfText(script.files()[0])));
            QTRY_VERIFY_WITH_TIMEOUT(test::hasKeyboard(d), 30000);
        }

        for (bool hidden : {false, true}) {
            clickPage();
            if (QTest::currentTestFailed())
                return;
            if (hidden) {
                d->close(); // its close box hides it
                QVERIFY(!d->isVisible());
                QTRY_VERIFY_WITH_TIMEOUT(test::hasKeyboard(prv), 30000);
            }
            QVERIFY(test::xdotool({QStringLiteral("key"), QStringLiteral("Tab")}));
            QTRY_VERIFY_WITH_TIMEOUT(d->isVisible() && test::hasKeyboard(d), 30000);
        }
        for (int tab = 0; tab < 8 && QApplication::focusWidget() != d->cmdMore; ++tab) {
            const QWidget* before = QApplication::focusWidget();
            QVERIFY(test::xdotool({QStringLiteral("key"), QStringLiteral("Tab")}));
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() != before, 30000);
            QVERIFY(d->isAncestorOf(QApplication::focusWidget()));
        }
        QCOMPARE(QApplication::focusWidget(), d->cmdMore);
        QVERIFY(test::xdotool({QStringLiteral("key"), QStringLiteral("space")}));
        QTRY_VERIFY_WITH_TIMEOUT(d->Frame1->isVisible(), 30000);
        d->grab().save(test::shotPath(QStringLiteral("rsprint-designer-keyboard.png")));
        prv->close();
        QTRY_VERIFY_WITH_TIMEOUT(!prv, 30000);
    }
};

QTEST_MAIN(tst_fRsPrv)
#include "tst_frsprv.moc"
