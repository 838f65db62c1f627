// Every picker and the batch chooser as the clerk sees them on the screen the test runs on (ctest
// runs this at 800×600 and at 1280×800): every caption whole, none over a box or a group's title,
// the window inside the free screen area, and every price box, label and button holding a price
// at eight decimals whole. A grab of each lands in the build folder.
#include "documents/fAddToGrd.h"
#include "documents/fAddToGrdSale.h"
#include "documents/fAddToGrdSel.h"
#include "documents/fAddToGrdpd.h"
#include "documents/fAddToGrdrk.h"
#include "platform/ui/shownprice.h"
#include "support/fitcheck.h"
#include "support/testhelpers.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

using namespace qz;
using namespace qz::documents;

namespace {

// The misfits of the window in one state, each led by the state's name.
QStringList misfitsIn(QWidget* window, const QString& state)
{
    QStringList found = test::misfits(window, window->objectName() + QLatin1Char('-') + state);
    for (QString& f : found)
        f.prepend(state + QStringLiteral(": "));
    return found;
}

// The price controls that do not show a loose price at eight decimals whole, one as wide as a
// price gets that they are laid out for: 100.00 a box of 7, 14.28571429 a tablet.
QStringList pricesCut(const QList<QWidget*>& controls)
{
    QStringList cut;
    for (QWidget* w : controls) {
        ui::ShowPrice(w, QStringLiteral("14.2857142857143"), 3);
        if (const QString why = test::textCut(w); !why.isEmpty())
            cut << why;
    }
    return cut;
}

#define QZ_VERIFY_FITS(found) QVERIFY2((found).isEmpty(), qPrintable((found).join(QStringLiteral("\n   "))))

// The picker with its help text (nothing found), then with its drug panel.
QStringList pickerMisfits(ItemPicker& picker)
{
    picker.show();
    if (!QTest::qWaitForWindowExposed(&picker))
        return {QStringLiteral("not shown")};
    picker.Frame1->hide();
    picker.lblTip->show();
    QStringList found = misfitsIn(&picker, QStringLiteral("help"));
    picker.lblTip->hide();
    picker.Frame1->show();
    return found << misfitsIn(&picker, QStringLiteral("panel"));
}

} // namespace

class tst_PickerFit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::useScriptedBoxes(); }

    void stockIn()
    {
        fAddToGrdrk picker;
        QStringList found = pickerMisfits(picker);
        found << pricesCut({picker.txtRuKuJia, picker.txtChuKuJia, picker.findChild<QLineEdit*>(QStringLiteral("txtChuKuJia2")),
                            picker.findChild<QLineEdit*>(QStringLiteral("txtLingShu"))});
        QZ_VERIFY_FITS(found);
    }
    void generic()
    {
        fAddToGrd picker;
        QStringList found = pickerMisfits(picker);
        found << pricesCut({picker.txtRuKuJia, picker.txtChuKuJia});
        QZ_VERIFY_FITS(found);
    }
    void sales()
    {
        fAddToGrdSale picker;
        QStringList found = pickerMisfits(picker);
        picker.lstBeiXuan->hide();
        picker.fraJiaGe->show();
        found << misfitsIn(&picker, QStringLiteral("prices"));
        QList<QWidget*> prices{picker.txtChuKuJia, picker.lblShiJia};
        for (QPushButton* b : picker.cmdJia)
            prices << b;
        found << pricesCut(prices);
        QZ_VERIFY_FITS(found);
    }
    // After a batch is counted the price captions read what the batch holds.
    void stockTaking()
    {
        fAddToGrdpd picker;
        QStringList found = pickerMisfits(picker);
        picker.lblRuKuJia->setText(QStringLiteral("实际进价"));
        picker.lblChuKuJia->setText(QStringLiteral("实际售价"));
        found << misfitsIn(&picker, QStringLiteral("counted"));
        found << pricesCut({picker.txtRuKuJia, picker.txtChuKuJia});
        QZ_VERIFY_FITS(found);
    }
    void batchChooser()
    {
        fAddToGrdSel chooser;
        chooser.Lvw->setColumnCount(3);
        chooser.Lvw->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("10010502"), QStringLiteral("阿莫西林胶囊"), QStringLiteral("240115")}));
        chooser.doWidth();
        chooser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chooser));
        const QStringList found = misfitsIn(&chooser, QStringLiteral("batches"));
        QZ_VERIFY_FITS(found);
    }
};

QTEST_MAIN(tst_PickerFit)
#include "tst_pickerfit.moc"
