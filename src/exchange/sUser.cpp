/*
 * Edits operators' rights through one table recordset, m_users, whose current row the check boxes
 * mirror. A name typed or picked goes to cboCZY_Change, which seeks the row and sets m_found;
 * showRow then reads that row into the boxes, and rightClicked writes a single box back to it.
 * Adding and deleting change the combo list with its signals blocked, then call cboCZY_Change
 * themselves so that row, flag and boxes agree again. Any code that moves m_users has to go
 * through that same path.
 */
#include "exchange/sUser.h"

#include "alerts/cMsg.h"
#include "data/errorreport.h"
#include "widgets/listfill.h"
#include "data/shareddata.h"
#include "exchange/operators.h"
#include "exchange/sAddUser.h"
#include "exchange/windowsize_p.h"
#include "platform/dao/recordset.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>

namespace qz::exchange {


sUser::sUser(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    // Paired with the decrement in the destructor, so the count covers the object's whole life,
    // not just the time it is visible.
    ++data::session().OpenWindowCount;
    setWindowTitle(QStringLiteral("操作员定义及授权"));
    // These are outer sizes: less 90 and 405 twips for border and caption, the client area is 5535
    // by 4215 twips.
    detail::SetFixedDialogSize(this, 5625, 4620);

    LblUser = new QLabel(QStringLiteral("操作员 ："), this);
    LblUser->setGeometry(ui::TwipsRect(this, 180, 240, 900, 300));
    cboCZY = new QComboBox(this);
    cboCZY->setEditable(true);
    // Typing must find rows as typed: no completion, no adding to the list on Enter.
    cboCZY->setCompleter(nullptr);
    cboCZY->setInsertPolicy(QComboBox::NoInsert);
    cboCZY->lineEdit()->setMaxLength(OperatorNameLength);
    cboCZY->setGeometry(ui::TwipsRect(this, 1080, 180, 2640, 360));
    LblUser->setBuddy(cboCZY);

    Frame4 = new QGroupBox(QStringLiteral("用户权限"), this);
    Frame4->setGeometry(ui::TwipsRect(this, 180, 660, 3540, 3360));
    // Box (column, row) takes caption column * 6 + row, so (1, 2) is entry 8. As m_boxes is filled
    // by appending, the calls below must run down column 0 and then column 1: showRow and
    // rightClicked use a box's position in m_boxes as its index in RightColumns.
    auto makeBox = [this](int column, int row) {
        auto* box = new QCheckBox(RightColumns().at(column * 6 + row), Frame4);
        box->setGeometry(ui::TwipsRect(this, column == 0 ? 240 : 1860, 360 + row * 480, 1500, 360));
        m_boxes.append(box);
        // clicked comes from the user's action and not from setChecked, so showRow can fill the
        // boxes without writing rights back.
        connect(box, &QCheckBox::clicked, this, [this, box] { rightClicked(box); });
        return box;
    };
    cekLuRu = makeBox(0, 0);
    cekClear = makeBox(0, 1);
    cekPrint = makeBox(0, 2);
    cekHeJia = makeBox(0, 3);
    cekZhuYuanHeJia = makeBox(0, 4);
    cekZhuYuanShuFei = makeBox(0, 5);
    Check2 = makeBox(1, 0);
    cekView = makeBox(1, 1);
    Check1 = makeBox(1, 2);
    cekShuFei = makeBox(1, 3);
    cekKC = makeBox(1, 4);
    cekpeiZhi = makeBox(1, 5);
    // Eight of the twelve boxes follow m_found. The other four stay enabled, and a click on one of
    // them without a row is undone in rightClicked.
    m_whileFound = {cekLuRu, cekPrint, cekHeJia, cekKC, cekShuFei, cekZhuYuanHeJia, cekZhuYuanShuFei, cekpeiZhi};
    for (QCheckBox* box : m_whileFound)
        box->setEnabled(false);

    CmdAdd = new QPushButton(QStringLiteral("新 增 &A"), this);
    CmdAdd->setGeometry(ui::TwipsRect(this, 3960, 180, 1380, 420));
    CmdDelete = new QPushButton(QStringLiteral("删 除 &D"), this);
    CmdDelete->setToolTip(QStringLiteral("删除操作员"));
    CmdDelete->setGeometry(ui::TwipsRect(this, 3960, 720, 1380, 420));
    CmdOK = new QPushButton(QStringLiteral("关 闭 &C"), this);
    CmdOK->setGeometry(ui::TwipsRect(this, 3960, 3060, 1380, 420));
    CmdOK->setDefault(true);
    cmdHelp = new QPushButton(QStringLiteral("帮 助 &H"), this);
    cmdHelp->setGeometry(ui::TwipsRect(this, 3960, 3600, 1380, 420));
    // With autoDefault on, whichever of these buttons had the focus would take Enter away from
    // CmdOK.
    for (QPushButton* b : {CmdAdd, CmdDelete, cmdHelp})
        b->setAutoDefault(false);

    connect(CmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(CmdAdd, &QPushButton::clicked, this, &sUser::CmdAdd_Click);
    connect(CmdDelete, &QPushButton::clicked, this, &sUser::CmdDelete_Click);
    connect(cboCZY, &QComboBox::editTextChanged, this, &sUser::cboCZY_Change);

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }

    // Each step of loading stands alone: a failing one leaves the window usable.
    widgets::FillFieldCombo(cboCZY, QStringLiteral("SELECT * FROM \"Users\" WHERE \"是操作员\" <> 0"), nullptr,
                         QStringLiteral("姓名"));
    // m_users stays null when there is no database or the open throws, so each later use tests it
    // first.
    try {
        if (dao::Database* db = data::Shared().MainDatabase)
            m_users = db->openRecordset(QStringLiteral("Users"), dao::RecordsetType::Table);
    } catch (...) {
        // Each loading step stands alone: without the table the boxes show no rights.
    }
    {
        // Unblocked, the index and text changes would each start a lookup; the one call after this
        // block does it once, for the final name.
        const QSignalBlocker quiet(cboCZY);
        cboCZY->setCurrentIndex(-1);
        cboCZY->setEditText(QLatin1String(AdminName));
    }
    cboCZY_Change();
}

sUser::~sUser()
{
    --data::session().OpenWindowCount;
}

void sUser::cboCZY_Change()
{
    try {
        if (!m_users)
            return;
        if (m_users->recordCount() == 0) {
            alerts::DisplayAlert(this,
                                 QStringLiteral("没有操作员，请点击增加以新增操作员! (否则：请重新登陆，并在登陆界面选择修复数据库！)"),
                                 3000, alerts::AlertSoundWarning);
            return;
        }
        // Any person, operator or not, as the index compares names (letter case aside).
        m_users->setIndex(QStringLiteral("姓名"));
        // Besides giving the answer, seek positions m_users on the row that showRow reads and
        // rightClicked writes.
        m_found = m_users->seek(QStringLiteral("="), cboCZY->currentText());
    } catch (...) {
        // A failed lookup counts as no match, so no right can be stored in whatever row was
        // current before.
        m_found = false;
    }
    for (QCheckBox* box : m_whileFound)
        box->setEnabled(m_found);
    showRow();
}

// Works from m_found and the current row alone. Null reads as not granted, and without a match
// every box is cleared.
void sUser::showRow()
{
    const QStringList& columns = RightColumns();
    for (int i = 0; i < m_boxes.size(); ++i) {
        bool granted = false;
        try {
            if (m_found && m_users) {
                const dao::Field f = m_users->field(columns.at(i));
                granted = !f.isNull() && f.toBool();
            }
        } catch (...) {
            // A right that cannot be read shows as not granted.
        }
        m_boxes.at(i)->setChecked(granted);
    }
}

// Qt has already toggled the box when this runs, so isChecked() is the new value to store and a
// refusal has to turn the box back.
void sUser::rightClicked(QCheckBox* box)
{
    const int i = int(m_boxes.indexOf(box));
    if (i < 0)
        return;
    // Without a row there is nothing to store the right in: the box shows that by not moving.
    if (!m_found || !m_users) {
        showRow();
        return;
    }
    try {
        SetRight(*m_users, RightColumns().at(i), box->isChecked());
    } catch (...) {
        // Told as every refused write is (a replaced file is offered to be reopened); the box
        // then shows the right as the file still holds it.
        data::ShowError(0);
        showRow();
    }
}

void sUser::CmdDelete_Click()
{
    // Read once, so the question, the deletion and the list all use the same name.
    const QString name = cboCZY->currentText();
    if (IsAdminName(name)) {
        alerts::DisplayAlert(this, QStringLiteral("管理员不能删除!"), 3000, alerts::AlertSoundWarning);
        return;
    }
    if (ui::MsgBox(QStringLiteral("真的删除 '") + name + QStringLiteral("' ?"),
                   ui::YesNo | ui::Question | ui::DefaultButton1, QString(), this)
        != ui::Answer::Yes)
        return;
    // Starting from NotFound leaves the list untouched when there is no database or the deletion
    // throws.
    DeleteOperatorResult result = DeleteOperatorResult::NotFound;
    try {
        if (dao::Database* db = data::Shared().MainDatabase)
            result = DeleteOperator(*db, name);
    } catch (...) {
        data::ShowError(0); // the row stays, and the list below still shows the person
    }
    if (result == DeleteOperatorResult::Deleted) {
        // Removing the current entry changes the edit text, which would start a lookup halfway
        // through; the name is put back before the single lookup below.
        const QSignalBlocker quiet(cboCZY);
        const int index = cboCZY->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            cboCZY->removeItem(index);
        cboCZY->setEditText(name);
    }
    // Reached after a failed deletion too, so the boxes show what the table holds now.
    cboCZY_Change();
}

void sUser::CmdAdd_Click()
{
    try {
        sAddUser add(*this);
        add.exec();
    } catch (...) {
        // The add window reports its own failures; the rights window stays usable.
    }
}

void sUser::ShowAddedOperator(const QString& name)
{
    {
        const QSignalBlocker quiet(cboCZY);
        // An operator given a new password is listed already.
        if (cboCZY->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            cboCZY->addItem(name);
        cboCZY->setEditText(name);
    }
    // The blocked signals started no lookup, and an already listed name needs a fresh one as well.
    cboCZY_Change();
}

void OpenOperatorsWindow(QWidget* owner)
{
    // Checked before the window is built, so a refused caller neither raises the window count nor
    // opens the Users table.
    if (data::session().CurrentOperator != QLatin1String(AdminName)) {
        alerts::DisplayAlert(owner, QStringLiteral("对不起，您无此权限!"), 3000, alerts::AlertSoundStop);
        return;
    }
    sUser window(owner);
    window.exec();
}

} // namespace qz::exchange
