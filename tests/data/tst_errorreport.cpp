// The one report of a trapped error (fixed texts by number, alert or continue question) and the
// damaged-file stop.
#include "alerts/AlertRecord.h"
#include "alerts/AlertState.h"
#include "alerts/fPopTip.h"
#include "data/errorreport.h"
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "platform/dao/engineerror.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/messageboxscript.h"
#include "support/standinframe.h"
#include "support/testhelpers.h"
#include "support/testhome.h"

#include <QtTest>

using namespace qz;
using alerts::AlertRecord;

namespace {

// Two rows of showError_data share this text. For 3078 it ends the report, while for 3265 the
// engine's own description follows on a new line.
const QString NotStandard =
    QStringLiteral("此数据库不是本系统标准数据库，请升级为最新的数据库。如有问题，请与技术支持商联系！");

// Records what the damaged-file stop asks of the main window, in order.
class StandInFrame : public test::StandInFrame {
public:
    // Both overrides append to this one list, so a single comparison checks the forced flag and
    // the order of the two calls.
    QStringList calls;
    void setUnload(bool forced) override { calls << (forced ? QStringLiteral("bUnload=True") : QStringLiteral("bUnload=False")); }
    void runShutdown() override { calls << QStringLiteral("MDIForm_Unload"); }
};

} // namespace

class tst_ErrorReport : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestHome> m_home;

private slots:
    void initTestCase()
    {
        test::useScriptedBoxes();
    }

    void init()
    {
        m_home = std::make_unique<test::TestHome>();
        data::session() = {};
        // The home's path is part of the settings name, so the home has to be created first, and
        // the session reset must come before this line or it would wipe the name.
        data::session().SettingsAppName = QStringLiteral("瑞远医药进销存及GSP达标软件") + m_home->path();
        test::clearAlerts();
    }

    void cleanup()
    {
        // The frame is a local of stopForRepair and is already gone here. Cleanup also runs after
        // a failed check, so the pointer is dropped on that path too.
        data::SetMainFrame(nullptr);
        m_home.reset();
    }

    void showError_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("ask");
        // Read only when asked is true; in the other rows no answer is queued.
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("text");  // the report: alert text, or the question without " 继续吗？"
        QTest::addColumn<bool>("asked");
        QTest::addColumn<int>("result");

        QTest::newRow("3022 alert") << 3022 << 0 << false << QStringLiteral("错误号：3022\n重复的记录,请检查编号或名称等!")
                                    << false << 0;
        QTest::newRow("94 keeps its trailing blank")
            << 94 << 0 << false << QStringLiteral("错误号：94\n数据为空值,不完整的数据! ") << false << 0;
        QTest::newRow("3078 not a standard file") << 3078 << 0 << false << QStringLiteral("错误号：3078\n") + NotStandard
                                                  << false << 0;
        // The fixed text, then what is missing and where, as the engine's error names it.
        QTest::newRow("3265 asked, Yes") << 3265 << -1 << true
                                         << QStringLiteral("错误号：3265\n") + NotStandard + QStringLiteral("\nengine text") << true << 1;
        QTest::newRow("3421 asked, No") << 3421 << -1 << false
                                        << QStringLiteral("错误号：3421\n由于数据类型不同或转换错误，导致更新数据失败!") << true
                                        << 0;
        QTest::newRow("no fixed text: own description") << 5 << -1 << true << QStringLiteral("错误号：5\n无效的过程调用或参数")
                                                        << true << 1;
        // Here ask is -1, as in the question rows, yet an alert and result 0 are expected: the
        // number overrides the caller's wish to ask.
        QTest::newRow("364 is never asked") << 364 << -1 << true << QStringLiteral("错误号：364\n对象已卸载") << false << 0;
    }

    void showError()
    {
        QFETCH(int, number);
        QFETCH(int, ask);
        QFETCH(bool, yes);
        QFETCH(QString, text);
        QFETCH(bool, asked);
        QFETCH(int, result);

        // Only 5 and 364 get a description of their own. The rest carry "engine text", which is
        // expected back for 3265 alone, so the other fixed texts must replace it.
        const QString description = number == 5 ? QStringLiteral("无效的过程调用或参数")
                                                 : number == 364 ? QStringLiteral("对象已卸载") : QStringLiteral("engine text");
        ui::MessageBoxScript script;
        if (asked)
            script.answer(yes ? ui::Answer::Yes : ui::Answer::No);
        // No row expects -1, so a result that was never assigned cannot pass.
        int got = -1;
        try {
            throw dao::EngineError(number, description);
        } catch (...) {
            // ShowError receives only the ask flag. Number and description reach it through the
            // exception being handled, so the call must stay inside the catch block.
            got = data::ShowError(ask);
        }
        QCOMPARE(got, result);
        QVERIFY2(script.unexpected().isEmpty(), qPrintable(script.unexpected().join(QLatin1Char('\n'))));
        if (asked) {
            QVERIFY(AlertRecord::entries().isEmpty());
            QCOMPARE(script.shown().size(), 1);
            const ui::ShownBox& box = script.shown().first();
            // For 3421 this is the number line, a line break, the fixed text, then a blank and the
            // question.
            QCOMPARE(box.text, text + QStringLiteral(" 继续吗？"));
            QCOMPARE(box.buttons, ui::YesNo);
            QCOMPARE(box.icon, ui::Exclamation);
            // Yes is the default button even in the row that answers No.
            QCOMPARE(box.defaultAnswer, ui::Answer::Yes);
        } else {
            QVERIFY(script.shown().isEmpty());
            // A failed QCOMPARE returns from the test, so first() below is not reached on an empty
            // list.
            QCOMPARE(AlertRecord::entries().size(), 1);
            QCOMPARE(AlertRecord::entries().first().text, text);
            QCOMPARE(AlertRecord::entries().first().duration, 3000);
            QCOMPARE(AlertRecord::entries().first().sound, 102);
        }
    }

    void noCurrentErrorShowsNothing()
    {
        ui::MessageBoxScript script;
        // Called outside any catch block, so there is no exception to report, and both modes must
        // return 0.
        QCOMPARE(data::ShowError(-1), 0);
        QCOMPARE(data::ShowError(0), 0);
        QVERIFY(script.shown().isEmpty());
        QVERIFY(AlertRecord::entries().isEmpty());
    }

    // The stop tells the user, asks the next login for a repair, then forces the shutdown.
    void stopForRepair()
    {
        StandInFrame frame;
        data::SetMainFrame(&frame);
        data::StopForRepair();
        QCOMPARE(AlertRecord::entries().size(), 1);
        QCOMPARE(AlertRecord::entries().first().text,
                 QStringLiteral("系统发现上次操作异常，请退出所有连接本系统的软件，并重新启动系统，系统将自动修复。"
                                "亦可在下次登陆系统时，在登陆窗口中点击‘∨’，选择压缩修复数据库，点确定后再进入系统！"));
        QCOMPARE(AlertRecord::entries().first().sound, 103);
        // The repair request is stored as "0", so a reader must not take that value to mean off.
        QCOMPARE(settings::GetSetting(data::session().SettingsAppName, QStringLiteral("Options"), QStringLiteral("Repair")),
                 QStringLiteral("0"));
        QCOMPARE(frame.calls, (QStringList{QStringLiteral("bUnload=True"), QStringLiteral("MDIForm_Unload")}));
    }
};

// The class with Q_OBJECT lives in this source file, so its moc output has to be included here,
// after the class.
QTEST_MAIN(tst_ErrorReport)
#include "tst_errorreport.moc"
