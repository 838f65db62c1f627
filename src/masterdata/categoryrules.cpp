/*
 * Builds the SQL that lists and filters the three category levels, and computes the next drug code
 * under a chosen category. Both query builders share selectList and parentConditions, so they
 * return the same columns and narrow by the same parents. Values are bound by position, so each
 * builder must append them in the order its placeholders appear. PickDrugCode checks the chosen
 * parents, joins their codes with SmallClassPart into a prefix and passes it to NextDrugCode,
 * which only reads the catalogue and reserves nothing.
 */
#include "masterdata/categoryrules.h"

#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/recordset.h"
#include "platform/dao/sqltext.h"
#include "platform/runtime/leadingnumber.h"

#include <cmath>

namespace qz::masterdata {

const QString CategoryCodeLengthText = QStringLiteral(
    "药品编号由 大类(1位)+中类(1位)+小类(2位)+药品编码(3位)组成， 大类及中类的编码长度不能超过1位(即0-9)，请重新输入！");
const QString NeedDaLeiText = QStringLiteral("请点击大类，选择其中的一个类别！如果没有大类，请先新增一个大类。");
const QString NeedZhongLeiText = QStringLiteral("请点击中类，选择其中的一个类别！如果没有中类，请先新增一个中类。");

namespace {

QString selectList(CategoryLevel level)
{
    QStringList quoted;
    for (const QString& c : CategoryColumns(level))
        quoted << dao::quoteIdentifier(c);
    return QStringLiteral("SELECT ") + quoted.join(QLatin1Char(',')) + QStringLiteral(" FROM ")
        + dao::quoteIdentifier(CategoryTable(level));
}

// The parents' conditions of a level and their values; empty for 大类.
QString parentConditions(CategoryLevel level, const QString& daLei, const QString& zhongLei, QVariantList& values)
{
    switch (level) {
    case CategoryLevel::DaLei:
        return {};
    case CategoryLevel::ZhongLei:
        values << daLei;
        return QStringLiteral("(\"Dept_No\" = ?)");
    case CategoryLevel::XiaoLei:
        values << daLei << zhongLei;
        return QStringLiteral("(\"Dept_No\" = ?) AND (\"Prod_Type\" = ?)");
    }
    return {};
}

[[noreturn]] void refuseStatement()
{
    throw dao::EngineError(dao::ErrorNumber::SyntaxError, QStringLiteral("查询语句的格式不正确。"));
}

} // namespace

QString CategoryTable(CategoryLevel level)
{
    switch (level) {
    case CategoryLevel::DaLei:
        return QStringLiteral("Prod_Dept");
    case CategoryLevel::ZhongLei:
        return QStringLiteral("Prod_Type");
    case CategoryLevel::XiaoLei:
        return QStringLiteral("Prod_Seek");
    }
    return QStringLiteral("Prod_Dept");
}

QStringList CategoryColumns(CategoryLevel level)
{
    QStringList columns{QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("备注")};
    // The parent codes come last, so code, name and remark keep positions 0 to 2 at every level.
    if (level != CategoryLevel::DaLei)
        columns << QStringLiteral("Dept_No");
    if (level == CategoryLevel::XiaoLei)
        columns << QStringLiteral("Prod_Type");
    return columns;
}

lists::BoundQuery CategoryLevelQuery(CategoryLevel level, const QString& daLei, const QString& zhongLei)
{
    lists::BoundQuery q;
    q.sql = selectList(level);
    const QString parents = parentConditions(level, daLei, zhongLei, q.values);
    if (!parents.isEmpty())
        q.sql += QStringLiteral(" WHERE ") + parents;
    return q;
}

// Splits the designer's statement into conditions and order, then rebuilds it on this level's own
// column list. For 中类 under 大类 "1", a designed condition C becomes WHERE ("Dept_No" = ?) AND (C),
// with "1" bound first.
lists::BoundQuery CategoryFilterQuery(CategoryLevel level, const QString& daLei, const QString& zhongLei,
                                      const lists::BoundQuery& designed)
{
    // The designer writes "SELECT * FROM <table>", then " WHERE <conditions>" and/or
    // " ORDER BY <keys>"; its values are bound, so no user text stands in the statement.
    const QString head = QStringLiteral("SELECT * FROM ") + dao::quoteIdentifier(CategoryTable(level));
    // The head names this level's table, so a statement designed for another level is refused too.
    if (!designed.sql.startsWith(head))
        refuseStatement();
    QString rest = designed.sql.mid(head.size());
    QString order;
    // The order is cut off first because the parents' conditions must go in before it; it is put
    // back unchanged at the end.
    const qsizetype orderAt = rest.lastIndexOf(QLatin1String(" ORDER BY "));
    if (orderAt >= 0) {
        order = rest.mid(orderAt);
        rest.truncate(orderAt);
    }
    QString where;
    if (!rest.isEmpty()) {
        if (!rest.startsWith(QLatin1String(" WHERE ")))
            refuseStatement();
        where = rest.mid(7);
    }

    lists::BoundQuery q;
    q.sql = selectList(level);
    QStringList terms;
    const QString parents = parentConditions(level, daLei, zhongLei, q.values);
    if (!parents.isEmpty())
        terms << parents;
    // The brackets keep an OR in the designer's conditions from escaping the parents: without
    // them, P AND A OR B would also return rows of other parents.
    if (!where.isEmpty())
        terms << QLatin1Char('(') + where + QLatin1Char(')');
    // Appended after the parents' values, matching the order of the terms.
    q.values += designed.values;
    if (!terms.isEmpty())
        q.sql += QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
    q.sql += order;
    return q;
}

int CategoryCodeMaxLength(CategoryLevel level)
{
    return level == CategoryLevel::XiaoLei ? 2 : 1;
}

bool CategoryCodeTooLong(CategoryLevel level, const QString& code)
{
    return code.size() > CategoryCodeMaxLength(level);
}

QString SmallClassPart(const QString& codeBox)
{
    if (codeBox.isEmpty())
        return QStringLiteral("00");
    // Sign and fraction are dropped, so 5.7 becomes 5 and is then padded to "05".
    const double value = rt::LeadingNumber(codeBox);
    QString text = QString::number(static_cast<qlonglong>(std::trunc(std::fabs(value))));
    if (text.size() == 1)
        text.prepend(QLatin1Char('0'));
    return text;
}

// Gaps are not refilled: with 1205001 and 1205007 stored, prefix "1205" gives 1205008.
QString NextDrugCode(dao::Database& db, const QString& prefix)
{
    // The prefix is escaped so that a % or _ in it matches literally instead of as a wildcard.
    auto rs = db.openRecordset(QStringLiteral("SELECT \"编号\" FROM \"药品名录\" WHERE \"编号\" LIKE ? ESCAPE '\\'"),
                               dao::RecordsetType::Snapshot, {dao::escapeLike(prefix) + QLatin1Char('%')});
    qlonglong greatest = 0;
    const qsizetype length = prefix.size() + DrugSerialWidth;
    for (; !rs->eof(); rs->moveNext()) {
        const QString code = rs->field(0).value().toString();
        if (code.size() != length)
            continue; // another layout of code: not a serial of ours
        const QString serial = code.right(DrugSerialWidth);
        // Compared with ASCII 0 to 9 directly, so a code with letters or other scripts' digits in
        // its serial is passed over.
        bool digits = true;
        for (QChar c : serial)
            digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (digits)
            greatest = std::max(greatest, serial.toLongLong());
    }
    return prefix + QStringLiteral("%1").arg(greatest + 1, DrugSerialWidth, 10, QLatin1Char('0'));
}

PickerOutcome PickDrugCode(dao::Database& db, const QString& daLei, const QString& zhongLei, bool xiaoLeiShown,
                           const QString& codeBox)
{
    PickerOutcome out;
    // The parents are checked from the top down, so the operator is sent to the highest level
    // still unchosen.
    if (daLei.isEmpty()) {
        out.step = PickerOutcome::NeedDaLei;
        return out;
    }
    if (zhongLei.isEmpty()) {
        out.step = PickerOutcome::NeedZhongLei;
        return out;
    }
    // codeBox is read as a 小类 code only once that tab is shown; until then no code is computed.
    if (!xiaoLeiShown) {
        out.step = PickerOutcome::ShowXiaoLei;
        return out;
    }
    out.step = PickerOutcome::Code;
    // 大类 "1", 中类 "2" and box "5" make the prefix "1205", and the first code under it is "1205001".
    out.code = NextDrugCode(db, daLei + zhongLei + SmallClassPart(codeBox));
    return out;
}

} // namespace qz::masterdata
