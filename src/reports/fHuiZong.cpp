/*
 * Builds a SELECT with bound values over the header table of one document kind, then either lists
 * the headers or passes the statement on to be summed by drug class. The table behind
 * SummaryKindOf supplies table names, room column and titles, while the kind number decides which
 * partner condition applies. Both commands first reduce the combo texts to the stored code or name
 * and then go through BuildSummarySql, whose empty statement tells them to stop. While it exists,
 * the dialog is registered in CurrentSummaryDialog(), so that PrintCategorySummary can read the
 * partner and close it.
 */
#include "reports/fHuiZong.h"

#include "widgets/codenamecombo.h"
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "widgets/inputhelpers.h"
#include "widgets/listfill.h"
#include "lists/queryview.h"
#include "platform/dao/sqltext.h"
#include "platform/runtime/dates.h"
#include "platform/ui/twips.h"
#include "reports/categorysummary.h"
#include "shell/core/optionglobals.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qz::reports {

namespace {

// These texts are both the list entries and the values BuildSummaryStatement compares with, so a
// box showing one of them adds no condition.
const QString AllRooms = QStringLiteral("所有库房");
const QString AllSuppliers = QStringLiteral("所有供应商");

// Table and column names cannot be bound as values, so they are quoted into the statement.
// fromUtf8 is needed because the kind table holds Chinese names as plain char literals.
QString q(const char* name)
{
    return dao::quoteIdentifier(QString::fromUtf8(name));
}

QFont SongTi(double points)
{
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(points);
    return f;
}

} // namespace

// The pointer leads into a static table, so it stays valid for the whole run and is never freed.
// Fields that do not apply are empty strings and not null, which lets callers test just the first
// character, as in *kind->roomColumn.
const SummaryKindInfo* SummaryKindOf(int iTag)
{
    static const SummaryKindInfo kinds[] = {
        {1, "采购计划", "采购药品", "采购计划汇总", "采购计划汇总表", ""},
        {2, "入库资料", "入库药品", "入库资料汇总", "入库资料汇总表", "库房"},
        {3, "药品请领", "请领药品", "请领资料汇总", "请领资料汇总表", "库房"},
        {4, "库存损耗", "损耗药品", "库存损耗汇总", "库存损耗汇总表", "库房"},
        {5, "库存调拨", "调拨药品", "库存调拨汇总", "库存调拨汇总表", "源库房"},
        {6, "库存盘点", "", "库存盘点汇总", "库存盘点汇总表", "盘点库房"},
        {7, "药品销售", "销售药品", "销售汇总", "库存销售汇总表", "库房"},
    };
    for (const SummaryKindInfo& k : kinds)
        if (k.iTag == iTag)
            return &k;
    return nullptr;
}

// Seconds are written as 00 whatever the picker holds: 10:30:45 becomes 10:30:00. Every part is
// zero-padded with the largest unit first, so these texts sort in time order.
QString MinuteText(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:00"));
}

// An unknown iTag gives an empty statement and title. The room must not be empty for kinds with a
// room column, since it would then be compared as an empty code; BuildSummarySql stops that case
// beforehand.
SummaryStatement BuildSummaryStatement(int iTag, const QString& room, const QString& partner,
                                       const QDateTime& start, const QDateTime& end)
{
    SummaryStatement out;
    const SummaryKindInfo* kind = SummaryKindOf(iTag);
    if (!kind)
        return out;
    QString head;
    // Kind 2 names its columns one by one so that 采购员 can appear under the heading 验收员; the other
    // kinds take every column as stored.
    if (iTag == 2)
        head = QStringLiteral("SELECT \"单号\",\"日期\",\"发票号\",\"供货商\",\"库房\",\"进价合计\",\"差价合计\","
                              "\"药品会计\",\"仓管员\",\"采购员\" AS \"验收员\",\"备注\" FROM ")
            + q(kind->headerTable);
    else
        head = QStringLiteral("SELECT * FROM ") + q(kind->headerTable);

    // Conditions and values grow together because the markers are positional. For kind 5 with room
    // "01" and target "02" the values are start, end, "01", "02", in the order of the four
    // markers.
    QString sql = head + QStringLiteral(" WHERE (\"日期\" BETWEEN ? AND ?)");
    QVariantList values{MinuteText(start), MinuteText(end)};
    // Kind 1 has no room column, so a room chosen for purchase plans does not narrow the list.
    if (room != AllRooms && *kind->roomColumn) {
        sql += QStringLiteral(" AND (") + q(kind->roomColumn) + QStringLiteral(" = ?)");
        values << room;
    }
    // The target room counts whenever one is chosen, with or without a source room.
    if (iTag == 5 && !partner.isEmpty() && partner != AllRooms) {
        sql += QStringLiteral(" AND (\"目标库房\" = ?)");
        values << partner;
    }
    if (iTag == 2 && !partner.isEmpty() && partner != AllSuppliers) {
        sql += QStringLiteral(" AND (\"供货商\" = ?)");
        values << partner;
    }
    // The customer list has no entry for all customers; an empty box has that meaning.
    if (iTag == 7 && !partner.isEmpty()) {
        sql += QStringLiteral(" AND (\"客户\" = ?)");
        values << partner;
    }
    out.query = {sql, values};
    out.title = QString::fromUtf8(kind->title);
    return out;
}

