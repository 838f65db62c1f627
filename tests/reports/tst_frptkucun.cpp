// The stock report: the golden cases stock-* (库存报表 with cek0 and Null cells, the room
// column when every room is listed, 分类统计 with a
// missing class answered Yes or No, 库存明细 in the viewer, an empty table), AddText's formats,
// Esc and Enter, typing in the room box discarded, no classes, and the menu command.
#include "lists/fPView.h"
#include "lists/listprinting.h"
#include "platform/dao/database.h"
#include "platform/print/printscript.h"
#include "reports/fRptKuCun.h"
#include "reports/reportsmenu_summary.h"
#include "summaryfixtures.h"
#include "support/shots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace qz;
using namespace qz::reports;

namespace {

QDateTime Minute(const QString& text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm"));
}

void LoadStock(dao::Database& db)
{
    test::LoadFixtureSql(db, {test::ReportFixturesDir() + QStringLiteral("/summary-common/base.sql"),
                              test::ReportFixturesDir() + QStringLiteral("/stock-common/stock.sql")});
    test::OpenSharedLists(db);
}

} // namespace

class tst_fRptKuCun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { test::useScriptedBoxes(); }
    void init()
    {
        test::clearAlerts();
        lists::PrintFieldNames().clear();
        lists::PrintFieldValues().clear();
    }

    void golden_data()
    {
        QTest::addColumn<QString>("name");
        const QStringList cases = test::ReportCases(QStringLiteral("stock-"));
        QVERIFY(!cases.isEmpty());
        for (const QString& c : cases)
            QTest::newRow(qPrintable(c)) << c;
    }
    void golden()
    {
        QFETCH(QString, name);
        const QString folder = test::ReportFixturesDir() + QLatin1Char('/') + name;
        const QHash<QString, QString> run = test::ReadCase(folder);
        test::SharedDataFile f;
        LoadStock(f.db());
        test::LoadFixtureSql(f.db(), {folder + QStringLiteral("/data.sql")});

        QTemporaryDir out;
        print::PrintScript script(out.path());
        ui::MessageBoxScript boxes;
        test::QueueAnswers(boxes, run.value(QStringLiteral("answers")));

        fRptKuCun window;
        window.show();
        const QString room = run.value(QStringLiteral("room"));
        const int item = window.cbo->findText(room);
        if (item >= 0)
            window.cbo->setCurrentIndex(item);
        else
            window.cbo->setEditText(room);
        window.cek0->setChecked(run.value(QStringLiteral("cek0")) == QStringLiteral("1"));
        window.dtpTimeStart->setDateTime(Minute(run.value(QStringLiteral("start"))));
        window.dtpEnd->setDateTime(Minute(run.value(QStringLiteral("end"))));

        const QString command = run.value(QStringLiteral("command"));
        QStringList shown;
        if (command == QStringLiteral("detail")) {
            QTest::mouseClick(window.cmdKC, Qt::LeftButton);
            lists::fPView* viewer = lists::fPView::loaded();
            QVERIFY(viewer);
            shown << QStringLiteral("viewer=") + viewer->title();
            for (int i = 0; i < viewer->Lvw->topLevelItemCount(); ++i) {
                const QTreeWidgetItem* row = viewer->Lvw->topLevelItem(i);
                shown << QStringLiteral("row=") + row->text(0) + QLatin1Char('|') + row->text(1) + QLatin1Char('|')
                        + row->text(2);
            }
            delete viewer;
        } else {
            QTest::mouseClick(command == QStringLiteral("class") ? window.cmdFenLei : window.cmdRptKuCun,
                              Qt::LeftButton);
            QVERIFY(script.previewTitles().size() <= 1);
            shown = test::ShownLines(boxes, !script.previewTitles().isEmpty());
            // The cells went to the preview and are not kept once it has closed.
            if (command == QStringLiteral("table") && !script.previewTitles().isEmpty()) {
                const lists::ListReport& report = lists::TheListReport();
                QVERIFY(window.CellValues.isEmpty() && !report.rows().isEmpty());
                shown.prepend(QStringLiteral("columns=") + report.columns().join(QLatin1Char('|')));
            }
        }
        QVERIFY2(boxes.unexpected().isEmpty(), qPrintable(boxes.unexpected().join(QLatin1Char('\n'))));
        QCOMPARE(boxes.pending(), 0);
        const QStringList expected = test::ExpectedLines(folder);
        if (shown != expected)
            qWarning().noquote() << "shown:\n" + shown.join(QLatin1Char('\n'));
        QCOMPARE(shown, expected);
    }

    void addText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("iXiaoShu");
        QTest::addColumn<QString>("text");
        QTest::newRow("null") << QVariant() << 4 << "";
        QTest::newRow("price") << QVariant(0.50124) << 4 << "0.501";
        QTest::newRow("price half") << QVariant(2.0005) << 4 << "2.001";
        QTest::newRow("other code") << QVariant(1.5) << 2 << "1.5";
        QTest::newRow("other code whole") << QVariant(3.0) << 1 << "3.0";
        QTest::newRow("as is number") << QVariant(12.5) << 0 << "12.5";
        QTest::newRow("as is text") << QVariant(QStringLiteral("0.25g")) << 0 << "0.25g";
        QTest::newRow("as is day") << QVariant(QDateTime(QDate(2026, 1, 1), QTime(0, 0))) << 0 << "2026-01-01";
    }
    void addText()
    {
        QFETCH(QVariant, value);
        QFETCH(int, iXiaoShu);
        QFETCH(QString, text);
        test::SharedDataFile f;
        fRptKuCun window;
        window.CellValues.clear();
        window.AddText(value, iXiaoShu);
        QCOMPARE(window.CellValues, QStringList{text});
    }

    // Esc runs the class summary, Enter the stock table, also from the room box; typed
    // characters never reach the room box.
    void keys()
    {
        test::SharedDataFile f;
        LoadStock(f.db());
        QTemporaryDir out;
        print::PrintScript script(out.path());
        ui::MessageBoxScript boxes;
        boxes.answer(ui::Answer::No).answer(ui::Answer::No); // class X, asked by each class summary
        fRptKuCun window;
        window.show();
        window.activateWindow();
        window.cbo->setFocus();
        // Each key release completes the (unchanged, empty) text to the first item.
        QTest::keyClicks(window.cbo->lineEdit(), QStringLiteral("01x"));
        QCOMPARE(window.cbo->currentText(), QStringLiteral("所有库房"));
        QTest::keyClick(window.cbo->lineEdit(), Qt::Key_Escape);
        QCOMPARE(script.previewTitles(), QStringList{QStringLiteral("库存货值分类统计")});
        QTest::keyClick(window.cbo->lineEdit(), Qt::Key_Return);
        QCOMPARE(script.previewTitles().last(), QStringLiteral("药品库存表"));
        QTest::keyClick(&window, Qt::Key_Escape);
        QCOMPARE(script.previewTitles().size(), 3);
        window.grab().save(qz::test::shotPath(QStringLiteral("fRptKuCun.png")));
    }

    void noClasses()
    {
        test::SharedDataFile f;
        QTemporaryDir out;
        print::PrintScript script(out.path());
        fRptKuCun window;
        window.KuCunTongJi();
        QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("没有药品名录资料！")});
        QVERIFY(script.previewTitles().isEmpty());
    }

    // The menu command shows the one stock report window.
    void menuCommand()
    {
        test::SharedDataFile f;
        QHash<QString, std::function<void()>> commands;
        RegisterSummaryCommands([&](const QString& name, std::function<void()> run) { commands.insert(name, run); });
        QVERIFY(commands.contains(QStringLiteral("mnuRptKuCun_Click")));
        commands.value(QStringLiteral("mnuRptKuCun_Click"))();
        fRptKuCun* first = fRptKuCun::loaded();
        QVERIFY(first && first->isVisible());
        QCOMPARE(first->windowTitle(), QStringLiteral("库存报表"));
        commands.value(QStringLiteral("mnuRptKuCun_Click"))();
        QCOMPARE(fRptKuCun::loaded(), first);
        delete first;
    }
};

QTEST_MAIN(tst_fRptKuCun)
#include "tst_frptkucun.moc"
