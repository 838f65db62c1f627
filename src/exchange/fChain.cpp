/*
 * Keeps this data file's store and its branches in Chain_Store and issues data files for the
 * branches. The constructor builds the controls and ends with Form_Load, which sorts the rows: one
 * that names itself as its parent is the head office, the others fill the list. That sets
 * bHeadOffice and m_nameTag, which the handlers share: 修改 finds its row by m_nameTag, and 另存为
 * refuses until bHeadOffice is true. Each handler changes the file first and the controls after,
 * so a failed step leaves the window showing the old state.
 */
#include "exchange/fChain.h"

#include "alerts/cMsg.h"
#include "data/chainnames.h"
#include "data/errorreport.h"
#include "data/filemaintenance.h"
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/ui/commondialog.h"
#include "platform/ui/twips.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

namespace qz::exchange {

namespace {

dao::Database& db()
{
    return data::SharedDatabase();
}

// One Chain_Store row. Where parent equals name the row is the head office; no other column is
// consulted for that.
struct ChainRow {
    qint64 rowid;
    QString name;
    QString parent;
};

// The rows are copied out in rowid order, so the list of branches has the same order at each load.
QList<ChainRow> chainRows()
{
    QList<ChainRow> rows;
    db().forEachRow(QStringLiteral("SELECT rowid, \"连锁店名\", \"上级店名\" FROM \"Chain_Store\" ORDER BY rowid"), {},
                    [&](const QVariantList& r) {
                        rows.append({r.value(0).toLongLong(), r.value(1).toString(), r.value(2).toString()});
                        return true;
                    });
    return rows;
}

} // namespace

fChain::fChain(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("连锁店数据设置"));
    setWindowFlags((windowFlags() | Qt::WindowMinimizeButtonHint) & ~Qt::WindowMaximizeButtonHint
                   & ~Qt::WindowContextHelpButtonHint);
    // 6660 by 4305 twips; at 15 twips per pixel that makes 444 by 287 pixels.
    resize(ui::TwipsSize(6750 - 90, 4710 - 405, ui::TwipsPerPixel(this)));

    Label1 = new QLabel(QStringLiteral("  本系统了除了可以局域网内联机工作外，对于不能联机的总店与分店之间还可以通过设置数据方式，"
                                       "通过定期交换数据，达到总店与分店之间数据上报，汇总，共享库存数等效果。"
                                       "(此连锁共享数据方式仅必要时才推荐此方案，对于药品库存等独立核算的各店之间，不推荐此方案)"),
                        this);
    Label2 = new QLabel(QStringLiteral("  数据只能在总店与分店之间上报及下发等共享。首先是确定总店数据，然后按分发，另存为产生分店数据，"
                                       "将分店数据复制到分店系统上。以后可以将分店数据定期与总店数据进行交换。"),
                        this);
    Label1->setWordWrap(true);
    Label2->setWordWrap(true);
    lblVer = new QLabel(QStringLiteral("数据版本:"), this);
    Label3 = new QLabel(QStringLiteral("本数据名称："), this);
    txtName = new QLineEdit(this);
    cmdEdit = new QPushButton(QStringLiteral("修改 &E"), this);
    Label5 = new QLabel(QStringLiteral("本数据现有分店数据："), this);
    Lst = new QListWidget(this);
    cmdDel = new QPushButton(QStringLiteral("删除 &D"), this);
    cmdDel->setToolTip(QStringLiteral("删除分店"));
    Label4 = new QLabel(QStringLiteral("分店数据名称："), this);
    txtChain = new QLineEdit(this);
    cmdSaveAs = new QPushButton(QStringLiteral("另存为 &S"), this);
    cmdSaveAs->setToolTip(QStringLiteral("产生并将另外保存分店数据"));
    cmdEdit->setEnabled(false);
    cmdDel->setEnabled(false);
    cmdSaveAs->setEnabled(false);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in a text box could
    // then press one of them, 删除 included.
    for (QPushButton* b : {cmdEdit, cmdDel, cmdSaveAs})
        b->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0, 1, 3);
    grid->addWidget(Label2, 1, 0, 1, 3);
    grid->addWidget(lblVer, 2, 0, 1, 3);
    grid->addWidget(Label3, 3, 0);
    grid->addWidget(txtName, 3, 1);
    grid->addWidget(cmdEdit, 3, 2);
    grid->addWidget(Label5, 4, 0, Qt::AlignTop);
    grid->addWidget(Lst, 4, 1);
    grid->addWidget(cmdDel, 4, 2, Qt::AlignTop);
    grid->addWidget(Label4, 5, 0);
    grid->addWidget(txtChain, 5, 1);
    grid->addWidget(cmdSaveAs, 5, 2);
    grid->setRowStretch(4, 1);

    // textEdited fires for the operator's typing but not for setText. The name and the hint that
    // Form_Load puts into the boxes therefore leave 修改 and 另存为 disabled until something is really
    // typed.
    connect(txtName, &QLineEdit::textEdited, this, [this] { cmdEdit->setEnabled(!txtName->text().isEmpty()); });
    connect(txtChain, &QLineEdit::textEdited, this, [this] { cmdSaveAs->setEnabled(!txtChain->text().isEmpty()); });
    connect(Lst, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { cmdDel->setEnabled(item && item->isSelected()); });
    connect(cmdEdit, &QPushButton::clicked, this, &fChain::cmdEdit_Click);
    connect(cmdDel, &QPushButton::clicked, this, &fChain::cmdDel_Click);
    connect(cmdSaveAs, &QPushButton::clicked, this, &fChain::cmdSaveAs_Click);
    txtChain->installEventFilter(this);

    Form_Load();
}

