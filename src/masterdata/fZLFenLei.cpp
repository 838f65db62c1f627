/*
 * Browses and edits the rows of one category level at a time, and can run as a modal picker that
 * returns a drug code. A tab change goes through ShowLevel to LoadLevel, which opens the level's
 * query, enters Browse and refills the list. SetDtaCaption then marks the current row and, on the
 * upper two levels, keeps its code as the chosen parent in the Tag of txtDaLei or txtZhongLei.
 * Level queries, new rows, the filter and the picker all read these Tags. RunPicker waits in a
 * local event loop until hideEvent emits hidden().
 */
#include "masterdata/fZLFenLei.h"

#include "alerts/cMsg.h"
#include "data/errorreport.h"
#include "data/shareddata.h"
#include "widgets/gridhelpers.h"
#include "widgets/inputhelpers.h"
#include "widgets/listfill.h"
#include "lists/listrouting.h"
#include "platform/dao/recordset.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/recordbinder.h"
#include "platform/ui/twips.h"

#include <QEvent>
#include <QEventLoop>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qz::masterdata {

namespace {

QLineEdit* lineEdit(const char* name)
{
    auto* e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// A display box for a chosen parent: it takes neither typing nor focus. Its text is the name for
// the reader, while the code that queries use is kept in its Tag.
QLineEdit* parentBox(const char* name)
{
    auto* e = lineEdit(name);
    e->setReadOnly(true);
    e->setFrame(false);
    e->setAlignment(Qt::AlignCenter);
    e->setFocusPolicy(Qt::NoFocus);
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(10.5);
    f.setBold(true);
    e->setFont(f);
    return e;
}

} // namespace

fZLFenLei::fZLFenLei(QWidget* owner)
    : RecordWindow(QStringLiteral("Prod_Dept"), true, owner)
{
    setObjectName(QStringLiteral("fZLFenLei"));
    setWindowTitle(QStringLiteral("药品分类"));
    m_texts.findPrompt = QStringLiteral("输入要查找的分类编号或名称:");
    m_texts.printTitle = QStringLiteral("Prod_Dept");

    SetButtonTips(*this, QStringLiteral("药品分类"), QStringLiteral("按一定的条件在所有药品分类资料中查找合条件的记录"));
    cmdList->setToolTip(QStringLiteral("将当前已加载的记录以列表形式显示"));
    cmdAll->hide(); // one level at a time: the tabs take the place of 全部

    tbsOptions = new QTabBar(this);
    tbsOptions->setObjectName(QStringLiteral("tbsOptions"));
    tbsOptions->addTab(QStringLiteral("大类"));
    tbsOptions->addTab(QStringLiteral("中类"));
    tbsOptions->addTab(QStringLiteral("小类"));
    tbsOptions->setExpanding(false);

    txtDaLei = parentBox("txtDaLei");
    txtZhongLei = parentBox("txtZhongLei");
    auto* parents = new QHBoxLayout;
    parents->addWidget(txtDaLei, 1);
    parents->addWidget(txtZhongLei, 1);

    lvw = new QTreeWidget(this);
    lvw->setObjectName(QStringLiteral("lvw"));
    lvw->setRootIsDecorated(false);
    lvw->setUniformRowHeights(true);
    lvw->setAllColumnsShowFocus(true);
    lvw->setSelectionMode(QAbstractItemView::SingleSelection);
    lvw->setMinimumHeight(140);

    cmdGetBanHao = new QPushButton(QStringLiteral("获得编码"), this);
    cmdGetBanHao->setObjectName(QStringLiteral("cmdGetBanHao"));
    cmdGetBanHao->setToolTip(QStringLiteral("通过选择大类、中类、及小类获得药品自动编码"));
    cmdGetBanHao->setAutoDefault(false);
    cmdGetBanHao->setEnabled(false); // only the picker's caller enables it
    auto* pick = new QHBoxLayout;
    pick->addStretch(1);
    pick->addWidget(cmdGetBanHao);

    topArea()->addWidget(tbsOptions);
    topArea()->addLayout(parents);
    topArea()->addWidget(lvw, 1);
    topArea()->addLayout(pick);

    txtBanHao = lineEdit("txtBanHao");
    txtMingCheng = lineEdit("txtMingCheng");
    txtBeiZhu = lineEdit("txtBeiZhu");
    auto* codeBox = new QWidget;
    auto* codeRow = new QHBoxLayout(codeBox);
    codeRow->setContentsMargins(0, 0, 0, 0);
    codeRow->addWidget(txtBanHao);
    auto* hint = new QLabel(QStringLiteral("(大类及中类由0-9共1位数字组成,小类由01-99共2位数字组成)"));
    hint->setWordWrap(true);
    codeRow->addWidget(hint, 1);
    addField(QStringLiteral("编 号:"), codeBox, QString());
    // Bound by hand because the field added above is codeBox, the holder of the box and its hint,
    // and not the box itself.
    binder->bind(txtBanHao, QStringLiteral("编号"));
    addField(QStringLiteral("名 称:"), txtMingCheng, QStringLiteral("名称"));
    addField(QStringLiteral("备 注:"), txtBeiZhu, QStringLiteral("备注"));
    for (QLineEdit* e : {txtBanHao, txtMingCheng, txtBeiZhu}) {
        QFont f(QStringLiteral("宋体"));
        f.setPointSizeF(9.75);
        e->setFont(f);
    }
    widgets::NumericKeyFilter::install(txtBanHao);
    txtBanHao->installEventFilter(this);

    // This window's filter differs from the base's: take the button over.
    cmdFind->disconnect(this);
    connect(cmdFind, &QPushButton::clicked, this, &fZLFenLei::cmdFindClick);
    connect(cmdGetBanHao, &QPushButton::clicked, this, &fZLFenLei::cmdGetBanHaoClick);
    connect(tbsOptions, &QTabBar::currentChanged, this, [this](int) { ShowLevel(); });
    // currentChanged stays silent when the shown tab is clicked again, so this second signal
    // covers that case.
    connect(tbsOptions, &QTabBar::tabBarClicked, this, &fZLFenLei::tabClicked);
    connect(lvw, &QTreeWidget::itemClicked, this, &fZLFenLei::listClicked);
    // The arrow keys choose a class as a click does; a refill of the list is no choice.
    connect(lvw, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (lvw->hasFocus())
            listClicked(item);
    });

