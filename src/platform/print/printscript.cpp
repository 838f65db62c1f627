/*
 * Hands out numbered PDF paths in one folder and records each path and title as it is asked for;
 * the caller writes the PDF, and pdfText reads one back through an external tool.
 */
#include "platform/print/printscript.h"

#include <QDir>
#include <QProcess>

namespace qz::print {

PrintScript::PrintScript(const QString& folder)
    : m_folder(folder)
{
    QDir().mkpath(folder);
}

PrintScript::~PrintScript() = default;

QString PrintScript::nextJobFile(const QString& title)
{
    m_jobs << title;
    // Raised before use, so the third job gets job3.pdf; previews count separately.
    const QString path = QDir(m_folder).filePath(QStringLiteral("job%1.pdf").arg(++m_jobCount));
    m_files << path;
    return path;
}

QString PrintScript::nextPreviewFile(const QString& title)
{
    m_previews << title;
    const QString path = QDir(m_folder).filePath(QStringLiteral("preview%1.pdf").arg(++m_previewCount));
    m_files << path;
    return path;
}

QString PrintScript::pdfText(const QString& pdf)
{
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"),
                                             QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    // False too when pdftotext cannot be started; one still running after 30 seconds is killed as
    // the QProcess is destroyed.
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput());
}

} // namespace qz::print