// Selects the whole text of txtChain when it gains focus. The call is queued because a mouse click
// gives focus first and places the cursor after; a selection made at once would be lost to that
// click. The event itself still goes on to the base class.
bool fChain::eventFilter(QObject* watched, QEvent* event)
{
    // Typing replaces the hint the box shows.
    if (watched == txtChain && event->type() == QEvent::FocusIn)
        QMetaObject::invokeMethod(txtChain, &QLineEdit::selectAll, Qt::QueuedConnection);
    return QDialog::eventFilter(watched, event);
}

// Meant to run once per window: Lst is not cleared here, so a second call would list each branch
// twice.
void fChain::Form_Load()
{
    try {
        const QList<ChainRow> rows = chainRows();
        // With no row yet txtName stays enabled, so the first name can be typed and 修改 can create
        // the head office.
        if (rows.isEmpty())
            return;
        // A single row is this file's own store even where its parent is another shop. It is shown
        // as the name and kept out of the list by the size test below.
        if (rows.size() == 1) {
            txtName->setText(rows.first().name);
            m_nameTag = rows.first().name;
        }
        // For example, the rows (总店, 总店) and (一店, 总店) give the name 总店 with bHeadOffice true, and
        // 一店 in the list. The lone row (一店, 总店) leaves bHeadOffice false, and both text boxes are
        // closed below.
        for (const ChainRow& r : rows) {
            if (r.parent == r.name) {
                txtName->setText(r.name);
                m_nameTag = r.name;
                bHeadOffice = true;
            } else if (rows.size() > 1) {
                Lst->addItem(r.name);
            }
        }
        if (bHeadOffice) {
            txtChain->setText(QStringLiteral("在此输入分店名称"));
        } else {
            txtChain->setText(QStringLiteral("本系统数据不是总店数据，不能产生分店数据!"));
            txtChain->setEnabled(false);
            txtName->setEnabled(false);
        }
        lblVer->setText(QStringLiteral("本系统数据库版本:")
                        + db().scalar(QStringLiteral("SELECT \"Ver\" FROM \"System\"")).toString());
    } catch (...) {
        data::ShowError(0);
    }
}

void fChain::cmdEdit_Click()
{
    try {
        const QString name = txtName->text();
        if (const QString why = data::HeadOfficeNameRefusal(db(), name, m_nameTag); !why.isEmpty()) {
            alerts::DisplayAlert(this, why, 3000, alerts::AlertSoundWarning);
            txtName->setFocus();
            return;
        }
        const QList<ChainRow> rows = chainRows();
        if (!rows.isEmpty()) {
            // The row is sought under the name last known here, not the typed one. If another seat
            // has renamed it meanwhile, the lookup gives Null and nothing is written.
            const QVariant rowid = db().scalar(
                QStringLiteral("SELECT rowid FROM \"Chain_Store\" WHERE \"连锁店名\" = ? ORDER BY rowid LIMIT 1"), {m_nameTag});
            if (rowid.isNull()) {
                alerts::DisplayAlert(this, QStringLiteral("没有找到'") + m_nameTag + QStringLiteral("',确定是否被联机用户所更改！"),
                                     3000, alerts::AlertSoundWarning);
                return;
            }
            // The head office is recognised by parent equal to name, so both columns must change
            // together. With only the name changed, the next load would take the row for a branch.
            if (bHeadOffice)
                db().execute(QStringLiteral("UPDATE \"Chain_Store\" SET \"连锁店名\" = ?, \"上级店名\" = ?, \"级别\" = 0 WHERE rowid = ?"),
                             {name, name, rowid});
            else
                db().execute(QStringLiteral("UPDATE \"Chain_Store\" SET \"连锁店名\" = ?, \"级别\" = 0 WHERE rowid = ?"),
                             {name, rowid});
        } else {
            // The first row is its own parent, which makes this file the head office from now on,
            // without reloading the window.
            db().execute(QStringLiteral("INSERT INTO \"Chain_Store\" (\"连锁店名\", \"上级店名\", \"级别\") VALUES (?, ?, 0)"),
                         {name, name});
            bHeadOffice = true;
            txtChain->setText(QStringLiteral("在此输入分店名称"));
        }
        // Reached only after the write went through. An exception skips it, so m_nameTag still
        // matches the stored row and the operator can try again.
        m_nameTag = name;
        cmdEdit->setEnabled(false);
    } catch (...) {
        data::ShowError(0);
    }
}

