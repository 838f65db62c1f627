#include "data/documentstore.h"

#include "data/batchprice.h"
#include "data/counters.h"
#include "data/documentcheck.h"
#include "data/documenttotals.h"
#include "data/documentversion.h"
#include "data/druglookup.h"
#include "data/exchangefile.h"
#include "data/errorreport.h"
#include "data/postinganswers.h"
#include "data/readinmarks.h"
#include "data/reporter.h"
#include "data/stockkey.h"
#include "data/stockposting.h"
#include "data/stockqty.h"
#include "data/writeretry.h"
#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/query.h"
#include "platform/dao/sqltext.h"
#include "platform/dao/transaction.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"

#include <QHash>
#include <QSet>
#include <cmath>
#include <memory>
#include <vector>

namespace qz::data {

namespace {

// Ends a run whose reason the user has been told (an alert): the transaction rolls back.
struct Refused {};
// Ends a run that met a question: the transaction rolls back, the question is asked, the
// operation runs again.
struct NeedsAnswerStop {};

// Quantities set or derived from a count keep four decimals: 3.33333333333333 盒 at a ratio of
// 3 is 10 粒, not 9.99999999999999.
[[noreturn]] void refuse(const QString& why)
{
    Alert(why, 3000, AlertSound::Warning);
    throw Refused{};
}

double round4(double value)
{
    return rt::Currency(value).toDouble();
}

QDate dateOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    return rt::ParseExpiryText(v.toString()).value_or(QDate());
}

// The live columns of a table, so that a value for a column an older file lacks is left out.
QSet<QString> liveColumns(dao::Database& db, const QString& table)
{
    QSet<QString> names;
    for (const dao::FieldInfo& f : db.columns(table))
        names.insert(f.name);
    return names;
}

// Inserts rows of one table by column name, keeping the statement of the last column set
// prepared, so that the lines of a document, which share their columns, cost one statement
// between them.
class RowWriter {
public:
    RowWriter(dao::Database& db, const QString& table) : m_db(db), m_table(table), m_columns(liveColumns(db, table)) {}

