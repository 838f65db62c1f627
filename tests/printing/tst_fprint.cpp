// The preview window: opened by a job's doSetup over page 1 of the job, it steps the offsets and
// zoom of the mode, switches overlay printing, prints from itself with the values not yet
// stored, and writes the mode's keys when it closes.
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "documents/fCHyprk.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/runtime/dates.h"
#include "printing/stockinslips.h"
#include "platform/print/printscript.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/flexgrid.h"
#include "printing/fPrint.h"
#include "printing/pagemodel.h"
#include "printing/tblprint.h"
#include "support/standinframe.h"
#include "support/testhelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

using namespace qz;
using namespace qz::printing;

class tst_fPrint : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    ui::FlexGrid m_grid;
    QList<PrintState> m_drawn;

    QString key(const QString& section, const char* k)
    {
        return settings::GetSetting(data::session().SettingsAppName, section, QString::fromLatin1(k), QStringLiteral("<none>"));
    }

private slots:
    void initTestCase()
    {
        test::useScriptedBoxes();
        settings::SetSettingsFilePath(m_dir.filePath(QStringLiteral("settings.ini")));
        data::session().SettingsAppName = QStringLiteral("qzgsp-test");
        m_grid.setCols(3);
        m_grid.setRows(30);
        for (int r = 1; r <= 25; ++r)
            m_grid.setTextMatrix(r, 1, QStringLiteral("C%1").arg(r));
        RegisterSlipPageLayout(1, [this](const TblPrint&, const PrintState& s, SlipPage& page) {
            m_drawn << s;
            page.setFontSize(12);
            if (!s.bTaoDa)
                page.textLeft(s.sngLeft + 80, s.sngTop + 10, QStringLiteral("入库单"));
            page.textLeft(s.sngLeft + 10, s.sngTop + 25, QStringLiteral("第%1页共%2页").arg(s.CurrentPage).arg(s.PageCount));
            page.boxMm(s.sngLeft + 5, s.sngTop + 20, s.sngLeft + 230, s.sngTop + 130);
        });
        RegisterPrintPreview({});
    }

    void previewSetsAndStores()
    {
        settings::SaveSetting(data::session().SettingsAppName, QStringLiteral("Print1"), QStringLiteral("sngLeft"), QStringLiteral("4"));
        QTemporaryDir out;
        print::PrintScript script(out.path());
        TblPrint job;
        job.iPrintMode = 1;
        job.oGrd = &m_grid;
        bool seen = false;
        QTimer::singleShot(0, this, [&] {
            auto* w = qobject_cast<fPrint*>(QApplication::activeModalWidget());
            QVERIFY(w);
            seen = true;
            const auto closer = qScopeGuard([w] { w->cmdClose->click(); }); // also when a check fails
            w->picP->grab();
            QCOMPARE(w->windowTitle(), QStringLiteral("单据打印(请在系统选项中设置打印格式)"));
            // A slip comes out on its form's paper: the help sends the clerk to the form, and
            // says the set-up's paper does not count for slips.
            const QString help = w->Text1->toPlainText();
            QVERIFY2(help.contains(QStringLiteral("单据的纸张由它的打印格式决定"))
                         && help.contains(QStringLiteral("‘打印设置’中的纸张对单据不起作用")),
                     qPrintable(help));
            QVERIFY(w->windowState() & Qt::WindowMaximized);
            QCOMPARE(w->txtLeft->value(), 4);
            QCOMPARE(w->txtBi->value(), 100);
            // Page 1 of 3 at two thirds of the form.
            QVERIFY(!m_drawn.isEmpty());
            QCOMPARE(m_drawn.last().CurrentPage, 1);
            QCOMPARE(m_drawn.last().PageCount, 3);
            QCOMPARE(m_drawn.last().PrintScale, 1 / 1.5);
            w->txtTop->stepBy(-3);
            w->txtTop->stepBy(-200); // stops at -100
            w->txtTop->setValue(-3);
            QCOMPARE(w->txtTop->minimum(), -100);
            w->txtBi->stepBy(-1); // 5 % a step
            QCOMPARE(w->state().sngBi, 0.95);
            QCOMPARE(w->state().PrintScale, 0.95 / 1.5);
            w->cekTaoDa->click();
            m_drawn.clear();
            w->picP->grab();
            QVERIFY(!m_drawn.isEmpty() && m_drawn.last().bTaoDa && m_drawn.last().sngTop == -3);
            if (const QString grabs = qEnvironmentVariable("QZ_GRABS"); !grabs.isEmpty()) { // to look at
                w->resize(1100, 700);
                w->grab().save(QDir(grabs).filePath(QStringLiteral("fprint.png")));
            }
            // 打印 prints the whole job with the new values, at full size, the window stays.
            m_drawn.clear();
            w->cmdPrint->click();
            QCOMPARE(script.files().size(), 3);
            QCOMPARE(m_drawn.size(), 3);
            QCOMPARE(m_drawn.first().PrintScale, 1.0);
            QCOMPARE(m_drawn.first().sngTop, -3.0);
            QVERIFY(m_drawn.first().bTaoDa);
            QVERIFY(w->isVisible());
            // Nothing is stored before the window closes.
            QCOMPARE(key(QStringLiteral("Print1"), "sngTop"), QStringLiteral("<none>"));
        });
        QVERIFY(job.doSetup());
        QVERIFY(seen);
        QCOMPARE(job.lastResult(), TblPrint::Result::Previewed);
        QCOMPARE(key(QStringLiteral("Print1"), "sngTop"), QStringLiteral("-3"));
        QCOMPARE(key(QStringLiteral("Print1"), "sngLeft"), QStringLiteral("4"));
        QCOMPARE(key(QStringLiteral("Print1"), "sngBi"), QStringLiteral("0.95"));
        QCOMPARE(key(QStringLiteral("Print1"), "bTaoDa"), QStringLiteral("True"));
        QCOMPARE(key(QStringLiteral("Print1"), "bSale"), QStringLiteral("False"));
        QCOMPARE(key(QStringLiteral("Print1"), "cekSize"), QStringLiteral("1"));
        QCOMPARE(key(QStringLiteral("Print1"), "txtSize1"), QStringLiteral("240"));
        QCOMPARE(key(QStringLiteral("Print1"), "txtSize2"), QStringLiteral("140"));
        QCOMPARE(key(QStringLiteral("Print10"), "bTaoDa"), QStringLiteral("<none>")); // this mode only
    }

    // A statistics window (a window of its own beside the main window) opens the preview from
    // the keyboard and the clerk closes it with Alt+C: the keyboard is back in that window, on
    // the button that opened the preview, not in the main window the preview belongs to.
    void closingGivesTheKeyboardBack()
    {
        QWidget main;
        main.resize(800, 600);
        struct Frame : test::StandInFrame {
            QWidget* w;
            explicit Frame(QWidget* m) : w(m) {}
            QWidget* window() override { return w; }
        } frame(&main);
        data::SetMainFrame(&frame);
        const auto unset = qScopeGuard([] { data::SetMainFrame(nullptr); });
        main.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QWidget stats(&main, Qt::Dialog);
        stats.setWindowTitle(QStringLiteral("入库统计单"));
        auto* box = new QLineEdit(&stats);
        auto* preview = new QPushButton(QStringLiteral("预览统计单"), &stats);
        auto* column = new QVBoxLayout(&stats);
        column->addWidget(box);
        column->addWidget(preview);
        TblPrint job;
        job.iPrintMode = 1;
        job.oGrd = &m_grid;
        bool seen = false;
        connect(preview, &QPushButton::clicked, &stats, [&] {
            QTimer::singleShot(0, this, [&] {
                auto* w = qobject_cast<fPrint*>(QApplication::activeModalWidget());
                QVERIFY(w);
                seen = true;
                QVERIFY(QTest::qWaitForWindowActive(w));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::AltModifier);
                if (w->isVisible())
                    w->reject();
            });
            job.doSetup();
        });
        stats.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stats));
        stats.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &stats);
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), box);
        QTest::mouseClick(preview, Qt::LeftButton);
        QVERIFY(seen);
        QTRY_COMPARE(QApplication::activeWindow(), &stats);
        QCOMPARE(QApplication::focusWidget(), preview);
    }

    // A job without lines: the paper shows only the hints; a desk smaller than the paper
    // puts it at the corner.
    void emptyJobAndSmallDesk()
    {
        ui::FlexGrid empty;
        empty.setCols(3);
        empty.setRows(3);
        TblPrint job;
        job.iPrintMode = 1;
        job.oGrd = &empty;
        fPrint w(job, {});
        w.resize(300, 200);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.Picture1->resize(200, 150);
        w.ResizePaper();
        QCOMPARE(w.picP->pos(), QPoint(0, 0));
        m_drawn.clear();
        w.picP->grab();
        QVERIFY(m_drawn.isEmpty());
        w.reject();
    }

    // The stock-in window: 打印 sends one job per page of its format; 预览 opens this window,
    // whose settings land in the mode's section when it closes.
    void throughTheStockInWindow()
    {
        test::SharedDataFile file;
        auto& d = file.db();
        d.execute(QStringLiteral("DELETE FROM \"库房资料\""));
        d.execute(QStringLiteral("INSERT INTO \"库房资料\"(\"编号\",\"名称\") VALUES('01','药库')"));
        d.execute(QStringLiteral("INSERT INTO \"供货单位\"(\"编号\",\"名称\") VALUES('G3','O''Neil药业')"));
        auto& s = data::Shared();
        s.StoreRoomRs = d.openRecordset(QStringLiteral("库房资料"), dao::RecordsetType::Snapshot);
        s.SupplierRs = d.openRecordset(QStringLiteral("供货单位"), dao::RecordsetType::Table);
        s.DrugCatalogRs = d.openRecordset(QStringLiteral("药品名录"), dao::RecordsetType::Table);
        data::session().CurrentOperator = QStringLiteral("操作员");
        data::session().LoginDay = rt::Today();
        RegisterSlipLayouts();
        documents::fCHyprk w(d);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        ui::FlexGrid& grid = *w.mfG();
        if (grid.rows() < 14)
            grid.setRows(14);
        for (int r = 1; r <= 12; ++r) {
            grid.setTextMatrix(r, 1, QStringLiteral("20300%1").arg(r, 2, 10, QLatin1Char('0')));
            grid.setTextMatrix(r, 2, QStringLiteral("药品%1").arg(r));
            grid.setTextMatrix(r, 6, QStringLiteral("2"));
            grid.setTextMatrix(r, 7, QStringLiteral("1.5"));
        }
        QTemporaryDir out;
        print::PrintScript script(out.path());
        w.OnPrint(false);
        QCOMPARE(script.files().size(), 2);
        QVERIFY(print::PrintScript::pdfText(script.files().at(1)).contains(QStringLiteral("药品11")));

        bool seen = false;
        int left = 0;
        QTimer::singleShot(0, this, [&] {
            auto* p = qobject_cast<fPrint*>(QApplication::activeModalWidget());
            QVERIFY(p);
            seen = true;
            const auto closer = qScopeGuard([p] { p->cmdClose->click(); });
            left = p->txtLeft->value() + 2;
            p->txtLeft->stepBy(2);
        });
        w.OnPrint(true);
        QVERIFY(seen);
        QCOMPARE(script.files().size(), 2); // the preview sent nothing
        QCOMPARE(key(QStringLiteral("Print1"), "sngLeft"), QString::number(left));
    }
};

QTEST_MAIN(tst_fPrint)
#include "tst_fprint.moc"
