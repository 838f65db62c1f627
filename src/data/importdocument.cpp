#include "data/importdocument.h"

#include "data/batchprice.h"
#include "data/documentcheck.h"
#include "data/documenttotals.h"
#include "data/druglookup.h"
#include "data/errorreport.h"
#include "data/exchangefile.h"
#include "data/importposting.h"
#include "data/readinmarks.h"
#include "data/reporter.h"
#include "data/stockkey.h"
#include "data/stockposting.h"
#include "data/writeretry.h"
#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/recordset.h"
#include "platform/dao/sqltext.h"
#include "platform/dao/transaction.h"

#include <QHash>

namespace qz::data {

namespace {

// Ends a run whose reason the user has been told: the transaction rolls back.
struct Refused {};

QDate dateOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return v.toDate();
}

// Inserts one row by column name; columns the table lacks are left out.
void insertRow(dao::Database& db, const QString& table, const QVariantMap& values)
{
    QStringList names, marks;
    QVariantList params;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        names << dao::quoteIdentifier(it.key());
        marks << QStringLiteral("?");
        params << it.value();
    }
    db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                   .arg(dao::quoteIdentifier(table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
               params);
}

// A partner the file names and the table lacks: the first free code from 100, its name, and
// "系统导入" or 0 in every other column that would stay Null.
void addPartner(dao::Database& db, const QString& table, const QString& name)
{
    int code = 100;
    const QString probe = QStringLiteral("SELECT 1 FROM %1 WHERE \"编号\" = ?").arg(dao::quoteIdentifier(table));
    while (!db.scalar(probe, {QString::number(code)}).isNull())
        ++code;
    QVariantMap row;
    bool first = true;
    for (const dao::FieldInfo& f : db.columns(table)) {
        if (first) {
            first = false;
            row.insert(f.name, QString::number(code));
            continue;
        }
        if (f.name == QStringLiteral("名称"))
            row.insert(f.name, name);
        else if (!f.defaultValue.isNull())
            continue;
        else if (f.type == dao::FieldType::Text || f.type == dao::FieldType::Memo)
            row.insert(f.name, QStringLiteral("系统导入"));
        else
            row.insert(f.name, 0);
    }
    // The first column is 编号 in every partner table; a table laid out otherwise gets its code there.
    if (!row.contains(QStringLiteral("编号")) && !row.isEmpty())
        row.insert(QStringLiteral("编号"), QString::number(code));
    insertRow(db, table, row);
}

// The drugs of one run, each read once: only the run itself changes them while it holds the lock.
class Catalogue {
public:
    explicit Catalogue(dao::Database& db) : m_db(db)
    {
        for (const dao::FieldInfo& f : db.columns(QStringLiteral("药品名录")))
            m_columns.insert(f.name);
    }

    const DrugUnits* find(const QString& code)
    {
        auto it = m_entries.find(code);
        if (it != m_entries.end())
            return &*it;
        const std::optional<DrugUnits> drug = FindDrug(m_db, code);
        if (!drug)
            return nullptr;
        return &*m_entries.insert(code, *drug);
    }

