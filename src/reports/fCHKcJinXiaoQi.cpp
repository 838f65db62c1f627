/*
 * Turns a day count or the expired flag into one statement over FCKC and hands it to the query
 * viewer. BuildNearExpiryQuery holds the date and condition logic and touches no widget; the
 * dialog only collects the texts and acts on the result. A built query is shown, an empty result
 * puts the focus back in the days box, and an exception goes to ShowError while the window stays
 * open. The room box has to be reduced to its code before the query is built, because 库房 is
 * compared with that text exactly.
 */
#include "reports/fCHKcJinXiaoQi.h"

#include "alerts/cMsg.h"
#include "widgets/codenamecombo.h"
#include "data/errorreport.h"
#include "data/mainframe.h"
#include "widgets/inputhelpers.h"
#include "widgets/listfill.h"
#include "lists/queryview.h"
#include "platform/dao/sqltext.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "platform/runtime/leadingnumber.h"
#include "platform/runtime/overflowerror.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <cmath>

namespace qz::reports {

namespace {

// The order here is the select order, and so the column order of the result. Each name is quoted
// as an identifier when the statement is put together, so it must match a column of FCKC.
const QStringList Columns = {
    QStringLiteral("库房"), QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("规格"),
    QStringLiteral("单位"), QStringLiteral("数量"), QStringLiteral("进价"), QStringLiteral("售价"),
    QStringLiteral("售价2"), QStringLiteral("零售价"), QStringLiteral("批号"), QStringLiteral("效期"),
    QStringLiteral("批准文号"), QStringLiteral("产地"), QStringLiteral("生产企业"), QStringLiteral("剂型"),
    QStringLiteral("包装规格"), QStringLiteral("进货日期"), QStringLiteral("备注")};

} // namespace

std::optional<BuiltQuery> BuildNearExpiryQuery(const NearExpiryInput& input, const QDate& today)
{
    // The expired flag wins over the days text: n becomes 0 whatever was typed, and the limit is
    // today.
    const double n = input.expired ? 0.0 : rt::LeadingNumber(input.days);
    // Only an exact 0 is turned away. 0.5 passes, is floored to 0 below and lists what expires
    // today or earlier.
    if (n == 0 && !input.expired)
        return std::nullopt;
    // Only whole days count: 1.5 reaches tomorrow, -1.5 two days back. A limit the calendar
    // cannot write is an overflow, not a list of everything.
    const double whole = std::floor(n);
    // This test must stay ahead of the cast to qint64, since converting a double outside the range
    // of that type is undefined.
    if (std::fabs(whole) > 3660000)
        throw rt::OverflowError();
    const QDate limit = today.addDays(qint64(whole));
    // The upper bound of 9998 leaves room for the extra day added below: 9998-12-31 becomes
    // 9999-01-01, which still has a four-digit year.
    if (!limit.isValid() || limit.year() < 100 || limit.year() > 9998)
        throw rt::OverflowError();

    QStringList select;
    for (const QString& c : Columns)
        select << dao::quoteIdentifier(c);
    QStringList where{QStringLiteral("\"效期\" < ?")};
    // The ? markers are filled by position, so each condition added to where needs its value
    // appended to q.values in the same order.
    BuiltQuery q;
    // With today 2024-05-10 and 30 days, limit is 2024-06-09 and the bound value is 2024-06-10
    // 00:00. A batch stored with a time of day on 9 June therefore still counts.
    q.values << QDateTime(limit.addDays(1), QTime(0, 0));
    const QString room = input.room.trimmed();
    if (!room.isEmpty() && room != QStringLiteral("所有库房")) {
        where << QStringLiteral("\"库房\" = ?");
        q.values << room;
    }
    AddDrugCondition(where, q.values, QStringLiteral("\"编号\""), QStringLiteral("\"名称\""), input.drug);
    q.sql = QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + QStringLiteral(" FROM \"FCKC\" WHERE ")
            + where.join(QStringLiteral(" AND ")) + QStringLiteral(" ORDER BY \"效期\", rowid");
    // The title is made from n as read and not from the floored count, so it keeps a typed
    // fraction.
    q.title = input.expired ? QStringLiteral("超出有效期药品")
                            : QStringLiteral("距效期还有") + rt::NumberText(n) + QStringLiteral("天药品");
    return q;
}

fCHKcJinXiaoQi::fCHKcJinXiaoQi(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("近效期药品"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);

    auto* grid = new QGridLayout(this);
    auto* sentence = new QHBoxLayout;
    sentence->addWidget(new QLabel(QStringLiteral("请找出距有效期还有："), this));
    txtTian = new QLineEdit(this);
    txtTian->setObjectName(QStringLiteral("txtTian"));
    txtTian->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    txtTian->setMaximumWidth(60);
    sentence->addWidget(txtTian);
    sentence->addWidget(new QLabel(QStringLiteral("天或"), this));
    cekGeQi = new QCheckBox(QStringLiteral("过期药品："), this);
    cekGeQi->setObjectName(QStringLiteral("cekGeQi"));
    cekGeQi->setLayoutDirection(Qt::RightToLeft);
    sentence->addWidget(cekGeQi);
    sentence->addStretch();
    grid->addLayout(sentence, 0, 0, 1, 2);

    auto* frame = new QGroupBox(QStringLiteral("药品"), this);
    auto* fg = new QGridLayout(frame);
    cboKF = new QComboBox(frame);
    cboKF->setObjectName(QStringLiteral("cboKF"));
    cboKF->setEditable(true);
    cboKF->setInsertPolicy(QComboBox::NoInsert);
    cboYiaoPing = new QComboBox(frame);
    cboYiaoPing->setObjectName(QStringLiteral("cboYiaoPing"));
    cboYiaoPing->setEditable(true);
    cboYiaoPing->setInsertPolicy(QComboBox::NoInsert);
    cboYiaoPing->addItems({QStringLiteral("任意药品"), QStringLiteral("指定药品")});
    cboYiaoPing->setToolTip(QStringLiteral("选择指定药品时，请输入指定药品的编号或某类药品的编号"));
    fg->addWidget(new QLabel(QStringLiteral("库房:"), frame), 0, 0);
    fg->addWidget(cboKF, 0, 1);
    fg->addWidget(new QLabel(QStringLiteral("药品编号(或名称)"), frame), 1, 0);
    fg->addWidget(cboYiaoPing, 1, 1);
    fg->addWidget(new QLabel(QStringLiteral("(可指定编号或编号前若干位数查询该类药品)"), frame), 2, 0, 1, 2);
    grid->addWidget(frame, 1, 0, 1, 2);

    cmdOk = new QPushButton(QStringLiteral("确定 &O"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);
    cmdOk->setAutoDefault(true);
    grid->addWidget(cmdOk, 2, 1, Qt::AlignRight);

    connect(cekGeQi, &QCheckBox::clicked, this, &fCHKcJinXiaoQi::cekGeQi_Click);
    connect(cmdOk, &QPushButton::clicked, this, &fCHKcJinXiaoQi::cmdOk_Click);
    widgets::WatchCodeNameCombo(cboKF, 0, widgets::CodeNameTyping::Own);
    // The line edit of an editable combo uses the combo as its focus proxy, so a filter on the
    // combo itself receives the FocusOut that eventFilter waits for.
    cboYiaoPing->installEventFilter(this);

    cboKF->addItem(QStringLiteral("所有库房"));
    try {
        widgets::FillStoreRoomCombo(cboKF);
    } catch (...) {
        // The window still opens: a room code may be typed.
        data::ShowError(0);
    }
    // Adding the first item to an empty combo selects it. Both boxes are reset to blank here, and
    // a blank room means no room condition in the query.
    for (QComboBox* c : {cboKF, cboYiaoPing}) {
        c->setCurrentIndex(-1);
        c->setEditText(QString());
    }
    setFixedSize(sizeHint());
}

// WA_DeleteOnClose destroys the window when it is closed, and the QPointer then turns null, so the
// next call builds a new one. The window is centred only when it is made; one that is still open
// stays where the user moved it.
fCHKcJinXiaoQi* fCHKcJinXiaoQi::showWindow()
{
    static QPointer<fCHKcJinXiaoQi> window;
    if (!window) {
        QWidget* owner = data::fMain();
        window = new fCHKcJinXiaoQi(owner);
        if (owner)
            window->move(owner->geometry().center() - window->rect().center());
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

// Ticking overwrites the typed days with 0. Unticking only unlocks the box and leaves the 0, so OK
// then returns the focus there until a number is typed.
void fCHKcJinXiaoQi::cekGeQi_Click()
{
    if (cekGeQi->isChecked()) {
        txtTian->setText(QStringLiteral("0"));
        txtTian->setEnabled(false);
    } else {
        txtTian->setEnabled(true);
    }
}

void fCHKcJinXiaoQi::cmdOk_Click()
{
    widgets::SplitCodeName(cboKF, 0);
    std::optional<BuiltQuery> q;
    try {
        q = BuildNearExpiryQuery({txtTian->text(), cekGeQi->isChecked(), cboKF->currentText(),
                                  cboYiaoPing->currentText()},
                                 rt::Today());
    } catch (...) {
        data::ShowError(0);
        return;
    }
    if (!q) {
        txtTian->setFocus();
        return;
    }
    lists::ShowQueryView(q->sql, q->title, q->values);
}

bool fCHKcJinXiaoQi::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == cboYiaoPing && cboYiaoPing->currentText() == QStringLiteral("指定药品")) {
            alerts::DisplayAlert(this, QStringLiteral("请输入指定药品的编号或名称！"), 3000, alerts::AlertSoundWarning);
            QPointer<QComboBox> box = cboYiaoPing;
            // The focus is still moving while FocusOut is delivered, so setting it back at once
            // could be undone. The zero timer waits until the event loop runs again; the context
            // object and the QPointer cover a dialog or box destroyed in between.
            QTimer::singleShot(0, this, [box] {
                if (box)
                    box->setFocus();
            });
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace qz::reports
