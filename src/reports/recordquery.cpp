/*
 * Turns the conditions typed into a query window into SQL over a header table joined to its line
 * table, and hands the result to the list viewer. A RecordQueryKind supplies the tables, columns,
 * labels and sort items, so one window and one builder serve both purchases and sales. On a click,
 * cmdFind_Click settles the boxes, input() copies them, BuildRecordQuery writes the statements,
 * and a PagedSource carries these to the viewer. Texts typed in the boxes enter the SQL as bound
 * values, while the SQL itself is put together from the kind's own names.
 */
#include "reports/recordquery.h"

#include "alerts/cMsg.h"
#include "widgets/codenamecombo.h"
#include "data/errorreport.h"
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "widgets/inputhelpers.h"
#include "widgets/listfill.h"
#include "lists/pagedsource.h"
#include "lists/queryview.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/sqltext.h"
#include "platform/runtime/dates.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>

namespace qz::reports {

namespace {

const QString AnyDrug = QStringLiteral("任意药品");
const QString NamedDrug = QStringLiteral("指定药品");
const QString DrugTip = QStringLiteral("选择指定药品时，请输入指定药品的编号或某类药品的编号");
const QString DrugHint = QStringLiteral("(可指定编号或编号前若干位数查询该类药品)");
const QString NamedDrugAlert = QStringLiteral("请输入指定药品的编号或名称！");

// The alias is written as it stands and only the column is quoted, so the alias must be a plain
// identifier such as h or l.
QString col(const QString& alias, const QString& column)
{
    return alias + QLatin1Char('.') + dao::quoteIdentifier(column);
}

// A text the user chose "all" in, or left empty.
bool isAll(const QString& text, const QString& all)
{
    // The comparison is exact. Callers trim first, so a box holding only blanks counts as empty
    // too.
    return text.isEmpty() || text == all;
}

} // namespace

bool ReadsAsNumber(const QString& text)
{
    // ASCII digits only: full-width digits are part of a name.
    static const QRegularExpression number(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eEdD][+-]?[0-9]+)?$"));
    // "010203", "12.", ".5" and "1e3" match; "12片", "." and "" do not.
    return number.match(text.trimmed()).hasMatch();
}

// Appends to where and values together, because the placeholders are positional: the range form
// adds two marks and two values, the name form one of each. Nothing is appended when the box names
// no drug.
void AddDrugCondition(QStringList& where, QVariantList& values, const QString& codeColumn, const QString& nameColumn,
                      const QString& drugText)
{
    const QString text = drugText.trimmed();
    if (isAll(text, AnyDrug))
        return;
    if (ReadsAsNumber(text)) {
        // A range, not LIKE: the engine answers it from the code index.
        where << codeColumn + QStringLiteral(" >= ? AND ") + codeColumn + QStringLiteral(" < ?");
        // With "0102" the bounds are "0102" and "0102" followed by the highest code point. "0102"
        // and "010203" lie inside, "0103" outside. The text is bound as typed, so leading zeros
        // count.
        values << text << text + QString::fromUcs4(U"\U0010FFFF");
    } else {
        where << nameColumn + QStringLiteral(" LIKE ? ESCAPE '\\'");
        // The outer % signs are added after escaping, so they stay wildcards and the fragment may
        // stand anywhere in the name.
        values << QStringLiteral("%") + dao::escapeLike(text) + QStringLiteral("%");
    }
}