    // At 15 twips per pixel this is 657 by 421 pixels; minimumSizeHint() can only enlarge it.
    resize(ui::TwipsSize(9855, 6315, ui::TwipsPerPixel(this)).expandedTo(minimumSizeHint()));

    // Not fitted by SetupDataForm: the window keeps its own size and place.
    ++data::session().OpenWindowCount;
    m_counted = true;
    bAsGetNum = false;
    try {
        // The tabs were added before currentChanged was connected, so the first level has to be
        // shown by a direct call.
        ShowLevel();
    } catch (...) {
        // A level that cannot be shown leaves the window empty; a tab click tries again.
        SetEditMode(Browse);
    }
}

// Takes back the count made at the end of the constructor; m_counted keeps the two in step.
fZLFenLei::~fZLFenLei()
{
    if (m_counted)
        --data::session().OpenWindowCount;
}

// Takes over the single window, shows it modally and blocks in a local event loop until it is
// hidden or destroyed. The result is empty when the window could not be had, was destroyed, or was
// hidden without a code in sReturn. The QPointer is tested again after the loop because the window
// may be gone by then.
std::optional<QString> fZLFenLei::RunPicker()
{
    QPointer<fZLFenLei> w;
    try {
        w = instance();
        // Qt applies a changed window modality only at the next show, so a window that is already
        // open must be hidden first. This happens before hidden() is connected to the loop and
        // therefore cannot end it.
        w->hide();
    } catch (...) {
        data::ShowError(0);
    }
    if (!w)
        return std::nullopt;
    w->cmdGetBanHao->setEnabled(true);
    w->bAsGetNum = true;
    w->sReturn.clear(); // a code of an earlier show is no code of this one
    {
        QEventLoop loop;
        connect(w, &fZLFenLei::hidden, &loop, &QEventLoop::quit);
        connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
        w->setWindowModality(Qt::ApplicationModal);
        w->show();
        w->raise();
        w->activateWindow();
        w->cmdGetBanHao->setFocus();
        // If the window was already hidden again while being shown, its hidden() signal has
        // passed, and entering the loop now would wait for a signal that may not come.
        if (w->isVisible())
            loop.exec();
    }
    std::optional<QString> code;
    if (w) {
        if (!w->sReturn.isEmpty())
            code = w->sReturn;
        if (w->mode() != Browse)
            w->DoCancelUpdate(); // pressed while adding: the picked code is all the caller wants
        w->setWindowModality(Qt::NonModal);
        w->close();
    }
    return code;
}

