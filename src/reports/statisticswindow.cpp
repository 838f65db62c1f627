/*
 * Builds the three statistics windows from one class and drives the cycle of query, count and
 * print. The constructor lays out the controls from the kind's row, fills the filter boxes and
 * wires their change signals to readyToQuery. cmdFind_Click takes a snapshot of the controls, has
 * FindStatistics count and sum it, and stores the outcome in m_found with its query in m_ran.
 * print then runs m_ran again through result(), compares the fresh rows with m_found and hands a
 * job the rows and total of that one read. The button states carry the order: printing is enabled
 * after a find with rows and disabled by a change of a condition.
 */
#include "reports/statisticswindow.h"

#include "widgets/codenamecombo.h"
#include "data/errorreport.h"
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "widgets/inputhelpers.h"
#include "widgets/listfill.h"
#include "platform/runtime/dates.h"
#include "platform/ui/messagebox.h"
#include "printing/tblprint.h"
#include "reports/fSaleSetup.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qz::reports {

namespace {

// One slot per kind, indexed by the enum's value, so the array must grow with StatisticsKindId. A
// QPointer turns null by itself when its window is deleted, which instance() relies on.
QPointer<StatisticsWindow>& theWindow(StatisticsKindId kind)
{
    static QPointer<StatisticsWindow> windows[3];
    return windows[static_cast<int>(kind)];
}

QComboBox* filterBox(QWidget* parent, const char* name, const QString& firstItem)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    // Without NoInsert, pressing Enter on typed text would add it to the list as a new item.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItem(firstItem);
    return box;
}

