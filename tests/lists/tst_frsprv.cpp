// The recordset print preview: nothing to print opens nothing; the zoom steps cycle and scale
// the page; the scroll bars appear only when the page is larger than the window.
#include "lists/fRsDesen.h"
#include "lists/fRsPrv.h"
#include "lists/recordpages.h"
#include "support/testhelpers.h"
#include "support/shots.h"

#include <QScrollBar>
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
};

QTEST_MAIN(tst_fRsPrv)
#include "tst_frsprv.moc"