QString fZLFenLei::chosenDaLei() const
{
    return widgets::ControlTag(txtDaLei);
}

QString fZLFenLei::chosenZhongLei() const
{
    return widgets::ControlTag(txtZhongLei);
}

// setCurrentIndex() emits currentChanged only when the index really changes. For the tab already
// shown nothing would be reloaded, hence the direct call. The cast relies on CategoryLevel having
// the same order as the tabs.
void fZLFenLei::selectTab(CategoryLevel level)
{
    if (tbsOptions->currentIndex() == int(level))
        ShowLevel();
    else
        tbsOptions->setCurrentIndex(int(level)); // shows it
}

void fZLFenLei::tabClicked(int index)
{
    // A click on the shown tab shows its whole level again (a filter result ends).
    if (index == tbsOptions->currentIndex() && mode() == Browse)
        ShowLevel();
}

void fZLFenLei::ShowLevel()
{
    // currentIndex() is -1 when no tab is current; the lower bound turns that into 0, the first
    // tab.
    m_level = CategoryLevel(std::max(0, tbsOptions->currentIndex()));
    if (m_level == CategoryLevel::XiaoLei && chosenZhongLei().isEmpty() && chosenDaLei().isEmpty()) {
        // Changing the tab runs ShowLevel again through currentChanged, and that inner call loads
        // the level. Without the return the outer call would load a second time.
        selectTab(CategoryLevel::ZhongLei);
        return;
    }
    LoadLevel();
}

// Each step has its own try block, so that a failure in one does not keep the later ones from
// bringing list and form into line. The order matters: the list is filled from the new recordset,
// and only then is the first row made current and announced.
void fZLFenLei::LoadLevel()
{
    CaptionPrefix.clear();
    m_highlighted = nullptr;
    try {
        const lists::BoundQuery q = CategoryLevelQuery(m_level, chosenDaLei(), chosenZhongLei());
        setRecordset(data::SharedDatabase().openRecordset(q.sql, dao::RecordsetType::Dynaset, q.values), false);
    } catch (...) {
        // The level stays empty; the steps below show it so.
    }
    try {
        SetEditMode(Browse);
    } catch (...) {
        // The buttons keep their state; the list below is filled all the same.
    }
    fillList();
    dao::Recordset* rs = recordset();
    try {
        if (rs && rowsPresent())
            rs->moveFirst();
    } catch (...) {
        // Stays where the fill left it.
    }
    Dta->notifyMoved();
}

void fZLFenLei::fillList()
{
    lvw->clear();
    // SetEditMode(Browse) in LoadLevel runs SetDtaCaption while the old list still stands and may
    // highlight one of its items. clear() has destroyed that item, so the pointer must not outlive
    // it.
    m_highlighted = nullptr;
    dao::Recordset* rs = recordset();
    try {
        if (rs) {
            widgets::HiddenColumns() = QList<bool>(rs->fieldCount() + 1, false);
            widgets::FillListView(*rs, lvw);
        }
    } catch (...) {
        // A list that cannot be filled stays empty; the form still browses the rows.
    }
    // A lone column keeps its width; with two or more, the code column gets 800 twips, about 53
    // pixels at 15 twips per pixel.
    if (lvw->columnCount() >= 2)
        lvw->setColumnWidth(0, ui::TwipsToPixels(this, 800));
}

void fZLFenLei::loadRows()
{
    LoadLevel();
}

void fZLFenLei::allRows()
{
    LoadLevel();
}

void fZLFenLei::setHighlight(QTreeWidgetItem* item, bool on)
{
    if (!item)
        return;
    // At most the first two columns are marked, and fewer when the item has fewer. Switching off
    // restores the palette's text colour.
    for (int c = 0; c < std::min(2, item->columnCount()); ++c) {
        QFont f = item->font(c);
        f.setBold(on);
        item->setFont(c, f);
        item->setForeground(c, on ? QBrush(Qt::blue) : palette().brush(QPalette::Text));
    }
}

