/*
 * Gathers a room, a purchase time range and the zero-stock flag into one StockFilter and runs
 * three outputs from it: a class summary, a detail list and a printed stock table. Each command
 * calls splitRoom before filter(), so that the queries get the room code and not the whole list
 * entry. The two printed outputs pass their totals through the shared PrintFieldNames and
 * PrintFieldValues, which must be filled before the print call. One window exists at a time,
 * tracked by s_window.
 */
#include "reports/fRptKuCun.h"

#include "alerts/cMsg.h"
#include "widgets/codenamecombo.h"
#include "data/errorreport.h"
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "widgets/inputhelpers.h"
#include "widgets/listfill.h"
#include "lists/listprinting.h"
#include "lists/queryview.h"
#include "platform/runtime/dates.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qz::reports {

namespace {

QFont SongTi()
{
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(9.75);
    return f;
}

// Qt reports the main Enter key as Key_Return and the keypad one as Key_Enter, so both are tested.
bool IsEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

QPointer<fRptKuCun> fRptKuCun::s_window;

// This is a plain QWidget with the dialog window flag, so it has none of QDialog's own handling of
// Enter and Escape; keyPressEvent supplies it.
fRptKuCun::fRptKuCun(QWidget* owner) : QWidget(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                                           | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("fRptKuCun"));
    setWindowTitle(QStringLiteral("库存报表"));
    setFixedSize(ui::TwipsRect(this, 0, 0, 6090, 4110).size());

    Frame1 = new QGroupBox(QStringLiteral("选项"), this);
    Frame1->setGeometry(ui::TwipsRect(this, 165, 120, 3675, 1290));
    Frame1->setFont(SongTi());
    Label1 = new QLabel(QStringLiteral("库房:"), Frame1);
    Label1->setGeometry(ui::TwipsRect(this, 240, 600, 765, 345));
    cbo = new QComboBox(Frame1);
    cbo->setObjectName(QStringLiteral("cbo"));
    cbo->setEditable(true);
    cbo->setInsertPolicy(QComboBox::NoInsert);
    cbo->setGeometry(ui::TwipsRect(this, 1050, 525, 2355, 315));

    Frame2 = new QGroupBox(QStringLiteral("进货时间"), this);
    Frame2->setGeometry(ui::TwipsRect(this, 165, 1665, 3675, 1365));
    Label3 = new QLabel(QStringLiteral("时间起:"), Frame2);
    // The captions end where their date boxes begin (designed 1395 and 945 wide, under them).
    Label3->setGeometry(ui::TwipsRect(this, 150, 375, 1050 - 150, 360));
    dtpTimeStart = new QDateTimeEdit(Frame2);
    dtpTimeStart->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    dtpTimeStart->setGeometry(ui::TwipsRect(this, 1050, 300, 2415, 270));
    // The early fixed start and the end set in Form_Load make the untouched range cover all
    // purchases since 2002.
    dtpTimeStart->setDateTime(QDateTime(QDate(2002, 1, 1), QTime(8, 0)));
    Label4 = new QLabel(QStringLiteral("至:"), Frame2);
    Label4->setGeometry(ui::TwipsRect(this, 165, 930, 1050 - 165, 390));
    dtpEnd = new QDateTimeEdit(Frame2);
    dtpEnd->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    dtpEnd->setGeometry(ui::TwipsRect(this, 1050, 840, 2415, 270));
    for (QWidget* w : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label3), static_cast<QWidget*>(Label4),
                       static_cast<QWidget*>(cbo)})
        w->setFont(SongTi());

    cek0 = new QCheckBox(QStringLiteral("库存报表中不显示库存数为0的药品"), this);
    cek0->setGeometry(ui::TwipsRect(this, 375, 3420, 4275, 375));
    cmdFenLei = new QPushButton(QStringLiteral("分类统计 &C"), this);
    cmdFenLei->setGeometry(ui::TwipsRect(this, 4335, 315, 1455, 375));
    cmdKC = new QPushButton(QStringLiteral("库存明细 &O"), this);
    cmdKC->setGeometry(ui::TwipsRect(this, 4335, 855, 1455, 375));
    cmdRptKuCun = new QPushButton(QStringLiteral("库存报表 &R"), this);
    cmdRptKuCun->setGeometry(ui::TwipsRect(this, 4335, 1395, 1455, 375));
    cmdRptKuCun->setDefault(true);

    cbo->installEventFilter(this);
    // lineEdit() is null until setEditable(true) has run, so this must stay after the combo is set
    // up.
    cbo->lineEdit()->installEventFilter(this);
    widgets::WatchCodeNameCombo(cbo, 0, widgets::CodeNameTyping::Own);
    connect(cmdFenLei, &QPushButton::clicked, this, &fRptKuCun::KuCunTongJi);
    connect(cmdKC, &QPushButton::clicked, this, &fRptKuCun::cmdKCClick);
    connect(cmdRptKuCun, &QPushButton::clicked, this, &fRptKuCun::cmdRptKuCunClick);

    Form_Load();
}

