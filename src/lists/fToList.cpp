/*
 * Lets the clerk choose which columns of the viewer's list are shown, with one ticked item per
 * field. The ticks and the shared hidden-column array hold opposite values matched by field
 * position: opening the dialog reads the array into ticks, and outputting writes the ticks back
 * and has the viewer fill its list again. The dialog reaches the viewer through a target object
 * that looks up the current source at each call, so the source may change while the dialog is
 * open. Saving and getting move the ticks to and from the settings without touching the array.
 */
#include "lists/fToList.h"

#include "data/mainframe.h"
#include "widgets/listfill.h"
#include "lists/fPView.h"
#include "lists/pagedsource.h"
#include "lists/placedcontrols.h"
#include "platform/dao/engineerror.h"
#include "platform/runtime/readtext.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/twips.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>

#include <exception>

namespace qz::lists {

namespace {

// The dialog deletes itself on close and QPointer then turns null by itself, so a null here means
// a new chooser has to be built.
QPointer<fToList>& openChooser()
{
    static QPointer<fToList> chooser;
    return chooser;
}

// The list viewer as the chooser sees it: whichever list it shows at the moment of asking.
class ViewerTarget : public ColumnChooserTarget {
public:
    QStringList fieldNames() const override
    {
        const auto src = source();
        return src->columnNames();
    }
    QString sourceName() const override { return SourceNameOfStatement(source()->statement()); }
    QString shownTitle() const override
    {
        fPView* v = fPView::loaded();
        return v && v->LblTitle[1] ? v->LblTitle[1]->text() : QString();
    }
    void doListFill() override
    {
        if (fPView* v = fPView::loaded())
            v->doListFill();
    }

private:
    // Throws instead of returning null when no viewer is loaded or it has no source, so callers
    // can use the result unchecked but must be ready for the exception.
    static std::shared_ptr<PagedSource> source()
    {
        fPView* v = fPView::loaded();
        std::shared_ptr<PagedSource> src = v ? v->source() : nullptr;
        if (!src)
            throw dao::EngineError(dao::ErrorNumber::NoCurrentRecord, QStringLiteral("没有列出记录"));
        return src;
    }
};

// Static because the dialog keeps only a raw pointer to its target, which therefore has to outlive
// it.
ViewerTarget& viewerTarget()
{
    static ViewerTarget t;
    return t;
}

} // namespace

QString& ColumnChooserOwner()
{
    static QString owner;
    return owner;
}

// The settings are filed under the executable's base name, so a renamed program does not find the
// ticks saved before.
QString ColumnChooserAppName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

// Names of up to 10 characters are used as they are; longer ones, such as a whole SELECT statement
// that named no single table, give way to the title on screen.
QString ColumnChooserListName(const QString& sourceName, const QString& shownTitle)
{
    return sourceName.size() > 10 ? shownTitle : sourceName;
}

// Only a plain SELECT * from one quoted table, with or without ORDER BY, is reduced to its table
// name; any other statement comes back whole. Doubled quotes are undone: SELECT * FROM "a""b"
// ORDER BY c gives a"b.
QString SourceNameOfStatement(const QString& statement)
{
    static const QRegularExpression whole(
        QStringLiteral("^\\s*SELECT \\* FROM \"((?:[^\"]|\"\")+)\"(?:\\s+ORDER BY\\s+[^;]*)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = whole.match(statement);
    if (!m.hasMatch())
        return statement;
    return m.captured(1).replace(QStringLiteral("\"\""), QStringLiteral("\""));
}

fToList* fToList::current()
{
    return openChooser();
}

fToList::fToList(ColumnChooserTarget* list, QWidget* owner)
    : QDialog(owner,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                  | Qt::MSWindowsFixedSizeDialogHint)
    , m_target(list)
{
    setObjectName(QStringLiteral("fToList"));
    setWindowTitle(QStringLiteral("输出列表项"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    const double tpp = ui::TwipsPerPixel(this);
    // Positions are in twips; at 15 twips per pixel the 4590 × 3870 window is 306 × 258 pixels.
    const auto at = [tpp](int l, int t, int w, int h) { return ui::TwipsRect(l, t, w, h, tpp); };
    setFixedSize(ui::TwipsSize(4590, 3870, tpp));

    Lst = new QListWidget(this);
    Lst->setObjectName(QStringLiteral("Lst"));
    Lst->setGeometry(at(60, 60, 3030, 3720));

    const int x = 3180;
    const int w = 1320;
    const int h = 375;
    CmdList = PlacedButton(this, "CmdList", QStringLiteral("输 出 &T"), QStringLiteral("输出已选项到列表"), at(x, 60, w, h));
    // Enter outputs the ticks and leaves the window open, unlike CmdOk, which also closes it.
    CmdList->setDefault(true);
    CmdOk = PlacedButton(this, "CmdOk", QStringLiteral("确 定 &O"), QStringLiteral("输出已选项到列表并关闭窗口"), at(x, 600, w, h));
    cmdClear = PlacedButton(this, "cmdClear", QStringLiteral("重 选 &R"), QString(), at(x, 1140, w, h));
    cmdAllSel = PlacedButton(this, "cmdAllSel", QStringLiteral("全 选 &A"), QString(), at(x, 1680, w, h));
    cmdSave = PlacedButton(this, "cmdSave", QStringLiteral("保 存 &S"), QStringLiteral("保存输出列表的序列信息"), at(x, 2220, w, h));
    cmdGet = PlacedButton(this, "cmdGet", QStringLiteral("获 取 &G"), QStringLiteral("从以前所保存的输出列表中获得序列信息"),
                          at(x, 2760, w, h));
    CmdCanCel = PlacedButton(this, "CmdCanCel", QStringLiteral("关 闭 &C"), QString(), at(x, 3300, w, h));

    connect(CmdList, &QPushButton::clicked, this, [this] { CmdList_Click(); });
    connect(CmdOk, &QPushButton::clicked, this, [this] { CmdOk_Click(); });
    connect(cmdClear, &QPushButton::clicked, this, [this] { DoSel(false); });
    connect(cmdAllSel, &QPushButton::clicked, this, [this] { DoSel(true); });
    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdGet, &QPushButton::clicked, this, [this] { cmdGet_Click(); });
    connect(CmdCanCel, &QPushButton::clicked, this, [this] { close(); });

    // Opening.
    Lst->clear();
    if (ColumnChooserTarget* t = target())
        DoAddFieldName(*t);
}

fToList::~fToList() = default;

// The target counts only while the owner text is "fPView"; otherwise callers get null and must
// skip their work with the list.
ColumnChooserTarget* fToList::target() const
{
    return ColumnChooserOwner() == QStringLiteral("fPView") ? m_target : nullptr;
}

QString fToList::listName() const
{
    ColumnChooserTarget* t = target();
    if (!t)
        return {};
    QString source;
    try {
        source = t->sourceName();
    } catch (const std::exception&) {
        // Nothing listed: the title alone names the list.
    }
    return ColumnChooserListName(source, t->shownTitle());
}

void fToList::DoSel(bool bSel)
{
    for (int i = 0; i < Lst->count(); ++i)
        Lst->item(i)->setCheckState(bSel ? Qt::Checked : Qt::Unchecked);
}

bool fToList::DoAddFieldName(ColumnChooserTarget& r)
{
    try {
        const QStringList names = r.fieldNames();
        // A reference to the shared array, so resizing it here also changes what the other users
        // of HiddenColumns see. With 5 fields it needs at least 6 elements; a shorter one is
        // replaced and every column starts as shown, while a longer one keeps its flags.
        QList<bool>& hidden = widgets::HiddenColumns();
        // The array has one element beyond the last field, as the viewer makes it.
        if (hidden.size() - 1 < names.size())
            hidden = QList<bool>(names.size() + 1, false);
        for (int i = 0; i < names.size(); ++i) {
            auto* item = new QListWidgetItem(names[i], Lst);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(hidden[i] ? Qt::Unchecked : Qt::Checked);
        }
        return true;
    } catch (const std::exception&) {
        // Nothing listed (or the source gone): the items added so far stay, as the answer says.
        return false;
    }
}

void fToList::CmdList_Click()
{
    QList<bool>& hidden = widgets::HiddenColumns();
    // Items of an earlier list write by index into the new list's array; those beyond it are
    // skipped.
    for (int i = 0; i < Lst->count() && i < hidden.size(); ++i)
        hidden[i] = Lst->item(i)->checkState() != Qt::Checked;
    if (ColumnChooserTarget* t = target()) {
        try {
            t->doListFill();
        } catch (const std::exception&) {
            // The viewer keeps what it shows when its source cannot be read again.
        }
    }
}

void fToList::CmdOk_Click()
{
    CmdList_Click();
    close();
}

// Keys are the list name plus the item's position, for example Orders0 and Orders1, so saved ticks
// belong to positions and not to field names.
void fToList::cmdSave_Click()
{
    const QString name = listName();
    const QString app = ColumnChooserAppName();
    for (int i = 0; i < Lst->count(); ++i)
        settings::SaveSetting(app, QStringLiteral("ListOut"), name + QString::number(i),
                              Lst->item(i)->checkState() == Qt::Checked ? QStringLiteral("True")
                                                                        : QStringLiteral("False"));
}

// A position never saved reads as "True" and is ticked. Only the ticks change; the viewer's list
// follows at the next output.
void fToList::cmdGet_Click()
{
    const QString name = listName();
    const QString app = ColumnChooserAppName();
    for (int i = 0; i < Lst->count(); ++i) {
        const auto shown = rt::ReadAsBoolean(
            settings::GetSetting(app, QStringLiteral("ListOut"), name + QString::number(i), QStringLiteral("True")));
        // A setting that cannot be read leaves that tick as it is.
        if (shown)
            Lst->item(i)->setCheckState(*shown ? Qt::Checked : Qt::Unchecked);
    }
}

// Esc lands here; without a call to QDialog::reject the window stays open and the saved ticks come
// back.
void fToList::reject()
{
    cmdGet_Click();
}

void fToList::closeEvent(QCloseEvent* event)
{
    // Not QDialog's: that would take the close box for Esc, and Esc restores here.
    event->accept();
}

// The owner must be set before the dialog is built, because the constructor asks target() for the
// fields to list. A chooser already open is brought forward with its own target and items.
fToList* ShowColumnChooser(ColumnChooserTarget* target)
{
    ColumnChooserOwner() = QStringLiteral("fPView");
    QPointer<fToList>& open = openChooser();
    if (!open)
        open = new fToList(target, data::fMain());
    open->show();
    open->raise();
    open->activateWindow();
    return open;
}

fToList* ShowColumnChooser(fPView& viewer)
{
    (void)viewer; // the one viewer; it is asked afresh each time, as it may list another source
    return ShowColumnChooser(&viewerTarget());
}

// Connects the viewer's hook to this chooser; it has to run before the hook is used to open it.
void InstallColumnChooser()
{
    fPView::columnChooserHook = [](fPView& viewer) { ShowColumnChooser(viewer); };
}

} // namespace qz::lists
