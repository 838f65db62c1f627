/*
 * Runs the open, save and folder dialogs on QFileDialog, after offering each request to
 * CommonDialogScript, which may answer it without a dialog. ShowOpen and ShowSave share show,
 * which takes the path from the script or from runFileDialog and stores it in FileName;
 * BrowseForFolder takes the same two steps itself and returns the path. A CommonDialog carries
 * state from one call to the next: the FileName left by one is the name proposed by the next, and
 * FilterIndex follows the filter last accepted.
 */
#include "platform/ui/commondialog.h"

#include "platform/ui/boxowner.h"

#include "platform/ui/commondialogscript.h"
#include "platform/ui/messageboxscript.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>

namespace qz::ui {

namespace {

ShownDialog describe(const CommonDialog& d, ShownDialog::Kind kind)
{
    ShownDialog shown;
    shown.kind = kind;
    shown.title = d.DialogTitle;
    shown.filter = d.Filter;
    shown.nameFilters = NameFiltersFromClassic(d.Filter);
    shown.flags = d.Flags;
    shown.initDir = d.InitDir;
    shown.proposedName = d.FileName;
    return shown;
}

// The file list of Qt's own dialog formats sizes and dates by the system locale ("12 Dec",
// "4.88 KiB" where the machine is set to C): shown the way the program shows them instead, in
// the program's language.
class FileListTexts : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        // Columns 1 and 3 of QFileSystemModel are the size and the modification date; other
        // columns and roles pass through unchanged.
        if (role != Qt::DisplayRole || !files || (index.column() != 1 && index.column() != 3))
            return QIdentityProxyModel::data(index, role);
        // The index belongs to this proxy, and the file model understands only its own.
        const QModelIndex source = mapToSource(index);
        const QFileInfo info = files->fileInfo(source);
        if (index.column() == 1) {
            // The size QFileInfo gives for a folder is not that of its contents, so the model's
            // own text stays.
            if (info.isDir())
                return QIdentityProxyModel::data(index, role);
            // Steps of 1024 with one decimal: 5000 bytes show as 4.9 of the next unit.
            return QLocale().formattedDataSize(info.size(), 1, QLocale::DataSizeTraditionalFormat);
        }
        const QDateTime modified = files->lastModified(source);
        return modified.isValid() ? modified.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
    }
};

QString runFileDialog(CommonDialog& d, const ShownDialog& shown, QWidget* parent)
{
    QFileDialog dialog(BoxOwner(parent), d.DialogTitle);
    dialog.setProxyModel(new FileListTexts(&dialog));
    const bool save = shown.kind == ShownDialog::Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(!save && (d.Flags & OFNFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (save && !(d.Flags & OFNOverwritePrompt))
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!shown.nameFilters.isEmpty()) {
        dialog.setNameFilters(shown.nameFilters);
        // FilterIndex 1 is entry 0 of the list. An index outside the list, such as 0, selects
        // nothing and leaves the dialog's own choice.
        const int index = d.FilterIndex - 1;
        if (index >= 0 && index < shown.nameFilters.size())
            dialog.selectNameFilter(shown.nameFilters.at(index));
    }
    if (!d.InitDir.isEmpty())
        dialog.setDirectory(d.InitDir);
    // Comes after setDirectory, so that a FileName holding a full path, as an earlier call leaves
    // it, decides the folder over InitDir.
    if (!d.FileName.isEmpty())
        dialog.selectFile(d.FileName);
    // Has to be set up before exec, which does not return until the dialog closes. The callback
    // rejects the dialog, so it ends with the same empty result as Cancel.
    MessageBoxScript::guardUnattended(dialog, d.DialogTitle, [&dialog] { dialog.reject(); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    // Reached only after acceptance, so Cancel leaves FilterIndex as it was. Without name filters
    // the lookup gives -1 and nothing is written.
    const int chosenFilter = shown.nameFilters.indexOf(dialog.selectedNameFilter());
    if (chosenFilter >= 0)
        d.FilterIndex = chosenFilter + 1;
    return dialog.selectedFiles().constFirst();
}

// A saved name the user typed without an extension gets the default one; a name that has one
// (whatever it is) is the user's choice and stays.
QString withDefaultExt(const QString& path, const QString& ext)
{
    // An empty path means Cancel and must stay empty, or it would turn into a bare ".txt". With
    // "txt" as default, "report" becomes "report.txt", while "report.v2" already has a suffix and
    // stays.
    if (path.isEmpty() || ext.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QLatin1Char('.') + ext;
}

void show(CommonDialog& d, ShownDialog::Kind kind, QWidget* parent)
{
    ShownDialog shown = describe(d, kind);
    // Opening passes no extension, since a chosen file without one must keep its real name.
    const QString ext = kind == ShownDialog::Save ? d.DefaultExt : QString();
    // A scripted answer goes through the same extension rule as a person's, but leaves FilterIndex
    // alone.
    if (CommonDialogScript::answerWithoutPerson(shown)) {
        d.FileName = withDefaultExt(shown.answer, ext);
        return;
    }
    d.FileName = withDefaultExt(runFileDialog(d, shown, parent), ext);
}

} // namespace

QStringList NameFiltersFromClassic(const QString& filter)
{
    QStringList out;
    const QStringList parts = filter.split(u'|');
    // Takes description and pattern in pairs: "Text|*.txt;*.csv|All|*.*" gives "Text (*.txt
    // *.csv)" and "All (*)". An empty filter splits into one empty part, which makes no pair, so
    // the list stays empty.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (QString p : parts.at(i + 1).split(u';', Qt::SkipEmptyParts)) {
            p = p.trimmed();
            if (p.isEmpty())
                continue;
            patterns << (p == QLatin1String("*.*") ? QStringLiteral("*") : p);
        }
        // A pair whose pattern holds only blanks or semicolons is left out, and the filters after
        // it move up one place.
        if (patterns.isEmpty())
            continue;
        out << parts.at(i).trimmed() + QLatin1String(" (") + patterns.join(u' ') + QLatin1Char(')');
    }
    return out;
}

void CommonDialog::ShowOpen(QWidget* parent)
{
    show(*this, ShownDialog::Open, parent);
}

void CommonDialog::ShowSave(QWidget* parent)
{
    show(*this, ShownDialog::Save, parent);
}

QString CommonDialog::BrowseForFolder(const QString& title, const QString& startFolder, QWidget* parent)
{
    ShownDialog shown;
    shown.kind = ShownDialog::Folder;
    shown.title = title;
    shown.initDir = startFolder;
    shown.proposedName = startFolder;
    if (CommonDialogScript::answerWithoutPerson(shown))
        return shown.answer;
    QFileDialog dialog(BoxOwner(parent), title, startFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    MessageBoxScript::guardUnattended(dialog, title, [&dialog] { dialog.reject(); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace qz::ui
