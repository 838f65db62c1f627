#include "lists/recordwindow.h"

#include "alerts/cMsg.h"
#include "data/columnvalue.h"
#include "data/errorreport.h"
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "widgets/windowlook.h"
#include "data/writeretry.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/recordset.h"
#include "platform/dao/rowedit.h"
#include "platform/ui/busyguard.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/recordbinder.h"
#include "lists/boxrefusal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace qz::lists {

QString WidenedToAllRowsText(const QString& sFind)
{
    return QStringLiteral("“%1”不在当前加载的记录中，已改为加载全部记录。").arg(sFind);
}

RecordWindowHooks& RecordHooks()
{
    static RecordWindowHooks hooks;
    return hooks;
}

namespace {

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption, const QString& tip)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setAutoDefault(false);
    b->setEnabled(false); // the first browse mode sets them
    return b;
}

} // namespace

RecordWindow::RecordWindow(const QString& table, bool canAdd, QWidget* owner)
    // A dialog-type window: window managers keep it above its owner, the main window, where a
    // plain window dropped behind it at the clerk's next click there.
    : QWidget(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                         | Qt::WindowCloseButtonHint)
    , m_table(table)
{
    Dta = new ui::DataControl(this);
    Dta->setObjectName(QStringLiteral("Dta"));
    // The clerk browses the records from the keyboard too: Tab reaches the navigator.
    Dta->takeKeys();
    binder = new ui::RecordBinder(Dta, this);
    lblBack = new QFrame(this);
    lblBack->setObjectName(QStringLiteral("lblBack"));
    lblBack->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    lblStatus = new QLabel(QStringLiteral("状 态:"), this);

    m_form = new QGridLayout(lblBack);
    m_form->setHorizontalSpacing(6);
    m_form->setVerticalSpacing(6);
    m_top = new QVBoxLayout;

    auto* status = new QHBoxLayout;
    status->addWidget(lblStatus);
    status->addWidget(Dta, 1);

    auto* left = new QVBoxLayout;
    left->addLayout(m_top);
    left->addWidget(lblBack, 1);
    left->addLayout(status);

    m_buttons = new QVBoxLayout;
    if (canAdd)
        m_buttons->addWidget(cmdNew = makeButton(this, QStringLiteral("cmdNew"), QStringLiteral("新增 &N"), QString()));
    m_buttons->addWidget(cmdEdit = makeButton(this, QStringLiteral("cmdEdit"), QStringLiteral("修改 &E"), QString()));
    m_buttons->addWidget(cmdCancel = makeButton(this, QStringLiteral("cmdCancel"), QStringLiteral("取消 &C"), QString()));
    m_buttons->addWidget(cmdDelete = makeButton(this, QStringLiteral("cmdDelete"), QStringLiteral("删除 &D"), QString()));
    m_buttons->addWidget(cmdFind = makeButton(this, QStringLiteral("cmdFind"), QStringLiteral("过滤 &F"), QString()));
    m_buttons->addWidget(cmdFindBanHao = makeButton(this, QStringLiteral("cmdFindBanHao"), QStringLiteral("定位 &S"), QString()));
    m_buttons->addWidget(cmdAll = makeButton(this, QStringLiteral("cmdAll"), QStringLiteral("全部 &A"),
                                             QStringLiteral("加载所有全部记录，点‘状态’按扭可以逐条记录浏览")));
    m_buttons->addWidget(cmdList = makeButton(this, QStringLiteral("cmdList"), QStringLiteral("列表 &L"),
                                              QStringLiteral("将当前已加载的记录以列表形式显示")));
    m_buttons->addWidget(cmdPrint = makeButton(this, QStringLiteral("cmdPrint"), QStringLiteral("打印 &P"), QString()));
    m_buttons->addWidget(cmdPreview = makeButton(this, QStringLiteral("cmdPreview"), QStringLiteral("预览 &V"), QString()));

    auto* outer = new QHBoxLayout(this);
    outer->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    right->addLayout(m_buttons);
    right->addStretch(1);
    outer->addLayout(right);

    if (cmdNew)
        connect(cmdNew, &QPushButton::clicked, this, &RecordWindow::cmdNewClick);
    connect(cmdEdit, &QPushButton::clicked, this, &RecordWindow::cmdEditClick);
    connect(cmdCancel, &QPushButton::clicked, this, [this] { DoCancelUpdate(); });
    connect(cmdDelete, &QPushButton::clicked, this, &RecordWindow::cmdDeleteClick);
    connect(cmdFind, &QPushButton::clicked, this, &RecordWindow::cmdFindClick);
    connect(cmdFindBanHao, &QPushButton::clicked, this, [this] { FindBanHao(QString()); });
    connect(cmdAll, &QPushButton::clicked, this, [this] { allRows(); });
    connect(cmdList, &QPushButton::clicked, this, [this] { listRows(); });
    connect(cmdPrint, &QPushButton::clicked, this, [this] {
        if (m_rs && RecordHooks().printRecordset)
            RecordHooks().printRecordset(false, *m_rs, m_texts.printTitle.isEmpty() ? m_table : m_texts.printTitle);
    });
    connect(cmdPreview, &QPushButton::clicked, this, [this] {
        if (m_rs && RecordHooks().printRecordset)
            RecordHooks().printRecordset(true, *m_rs, m_texts.printTitle.isEmpty() ? m_table : m_texts.printTitle);
    });
    connect(Dta, &ui::DataControl::reposition, this, [this] {
        try {
            if (m_rs && m_rs->isOpen() && !m_rs->bof() && !m_rs->eof())
                if (const int at = m_rs->absolutePosition(); at >= 0)
                    m_shownPosition = at;
        } catch (...) {
            // A row gone as it was reached keeps the last place known.
        }
        SetDtaCaption();
        rowShown();
    });
}

