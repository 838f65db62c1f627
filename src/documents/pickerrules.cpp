/*
 * Decides, without any window, what the pickers find, offer and do next. A typed text goes either
 * through TypingChain, which seeks an exact match column by column, or through SearchCatalogue,
 * which picks a rule, builds its bound query and collects candidate rows. The walk functions take
 * the caller's state and return the first stop still open; they change unitChecked alone, so the
 * visited flags are the caller's to set. Query results are read by position, which ties every
 * column list to the code that reads it.
 */
#include "documents/pickerrules.h"

#include "data/batchprice.h"
#include "data/columnvalue.h"
#include "data/druglookup.h"
#include "platform/dao/database.h"
#include "platform/dao/sqltext.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "platform/runtime/leadingnumber.h"
#include "platform/runtime/moneytext.h"
#include "platform/runtime/readtext.h"

#include <QStringList>

#include <cmath>
#include <exception>

namespace qz::documents {

using data::HalfWidth;

namespace {

const QString Catalogue = QStringLiteral("药品名录");

QString q(const QString& name)
{
    return dao::quoteIdentifier(name);
}

QString text(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

double number(const QVariant& v)
{
    return v.isNull() ? 0.0 : v.toDouble();
}

const QStringList& DrugColumns()
{
    // DrugOfRow reads these by position, from 0 for 编号 to 17 for 无批号, so a column can be added or
    // moved only in both places. FindDrugBy also uses the list as the set of fields it accepts.
    static const QStringList columns = {
        QStringLiteral("编号"),     QStringLiteral("名称"),     QStringLiteral("拼音码"),   QStringLiteral("规格"),
        QStringLiteral("产地"),     QStringLiteral("生产企业"), QStringLiteral("批准文号"), QStringLiteral("整量单位"),
        QStringLiteral("散量单位"), QStringLiteral("包装规格"), QStringLiteral("剂型"),     QStringLiteral("整散比"),
        QStringLiteral("中包装"),   QStringLiteral("进价"),     QStringLiteral("售价"),     QStringLiteral("售价2"),
        QStringLiteral("零售价"),   QStringLiteral("无批号")};
    return columns;
}

CatalogDrug DrugOfRow(const QVariantList& r)
{
    CatalogDrug d;
    d.code = text(r.value(0));
    d.name = text(r.value(1));
    d.pinyin = text(r.value(2));
    d.guiGe = text(r.value(3));
    d.origin = text(r.value(4));
    d.maker = text(r.value(5));
    d.approval = text(r.value(6));
    d.wholeUnit = text(r.value(7));
    d.looseUnit = text(r.value(8));
    d.packing = text(r.value(9));
    d.form = text(r.value(10));
    // Both units must be filled before this line, because PackRatio is given them too. Without a
    // ratio the drug calculates with 1, and ratioSet keeps that stand-by 1 apart from a real one.
    const std::optional<double> ratio = data::PackRatio(r.value(11), d.wholeUnit, d.looseUnit);
    d.ratio = ratio.value_or(1.0);
    d.ratioSet = ratio.has_value();
    d.midPack = number(r.value(12));
    d.cost = number(r.value(13));
    d.sale = number(r.value(14));
    d.sale2 = number(r.value(15));
    d.retail = number(r.value(16));
    // Anything but 0 counts as set, so a flag stored as -1 reads the same as one stored as 1.
    d.noBatch = !r.value(17).isNull() && r.value(17).toDouble() != 0;
    return d;
}

QString AsciiLower(const QString& s)
{
    // Only A to Z are lowered, because NOCASE folds just these 26 letters. QString::toLower would
    // also change letters such as É, and the range bounds would then disagree with the index
    // order.
    QString out = s;
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return out;
}

// The smallest text above every text that begins with prefix under NOCASE, or "" when there
// is none to give (the LIKE alone then decides).
QString UpperBound(const QString& prefix)
{
    // Works on code points, so a character stored as a surrogate pair is raised as one. "AB"
    // becomes "ab" and then "ac", and the texts beginning with "ab" in either case sort from "ab"
    // up to but not including "ac". Lowering first matters for "Z": raised as it stands it would
    // give "[", which sorts below "z", and the range would be empty.
    QList<uint> points = AsciiLower(prefix).toUcs4();
    if (points.isEmpty())
        return QString();
    uint& last = points.last();
    // U+10FFFF is the last code point and has no successor.
    if (last >= 0x10FFFF)
        return QString();
    ++last;
    // U+D800 to U+DFFF are surrogates and no characters of their own, so the successor of U+D7FF
    // is U+E000.
    if (last >= 0xD800 && last <= 0xDFFF)
        last = 0xE000;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), points.size());
}

// column begins with value: a range the column's index answers, and the LIKE that makes the
// match exact; the value is bound and matched literally.
void AddPrefix(QStringList& where, QVariantList& values, const QString& column, const QString& value)
{
    // An empty value has no upper bound, so it adds just LIKE '%', which takes every row whose
    // column is not Null.
    const QString upper = UpperBound(value);
    if (!upper.isEmpty()) {
        where << QStringLiteral("%1 >= ? AND %1 < ?").arg(q(column));
        // Binding is by position: lower bound, upper bound and then the LIKE pattern must be
        // appended in the order of their question marks.
        values << AsciiLower(value) << upper;
    }
    where << QStringLiteral("%1 LIKE ? ESCAPE '\\'").arg(q(column));
    values << dao::escapeLike(value) + QLatin1Char('%');
}

void AddContains(QStringList& where, QVariantList& values, const QString& column, const QString& value)
{
    where << QStringLiteral("%1 LIKE ? ESCAPE '\\'").arg(q(column));
    // A pattern that starts with % gives no fixed beginning to seek, so no index range is added as
    // in AddPrefix.
    values << QLatin1Char('%') + dao::escapeLike(value) + QLatin1Char('%');
}

} // namespace