QPointer<fHuiZong> fHuiZong::s_current;

// Creates the controls, fills the lists and registers the dialog last, when the boxes its
// callbacks read already exist.
fHuiZong::fHuiZong(int iTag, const QString& frameCaption, QWidget* owner)
    : QDialog(owner), m_iTag(iTag)
{
    setObjectName(QStringLiteral("fHuiZong"));
    setWindowTitle(QStringLiteral("统计汇总"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);

    Frame1 = new QGroupBox(QStringLiteral("选项"), this);
    Frame1->setGeometry(ui::TwipsRect(this, 180, 120, 3228, 2010));
    Label1 = new QLabel(QStringLiteral("库房:"), Frame1);
    Label1->setGeometry(ui::TwipsRect(this, 120, 345, 765, 345));
    cbo = new QComboBox(Frame1);
    cbo->setObjectName(QStringLiteral("cbo"));
    cbo->setEditable(true);
    cbo->setInsertPolicy(QComboBox::NoInsert);
    cbo->setGeometry(ui::TwipsRect(this, 930, 315, 2055, 315));
    Label3 = new QLabel(QStringLiteral("时间起:"), Frame1);
    // The captions end where their date boxes begin (designed 1395 and 945 wide, under them).
    Label3->setGeometry(ui::TwipsRect(this, 120, 900, 930 - 120, 360));
    dtpTimeStart = new QDateTimeEdit(Frame1);
    dtpTimeStart->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    dtpTimeStart->setGeometry(ui::TwipsRect(this, 930, 855, 2055, 270));
    Label4 = new QLabel(QStringLiteral("至:"), Frame1);
    Label4->setGeometry(ui::TwipsRect(this, 135, 1455, 900 - 135, 390));
    dtpEnd = new QDateTimeEdit(Frame1);
    dtpEnd->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    dtpEnd->setGeometry(ui::TwipsRect(this, 900, 1410, 2100, 270));
    // A braced list in a range-for needs one element type, hence the casts from QLabel* and
    // QComboBox* to QWidget*.
    for (QWidget* w : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label3), static_cast<QWidget*>(Label4),
                       static_cast<QWidget*>(cbo)})
        w->setFont(SongTi(9.75));

    cmdTongJi = new QPushButton(QStringLiteral("分类统计 &T"), this);
    cmdTongJi->setGeometry(ui::TwipsRect(this, 3900, 240, 1455, 435));
    cmdOk = new QPushButton(QStringLiteral("单据列表 &O"), this);
    cmdOk->setGeometry(ui::TwipsRect(this, 3900, 930, 1455, 435));
    cmdOk->setDefault(true);
    cmdCanCel = new QPushButton(QStringLiteral("取消操作 &C"), this);
    cmdCanCel->setGeometry(ui::TwipsRect(this, 3900, 1620, 1455, 435));

    FraOptions = new QGroupBox(frameCaption.isEmpty() ? QStringLiteral("供应商") : frameCaption, this);
    FraOptions->setGeometry(ui::TwipsRect(this, 180, 2400, 4905, 915));
    cboOptions = new QComboBox(FraOptions);
    cboOptions->setObjectName(QStringLiteral("cboOptions"));
    cboOptions->setEditable(true);
    cboOptions->setInsertPolicy(QComboBox::NoInsert);
    cboOptions->setFont(SongTi(10.5));
    cboOptions->setGeometry(ui::TwipsRect(this, 195, 360, 4425, 330));

    for (QComboBox* c : {cbo, cboOptions}) {
        c->installEventFilter(this);
        if (c->lineEdit())
            c->lineEdit()->installEventFilter(this);
    }
    // Transfer headers hold the target room's code; suppliers and customers are stored by name.
    widgets::WatchCodeNameCombo(cbo, 0, widgets::CodeNameTyping::Own);
    widgets::WatchCodeNameCombo(cboOptions, m_iTag == 5 ? 0 : 1, widgets::CodeNameTyping::Own);
    connect(cmdOk, &QPushButton::clicked, this, &fHuiZong::cmdOkClick);
    connect(cmdTongJi, &QPushButton::clicked, this, &fHuiZong::cmdTongJiClick);
    connect(cmdCanCel, &QPushButton::clicked, this, &QDialog::reject);

    Form_Load();

    // The class summary reads the partner and closes this dialog while it is open.
    CurrentSummaryDialog().owner = this;
    // The text is read when the function is called, not now, so the summary sees the box after
    // splitPartner has reduced it. The lambda holds this, so the link must not outlive the dialog;
    // the destructor takes care of that.
    CurrentSummaryDialog().partner = [this] {
        DialogPartner p;
        if (m_iTag == 2)
            p.label = QStringLiteral("供应商");
        else if (m_iTag == 5)
            p.label = QStringLiteral("目标库房");
        else if (m_iTag == 7)
            p.label = QStringLiteral("客户");
        p.text = cboOptions->currentText();
        return p;
    };
    CurrentSummaryDialog().close = [this] { close(); };
}