QDateTimeEdit* picker(QWidget* parent, const char* name)
{
    auto* p = new QDateTimeEdit(parent);
    p->setObjectName(QString::fromLatin1(name));
    // The 24-hour clock in all three windows: a 12-hour display without a mark hides which half
    // of the day the bound is.
    p->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    p->setCalendarPopup(true);
    return p;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

// m_kind is a reference, so the row it names must outlive the window. The boxes are filled and
// emptied before their signals are connected, and the closing readyToQuery sets the first button
// state.
StatisticsWindow::StatisticsWindow(StatisticsKindId kindId, QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_kind(StatisticsKindOf(kindId))
{
    setObjectName(m_kind.window);
    setWindowTitle(m_kind.caption);

    cboOptions = filterBox(this, "cboOptions", m_kind.optionsFirst);
    cboZhiDan = filterBox(this, "cboZhiDan", AllOperatorsItem());
    cbo = filterBox(this, "cbo", AllRoomsItem());
    dtpTimeStart = picker(this, "dtpTimeStart");
    dtpEnd = picker(this, "dtpEnd");
    cboOrderBy = new QComboBox(this);
    cboOrderBy->setObjectName(QStringLiteral("cboOrderBy"));
    cboOrderBy->addItems(m_kind.orderBy);
    cmdFind = button(this, "cmdFind", m_kind.findCaption);
    cmdPreview = button(this, "cmdPreview", QStringLiteral("预览统计单"));
    cmdPrint = button(this, "cmdPrint", QStringLiteral("打印统计单"));
    cmdSaleSetup = button(this, "cmdSaleSetup", QStringLiteral("设置单据内容"));
    lblResult = new QLabel(QStringLiteral("查询结果："), this);
    lblResult->setObjectName(QStringLiteral("lblResult"));

    // The controls were created as children of the window; adding them to a group box's layout
    // makes them children of that box.
    auto* conditions = new QGroupBox(QStringLiteral("条件选项"), this);
    auto* cg = new QGridLayout(conditions);
    cg->addWidget(new QLabel(m_kind.optionsLabel, conditions), 0, 0);
    cg->addWidget(cboOptions, 0, 1);
    cg->addWidget(new QLabel(m_kind.zhiDanLabel, conditions), 1, 0);
    cg->addWidget(cboZhiDan, 1, 1);
    cg->addWidget(new QLabel(m_kind.roomLabel, conditions), 2, 0);
    cg->addWidget(cbo, 2, 1);
    cg->setColumnStretch(1, 1);

    auto* time = new QGroupBox(m_kind.timeFrame, this);
    auto* tg = new QGridLayout(time);
    tg->addWidget(new QLabel(QStringLiteral("时间起:"), time), 0, 0);
    tg->addWidget(dtpTimeStart, 0, 1);
    tg->addWidget(new QLabel(QStringLiteral("至:"), time), 1, 0);
    tg->addWidget(dtpEnd, 1, 1);

    auto* order = new QGroupBox(QStringLiteral("排序按"), this);
    auto* og = new QVBoxLayout(order);
    og->addWidget(cboOrderBy);

    auto* right = new QVBoxLayout;
    right->addWidget(time);
    right->addWidget(order);
    auto* top = new QHBoxLayout;
    top->addWidget(conditions, 1);
    top->addLayout(right, 1);

    auto* buttons = new QHBoxLayout;
    for (auto* b : {cmdFind, cmdPreview, cmdPrint, cmdSaleSetup})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lblResult);
    if (!m_kind.hint.isEmpty()) {
        auto* hint = new QLabel(m_kind.hint, this);
        hint->setWordWrap(true);
        layout->addWidget(hint);
    }
    layout->addStretch(1);
    layout->addLayout(buttons);
    // At 15 twips to the pixel: 7470 / 15 = 498 and 5520 / 15 = 368.
    resize(498, 368); // 7470 x 5520 twips

    fillCombos();
    for (auto* box : {cboOptions, cboZhiDan, cbo}) {
        // Every filter starts blank rather than on its first item; both mean no filter to the
        // query.
        box->setCurrentIndex(-1);
        box->setEditText(QString());
        connect(box, &QComboBox::editTextChanged, this, &StatisticsWindow::readyToQuery);
        // Picking the item already shown changes no text but still emits activated, so the clerk
        // can ask for the same query again that way.
        connect(box, &QComboBox::activated, this, &StatisticsWindow::readyToQuery);
    }
    // A picked partner leaves its name, a picked room its code: what the headers store.
    widgets::WatchCodeNameCombo(cboOptions, m_kind.optionsFill == StatisticsPartners::StoreRooms ? 0 : 1,
                             m_kind.optionsTypeAhead ? widgets::CodeNameTyping::Completes : widgets::CodeNameTyping::Own);
    widgets::WatchCodeNameCombo(cbo, 0, widgets::CodeNameTyping::Own);
    // No sort is chosen at first: currentText() is then empty, which the query takes as date
    // order.
    cboOrderBy->setCurrentIndex(-1);
    connect(cboOrderBy, &QComboBox::currentIndexChanged, this, &StatisticsWindow::readyToQuery);
    connect(cboOrderBy, &QComboBox::activated, this, &StatisticsWindow::readyToQuery);
    dtpTimeStart->setDateTime(QDateTime(QDate(2002, 1, 1), QTime(8, 0)));
    // The end lies a day ahead, so documents entered while the window stays open still fall in
    // range. Opened on the 3rd at 14:20:37, it shows the 4th at 14:20, and the query drops the 37
    // seconds.
    dtpEnd->setDateTime(rt::Now().addDays(1));
    connect(dtpTimeStart, &QDateTimeEdit::dateTimeChanged, this, &StatisticsWindow::readyToQuery);
    connect(dtpEnd, &QDateTimeEdit::dateTimeChanged, this, &StatisticsWindow::readyToQuery);

    connect(cmdFind, &QPushButton::clicked, this, &StatisticsWindow::cmdFind_Click);
    connect(cmdPreview, &QPushButton::clicked, this, &StatisticsWindow::cmdPreview_Click);
    connect(cmdPrint, &QPushButton::clicked, this, &StatisticsWindow::cmdPrint_Click);
    connect(cmdSaleSetup, &QPushButton::clicked, this, &StatisticsWindow::cmdSaleSetup_Click);
    readyToQuery();
}

StatisticsWindow* StatisticsWindow::instance(StatisticsKindId kind)
{
    // Taken by reference, so the assignment below fills the static slot and not a copy.
    QPointer<StatisticsWindow>& w = theWindow(kind);
    if (!w) {
        w = new StatisticsWindow(kind, data::fMain());
        // Closing deletes the window and empties its slot; the next call builds a new one with
        // blank conditions, a new end time and no result.
        w->setAttribute(Qt::WA_DeleteOnClose);
    }
    return w;
}

void StatisticsWindow::ShowFromMenu(StatisticsKindId kind)
{
    StatisticsWindow* w = instance(kind);
    w->show();
    w->raise();
    w->activateWindow();
}

// A recordset that is null is skipped, and its box keeps just the first item given by filterBox.
void StatisticsWindow::fillCombos()
{
    auto& shared = data::Shared();
    auto fillPartners = [&] {
        dao::Recordset* rs = m_kind.optionsFill == StatisticsPartners::Suppliers ? shared.SupplierRs.get()
                                                                                 : shared.CustomerRs.get();
        // This test has to come first: for store rooms rs points at the customers, which would
        // otherwise fill the box.
        if (m_kind.optionsFill == StatisticsPartners::StoreRooms)
            widgets::FillStoreRoomCombo(cboOptions);
        else if (rs)
            widgets::FillCodeNameCombo(cboOptions, *rs);
    };
    auto fillOperators = [&] {
        if (shared.OperatorListRs)
            widgets::FillFieldCombo(cboZhiDan, QString(), shared.OperatorListRs.get(), QStringLiteral("姓名"));
    };
    if (m_kind.optionsFill == StatisticsPartners::StoreRooms) {
        fillOperators();
        widgets::FillStoreRoomCombo(cbo);
        fillPartners();
    } else {
        fillPartners();
        fillOperators();
        widgets::FillStoreRoomCombo(cbo);
    }
}

// The values follow the field order of StatisticsQuery. Four of them are strings, so two swapped
// by mistake would still compile and filter the wrong column.
StatisticsQuery StatisticsWindow::currentQuery() const
{
    return {dtpTimeStart->dateTime(), dtpEnd->dateTime(), cboOptions->currentText(), cboZhiDan->currentText(),
            cbo->currentText(), cboOrderBy->currentText()};
}

// Touches the buttons alone: m_found and m_ran keep the last result until another query replaces
// it.
void StatisticsWindow::readyToQuery()
{
    cmdFind->setEnabled(true);
    cmdPreview->setEnabled(false);
    cmdPrint->setEnabled(false);
}

// The find button goes off because the same conditions were just run; a signal from one of the
// condition controls turns it on again.
void StatisticsWindow::readyToPrint()
{
    cmdFind->setEnabled(false);
    cmdPreview->setEnabled(true);
    cmdPrint->setEnabled(true);
}

void StatisticsWindow::cmdFind_Click()
{
    dao::Database* db = data::Shared().MainDatabase;
    if (!db)
        return;
    StatisticsFound found;
    // Read once, so the query that runs is the very one stored in m_ran.
    const StatisticsQuery query = currentQuery();
    // Override cursors stack, so each way out restores exactly once, and does so before an error
    // message appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        found = FindStatistics(*db, m_kind, query);
    } catch (const std::exception&) {
        // A rejected statement leaves the window as it was: the old result stays printable.
        QApplication::restoreOverrideCursor();
        data::ShowError(0);
        return;
    }
    QApplication::restoreOverrideCursor();

    lblResult->setText(StatisticsResultText(found.count));
    if (found.count == 0) {
        foundNothing();
        return;
    }
    // m_found and m_ran change together: result() reads with one and print() compares against the
    // other.
    m_found = std::move(found);
    m_ran = query;
    readyToPrint();
}