// The values follow the field order of RecordQueryKind, so a field added there needs its value at
// the same place in both kinds. The object is built on the first call and lives until the program
// ends, which the windows rely on: they keep a reference, not a copy.
const RecordQueryKind& PurchaseRecords()
{
    static const RecordQueryKind k{
        QStringLiteral("药品购进入库查询"),
        QStringLiteral("执行入库查询"),
        QStringLiteral("入库资料"),
        QStringLiteral("入库药品"),
        {QStringLiteral("单号"), QStringLiteral("供货商"), QStringLiteral("日期"), QStringLiteral("仓管员"),
         QStringLiteral("采购员")},
        {QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("规格"), QStringLiteral("单位"),
         QStringLiteral("数量"), QStringLiteral("进价"), QStringLiteral("售价"), QStringLiteral("售价2"),
         QStringLiteral("零售价"), QStringLiteral("批号"), QStringLiteral("效期"), QStringLiteral("批准文号"),
         QStringLiteral("产地"), QStringLiteral("生产企业"), QStringLiteral("剂型"), QStringLiteral("包装规格")},
        QStringLiteral("供货商:"),
        QStringLiteral("所有供货商"),
        QStringLiteral("供货商"),
        false,
        QStringLiteral("采购员:"),
        QStringLiteral("采购员"),
        QStringLiteral("入库时间"),
        // 进价合计 is in the header and the line: the line's, as the rows are lines.
        {{QStringLiteral("编号"), col(QStringLiteral("l"), QStringLiteral("编号"))},
         {QStringLiteral("日期"), col(QStringLiteral("h"), QStringLiteral("日期"))},
         {QStringLiteral("供货商"), col(QStringLiteral("h"), QStringLiteral("供货商"))},
         {QStringLiteral("进价合计"), col(QStringLiteral("l"), QStringLiteral("进价合计"))},
         {QStringLiteral("药品会计"), col(QStringLiteral("h"), QStringLiteral("药品会计"))},
         {QStringLiteral("仓管员"), col(QStringLiteral("h"), QStringLiteral("仓管员"))},
         {QStringLiteral("采购员"), col(QStringLiteral("h"), QStringLiteral("采购员"))}},
        QStringLiteral("  若入库药品资料已被执行月结清除资料，将不可在此查询。"),
        QStringLiteral("药品入库记录"),
    };
    return k;
}

const RecordQueryKind& SalesRecords()
{
    // The true makes Form_Load fill the partner box from CustomerRs. The person condition works on
    // 发货人 here, and sorting by 金额 orders single lines, not whole documents.
    static const RecordQueryKind k{
        QStringLiteral("药品销售查询"),
        QStringLiteral("执行销售查询"),
        QStringLiteral("药品销售"),
        QStringLiteral("销售药品"),
        {QStringLiteral("单号"), QStringLiteral("客户"), QStringLiteral("日期")},
        {QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("规格"), QStringLiteral("单位"),
         QStringLiteral("数量"), QStringLiteral("单价"), QStringLiteral("金额"), QStringLiteral("零售价"),
         QStringLiteral("批号"), QStringLiteral("效期"), QStringLiteral("批准文号"), QStringLiteral("产地"),
         QStringLiteral("生产企业"), QStringLiteral("剂型"), QStringLiteral("包装规格")},
        QStringLiteral("客户:"),
        QStringLiteral("所有客户"),
        QStringLiteral("客户"),
        true,
        QStringLiteral("发货人:"),
        QStringLiteral("发货人"),
        QStringLiteral("销售时间"),
        {{QStringLiteral("编号"), col(QStringLiteral("l"), QStringLiteral("编号"))},
         {QStringLiteral("日期"), col(QStringLiteral("h"), QStringLiteral("日期"))},
         {QStringLiteral("客户"), col(QStringLiteral("h"), QStringLiteral("客户"))},
         {QStringLiteral("金额"), col(QStringLiteral("l"), QStringLiteral("金额"))},
         {QStringLiteral("库房"), col(QStringLiteral("h"), QStringLiteral("库房"))},
         {QStringLiteral("发货人"), col(QStringLiteral("h"), QStringLiteral("发货人"))}},
        QStringLiteral("  若销售药品资料已被执行月结清除资料，将不可在此查询。"),
        QStringLiteral("药品销售记录"),
    };
    return k;
}

