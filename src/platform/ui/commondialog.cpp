#include "platform/ui/commondialog.h"

#include "platform/ui/commondialogscript.h"
#include "platform/ui/messageboxscript.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

namespace qz::ui {

namespace {

QWidget* owner(QWidget* parent)
{
    return parent ? parent : QApplication::activeWindow();
}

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

QString runFileDialog(CommonDialog& d, const ShownDialog& shown, QWidget* parent)
{
    QFileDialog dialog(owner(parent), d.DialogTitle);
    const bool save = shown.kind == ShownDialog::Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(!save && (d.Flags & OFNFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (save && !(d.Flags & OFNOverwritePrompt))
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!shown.nameFilters.isEmpty()) {
        dialog.setNameFilters(shown.nameFilters);
        const int index = d.FilterIndex - 1;
        if (index >= 0 && index < shown.nameFilters.size())
            dialog.selectNameFilter(shown.nameFilters.at(index));
    }
    if (!d.InitDir.isEmpty())
        dialog.setDirectory(d.InitDir);
    if (!d.FileName.isEmpty())
        dialog.selectFile(d.FileName);
    MessageBoxScript::guardUnattended(dialog, d.DialogTitle, [&dialog] { dialog.reject(); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const int chosenFilter = shown.nameFilters.indexOf(dialog.selectedNameFilter());
    if (chosenFilter >= 0)
        d.FilterIndex = chosenFilter + 1;
    return dialog.selectedFiles().constFirst();
}

void show(CommonDialog& d, ShownDialog::Kind kind, QWidget* parent)
{
    ShownDialog shown = describe(d, kind);
    if (CommonDialogScript::answerWithoutPerson(shown)) {
        d.FileName = shown.answer;
        return;
    }
    d.FileName = runFileDialog(d, shown, parent);
}

} // namespace

QStringList NameFiltersFromClassic(const QString& filter)
{
    QStringList out;
    const QStringList parts = filter.split(u'|');
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (QString p : parts.at(i + 1).split(u';', Qt::SkipEmptyParts)) {
            p = p.trimmed();
            if (p.isEmpty())
                continue;
            patterns << (p == QLatin1String("*.*") ? QStringLiteral("*") : p);
        }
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
    QFileDialog dialog(owner(parent), title, startFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    MessageBoxScript::guardUnattended(dialog, title, [&dialog] { dialog.reject(); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace qz::ui