    void add(const DocumentLine& line, bool sales, const PinYinFunction& pinyin)
    {
        const auto v = [&line](const char* column) { return line.value(QString::fromUtf8(column)); };
        const QString name = v("名称").toString();
        QVariantMap row;
        const auto put = [&](const char* column, const QVariant& value) {
            const QString c = QString::fromUtf8(column);
            if (m_columns.contains(c))
                row.insert(c, value);
        };
        put("编号", v("编号"));
        put("名称", v("名称"));
        put("剂型", v("剂型"));
        put("拼音码", pinyin ? QVariant(pinyin(name)) : QVariant());
        put("规格", v("规格"));
        put("整量单位", v("单位"));
        put("散量单位", v("单位"));
        put("整散比", 1);
        put("中包装", 1);
        put("批准文号", v("批准文号"));
        put("包装规格", v("包装规格"));
        put("进价", v("进价"));
        put("售价", sales ? v("单价") : v("售价"));
        put("售价2", sales ? v("单价") : v("售价2"));
        put("零售价", v("零售价"));
        put("上限", 2000);
        put("下限", 0);
        put("生产企业", v("生产企业"));
        put("产地", v("产地"));
        insertRow(m_db, QStringLiteral("药品名录"), row);
        const QString code = v("编号").toString(), unit = v("单位").toString();
        m_entries.insert(code, DrugUnits{code, name, unit, unit});
    }

private:
    dao::Database& m_db;
    QSet<QString> m_columns;
    QHash<QString, DrugUnits> m_entries;
};

ImportedStockLine importedLine(const DocumentLine& line)
{
    return ImportedStockLine::fromColumns([&line](const QString& column) { return line.value(column); });
}

// What a run tells the clerk after its commit, and only then: after a refusal nothing was added.
struct StoreNotices {
    QStringList added;                // partners and drugs added
    QList<OtherPriceLine> otherPrice; // lines that took a row of another 进价
    QList<NewRowLine> newRows;        // sales lines that made a row
    QList<BelowZeroRow> belowZero;    // rows the run lowered below zero
};

// One run of the store.
void storeOnce(dao::Database& db, const Document& doc, const QSet<QString>& accepted, const PinYinFunction& pinyin,
               StoreNotices& notices)
{
    notices = {};
    QList<OtherPriceLine>& otherPrice = notices.otherPrice;
    // Each row the lines posted to, in the order first met: its 数量 before the first and after the last.
    QList<QString> touched;
    QHash<QString, BelowZeroRow> rows;
    const DocumentKindInfo& info = doc.info();
    const bool sales = doc.kind == DocumentKind::Sale;
    const QString number = doc.number();

    if (!db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE \"单号\" = ?").arg(dao::quoteIdentifier(info.headerTable)),
                   {number})
             .isNull()) {
        Alert(ExchangeNumberExistsText(number), 3000, AlertSound::Warning);
        throw Refused{};
    }

    const QString partner = doc.headerText(info.partnerColumn);
    if (db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE \"名称\" = ?").arg(dao::quoteIdentifier(info.partnerTable)),
                  {partner})
            .isNull()) {
        notices.added << ImportPartnerAddedText(info.partnerTable, partner);
        addPartner(db, info.partnerTable, partner);
    }

    const QString room = doc.headerText(QStringLiteral("库房"));
    const QDate date = dateOf(doc.header.value(QStringLiteral("日期")));
    QSet<QString> lineColumns;
    for (const dao::FieldInfo& f : db.columns(info.lineTable))
        lineColumns.insert(f.name);
    Catalogue catalogue(db);
    // The document as it is stored: a sales line that took a row of another 进价 carries that
    // row's, and the totals follow.
    Document stored = doc;
    int lineNumber = 0;
    for (DocumentLine& line : stored.lines) {
        ++lineNumber;
        const QString code = line.text(QStringLiteral("编号"));
        const DrugUnits* drug = catalogue.find(code);
        if (!drug) {
            notices.added << ImportDrugAddedText(code);
            catalogue.add(line, sales, pinyin);
            drug = catalogue.find(code);
        } else if (drug->name != line.text(QStringLiteral("名称")) && !accepted.contains(code)) {
            // The catalogue changed since the question was asked: ask again with a new run.
            Alert(QStringLiteral("当前药品名录中与要导入的药品名称不一致（") + code + QStringLiteral("），导入单据不成功！"), 3000,
                  AlertSound::Warning);
            throw Refused{};
        }
        const double quantity = line.number(QStringLiteral("数量"));
        const QVariant unit = line.value(QStringLiteral("单位"));
        const bool whole = IsWholeUnit(unit.toString(), drug->wholeUnit);
        // A file from another shop may name a unit the drug does not have: it counts as loose. Only
        // the drug's own whole unit needs the ratio, and one nobody set is never guessed.
        const std::optional<double> looseQuantity = drug->toLoose(unit.toString(), quantity);
        if (!looseQuantity) {
            Alert(UnsetRatioText(drug->shownName()), 3000, AlertSound::Warning);
            throw Refused{};
        }
        const double loose = *looseQuantity;
        if (const auto why = LooseQuantityRefusal(loose, lineNumber, QStringLiteral("数量"), DocumentOrigin::ExchangeFile)) {
            Alert(*why, 3000, AlertSound::Warning);
            throw Refused{};
        }
        const QString batch = line.text(QStringLiteral("批号"));
        ImportedLinePosting posted;
        if (!PostImportedStockLine(db, sales ? PostMode::Subtract : PostMode::Add, room, code, batch, loose,
                                   importedLine(line), date, &posted, lineNumber)) {
            if (!posted.refused)
                Alert(ImportPostingFailedText(), 3000, AlertSound::Warning);
            throw Refused{};
        }
        if (posted.otherPrice) {
            const double linePrice = line.number(QStringLiteral("进价"));
            const double rowPrice = posted.rowCost.toDouble();
            // In the whole unit, the price the row's was divided from: 12.31 a 盒, not 24 × 0.512916666666667.
            line.set(QStringLiteral("进价"), whole ? WholeUnitPrice(rowPrice, drug->ratio) : rowPrice);
            otherPrice << OtherPriceLine{lineNumber, code, batch, drug->looseUnit, room,
                                         whole ? linePrice / drug->ratio : linePrice, rowPrice, posted.shownAlike};
        }
        if (sales && posted.newRow)
            notices.newRows << NewRowLine{lineNumber, code, batch, drug->looseUnit, room, posted.rowCost.toDouble()};
        auto row = rows.find(posted.key);
        if (row == rows.end()) {
            touched << posted.key;
            row = rows.insert(posted.key, BelowZeroRow{code, batch, drug->looseUnit, room, posted.rowCost.toDouble(),
                                                       posted.before, posted.after});
        }
        row->after = posted.after;
        // The line keeps the row it went to in this file; a key the sending file wrote names a
        // row of that file, not of this one.
        if (!lineColumns.contains(LineBatchKeyColumn))
            line.cells.remove(LineBatchKeyColumn);
        else
            line.set(LineBatchKeyColumn, posted.key);
    }
    if (!otherPrice.isEmpty())
        TakeTotalsFromLines(stored, nullptr);
    insertRow(db, info.headerTable, stored.header);
    for (const DocumentLine& line : stored.lines)
        insertRow(db, info.lineTable, line.cells);
    // Its save moved no partner's 发生金额: neither will its edit or void.
    MarkReadIn(db, doc.kind, number);
    for (const QString& key : touched) {
        const BelowZeroRow& r = rows.value(key);
        if (r.after < 0 && r.after < r.before)
            notices.belowZero << r;
    }
}

} // namespace