    void insert(const QVariantMap& values)
    {
        // A row with the same keys as the row before (a map's keys, in order) goes into the same
        // columns: then its keys are compared, and no column is looked up. The keys compared are
        // all of the row's, the ones no column takes included: compared with the stored columns
        // alone, a row holding such a key built and prepared its statement anew every time.
        bool same = m_insert != nullptr && values.size() == qsizetype(m_stored.size());
        if (same) {
            qsizetype k = 0;
            for (auto it = values.cbegin(); it != values.cend() && same; ++it, ++k)
                same = m_keys.at(k) == it.key();
        }
        if (!same) {
            QStringList quoted, marks;
            m_keys.clear();
            m_stored.clear();
            for (auto it = values.cbegin(); it != values.cend(); ++it) {
                const bool stored = m_columns.contains(it.key());
                m_keys << it.key();
                m_stored.push_back(stored);
                if (stored) {
                    quoted << dao::quoteIdentifier(it.key());
                    marks << QStringLiteral("?");
                }
            }
            m_insert.reset();
            m_insert = std::make_unique<dao::Query>(
                m_db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(dao::quoteIdentifier(m_table), quoted.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
        }
        int i = 0;
        qsizetype k = 0;
        for (auto it = values.cbegin(); it != values.cend(); ++it, ++k)
            if (m_stored[size_t(k)])
                m_insert->bind(++i, it.value());
        m_insert->next();
    }

private:
    dao::Database& m_db;
    QString m_table;
    QSet<QString> m_columns;
    QStringList m_keys;        // the last row's keys, in order
    std::vector<bool> m_stored; // which of them a column takes
    std::unique_ptr<dao::Query> m_insert;
};

// The cells of a line that name its batch and its quantity, each read once: a line keeps its
// cells by column name, and a posting needs them several times.
struct LineKey {
    QString code, batch, unit;
    double price = 0;    // 进价 in the line's unit
    double quantity = 0; // the kind's quantity column, in the line's unit
    QString index;       // the key of the batch row the line names (a transfer: its source row)

    LineKey(const DocumentLine& line, const QString& quantityColumn)
        : code(line.text(QStringLiteral("编号")))
        , batch(line.text(QStringLiteral("批号")))
        , unit(line.text(QStringLiteral("单位")))
        , price(line.number(QStringLiteral("进价")))
        , quantity(line.number(quantityColumn))
        , index(line.text(LineBatchKeyColumn))
    {
    }
};

// What tells the lines of an older document apart well enough to give an edit's line the row
// its stored twin was taken back from.
QString olderLineSignature(const LineKey& line)
{
    return QStringList{line.code.toLower(), line.batch.toLower(), line.unit, rt::NumberText(line.price)}.join(QChar(0x1f));
}

// The rows an edit's take-back found for the lines of an older document, which kept no key.
using OlderLineKeys = QHash<QString, QString>;

std::vector<LineKey> lineKeys(const QList<DocumentLine>& lines, const QString& quantityColumn)
{
    std::vector<LineKey> keys;
    keys.reserve(size_t(lines.size()));
    for (const DocumentLine& line : lines)
        keys.emplace_back(line, quantityColumn);
    return keys;
}

// One operation's view of the catalogue: each drug read once per run, as the run holds the
// write lock and only the run itself changes a drug (see updatePrice).
class Catalogue {
public:
    explicit Catalogue(dao::Database& db) : m_db(db) {}
    // The drug, or a refusal with the catalogue's alert: a line whose drug is gone would post 0.
    const DrugUnits& drug(const QString& code)
    {
        const DrugUnits* d = find(code);
        if (!d) {
            Alert(MissingDrugText(), 3000, AlertSound::Warning);
            throw Refused{};
        }
        return *d;
    }
    // The drug, or null when the catalogue has no such code (a missing code is not cached).
    const DrugUnits* find(const QString& code)
    {
        auto it = m_drugs.constFind(code);
        if (it == m_drugs.constEnd()) {
            const std::optional<DrugUnits> d = FindDrug(m_db, code);
            if (!d)
                return nullptr;
            it = m_drugs.insert(code, *d);
        }
        return &it.value();
    }
    // Reads the drugs of these lines in a few statements instead of one per drug.
    void preload(const QList<DocumentLine>& lines)
    {
        QStringList codes;
        for (const DocumentLine& line : lines) {
            const QString code = line.text(QStringLiteral("编号"));
            if (!m_drugs.contains(code) && !codes.contains(code))
                codes << code;
        }
        const QHash<QString, DrugUnits> found = FindDrugs(m_db, codes);
        for (auto it = found.cbegin(); it != found.cend(); ++it)
            m_drugs.insert(it.key(), it.value());
    }
    // Keeps the cached drug in step with a default price the run has just written.
    void updatePrice(const QString& code, const QString& column, double value)
    {
        auto it = m_drugs.find(code);
        if (it == m_drugs.end())
            return;
        if (column == QStringLiteral("进价"))
            it->costPrice = value;
        else if (column == QStringLiteral("售价"))
            it->salePrice = value;
    }
    // The line's quantity in the loose unit, or a refusal naming the drug when the line is in
    // the whole unit of a drug whose pack ratio is not set.
    double loose(const LineKey& line) { return looseOf(line.code, line.unit, line.quantity); }
    double looseOf(const QString& code, const QString& unit, double quantity)
    {
        const DrugUnits& d = drug(code);
        const std::optional<double> q = d.toLoose(unit, quantity);
        if (!q)
            refuseUnsetRatio(d);
        return *q;
    }
    // Refuses, before anything is posted, a line in a unit its drug does not have, as the pickers
    // refuse it: the drug's units renamed since the line was entered (another window or seat)
    // would post it as loose, 2 片 for 2 盒. A line an edit keeps from the stored document it
    // replaces (its 编号 and 单位 those of a stored line) was written under the rule that a unit
    // the drug lacks counts as loose, and keeps it, as its void does.
    void refuseForeignUnits(const std::vector<LineKey>& lines, const Document* replaced)
    {
        const auto signature = [](const QString& code, const QString& unit) {
            return code.toLower() + QChar(0x1f) + unit;
        };
        std::optional<QSet<QString>> kept; // read only when a line needs it
        for (const LineKey& line : lines) {
            const DrugUnits& d = drug(line.code);
            if (d.hasUnit(line.unit))
                continue;
            if (!kept) {
                kept.emplace();
                if (replaced)
                    for (const DocumentLine& stored : replaced->lines)
                        kept->insert(signature(stored.text(QStringLiteral("编号")), stored.text(QStringLiteral("单位"))));
            }
            if (!kept->contains(signature(line.code, line.unit)))
                refuse(UnitRefusalText(d.shownName(), d.units(), line.unit));
        }
    }
    // Refuses, before anything is posted, when any of these lines needs a pack ratio nobody set.
    void refuseUnsetRatios(const std::vector<LineKey>& lines)
    {
        for (const LineKey& line : lines)
            if (const DrugUnits& d = drug(line.code); d.ratioMissingFor(line.unit))
                refuseUnsetRatio(d);
    }

private:
    [[noreturn]] static void refuseUnsetRatio(const DrugUnits& d) { refuse(UnsetRatioText(d.shownName())); }

    dao::Database& m_db;
    QHash<QString, DrugUnits> m_drugs;
};

// A batch keeps its prices per loose unit: a stock-in line's prices per its own unit are
// converted before they reach the batch row.
StockLineRecord stockInRecord(const DocumentLine& line, const DrugUnits& drug)
{
    const QString unit = line.text(QStringLiteral("单位"));
    const auto loose = [&](const char* column) {
        return rt::NumberText(LooseBatchPrice(line.number(QString::fromUtf8(column)), unit, drug));
    };
    StockLineRecord r;
    r.layout = StockLineRecord::Layout::StockIn;
    r.name = line.text(QStringLiteral("名称"));
    r.guiGe = line.text(QStringLiteral("规格"));
    r.origin = line.text(QStringLiteral("产地"));
    r.unit = line.text(QStringLiteral("单位"));
    r.quantity = rt::NumberText(line.number(QStringLiteral("数量")));
    r.costPrice = loose("进价");
    r.salePrice = loose("售价");
    r.salePrice2 = loose("售价2");
    r.retailPrice = loose("零售价");
    r.batch = line.text(QStringLiteral("批号"));
    const QDate expiry = dateOf(line.value(QStringLiteral("效期")));
    r.expiry = expiry.isValid() ? expiry.toString(QStringLiteral("yyyy-MM-dd")) : line.text(QStringLiteral("效期"));
    r.approvalNumber = line.text(QStringLiteral("批准文号"));
    r.maker = line.text(QStringLiteral("生产企业"));
    r.dosageForm = line.text(QStringLiteral("剂型"));
    r.packing = line.text(QStringLiteral("包装规格"));
    return r;
}

// The target batch of a transfer is the source batch moved: its key's price, and the line's
// sale price per loose unit. A line that kept the source row's sale price (in the whole unit the
// price it came from) gives the target that very price: 0.335 a 盒 of 24 is the source's
// 0.0139583333333334 a 片 shared out, where 0.335 / 24 is 0.0139583333333333.
StockLineRecord transferRecord(dao::Database& db, const DocumentLine& line, const QString& quantityColumn,
                               const DrugUnits& drug, double keyPrice, const QString& sourceIndex)
{
    StockLineRecord r;
    r.layout = StockLineRecord::Layout::Transfer;
    r.name = line.text(QStringLiteral("名称"));
    r.guiGe = line.text(QStringLiteral("规格"));
    r.unit = line.text(QStringLiteral("单位"));
    r.quantity = rt::NumberText(line.number(quantityColumn));
    r.costPrice = rt::NumberText(keyPrice);
    const double sale = line.number(QStringLiteral("售价"));
    r.salePrice = rt::NumberText(LooseBatchPrice(sale, r.unit, drug));
    if (IsWholeUnit(r.unit, drug.wholeUnit, drug.ratio) && !sourceIndex.isEmpty()) {
        const QVariant sourceSale =
            db.scalar(QStringLiteral("SELECT \"售价\" FROM \"FCKC\" WHERE \"Index\" = ?"), {sourceIndex});
        if (!sourceSale.isNull()
            && rt::NumberText(BatchPriceInUnit(sourceSale.toDouble(), r.unit, drug)) == rt::NumberText(sale))
            r.salePrice = rt::NumberText(sourceSale.toDouble());
    }
    r.batch = line.text(QStringLiteral("批号"));
    r.sourceIndex = sourceIndex;
    return r;
}

// One posting; a line that did not post ends the run.
struct Posting {
    qint16 mode;
    QString room;
    double quantity;
    double price; // per loose unit
    QString index; // the key of the very row posted to
    bool create = false;
    const StockLineRecord* record = nullptr;
    qint16 lineKind = LineKind::Plain;
    QString sourceRoom;
    QString takenBack;
};

void post(dao::Database& db, PostingAnswers& answers, const LineKey& line, const QDate& date, const Posting& p)
{
    double price = p.price;
    const PostResult r = PostStockLine(db, p.mode, p.room, line.code, line.batch, p.quantity, p.create, p.record,
                                       date, p.lineKind, price, answers, p.sourceRoom, p.takenBack, p.index);
    if (r == PostResult::NeedsAnswer)
        throw NeedsAnswerStop{};
    if (r != PostResult::Posted)
        throw Refused{};
}

// A line's price per loose unit, as its batch row keeps it.
double loosePrice(const LineKey& line, Catalogue& catalogue)
{
    return LooseBatchPrice(line.price, line.unit, catalogue.drug(line.code));
}

// The row a line of a new or edited document posts to, settled before the line is written so
// that it keeps the key. A stock-in goes to the row of its own price (found, or the key of the
// row it builds). Any other line goes to the row it names: the clerk's choice, when the key is of
// the line's own room, drug and batch; the row its stored twin was taken back from, for a line of
// an older document under edit; else the row of its price. No other row is guessed at: a line
// whose row is missing is told so by the posting.
QString settledKey(dao::Database& db, const LineKey& line, const QString& room, bool stockIn, Catalogue& catalogue,
                   const OlderLineKeys* older)
{
    const double price = loosePrice(line, catalogue);
    if (!stockIn) {
        if (!line.index.isEmpty() && KeyIsOfBatch(line.index, room, line.code, line.batch)) {
            // Gone since it was chosen: the clerk chooses again; nothing is asked or rebuilt.
            if (const std::optional<QString> why = ChosenRowRefusal(db, line.index, line.code, line.batch))
                refuse(*why);
            return line.index;
        }
        if (older) {
            const auto it = older->constFind(olderLineSignature(line));
            if (it != older->constEnd())
                return it.value();
        }
    }
    if (const std::optional<QString> found = FindBatchRowOfPrice(db, room, line.code, line.batch, price))
        return *found;
    return StockBatchKey(room, line.code, line.batch, price);
}

// The row a stored line posted to: its key, or for a line of an older document the row the
// postings of then found (a whole-unit line's price led to the key nearest it).
// A transfer's older line found its target row with the price it read in its source room.
QString storedKey(dao::Database& db, const LineKey& line, const QString& room, bool stockIn, Catalogue& catalogue,
                  const QString& sourceRoom = QString())
{
    if (!line.index.isEmpty())
        return line.index;
    const DrugUnits& drug = catalogue.drug(line.code);
    const double price = stockIn ? loosePrice(line, catalogue)
                                 : OlderLineBatchKeyPrice(db, sourceRoom.isNull() ? room : sourceRoom, line.code,
                                                          line.batch, line.price, line.unit, drug);
    if (const std::optional<QString> found = FindOlderBatchRow(db, room, line.code, line.batch, price))
        return *found;
    return StockBatchKey(room, line.code, line.batch, loosePrice(line, catalogue));
}

// A transfer's row in the target room: the source row's price moved, keyed as the source row is
// when its key is of today's form, else with today's key of the source row's 进价 (an older key
// may stand for prices merged, the target row holds the one it gets); an older row of the target
// room holding that price when that key is not there. price: the source row's.
QString transferTargetKey(dao::Database& db, const QString& sourceKey, const QString& sourceRoom,
                          const QString& targetRoom, const LineKey& line, double& price)
{
    const QVariant rowPrice =
        db.scalar(QStringLiteral("SELECT \"进价\" FROM \"FCKC\" WHERE \"Index\" = ?"), {sourceKey});
    if (!rowPrice.isNull())
        price = rowPrice.toDouble();
    const QString suffix = KeyIsOfBatch(sourceKey, sourceRoom, line.code, line.batch)
        ? sourceKey.mid(StockBatchKeyWithoutPrice(sourceRoom, line.code, line.batch).size())
        : QString();
    const QString key = !suffix.isEmpty() && !IsOlderKeyPriceText(suffix)
        ? StockBatchKeyWithoutPrice(targetRoom, line.code, line.batch) + suffix
        : StockBatchKey(targetRoom, line.code, line.batch, price);
    // A row of an older file there that holds the same price takes it, as a stock-in's would.
    if (db.scalar(QStringLiteral("SELECT 1 FROM \"FCKC\" WHERE \"Index\" = ?"), {key}).isNull())
        if (const std::optional<QString> older = FindBatchRowOfPrice(db, targetRoom, line.code, line.batch, price))
            return *older;
    return key;
}

bool addsOnSave(const Document& doc)
{
    switch (doc.info().effect) {
    case StockEffect::Add:
        return true;
    case StockEffect::ByReturnType:
        return doc.headerText(QStringLiteral("单据类型")) != ReturnToSupplier;
    default:
        return false;
    }
}

// An amount the store works out itself, stored as the window shows it ("0.00"); the value the
// document already holds stands when it shows the same, so an edit that changes nothing stores
// nothing different.
void setAmountAsShown(QVariantMap& values, const QString& column, double computed)
{
    const QString pattern = QStringLiteral("0.00");
    const QVariant held = values.value(column);
    if (!held.isNull() && AsShown(held.toDouble(), pattern) == AsShown(computed, pattern))
        return;
    values.insert(column, AsShown(computed, pattern));
}

// The stock-taking's own columns, from the batch as it stands inside this save: the quantity
// before the count is the batch's, not a total over the drug's batches that a void would then
// set the batch to.
void prepareStockTaking(dao::Database& db, Document& doc, const std::vector<LineKey>& keys, Catalogue& catalogue)
{
    QSet<QString> seen;
    std::vector<CountLine> counted;
    std::vector<rt::Currency> amounts;
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        DocumentLine& line = doc.lines[i];
        // One batch row counted twice: the second count would set what the first set.
        const QString key = keys[size_t(i)].index.toLower();
        if (seen.contains(key)) {
            Alert(DuplicateBatchText, 3000, AlertSound::Warning);
            throw Refused{};
        }
        seen.insert(key);
        const DrugUnits& d = catalogue.drug(line.text(QStringLiteral("编号")));
        const QVariant stored =
            db.scalar(QStringLiteral("SELECT coalesce(\"数量\", 0) FROM \"FCKC\" WHERE \"Index\" = ?"), {keys[size_t(i)].index});
        const double looseBefore = stored.isNull() ? 0.0 : stored.toDouble();
        const bool whole = IsWholeUnit(line.text(QStringLiteral("单位")), d.wholeUnit);
        // Kept unrounded: a void multiplies it back by the ratio, and 5 粒 at 3 a box must come
        // back as 5, not as 1.6667 × 3.
        const double beforeQty = whole ? looseBefore / d.ratio : looseBefore;
        const double afterQty = line.number(QStringLiteral("盘点后库存数"));
        const double price = line.number(QStringLiteral("进价"));
        line.set(QStringLiteral("盘点前库存数"), beforeQty);
        line.set(QStringLiteral("盘点库存损益"), round4(afterQty - beforeQty));
        setAmountAsShown(line.cells, QStringLiteral("盘点损益金额"), (afterQty - beforeQty) * price);
        counted.push_back({beforeQty, afterQty, price});
        amounts.push_back(rt::CentsOf(line.number(QStringLiteral("盘点损益金额"))));
    }
    const CountTotals t = CountTotalsOf(counted, &amounts);
    doc.header.insert(QStringLiteral("盘点行数"), int(doc.lines.size()));
    setAmountAsShown(doc.header, QStringLiteral("盘点前货值"), t.before.toDouble());
    setAmountAsShown(doc.header, QStringLiteral("盘点后货值"), t.after.toDouble());
    setAmountAsShown(doc.header, QStringLiteral("损益合计"), t.difference.toDouble());
}

// The partner row's 发生金额 moved by amount (summed as currency); false when no such partner.
bool movePartnerAmount(dao::Database& db, const QString& table, const QString& name, double amount)
{
    const QString t = dao::quoteIdentifier(table);
    const QVariant old = db.scalar(QStringLiteral("SELECT coalesce(\"发生金额\", 0) FROM %1 WHERE \"名称\" = ?").arg(t), {name});
    if (old.isNull())
        return false;
    // Read and written under this operation's write lock: no other seat writes in between.
    const double next = (rt::Currency(old.toDouble()) + rt::Currency(amount)).toDouble();
    db.execute(QStringLiteral("UPDATE %1 SET \"发生金额\" = ? WHERE \"名称\" = ?").arg(t), {next, name});
    return true;
}

// The stock-in's offer to take a line's price per loose unit as the catalogue's default.
void askCataloguePrices(dao::Database& db, PostingAnswers& answers, const Document& doc, Catalogue& catalogue)
{
    for (const DocumentLine& line : doc.lines) {
        const QString code = line.text(QStringLiteral("编号"));
        const DrugUnits* d = catalogue.find(code);
        if (!d)
            continue;
        // The pack ratio is read as single precision, as the catalogue window keeps it.
        const QString unit = line.text(QStringLiteral("单位"));
        const double packRatio = double(float(d->ratio));
        const double ratio = IsWholeUnit(unit, d->wholeUnit) ? packRatio : 1.0;
        struct Offer {
            QString column;
            double catalogue;
            double linePrice; // in the line's unit
            QString before, after; // the question around the drug's name
        };
        const Offer offers[] = {
            {QStringLiteral("进价"), d->costPrice, line.number(QStringLiteral("进价")),
             QStringLiteral("入库进价已改变，是否更改药品'"), QStringLiteral("'的缺省入库参考进价为每")},
            {QStringLiteral("售价"), d->salePrice, line.number(QStringLiteral("售价")),
             QStringLiteral("预设销售出库价格已改变，是否更改药品'"), QStringLiteral("'的缺省销售参考价为每")},
        };
        for (const Offer& o : offers) {
            // The same price at a later stock-in asks nothing (0.335 a 盒 of 24 is the
            // catalogue's 0.0139583333333333 or 0.0139583333333334 a 片).
            if (IsCataloguePrice(o.linePrice, unit, d->wholeUnit, d->looseUnit, packRatio, o.catalogue))
                continue;
            const double price = o.linePrice / ratio;
            const QString priceText = rt::PriceWords(price);
            // Kept as a batch keeps its cost (its fifteen significant digits), not as shown:
            // 5.80 a 盒 of 24 is 0.241666666666667 a 粒, which gives 5.80 a 盒 again, where the
            // eight decimals shown (0.24166667) gave 5.80000008.
            const double kept = rt::NumberText(price).toDouble();
            // Per the unit the catalogue's price is for: a drug whose 散量单位 is empty has its
            // 整量单位 alone.
            const QString per = d->looseUnit.isEmpty() ? d->wholeUnit : d->looseUnit;
            const QString text = o.before + d->name + o.after + per + priceText + QStringLiteral("元?");
            const auto yes = answers.ask(db, {QStringLiteral("catalogue\x1f") + code + QChar(0x1f) + o.column
                                                  + QChar(0x1f) + priceText,
                                              text});
            if (!yes)
                throw NeedsAnswerStop{};
            if (*yes) {
                db.execute(QStringLiteral("UPDATE \"药品名录\" SET %1 = ? WHERE \"编号\" = ?")
                               .arg(dao::quoteIdentifier(o.column)),
                           {kept, code});
                catalogue.updatePrice(code, o.column, kept);
            }
        }
    }
}

// Writes doc (its number set) and posts it: what every new save and every edit's second half do.
// An edit passes the catalogue its take-back read, in the same transaction, and the rows its
// take-back found for lines that kept no key.
// replaced: the stored document an edit replaces (its amounts stand while the lines are its own).
// movesPartner: false for a document the read-in stored, whose save moved no partner's amount
// (its partner must still be there).
void writeAndPost(dao::Database& db, Document& doc, PostingAnswers& answers, Catalogue* shared = nullptr,
                  const OlderLineKeys* older = nullptr, const Document* replaced = nullptr, bool movesPartner = true)
{
    const DocumentKindInfo& info = doc.info();
    Catalogue own(db);
    Catalogue& catalogue = shared ? *shared : own;
    // A kind that moves no stock needs no drug's units.
    if (info.effect != StockEffect::None)
        catalogue.preload(doc.lines);
    // Read under the write lock: another seat may have removed a room since the window listed it.
    if (const std::optional<QString> why = MissingRoomRefusal(db, doc))
        refuse(*why);
    std::vector<LineKey> keys = info.effect == StockEffect::None ? std::vector<LineKey>()
                                                                 : lineKeys(doc.lines, info.quantityColumn);
    catalogue.refuseForeignUnits(keys, replaced);
    catalogue.refuseUnsetRatios(keys);
    for (size_t i = 0; i < keys.size(); ++i)
        if (const auto why = LooseQuantityRefusal(catalogue.loose(keys[i]), int(i + 1), info.quantityColumn))
            refuse(*why);
    const QString room = doc.headerText(info.roomColumn);
    // Each line keeps the key of the row it posts to (a transfer's: its source row).
    for (size_t i = 0; i < keys.size(); ++i) {
        keys[i].index = settledKey(db, keys[i], room, info.effect == StockEffect::Add, catalogue, older);
        doc.lines[qsizetype(i)].set(LineBatchKeyColumn, keys[i].index);
    }
    if (info.effect == StockEffect::SetToCount)
        prepareStockTaking(db, doc, keys, catalogue);
    TakeTotalsFromLines(doc, replaced);

    const QString partner = info.partnerTable.isEmpty() ? QString() : doc.headerText(info.partnerColumn);
    if (!info.partnerTable.isEmpty() && !info.amountColumn.isEmpty()
        && !movePartnerAmount(db, info.partnerTable, partner, movesPartner ? doc.headerNumber(info.amountColumn) : 0.0)) {
        Alert(PartnerMissingText(doc.kind, partner), 3000, AlertSound::Warning);
        throw Refused{};
    }

    const QString number = doc.number();
    RowWriter(db, info.headerTable).insert(doc.header);
    RowWriter lineWriter(db, info.lineTable);
    for (DocumentLine& line : doc.lines) {
        line.set(QStringLiteral("单号"), number);
        line.set(QStringLiteral("Dindex"), line.dindex);
        if (line.cells.contains(QStringLiteral("效期"))) {
            const QDate expiry = dateOf(line.value(QStringLiteral("效期")));
            line.set(QStringLiteral("效期"), expiry.isValid() ? expiry : rt::NoExpiryDate());
        }
        lineWriter.insert(line.cells);
    }

    if (info.effect == StockEffect::Add)
        askCataloguePrices(db, answers, doc, catalogue);

    const QDate date = dateOf(doc.header.value(QStringLiteral("日期")));
    for (size_t i = 0; i < keys.size(); ++i) {
        const LineKey& key = keys[i];
        const DocumentLine& line = doc.lines[qsizetype(i)];
        const double price = loosePrice(key, catalogue);
        switch (info.effect) {
        case StockEffect::None:
            break;
        case StockEffect::Add: {
            const StockLineRecord record = stockInRecord(line, catalogue.drug(key.code));
            post(db, answers, key, date,
                 {PostMode::Add, room, catalogue.loose(key), price, key.index, true, &record, LineKind::StockIn, {}, {}});
            break;
        }
        case StockEffect::Subtract:
            post(db, answers, key, date,
                 {PostMode::Subtract, room, catalogue.loose(key), price, key.index, false, nullptr, info.postingLineKind,
                  {}, {}});
            break;
        case StockEffect::ByReturnType:
            post(db, answers, key, date,
                 {addsOnSave(doc) ? PostMode::Add : PostMode::Subtract, room, catalogue.loose(key), price, key.index,
                  false, nullptr, LineKind::Plain, {}, {}});
            break;
        case StockEffect::Move: {
            const double q = catalogue.loose(key);
            post(db, answers, key, date,
                 {PostMode::Subtract, room, q, price, key.index, false, nullptr, LineKind::Plain, {}, {}});
            const QString target = doc.headerText(info.targetRoomColumn);
            double targetPrice = price;
            const QString targetKey = transferTargetKey(db, key.index, room, target, key, targetPrice);
            const StockLineRecord record =
                transferRecord(db, line, info.quantityColumn, catalogue.drug(key.code), targetPrice, key.index);
            post(db, answers, key, date,
                 {PostMode::Add, target, q, targetPrice, targetKey, true, &record, LineKind::TransferTarget, room, {}});
            break;
        }
        case StockEffect::SetToCount:
            post(db, answers, key, date,
                 {PostMode::Set, room, round4(catalogue.loose(key)), price, key.index, false, nullptr, LineKind::Plain,
                  {}, {}});
            break;
        }
    }
}

enum class TakeBackFor { Void, Edit };

// Reverses what the stored document did, from its stored rooms, lines and type, on the very rows
// its lines posted to. older, when given, receives the rows found for lines that kept no key.
// movedPartner: whether its save moved the partner's amount (not for a document read in).
void takeBack(dao::Database& db, const Document& stored, PostingAnswers& answers, TakeBackFor purpose,
              Catalogue& catalogue, bool movedPartner, OlderLineKeys* older = nullptr)
{
    const DocumentKindInfo& info = stored.info();
    if (info.effect != StockEffect::None)
        catalogue.preload(stored.lines);
    const QDate date = dateOf(stored.header.value(QStringLiteral("日期")));
    const QString room = stored.headerText(info.roomColumn);
    const QString number = stored.number();
    const std::vector<LineKey> keys =
        info.effect == StockEffect::None ? std::vector<LineKey>() : lineKeys(stored.lines, info.quantityColumn);
    // Before any line is taken back, and told as itself: the batch is there, only its ratio is not.
    catalogue.refuseUnsetRatios(keys);
    for (size_t i = 0; i < keys.size(); ++i) {
        const LineKey& key = keys[i];
        const DocumentLine& line = stored.lines[qsizetype(i)];
        try {
            const QString index = storedKey(db, key, room, info.effect == StockEffect::Add, catalogue);
            if (older && key.index.isEmpty())
                older->insert(olderLineSignature(key), index);
            const double price = loosePrice(key, catalogue);
            switch (info.effect) {
            case StockEffect::None:
                break;
            case StockEffect::Add:
                post(db, answers, key, date,
                     {PostMode::Subtract, room, catalogue.loose(key), price, index, false, nullptr, LineKind::StockIn, {},
                      number});
                break;
            case StockEffect::Subtract:
                post(db, answers, key, date,
                     {PostMode::Add, room, catalogue.loose(key), price, index, false, nullptr, info.postingLineKind, {},
                      number});
                break;
            case StockEffect::ByReturnType:
                post(db, answers, key, date,
                     {addsOnSave(stored) ? PostMode::Subtract : PostMode::Add, room, catalogue.loose(key), price, index,
                      false, nullptr, LineKind::Plain, {}, {}});
                break;
            case StockEffect::Move: {
                const double q = catalogue.loose(key);
                const QString target = stored.headerText(info.targetRoomColumn);
                double targetPrice = price;
                const QString targetKey = key.index.isEmpty() ? storedKey(db, key, target, false, catalogue, room)
                                                              : transferTargetKey(db, index, room, target, key, targetPrice);
                post(db, answers, key, date, {PostMode::Add, room, q, price, index, false, nullptr, LineKind::Plain, {}, {}});
                // A void restores; it does not invent stock for a target batch someone removed.
                post(db, answers, key, date,
                     {PostMode::Subtract, target, q, targetPrice, targetKey, false, nullptr, LineKind::Plain, {}, {}});
                break;
            }
            case StockEffect::SetToCount: {
                // The difference the count made, so that what moved since the count stays.
                // Each side as the save set or found it: to four decimals in the loose unit.
                const double difference =
                    round4(catalogue.looseOf(key.code, key.unit, line.number(QStringLiteral("盘点前库存数"))))
                    - round4(catalogue.looseOf(key.code, key.unit, line.number(QStringLiteral("盘点后库存数"))));
                post(db, answers, key, date,
                     {PostMode::Add, room, difference, price, index, false, nullptr, LineKind::Plain, {}, {}});
                break;
            }
            }
        } catch (const Refused&) {
            if (purpose == TakeBackFor::Edit)
                Alert(EditStockFailedText(room, line.text(QStringLiteral("名称"))), 3000, AlertSound::Warning);
            else
                Alert(VoidRefusedText(stored.kind), 3000, info.voidRefusedSound);
            throw;
        }
    }

    const QString partner = info.partnerTable.isEmpty() ? QString() : stored.headerText(info.partnerColumn);
    // A stored document that names no partner moved none when it was stored (a save refuses
    // one without): a document a repair rebuilt from its lines, whose partner the file no longer
    // told. Its take-back moves none either.
    if (movedPartner && !partner.isEmpty() && !info.amountColumn.isEmpty()) {
        // A partner removed since the save: the user is told, and the take-back goes on, as
        // there is no amount left to correct.
        if (!movePartnerAmount(db, info.partnerTable, partner, -stored.headerNumber(info.amountColumn)))
            Alert(PartnerMissingText(stored.kind, partner), 3000, AlertSound::Warning);
    }
}

// Whether the read-in stored the document; only the kinds a read-in stores are asked.
bool readIn(dao::Database& db, DocumentKind kind, const QString& number)
{
    const DocumentKindInfo& info = KindInfo(kind);
    return !info.partnerTable.isEmpty() && !info.amountColumn.isEmpty() && IsExchangeKind(kind)
        && IsReadIn(db, kind, number);
}

void deleteStored(dao::Database& db, DocumentKind kind, const QString& number)
{
    // The number stays given, also for a document an earlier version stored.
    RecordIssuedNumber(db, number);
    db.execute(QStringLiteral("DELETE FROM %1 WHERE \"单号\" = ?").arg(dao::quoteIdentifier(KindInfo(kind).headerTable)),
               {number});
}

// Under the write lock, before anything is taken back: the document must still be the one the
// window showed, or the clerk would undo what another seat stored without a word. The reading
// that proves it is the stored document whole, and the take-back works from that very reading.
Document storedAsShown(dao::Database& db, DocumentKind kind, const QString& number, const QByteArray& shownVersion,
                       StoreAction action, StoreOutcome& out)
{
    std::optional<Document> stored = ReadStoredDocument(db, kind, number);
    if (!stored || DocumentVersion(*stored) != shownVersion) {
        out.changedMeanwhile = true;
        refuse(DocumentChangedText(action, !stored, kind));
    }
    return std::move(*stored);
}

// Without the version of the document as shown the store cannot tell whether the clerk saw what
// is stored: refused before any transaction. True when refused (told).
bool refusedUnshown(const QByteArray& shownVersion, StoreAction action)
{
    if (!shownVersion.isEmpty())
        return false;
    Alert(UnshownDocumentText(action), 3000, AlertSound::Warning);
    return true;
}

// One run of an operation in its own transaction: false when it stopped (told, or a question).
bool runOnce(dao::Database& db, const std::function<void()>& body)
{
    try {
        RetryWhileLocked([&] {
            dao::Transaction tx(db);
            body();
            tx.commit();
        });
        return true;
    } catch (const Refused&) {
        return false;
    } catch (const NeedsAnswerStop&) {
        return false;
    } catch (...) {
        ShowError(0);
        return false;
    }
}

// The door: a document that cannot be stored as it is told so before any transaction begins;
// one that can has its texts as they are written.
bool passesDoor(dao::Database& db, Document& doc)
{
    try {
        if (const std::optional<QString> why = AdmitDocument(db, doc, DocumentOrigin::Window)) {
            Alert(*why, 3000, AlertSound::Warning);
            return false;
        }
        return true;
    } catch (...) {
        ShowError(0);
        return false;
    }
}

} // namespace

StoreOutcome SaveNewDocument(dao::Database& db, Document doc)
{
    AlertCapture capture;
    StoreOutcome out;
    const bool admitted = passesDoor(db, doc);
    QString number = doc.number();
    if (!admitted) {
        out.number = number;
        out.alerts = capture.texts;
        return out;
    }
    out.stored = RunWithQuestions(db, [&](PostingAnswers& answers) {
        return StoreUnderFreeNumber(
            db, doc.kind,
            [&](const QString& n) {
                Document attempt = doc;
                attempt.header.insert(QStringLiteral("单号"), n);
                try {
                    writeAndPost(db, attempt, answers);
                } catch (const Refused&) {
                    throw SaveAbandoned();
                } catch (const NeedsAnswerStop&) {
                    throw SaveAbandoned();
                }
            },
            &number);
    });
    out.number = number;
    out.alerts = capture.texts;
    return out;
}

StoreOutcome ReplaceDocument(dao::Database& db, Document doc, const QByteArray& shownVersion)
{
    AlertCapture capture;
    StoreOutcome out;
    out.number = doc.number();
    if (refusedUnshown(shownVersion, StoreAction::Edit) || !passesDoor(db, doc)) {
        out.alerts = capture.texts;
        return out;
    }
    out.stored = RunWithQuestions(db, [&](PostingAnswers& answers) {
        return runOnce(db, [&] {
            // One reading of the stored document serves the check, the take-back and the totals an
            // untouched edit keeps.
            const Document stored = storedAsShown(db, doc.kind, out.number, shownVersion, StoreAction::Edit, out);
            Catalogue catalogue(db);
            OlderLineKeys older;
            // A document read in keeps its mark through the edit: its amounts never reached the partner.
            const bool movesPartner = !readIn(db, doc.kind, out.number);
            takeBack(db, stored, answers, TakeBackFor::Edit, catalogue, movesPartner, &older);
            deleteStored(db, doc.kind, out.number);
            Document replacement = doc;
            writeAndPost(db, replacement, answers, &catalogue, &older, &stored, movesPartner);
        });
    });
    out.alerts = capture.texts;
    return out;
}

StoreOutcome VoidDocument(dao::Database& db, DocumentKind kind, const QString& number, const QByteArray& shownVersion)
{
    AlertCapture capture;
    StoreOutcome out;
    out.number = number;
    if (!IsKnownKind(kind)) {
        Alert(UnknownKindText(), 3000, AlertSound::Warning);
        out.alerts = capture.texts;
        return out;
    }
    if (refusedUnshown(shownVersion, StoreAction::Void)) {
        out.alerts = capture.texts;
        return out;
    }
    out.stored = RunWithQuestions(db, [&](PostingAnswers& answers) {
        return runOnce(db, [&] {
            const Document stored = storedAsShown(db, kind, number, shownVersion, StoreAction::Void, out);
            Catalogue catalogue(db);
            const bool wasReadIn = readIn(db, kind, number);
            takeBack(db, stored, answers, TakeBackFor::Void, catalogue, !wasReadIn);
            deleteStored(db, kind, number);
            if (wasReadIn)
                UnmarkReadIn(db, kind, number);
        });
    });
    out.alerts = capture.texts;
    return out;
}

StoreOutcome DeletePlan(dao::Database& db, const QString& number, const QByteArray& shownVersion)
{
    AlertCapture capture;
    StoreOutcome out;
    out.number = number;
    if (refusedUnshown(shownVersion, StoreAction::Delete)) {
        out.alerts = capture.texts;
        return out;
    }
    out.stored = runOnce(db, [&] {
        storedAsShown(db, DocumentKind::PurchasePlan, number, shownVersion, StoreAction::Delete, out);
        deleteStored(db, DocumentKind::PurchasePlan, number);
    });
    out.alerts = capture.texts;
    return out;
}

QString EditStockFailedText(const QString& room, const QString& drugName)
{
    return QStringLiteral("更新库房 '") + room + QStringLiteral(" '中的药品 ' ") + drugName + QStringLiteral(" '库存失败");
}

QString VoidRefusedText(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::Sale:
        return QStringLiteral("由于找不到批号药品的库存数据，此单不能作废！不能返回销售前状态!");
    case DocumentKind::Return:
        return QStringLiteral("由于批号药品的库存数据已删除，此单不能作废！不能返回退货前状态!");
    default:
        return QStringLiteral("由于批号药品的库存数据已删除，此单不能作废！");
    }
}

