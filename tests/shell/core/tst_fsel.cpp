// The pick-list dialog driven as a partner search drives it: filled, shown modal, answered by
// mouse or keys, and read back.
#include "shell/core/fSel.h"
#include "support/shots.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

using qz::shell::fSel;

namespace {

// Rows are numbered from zero in the order given here, and the first-column texts are what the
// tests later expect in sReture. Each item is made without a parent; addTopLevelItem hands it to
// the tree, which then deletes it.
void fill(fSel& dialog)
{
    dialog.Lvw->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("联系人"), QStringLiteral("供货商代码"),
                                 QStringLiteral("备注")});
    const QList<QStringList> rows{{"华北制药股份有限公司", "王经理", "0101", ""},
                                  {"华东医药供应站", "李红", "0102", "月结"},
                                  {"华南药业批发部", "张伟", "0103", ""},
                                  {"华中医药公司", "赵强", "0104", "现款"}};
    for (const QStringList& row : rows)
        dialog.Lvw->addTopLevelItem(new QTreeWidgetItem(row));
}

// The row must exist, because topLevelItem returns null for an index outside the list.
// visualItemRect answers in viewport coordinates, so the events go to the viewport and not to the
// tree widget itself.
void clickRow(fSel& dialog, int row, bool twice = false)
{
    QTreeWidgetItem* item = dialog.Lvw->topLevelItem(row);
    const QPoint at = dialog.Lvw->visualItemRect(item).center();
    QTest::mouseClick(dialog.Lvw->viewport(), Qt::LeftButton, {}, at);
    // The plain click has already been sent to the same point, so the double-click lands on a row
    // that was clicked before.
    if (twice)
        QTest::mouseDClick(dialog.Lvw->viewport(), Qt::LeftButton, {}, at);
}

// Shows the dialog modal and runs the operator's steps once it is up.
int runModal(fSel& dialog, std::function<void(fSel&)> steps)
{
    bool ran = false;
    // exec() blocks until the dialog closes, so the steps must be queued beforehand. The zero
    // timer fires once exec() runs its event loop, while this stack frame, and so the captured
    // references, still exist.
    QTimer::singleShot(0, &dialog, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == &dialog) {
            ran = true;
            steps(dialog);
        }
        // Steps that leave the dialog open would keep exec() from ever returning. Rejecting it
        // here ends the loop and makes the result Rejected.
        if (dialog.isVisible())
            dialog.reject();
    });
    const int result = dialog.exec();
    if (!ran)
        qWarning("the dialog was not the active modal window");
    return result;
}

} // namespace

