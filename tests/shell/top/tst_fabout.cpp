// The about box: the version of the running program, and a click closes it.
#include "alerts/fPopTip.h"
#include "platform/ui/messageboxscript.h"
#include "shell/top/fAbout.h"
#include "support/shots.h"

#include <QtTest>

using namespace qz;

class tst_fAbout : public QObject {
    Q_OBJECT

private slots:
    void versionAndClose_data()
    {
        QTest::addColumn<bool>("onNotice");
        QTest::newRow("click on the window") << false;
        QTest::newRow("click on the notice") << true;
    }

    void versionAndClose()
    {
        QFETCH(bool, onNotice);
        // Each row gets a new box, since the click under test closes it.
        shell::fAbout about;
        QCOMPARE(about.windowTitle(), QStringLiteral("关于瑞远医药进销存及GSP达标软件"));
        QCOMPARE(about.lblver->text(), QStringLiteral("版本:4.7.0"));
        // A window never shown is already invisible, so without this the last check would pass
        // whatever the click did.
        about.show();
        about.grab().save(qz::test::shotPath(QStringLiteral("fabout.png")));
        // The corner point lies 5 pixels inside the right and bottom edges, (295, 195) in a 300 by
        // 200 window, aiming past the notice label.
        if (onNotice)
            QTest::mouseClick(about.lbl, Qt::LeftButton);
        else
            QTest::mouseClick(&about, Qt::LeftButton, {}, QPoint(about.width() - 5, about.height() - 5));
        QVERIFY(!about.isVisible());
    }
};

QTEST_MAIN(tst_fAbout)
#include "tst_fabout.moc"