// Clauses and values are added in one order: start, end, drug, partner, person, room. A new
// condition must push its value at the point where it adds its clause, or the later placeholders
// take the wrong values.
BuiltQuery BuildRecordQuery(const RecordQueryKind& kind, const RecordQueryInput& input)
{
    const QString h = QStringLiteral("h");
    const QString l = QStringLiteral("l");
    QStringList select;
    // Header columns come first, then line columns. The same select list goes into sql and
    // rowsSql, so both give identical columns.
    for (const QString& c : kind.headerColumns)
        select << col(h, c);
    for (const QString& c : kind.lineColumns)
        select << col(l, c);

    BuiltQuery q;
    q.title = kind.title;
    // Both picker minutes count whole: the stored times carry seconds, so the end is the
    // start of the minute after it.
    const auto minute = [](const QDateTime& t) {
        // Rebuilding the time from hour and minute drops any seconds the picker still holds, such
        // as those of the current time set by Form_Load.
        return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute()));
    };
    // These two conditions are added for every query, so the joined WHERE text is never empty.
    QStringList where{col(h, QStringLiteral("日期")) + QStringLiteral(" >= ?"),
                      col(h, QStringLiteral("日期")) + QStringLiteral(" < ?")};
    // An end of 17:30 is bound as 17:31:00: a document stored at 17:30:45 is listed, one at
    // 17:31:00 is not. addSecs also carries 23:59 over to the next day.
    q.values << minute(input.start) << minute(input.end).addSecs(60);

    // A header without lines has null line columns, which fail both forms of the drug condition,
    // so naming a drug drops such headers despite the outer join.
    AddDrugCondition(where, q.values, col(l, QStringLiteral("编号")), col(l, QStringLiteral("名称")), input.drug);
    // Matches the whole text, unlike the drug box. An empty box or its "all" item adds neither a
    // clause nor a value.
    const auto equals = [&](const QString& text, const QString& all, const QString& column) {
        const QString t = text.trimmed();
        if (isAll(t, all))
            return;
        where << col(h, column) + QStringLiteral(" = ?");
        q.values << t;
    };
    equals(input.partner, kind.allPartners, kind.partnerColumn);
    equals(input.person, QStringLiteral("所有操作员"), kind.personColumn);
    // The room is read from the header in both kinds, so its column name is fixed here instead of
    // coming from the kind.
    equals(input.room, QStringLiteral("所有库房"), QStringLiteral("库房"));

    // A header without lines still gives its row: the header is the outer side of the join.
    q.sql = QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
            + dao::quoteIdentifier(kind.headerTable) + QStringLiteral(" AS h LEFT JOIN ")
            + dao::quoteIdentifier(kind.lineTable) + QStringLiteral(" AS l ON ") + col(l, QStringLiteral("单号"))
            + QStringLiteral(" = ") + col(h, QStringLiteral("单号")) + QStringLiteral(" WHERE ")
            + where.join(QStringLiteral(" AND "));
    // The order the 日期 index gives costs no sort; a chosen sort keeps it for ties, so pages
    // of equal keys stay stable.
    QString order = col(h, QStringLiteral("日期"));
    // The label is looked up, never written into the SQL; an empty or unknown one leaves the plain
    // 日期 order. Choosing 金额 gives l.金额, h.日期, h.rowid, l.Dindex, so lines with equal amounts still
    // have a settled order by document and then by line.
    for (const auto& s : kind.sorts)
        if (s.first == input.orderBy)
            order = s.second + QStringLiteral(", ") + order + QStringLiteral(", h.rowid, ") + col(l, QStringLiteral("Dindex"));
    q.sql += QStringLiteral(" ORDER BY ") + order;
    // A chosen order sorts every line of the range, and by offset every page did it again;
    // read as keys, only the first page sorts (and only the rowids), the others seek.
    const QString from = q.sql.mid(q.sql.indexOf(QStringLiteral(" FROM ")));
    // The text cut out keeps the joins, the WHERE with its placeholders and the ORDER BY, so
    // keysSql takes the same values as sql. The first " FROM " is the statement's own, since no
    // column in the select list contains that text.
    q.keysSql = QStringLiteral("SELECT h.rowid, l.rowid") + from;
    // k0 is matched to the header's rowid and k1 to the line's, the order in which keysSql selects
    // them; n restores the sorted order. The line is joined with LEFT JOIN so that a header
    // without lines, whose k1 is null, keeps its row. In SQLite, CROSS JOIN also fixes the key
    // table as the outer loop. There are no placeholders here.
    q.rowsSql = QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + QStringLiteral(" FROM \"qz$keys\" AS k CROSS JOIN ")
                + dao::quoteIdentifier(kind.headerTable) + QStringLiteral(" AS h ON h.rowid = k.\"k0\" LEFT JOIN ")
                + dao::quoteIdentifier(kind.lineTable) + QStringLiteral(" AS l ON l.rowid = k.\"k1\" ORDER BY k.\"n\"");
    return q;
}

