#include "alerts/alertreporter.h"

#include "alerts/cMsg.h"
#include "alerts/fPopTip.h"
#include "data/mainframe.h"
#include "data/reporter.h"
#include "platform/print/printjob.h"
#include "platform/ui/messagebox.h"

#include <QDir>
#include <QHash>
#include <QLabel>
#include <QPointer>

namespace qz::alerts {

namespace {

class AlertReporter final : public data::Reporter {
public:
    void alert(const QString& text, int durationMs, data::AlertSound sound) override
    {
        DisplayAlert(data::fMain(), text, durationMs, int(sound));
    }
    bool ask(const QString& text, int style) override
    {
        return ui::MsgBox(text, ui::MsgBoxStyle(style), QString(), data::fMain()) == ui::Answer::Yes;
    }
};

} // namespace

void InstallAlertReporter()
{
    static AlertReporter reporter;
    data::SetReporter(&reporter);
    // A print to a file may not land under the name the clerk first gave (an earlier print
    // keeps its name): the clerk hears where each one went.
    print::SetFileNotice([](const QString& path) {
        cMsg::instance().DisplayNotice(data::fMain(), QStringLiteral("已打印到文件：") + QDir::toNativeSeparators(path),
                                       3000, AlertSoundNotice);
    });
    // A paused printer (or one that does not answer, or a slip that has not come out) holds
    // what it was given and prints it when it is back: the clerk must know before printing
    // again, so the notice stays (and never takes the keyboard) until the clerk closes it or
    // the printer has printed what it held. A job the print system threw away is told until
    // the clerk closes it: it never comes out, and only the clerk can print it again.
    print::SetPrinterNotice([](const QString& printer, const QString& text, print::NoticeKind kind) {
        static QHash<QString, QPointer<fPopTip>> shown;
        if (kind == print::NoticeKind::Lost) {
            cMsg::instance().DisplayNotice(data::fMain(), text, 0, AlertSoundStop);
            return;
        }
        const QPointer<fPopTip> up = shown.value(printer);
        if (up && up->lblAlert->text().trimmed() == text)
            return; // told already, and still up
        if (up)
            up->dismiss(); // what it said is over: the printer's notice says something else now
        shown.remove(printer);
        if (text.isEmpty())
            return;
        if (const QPointer<fPopTip> tip = cMsg::instance().ShowNotice(data::fMain(), text, 0, AlertSoundWarning))
            shown.insert(printer, tip);
    });
}

} // namespace qz::alerts
