// `fToList`, the column chooser ("输出列表项"): a small modeless dialog in which the user ticks
// the fields of the list viewer's source that the viewer shows, applies the ticks, and saves or
// restores them per list under the executable's name, section "ListOut" (key: list name and
// field index, value "True"/"False"). Saved ticks are applied only when the user restores and
// then applies them.
//
// Open it with ShowColumnChooser(viewer) (the viewer's 列表项 does, through
// fPView::columnChooserHook once InstallColumnChooser() ran): a second press while it is open
// only brings it forward.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QListWidget;
class QPushButton;

namespace qz::lists {

class fPView;

// `ColumnChooserOwner`: the chooser acts on the list viewer only while this is "fPView"; with any
// other text it lists no fields, applies to nothing and uses an empty list name.
QString& ColumnChooserOwner();

// What the chooser needs of the list it edits; the list viewer is the one in the program.
class ColumnChooserTarget {
public:
    virtual ~ColumnChooserTarget() = default;
    // The fields of the listed source, in order; throws when nothing is listed.
    virtual QStringList fieldNames() const = 0;
    // The source's name: a table's name, or the text of a statement.
    virtual QString sourceName() const = 0;
    // The title the list shows (its title label).
    virtual QString shownTitle() const = 0;
    // Column headers again from HiddenColumns, and the first page.
    virtual void doListFill() = 0;
};

// The settings name of the chooser: the executable's name without folder or extension.
QString ColumnChooserAppName();
// The name a list's choice is saved under: the source name, or the shown title when the source
// name is longer than 10 characters.
QString ColumnChooserListName(const QString& sourceName, const QString& shownTitle);
// The name of the table a statement reads whole ("SELECT * FROM "t"", perhaps with an ORDER BY),
// else the statement itself.
QString SourceNameOfStatement(const QString& statement);

class fToList : public QDialog {
    Q_OBJECT

public:
    // The open chooser, or null.
    static fToList* current();
    ~fToList() override;

    QListWidget* Lst;
    QPushButton* CmdList;
    QPushButton* CmdOk;
    QPushButton* cmdClear;
    QPushButton* cmdAllSel;
    QPushButton* cmdSave;
    QPushButton* cmdGet;
    QPushButton* CmdCanCel;

    void DoSel(bool bSel);
    // Fills Lst with the target's fields, ticked where HiddenColumns shows them; false after a
    // failure (the items added so far stay).
    bool DoAddFieldName(ColumnChooserTarget& r);

    // The buttons' actions.
    void CmdList_Click(); // apply
    void CmdOk_Click();   // apply and close
    void cmdSave_Click();
    void cmdGet_Click();

public slots:
    void reject() override; // Esc: 获 取

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    friend fToList* ShowColumnChooser(ColumnChooserTarget* target);
    explicit fToList(ColumnChooserTarget* list, QWidget* owner);
    // The target while ColumnChooserOwner is "fPView", else null.
    ColumnChooserTarget* target() const;
    QString listName() const;

    ColumnChooserTarget* m_target;
};

// Sets ColumnChooserOwner to "fPView" and shows the chooser on target (which must outlive it or
// be the viewer); brings an open chooser forward instead, its items unchanged.
fToList* ShowColumnChooser(ColumnChooserTarget* target);
// The same for the list viewer.
fToList* ShowColumnChooser(fPView& viewer);
// Makes the viewer's 列表项 open the chooser.
void InstallColumnChooser();

} // namespace qz::lists