// Runs in Browse only, so a code or name being typed for a new row cannot become the chosen
// parent. Besides the caption it moves the highlight and updates the parent box of the shown
// level; on 小类 both parents stay as chosen.
void fZLFenLei::SetDtaCaption()
{
    if (mode() != Browse)
        return;
    dao::Recordset* rs = recordset();
    const bool rows = rowsPresent();
    try {
        if (!rows) {
            Dta->setCaption(CaptionPrefix + QStringLiteral("无记录"));
            // An empty level has no row to choose, so its parent is cleared. With no 中类 rows, for
            // example, chosenZhongLei() turns empty and beginAdd refuses a new 小类.
            if (m_level == CategoryLevel::DaLei) {
                txtDaLei->clear();
                widgets::SetControlTag(txtDaLei, QString());
            } else if (m_level == CategoryLevel::ZhongLei) {
                txtZhongLei->clear();
                widgets::SetControlTag(txtZhongLei, QString());
            }
            return;
        }
        // absolutePosition() counts from 0, so 1 is added: position 0 of 12 rows reads 共:12 条; 第 1
        // 条.
        Dta->setCaption(CaptionPrefix + QStringLiteral("共:") + QString::number(rs->recordCount()) + QStringLiteral(" 条; 第 ")
                        + QString::number(rs->absolutePosition() + 1) + QStringLiteral(" 条"));
    } catch (...) {
        // The caption stays as it was; the highlight and the parents follow all the same.
    }
    // The old mark goes first, which leaves no more than one item highlighted even when the new
    // code is not found in the list.
    setHighlight(m_highlighted, false);
    m_highlighted = nullptr;
    const QList<QTreeWidgetItem*> found = lvw->findItems(txtBanHao->text(), Qt::MatchExactly, 0);
    if (!found.isEmpty() && !txtBanHao->text().isEmpty()) {
        m_highlighted = found.first();
        lvw->scrollToItem(m_highlighted);
        setHighlight(m_highlighted, true);
        lvw->viewport()->update();
    }
    if (m_level == CategoryLevel::DaLei) {
        txtDaLei->setText(txtMingCheng->text());
        widgets::SetControlTag(txtDaLei, txtBanHao->text());
    } else if (m_level == CategoryLevel::ZhongLei) {
        // The arrow is part of the text only; the Tag below takes the bare code, which is what
        // queries need.
        txtZhongLei->setText(QStringLiteral("→   ") + txtMingCheng->text());
        widgets::SetControlTag(txtZhongLei, txtBanHao->text());
    }
}

void fZLFenLei::rowShown()
{
    SetDtaCaption();
}

// The base sets its own controls first and this window then corrects them. Tabs and list are
// locked outside Browse, because changing level or row there would change the recordset or the
// parents under an unfinished edit.
void fZLFenLei::SetEditMode(Mode mode)
{
    RecordWindow::SetEditMode(mode);
    cmdAll->setEnabled(false);
    tbsOptions->setEnabled(mode == Browse);
    lvw->setEnabled(mode == Browse);
    if (mode == Browse) {
        SetDtaCaption();
        (bAsGetNum ? cmdGetBanHao : cmdNew)->setFocus();
    }
}

void fZLFenLei::listClicked(QTreeWidgetItem* item)
{
    if (!item || mode() != Browse || item->text(0).isEmpty())
        return;
    try {
        FindBanHao(item->text(0));
    } catch (...) {
        // A click that finds nothing leaves the row where it was.
    }
}

// Stops at the first box that fails and leaves the focus there, in the order code, code length,
// name. saveRecord calls it for new rows only, since an edit cannot change the code.
bool fZLFenLei::CheckEnabled()
{
    if (widgets::FocusIfEmpty(txtBanHao, QString()))
        return false;
    if (CategoryCodeTooLong(m_level, txtBanHao->text())) {
        // Enter saves without leaving the box: the length is checked here too.
        alerts::DisplayAlert(this, CategoryCodeLengthText, 3000, alerts::AlertSoundWarning);
        txtBanHao->setFocus();
        txtBanHao->selectAll();
        return false;
    }
    if (widgets::FocusIfEmpty(txtMingCheng, QString()))
        return false;
    return true;
}