RecordWindow::~RecordWindow()
{
    if (m_loaded)
        --data::session().OpenWindowCount;
    // The recordset goes before the data control that points at it.
    Dta->setRecordset(nullptr);
}

QWidget* RecordWindow::addField(const QString& label, QWidget* box, const QString& field, bool shownOnly)
{
    auto* caption = new QLabel(label, lblBack);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    caption->setBuddy(box); // names the box in what the window says about it
    box->setParent(lblBack);
    const int row = m_fields / 2;
    const int col = (m_fields % 2) * 2;
    m_form->addWidget(caption, row, col);
    m_form->addWidget(box, row, col + 1);
    ++m_fields;
    if (!field.isEmpty())
        binder->bind(box, field, shownOnly);
    return box;
}

QWidget* RecordWindow::addWideField(QWidget* box, const QString& field)
{
    m_fields += m_fields % 2; // a line of its own
    box->setParent(lblBack);
    m_form->addWidget(box, m_fields / 2, 1, 1, 3);
    m_fields += 2;
    if (!field.isEmpty())
        binder->bind(box, field);
    return box;
}

QPushButton* RecordWindow::addButton(const QString& name, const QString& caption, const QString& tip)
{
    auto* b = makeButton(this, name, caption, tip);
    m_buttons->addWidget(b);
    m_extra << b;
    return b;
}

void RecordWindow::showEvent(QShowEvent* event)
{
    // The navigator follows the window's last button in the Tab walk, so the walks between the
    // boxes, the lists and the buttons (Shift+Tab from the first button) stay as they were.
    QWidget* lastButton = nullptr;
    for (int i = 0; i < m_buttons->count(); ++i)
        if (QWidget* w = m_buttons->itemAt(i)->widget())
            lastButton = w;
    if (lastButton)
        QWidget::setTabOrder(lastButton, Dta);
    QWidget::showEvent(event);
}

