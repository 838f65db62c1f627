/*
 * Adds up the purchase and sales amounts of a set of documents by drug class and prints the result
 * as a list. PrintCategorySummary drives it: SummariseDocumentLines reads the classes and the
 * grouped line sums, AddGroupsToClasses books the sums onto the classes, and the cell and column
 * builders lay them out for the list printer. A drug or class that can't be found is put to the
 * caller through a question callback; Yes stops the run, No leaves its amounts out. The header
 * fields travel through the shared lists::PrintFieldNames and PrintFieldValues.
 */
#include "reports/categorysummary.h"

#include "alerts/cMsg.h"
#include "data/errorreport.h"
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "lists/listprinting.h"
#include "masterdata/partnerwindow.h"
#include "platform/dao/database.h"
#include "platform/dao/readtransaction.h"
#include "platform/dao/sqltext.h"
#include "platform/runtime/format.h"
#include "platform/ui/messagebox.h"

#include <QApplication>
#include <QSet>

namespace qz::reports {

namespace {

// Amounts arrive as whole ten-thousandths, so 123400 is 12.34; a Null sum counts as zero.
rt::Currency CurrencyOf(const QVariant& count)
{
    return rt::Currency::fromTenThousandths(count.isNull() ? 0 : count.toLongLong());
}

} // namespace

QString MissingDrugQuestion(const QString& code, const QString& name)
{
    return QStringLiteral("该操作由于 找不到药品编号为'") + code + QStringLiteral(" 名称：") + name
        + QStringLiteral("',中止统计吗?(您可重新录入该药品名录并重试!)");
}

QString MissingClassQuestion(const QString& classCode)
{
    return QStringLiteral("该操作由于 找不到药品剂型为'") + classCode
        + QStringLiteral("' ,中止统计吗?(您可以重新录入此药品剂型分类资料并重试!)");
}

// The margin is taken as a percentage of the purchase amount: purchase 80 and margin 20 give 20 /
// 80 * 100, printed as 25.00%. A zero purchase would divide by zero, so it returns a plain 0%
// first.
QString MarginRate(rt::Currency margin, rt::Currency purchase)
{
    if (purchase == rt::Currency())
        return QStringLiteral("0%");
    return rt::Format(margin.toDouble() / purchase.toDouble() * 100, QStringLiteral("0.00")) + QLatin1Char('%');
}

QString AmountText(rt::Currency amount)
{
    return rt::Format(amount.toDouble(), QStringLiteral("0.00"));
}

QList<ClassTotals> ReadClasses(dao::Database& db)
{
    QList<ClassTotals> classes;
    db.forEachRow(QStringLiteral("SELECT \"编号\", \"名称\" FROM \"Prod_Dept\" ORDER BY rowid"), {},
                  [&](const QVariantList& row) {
                      classes.append({row.value(0).toString(), row.value(1).toString(), {}, {}});
                      return true;
                  });
    return classes;
}

// Returns false as soon as ask answers yes; groups booked before that stay in into, so the caller
// must discard the totals of a stopped summary. Without an ask callback unknown classes are
// dropped silently.
bool AddGroupsToClasses(const QList<ClassGroup>& groups, const StopQuestion& ask, ClassSummary& into)
{
    QSet<QString> skipped; // class codes already asked about (and answered No)
    for (const ClassGroup& group : groups) {
        ClassTotals* target = nullptr;
        // Codes match without regard to case, so groups a and A both add to one class; if two
        // classes share a code, the first one takes the amounts.
        for (ClassTotals& c : into.classes) {
            if (QString::compare(c.code, group.classCode, Qt::CaseInsensitive) == 0) {
                target = &c;
                break;
            }
        }
        if (!target) {
            // Folding the case here matches the comparison above, so that x and X raise one
            // question, not two.
            const QString key = group.classCode.toCaseFolded();
            if (skipped.contains(key))
                continue;
            if (ask && ask(MissingClassQuestion(group.classCode)))
                return false;
            skipped.insert(key);
            continue;
        }
        target->purchase += group.purchase;
        target->sales += group.sales;
        into.purchase += group.purchase;
        into.sales += group.sales;
    }
    return true;
}

ClassSummary SummariseDocumentLines(dao::Database& db, const lists::BoundQuery& headerQuery,
                                    const QString& lineTable, const StopQuestion& ask)
{
    ClassSummary summary;
    // A table name is quoted, while a query goes in as it is; either way it becomes a sub-query
    // that must yield 单号, and the bound values have to accompany each statement built from it.
    const QString headers = headerQuery.isTable() ? dao::quoteIdentifier(headerQuery.sql) : headerQuery.sql;
    const QString lines = dao::quoteIdentifier(lineTable);

    // Missing drugs come first, one group per code and name; found drugs group by the first
    // character of their catalogue code. The first pass leaves the line's name out so that the
    // lines are read from their narrow totals index alone; only a file whose lines name drugs
    // no longer catalogued pays for a second pass that reads the names too.
    const QString from = QStringLiteral(
        " FROM (%1) AS h JOIN %2 AS l ON l.\"单号\" = h.\"单号\""
        " LEFT JOIN \"药品名录\" AS m ON m.\"编号\" = l.\"编号\"").arg(headers, lines);
    // A drug coded A0123 is counted under key A; a line without a catalogue entry keeps its own
    // full code as key, so the question can name it.
    const QString key = QStringLiteral(
        "SELECT m.\"编号\" IS NULL AS missing,"
        " CASE WHEN m.\"编号\" IS NULL THEN l.\"编号\" ELSE substr(m.\"编号\", 1, 1) END AS key,");
    const QString sums = QStringLiteral(" qz_cursum(l.\"进价合计\"), qz_cursum(l.\"售价合计\")");
    // The Null lineName keeps the sums in columns 3 and 4 in both statements, so one reader serves
    // them. Descending order on the first column puts missing drugs on top.
    const QString byClass = key + QStringLiteral(" NULL AS lineName,") + sums + from
        + QStringLiteral(" GROUP BY 1, 2 ORDER BY 1 DESC, 2");
    const QString withNames = key + QStringLiteral(" CASE WHEN m.\"编号\" IS NULL THEN l.\"名称\" END AS lineName,")
        + sums + from + QStringLiteral(" GROUP BY 1, 2, 3 ORDER BY 1 DESC, 2, 3");

    struct Group {
        bool missing;
        QString key;
        QString name;
        rt::Currency purchase;
        rt::Currency sales;
    };
    QList<Group> groups;
    {
        // The transaction lets the checks and the sums read the same state of the data, and its
        // block ends before any question is asked, so it isn't held open while the clerk decides.
        dao::ReadTransaction read(db);
        const QVariant any = db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM (%1))").arg(headers),
                                       headerQuery.values);
        if (any.toLongLong() == 0) {
            summary.outcome = ClassSummary::Outcome::NoDocuments;
            return summary;
        }
        summary.classes = ReadClasses(db);
        if (summary.classes.isEmpty()) {
            summary.outcome = ClassSummary::Outcome::NoClasses;
            return summary;
        }
        const auto collect = [&](const QString& sql) {
            groups.clear();
            db.forEachRow(sql, headerQuery.values, [&](const QVariantList& row) {
                groups.append({row.value(0).toLongLong() != 0, row.value(1).toString(), row.value(2).toString(),
                               CurrencyOf(row.value(3)), CurrencyOf(row.value(4))});
                return true;
            });
        };
        collect(byClass);
        // Missing groups sort first, so the first group alone tells whether there are any. The
        // second pass replaces the groups of the first, so nothing is counted twice.
        if (!groups.isEmpty() && groups.first().missing)
            collect(withNames);
    }

    QList<ClassGroup> found;
    for (const Group& g : groups) {
        if (g.missing) {
            if (ask && ask(MissingDrugQuestion(g.key, g.name))) {
                summary.outcome = ClassSummary::Outcome::Stopped;
                return summary;
            }
            // A missing drug has no catalogue code to take a class from, so its amounts enter
            // neither the class rows nor the grand totals.
            continue;
        }
        found.append({g.key, g.purchase, g.sales});
    }
    if (!AddGroupsToClasses(found, ask, summary))
        summary.outcome = ClassSummary::Outcome::Stopped;
    return summary;
}

