// How the rules below the windows tell the user something: a short alert (a toast) or a Yes/No
// question. The data layer links no widgets, so it speaks through this interface; the alerts
// library installs the implementation that shows toasts and message boxes (InstallAlertReporter),
// and a test may install a recorder instead. With none installed, alerts go nowhere and every
// question is answered No, the safe answer of every question the rules ask.
#pragma once

#include <QString>
#include <QStringList>

namespace qz::data {

enum class AlertSound : int {
    Stop = 101,    // refusals and blocking errors
    Warning = 102, // warnings and ordinary errors
    Notice = 103,  // notices and confirmations
};

// The classic message-box style values a question may combine (buttons | icon | default).
namespace BoxStyle {
constexpr int YesNo = 4;
constexpr int Question = 32;
constexpr int Exclamation = 48;
constexpr int DefaultButton1 = 0;
constexpr int DefaultButton2 = 256;
} // namespace BoxStyle

class Reporter {
public:
    virtual ~Reporter() = default;
    virtual void alert(const QString& text, int durationMs, AlertSound sound) = 0;
    // A Yes/No question with the classic style value; true when the user answered Yes.
    virtual bool ask(const QString& text, int style) = 0;
};

void SetReporter(Reporter* reporter);
Reporter* GetReporter();

// Shorthands through the installed reporter.
void Alert(const QString& text, int durationMs, AlertSound sound);
bool AskYesNo(const QString& text, int style = BoxStyle::YesNo | BoxStyle::Question | BoxStyle::DefaultButton1);

// Holds back the alerts raised while one lives (a write transaction is open: a toast spins the
// event loop, and a handler run in the middle of the transaction would write into it or wait for
// a person while the file is locked) and passes them on, in order, when the outermost hold ends.
// Create it before the transaction so that it ends after the commit or rollback.
class AlertHold {
public:
    AlertHold();
    ~AlertHold();
    AlertHold(const AlertHold&) = delete;
    AlertHold& operator=(const AlertHold&) = delete;

    // Forgets what was raised since this hold began: an attempt that will be run again whole.
    void discard();

private:
    qsizetype m_start;
};

// While one lives, every alert passes on to the reporter installed before it and its text is
// kept (what an operation tells the user, for its outcome). Questions pass on too, unless
// answerNo: an operation that must not wait on a person while it holds the write lock.
class AlertCapture final : public Reporter {
public:
    explicit AlertCapture(bool answerNo = false);
    ~AlertCapture() override;
    AlertCapture(const AlertCapture&) = delete;
    AlertCapture& operator=(const AlertCapture&) = delete;

    void alert(const QString& text, int durationMs, AlertSound sound) override;
    bool ask(const QString& text, int style) override;

    QStringList texts;

private:
    Reporter* m_inner;
    bool m_answerNo;
};

} // namespace qz::data