// ---------------------------------------------------------------------------------------

RecordQueryWindow::RecordQueryWindow(const RecordQueryKind& kind, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_kind(kind)
{
    setWindowTitle(kind.caption);
    // Closing destroys the window, which sets the QPointer in fCHKCJiLu or fCHKCSaleJiLu to null,
    // so the next menu command builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);

    auto* grid = new QGridLayout(this);
    auto* drugFrame = new QGroupBox(QStringLiteral("药品"), this);
    auto* drugGrid = new QGridLayout(drugFrame);
    cboYiaoPing = new QComboBox(drugFrame);
    cboYiaoPing->setObjectName(QStringLiteral("cboYiaoPing"));
    cboYiaoPing->setEditable(true);
    cboYiaoPing->addItems({AnyDrug, NamedDrug});
    cboYiaoPing->setToolTip(DrugTip);
    drugGrid->addWidget(new QLabel(QStringLiteral("药品编号(或名称)"), drugFrame), 0, 0);
    drugGrid->addWidget(cboYiaoPing, 0, 1);
    drugGrid->addWidget(new QLabel(DrugHint, drugFrame), 1, 0, 1, 2);
    grid->addWidget(drugFrame, 0, 0, 1, 4);

    const auto combo = [&](const QString& name, const QString& label, int row, int column) {
        auto* c = new QComboBox(this);
        c->setObjectName(name);
        c->setEditable(true);
        // Without this, pressing Enter in the box would add the typed text to its list.
        c->setInsertPolicy(QComboBox::NoInsert);
        grid->addWidget(new QLabel(label, this), row, column);
        // Each call takes two grid cells, label and box: column 2 puts the label in 2 and the box
        // in 3.
        grid->addWidget(c, row, column + 1);
        return c;
    };
    cboGYS = combo(QStringLiteral("cboGYS"), kind.partnerLabel, 1, 0);
    cboCaiGou = combo(QStringLiteral("cboCaiGou"), kind.personLabel, 1, 2);
    cboKF = combo(QStringLiteral("cboKF"), QStringLiteral("库房:"), 2, 0);

    auto* timeFrame = new QGroupBox(kind.timeFrame, this);
    auto* timeGrid = new QGridLayout(timeFrame);
    dtpTimeStart = new QDateTimeEdit(timeFrame);
    dtpEnd = new QDateTimeEdit(timeFrame);
    for (QDateTimeEdit* d : {dtpTimeStart, dtpEnd}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
        d->setCalendarPopup(true);
        d->setMinimumWidth(160);
    }
    timeGrid->addWidget(new QLabel(QStringLiteral("时间起:"), timeFrame), 0, 0);
    timeGrid->addWidget(dtpTimeStart, 0, 1);
    timeGrid->addWidget(new QLabel(QStringLiteral("至:"), timeFrame), 0, 2);
    timeGrid->addWidget(dtpEnd, 0, 3);
    grid->addWidget(timeFrame, 3, 0, 1, 4);

    auto* sortFrame = new QGroupBox(QStringLiteral("排序按"), this);
    auto* sortGrid = new QGridLayout(sortFrame);
    cboOrderBy = new QComboBox(sortFrame);
    cboOrderBy->setObjectName(QStringLiteral("cboOrderBy"));
    for (const auto& s : kind.sorts)
        cboOrderBy->addItem(s.first);
    // No sort is chosen at the start, and input() then gives an empty orderBy.
    cboOrderBy->setCurrentIndex(-1);
    sortGrid->addWidget(new QLabel(QStringLiteral("排序："), sortFrame), 0, 0);
    sortGrid->addWidget(cboOrderBy, 0, 1);
    grid->addWidget(sortFrame, 2, 2, 1, 2);

    auto* hint1 = new QLabel(QStringLiteral("请注意勿忽略选择正确的日期。"), this);
    hint1->setStyleSheet(QStringLiteral("color: red"));
    grid->addWidget(hint1, 4, 0, 1, 4);
    grid->addWidget(new QLabel(kind.clearedHint, this), 5, 0, 1, 4);
    auto* hint3 = new QLabel(QStringLiteral("  请选择药品(选择指定药品时，请输入指定药品的编号或某类药品的编号)，时间等查询条件，"
                                            "单击‘执行查询’，然后再打印或预览。"),
                             this);
    hint3->setWordWrap(true);
    grid->addWidget(hint3, 6, 0, 1, 4);

    cmdFind = new QPushButton(kind.findCaption, this);
    cmdFind->setObjectName(QStringLiteral("cmdFind"));
    cmdFind->setDefault(true);
    cmdFind->setAutoDefault(true);
    grid->addWidget(cmdFind, 7, 3);
    connect(cmdFind, &QPushButton::clicked, this, &RecordQueryWindow::cmdFind_Click);

    // The 1 and 0 are the same numbers that cmdFind_Click passes to SplitCodeName for these boxes;
    // keep them in step.
    widgets::WatchCodeNameCombo(cboGYS, 1);
    widgets::WatchCodeNameCombo(cboKF, 0, widgets::CodeNameTyping::Own);
    // eventFilter sees the focus leave the drug box only because of this line.
    cboYiaoPing->installEventFilter(this);

    Form_Load();
    // The size is fixed after Form_Load, since the size hint can depend on the items in the boxes.
    setFixedSize(sizeHint());
}

void RecordQueryWindow::Form_Load()
{
    // One try covers all three lists: if the partner list fails, the person and room boxes stay
    // without items, but the code after the catch still clears the boxes and sets the times.
    try {
        using data::Shared;
        cboGYS->addItem(m_kind.allPartners);
        widgets::FillCodeNameCombo(cboGYS, data::SharedRecordset(m_kind.customers ? Shared().CustomerRs
                                                                                : Shared().SupplierRs));
        // The "all" items must match the texts BuildRecordQuery compares with, letter for letter;
        // otherwise choosing one would filter on that text as if it were a name.
        cboCaiGou->addItem(QStringLiteral("所有操作员"));
        widgets::FillFieldCombo(cboCaiGou, QString(), &data::SharedRecordset(Shared().OperatorListRs),
                             QStringLiteral("姓名"));
        cboKF->addItem(QStringLiteral("所有库房"));
        widgets::FillStoreRoomCombo(cboKF);
    } catch (...) {
        // The window still opens: the boxes take typed text as well.
        data::ShowError(0);
    }
    // A combo box selects its first item by itself when items are added. Clearing it leaves the
    // text empty, which adds no condition to the query.
    for (QComboBox* c : {cboYiaoPing, cboGYS, cboCaiGou, cboKF}) {
        c->setCurrentIndex(-1);
        c->setEditText(QString());
    }
    dtpTimeStart->setDateTime(QDateTime(rt::Today(), QTime(0, 0)));
    // The end is set once, when the window is built. A window left open keeps it until the user
    // changes it.
    dtpEnd->setDateTime(rt::Now());
}

bool RecordQueryWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == cboYiaoPing && cboYiaoPing->currentText() == NamedDrug) {
            alerts::DisplayAlert(this, NamedDrugAlert, 3000, alerts::AlertSoundWarning);
            QPointer<QComboBox> box = cboYiaoPing;
            // The focus is still moving while this event is handled, so it is set back from the
            // event loop afterwards. The QPointer and the context object this cover a window
            // closed in between.
            QTimer::singleShot(0, this, [box] {
                if (box)
                    box->setFocus();
            });
        }
    }
    // The event is passed on in every case, so the box still does its own work on losing the
    // focus.
    return QDialog::eventFilter(watched, event);
}