// The owner test keeps a dialog that dies late from clearing the link of a newer one that has
// already registered.
fHuiZong::~fHuiZong()
{
    if (CurrentSummaryDialog().owner == this)
        CurrentSummaryDialog() = SummaryDialogLink();
}

// Deletes the earlier dialog at once instead of closing it, so its destructor has released the
// summary link before the new constructor sets it. Modality is set before show() because Qt does
// not apply a change to a window that is already visible.
fHuiZong* fHuiZong::open(int iTag, const QString& frameCaption, QWidget* owner)
{
    // A dialog left hidden by "单据列表" (or still open) would keep its old kind's lists.
    if (s_current)
        delete s_current.data();
    auto* dialog = new fHuiZong(iTag, frameCaption, owner);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    s_current = dialog;
    dialog->show();
    return dialog;
}

// Also returns a dialog that is only hidden, as after cmdOkClick; nullptr once it has been
// destroyed.
fHuiZong* fHuiZong::loaded()
{
    return s_current.data();
}

// The room list is filled outside the try, so a failure there leaves the constructor, while a
// failure in the partner list is swallowed.
void fHuiZong::Form_Load()
{
    cbo->setEditText(shell::Options().DefaultStoreRoom);
    cbo->addItem(AllRooms);
    widgets::FillStoreRoomCombo(cbo);
    // Adding the first entry to the empty combo selects it and replaces the edit text, so the
    // selection is cleared and the default room written a second time.
    cbo->setCurrentIndex(-1);
    cbo->setEditText(shell::Options().DefaultStoreRoom);

    try {
        if (m_iTag == 2) {
            cboOptions->addItem(AllSuppliers);
            widgets::FillCodeNameCombo(cboOptions, data::SharedRecordset(data::Shared().SupplierRs));
        } else if (m_iTag == 5) {
            cboOptions->addItem(AllRooms);
            widgets::FillStoreRoomCombo(cboOptions);
        } else if (m_iTag == 7) {
            widgets::FillCodeNameCombo(cboOptions, data::SharedRecordset(data::Shared().CustomerRs));
        }
    } catch (...) {
        // Without the shared partner list the box stays empty; a partner can still be typed.
    }
    cboOptions->setCurrentIndex(-1);
    cboOptions->clearEditText();
}