QString PartnerMissingText(DocumentKind kind, const QString& name)
{
    if (kind == DocumentKind::Sale)
        return QStringLiteral("找不到销售客户 '") + name + QStringLiteral("'不能更新应收金额！ ");
    return QStringLiteral("找不到供应商 '") + name + QStringLiteral("'不能更新供应商应付金额！ ");
}

namespace {

QString actionEnding(StoreAction action)
{
    switch (action) {
    case StoreAction::Edit:
        return QStringLiteral("您的修改没有保存。");
    case StoreAction::Void:
        return QStringLiteral("此单没有冲销。");
    case StoreAction::Delete:
        return QStringLiteral("此单没有删除。");
    case StoreAction::BeginEdit:
        return QStringLiteral("此单不能修改。");
    case StoreAction::Print:
        return QStringLiteral("此单没有打印。");
    case StoreAction::Look:
        return QStringLiteral("请查看重新显示的单据后再操作。");
    }
    return {};
}

} // namespace

QString DocumentChangedText(StoreAction action, bool gone, DocumentKind kind)
{
    if (!gone) {
        // Before anything was typed there is nothing the refusal undid: only the look at it.
        const bool nothingUndone = action == StoreAction::BeginEdit || action == StoreAction::Look;
        return QStringLiteral("其他用户已修改了此单据，") + (nothingUndone ? QString() : actionEnding(action))
            + QStringLiteral("请查看重新显示的单据后再操作。");
    }
    const bool deleted = action == StoreAction::Delete || kind == DocumentKind::PurchasePlan;
    return QStringLiteral("其他用户已") + (deleted ? QStringLiteral("删除") : QStringLiteral("冲销")) + QStringLiteral("了此单据，")
        + actionEnding(action);
}

QString UnshownDocumentText(StoreAction action)
{
    return QStringLiteral("没有显示此单据，") + actionEnding(action);
}

} // namespace qz::data