// The texts are copied untrimmed; BuildRecordQuery trims the filter texts.
RecordQueryInput RecordQueryWindow::input() const
{
    RecordQueryInput in;
    in.start = dtpTimeStart->dateTime();
    in.end = dtpEnd->dateTime();
    in.drug = cboYiaoPing->currentText();
    in.partner = cboGYS->currentText();
    in.person = cboCaiGou->currentText();
    in.room = cboKF->currentText();
    in.orderBy = cboOrderBy->currentIndex() >= 0 ? cboOrderBy->currentText() : QString();
    return in;
}

void RecordQueryWindow::cmdFind_Click()
{
    // The button may be pressed by Enter while a box still has the focus: settle the boxes as
    // leaving them would.
    widgets::SplitCodeName(cboGYS, 1);
    widgets::SplitCodeName(cboKF, 0);
    BuiltQuery q;
    try {
        q = BuildRecordQuery(m_kind, input());
    } catch (...) {
        data::ShowError(0);
        return;
    }
    // Declared outside the try so that it outlives the block; any failure inside is reported and
    // returns before a list opens.
    std::shared_ptr<lists::PagedSource> source;
    try {
        dao::Database* db = data::Shared().MainDatabase;
        // Thrown inside the try, so a missing database is reported in the same way as a statement
        // that cannot be prepared.
        if (!db)
            throw dao::EngineError(dao::ErrorNumber::ObjectInvalid, QStringLiteral("对象无效或不再设置。"));
        source = std::make_shared<lists::PagedSource>(*db, q.sql, q.values);
        // The keys are set before the source goes to the viewer. The values passed above serve
        // both sql and keysSql.
        source->setRowKeys({q.keysSql, q.rowsSql});
    } catch (...) {
        data::ShowError(0);
        return;
    }
    lists::ShowQueryView(std::move(source), q.title);
}

namespace {

// The pointer comes by reference, so a window made here is remembered in the caller's static. An
// open window is brought to the front with its conditions kept; after a close the boxes start
// blank.
RecordQueryWindow* shown(QPointer<RecordQueryWindow>& window, const RecordQueryKind& kind)
{
    if (!window) {
        window = new RecordQueryWindow(kind, data::fMain());
        // The size must be settled before the centring below, which uses the window's rect().
        window->adjustSize();
        if (const QScreen* screen = window->screen())
            window->move(screen->availableGeometry().center() - window->rect().center());
    }
    window->show();
    window->raise();
    window->activateWindow();
    window->setFocus();
    return window;
}

} // namespace

RecordQueryWindow* fCHKCJiLu()
{
    // Each of the two functions has its own static pointer, so a purchase and a sales window can
    // be open side by side.
    static QPointer<RecordQueryWindow> window;
    return shown(window, PurchaseRecords());
}

RecordQueryWindow* fCHKCSaleJiLu()
{
    static QPointer<RecordQueryWindow> window;
    return shown(window, SalesRecords());
}

} // namespace qz::reports