class tst_fSel : public QObject {
    Q_OBJECT

private slots:
    // The dialog is never shown here, so these checks apply to the state the constructor leaves.
    void design()
    {
        fSel dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("请双击项目选择或回车确定"));
        QCOMPARE(dialog.cmdOK->text(), QStringLiteral("确定"));
        QCOMPARE(dialog.cmdCancel->text(), QStringLiteral("取消"));
        QVERIFY(dialog.cmdOK->isDefault());
        QVERIFY(dialog.isModal());
        // bottomRight() is the last pixel inside a rectangle, so a control flush with the dialog's
        // edge still passes, while one pixel further fails.
        QVERIFY(dialog.rect().contains(dialog.cmdCancel->geometry().bottomRight()));
        QVERIFY(dialog.rect().contains(dialog.Lvw->geometry().bottomRight()));
    }

    // A row's steps are comma-separated words run from left to right, and a number in a word is a
    // zero-based row: "click2,enter" clicks the third row and then presses Return. The answer
    // column is checked after rejection too.
    void answer_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("answer");
        // With no row touched, the first row is already the answer.
        QTest::newRow("ok at once") << "ok" << int(QDialog::Accepted) << "华北制药股份有限公司";
        QTest::newRow("enter at once") << "enter" << int(QDialog::Accepted) << "华北制药股份有限公司";
        QTest::newRow("third row, enter") << "click2,enter" << int(QDialog::Accepted) << "华南药业批发部";
        QTest::newRow("double-click second row") << "dclick1" << int(QDialog::Accepted) << "华东医药供应站";
        // The double-click hits no item, yet it accepts the dialog with the row chosen before it.
        QTest::newRow("row, then double-click below the rows") << "click1,dclickbelow" << int(QDialog::Accepted)
                                                               << "华东医药供应站";
        // Two presses lead to the third row, which shows that the keyboard starts on the first
        // one.
        QTest::newRow("keys down twice, ok") << "down,down,ok" << int(QDialog::Accepted) << "华南药业批发部";
        // Cancelling does not restore or clear sReture: it still holds the clicked row. A caller
        // has to look at the exec() result to tell a choice from a cancel.
        QTest::newRow("row then cancel") << "click3,cancel" << int(QDialog::Rejected) << "华中医药公司";
        QTest::newRow("escape") << "escape" << int(QDialog::Rejected) << "华北制药股份有限公司";
    }
    void answer()
    {
        QFETCH(QString, steps);
        QFETCH(int, result);
        QFETCH(QString, answer);
        fSel dialog;
        fill(dialog);
        const int got = runModal(dialog, [&](fSel& d) {
            for (const QString& step : steps.split(QLatin1Char(','))) {
                // This word must be tested before the "dclick" prefix. Otherwise mid(6) would
                // leave "below", toInt() would turn that into 0, and the first row would be
                // double-clicked.
                if (step == QLatin1String("dclickbelow")) {
                    const int last = d.Lvw->topLevelItemCount() - 1;
                    const QRect r = d.Lvw->visualItemRect(d.Lvw->topLevelItem(last));
                    // One row height below the last row's bottom edge is empty space: a last row
                    // covering y 60 to 79 is 20 high, which gives y 99.
                    QTest::mouseDClick(d.Lvw->viewport(), Qt::LeftButton, {}, QPoint(r.center().x(), r.bottom() + r.height()));
                } else if (step.startsWith(QLatin1String("dclick")))
                    clickRow(d, step.mid(6).toInt(), true);
                else if (step.startsWith(QLatin1String("click")))
                    clickRow(d, step.mid(5).toInt());
                else if (step == QLatin1String("ok"))
                    QTest::mouseClick(d.cmdOK, Qt::LeftButton);
                else if (step == QLatin1String("cancel"))
                    QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
                else if (step == QLatin1String("enter"))
                    QTest::keyClick(d.Lvw, Qt::Key_Return);
                else if (step == QLatin1String("escape"))
                    QTest::keyClick(d.Lvw, Qt::Key_Escape);
                else if (step == QLatin1String("down"))
                    QTest::keyClick(d.Lvw, Qt::Key_Down);
            }
        });
        QCOMPARE(got, result);
        QCOMPARE(dialog.sReture, answer);
        QVERIFY(!dialog.isVisible());
    }

    // Shown again, the dialog starts from the first row anew, and the first column is widened
    // to 2700 twips each time.
    void secondShowing()
    {
        // The same dialog object serves both showings, so whatever the first leaves behind is
        // there when the second begins.
        fSel dialog;
        fill(dialog);
        QCOMPARE(runModal(dialog, [](fSel& d) { clickRow(d, 2); QTest::mouseClick(d.cmdOK, Qt::LeftButton); }),
                 int(QDialog::Accepted));
        QCOMPARE(dialog.sReture, QStringLiteral("华南药业批发部"));
        // A narrow width set between the showings makes the widening visible; without it, the
        // width left from the first showing would pass as well.
        dialog.Lvw->setColumnWidth(0, 40);
        QString shownWith;
        int width = 0;
        runModal(dialog, [&](fSel& d) {
            // Read before any click, this is the value set by showing the dialog, not the third
            // row left from the first round.
            shownWith = d.sReture;
            width = d.Lvw->columnWidth(0);
            d.cmdOK->click();
        });
        QCOMPARE(shownWith, QStringLiteral("华北制药股份有限公司"));
        // A twip is 1/1440 inch, so at 96 dpi the expected width is 2700 * 96 / 1440 = 180 pixels.
        QCOMPARE(width, int(std::lround(2700 * dialog.logicalDpiX() / 1440.0)));
    }

    // With no row to take, OK still accepts and leaves sReture as it was, so an accepted result
    // alone does not prove a fresh answer.
    void emptyList()
    {
        fSel dialog;
        dialog.sReture = QStringLiteral("earlier");
        QCOMPARE(runModal(dialog, [](fSel& d) { d.cmdOK->click(); }), int(QDialog::Accepted));
        QCOMPARE(dialog.sReture, QStringLiteral("earlier"));
    }

    void grab()
    {
        fSel dialog;
        fill(dialog);
        runModal(dialog, [](fSel& d) {
            clickRow(d, 1);
            // A failed QVERIFY returns from the lambda alone. The click on OK is then skipped, and
            // runModal rejects the dialog so that the test can end.
            QVERIFY(d.grab().save(qz::test::shotPath(QStringLiteral("fSel.png"))));
            d.cmdOK->click();
        });
    }
};

QTEST_MAIN(tst_fSel)
#include "tst_fsel.moc"