// An open window is brought to the front with its choices kept, and owner matters only when a new
// one is made. Closing deletes the window and nulls s_window.
fRptKuCun* fRptKuCun::showWindow(QWidget* owner)
{
    if (!s_window) {
        s_window = new fRptKuCun(owner);
        s_window->setAttribute(Qt::WA_DeleteOnClose);
    }
    s_window->show();
    s_window->raise();
    s_window->activateWindow();
    return s_window.data();
}

fRptKuCun* fRptKuCun::loaded()
{
    return s_window.data();
}

// The selection is cleared after filling because the first entry added becomes current by itself.
void fRptKuCun::Form_Load()
{
    cbo->addItem(QStringLiteral("所有库房"));
    widgets::FillStoreRoomCombo(cbo);
    cbo->setCurrentIndex(-1);
    cbo->clearEditText();
    // One day ahead, so purchases entered while the window is open still fall in the range: opened
    // on 10 May at 14:20, it ends on 11 May at 14:20.
    dtpEnd->setDateTime(rt::Now().addDays(1));
}

// The values are matched to the fields of StockFilter by position, so their order here must follow
// that struct. The boxes are read at the moment of the call.
StockFilter fRptKuCun::filter() const
{
    return {cbo->currentText(), dtpTimeStart->dateTime(), dtpEnd->dateTime(), cek0->isChecked()};
}

void fRptKuCun::AddText(const QVariant& sField, int iXiaoShu)
{
    CellValues << StockCellText(sField, iXiaoShu);
}

// Lets the room be picked but not typed. Enter and Escape go straight to keyPressEvent and are
// swallowed, so the combo does not act on them too. Keys that carry no text, such as the arrows,
// pass through and can still move along the list.
bool fRptKuCun::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == cbo || watched == cbo->lineEdit()) {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (IsEnter(key->key()) || key->key() == Qt::Key_Escape) {
                keyPressEvent(const_cast<QKeyEvent*>(key));
                return true;
            }
            // A room is chosen from the list: typed characters go nowhere.
            if (!key->text().isEmpty() || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete)
                return true;
        } else if (event->type() == QEvent::KeyRelease) {
            if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Backspace)
                widgets::AutoCompleteCombo(cbo);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Escape does not close this window: it runs the class summary, while Enter prints the stock