// The parent checks come before addNew(), so a refused start leaves no new row open. The user is
// taken to the tab where the missing parent can be chosen.
void fZLFenLei::beginAdd()
{
    if (m_level == CategoryLevel::ZhongLei && chosenDaLei().isEmpty()) {
        alerts::DisplayAlert(this, NeedDaLeiText, 3000, alerts::AlertSoundWarning);
        selectTab(CategoryLevel::DaLei);
        return;
    }
    if (m_level == CategoryLevel::XiaoLei && chosenZhongLei().isEmpty()) {
        alerts::DisplayAlert(this, NeedZhongLeiText, 3000, alerts::AlertSoundWarning);
        selectTab(CategoryLevel::ZhongLei);
        return;
    }
    recordset()->addNew();
    binder->clear();
    SetEditMode(Adding);
    txtBanHao->setFocus();
}

void fZLFenLei::beginEdit()
{
    SetEditMode(Editing);
    txtBanHao->setEnabled(false); // a category keeps its code
    editShownRow();
}

// Returns false when a check refuses the texts, before anything is written to the row. After the
// update the level is read again and the saved row is located by its code.
bool fZLFenLei::saveRecord(Mode mode)
{
    dao::Recordset& rs = *recordset();
    if (mode == Adding && !CheckEnabled())
        return false;
    QHash<QString, QVariant> values = mode == Adding ? binder->values() : binder->changedValues();
    if (refuseTexts(values))
        return false;
    binder->write(rs);
    if (mode == Adding && m_level != CategoryLevel::DaLei) {
        // The form has no boxes for the parents, so they come from the Tags. A 小类 added under 大类 1
        // and 中类 2 gets Dept_No 1 and Prod_Type 2; a 中类 gets Dept_No only.
        rs.field(QStringLiteral("Dept_No")).setValue(chosenDaLei());
        if (m_level == CategoryLevel::XiaoLei)
            rs.field(QStringLiteral("Prod_Type")).setValue(chosenZhongLei());
    }
    storeWaiting([&rs] { rs.update(); });
    // Copied before LoadLevel, which replaces the recordset and shows the first row, overwriting
    // the box. For the same reason rs must not be used after that call.
    const QString code = txtBanHao->text();
    LoadLevel();
    FindBanHao(code);
    return true;
}

QString fZLFenLei::deleteQuestion() const
{
    return QStringLiteral("是否真的删除 '") + txtBanHao->text() + QLatin1Char('\'');
}

void fZLFenLei::deleteRecord(dao::Recordset& rs)
{
    rs.deleteRow();
    // Deleting a QTreeWidgetItem also takes it out of its tree, and deleting null does nothing.
    // The pointer is reset because the next SetDtaCaption would otherwise touch the destroyed
    // item.
    delete m_highlighted;
    m_highlighted = nullptr;
}

void fZLFenLei::rowDeleted()
{
    // The box names the next 中类 without its arrow until the row moves again.
    if (m_level == CategoryLevel::ZhongLei) {
        txtZhongLei->setText(txtMingCheng->text());
        widgets::SetControlTag(txtZhongLei, txtBanHao->text());
    }
}

void fZLFenLei::rowsReadAgain()
{
    fillList();
}

std::optional<lists::BoundQuery> fZLFenLei::widerRows() const
{
    const lists::BoundQuery level = CategoryLevelQuery(m_level, chosenDaLei(), chosenZhongLei());
    // Both parts are compared, since two queries can share their text and differ only in the bound
    // values. When they match, the whole level is already shown and there is nothing wider.
    if (rowsSource().sql == level.sql && rowsSource().values == level.values)
        return std::nullopt;
    return level;
}

