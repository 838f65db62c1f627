#include "data/reporter.h"

namespace qz::data {

namespace {
Reporter* g_reporter = nullptr;
}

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
    if (g_reporter)
        g_reporter->alert(text, durationMs, sound);
}

bool AskYesNo(const QString& text, int style)
{
    return g_reporter && g_reporter->ask(text, style);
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
