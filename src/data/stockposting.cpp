#include "data/stockposting.h"

#include "data/reporter.h"
#include "data/batchprice.h"
#include "data/druglookup.h"
#include "data/errorreport.h"
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "data/stockkey.h"
#include "data/stockqty.h"
#include "platform/dao/query.h"
#include "platform/dao/recordset.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/leadingnumber.h"

#include <algorithm>
#include <optional>

namespace qz::data {

StockLineRecord StockLineRecord::fromGridRow(Layout layout, const std::function<QString(int column)>& cell)
{
    StockLineRecord r;
    r.layout = layout;
    if (layout == Layout::Transfer) {
        r.name = cell(2);
        r.guiGe = cell(3);
        r.unit = cell(4);
        r.quantity = cell(5);
        r.costPrice = cell(6);
        r.salePrice = cell(7);
        r.batch = cell(11);
        return r;
    }
    r.name = cell(2);
    r.guiGe = cell(3);
    r.origin = cell(4);
    r.unit = cell(5);
    r.quantity = cell(6);
    r.costPrice = cell(7);
    r.salePrice = cell(9);
    r.salePrice2 = cell(10);
    r.retailPrice = cell(11);
    r.batch = cell(12);
    r.expiry = cell(13);
    r.approvalNumber = cell(14);
    r.maker = cell(15);
    r.dosageForm = cell(16);
    r.packing = cell(17);
    return r;
}

namespace {

const QString Eq = QStringLiteral("=");

// Ends a posting that has told the user why it posts nothing.
struct NotPostedError {};

// The posting's own table recordset on FCKC, kept open between lines, for building a batch row
// that is missing (rare: look-ups and quantity changes go through statements). The shared
// StockRs is never moved.
dao::Recordset& stockTable(dao::Database& db)
{
    static struct {
        dao::Database* db = nullptr;
        std::unique_ptr<dao::Recordset> rs;
    } cache;
    if (cache.db != &db || !cache.rs || !cache.rs->isOpen()) {
        cache.rs.reset();
        cache.rs = db.openRecordset(QStringLiteral("FCKC"), dao::RecordsetType::Table);
        cache.rs->setIndex(QStringLiteral("Index"));
        cache.db = &db;
    }
    return *cache.rs;
}

// The batch row a key leads to, as far as a posting reads it.
struct BatchRow {
    StockRowKey key;
    QVariant form, packing; // 剂型 and 包装规格, which a stock-in's refresh compares with its line
    QVariant price;         // 进价
};

// One prepared look-up of FCKC by its unique "Index", held for a posting's tries.
class BatchLookup {
public:
    explicit BatchLookup(dao::Database& db)
        : m_query(db, QStringLiteral("SELECT \"Index\", \"库房\", \"编号\", \"批号\", \"剂型\", \"包装规格\", \"进价\" "
                                     "FROM \"FCKC\" WHERE \"Index\" = ?"))
    {
    }
    bool find(const QString& key, BatchRow& row)
    {
        m_query.bind(1, key);
        if (!m_query.next())
            return false;
        row.key = {m_query.text(0), m_query.text(1), m_query.text(2), m_query.text(3)};
        row.form = textOrNull(4);
        row.packing = textOrNull(5);
        row.price = m_query.isNull(6) ? QVariant() : QVariant(m_query.value(6).toDouble());
        m_query.reset();
        return true;
    }

private:
    QVariant textOrNull(int column) const
    {
        return m_query.isNull(column) ? QVariant() : QVariant(m_query.text(column));
    }