double CatalogDrug::inUnit(double loosePrice, const QString& unit) const
{
    // The comparison is exact. For a drug stored with "盒 ", the text "盒" would get the loose
    // price, so the unit should be passed as TypedUnit returns it.
    return unit == wholeUnit ? data::WholeUnitPrice(loosePrice, ratio) : loosePrice;
}

QStringList CatalogDrug::units() const
{
    return data::DrugUnitChoices(wholeUnit, looseUnit);
}

std::optional<QString> TypedUnit(const CatalogDrug& drug, const QString& typed)
{
    const QStringList units = drug.units();
    if (units.contains(typed))
        return typed;
    // Blanks at either end of either side go: the clerk's input method leaves "盒 ", an import
    // may have stored one. The unit taken is the drug's as stored, so the line names it as the
    // catalogue does.
    const QString trimmed = typed.trimmed();
    // All matches are collected, since a unit is taken here only when it is the single one. For a
    // drug with "盒" and "盒 ", the text " 盒 " finds two and is settled by the trimmed form below.
    QStringList alike;
    for (const QString& unit : units)
        if (unit.trimmed() == trimmed)
            alike << unit;
    if (alike.size() == 1)
        return alike.first();
    // Two units alike but for a blank ("盒" and "盒 "): the one the text is without its own.
    if (units.contains(trimmed))
        return trimmed;
    // Also reached when both units carry blanks, such as "盒 " and " 盒", and "盒" is typed: nothing
    // tells which is meant.
    return std::nullopt;
}

QString UnitRefusalText(const CatalogDrug& drug, const QString& typed)
{
    return data::UnitRefusalText(drug.shownName(), drug.units(), typed);
}

QString OfferedPriceText(const CatalogDrug& drug, double loosePrice, const QString& unit, int minDecimals)
{
    return rt::FullPriceText(drug.inUnit(loosePrice, unit), minDecimals);
}

std::optional<CatalogDrug> FindDrugBy(dao::Database& db, const QString& field, const QString& value)
{
    // The field name becomes part of the SQL text and cannot be bound, so a name outside the
    // column list is turned away before the statement is built.
    if (value.isEmpty() || !DrugColumns().contains(field))
        return std::nullopt;
    QStringList cols;
    for (const QString& c : DrugColumns())
        cols << q(c);
    // The name is matched as typed; codes and initials as typed (a code stored in full-width
    // forms is found as it is), then in their half-width form.
    const QStringList keys = data::LookUpTexts(field, value);
    // The sort by field and then rowid settles duplicates: among rows with an equal key the one
    // with the lowest rowid is taken.
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %3, rowid LIMIT 1")
                            .arg(cols.join(QLatin1Char(',')), q(Catalogue), q(field));
    std::optional<CatalogDrug> found;
    for (const QString& key : keys) {
        db.forEachRow(sql, {key}, [&](const QVariantList& row) {
            found = DrugOfRow(row);
            return false;
        });
        if (found)
            break;
    }
    return found;
}