QString ImportNameMismatchText()
{
    return QStringLiteral("当前药品名录中与要导入的药品名称不一致，继续导入吗？");
}

QString ImportPartnerAddedText(const QString& partnerTable, const QString& name)
{
    return QStringLiteral("在当前的") + partnerTable + QStringLiteral("中找不到‘") + name
           + QStringLiteral("’，系统将自动增加此资料！");
}

QString ImportDrugAddedText(const QString& code)
{
    return QStringLiteral("在当前的药品名录中找不到") + code + QStringLiteral("'，将在名录中增加此药品资料！");
}

QString ImportPostingFailedText()
{
    return QStringLiteral("在更新库存数时遇到错误,导入单据不成功！");
}

QList<int> ImportNameMismatches(dao::Database& db, const Document& doc)
{
    QList<int> out;
    QHash<QString, QVariant> names;
    for (int i = 0; i < doc.lines.size(); ++i) {
        const QString code = doc.lines[i].text(QStringLiteral("编号"));
        auto it = names.find(code);
        if (it == names.end())
            it = names.insert(code, db.scalar(QStringLiteral("SELECT \"名称\" FROM \"药品名录\" WHERE \"编号\" = ?"), {code}));
        // A drug the catalogue lacks is added with the line's name: no question.
        if (!it->isNull() && it->toString() != doc.lines[i].text(QStringLiteral("名称")))
            out << i;
    }
    return out;
}

StoreOutcome StoreImportedDocument(dao::Database& db, const Document& doc, const QSet<QString>& acceptedMismatches,
                                   const PinYinFunction& pinyin)
{
    // The import asks nothing: a question would wait while the write lock is held.
    AlertCapture capture(true);
    StoreOutcome out;
    out.number = doc.number();
    if (!IsExchangeKind(doc.kind)) {
        Alert(QStringLiteral("只有入库单和销售单可以读入"), 3000, AlertSound::Warning);
        out.alerts = capture.texts;
        return out;
    }
    try {
        if (const std::optional<QString> why = DocumentRefusal(db, doc, DocumentOrigin::ExchangeFile)) {
            Alert(*why, 3000, AlertSound::Warning);
            out.alerts = capture.texts;
            return out;
        }
        // The file's own totals are not trusted: they are the sums of its lines, as in a window.
        Document withTotals = doc;
        TakeTotalsFromLines(withTotals, nullptr);
        StoreNotices notices;
        RetryWhileLocked([&] {
            dao::Transaction tx(db);
            storeOnce(db, withTotals, acceptedMismatches, pinyin, notices);
            tx.commit();
        });
        out.stored = true;
        for (const QString& text : notices.added)
            Alert(text, 3000, AlertSound::Notice);
        if (!notices.otherPrice.isEmpty())
            Alert(ImportedOtherPriceText(notices.otherPrice, doc.kind == DocumentKind::StockIn), 5000, AlertSound::Notice);
        if (!notices.newRows.isEmpty())
            Alert(ImportedNewRowText(notices.newRows), 5000, AlertSound::Notice);
        if (!notices.belowZero.isEmpty())
            Alert(ImportedBelowZeroText(notices.belowZero), 5000, AlertSound::Notice);
    } catch (const Refused&) {
        // Told already; the transaction rolled back.
    } catch (...) {
        ShowError(0);
    }
    out.alerts = capture.texts;
    return out;
}

} // namespace qz::data