void RecordWindow::load()
{
    ++data::session().OpenWindowCount;
    m_loaded = true;
    try {
        widgets::SetupDataForm(this);
    } catch (...) {
        // Fitting the window to the screen is a nicety; the window works at its design size.
    }
    loadRows();
}

void RecordWindow::setRecordset(std::unique_ptr<dao::Recordset> rs, bool lastCurrent)
{
    if (m_rs && m_rs->isOpen() && m_rs->editMode() != dao::EditMode::None)
        m_rs->cancelUpdate(); // the pending row goes with the old rows
    Dta->setRecordset(nullptr);
    m_rs = std::move(rs);
    noteRowsSource();
    if (m_rs && !(m_rs->bof() && m_rs->eof())) {
        m_rs->moveLast(); // makes the count exact
        if (!lastCurrent)
            m_rs->moveFirst();
    }
    Dta->setRecordset(m_rs.get());
}

void RecordWindow::noteRowsSource()
{
    // Noted while the rows are open: a recordset whose file was closed under it no longer says.
    m_rowsSource = {};
    if (m_rs && m_rs->isOpen())
        m_rowsSource = {m_rs->name(), m_rs->source().values};
}

void RecordWindow::loadRows()
{
    setRecordset(data::SharedDatabase().openRecordset(m_table, dao::RecordsetType::Dynaset), false);
    SetEditMode(Browse);
}

void RecordWindow::allRows()
{
    CaptionPrefix.clear();
    try {
        loadRows();
    } catch (...) {
        data::ShowError(0);
    }
}

void RecordWindow::listRows()
{
    if (m_rs && RecordHooks().listRecordset)
        RecordHooks().listRecordset(m_texts.listTitle.isEmpty() ? m_table : m_texts.listTitle, m_table, *m_rs,
                                    m_texts.listTip);
}

bool RecordWindow::rowsPresent() const
{
    if (!m_rs)
        return false;
    try {
        return m_rs->recordCount() != 0;
    } catch (...) {
        return true; // a count that cannot be read counts as rows
    }
}

void RecordWindow::SetDtaCaption()
{
    if (m_mode != Browse)
        return; // the caption names the operation until it ends
    try {
        if (rowsPresent() && m_rs) {
            Dta->setCaption(CaptionPrefix + QStringLiteral("共有:") + QString::number(m_rs->recordCount())
                            + QStringLiteral(" 条记录; 第 ") + QString::number(m_rs->absolutePosition() + 1)
                            + QStringLiteral(" 条"));
        } else {
            Dta->setCaption(CaptionPrefix + QStringLiteral("无记录"));
        }
    } catch (...) {
        // The caption stays as it was; the rows can still be browsed.
    }
}

void RecordWindow::ControlsEnabled(bool bEnabled)
{
    for (QWidget* box : binder->boxes())
        if (!qobject_cast<QLabel*>(box))
            box->setEnabled(bEnabled);
    bEdit = bEnabled;
    Dta->setEnabled(!bEnabled);
}

void RecordWindow::setButtonsForRows(bool rows)
{
    for (QPushButton* b : {cmdEdit, cmdDelete, cmdFind, cmdList, cmdPrint})
        b->setEnabled(rows);
    for (QPushButton* b : m_extra)
        b->setEnabled(rows);
}

