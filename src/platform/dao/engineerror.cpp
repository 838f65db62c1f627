#include "engineerror.h"

namespace qz::dao {

EngineError::EngineError(int number, const QString &text)
    : m_number(number)
    , m_text(text)
    , m_what(QStringLiteral("%1: %2").arg(number).arg(text).toUtf8())
{
}

} // namespace qz::dao