void fZLFenLei::cmdFindClick()
{
    if (!lists::RecordHooks().filter)
        return;
    lists::RecordWindowHooks::FilterResult result;
    {
        lists::AskingGuard asking(this);
        result = lists::RecordHooks().filter(CategoryTable(m_level));
    }
    if (result.strSql.isEmpty())
        return;
    try {
        // Within the chosen parents only: the designer knows the table, not the level.
        const lists::BoundQuery q = CategoryFilterQuery(m_level, chosenDaLei(), chosenZhongLei(), result.statement);
        auto rs = data::SharedDatabase().openRecordset(q.sql, dao::RecordsetType::Dynaset, q.values);
        // Tested before setRecordset(), so a filter without hits leaves the present rows and
        // caption in place.
        if (rs->bof() && rs->eof()) {
            alerts::DisplayAlert(this, QStringLiteral("没有找到记录!"), 3000, alerts::AlertSoundWarning);
            return;
        }
        setRecordset(std::move(rs), false);
        // Set before SetEditMode(Browse), which redraws the caption with this prefix; LoadLevel
        // clears it again.
        CaptionPrefix = QStringLiteral("查询结果:");
        SetEditMode(Browse);
        Dta->notifyMoved();
    } catch (...) {
        data::ShowError(0);
    }
}

void fZLFenLei::listRows()
{
    if (recordset() && lists::RecordHooks().listRecordset)
        lists::RecordHooks().listRecordset(txtDaLei->text() + txtZhongLei->text(), QStringLiteral("Prod_Dept"), *recordset(),
                                           lists::MasterListTip);
}

// PickDrugCode decides on the next step from the parents, the level and the current code. Until a
// code comes back, the button leads the user to the tab where a choice is still needed and the
// picker stays open.
void fZLFenLei::cmdGetBanHaoClick()
{
    try {
        const PickerOutcome o = PickDrugCode(data::SharedDatabase(), chosenDaLei(), chosenZhongLei(),
                                             m_level == CategoryLevel::XiaoLei, txtBanHao->text());
        switch (o.step) {
        case PickerOutcome::NeedDaLei:
            alerts::DisplayAlert(this, NeedDaLeiText, 3000, alerts::AlertSoundWarning);
            selectTab(CategoryLevel::DaLei);
            break;
        case PickerOutcome::NeedZhongLei:
            alerts::DisplayAlert(this, NeedZhongLeiText, 3000, alerts::AlertSoundWarning);
            selectTab(CategoryLevel::ZhongLei);
            break;
        case PickerOutcome::ShowXiaoLei:
            selectTab(CategoryLevel::XiaoLei);
            break;
        case PickerOutcome::Code:
            // Stored before hide(), whose hidden() signal ends the loop in RunPicker; that
            // function then reads sReturn.
            sReturn = o.code;
            hide(); // ends the caller's modal show
            break;
        }
    } catch (...) {
        data::ShowError(0);
    }
}

bool fZLFenLei::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtBanHao && event->type() == QEvent::FocusOut && txtBanHao->isEnabled()) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Switching to another window or opening a popup is not leaving the box, so neither raises
        // the alert.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason
            && CategoryCodeTooLong(m_level, txtBanHao->text())) {
            alerts::DisplayAlert(this, CategoryCodeLengthText, 3000, alerts::AlertSoundWarning);
            // The focus change is still under way here, so the return to the box waits for the
            // event loop. With the box as context object, the call is dropped if the box is
            // destroyed first.
            QTimer::singleShot(0, txtBanHao, [box = txtBanHao] { box->setFocus(); });
        }
    }
    return RecordWindow::eventFilter(watched, event);
}

void fZLFenLei::keyPressEvent(QKeyEvent* event)
{
    // 新增 is the default button and 取消 the cancel button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && cmdNew->isEnabled()) {
        cmdNew->click();
        return;
    }
    if (event->key() == Qt::Key_Escape && cmdCancel->isEnabled()) {
        cmdCancel->click();
        return;
    }
    RecordWindow::keyPressEvent(event);
}

void fZLFenLei::hideEvent(QHideEvent* event)
{
    RecordWindow::hideEvent(event);
    // Emitted on hiding by any route, whether a code was picked or the window was closed, so
    // RunPicker's wait ends in both cases.
    emit hidden();
}

void fZLFenLei::changeEvent(QEvent* event)
{
    RecordWindow::changeEvent(event);
    // While picking, coming back to the window puts the focus on the code button again, but not
    // during an add or edit, where it would pull the user out of a box.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && bAsGetNum && mode() == Browse)
        cmdGetBanHao->setFocus();
}

} // namespace qz::masterdata