void RecordWindow::SetEditMode(Mode mode)
{
    m_mode = mode;
    if (mode != Editing)
        m_refusedByAnotherSeat = false;
    m_refusedByFile = false; // a refusal belongs to the row it refused
    switch (mode) {
    case Browse: {
        ControlsEnabled(false);
        if (cmdNew)
            cmdNew->setText(QStringLiteral("新增 &N"));
        cmdEdit->setText(QStringLiteral("修改 &E"));
        SetDtaCaption();
        const bool rows = rowsPresent();
        cmdCancel->setEnabled(false);
        if (cmdNew)
            cmdNew->setEnabled(true);
        setButtonsForRows(rows);
        cmdAll->setEnabled(true);
        cmdPreview->setEnabled(rows);
        if (m_browseFocus)
            m_browseFocus->setFocus();
        break;
    }
    case Adding:
        ControlsEnabled(true);
        Dta->setCaption(QStringLiteral("正在增加记录..."));
        if (cmdNew) {
            cmdNew->setText(QStringLiteral("确定 &O"));
            cmdNew->setEnabled(true);
        }
        cmdCancel->setEnabled(true);
        setButtonsForRows(false);
        cmdAll->setEnabled(false);
        // The clerk types the new record at once: the first box takes the keyboard, not the
        // button that was pressed (nor the one Qt moves to when that button is switched).
        for (QWidget* box : binder->boxes()) {
            if (box && box->isVisible() && box->isEnabled() && box->focusPolicy() != Qt::NoFocus) {
                if (auto* edit = qobject_cast<QLineEdit*>(box); edit && edit->isReadOnly())
                    continue;
                box->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
        break;
    case Editing:
        ControlsEnabled(true);
        Dta->setCaption(QStringLiteral("正在修改记录..."));
        cmdEdit->setText(QStringLiteral("确定 &O"));
        if (cmdNew)
            cmdNew->setEnabled(false);
        setButtonsForRows(false);
        cmdEdit->setEnabled(true);
        cmdCancel->setEnabled(m_cancelInEditing || m_refusedByAnotherSeat || m_refusedByFile);
        cmdAll->setEnabled(false);
        break;
    }
    cmdFindBanHao->setEnabled(cmdFind->isEnabled());
}

void RecordWindow::beginAdd()
{
    if (CaptionPrefix == QStringLiteral("查询结果:"))
        allRows(); // a new row always goes into the whole table
    m_rs->addNew();
    binder->clear();
    SetEditMode(Adding);
}

void RecordWindow::beginEdit()
{
    SetEditMode(Editing);
    editShownRow();
}

void RecordWindow::editShownRow()
{
    const dao::RowAtEdit& shown = binder->shownRow();
    if (shown.table.isEmpty())
        m_rs->edit(); // no row was shown to judge against: the row as it reads now
    else
        m_rs->edit(shown);
}

void RecordWindow::showRowAgain()
{
    if (m_mode != Browse)
        return; // the boxes hold what is being typed
    binder->show();
    rowShown();
}

void RecordWindow::storeWaiting(const std::function<void()>& write)
{
    ui::BusyGuard busy(this);
    data::RetryWhileLocked(write);
}

bool RecordWindow::saveRecord(Mode mode)
{
    QHash<QString, QVariant> values = mode == Adding ? binder->values() : binder->changedValues();
    if (refuseTexts(values))
        return false;
    binder->write(*m_rs);
    storeWaiting([this] { m_rs->update(); });
    if (mode == Adding)
        m_rs->setBookmark(m_rs->lastModified());
    Dta->notifyMoved();
    return true;
}

void RecordWindow::saveFailed(Mode mode)
{
    const data::ErrorInfo error = data::CurrentError();
    if (error.number == dao::ErrorNumber::ConversionError && explainRefusedBox())
        return;
    if (mode == Editing) {
        bEdit = false;
        if (error.number == dao::ErrorNumber::DuplicateKey) {
            AskingGuard asking(this);
            if (ui::MsgBox(QStringLiteral("重复的编号或名称，取消更新吗？"), ui::YesNo, QString(), this) == ui::Answer::Yes)
                DoCancelUpdate();
            return;
        }
    }
    data::ShowError(0, error);
}

bool RecordWindow::explainRefusedBox()
{
    // The box named, with what it takes, and the clerk put back into it: the engine's 3421
    // named neither, and the next Enter only repeated it.
    BoxRefusal refusal;
    try {
        if (m_rs)
            refusal = FindBoxRefusal(*binder, *m_rs);
    } catch (...) {
        return false; // no better word than the engine's
    }
    if (!refusal.box)
        return false;
    alerts::DisplayAlert(this, refusal.text, 3000, alerts::AlertSoundWarning);
    refusal.box->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(refusal.box))
        edit->selectAll();
    return true;
}

bool RecordWindow::refuseTexts(QHash<QString, QVariant>& values)
{
    const QHash<QString, QVariant> typed = values;
    const BoxRefusal refusal =
        FindTextRefusal(data::SharedDatabase(), m_table, values, [this](const QString& column) { return binder->boxOf(column); });
    if (refusal.text.isEmpty()) {
        // The boxes show what is written, and a window that writes from its boxes writes that.
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            if (it.value() != typed.value(it.key()))
                binder->retype(it.key(), it.value().toString());
        return false;
    }
    alerts::DisplayAlert(this, refusal.text, 3000, alerts::AlertSoundWarning);
    if (refusal.box) {
        refusal.box->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(refusal.box))
            edit->selectAll();
    }
    return true;
}

