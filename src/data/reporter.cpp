#include "data/reporter.h"

#include <QList>
#include <utility>

namespace qz::data {

namespace {
Reporter* g_reporter = nullptr;

struct HeldAlert {
    QString text;
    int durationMs;
    AlertSound sound;
};
int g_holds = 0;
QList<HeldAlert> g_held;
} // namespace

void SetReporter(Reporter* reporter)
{
    g_reporter = reporter;
}

Reporter* GetReporter()
{
    return g_reporter;
}

void Alert(const QString& text, int durationMs, AlertSound sound)
{
    if (g_holds > 0) {
        g_held.append({text, durationMs, sound});
        return;
    }
    if (g_reporter)
        g_reporter->alert(text, durationMs, sound);
}

bool AskYesNo(const QString& text, int style)
{
    return g_reporter && g_reporter->ask(text, style);
}

AlertHold::AlertHold()
    : m_start(g_held.size())
{
    ++g_holds;
}

AlertHold::~AlertHold()
{
    if (--g_holds > 0)
        return;
    // Taken out first: an alert shown here may raise another, which then goes out at once.
    const QList<HeldAlert> held = std::exchange(g_held, {});
    for (const HeldAlert& a : held) {
        try {
            Alert(a.text, a.durationMs, a.sound);
        } catch (...) {
            // A toast that failed to show must not end the program from a destructor; the
            // operation it reports has ended either way, and its outcome carries the text.
        }
    }
}

void AlertHold::discard()
{
    if (g_held.size() > m_start)
        g_held.resize(m_start);
}

AlertCapture::AlertCapture(bool answerNo)
    : m_inner(GetReporter())
    , m_answerNo(answerNo)
{
    SetReporter(this);
}

AlertCapture::~AlertCapture()
{
    SetReporter(m_inner);
}

void AlertCapture::alert(const QString& text, int durationMs, AlertSound sound)
{
    texts << text;
    if (m_inner)
        m_inner->alert(text, durationMs, sound);
}

bool AlertCapture::ask(const QString& text, int style)
{
    return !m_answerNo && m_inner && m_inner->ask(text, style);
}

} // namespace qz::data
