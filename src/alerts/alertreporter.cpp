#include "alerts/alertreporter.h"

#include "alerts/cMsg.h"
#include "alerts/fPopTip.h"
#include "data/mainframe.h"
#include "data/reporter.h"
#include "platform/print/jobwatch.h"
#include "platform/print/printjob.h"
#include "platform/ui/messagebox.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QTimer>

namespace qz::alerts {

namespace {

// The printers' notices up: the one of each printer that holds a job, and the lost prints.
QHash<QString, QPointer<fPopTip>>& heldNotices()
{
    static QHash<QString, QPointer<fPopTip>> shown;
    return shown;
}

QList<QPointer<fPopTip>>& lostNotices()
{
    static QList<QPointer<fPopTip>> shown;
    return shown;
}

// Runs the end once no toast is up: it looks whenever a toast it saw up hides or goes.
class EndWatch final : public QObject {
public:
    explicit EndWatch(std::function<void()> end)
        : QObject(QCoreApplication::instance())
        , m_end(std::move(end))
    {
    }

    void lookLater()
    {
        QTimer::singleShot(0, this, [this] { look(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            lookLater();
        return QObject::eventFilter(watched, event);
    }

private:
    void look()
    {
        if (m_done)
            return;
        bool up = false;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* tip = qobject_cast<fPopTip*>(top);
            if (!tip || !tip->isVisible())
                continue;
            up = true;
            if (!m_watched.contains(tip)) {
                m_watched.append(tip);
                tip->installEventFilter(this);
                connect(tip, &QObject::destroyed, this, [this] { lookLater(); });
            }
        }
        if (up)
            return;
        m_done = true;
        deleteLater();
        if (m_end)
            m_end();
    }

    std::function<void()> m_end;
    QList<QPointer<fPopTip>> m_watched;
    bool m_done = false;
};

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
        QHash<QString, QPointer<fPopTip>>& shown = heldNotices();
        if (kind == print::NoticeKind::Lost) {
            QList<QPointer<fPopTip>>& lost = lostNotices();
            lost.removeAll(nullptr);
            if (const QPointer<fPopTip> tip = cMsg::instance().ShowNotice(data::fMain(), text, 0, AlertSoundStop))
                lost.append(tip);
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

void ClosePrinterNotices()
{
    QList<QPointer<fPopTip>> up = heldNotices().values();
    up += lostNotices();
    heldNotices().clear();
    lostNotices().clear();
    for (const QPointer<fPopTip>& tip : up)
        if (tip)
            tip->dismiss();
}

void EndWhenAlertsGone(std::function<void()> end)
{
    print::JobWatch::instance().stop();
    ClosePrinterNotices();
    (new EndWatch(std::move(end)))->lookLater();
}

} // namespace qz::alerts