    dao::Query m_query;
};

enum class Lookup { Found, Missing, Collision };

// The row under key, read into row when it is this batch's. Collision: the key leads to the row
// of another batch (the parts run together).
Lookup findKey(BatchLookup& lookup, const QString& key, const QString& room, const QString& drug, const QString& batch,
               BatchRow& row)
{
    if (!lookup.find(key, row))
        return Lookup::Missing;
    return StockRowIsBatch(row.key, room, drug, batch) ? Lookup::Found : Lookup::Collision;
}

// The row of a batch at a price: today's key, else an older key whose row holds that price.
std::optional<BatchRow> findOfPrice(BatchLookup& lookup, const QString& room, const QString& drug, const QString& batch,
                                    double price)
{
    BatchRow row;
    if (findKey(lookup, StockBatchKey(room, drug, batch, price), room, drug, batch, row) == Lookup::Found)
        return row;
    const OlderKeys older = OlderStockBatchKeys(room, drug, batch, price);
    for (const QString& key : {older.posting, older.bare, older.formatted}) {
        if (findKey(lookup, key, room, drug, batch, row) == Lookup::Found && !row.price.isNull()
            && SameBatchPrice(row.price.toDouble(), price))
            return row;
    }
    return std::nullopt;
}

void set(dao::Recordset& rs, const QString& column, const QVariant& value)
{
    rs.field(column).setValue(value);
}

// Starts a new batch row of drug in room under key. Every batch row a posting makes holds the
// text "Null" in 条码, as the rows of older files do.
void addBatchRow(dao::Recordset& rs, const QString& key, const QString& room, const QString& drug)
{
    rs.addNew();
    set(rs, QStringLiteral("Index"), key);
    set(rs, QStringLiteral("库房"), room);
    set(rs, QStringLiteral("编号"), drug);
    set(rs, QStringLiteral("条码"), QStringLiteral("Null"));
}

QVariant textOrNull(const QString& text)
{
    return text.isNull() ? QVariant() : QVariant(text);
}

QVariant dateOrNull(const QDate& date)
{
    return date.isValid() ? QVariant(date) : QVariant();
}

double cellNumber(const QString& text)
{
    return rt::LeadingNumber(text);
}

QString questionKey(const QString& what, const QStringList& parts)
{
    return what + QLatin1Char('\x1f') + parts.join(QLatin1Char('\x1f'));
}

// Builds a new row from the stock-in layout.
// The drug of a row to be built; a drug missing from the catalogue stops the posting, as a
// batch row without its unit and quantity would be stock nobody can count.
DrugUnits drugOrRefuse(dao::Database& db, const QString& drug)
{
    const std::optional<DrugUnits> d = FindDrug(db, drug);
    if (!d) {
        Alert(MissingDrugText(), 3000, AlertSound::Warning);
        throw NotPostedError();
    }
    return *d;
}

// The quantity of a row to be built, in the loose unit; a line in the whole unit of a drug whose
// pack ratio is not set stops the posting, as any ratio taken for it would be a guess.
double looseOrRefuse(const DrugUnits& units, const StockLineRecord& line)
{
    const std::optional<double> qty = units.toLoose(line.unit, cellNumber(line.quantity));
    if (!qty) {
        Alert(UnsetRatioText(units.shownName()), 3000, AlertSound::Warning);
        throw NotPostedError();
    }
    return *qty;
}

void buildFromStockInLine(dao::Database& db, dao::Recordset& rs, const QString& key, const QString& room,
                          const QString& drug, const StockLineRecord& line, const QDate& date)
{
    const DrugUnits units = drugOrRefuse(db, drug);
    const QString looseUnit = units.looseUnit;
    const double qty = looseOrRefuse(units, line);
    const std::optional<QDate> expiry = rt::ParseExpiryText(line.expiry);
    addBatchRow(rs, key, room, drug);
    set(rs, QStringLiteral("名称"), line.name);
    set(rs, QStringLiteral("规格"), line.guiGe);
    set(rs, QStringLiteral("产地"), line.origin);
    set(rs, QStringLiteral("数量"), qty);
    set(rs, QStringLiteral("进价"), cellNumber(line.costPrice));
    set(rs, QStringLiteral("售价"), cellNumber(line.salePrice));
    set(rs, QStringLiteral("售价2"), cellNumber(line.salePrice2));
    set(rs, QStringLiteral("零售价"), cellNumber(line.retailPrice));
    set(rs, QStringLiteral("批号"), line.batch);
    set(rs, QStringLiteral("效期"), expiry ? *expiry : rt::NoExpiryDate());
    set(rs, QStringLiteral("批准文号"), line.approvalNumber);
    set(rs, QStringLiteral("生产企业"), line.maker);
    set(rs, QStringLiteral("剂型"), line.dosageForm);
    set(rs, QStringLiteral("包装规格"), line.packing);
    set(rs, QStringLiteral("单位"), textOrNull(looseUnit));
    set(rs, QStringLiteral("进货日期"), dateOrNull(date));
    rs.update();
}

// Builds a new row of the target room from the transfer layout, with the batch data of the
// same batch in the source room when it has a row there.
void buildFromTransferLine(dao::Database& db, dao::Recordset& rs, const QString& key, const QString& room,
                           const QString& drug, const QString& batch, const StockLineRecord& line,
                           const QString& sourceRoom, const QDate& date)
{
    static const QStringList copied = {QStringLiteral("售价2"),    QStringLiteral("零售价"),   QStringLiteral("效期"),
                                       QStringLiteral("批准文号"), QStringLiteral("生产企业"), QStringLiteral("剂型"),
                                       QStringLiteral("包装规格"), QStringLiteral("产地")};
    const DrugUnits units = drugOrRefuse(db, drug);
    const QString looseUnit = units.looseUnit;
    const double qty = looseOrRefuse(units, line);

    // The batch data of the very row the stock left; without its key, the row of its price.
    const double sourcePrice = cellNumber(line.costPrice);
    QVariantList sourceData;
    BatchLookup lookup(db);
    BatchRow source;
    std::optional<BatchRow> from;
    if (!line.sourceIndex.isEmpty()) {
        if (findKey(lookup, line.sourceIndex, sourceRoom, drug, batch, source) == Lookup::Found)
            from = source;
    } else {
        from = findOfPrice(lookup, sourceRoom, drug, batch, sourcePrice);
    }
    if (from && rs.seek(Eq, from->key.index)) {
        for (const QString& c : copied)
            sourceData << rs.field(c).value();
    }

    addBatchRow(rs, key, room, drug);
    set(rs, QStringLiteral("名称"), line.name);
    set(rs, QStringLiteral("规格"), line.guiGe);
    set(rs, QStringLiteral("数量"), qty);
    set(rs, QStringLiteral("进价"), sourcePrice);
    set(rs, QStringLiteral("售价"), cellNumber(line.salePrice));
    for (qsizetype i = 0; i < sourceData.size(); ++i)
        set(rs, copied.at(i), sourceData.at(i));
    set(rs, QStringLiteral("批号"), line.batch);
    set(rs, QStringLiteral("单位"), textOrNull(looseUnit));
    set(rs, QStringLiteral("进货日期"), dateOrNull(date));
    rs.update();
}

QString rebuildQuestionText(const QString& drug, const QString& batch)
{
    return QStringLiteral("没有找到药品 ") + drug + QStringLiteral(" 批号为 ") + batch
        + QStringLiteral(" 的库存数据！请确认药品编号或批号是否正确！") + QLatin1Char('\r')
        + QStringLiteral("(该批号的库存数据可能已被清空。如果药品批号有误，请点击菜单‘库存’->‘库存药品资料’中，找到此批号的药品，并修改！)")
        + QStringLiteral("\r\r") + QStringLiteral("是否自动向库存记录表新增此批号的一条记录?");
}

// Rebuilds a missing batch, after asking, from the line of the document being taken back
// (documentNumber), or, at a save, from the first stored line of the drug and batch. The key
// and the price are the caller's: the batch is the very row the document names, whatever price
// another document stored.
PostResult rebuildFromStoredLine(dao::Database& db, dao::Recordset& rs, qint16 mode, const QString& key, const QString& room,
                                 const QString& drug, const QString& batch, double quantity, qint16 kind,
                                 const QDate& date, double price, PostingAnswers& answers,
                                 const QString& documentNumber)
{
    const QString table = kind == LineKind::StockIn ? QStringLiteral("入库药品") : QStringLiteral("销售药品");
    const auto yes = answers.ask(db, {questionKey(QStringLiteral("rebuild"), {table, room, drug, batch}),
                                      rebuildQuestionText(drug, batch)});
    if (!yes)
        return PostResult::NeedsAnswer;
    if (!*yes)
        return PostResult::NotPosted;

    const QString from = QStringLiteral("SELECT * FROM \"") + table + QStringLiteral("\" WHERE \"编号\" = ? AND \"批号\" = ?");
    auto stored = documentNumber.isEmpty()
        ? db.openRecordset(from + QStringLiteral(" ORDER BY _rowid_ LIMIT 1"), dao::RecordsetType::Snapshot, {drug, batch})
        : db.openRecordset(from + QStringLiteral(" AND \"单号\" = ? ORDER BY \"Dindex\" LIMIT 1"),
                           dao::RecordsetType::Snapshot, {drug, batch, documentNumber});
    if (stored->eof()) {
        Alert(QStringLiteral("找不到") + drug + QStringLiteral("在") + table, 3000, AlertSound::Stop);
        return PostResult::NotPosted;
    }
    const auto value = [&](const char* column) { return stored->field(QString::fromUtf8(column)).value(); };
    const DrugUnits units = drugOrRefuse(db, drug);
    const QString lineUnit = value("单位").toString();
    // The stored line's prices are per its own unit; the batch keeps them per loose unit.
    const auto loosePrice = [&](const char* column) {
        const QVariant v = value(column);
        return v.isNull() ? v : QVariant(LooseBatchPrice(v.toDouble(), lineUnit, units));
    };

    addBatchRow(rs, key, room, drug);
    for (const char* c : {"名称", "规格", "效期", "批准文号", "生产企业", "剂型", "包装规格", "产地"})
        set(rs, QString::fromUtf8(c), value(c));
    set(rs, QStringLiteral("零售价"), loosePrice("零售价"));
    set(rs, QStringLiteral("进价"), price);
    if (kind == LineKind::StockIn) {
        set(rs, QStringLiteral("售价"), loosePrice("售价"));
        set(rs, QStringLiteral("售价2"), loosePrice("售价2"));
    } else {
        set(rs, QStringLiteral("售价"), loosePrice("单价"));
        set(rs, QStringLiteral("售价2"), loosePrice("单价"));
    }
    set(rs, QStringLiteral("批号"), batch);
    set(rs, QStringLiteral("数量"), mode == PostMode::Subtract ? -quantity : quantity);
    set(rs, QStringLiteral("单位"), textOrNull(units.looseUnit));
    set(rs, QStringLiteral("进货日期"), dateOrNull(date));
    rs.update();
    return PostResult::Posted;
}

// The 剂型 / 包装规格 questions of a stock-in's own save and void. Empty optional: a question
// waits. Otherwise whether to take the grid's text.
std::optional<bool> askChanged(dao::Database& db, const BatchRow& row, const QVariant& stored, PostingAnswers& answers,
                               const QString& column, const QString& gridText, const QString& name, const QString& what)
{
    if (stored.isNull() || stored.toString() == gridText)
        return false;
    const QString key = questionKey(column, {row.key.index, stored.toString(), gridText});
    const QString text = QStringLiteral("药品'") + name + QStringLiteral("' ") + what
        + QStringLiteral("已更改，是否确定更改此批号药品的") + what + QStringLiteral("呢？");
    return answers.ask(db, {key, text});
}

} // namespace

PostResult PostStockLine(qint16 iPostMode, const QString& sKuFang, const QString& sBianHao, const QString& sPiHao,
                         double dblShuLiang, bool bCreate, const StockLineRecord* line, const QDate& dtDate,
                         qint16 iLineKind, double& dblJinJia, PostingAnswers& answers, const QString& sSourceRoom)
{
    try {
        return PostStockLine(SharedDatabase(), iPostMode, sKuFang, sBianHao, sPiHao, dblShuLiang, bCreate, line, dtDate,
                             iLineKind, dblJinJia, answers, sSourceRoom);
    } catch (...) {
        ShowError(0);
        return PostResult::NotPosted;
    }
}

PostResult PostStockLine(dao::Database& db, qint16 iPostMode, const QString& sKuFang, const QString& sBianHao,
                         const QString& sPiHao, double dblShuLiang, bool bCreate, const StockLineRecord* line,
                         const QDate& dtDate, qint16 iLineKind, double& dblJinJia, PostingAnswers& answers,
                         const QString& sSourceRoom, const QString& takenBackDocument, const QString& sIndex,
                         QString* postedIndex)
{
    dao::Recordset* rs = nullptr;
    try {
        // The row the line names; without one, the row of its price, or the key of a row to build.
        BatchLookup lookup(db);
        BatchRow row;
        QString key = sIndex;
        Lookup found = Lookup::Missing;
        if (key.isEmpty()) {
            if (const std::optional<BatchRow> ofPrice = findOfPrice(lookup, sKuFang, sBianHao, sPiHao, dblJinJia)) {
                row = *ofPrice;
                key = row.key.index;
                found = Lookup::Found;
            } else {
                key = StockBatchKey(sKuFang, sBianHao, sPiHao, dblJinJia);
            }
        }
        if (found != Lookup::Found)
            found = findKey(lookup, key, sKuFang, sBianHao, sPiHao, row);
        if (postedIndex)
            *postedIndex = found == Lookup::Found ? row.key.index : key;

        if (found == Lookup::Collision) {
            Alert(StockKeyCollisionText(sKuFang, sBianHao, sPiHao), 3000, AlertSound::Stop);
            return PostResult::NotPosted;
        }

        if (found == Lookup::Found) {
            const bool refresh = iLineKind == LineKind::StockIn && bCreate && line;
            bool takeForm = false;
            bool takePacking = false;
            if (refresh) {
                const auto form = askChanged(db, row, row.form, answers, QStringLiteral("剂型"), line->dosageForm,
                                             line->name, QStringLiteral("剂型"));
                if (!form)
                    return PostResult::NeedsAnswer;
                const auto packing = askChanged(db, row, row.packing, answers, QStringLiteral("包装规格"), line->packing,
                                                line->name, QStringLiteral("包装规格"));
                if (!packing)
                    return PostResult::NeedsAnswer;
                takeForm = *form;
                takePacking = *packing;
            }
            // The engine adds to the stored quantity itself: a value read here and written back
            // would lose another seat's posting made in between. A stock-in's refresh of the
            // batch data rides on the same statement.
            QString sql = QStringLiteral("UPDATE \"FCKC\" SET ");
            QVariantList params;
            params.reserve(9);
            if (refresh) {
                if (takeForm) {
                    sql += QStringLiteral("\"剂型\" = ?, ");
                    params << line->dosageForm;
                }
                if (takePacking) {
                    sql += QStringLiteral("\"包装规格\" = ?, ");
                    params << line->packing;
                }
                sql += QStringLiteral("\"进货日期\" = ?, \"进价\" = ?, \"售价\" = ?, \"售价2\" = ?, \"零售价\" = ?, ");
                params << dateOrNull(dtDate) << cellNumber(line->costPrice) << cellNumber(line->salePrice)
                       << cellNumber(line->salePrice2) << cellNumber(line->retailPrice);
            }
            if (iPostMode == PostMode::Add || iPostMode == PostMode::Subtract) {
                sql += QStringLiteral("\"数量\" = coalesce(\"数量\", 0) + ?");
                params << (iPostMode == PostMode::Add ? dblShuLiang : -dblShuLiang);
            } else {
                sql += QStringLiteral("\"数量\" = ?");
                params << dblShuLiang;
            }
            sql += QStringLiteral(" WHERE \"Index\" = ?");
            params << row.key.index;
            db.execute(sql, params);
            return PostResult::Posted;
        }

        if (bCreate && iPostMode != PostMode::Subtract && line) {
            rs = &stockTable(db);
            if (iLineKind == LineKind::TransferTarget)
                buildFromTransferLine(db, *rs, key, sKuFang, sBianHao, sPiHao, *line, sSourceRoom, dtDate);
            else
                buildFromStockInLine(db, *rs, key, sKuFang, sBianHao, *line, dtDate);
            return PostResult::Posted;
        }
        if (iLineKind == LineKind::StockIn || iLineKind == LineKind::Sales) {
            rs = &stockTable(db);
            return rebuildFromStoredLine(db, *rs, iPostMode, key, sKuFang, sBianHao, sPiHao, dblShuLiang, iLineKind,
                                         dtDate, dblJinJia, answers, takenBackDocument);
        }

        Alert(QStringLiteral("没有找到") + sBianHao + QStringLiteral("的库存数据！请确认药品编号或批号是否正确！"), 3000,
              AlertSound::Warning);
        return PostResult::NotPosted;
    } catch (const NotPostedError&) {
        if (rs && rs->isOpen() && rs->editMode() != dao::EditMode::None)
            rs->cancelUpdate();
        return PostResult::NotPosted;
    } catch (...) {
        CancelEditAndShowError(rs);
        return PostResult::NotPosted;
    }
}

QString ChosenRowGoneText(const QString& drug, const QString& batch)
{
    return QStringLiteral("其他用户已更改或删除了药品 ") + drug + QStringLiteral(" 批号 ") + batch
        + QStringLiteral(" 的库存记录，请重新选择此行的批号。");
}

std::optional<QString> ChosenRowRefusal(dao::Database& db, const QString& index, const QString& drug,
                                        const QString& batch)
{
    if (!db.scalar(QStringLiteral("SELECT 1 FROM \"FCKC\" WHERE \"Index\" = ?"), {index}).isNull())
        return std::nullopt;
    return ChosenRowGoneText(drug, batch);
}

std::optional<QString> FindBatchRowOfPrice(dao::Database& db, const QString& room, const QString& drug,
                                           const QString& batch, double price)
{
    BatchLookup lookup(db);
    const std::optional<BatchRow> row = findOfPrice(lookup, room, drug, batch, price);
    return row ? std::optional<QString>(row->key.index) : std::nullopt;
}

std::optional<QString> FindOlderBatchRow(dao::Database& db, const QString& room, const QString& drug,
                                         const QString& batch, double price)
{
    BatchLookup lookup(db);
    BatchRow row;
    const OlderKeys older = OlderStockBatchKeys(room, drug, batch, price);
    for (const QString& key : {older.posting, older.bare, older.formatted})
        if (findKey(lookup, key, room, drug, batch, row) == Lookup::Found)
            return row.key.index;
    return std::nullopt;
}

} // namespace qz::data
