#include "alerts/alertreporter.h"

#include "alerts/cMsg.h"
#include "data/mainframe.h"
#include "data/reporter.h"
#include "platform/ui/messagebox.h"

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
}

} // namespace qz::alerts
