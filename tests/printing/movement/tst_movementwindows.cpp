// The movement slips printed through the real windows, offscreen: the header values and the
// grid the window hands to the job come out on the PDF.
#include "documents/stockoutkinds.h"
#include "documents/stockoutfixture.h"
#include "platform/print/printscript.h"
#include "platform/settings/settingsstore.h"
#include "printing/movement/movementslips.h"

#include <QTemporaryDir>

using namespace stockout_test;

class tst_MovementWindows : public QObject {
    Q_OBJECT

    Fixture f;

    // Types a document of one line of the stored batch and prints it.
    QString printTyped(const QString& number)
    {
        f.w->show();
        if (!QTest::qWaitForWindowExposed(f.w.get()))
            return {};
        QTest::mouseClick(f.w->cmdNew(), Qt::LeftButton);
        QJsonObject header{{QStringLiteral("txtDanHao"), number}, {QStringLiteral("cboKF"), QStringLiteral("01")},
                           {QStringLiteral("dtpDate"), QStringLiteral("2026-03-09")}};
        if (f.w->control(QStringLiteral("cboMuBiao")))
            header.insert(QStringLiteral("cboMuBiao"), QStringLiteral("02"));
        f.setHeader(header);
        const QStringList cells{QStringLiteral("2030011"), QStringLiteral("阿莫西林胶囊"), QStringLiteral("0.25g"),
                                QStringLiteral("盒"), QStringLiteral("2"), QStringLiteral("12"), QStringLiteral("15"),
                                QStringLiteral("24.00"), QStringLiteral("30.00"), QStringLiteral("6.00"), QStringLiteral("K0508")};
        for (int c = 0; c < cells.size(); ++c)
            f.grid().setTextMatrix(1, c + 1, cells[c]);
        f.w->CeckMoney();
        QTemporaryDir out;
        print::PrintScript script(out.path());
        f.w->OnPrint(false);
        const QString text = script.files().isEmpty() ? QString() : print::PrintScript::pdfText(script.files().first());
        f.w->bEdit() = false;
        return text;
    }

private slots:
    void initTestCase()
    {
        test::useScriptedBoxes();
        rt::SetTodayForTesting(QDate(2026, 3, 9));
        printing::RegisterMovementSlips();
    }
    void init()
    {
        shell::Options() = shell::OptionGlobals();
        shell::Options().MinGridRows = 11;
        shell::Options().ExpiryFormat = QStringLiteral("yyyy-MM");
        f.fresh();
        test::clearAlerts();
    }
    void cleanup()
    {
        if (f.w)
            f.w->bEdit() = false;
        f.w.reset();
        f.file.reset(); // the next data file is opened into the shared objects afresh
    }

    void transferWindow()
    {
        f.w = std::make_unique<fCHkctb>(f.db());
        const QString t = printTyped(QStringLiteral("DB2603090"));
        for (const char* s : {"XX医药公司药品调拔单(此标题可在选项设置)", "拔出库房：", "DB2603090", "2026年03月09日", "阿莫西林胶囊、",
                              "24.00", "30.00", "6.00", "K0508", "2027-06", "陆元整", "共:1页；第1页", "(业务)制单：操作员"})
            QVERIFY2(t.contains(QString::fromUtf8(s)), qPrintable(QString::fromUtf8(s) + QStringLiteral("\n") + t));
        static const QRegularExpression target(QStringLiteral("拔入库房：\\s+02\\s"));
        QVERIFY2(t.contains(target), qPrintable(t)); // the target room the window hands over
        QVERIFY2(test::alertTexts().isEmpty(), qPrintable(test::alertTexts().join(QLatin1Char('|'))));
    }

    void lossWindow()
    {
        f.w = std::make_unique<fCHypsh>(f.db());
        const QString t = printTyped(QStringLiteral("SH2603090"));
        for (const char* s : {"XX医药公司药品损耗单(此标题可在选项设置)", "报损库房：", "01", "SH2603090", "2026年03月09日",
                              "阿莫西林胶囊、", "K0508", "2027-06", "陆元整"})
            QVERIFY2(t.contains(QString::fromUtf8(s)), qPrintable(QString::fromUtf8(s) + QStringLiteral("\n") + t));
        QVERIFY(!t.contains(QStringLiteral("拔入库房")));
    }
};

QTEST_MAIN(tst_MovementWindows)
#include "tst_movementwindows.moc"