void RecordWindow::cmdNewClick()
{
    if (m_mode == Adding) {
        try {
            if (saveRecord(Adding))
                SetEditMode(Browse);
        } catch (...) {
            storeRefused(Adding);
        }
        return;
    }
    try {
        beginAdd();
    } catch (...) {
        data::ShowError(0);
    }
}

void RecordWindow::cmdEditClick()
{
    if (m_mode == Editing) {
        try {
            if (saveRecord(Editing))
                SetEditMode(Browse);
        } catch (...) {
            storeRefused(Editing);
        }
        return;
    }
    try {
        // An edit of a record another seat deleted could neither open nor be saved.
        if (!shownRecordInFile()) {
            tellGone(RecordDeletedText);
            return;
        }
        beginEdit();
    } catch (...) {
        bool gone = false;
        try {
            gone = !shownRecordInFile();
        } catch (...) {
            gone = false; // the file cannot say: the engine's own words below
        }
        if (gone) {
            tellGone(RecordDeletedText);
            return;
        }
        data::ShowError(0);
        // No row was opened: a second press would only meet the engine's 3020.
        if (m_mode == Editing && m_rs && m_rs->isOpen() && m_rs->editMode() == dao::EditMode::None)
            SetEditMode(Browse);
    }
}

void RecordWindow::storeRefused(Mode mode)
{
    m_refusedByFile = data::CurrentError().refusedByFile;
    if (m_refusedByFile) {
        // Told as every refusal of the file is (ShowError offers to reopen a replaced one). The
        // row stays open with what was typed, to be read and noted, and 确定 stays for a file
        // that takes it again (space freed); but no row is stored while the file refuses, so
        // 取消 and closing may drop it: the window, and the program, can be left.
        saveFailed(mode);
        cmdCancel->setEnabled(true);
        return;
    }
    if (mode == Editing && takeRefusalByAnotherSeat())
        return;
    saveFailed(mode);
}

bool RecordWindow::takeRefusalByAnotherSeat()
{
    const data::ErrorInfo error = data::CurrentError();
    bool gone = false;
    try {
        gone = !shownRecordInFile();
    } catch (...) {
        gone = false; // the file cannot say: judged by the error alone
    }
    if (!gone && error.number != dao::ErrorNumber::ChangedByOtherUser)
        return false;
    // The edit stays open with what was typed, to be read and copied; it can never be stored
    // over the record as it is now, so 取消 (and Esc) lead back to it, in every record window.
    m_refusedByAnotherSeat = true;
    bEdit = true;
    cmdCancel->setEnabled(true);
    if (gone)
        alerts::DisplayAlert(this, RecordDeletedWhileEditingText, 3000, alerts::AlertSoundWarning);
    else
        data::ShowError(0, error);
    return true;
}

