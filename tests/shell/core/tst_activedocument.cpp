// The active-document reference: the kind a caption tells, who may be named, and that a
// closed window is never reached through it.
#include "shell/core/activedocument.h"
#include "testdocumentwindow.h"

#include <QPointer>
#include <QtTest>

using namespace qz;
using shell::ActiveDocumentForm;
using shell::DocumentKind;

class tst_ActiveDocument : public QObject {
    Q_OBJECT

private slots:
    void kindOfCaption_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("kind"); // -1: no document kind
        QTest::newRow("plan") << QStringLiteral("采购计划") << int(DocumentKind::PurchasePlan);
        QTest::newRow("stock-in") << QStringLiteral("药品入库") << int(DocumentKind::StockIn);
        QTest::newRow("sales") << QStringLiteral("药品销售") << int(DocumentKind::Sale);
        QTest::newRow("requisition") << QStringLiteral("药品请领") << int(DocumentKind::Requisition);
        QTest::newRow("loss") << QStringLiteral("药品损耗") << int(DocumentKind::Loss);
        QTest::newRow("transfer") << QStringLiteral("库存调拨") << int(DocumentKind::Transfer);
        QTest::newRow("return") << QStringLiteral("库存退货") << int(DocumentKind::Return);
        QTest::newRow("stock-taking") << QStringLiteral("库存盘点") << int(DocumentKind::StockTaking);
        QTest::newRow("blank around") << QStringLiteral(" 药品入库") << -1;
        QTest::newRow("slip title") << QStringLiteral("药品入库单") << -1;
        QTest::newRow("empty") << QString() << -1;
    }
    void kindOfCaption()
    {
        QFETCH(QString, caption);
        QFETCH(int, kind);
        const auto found = shell::DocumentKindOfCaption(caption);
        QCOMPARE(found ? int(*found) : -1, kind);
        if (kind >= 0)
            QCOMPARE(shell::DocumentCaption(DocumentKind(kind)), caption);
    }

    void followsTheLastNamedWindow()
    {
        test::TestDocumentWindow sales(QStringLiteral("药品销售"));
        test::TestDocumentWindow requisition(QStringLiteral("药品请领"));
        shell::SetActiveDocumentForm(sales);
        QCOMPARE(ActiveDocumentForm().document(), &sales);
        QVERIFY(ActiveDocumentForm().kind() == DocumentKind::Sale);

        shell::SetActiveDocumentForm(requisition);
        QCOMPARE(ActiveDocumentForm().document(), &requisition);
        QCOMPARE(ActiveDocumentForm().Caption(), QStringLiteral("药品请领"));

        // The drug search names the shared picker, which offers none of the members.
        QWidget picker;
        picker.setWindowTitle(QStringLiteral("药品检索"));
        shell::SetActiveDocumentForm(&picker);
        QCOMPARE(ActiveDocumentForm().window(), &picker);
        QVERIFY(!ActiveDocumentForm().document());
        QVERIFY(!ActiveDocumentForm().kind());

        // A document window named as a plain window is still known as one.
        shell::SetActiveDocumentForm(static_cast<QWidget*>(&sales));
        QCOMPARE(ActiveDocumentForm().document(), &sales);

        shell::SetActiveDocumentForm(nullptr);
        QVERIFY(ActiveDocumentForm().isNone());
    }

    // A window that closed must never be reached: the reference reads as none at once.
    void noneOnceTheWindowClosed()
    {
        auto* stockIn = new test::TestDocumentWindow(QStringLiteral("药品入库"));
        stockIn->setAttribute(Qt::WA_DeleteOnClose);
        stockIn->show();
        QPointer<QWidget> alive(stockIn);
        shell::SetActiveDocumentForm(*stockIn);
        QVERIFY(!ActiveDocumentForm().isNone());

        QVERIFY(stockIn->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(alive.isNull());
        QVERIFY(ActiveDocumentForm().isNone());
        QVERIFY(!ActiveDocumentForm().document());
        QCOMPARE(ActiveDocumentForm().Caption(), QString());
        QVERIFY(!ActiveDocumentForm().kind());
    }

    // Closing another window leaves the reference on the active one.
    void otherWindowClosing()
    {
        test::TestDocumentWindow loss(QStringLiteral("药品损耗"));
        {
            test::TestDocumentWindow transfer(QStringLiteral("库存调拨"));
            shell::SetActiveDocumentForm(transfer);
            shell::SetActiveDocumentForm(loss);
        }
        QCOMPARE(ActiveDocumentForm().document(), &loss);
    }
};

QTEST_MAIN(tst_ActiveDocument)
#include "tst_activedocument.moc"
