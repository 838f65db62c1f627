// The program as a clerk ends it, for tst_programend: the main window loaded on a data file with
// admin signed on, printers' notices standing, then closed with 退出系统吗 answered 是 and the
// backup question as told. It writes, one line each as it happens, with the milliseconds since
// the main window's exit began:
//   SHOWN <ms> <text>   a toast came up
//   GONE <ms> <text>    it went (hidden or closed), after it had stood for up to that long
//   PRESSED <ms> <text> the clerk pressed 确定 of a notice still up after the exit
//   EXIT <ms>           the main window's exit is done (the window closed)
//   END <ms>            the program's event loop returned: the process ends next
//   exit_seat <program folder> <case>
// case: "held" (a print held at a paused printer, the job followed), "lost" (a print the
// print system cancelled, its notice waiting for 确定), "backup" (the backup on exit answered
// 是, a held print's notice up too), "backup fails" (its folder missing, the same notice up).
#include "alerts/fPopTip.h"
#include "data/opendatafile.h"
#include "data/seats.h"
#include "data/shareddata.h"
#include "platform/os/programfolder.h"
#include "platform/print/jobwatch.h"
#include "platform/print/spooler.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/messageboxscript.h"
#include "shell/core/programapplication.h"
#include "shell/core/settingkeys.h"
#include "shell/top/applicationsetup.h"
#include "shell/top/fMain.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

using namespace qz;

namespace {

QElapsedTimer clock_;

qint64 now()
{
    return clock_.isValid() ? clock_.elapsed() : -1;
}

void say(const char* what, const QString& text = QString())
{
    std::printf("%s %lld %s\n", what, static_cast<long long>(now()), text.toUtf8().constData());
    std::fflush(stdout);
}

QString textOf(alerts::fPopTip* tip)
{
    return tip->lblAlert->text().trimmed().replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// Every toast's coming and going, whoever shows it.
class ToastLog : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* tip = qobject_cast<alerts::fPopTip*>(watched);
        if (tip && watched->isWidgetType() && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
            const bool show = event->type() == QEvent::Show;
            if (show != m_up.contains(tip)) {
                if (show)
                    m_up.insert(tip, now());
                else
                    m_up.remove(tip);
                say(show ? "SHOWN" : "GONE", textOf(tip));
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QHash<QObject*, qint64> m_up;
};

class ExitMain : public shell::fMain {
protected:
    void runLogin() override
    {
        data::session().CurrentOperator = QStringLiteral("admin");
        setOperatorPanel(QStringLiteral("admin"));
        data::RegisterSeat(*data::Shared().MainDatabase, QStringLiteral("admin"), QDateTime::currentDateTime());
        setEnter(true);
    }
};

} // namespace

int main(int argc, char* argv[])
{
    shell::ProgramApplication app(argc, argv);
    shell::SetUpApplication(app);
    if (argc < 3)
        return 2;
    const QString home = QString::fromLocal8Bit(argv[1]);
    const QString which = QString::fromLocal8Bit(argv[2]);
    const bool backup = which.startsWith(QLatin1String("backup"));

    settings::SetSettingsFilePath(QDir(home).filePath(QStringLiteral("settings.ini")));
    os::SetProgramFolder(home);
    data::session().SettingsAppName = shell::MakeSettingsAppName(home);
    data::session().DataFilePath = QDir(home).filePath(QStringLiteral("qzData.dat"));
    const auto option = [](const char* key, const QString& value) {
        settings::SaveSetting(data::session().SettingsAppName, QStringLiteral("Options"), QString::fromLatin1(key), value);
    };
    option("AutoBackUp", backup ? QStringLiteral("1") : QStringLiteral("0"));
    if (which == QLatin1String("backup fails"))
        option("BackUpPath", QDir(home).filePath(QStringLiteral("无此目录/下一层")));
    if (data::OpenDataFile() != data::OpenResult::Opened)
        return 3;

    ToastLog log;
    app.installEventFilter(&log);

    // The printer, paused, holds the job handed to it: the watch follows it, its notice up.
    print::SpoolerScript spooler({QStringLiteral("P1")});
    spooler.setState(QStringLiteral("P1"), print::PrinterState::Paused);
    const print::SpoolAnswer handed = spooler.submit(QStringLiteral("P1"), QStringLiteral("入库单"),
                                                     QByteArrayLiteral("application/pdf"), QByteArray("%PDF"), {});
    print::JobWatch::instance().follow(QStringLiteral("P1"), handed.job, print::JobWatch::Kind::Pages, true,
                                       QStringLiteral("RK2603090001"));
    if (which == QLatin1String("lost"))
        print::TellPrinterNotice(QStringLiteral("P1"),
                                 print::JobWatch::LostText(QStringLiteral("P1"), print::JobWatch::Kind::Pages, true, QString()),
                                 print::NoticeKind::Lost);
    else
        print::TellPrinterNotice(QStringLiteral("P1"),
                                 print::JobWatch::HeldText(QStringLiteral("P1"), print::JobWatch::Kind::Pages, true));

    ui::MessageBoxScript script;
    script.answer(ui::Answer::Yes); // 退出系统吗
    if (backup)
        script.answer(ui::Answer::Yes); // 备份数据吗？

    auto* main = new ExitMain;
    main->setAttribute(Qt::WA_DeleteOnClose);
    main->Form_Load();
    if (!main->isVisible())
        return 4;

    QTimer::singleShot(0, main, [main] {
        clock_.start();
        say("BEGIN");
        if (main->close())
            say("EXIT");
        // A while later the print system cancels the held job; a notice still up after the
        // exit is answered 确定, as the clerk would.
        print::SpoolerScript* active = print::SpoolerScript::active();
        if (active)
            active->setJobFate(1, print::JobFate::Cancelled);
        auto* clerk = new QTimer(QCoreApplication::instance());
        clerk->setInterval(100);
        QObject::connect(clerk, &QTimer::timeout, [] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* tip = qobject_cast<alerts::fPopTip*>(top);
                if (tip && tip->isVisible() && tip->cmdOk->isVisible()) {
                    say("PRESSED", textOf(tip));
                    tip->cmdOk->click();
                }
            }
        });
        clerk->start();
    });
    const int rc = app.exec();
    say("END");
    return rc;
}