// table. The combo's keys arrive here through eventFilter.
void fRptKuCun::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        KuCunTongJi();
        return;
    }
    if (IsEnter(event->key())) {
        cmdRptKuCunClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Cuts the text only while it equals the selected entry, so a text that is no longer that entry is
// not split.
void fRptKuCun::splitRoom()
{
    if (cbo->currentIndex() >= 0 && cbo->currentText() == cbo->itemText(cbo->currentIndex()))
        widgets::SplitCodeName(cbo, 0);
}

// The statement holds markers only, so its values must travel with it to the viewer.
void fRptKuCun::cmdKCClick()
{
    splitRoom();
    const lists::BoundQuery query = StockDetailQuery(filter());
    lists::ShowQueryView(query.sql, QStringLiteral("库存药品"), query.values);
}

// Reads the stock table, stops without a preview when it has no rows, and otherwise sets the
// printed totals and hands the rows over. The rows sit in a shared_ptr so that they can outlive
// this method.
void fRptKuCun::cmdRptKuCunClick()
{
    splitRoom();
    std::shared_ptr<StockTableRows> rows;
    try {
        rows = std::make_shared<StockTableRows>(data::SharedDatabase(), filter());
    } catch (...) {
        // The table could not be read: there is no later step to go on with.
        data::ShowError(1);
        return;
    }
    if (rows->rowCount() == 0)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The preview reads the cells of the pages it shows: for every room they would be millions.
    CellValues = QStringList();
    // Both shared lists are replaced whole, so no field of an earlier print is left over. The
    // totals are taken here, while rows still belongs to this method.
    lists::PrintFieldNames() = {QStringLiteral("库房"), QStringLiteral("库值(进)"), QStringLiteral("库值(售)")};
    lists::PrintFieldValues() = {{QStringLiteral("库房"), cbo->currentText()},
                                 {QStringLiteral("库值(进)"), StockAmountText(rows->purchase())},
                                 {QStringLiteral("库值(售)"), StockAmountText(rows->sales())}};
    QApplication::restoreOverrideCursor();
    // The columns are copied out first because the order in which arguments are evaluated is not
    // fixed: rows could already be moved from, and null, when rows->columns() ran inside the call.
    const QStringList columns = rows->columns();
    lists::PrintCollectionRows(true, columns, std::move(rows), QStringLiteral("药品库存表"), 4);
}

// Adds the stock up per drug class, asking about missing drugs or classes on the way, and prints
// the result only when the outcome is Ready.
void fRptKuCun::KuCunTongJi()
{
    splitRoom();
    // Yes returns true, which stops the whole summary; any other answer lets it go on. The box
    // gets this window as its parent.
    const StopQuestion ask = [this](const QString& question) {
        return ui::MsgBox(question, ui::YesNo | ui::Question, QString(), this) == ui::Answer::Yes;
    };
    ClassSummary summary;
    try {
        summary = StockClassSummary(data::SharedDatabase(), filter(), ask);
    } catch (...) {
        // Nothing was added up: whatever the answer, there is nothing to print.
        data::ShowError(1);
        return;
    }
    if (summary.outcome == ClassSummary::Outcome::NoClasses) {
        alerts::DisplayAlert(this, QStringLiteral("没有药品名录资料！"), 3000, alerts::AlertSoundWarning);
        return;
    }
    // The remaining outcomes end without a message; for Stopped the user has just given that
    // answer.
    if (summary.outcome != ClassSummary::Outcome::Ready)
        return;
    // Keyed by the names they are printed under, so none prints blank.
    lists::PrintFieldNames() = {QStringLiteral("进价合计"), QStringLiteral("售价合计"), QStringLiteral("差价合计")};
    // The margin is derived from the two totals, not added up separately: sales of 1200.00 and
    // purchases of 1000.00 print 200.00.
    lists::PrintFieldValues() = {{QStringLiteral("进价合计"), AmountText(summary.purchase)},
                                 {QStringLiteral("售价合计"), AmountText(summary.sales)},
                                 {QStringLiteral("差价合计"), AmountText(summary.margin())}};
    // The cells are one flat list with six per class, so three classes give 18 cells. The column
    // list must also have six names, or the rows would shift.
    lists::PrintCollectionList(true, StockClassColumns(), ClassSummaryCells(summary),
                               QStringLiteral("库存货值分类统计"), 4);
}

} // namespace qz::reports
