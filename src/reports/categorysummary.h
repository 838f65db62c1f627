// The summary of documents by drug class: the lines of the chosen headers added up per row of
// Prod_Dept (a drug belongs to the class whose 编号 is the first character of its code), in
// one GROUP BY statement with exact money sums, and previewed as a six-column list. The stock
// report's class summary shares the class table and its questions.
#pragma once

#include "lists/stockrules.h"
#include "platform/runtime/currency.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace qz::dao { class Database; }

namespace qz::reports {

// One class of Prod_Dept with what was added to it.
struct ClassTotals {
    QString code;
    QString name;
    rt::Currency purchase; // 进价合计 / 货品金额(入)
    rt::Currency sales;    // 售价合计 / 货品金额(出)
    rt::Currency margin() const { return sales - purchase; }
};

// What a class summary adds up, before it is printed.
struct ClassSummary {
    enum class Outcome { Ready, NoDocuments, NoClasses, Stopped };
    Outcome outcome = Outcome::Ready;
    QList<ClassTotals> classes; // every Prod_Dept row, in stored order
    rt::Currency purchase;
    rt::Currency sales;
    rt::Currency margin() const { return sales - purchase; }
};

// Asked when a drug or a class is missing; true (Yes) stops the whole summary.
using StopQuestion = std::function<bool(const QString& question)>;

QString MissingDrugQuestion(const QString& code, const QString& name);
QString MissingClassQuestion(const QString& classCode);

// "0%" when purchase is exactly 0, else margin / purchase × 100 as "0.00" and "%".
QString MarginRate(rt::Currency margin, rt::Currency purchase);

// The rows of Prod_Dept in stored order (no money yet).
QList<ClassTotals> ReadClasses(dao::Database& db);

// One group of amounts under the first character of a drug code.
struct ClassGroup {
    QString classCode;
    rt::Currency purchase;
    rt::Currency sales;
};

// Adds the groups into their classes (first Prod_Dept row whose 编号 equals the group's class
// code, without regard to case) and into the totals. A group without a class asks once per
// class code; Yes stops (false), No leaves the group out.
bool AddGroupsToClasses(const QList<ClassGroup>& groups, const StopQuestion& ask, ClassSummary& into);

// The document lines of lineTable under the headers that headerQuery selects (which selects
// 单号), added up per class in one statement and one read transaction. A line whose drug is
// not in 药品名录 asks once per code and name; Yes stops, No leaves its lines out.
ClassSummary SummariseDocumentLines(dao::Database& db, const lists::BoundQuery& headerQuery,
                                    const QString& lineTable, const StopQuestion& ask);

// The cells of a class summary: six per class (number, name, the three amounts as "0.00",
// the margin rate).
QStringList ClassSummaryCells(const ClassSummary& summary);
QString AmountText(rt::Currency amount); // "0.00"

// The columns of the document summary.
QStringList CategorySummaryColumns();

// What the summary dialog adds when it calls: its partner field (kinds 2, 5, 7).
struct DialogPartner {
    QString label; // "供应商", "目标库房", "客户"; empty for the other kinds
    QString text;  // the partner box's text
};

// The dialog currently open, as the summary reads it: its partner and a way to close it.
// Set by the summary dialog while it is open; empty functions otherwise.
struct SummaryDialogLink {
    const void* owner = nullptr;
    std::function<DialogPartner()> partner;
    std::function<void()> close;
};
SummaryDialogLink& CurrentSummaryDialog();

// `PrintCategorySummary`: adds up, tells (alerts, questions) and previews the summary under
// the title subjectLabel + lineTable + "分类统计". Errors are asked with ShowError(1).
void PrintCategorySummary(const lists::BoundQuery& headerQuery, const QString& lineTable,
                          const QString& subjectValue, const QString& subjectLabel, bool fromOutside);

// Sets the partner windows' 统计单 to PrintCategorySummary.
void InstallCategorySummaryHook();

} // namespace qz::reports