void RecordWindow::DoCancelUpdate()
{
    // Refused because another seat got there first: the record as the file has it now.
    const bool readAgain = m_refusedByAnotherSeat;
    // Refused by the file: what was typed goes unsaved, and the clerk is told so.
    const QString notSaved = !m_refusedByFile ? QString()
                             : m_mode == Adding ? RowNotSavedWhileAddingText
                                                : RowNotSavedWhileEditingText;
    try {
        if (m_rs && m_rs->editMode() != dao::EditMode::None)
            m_rs->cancelUpdate();
        SetEditMode(Browse);
    } catch (...) {
        data::ShowError(0);
        SetEditMode(Browse);
    }
    if (readAgain) {
        showRowsAgain();
    } else {
        binder->show();
        rowShown();
    }
    if (!notSaved.isEmpty())
        alerts::DisplayAlert(this, notSaved, 3000, alerts::AlertSoundWarning);
}

bool RecordWindow::shownRecordInFile()
{
    const dao::RowAtEdit& shown = binder->shownRow();
    if (!shown.table.isEmpty())
        return dao::RecordStillThere(data::SharedDatabase(), shown);
    // No row read when it was shown: the recordset's current row, read now.
    if (!m_rs || !m_rs->isOpen() || m_rs->bof() || m_rs->eof())
        return true;
    try {
        m_rs->currentRecord();
    } catch (const dao::EngineError& e) {
        if (e.number() == dao::ErrorNumber::NoCurrentRecord)
            return false;
        throw;
    }
    return true;
}

void RecordWindow::showRowsAgain()
{
    readRowsAgain(false);
}

void RecordWindow::readRowsAgain(bool newFile)
{
    const dao::RowAtEdit shown = binder->shownRow();
    const int at = m_shownPosition;
    try {
        if (m_rs && m_rs->isOpen() && m_rs->editMode() != dao::EditMode::None)
            m_rs->cancelUpdate();
        Dta->setRecordset(nullptr);
        if (newFile) {
            m_rs.reset(); // the old file's rows
            if (!m_rowsSource.sql.isEmpty())
                m_rs = data::SharedDatabase().openRecordset(m_rowsSource.sql, dao::RecordsetType::Dynaset,
                                                            m_rowsSource.values);
        } else if (m_rs && m_rs->isOpen()) {
            m_rs->requery();
        }
        rowsReadAgain();
        if (m_rs && m_rs->isOpen()) {
            const int count = m_rs->recordCount();
            bool found = false;
            // The record by any key it still holds (renamed, it keeps its code).
            if (count > 0 && !shown.table.isEmpty())
                for (const QString& key : dao::RowKeyColumns(data::SharedDatabase(), shown.table))
                    if (const QVariant v = shown.stored.value(key); !found && !v.isNull() && m_rs->fieldIndex(key) >= 0)
                        found = m_rs->findFirst({{key, dao::CompareOp::Equal, v}});
            if (!found && count > 0)
                m_rs->setAbsolutePosition(std::clamp(at, 0, count - 1)); // the row after it, or the last
        }
    } catch (...) {
        data::ShowError(0);
    }
    SetEditMode(Browse);
    Dta->setRecordset(m_rs.get());
}

void RecordWindow::DataFileReopened()
{
    const Mode was = m_mode;
    readRowsAgain(true);
    if (was == Adding)
        alerts::DisplayAlert(this, ReopenedWhileAddingText, 3000, alerts::AlertSoundWarning);
    else if (was == Editing)
        alerts::DisplayAlert(this, ReopenedWhileEditingText, 3000, alerts::AlertSoundWarning);
}

void RecordWindow::tellGone(const QString& text)
{
    alerts::DisplayAlert(this, text, 3000, alerts::AlertSoundWarning);
    showRowsAgain();
}

QString RecordWindow::deleteQuestion() const
{
    return QStringLiteral("是否真的删除 '") + binder->value(binder->boxes().value(0)).toString() + QStringLiteral("'?");
}

void RecordWindow::deleteRecord(dao::Recordset& rs)
{
    rs.deleteRow();
}

void RecordWindow::deleteFailed()
{
    data::ShowError(0);
}