bool TypingChain(dao::Database& db, const QString& value, const std::function<bool(const QString&, const QString&)>& seek)
{
    // The order decides when a text fits several columns: initials win over a code, and a code
    // over a name. The second pass hands seek the spelling as stored, so that an exact seek can
    // hit that row.
    const QString fields[] = {QStringLiteral("拼音码"), QStringLiteral("编号"), QStringLiteral("名称")};
    for (const QString& field : fields)
        if (seek(field, value))
            return true;
    // Only when nothing holds the text as typed: a look-alike never hides an exact match in a
    // later column, and a hit costs what it did.
    for (const QString& field : fields)
        for (const QString& stored : data::StoredLookAlikes(db, Catalogue, field, value))
            if (seek(field, stored))
                return true;
    return false;
}

std::optional<CatalogDrug> TypingLookUp(dao::Database& db, const QString& value)
{
    std::optional<CatalogDrug> drug;
    // Each seek overwrites drug, a miss with nullopt, so after the chain it holds the hit or
    // nothing and the returned bool is not needed.
    TypingChain(db, value, [&](const QString& field, const QString& key) {
        drug = FindDrugBy(db, field, key);
        return drug.has_value();
    });
    return drug;
}

SearchRule FirstSearchRule(const QString& value)
{
    const QString t = HalfWidth(value);
    // The number test comes before the others, so "10" is a code prefix. "a+" then goes to the
    // initials, "阿+" to the name prefix and "阿" to the name search.
    if (rt::ReadAsExactNumber(t).has_value())
        return SearchRule::CodePrefix;
    // front() must not be called on an empty string. The null character used instead fails both
    // letter tests, so an empty text ends at NameContains.
    const QChar first = t.isEmpty() ? QChar() : t.front();
    if ((first >= QLatin1Char('A') && first <= QLatin1Char('Z')) || (first >= QLatin1Char('a') && first <= QLatin1Char('z')))
        return SearchRule::PinyinPrefix;
    if (t.endsWith(QLatin1Char('+')))
        return SearchRule::NamePrefix;
    return SearchRule::NameContains;
}

BoundQuery CandidateQuery(SearchRule rule, const QString& value, const std::optional<QString>& zeroStockRoom, int limit)
{
    BoundQuery query;
    QStringList where;
    switch (rule) {
    case SearchRule::CodePrefix:
        // Blanks around the number are dropped; otherwise the prefix " 12" would miss the code
        // 1203.
        AddPrefix(where, query.values, QStringLiteral("编号"), HalfWidth(value).trimmed());
        break;
    case SearchRule::PinyinPrefix:
        AddPrefix(where, query.values, QStringLiteral("拼音码"), HalfWidth(value));
        break;
    case SearchRule::NamePrefix:
        // The trailing "+" is the rule's mark, never part of the name.
        AddPrefix(where, query.values, QStringLiteral("名称"), value.left(value.size() - 1));
        break;
    case SearchRule::NameContains:
        AddContains(where, query.values, QStringLiteral("名称"), value);
        break;
    case SearchRule::OriginContains:
        AddContains(where, query.values, QStringLiteral("产地"), value);
        break;
    }
    // EXISTS keeps one row per drug, where a join would list a drug with three batches three
    // times. The test is <> 0, so a batch with a negative quantity also keeps its drug in the
    // list.
    if (zeroStockRoom) {
        where << QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE %1.%2 = %3.%2 AND %1.%4 = ? AND %1.%5 <> 0)")
                     .arg(q(QStringLiteral("FCKC")), q(QStringLiteral("编号")), q(Catalogue), q(QStringLiteral("库房")),
                          q(QStringLiteral("数量")));
        // Appended after the rule's own values because its question mark stands last in the WHERE.
        query.values << *zeroStockRoom;
    }
    query.sql = QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5")
                    .arg(q(QStringLiteral("编号")), q(QStringLiteral("名称")), q(QStringLiteral("产地")), q(Catalogue),
                         where.join(QStringLiteral(" AND ")));
    // The statement has no ORDER BY, so which rows a limit keeps is not defined. That suits the
    // test for any row in SearchCatalogue, which needs no particular one.
    if (limit > 0)
        query.sql += QStringLiteral(" LIMIT %1").arg(limit);
    return query;
}

