// The figure rule on its own: which texts are figures a box keeps whole, a box placed by
// coordinates growing into the free room of its row and no further, and what the clerk types
// widening nothing.
#include "widgets/figurebox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace qz::widgets;

class tst_FigureBox : public QObject {
    Q_OBJECT

private slots:
    void figureText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("figure");
        QTest::addRow("price") << QStringLiteral("142.71428571") << true;
        QTest::addRow("amount") << QStringLiteral("-441864.66") << true;
        QTest::addRow("document number") << QStringLiteral("RK261220150") << true;
        QTest::addRow("date") << QStringLiteral("2026-12-20") << true;
        QTest::addRow("date and time") << QStringLiteral("2026-12-20 10:30:00") << true;
        QTest::addRow("quantity and unit") << QStringLiteral("130.285714285714盒") << true;
        QTest::addRow("sum in yuan") << QStringLiteral("￥:17946380.70") << true;
        QTest::addRow("telephone") << QStringLiteral("0571-88886666") << true;
        QTest::addRow("name") << QStringLiteral("湖北省武汉市江汉区九州通达医药股份有限公司") << false;
        QTest::addRow("approval") << QStringLiteral("国药准字H20051234") << false;
        QTest::addRow("规格 with its pack") << QStringLiteral("0.1g×7片") << false;
        QTest::addRow("words") << QStringLiteral("Aspirin 100mg") << false;
        QTest::addRow("no digit") << QStringLiteral("admin") << false;
        QTest::addRow("path") << QStringLiteral("/home/qz/data1") << false;
        QTest::addRow("empty") << QString() << false;
    }
    void figureText()
    {
        QFETCH(QString, text);
        QFETCH(bool, figure);
        QCOMPARE(IsFigureText(text), figure);
    }

    // A box placed by coordinates takes the free room to its right in its row, stops short of
    // the next control, and keeps its design width for a figure that fits it.
    void coordinatesRow()
    {
        QWidget panel;
        panel.resize(400, 60);
        auto* box = new QLineEdit(&panel);
        box->setGeometry(10, 10, 60, 24);
        auto* next = new QLabel(QStringLiteral("下一个:"), &panel);
        next->setGeometry(150, 10, 60, 24);
        KeepFigureWhole(box);
        box->setText(QStringLiteral("1"));
        QCOMPARE(box->width(), 60);
        box->setText(QStringLiteral("12345.6789"));
        QCOMPARE(box->width(), std::max(60, FigureWidth(box, box->text())));
        box->setText(QStringLiteral("123456789012345678901234567890.12345678"));
        QCOMPARE(box->geometry().right() + 1, next->x() - 2);
        box->setText(QStringLiteral("1"));
        QCOMPARE(box->width(), 60);
    }

    // In a layout a box asks its row for the program's figure; thirty characters typed after it
    // ask for nothing more.
    void typedWidensNothing()
    {
        QWidget row;
        auto* layout = new QHBoxLayout(&row);
        auto* box = new QLineEdit(&row);
        layout->addWidget(box);
        layout->addWidget(new QLineEdit(&row), 1);
        KeepFigureWhole(box);
        box->setText(QStringLiteral("17946380.70"));
        const int asked = box->minimumWidth();
        QCOMPARE(asked, FigureWidth(box, box->text()));
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        QTest::keyClicks(box, QStringLiteral("123456789012345678901234567890"));
        QCOMPARE(box->minimumWidth(), asked);
        box->setText(QStringLiteral("9.5"));
        QCOMPARE(box->minimumWidth(), FigureWidth(box, QStringLiteral("9.5")));
    }
};

QTEST_MAIN(tst_FigureBox)
#include "tst_figurebox.moc"