void fChain::cmdDel_Click()
{
    QListWidgetItem* item = Lst->currentItem();
    if (!item)
        return;
    try {
        // The name alone does not identify a row: the inner SELECT leaves out the head office, and
        // its LIMIT 1 removes one row at most where two branches share a name.
        db().execute(QStringLiteral("DELETE FROM \"Chain_Store\" WHERE rowid = (SELECT rowid FROM \"Chain_Store\" "
                                    "WHERE \"连锁店名\" = ? AND \"上级店名\" <> \"连锁店名\" ORDER BY rowid LIMIT 1)"),
                     {item->text()});
        // takeItem hands the item over to the caller, who must delete it. This comes after the
        // DELETE, so a failing statement keeps the entry in the list.
        delete Lst->takeItem(Lst->row(item));
        cmdDel->setEnabled(false);
    } catch (...) {
        data::ShowError(0);
    }
}

void fChain::cmdSaveAs_Click()
{
    if (!bHeadOffice) {
        alerts::DisplayAlert(this, QStringLiteral("未确定总店名称！请输入本数据名称后按‘修改’按扭！"), 3000,
                             alerts::AlertSoundWarning);
        return;
    }
    const QString branch = txtChain->text();
    // Asked before the file name: a name the door refuses, or one that reads as a shop's the
    // file lists already (a blank, a full-width form or an invisible character apart), is
    // typed again.
    QString why;
    try {
        why = data::BranchNameRefusal(db(), branch, txtName->text());
    } catch (...) {
        data::ShowError(0);
        return;
    }
    if (!why.isEmpty()) {
        alerts::DisplayAlert(this, why, 3000, alerts::AlertSoundWarning);
        txtChain->setFocus();
        return;
    }
    ui::CommonDialog dlg;
    dlg.Flags = 260;
    dlg.Filter = QStringLiteral("分店数据文件|*.dat|所有文件|*.*");
    dlg.FileName = branch + QStringLiteral(".Dat");
    dlg.DialogTitle = QStringLiteral("保存分店数据库文件");
    dlg.ShowSave(this);
    // FileName works both ways: it carries the proposal in, such as 一店.Dat for the branch 一店, and
    // the chosen path out. If it comes back empty, nothing is written.
    const QString target = dlg.FileName;
    if (target.isEmpty())
        return;
    const data::MaintenanceResult r = data::WriteBranchDataFile(db(), data::session().DataFilePath, target, branch,
                                                                txtName->text(), QDate::currentDate());
    if (!r.ok) {
        alerts::DisplayAlert(this, r.message, 3000, alerts::AlertSoundWarning);
        return;
    }
    // Appended only once the file has been written, so a refused or failed save adds no branch to
    // the list.
    Lst->addItem(branch);
    alerts::DisplayAlert(this,
                         QStringLiteral("分店数据已保存至：") + target
                             + QStringLiteral("完成。分店数据仍然保留总店的药品名录等数据！"),
                         3000, alerts::AlertSoundNotice);
}

void mnuLSSetup_Click()
{
    if (data::session().CurrentOperator != QLatin1String("admin")) {
        alerts::DisplayAlert(data::fMain(), QStringLiteral("只有Admin才有权限执行此操作！请在系统登陆时选择Admin！"), 3000,
                             alerts::AlertSoundWarning);
        return;
    }
    // Closing deletes the window, and QPointer then turns null by itself, so the next call builds
    // a new one that reads the table afresh. While it is open, a further call only brings it to
    // the front.
    static QPointer<fChain> window;
    if (!window) {
        window = new fChain(data::fMain());
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->show();
    window->raise();
}

} // namespace qz::exchange