SearchResult SearchCatalogue(dao::Database& db, const QString& value, const std::optional<QString>& zeroStockRoom)
{
    SearchResult result;
    // Without this an empty text would reach NameContains as '%%' and list every drug that has a
    // name.
    if (value.isEmpty())
        return result;
    auto rowsOf = [&](SearchRule rule, const std::optional<QString>& room) {
        QList<Candidate> rows;
        const BoundQuery query = CandidateQuery(rule, value, room);
        db.forEachRow(query.sql, query.values, [&](const QVariantList& r) {
            rows.append({text(r.value(0)), text(r.value(1)), text(r.value(2))});
            return true;
        });
        return rows;
    };
    // Asks without the room whether the rule matches at all; the limit of 1 spares reading the
    // other rows.
    auto anyRow = [&](SearchRule rule) {
        bool any = false;
        const BoundQuery query = CandidateQuery(rule, value, std::nullopt, 1);
        db.forEachRow(query.sql, query.values, [&](const QVariantList&) {
            any = true;
            return false;
        });
        return any;
    };
    const SearchRule cascade[] = {FirstSearchRule(value), SearchRule::OriginContains, SearchRule::PinyinPrefix};
    for (int i = 0; i < 3; ++i) {
        // Set before the rows are known, so an empty result still names the rule where the search
        // ended. If "amx" matches two drugs by initials and neither has stock in the room, the
        // result is an empty list under PinyinPrefix and no search by origin follows.
        result.rule = cascade[i];
        result.rows = rowsOf(cascade[i], zeroStockRoom);
        if (!result.rows.isEmpty() || i == 2)
            break;
        // Filtered out is not "no row": the search stays with this rule.
        if (zeroStockRoom && anyRow(cascade[i]))
            break;
    }
    return result;
}

QString CandidateText(const Candidate& candidate, bool blankBeforeBracket)
{
    // left(6) leaves a shorter origin whole, and an empty one still gives "[]".
    return candidate.name + (blankBeforeBracket ? QStringLiteral(" [") : QStringLiteral("[")) + candidate.origin.left(6)
           + QLatin1Char(']');
}

QString StockText(double quantity, const QString& unit, const QString& room)
{
    return rt::NumberText(quantity) + unit + QStringLiteral("(库房:") + room + QLatin1Char(')');
}

double BoxValue(const QString& value)
{
    try {
        return rt::LeadingNumber(value);
    } catch (const std::exception&) {
        return 0; // a number beyond any range reads as none, as an unreadable box does
    }
}