// Cells run row by row, six to a class, in the order of CategorySummaryColumns; the two must
// change together. A class without amounts still gets its row, with 0.00 and 0%.
QStringList ClassSummaryCells(const ClassSummary& summary)
{
    QStringList cells;
    cells.reserve(summary.classes.size() * 6);
    int number = 0;
    for (const ClassTotals& c : summary.classes) {
        cells << QString::number(++number) << c.name << AmountText(c.purchase) << AmountText(c.sales)
              << AmountText(c.margin()) << MarginRate(c.margin(), c.purchase);
    }
    return cells;
}

QStringList CategorySummaryColumns()
{
    return {QStringLiteral("序号"), QStringLiteral("药品编号"), QStringLiteral("货品金额(入价)"),
            QStringLiteral("货品金额(出价)"), QStringLiteral("进出差价"), QStringLiteral("差率(差/进)")};
}

SummaryDialogLink& CurrentSummaryDialog()
{
    static SummaryDialogLink link;
    return link;
}

void PrintCategorySummary(const lists::BoundQuery& headerQuery, const QString& lineTable,
                          const QString& subjectValue, const QString& subjectLabel, bool fromOutside)
{
    QWidget* owner = data::fMain();
    const StopQuestion ask = [](const QString& question) {
        return ui::MsgBox(question, ui::YesNo | ui::Question, QString(), data::fMain()) == ui::Answer::Yes;
    };
    ClassSummary summary;
    try {
        summary = SummariseDocumentLines(data::SharedDatabase(), headerQuery, lineTable, ask);
    } catch (...) {
        // Nothing was added up: whatever the answer, there is nothing left to print.
        data::ShowError(1);
        return;
    }
    switch (summary.outcome) {
    case ClassSummary::Outcome::NoDocuments:
        alerts::DisplayAlert(owner, QStringLiteral("无单据，不能统计金额！"), 3000, alerts::AlertSoundWarning);
        return;
    case ClassSummary::Outcome::NoClasses:
        alerts::DisplayAlert(owner, QStringLiteral("没有药品剂型资料！"), 3000, alerts::AlertSoundWarning);
        return;
    case ClassSummary::Outcome::Stopped:
        return;
    case ClassSummary::Outcome::Ready:
        break;
    }

    QStringList& names = lists::PrintFieldNames();
    QHash<QString, QString>& values = lists::PrintFieldValues();
    names = {QStringLiteral("进价合计"), QStringLiteral("售价合计"), QStringLiteral("差价合计")};
    values.clear();
    values.insert(QStringLiteral("进价合计"), AmountText(summary.purchase));
    values.insert(QStringLiteral("售价合计"), AmountText(summary.sales));
    values.insert(QStringLiteral("差价合计"), AmountText(summary.margin()));
    SummaryDialogLink& dialog = CurrentSummaryDialog();
    // The partner is read before close is called below, while the dialog is still there to ask.
    if (!fromOutside && dialog.partner) {
        const DialogPartner partner = dialog.partner();
        if (!partner.label.isEmpty()) {
            names << partner.label;
            values.insert(partner.label, partner.text);
        }
    }
    names << subjectLabel;
    values.insert(subjectLabel, subjectValue);

    if (dialog.close)
        dialog.close();
    lists::PrintCollectionList(true, CategorySummaryColumns(), ClassSummaryCells(summary),
                               subjectLabel + lineTable + QStringLiteral("分类统计"), 4);
}

void InstallCategorySummaryHook()
{
    masterdata::PrintCategorySummaryHook() = [](const lists::BoundQuery& headerQuery, const QString& lineTable,
                                                const QString& partner, const QString& label, bool flag) {
        PrintCategorySummary(headerQuery, lineTable, partner, label, flag);
    };
}

} // namespace qz::reports