// Runs on every show event, so a dialog that was hidden and is shown again starts over with the
// range from midnight today until now.
void fHuiZong::Form_Activate()
{
    const QDateTime now = rt::Now();
    dtpTimeStart->setDateTime(QDateTime(now.date(), QTime(0, 0)));
    dtpEnd->setDateTime(now);
    const bool partner = m_iTag == 2 || m_iTag == 5 || m_iTag == 7;
    // Sizes are in twips. Frame1 ends at 120 + 2010 = 2130, so 2650 is enough without the partner
    // frame; with it the content reaches down to 2400 + 915 = 3315.
    setFixedSize(ui::TwipsRect(this, 0, 0, 5445, partner ? 3840 : 2650).size());
    FraOptions->setVisible(partner);
    if (const SummaryKindInfo* kind = SummaryKindOf(m_iTag))
        setWindowTitle(QString::fromUtf8(kind->caption));
    // Kind 6 has no line table to add up. cmdTongJiClick checks the same thing through the kind
    // table, so a direct call also does nothing.
    cmdTongJi->setEnabled(m_iTag != 6);
}

void fHuiZong::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Form_Activate();
}

// Completion waits for the key release, when the typed character is already in the box. Backspace
// and keys without text, such as the arrows, are left out, because completing after a deletion
// would put the removed characters back.
bool fHuiZong::eventFilter(QObject* watched, QEvent* event)
{
    QComboBox* box = nullptr;
    if (watched == cbo || watched == cbo->lineEdit())
        box = cbo;
    else if (watched == cboOptions || watched == cboOptions->lineEdit())
        box = cboOptions;
    if (box) {
        if (event->type() == QEvent::KeyRelease) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() != Qt::Key_Backspace && !key->text().isEmpty())
                widgets::AutoCompleteCombo(box);
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Splits only while the text is exactly the selected entry. Text typed by hand stays whole, even
// if the index still points at an entry chosen earlier.
void fHuiZong::splitRoom()
{
    if (cbo->currentIndex() >= 0 && cbo->currentText() == cbo->itemText(cbo->currentIndex()))
        widgets::SplitCodeName(cbo, 0);
}

void fHuiZong::splitPartner()
{
    if (cboOptions->currentIndex() < 0 || cboOptions->currentText() != cboOptions->itemText(cboOptions->currentIndex()))
        return;
    // Transfer headers hold the target room's code; suppliers and customers are stored by name.
    widgets::SplitCodeName(cboOptions, m_iTag == 5 ? 0 : 1);
}

// Besides returning the statement, this sets SummaryTitle, which cmdOkClick reads right
// afterwards. With an empty room box it shows the dialog again, because cmdOkClick has hidden it
// by then.
lists::BoundQuery fHuiZong::BuildSummarySql()
{
    if (cbo->currentText().isEmpty()) {
        show();
        cbo->setFocus();
        return {};
    }
    const SummaryStatement s = BuildSummaryStatement(m_iTag, cbo->currentText(), cboOptions->currentText(),
                                                     dtpTimeStart->dateTime(), dtpEnd->dateTime());
    SummaryTitle = s.title;
    return s.query;
}

// Kind 2 needs a supplier or the entry for all suppliers, and this is checked before hiding so
// that the box can take the focus. hide() is not close(), so WA_DeleteOnClose does not act and the
// dialog lives on until open() replaces it or it is closed.
void fHuiZong::cmdOkClick()
{
    if (m_iTag == 2 && cboOptions->currentText().isEmpty()) {
        cboOptions->setFocus();
        return;
    }
    splitRoom();
    splitPartner();
    hide();
    const lists::BoundQuery query = BuildSummarySql();
    if (query.sql.isEmpty())
        return;
    lists::ShowQueryView(query.sql, SummaryTitle, query.values);
}

// Unlike cmdOkClick, this leaves the dialog visible, since PrintCategorySummary can close it
// through the link. Nothing after that call touches the dialog's members.
void fHuiZong::cmdTongJiClick()
{
    const SummaryKindInfo* kind = SummaryKindOf(m_iTag);
    if (!kind || !*kind->lineTable)
        return;
    splitRoom();
    splitPartner();
    // Override cursors are stacked, so each one set needs one restore; the path with an empty
    // query must reach the restore as well.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const lists::BoundQuery query = BuildSummarySql();
    if (!query.sql.isEmpty())
        PrintCategorySummary(query, QString::fromUtf8(kind->lineTable), cbo->currentText(), QStringLiteral("库房"), false);
    QApplication::restoreOverrideCursor();
}

} // namespace qz::reports