QString StockInQuantityText(double quantity)
{
    if (quantity >= 1)
        return rt::NumberText(quantity);
    // Zero, fractions and negative quantities come this way. The pattern can leave a bare point at
    // the end, as in "-2.", which the next step cuts off.
    QString s = rt::Format(quantity, QStringLiteral("0.####"));
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

QDate ExpiryProposal(const QDate& today)
{
    // Starting from day 1 keeps the date valid in every month. From 29 February 2024 it goes to 1
    // February 2026, then 1 March, then back one day to 28 February 2026; keeping the 29th would
    // have given an invalid date.
    return QDate(today.year() + 2, today.month(), 1).addMonths(1).addDays(-1);
}

QDate ExpiryMonthEnd(const QDate& date)
{
    // An invalid date stays invalid, since its year, month and day count are all 0.
    return QDate(date.year(), date.month(), date.daysInMonth());
}

QDate NoExpiryDate()
{
    return rt::NoExpiryDate();
}

bool UnitStops(bool unitsEqual, const QString& unitText, bool& unitChecked)
{
    // Equal units mark the step as done, yet an empty unit text still stops below. With different
    // units and "盒" in the box, the first Enter stops and sets the mark, and the second passes.
    if (unitsEqual)
        unitChecked = true;
    if (!unitText.isEmpty() && unitChecked)
        return false;
    unitChecked = true;
    return true;
}

StockInStop NextStockInStop(StockInWalk& w)
{
    // Every Enter runs the tests again from the top, so the order of these lines is the order of
    // the stops. A cost put back to 0 after later boxes were visited brings the walk back to
    // CostZero.
    if (UnitStops(w.unitsEqual, w.unitText, w.unitChecked))
        return StockInStop::Unit;
    if (auto stop = PriceStop<StockInStop>(w.visitedCost, w.cost, w.visitedSale, w.sale))
        return *stop;
    if (!w.visitedSale2)
        return StockInStop::Sale2Visit;
    if (!w.visitedRetail)
        return StockInStop::RetailVisit;
    // This tests the value and not a visited flag, so the walk cannot get past a quantity of 0
    // however often Enter is pressed.
    if (w.quantity == 0)
        return StockInStop::Quantity;
    if (!w.visitedBatch)
        return StockInStop::BatchVisit;
    // A drug without an expiry carries the NoExpiryDate value and skips this stop.
    if (w.expiry != NoExpiryDate() && !w.visitedExpiry)
        return StockInStop::ExpiryVisit;
    // The packing box is a stop only while the expiry box is disabled; otherwise the walk goes
    // from the expiry straight to the form.
    if (!w.expiryEnabled && !w.visitedPacking)
        return StockInStop::PackingVisit;
    if (!w.visitedForm)
        return StockInStop::FormVisit;
    return StockInStop::WriteLine;
}

PickerMode ModeOfCaption(const QString& activeCaption, const QString& ownCaption, bool activeIsPicker)
{
    // Tested first, so that a picker that is itself the active document can never reach a mode
    // that writes a line.
    if (activeIsPicker || activeCaption == ownCaption)
        return PickerMode::ShowOnly;
    if (activeCaption == QStringLiteral("采购计划"))
        return PickerMode::Plan;
    if (activeCaption == QStringLiteral("库存退货"))
        return PickerMode::Return;
    // A caption not known here gets the strictest mode, the one with the stock checks. Captions
    // are compared exactly, so renaming the plan or return window would bring it here.
    return PickerMode::StockOut;
}

bool ModeTakesBatch(PickerMode mode)
{
    // Has to agree with NextSharedStop, which asks for a batch in just these two modes.
    return mode == PickerMode::Return || mode == PickerMode::StockOut;
}

SharedStop NextSharedStop(SharedWalk& w)
{
    if (w.mode == PickerMode::ShowOnly)
        return SharedStop::ShowOnly;
    // Comes before the unit step, so a drug without stock is refused before anything is asked
    // about it.
    if (w.mode == PickerMode::StockOut && w.stock <= 0)
        return SharedStop::NoStock;
    if (UnitStops(w.unitsEqual, w.unitText, w.unitChecked))
        return SharedStop::Unit;
    if (w.mode != PickerMode::Plan) {
        // Tested at each Enter, also after the batch is chosen: with 2 in stock and 3 wanted the
        // walk stays here until one of them changes. An equal quantity passes, and so does an
        // empty 0, which is caught after the batch step.
        if (w.mode == PickerMode::StockOut && w.stock < w.quantity)
            return SharedStop::TooMuch;
        if (!w.batchDone)
            return SharedStop::BatchStep;
    }
    if (w.quantity == 0)
        return SharedStop::Quantity;
    return PriceStop<SharedStop>(w.visitedCost, w.cost, w.visitedSale, w.sale).value_or(SharedStop::WriteLine);
}

// The first sort key is a comparison that gives 0 for a batch with an 效期 and 1 for one where it is
// Null or empty. That puts the undated batches last, where a plain ascending sort would put them
// first.
BoundQuery BatchQuery(const QString& code, const QString& room, bool withStockOnly)
{
    // Index must stay at place 16, counted from 0, because BatchKeyField points there. A field
    // added before it would make the chooser read the wrong column as the row's key.
    static const char* const fields[] = {"编号", "名称", "规格", "数量", "单位", "批号", "进货日期", "效期",
                                         "进价", "售价", "售价2", "零售价", "生产企业", "包装规格", "剂型", "备注", "Index"};
    QStringList cols;
    for (const char* f : fields) {
        const QString field = QString::fromUtf8(f);
        // A drug of one unit lists its batches in that unit, as its pickers name it.
        cols << (field == QStringLiteral("单位") ? data::ShownStockUnitSql(q(QStringLiteral("FCKC"))) + QStringLiteral(" AS ") + q(field)
                                                 : q(field));
    }
    BoundQuery query;
    query.sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND %4 = ?")
                    .arg(cols.join(QLatin1Char(',')), q(QStringLiteral("FCKC")), q(QStringLiteral("编号")),
                         q(QStringLiteral("库房")));
    // A batch with a negative quantity passes this test and is listed.
    if (withStockOnly)
        query.sql += QStringLiteral(" AND %1 <> 0").arg(q(QStringLiteral("数量")));
    // The batch that expires first on top, where the chooser starts: the clerk who only presses
    // Enter sells it first. Batches without an expiry come last; equal ones in stored order.
    query.sql += QStringLiteral(" ORDER BY coalesce(%1, '') = '', %1, rowid").arg(q(QStringLiteral("效期")));
    query.values = {code, room};
    return query;
}

double CheckSameValue(const QList<GridLine>& lines, const QString& rowKey, const LooseConverter& toLoose)
{
    double sum = 0;
    // Lines without a known batch row also hold an empty key. Comparing them with an empty rowKey
    // would add up lines that have nothing to do with one another.
    if (rowKey.isEmpty())
        return sum;
    for (const GridLine& line : lines)
        if (line.rowKey.compare(rowKey, Qt::CaseInsensitive) == 0)
            sum += toLoose(line.code, line.unit, line.quantity);
    // Where ten loose units make a box, lines of 2 boxes and 5 loose units on the same row give
    // 25.
    return sum;
}

ChooserStep ChooserConfirm(int iOpration, float same, float left, float wanted, bool armed, bool quantityEmpty)
{
    // Comes before the quantity checks: a batch already in the grid is refused whatever the box
    // holds.
    if (iOpration == 8 && same != 0)
        return ChooserStep::RefuseInGrid;
    if (quantityEmpty)
        return ChooserStep::Arm;
    // Comes before armed is looked at, so an armed chooser still asks. With a stock of 10 and 4
    // already in the grid, 6 are left: wanting 7 asks, while wanting 6 arms at the first Enter and
    // writes back at the second.
    if (iOpration != 8 && wanted > left)
        return ChooserStep::AskShortage;
    return armed ? ChooserStep::WriteBack : ChooserStep::Arm;
}

QString ShortageQuestion(float same)
{
    return QStringLiteral("该批号药品本次已录入：") + rt::NumberText(double(same))
           + QStringLiteral("，剩余库存数不足！按确定重新选择药品,取消则重新输入库存数！");
}

ReturnHint FindReturnHint(dao::Database& db, bool saleReturn, const QString& partner, const QString& code,
                          const QString& batch)
{
    // The two kinds of return read different tables but share one statement. Its line and header
    // tables must both have 单号, which joins them.
    const QString lines = saleReturn ? QStringLiteral("销售药品") : QStringLiteral("入库药品");
    const QString header = saleReturn ? QStringLiteral("药品销售") : QStringLiteral("入库资料");
    const QString partnerColumn = saleReturn ? QStringLiteral("客户") : QStringLiteral("供货商");
    const QString sql =
        QStringLiteral("SELECT h.%1, h.%2, l.%3, l.%4 FROM %5 AS l INNER JOIN %6 AS h ON l.%7 = h.%7 "
                       "WHERE h.%1 = ? AND l.%8 = ? AND l.%9 = ? LIMIT 1")
            .arg(q(partnerColumn), q(QStringLiteral("日期")), q(QStringLiteral("数量")), q(QStringLiteral("单位")), q(lines),
                 q(header), q(QStringLiteral("单号")), q(QStringLiteral("编号")), q(QStringLiteral("批号")));
    // With LIMIT 1 the callback runs at most once, and found stays false when no line matches.
    ReturnHint hint;
    db.forEachRow(sql, {partner, code, batch}, [&](const QVariantList& r) {
        hint.found = true;
        // A stored value that does not read as a date is shown as its own text, so the hint still
        // has something in the day's place.
        const QDateTime when = r.value(1).toDateTime();
        const QString day = when.isValid() ? when.date().toString(QStringLiteral("yyyy-M-d")) : text(r.value(1));
        // A Null quantity leaves the amount out, where a conversion to a number would show 0.
        const QString amount = r.value(2).isNull() ? QString() : rt::NumberText(r.value(2).toDouble());
        if (saleReturn)
            hint.text = QStringLiteral("提示:") + text(r.value(0)) + QStringLiteral(" 于 ") + day + QStringLiteral("日购此药品共")
                        + amount + text(r.value(3)) + QStringLiteral("！");
        else
            hint.text = QStringLiteral("提示:") + day + QStringLiteral(" 日从‘") + text(r.value(0)) + QStringLiteral("’处购此药品共")
                        + amount + text(r.value(3)) + QStringLiteral("！");
        return false;
    });
    // The text is filled in this case too, so the caller can show it without testing found, which
    // is then needed just for the colour.
    if (!hint.found)
        hint.text = saleReturn ? QStringLiteral("此药品在销售资料里没有找到，请检查此药品是否出售过给‘") + partner + QStringLiteral("’")
                               : QStringLiteral("此药品在入库资料里没有找到，请检查此药品是否从‘") + partner + QStringLiteral("’所购进！");
    return hint;
}

} // namespace qz::documents
