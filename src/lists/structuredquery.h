// The query the designer dialog puts together, as plain values: one table, conditions typed by
// their column, the connectors between them and two sort keys. From it come two things that
// never mix: the texts the user is shown (the condition list, the WHERE part, the whole SELECT,
// written as the users know them: '*' wildcards, "# date #") and the statement actually run,
// with quoted column names and every value bound. Use it wherever a user-built filter is run.
#pragma once

#include "platform/dao/fieldinfo.h"
#include "platform/dao/recordset.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <memory>

namespace qz::dao { class Database; }

namespace qz::lists {

// The six comparisons of the designer, by their captions "= ", ">", "<", "左含", "包含", "右含".
enum class QueryOperator { Equal, Greater, Less, LeftLike, Contains, RightLike };
QString OperatorCaption(QueryOperator op);

// How a condition joins the next one: 与 (and) or 或 (or).
enum class Connector { And, Or };
QString ConnectorText(Connector connector);

// "升序", "降序"; anything else ("无排序", nothing chosen) is no order.
enum class SortOrder { None, Ascending, Descending };
SortOrder SortOrderFromText(const QString& text);

struct QueryCondition {
    QString field;
    dao::FieldType type = dao::FieldType::Text;
    QueryOperator op = QueryOperator::Equal;
    QString value;                      // as typed: not trimmed
    Connector connector = Connector::And; // to the next condition; the last one's is never used
};

struct QuerySortKey {
    QString field; // empty: no key
    SortOrder order = SortOrder::None;
};

struct StructuredQuery {
    QString table;
    QList<QueryCondition> conditions;
    QuerySortKey first;
    QuerySortKey second;
};

// What a column type offers: the comparisons, and whether it can be a sort key (the numbers
// that can be ordered and the dates). Boolean: "= " only; whole numbers, Currency, Double and
// Date: "= ", ">", "<"; every other type: "= " and the three LIKE forms.
bool IsOperatorOffered(dao::FieldType type, QueryOperator op);
bool IsSortable(dao::FieldType type);

// The designer's check of a value for a column before it becomes a condition. Dates are read
// as everywhere a date is typed in these windows (ReadTypedDate: four-digit year, "-", "/" or
// "." between the parts, a day that exists).
struct ValueCheck {
    enum Result {
        Empty,    // nothing typed (or no column): nothing to check
        Accepted,
        Refused,  // message: column & why & "请重新输入条件值!"
        Overflow, // a 16-bit column given a whole number beyond it; message: "溢出"
    };
    Result result = Empty;
    QString message;
};
ValueCheck CheckConditionValue(const QString& field, dao::FieldType type, const QString& value);

// --- What the user is shown -----------------------------------------------------------------

// The condition text of the condition list, with its leading blank: " = '01'", " > # 2005-03-01 #",
// " LIKE '*维生素*'". The value stands as typed.
QString ConditionText(const QueryCondition& condition);
// " WHERE (a) AND (b) OR (c)": no other parentheses; empty without conditions.
QString DisplayWhere(const StructuredQuery& query);
// "SELECT * FROM " & table & the WHERE part & the sort. The sort needs a first key with an
// order: without one there is no ORDER BY at all (the second key is dropped too).
QString DisplaySql(const StructuredQuery& query);

// --- What is run ----------------------------------------------------------------------------

// The statement the engine runs: "(a) OR (b) AND (c)" grouped as shown (AND binds before OR),
// column and table names quoted, every value bound: text as typed, numbers as numbers, dates
// in the stored form, LIKE patterns with %, _ and \ escaped (ESCAPE '\'), a Boolean 1 as
// "<> 0". A date the reader refuses, or a Boolean other than 0 and 1, throws EngineError 3464.
dao::Recordset::Source BuildStatement(const StructuredQuery& query);

// Opens the statement as an updatable dynaset; when it holds rows, moves to the last and back to
// the first so the count is exact and the first row current. Engine refusals throw EngineError.
// ran, when given, receives the statement and values that were opened.
std::unique_ptr<dao::Recordset> OpenStructuredQuery(dao::Database& db, const StructuredQuery& query,
                                                    dao::Recordset::Source* ran = nullptr);

} // namespace qz::lists