void RecordWindow::cmdDeleteClick()
{
    if (!m_rs || m_mode != Browse || !mayDelete())
        return;
    try {
        // Nothing to ask about a record another seat deleted; nor to delete in its place, as
        // its row may hold another record by now.
        if (!shownRecordInFile()) {
            tellGone(RecordAlreadyDeletedText);
            return;
        }
        {
            AskingGuard asking(this);
            if (ui::MsgBox(deleteQuestion(), ui::YesNo | ui::Exclamation | ui::DefaultButton2, QString(), this)
                != ui::Answer::Yes)
                return;
        }
        if (!shownRecordInFile()) { // deleted while the question was up
            tellGone(RecordAlreadyDeletedText);
            return;
        }
        deleteRecord(*m_rs);
    } catch (...) {
        bool gone = false;
        try {
            gone = !shownRecordInFile();
        } catch (...) {
            gone = false; // the file cannot say: the window's own words for the failure
        }
        if (gone)
            tellGone(RecordAlreadyDeletedText);
        else
            deleteFailed();
        return;
    }
    try {
        m_rs->moveNext();
        if (m_rs->eof() && m_rs->recordCount() > 0)
            m_rs->moveFirst();
        SetEditMode(Browse);
        Dta->notifyMoved();
        rowDeleted();
    } catch (...) {
        data::ShowError(0);
    }
}

void RecordWindow::cmdFindClick()
{
    if (!RecordHooks().filter)
        return;
    RecordWindowHooks::FilterResult result;
    {
        AskingGuard asking(this);
        result = RecordHooks().filter(m_table);
    }
    if (result.strSql.isEmpty())
        return;
    bool rows = false;
    try {
        rows = result.rLocal && !(result.rLocal->bof() && result.rLocal->eof());
    } catch (...) {
        rows = false; // a result that cannot be read finds nothing
    }
    filterRan(result.statement, rows);
    if (!rows) {
        alerts::DisplayAlert(this, QStringLiteral("没有找到记录!"), 3000, alerts::AlertSoundWarning);
        return;
    }
    try {
        setRecordset(std::move(result.rLocal), false);
        CaptionPrefix = QStringLiteral("查询结果:");
        SetEditMode(Browse);
        Dta->notifyMoved();
    } catch (...) {
        data::ShowError(0);
    }
}

bool RecordWindow::locateRow(dao::Recordset& rs, const QString& sFind)
{
    if (data::FindTyped(rs, QStringLiteral("编号"), sFind))
        return true;
    return rs.findFirst({{QStringLiteral("名称"), dao::CompareOp::Contains, sFind}});
}

std::optional<BoundQuery> RecordWindow::widerRows() const
{
    if (CaptionPrefix.isEmpty())
        return std::nullopt;
    return BoundQuery{m_table, {}};
}

void RecordWindow::rowsWidened(const BoundQuery& rows)
{
    (void)rows;
    CaptionPrefix.clear();
}

bool RecordWindow::locateInFile(const QString& sFind)
{
    // Another seat may have added the record since the rows were read: the file is asked by the
    // statement that read them (a selection stays one), then by the rows the window shows
    // without its selection, which is then said to be gone. The engine's refusals go to the
    // caller: a question the file would not answer has found nothing.
    if (!m_rowsSource.sql.isEmpty() && mayHold(m_rowsSource, sFind)) {
        auto again = data::SharedDatabase().openRecordset(m_rowsSource.sql, dao::RecordsetType::Dynaset,
                                                          m_rowsSource.values);
        if (locateRow(*again, sFind)) {
            takeRows(std::move(again));
            return true;
        }
    }
    const std::optional<BoundQuery> wider = widerRows();
    if (!wider || !mayHold(*wider, sFind))
        return false;
    auto all = data::SharedDatabase().openRecordset(wider->sql, dao::RecordsetType::Dynaset, wider->values);
    if (!locateRow(*all, sFind))
        return false;
    rowsWidened(*wider);
    takeRows(std::move(all));
    alerts::DisplayAlert(this, WidenedToAllRowsText(sFind), 3000, alerts::AlertSoundNotice);
    return true;
}