// With the count at 0, result() does not go to the database and returns no rows.
void StatisticsWindow::foundNothing()
{
    // Nothing to print; the total of the last query with rows is kept, as the sheets expect.
    m_found.count = 0;
    readyToQuery();
}

bool StatisticsWindow::takeChanged(const StatisticsResult& now)
{
    // The window says what the file holds now, whether or not the clerk prints it, so the same
    // sheet is not asked about twice.
    lblResult->setText(StatisticsResultText(int(now.rows.size())));
    if (now.rows.isEmpty()) {
        foundNothing();
        return false;
    }
    // Stored before the question, so a refusal also counts as seen. Found 25, now 26: the clerk
    // says no, and the next print compares 26 with 26 and goes ahead unasked.
    m_found.count = int(now.rows.size());
    m_found.total = now.total;
    return ui::MsgBox(StatisticsChangedText(m_found.count), ui::YesNo | ui::Question | ui::DefaultButton1, QString(), this)
           == ui::Answer::Yes;
}

StatisticsResult StatisticsWindow::result() const
{
    // The sheet's rows and its total come from one read, made when it is printed: a document
    // another seat voided or edited since 查询 must not leave a total its rows do not add up to.
    // The query is the one 查询 ran, whatever the boxes say now.
    StatisticsResult r;
    // These stand only when nothing is read; RunStatistics replaces the whole result, and what it
    // throws passes to the caller.
    r.columns = m_found.columns;
    r.total = m_found.total;
    if (dao::Database* db = data::Shared().MainDatabase; db && m_found.count > 0)
        r = RunStatistics(*db, m_kind, m_ran);
    return r;
}

// Reads the rows anew at each call and leaves the buttons on after a finished job, so a preview
// can be followed by a print. A failed read ends here, before the job gets any data.
void StatisticsWindow::print(bool preview)
{
    printing::TblPrint job;
    job.iPrintMode = m_kind.printMode;
    QVariantList rows;
    StatisticsResult found;
    try {
        found = result();
        rows.reserve(found.rows.size());
        // Each row is wrapped in a QVariant of its own. Appending the bare list would join its
        // values to the outer one: 2 rows of 8 columns would become 16 loose values.
        for (const auto& row : found.rows)
            rows.append(QVariant(row));
    } catch (const std::exception&) {
        data::ShowError(0);
        return;
    }
    // A sheet is handed out as the documents the window counted: one that differs since 查询 is
    // printed only when the clerk says so.
    if (StatisticsDiffer(m_found, found) && !takeChanged(found))
        return;
    job.header.insert(QStringLiteral("StatisticsColumns"), m_found.columns);
    job.header.insert(QStringLiteral("StatisticsRecordset"), rows);
    // The total comes from the same read as the rows, not from m_found, so the sheet adds up.
    job.header.insert(QStringLiteral("StatisticsTotal"), QVariant::fromValue(found.total));
    try {
        if (preview)
            job.doSetup();
        else
            job.doPrint();
    } catch (const std::exception&) {
        // The job reports its own print errors; anything else it lets through is shown here.
        data::ShowError(0);
    }
}

void StatisticsWindow::cmdPreview_Click()
{
    print(true);
}

void StatisticsWindow::cmdPrint_Click()
{
    print(false);
}

// Leaves the query state alone, so a result found before the settings were opened can still be
// printed afterwards.
void StatisticsWindow::cmdSaleSetup_Click()
{
    fSaleSetup::ShowModal(m_kind.settingsTab, data::fMain());
}

} // namespace qz::reports
