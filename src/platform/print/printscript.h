// Takes the printer's place in tests: while one lives, every PrintJob writes a PDF into its
// folder (job1.pdf, job2.pdf, …) and every preview is recorded and written as a PDF
// (preview1.pdf, …) instead of shown, so a test reads back what would have been printed.
// Make one on the stack before the code that prints; scripts nest, the innermost answers.
#pragma once

#include "platform/ui/scriptstack.h"

#include <QString>
#include <QStringList>

namespace qz::print {

class PrintScript : public ui::ScriptStack<PrintScript>
{
public:
    explicit PrintScript(const QString& folder);
    ~PrintScript();

    static PrintScript* active() { return current(); }

    QStringList files() const { return m_files; }          // the PDFs written, in order
    QStringList previewTitles() const { return m_previews; } // the previews asked for, in order
    QStringList jobTitles() const { return m_jobs; }         // the print jobs begun, in order
    QString folder() const { return m_folder; }

    // `pdftotext -layout` of a PDF, for assertions; empty when it cannot be read.
    static QString pdfText(const QString& pdf);

    // Used by PrintJob and ShowPreview: the next file to write for a job or a preview.
    QString nextJobFile(const QString& title);
    QString nextPreviewFile(const QString& title);
    // A PDF written somewhere the caller chose.
    void recordFile(const QString& path) { m_files << path; }

private:
    QString m_folder;
    QStringList m_files;
    QStringList m_previews;
    QStringList m_jobs;
    int m_jobCount = 0;
    int m_previewCount = 0;
};

} // namespace qz::print
