#pragma once

// The hidden temporary file an export is written into, beside its target, and its
// rename to the target only while the target's name is free. Destroying it
// without commit() removes the temporary file (and any companion a writer left
// with the same stem), so a failed export leaves the folder as it was.
//
// Example:
//   HiddenTarget t("/d/x.xlsx", ".tmp"); if (!t.create()) fail(t.errorText());
//   write(t.tempPath()); if (!t.commit()) fail(t.errorText()); // "表已存在!" when taken

#include <QString>

namespace qz::exportfile {

class HiddenTarget
{
public:
    // suffix: how the temporary name ends (a library that insists on an
    // extension gets it, e.g. ".dbf").
    HiddenTarget(const QString &targetPath, const QString &suffix);
    ~HiddenTarget();
    HiddenTarget(const HiddenTarget &) = delete;
    HiddenTarget &operator=(const HiddenTarget &) = delete;

    // Reserves the temporary name (an empty file). False, with errorText(), when
    // the target exists already or the folder cannot take the file.
    bool create();
    // Flushes the temporary file to disk and renames it to the target without
    // replacing anything. False, with errorText() and errorNumber(), otherwise;
    // the temporary file is then removed by the destructor.
    bool commit();

    const QString &tempPath() const { return m_tempPath; }
    const QString &errorText() const { return m_error; }
    int errorNumber() const { return m_errorNumber; }

private:
    void fail(int number, const QString &text);

    QString m_target;
    QString m_suffix;
    QString m_tempPath;
    QString m_error;
    int m_errorNumber = 0;
    bool m_committed = false;
};

} // namespace qz::exportfile
