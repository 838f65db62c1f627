// Every picker and the batch chooser as the clerk sees them on the screen the test runs on (ctest
// runs this at 800×600 and at 1280×800): each caption whole, no control over another or over a
// group's title, the window inside the free screen area. A grab of each lands in the build folder.
#include "documents/fAddToGrd.h"
#include "documents/fAddToGrdSale.h"
#include "documents/fAddToGrdSel.h"
#include "documents/fAddToGrdpd.h"
#include "documents/fAddToGrdrk.h"
#include "support/shots.h"
#include "support/testhelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QTreeWidget>
#include <QtTest>

using namespace qz;
using namespace qz::documents;

namespace {

QString nameOf(const QWidget* w)
{
    return QStringLiteral("%1 \"%2\"")
        .arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName(),
             qobject_cast<const QLabel*>(w)       ? qobject_cast<const QLabel*>(w)->text()
             : qobject_cast<const QCheckBox*>(w) ? qobject_cast<const QCheckBox*>(w)->text()
                                                 : QString());
}

// A caption is whole when its text needs no more room than it has.
// The captions and boxes the test looks at: those whose text is one of texts (the help text
// is named "lblTip").
QList<QWidget*> watched(QWidget* window, const QStringList& texts)
{
    QList<QWidget*> found;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window))
            continue;
        const auto* l = qobject_cast<const QLabel*>(w);
        const auto* c = qobject_cast<const QCheckBox*>(w);
        if (texts.contains(w->objectName()) || (l && texts.contains(l->text())) || (c && texts.contains(c->text())))
            found << w;
    }
    return found;
}

QStringList cutCaptions(QWidget* window, const QStringList& texts)
{
    QStringList cut;
    for (QWidget* w : watched(window, texts)) {
        if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty()) {
            const bool fits = l->wordWrap() ? l->heightForWidth(l->width()) <= l->height()
                                            : l->sizeHint().width() <= l->width();
            if (!fits)
                cut << nameOf(w);
        } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
            if (c->sizeHint().width() > c->width())
                cut << nameOf(w);
        }
    }
    return cut;
}

// Captions and boxes that lie over a sibling or over their group's title; plain frames and
// rules are drawn around and between controls and do not count.
QStringList overlaps(QWidget* window, const QStringList& texts)
{
    QStringList found;
    const auto drawn = [window](QWidget* w) {
        return w->isVisibleTo(window) && !w->isWindow() && QByteArray(w->metaObject()->className()) != "QFrame";
    };
    for (QWidget* w : watched(window, texts)) {
        for (QObject* o : w->parentWidget()->children()) {
            auto* other = qobject_cast<QWidget*>(o);
            if (other && other != w && drawn(other) && other->geometry().intersects(w->geometry()))
                found << nameOf(w) + QStringLiteral(" over ") + nameOf(other);
        }
        if (auto* group = qobject_cast<QGroupBox*>(w->parentWidget())) {
            const QFontMetrics fm(group->font());
            const QRect title(0, 0, fm.horizontalAdvance(group->title()) + fm.height(), fm.height());
            if (w->geometry().intersects(title))
                found << nameOf(w) + QStringLiteral(" over the title of ") + group->title();
        }
    }
    return found;
}

void checkShown(QWidget* window, const QString& state, const QStringList& texts)
{
    const QRect area = window->screen()->availableGeometry();
    window->grab().save(test::shotPath(
        QStringLiteral("%1-%2-%3x%4.png").arg(window->objectName(), state).arg(area.width()).arg(area.height())));
    QVERIFY2(area.contains(window->frameGeometry()),
             qPrintable(QStringLiteral("%1 at %2,%3 %4×%5")
                            .arg(state)
                            .arg(window->frameGeometry().x())
                            .arg(window->frameGeometry().y())
                            .arg(window->frameGeometry().width())
                            .arg(window->frameGeometry().height())));
    const QStringList cut = cutCaptions(window, texts);
    QVERIFY2(cut.isEmpty(), qPrintable(state + QStringLiteral(": cut ") + cut.join(QStringLiteral(", "))));
    const QStringList over = overlaps(window, texts);
    QVERIFY2(over.isEmpty(), qPrintable(state + QStringLiteral(": ") + over.join(QStringLiteral(", "))));
}

// The picker with its help text (nothing found), then with its drug panel.
void checkPicker(ItemPicker& picker, const QStringList& texts)
{
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    picker.Frame1->hide();
    picker.lblTip->show();
    checkShown(&picker, QStringLiteral("help"), texts);
    if (QTest::currentTestFailed())
        return;
    picker.lblTip->hide();
    picker.Frame1->show();
    checkShown(&picker, QStringLiteral("panel"), texts);
}

} // namespace

class tst_PickerFit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::useScriptedBoxes(); }

    void stockIn()
    {
        fAddToGrdrk picker;
        checkPicker(picker, {QStringLiteral("lblTip")});
    }
    void generic()
    {
        fAddToGrd picker;
        checkPicker(picker, {QStringLiteral("lblTip")});
    }
    void sales()
    {
        fAddToGrdSale picker;
        checkPicker(picker, {QStringLiteral("lblTip")});
        if (QTest::currentTestFailed())
            return;
        picker.lstBeiXuan->hide();
        picker.fraJiaGe->show();
        checkShown(&picker, QStringLiteral("prices"), {QStringLiteral("Label2")});
    }
    // After a batch is counted the price captions read what the batch holds.
    void stockTaking()
    {
        const QStringList captions = {QStringLiteral("lblTip"), QStringLiteral("盘点前:"), QStringLiteral("盘点后:"),
                                      QStringLiteral("lblRuKuJia"), QStringLiteral("lblChuKuJia")};
        fAddToGrdpd picker;
        checkPicker(picker, captions);
        if (QTest::currentTestFailed())
            return;
        picker.lblRuKuJia->setText(QStringLiteral("实际进价"));
        picker.lblChuKuJia->setText(QStringLiteral("实际售价"));
        checkShown(&picker, QStringLiteral("counted"), captions);
    }
    void batchChooser()
    {
        fAddToGrdSel chooser;
        chooser.Lvw->setColumnCount(3);
        chooser.Lvw->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("10010502"), QStringLiteral("阿莫西林胶囊"), QStringLiteral("240115")}));
        chooser.doWidth();
        chooser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chooser));
        checkShown(&chooser, QStringLiteral("batches"), {});
    }
};

QTEST_MAIN(tst_PickerFit)
#include "tst_pickerfit.moc"