void RecordWindow::takeRows(std::unique_ptr<dao::Recordset> rs)
{
    const dao::Bookmark at = rs->bookmark();
    Dta->setRecordset(nullptr);
    m_rs = std::move(rs);
    noteRowsSource();
    m_rs->moveLast(); // makes the count exact
    rowsReadAgain();
    m_rs->setBookmark(at);
    SetEditMode(Browse);
    Dta->setRecordset(m_rs.get());
}

bool RecordWindow::FindBanHao(QString sFind)
{
    // Every route that locates a row arrives here (定位, the list viewer, the data tree view):
    // moving now would show another row over what is being typed and drop the edit.
    if (m_mode != Browse) {
        alerts::DisplayAlert(this, m_texts.leaveText, 3000, alerts::AlertSoundWarning);
        return true;
    }
    if (sFind.isEmpty()) {
        AskingGuard asking(this);
        sFind = ui::InputBox(m_texts.findPrompt, QString(), QString(), this);
    }
    if (sFind.isEmpty() || !m_rs)
        return false;
    dao::Bookmark here;
    try {
        here = m_rs->bookmark();
    } catch (...) {
        here = {}; // no current row to come back to
    }
    bool found = false;
    try {
        found = locateRow(*m_rs, sFind);
        if (!found && locateInFile(sFind))
            return true;
    } catch (...) {
        // A search the engine refused is said as such, never taken for a record that is not
        // there; the row shown stays.
        found = false;
        data::ShowError(0);
    }
    if (!found && here.isValid()) {
        try {
            m_rs->setBookmark(here);
        } catch (...) {
            // The row left meanwhile: the window shows wherever the recordset stands.
        }
    }
    Dta->notifyMoved();
    return found;
}

void RecordWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && bEdit && m_asking == 0)
        QTimer::singleShot(0, this, &RecordWindow::deactivated);
}

void RecordWindow::deactivated()
{
    if (!bEdit || m_asking > 0 || isActiveWindow())
        return;
    // A box or dialog of this window's own (or the toast) is not another window.
    if (QWidget* active = QApplication::activeWindow()) {
        for (QWidget* w = active; w; w = w->parentWidget())
            if (w == this)
                return;
    }
    if (QApplication::activeModalWidget())
        return;
    bEdit = false;
    AskingGuard asking(this);
    if (ui::MsgBox(m_texts.leaveText, ui::YesNo | ui::Exclamation, QString(), this) == ui::Answer::Yes) {
        raise();
        activateWindow();
    }
}

void RecordWindow::keyPressEvent(QKeyEvent* event)
{
    // Esc is 取消 where 取消 is the way back from a refused edit, whether or not the window's
    // 取消 answers Esc otherwise.
    if (event->key() == Qt::Key_Escape && (m_refusedByAnotherSeat || m_refusedByFile) && cmdCancel->isEnabled()) {
        cmdCancel->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void RecordWindow::closeEvent(QCloseEvent* event)
{
    // A row the data file refused cannot be stored while it refuses: it is dropped as by 取消, in
    // words, and the window goes, so that neither it nor the program holds the clerk there.
    if (m_mode != Browse && m_refusedByFile)
        DoCancelUpdate();
    // Refused while a row is open, whatever a deactivation did to bEdit: closing would drop it.
    if (m_mode != Browse) {
        try {
            if (rowsPresent() && m_rs && m_rs->editMode() == dao::EditMode::None && m_mode == Editing)
                editShownRow();
        } catch (...) {
            // The row cannot be opened again; the window stays in its mode all the same.
        }
        bEdit = true;
        alerts::DisplayAlert(this, m_texts.leaveText, 3000, alerts::AlertSoundWarning);
        event->ignore();
        return;
    }
    closing();
    event->accept();
}

} // namespace qz::lists
