/*
 * Turns the rows of an open recordset into list rows or combo items, and turns a chosen code—name
 * item back into one of its halves. For a list, the shown fields are matched to display rules
 * once, then every row's cells pass through those rules; values with no special rule end in the
 * same plain conversion the combos use. The fillers walk the recordset's own cursor and do not put
 * it back. Standard exceptions thrown while reading are swallowed and give a shorter or emptier
 * result; only a source that fails to open is reported.
 */
#include "widgets/listfill.h"

#include "alerts/cMsg.h"
#include "data/errorreport.h"
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "platform/dao/recordset.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"
#include "platform/ui/messagebox.h"

#include <QComboBox>
#include <QDateTime>
#include <QProgressBar>
#include <QTreeWidget>

#include <exception>
#include <cmath>
#include <memory>
#include <vector>

namespace qz::widgets {

using namespace qz::data;

namespace {

constexpr int AskAfterRows = 5000;
constexpr int StopAfterRows = 10000;
// The progress bar moves every so many rows; its last value is set exactly.
constexpr int ProgressEvery = 250;

enum class Rule { Plain, Sex, Password, YesNo, Number };

// The field name outranks the type: a Boolean 性别 field gets Sex, not YesNo. Only floating and
// currency types count as Number; an integer field stays Plain.
Rule RuleOf(const QString& name, dao::FieldType type)
{
    if (name == QStringLiteral("性别"))
        return Rule::Sex;
    if (name == QStringLiteral("PWD"))
        return Rule::Password;
    switch (type) {
    case dao::FieldType::Boolean:
        return Rule::YesNo;
    case dao::FieldType::Single:
    case dao::FieldType::Double:
    case dao::FieldType::Currency:
        return Rule::Number;
    default:
        return Rule::Plain;
    }
}

// Null is tested before the rule, so an empty PWD cell shows nothing rather than 隐藏, and a Null
// yes/no field does not read as 否.
QString CellText(const QVariant& value, Rule rule)
{
    if (value.isNull())
        return QString();
    switch (rule) {
    case Rule::Sex:
        return value.toBool() ? QStringLiteral("女") : QStringLiteral("男");
    case Rule::Password:
        return QStringLiteral("隐藏");
    case Rule::YesNo:
        return value.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    case Rule::Number:
        // Prices per loose unit often need more than four decimals (0.0012346 a 粒).
        return rt::PriceText(value.toDouble(), 2);
    case Rule::Plain:
        break;
    }
    return PlainText(value);
}

// A Null part becomes empty text but the separator stays, so such an item can still be split.
QString CodeNameItem(dao::Recordset& rs)
{
    const QVariant code = rs.field(QStringLiteral("编号")).value();
    const QVariant name = rs.field(QStringLiteral("名称")).value();
    return PlainText(code) + CodeNameSeparator + PlainText(name);
}

// Makes text the combo's text; an item with exactly that text becomes the selected one, any
// other text leaves no item selected, so a second split of the same combo changes nothing.
void SetComboText(QComboBox* combo, const QString& text)
{
    // MatchFixedString alone ignores case; the second flag makes the match exact, so "a1" does not
    // select an item "A1".
    const int index = combo->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (index >= 0) {
        combo->setCurrentIndex(index);
    } else if (combo->isEditable()) {
        // Deselecting also clears the edit line, so the text must be set after it. A combo that is
        // not editable and has no such item keeps its selection.
        combo->setCurrentIndex(-1);
        combo->setEditText(text);
    }
}

} // namespace

namespace {

QString DateText(const QDateTime& value)
{
    if (!value.isValid())
        return QString();
    const QString day = rt::ShortDateText(value.date());
    return value.time() == QTime(0, 0) ? day : day + QLatin1Char(' ') + value.time().toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

// Booleans, floating numbers and dates are handled by hand because QVariant's own toString would
// give "true" and ISO dates.
QString PlainText(const QVariant& value)
{
    if (value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return rt::NumberText(value.toDouble());
    case QMetaType::QDateTime:
        return DateText(value.toDateTime());
    case QMetaType::QDate:
        return rt::ShortDateText(value.toDate());
    default:
        return value.toString();
    }
}

QList<bool>& HiddenColumns()
{
    // Lives as long as the program, and no fill resets it: flags left from one list apply to the
    // next unless the caller changes them.
    static QList<bool> columns;
    return columns;
}

// The list is emptied before the count is read, so a False result leaves it without columns. True
// does not mean complete: it is also returned after the clerk answers No, after the row limit, and
// when reading breaks off.
bool FillListView(dao::Recordset& rs, QTreeWidget* list)
{
    list->clear();
    list->setColumnCount(0);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);

    int recordCount = 0;
    try {
        recordCount = rs.recordCount();
    } catch (const std::exception&) {
        // A list never reports: a recordset that cannot count is listed as an empty one.
    }
    if (recordCount == 0)
        return false;
    try {
        // A DAO recordset may count only the rows visited so far; going to the last row makes the
        // count full, and going back puts the cursor where the loop starts.
        rs.moveLast();
        rs.moveFirst();
        recordCount = rs.recordCount();
    } catch (const std::exception&) {
        // The count read before stays as the progress bar's measure.
    }

    // The shown fields, their rules and columns.
    struct Shown {
        // Field position in the recordset, which differs from the list column once a field is
        // hidden: with field 1 of 0 to 3 hidden, columns 0, 1, 2 show fields 0, 2, 3.
        int index;
        Rule rule;
    };
    std::vector<Shown> shown;
    QStringList headers;
    const QList<bool>& hidden = HiddenColumns();
    int fieldCount = 0;
    try {
        fieldCount = rs.fieldCount();
    } catch (const std::exception&) {
        // No fields: rows are listed without columns, as every step goes on after a failure.
    }
    for (int i = 0; i < fieldCount; ++i) {
        if (i < hidden.size() && hidden[i])
            continue;
        try {
            const dao::Field field = rs.field(i);
            shown.push_back({i, RuleOf(field.name(), field.type())});
            headers.append(field.name());
        } catch (const std::exception&) {
            // a field that cannot be described gets no column
        }
    }
    list->setColumnCount(int(headers.size()));
    list->setHeaderLabels(headers);

    QProgressBar* prb = GetMainFrame() ? GetMainFrame()->progressBar() : nullptr;
    double step = 0;
    if (prb) {
        prb->setVisible(true);
        // Bar units per row. With a maximum of 100 and 400 rows it is 0.25, so row 250 sets the
        // bar to 63 and row 400 to 100.
        step = double(prb->maximum()) / recordCount;
    }

    const bool updates = list->updatesEnabled();
    list->setUpdatesEnabled(false);
    QList<QTreeWidgetItem*> pending;
    pending.reserve(std::min(recordCount, StopAfterRows + 1));
    // Items in pending belong to no list until they are added here, so every way out of the loop
    // must reach a flush.
    auto flush = [&] {
        list->addTopLevelItems(pending);
        pending.clear();
    };

    bool asked = false;
    for (qint64 r = 1;; ++r) {
        try {
            if (rs.eof())
                break;
        } catch (const std::exception&) {
            break;
        }
        auto* item = new QTreeWidgetItem;
        for (size_t c = 0; c < shown.size(); ++c) {
            try {
                const QVariant value = rs.field(shown[c].index).value();
                item->setText(int(c), c == 0 ? PlainText(value) : CellText(value, shown[c].rule));
                // The stored value beside its shown text, for a reader that must not compute
                // from a rounded text (a price converted to another unit).
                item->setData(int(c), Qt::UserRole, value);
            } catch (const std::exception&) {
                // an unreadable cell stays empty
            }
        }
        pending.append(item);

        bool more = false;
        // The row is already in pending, so a failed move ends the list but keeps that row.
        try {
            rs.moveNext();
            more = !rs.eof();
        } catch (const std::exception&) {
            break;
        }
        if (prb && (r % ProgressEvery == 0 || !more))
            prb->setValue(int(std::lround(step * double(r))));
        if (!more)
            break;
        // Reached only when another row follows: 5001 rows load without a question, 5002 ask once,
        // after row 5001.
        if (r > AskAfterRows && !asked) {
            asked = true;
            // Rows read so far are handed over and painting is restored, so the list shows them
            // behind the question.
            flush();
            list->setUpdatesEnabled(updates);
            const ui::Answer answer = ui::MsgBox(QStringLiteral("记录太多，继续加载吗？"), ui::YesNo | ui::Question,
                                                 QString(), fMain());
            list->setUpdatesEnabled(false);
            if (answer == ui::Answer::No) {
                if (prb)
                    prb->setValue(int(std::lround(step * double(r))));
                break;
            }
        }
        // Row 10001 is already taken when this holds, and the alert appears only if a row 10002
        // exists.
        if (r > StopAfterRows) {
            if (prb)
                prb->setValue(int(std::lround(step * double(r))));
            flush();
            alerts::DisplayAlert(fMain(), QStringLiteral("记录太多，剩余记录没有加载！"), 3000, alerts::AlertSoundNotice);
            break;
        }
    }
    flush();
    list->setUpdatesEnabled(updates);
    if (prb)
        prb->setVisible(false);
    return true;
}

void FillStoreRoomCombo(QComboBox* combo)
{
    if (Shared().StoreRoomRs)
        FillCodeNameCombo(combo, *Shared().StoreRoomRs);
}

// Leaves the cursor wherever the walk ended, which matters for a recordset shared with other code.
void FillCodeNameCombo(QComboBox* combo, dao::Recordset& rs)
{
    try {
        if (rs.recordCount() == 0)
            return;
        rs.moveFirst();
    } catch (const std::exception&) {
        return;
    }
    QStringList items;
    for (;;) {
        try {
            if (rs.eof())
                break;
            items.append(CodeNameItem(rs));
        } catch (const std::exception&) {
            // a row that cannot be read is passed over
        }
        // Moving on has its own try: an unreadable row is skipped, while a failed move must end
        // the loop or the same row would be read forever.
        try {
            rs.moveNext();
        } catch (const std::exception&) {
            break;
        }
    }
    combo->addItems(items);
}

void FillFieldCombo(QComboBox* combo, const QString& source, dao::Recordset* rs, const QString& field)
{
    // Keeps a recordset opened here alive until the function returns, since rs only points at it.
    // A given source replaces the rs passed in.
    std::unique_ptr<dao::Recordset> opened;
    if (!source.isEmpty()) {
        try {
            opened = SharedDatabase().openRecordset(source, dao::RecordsetType::Snapshot);
        } catch (...) {
            ShowError(0);
            return;
        }
        rs = opened.get();
    }
    if (!rs)
        return;
    int column = 0;
    try {
        if (rs->recordCount() == 0)
            return;
        rs->moveFirst();
        if (!field.isEmpty())
            column = rs->fieldIndex(field);
    } catch (const std::exception&) {
        return;
    }
    if (column < 0)
        return;
    QStringList items;
    for (;;) {
        try {
            if (rs->eof())
                break;
            const QVariant value = rs->field(column).value();
            if (!value.isNull())
                items.append(PlainText(value));
        } catch (const std::exception&) {
            // a row that cannot be read is passed over, as in FillCodeNameCombo
        }
        try {
            rs->moveNext();
        } catch (const std::exception&) {
            break;
        }
    }
    combo->addItems(items);
}

void SplitCodeName(QComboBox* combo, int part)
{
    const int index = combo->currentIndex();
    if (index < 0)
        return;
    const QString item = combo->itemText(index);
    // The first separator counts: "01—A—B" gives code "01" and name "A—B". An item without one is
    // all code.
    const qsizetype separator = item.indexOf(CodeNameSeparator);
    const QString code = separator < 0 ? item : item.left(separator);
    if (part == 0) {
        SetComboText(combo, code);
        return;
    }
    // The 1 skips the separator: for "01—Main" the cut starts at 3 and leaves "Main". With no
    // separator the result is empty and the combo stays as it is.
    const QString name = combo->currentText().mid(code.size() + 1);
    if (!name.isEmpty())
        SetComboText(combo, name);
}

} // namespace qz::widgets
