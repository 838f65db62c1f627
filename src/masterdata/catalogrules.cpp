#include "masterdata/catalogrules.h"

#include "data/batchrename.h"
#include "data/stockkey.h"
#include "data/stockqty.h"
#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/recordset.h"
#include "platform/dao/rowedit.h"
#include "platform/dao/sqltext.h"
#include "platform/dao/transaction.h"
#include "platform/runtime/leadingnumber.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qz::masterdata {

const QString DrugCodeLengthText =
    QStringLiteral("药品编号由 大类(1位)+中类(1位)+小类(2位)+药品编码(3位)组成， 请重新输入7位的编号！");
const QString DrugLimitsText = QStringLiteral("库存下限不能大于上限!");
const QString DrugDuplicateText = QStringLiteral("检查编号或名称不能重复!");
const QString DrugReferencedText = QStringLiteral("由于单据或库存资料中包含有此条药品的资料，因此不能删除！");
const QString DrugRatioQuestion = QStringLiteral("更改此药品的整散比将影响库存数！") + QLatin1Char('\n') + QStringLiteral("是否继续？");
const QString DrugCodeQuestion = QStringLiteral("药品编号已改变，确认修改吗？") + QLatin1Char('\n')
    + QStringLiteral("提示：如果选是，那么所有资料的此药品编号都将改变！");
const QString DrugUnitsNote =
    QStringLiteral(" 说明：药品‘单位’是以‘中包装’为核算单位。散量单位即是将大包装拆零后作单位；整散比即是中包装包含小包装中的若干数目。")
    + QLatin1Char('\r')
    + QStringLiteral("  中包装数即是大包装数中含有整量单位的数量。 价格及库存上下限数量均以小包装单位作核算单位。") + QLatin1Char('\r')
    + QStringLiteral("   整散比不是1时，其整量单位及散量单位应不同！整散比为1时，其整量单位及散量单位应相同！若该药品在系统中已显示有库存，请勿修改整散比。")
    + QLatin1Char('\r')
    + QStringLiteral("  示例：一箱药品共有100盒，每盒药品有10小包。那么，当盒为整量单位时，则小包为散量单位，整散比为10,中包装数为100(中包装数不参与数量换算)。");

const QStringList& DrugLineTables()
{
    static const QStringList tables = {
        QStringLiteral("入库药品"), QStringLiteral("销售药品"), QStringLiteral("采购药品"), QStringLiteral("调拨药品"),
        QStringLiteral("损耗药品"), QStringLiteral("请领药品"), QStringLiteral("盘点明细"), QStringLiteral("退货药品"),
    };
    return tables;
}

QString WithoutBlanks(const QString& text)
{
    QString out = text;
    out.remove(QLatin1Char(' '));
    return out;
}

bool DrugCodeLongEnough(const QString& code)
{
    return WithoutBlanks(code).size() >= 7;
}

std::optional<qint32> DrugCodeValue(const QString& text)
{
    double value = 0;
    try {
        value = rt::LeadingNumber(text);
    } catch (...) {
        return std::nullopt; // beyond any number: no code value to keep
    }
    value = std::trunc(value);
    if (value < double(std::numeric_limits<qint32>::min()) || value > double(std::numeric_limits<qint32>::max()))
        return std::nullopt;
    return static_cast<qint32>(value);
}

QString ProposedDrugCode(qint32 lastCode)
{
    const qint64 next = qint64(lastCode) + 1;
    if (next < 0)
        return QLatin1Char('-') + QStringLiteral("%1").arg(-next, 7, 10, QLatin1Char('0'));
    return QStringLiteral("%1").arg(next, 7, 10, QLatin1Char('0'));
}

double BoxValue(const QString& text)
{
    try {
        return rt::LeadingNumber(text);
    } catch (...) {
        return 0; // a number beyond range is no usable value
    }
}

QString LimitText(const QString& text)
{
    return QString::number(BoxValue(text), 'g', 15);
}

bool LimitsInverted(double upper, double lower)
{
    return upper < lower;
}

RatioRule CheckRatio(double ratio, const QString& wholeUnit, const QString& looseUnit)
{
    // A drug whose 散量单位 is empty has one unit, as every reader of its stock counts it
    // (data::PackRatio): at 7 its 916 片 would read as 916 盒.
    const bool same = looseUnit.isEmpty() || wholeUnit == looseUnit;
    if (ratio == 1 && !same)
        return RatioRule::OneNeedsSameUnits;
    if (ratio != 1 && same)
        return RatioRule::OtherNeedsDifferentUnits;
    if (ratio < 1)
        return RatioRule::AtLeastOne;
    return RatioRule::Ok;
}

QString RatioRuleText(RatioRule rule)
{
    switch (rule) {
    case RatioRule::Ok:
        return {};
    case RatioRule::OneNeedsSameUnits:
        return QStringLiteral("整散比为1时，其整量单位及散量单位应相同！");
    case RatioRule::OtherNeedsDifferentUnits:
        return QStringLiteral("整散比不是1时，其整量单位及散量单位应不同！");
    case RatioRule::AtLeastOne:
        return QStringLiteral("整散比最少为1,即整量单位及散量单位相同！");
    }
    return {};
}

QString DosageFormProposal(dao::Database& db, const QString& code)
{
    if (code.size() < 2)
        return {};
    return db
        .scalar(QStringLiteral("SELECT \"名称\" FROM \"Prod_Type\" WHERE \"Dept_No\" = ? AND \"编号\" = ? LIMIT 1"),
                {code.left(1), code.mid(1, 1)})
        .toString();
}

QString PlaceProposal(const QString& maker)
{
    return maker.left(6);
}

namespace {

// A drug of two units as a line in its whole unit counts: 整量单位 named, 散量单位 another
// unit (data::PackRatio; an empty 散量单位 is the whole unit again).
bool twoUnits(const QString& whole, const QString& loose)
{
    return !whole.isEmpty() && !loose.isEmpty() && whole != loose;
}

// The batch rows and document lines of the drug whose 单位 is unit, exact text (the columns
// compare without regard to case, units do not): in FCKC first, then the line tables.
bool unitNamedByRows(dao::Database& db, const QString& code, const QString& unit)
{
    QStringList tables{QStringLiteral("FCKC")};
    tables += DrugLineTables();
    for (const QString& table : tables)
        if (!db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE \"编号\" = ? AND \"单位\" = ? COLLATE BINARY LIMIT 1")
                           .arg(dao::quoteIdentifier(table)),
                       {code, unit})
                 .isNull())
            return true;
    return false;
}

} // namespace

QString WholeUnitTakenText(const QString& drugName, const QString& unit)
{
    return QStringLiteral("药品'%1'的单据或库存中已有'%2'这个单位，不是它的整量单位，整量单位不能改为'%2'！")
        .arg(drugName, unit);
}

DrugEditResult SaveDrugEdit(dao::Database& db, const DrugEdit& edit)
{
    DrugEditResult result;
    const QString newCode = edit.columns.value(QStringLiteral("编号"), edit.oldCode).toString();
    dao::Transaction transaction(db);

    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"药品名录\" WHERE \"编号\" = ?"), {edit.oldCode}).toInt() != 1)
        throw dao::EngineError(dao::ErrorNumber::NoCurrentRecord, QStringLiteral("没有当前记录。"));
    // The units as stored before this edit: every rename below goes from them, in one pass.
    QString formerWhole, formerLoose, name;
    db.forEachRow(QStringLiteral("SELECT coalesce(\"整量单位\", ''), coalesce(\"散量单位\", ''), coalesce(\"名称\", '') "
                                 "FROM \"药品名录\" WHERE \"编号\" = ?"),
                  {edit.oldCode}, [&](const QVariantList& row) {
                      formerWhole = row.value(0).toString();
                      formerLoose = row.value(1).toString();
                      name = row.value(2).toString();
                      return false;
                  });
    const auto after = [&](const char* column, const QString& former) {
        const QString key = QString::fromUtf8(column);
        return edit.columns.contains(key) ? edit.columns.value(key).toString() : former;
    };
    const QString whole = after("整量单位", formerWhole);
    const QString loose = after("散量单位", formerLoose);

    // A new name of the whole unit is carried into the drug's stored lines, and its batch rows
    // where the ratio stays, so that what was stored in the whole unit still counts as whole: a
    // void of a sale of 1 盒 gives back the 7 片 it took, not 1. A drug of one unit counted its
    // lines at 1 and keeps them as they are. A name some row already gives another meaning (a
    // loose unit, a unit the drug lacks) would turn those rows whole: refused, nothing written.
    const bool wholeRenamed = !whole.isEmpty() && whole != formerWhole;
    if (wholeRenamed && twoUnits(whole, loose) && unitNamedByRows(db, edit.oldCode, whole)) {
        result.refused = WholeUnitTakenText(name.isEmpty() ? edit.oldCode : name, whole);
        return result;
    }
    const bool carryWhole = wholeRenamed && twoUnits(formerWhole, formerLoose);
    if (carryWhole) {
        for (const QString& table : DrugLineTables()) {
            db.execute(QStringLiteral("UPDATE %1 SET \"单位\" = ? WHERE \"编号\" = ? AND \"单位\" = ? COLLATE BINARY")
                           .arg(dao::quoteIdentifier(table)),
                       {whole, edit.oldCode, formerWhole});
            result.renamedLines += db.recordsAffected();
        }
    }

    if (edit.convertRatio) {
        // Read as stored before this edit: a row in the former whole unit is multiplied by the
        // former ratio, any other row keeps its number; all end in the new loose unit.
        // The loose unit as typed, or as the window showed it when the edit left it alone.
        const QString looseUnit = edit.columns
                                      .value(QStringLiteral("散量单位"),
                                             edit.atEdit.stored.value(QStringLiteral("散量单位")))
                                      .toString();
        auto rows = db.openRecordset(
            QStringLiteral("SELECT rowid, \"单位\", \"数量\" FROM \"FCKC\" WHERE \"编号\" = ?"),
            dao::RecordsetType::Snapshot, {edit.oldCode});
        struct Converted {
            qint64 rowid;
            double qty;
        };
        QList<Converted> converted;
        for (; !rows->eof(); rows->moveNext()) {
            QString storedLoose;
            const double qty = data::ToLooseQty(edit.oldCode, rows->field(1).value().toString(),
                                                rows->field(2).value().toDouble(), storedLoose);
            converted.append({rows->field(0).value().toLongLong(), qty});
        }
        rows->close();
        for (const Converted& c : converted)
            db.execute(QStringLiteral("UPDATE \"FCKC\" SET \"数量\" = ?, \"单位\" = ? WHERE rowid = ?"),
                       {c.qty, looseUnit, c.rowid});
        result.convertedRows = int(converted.size());
    } else {
        // The ratio kept: the rows keep their numbers under the new names of the units they
        // count in. The loose unit renamed: left under the former name, a row would read in the
        // whole unit once that name is the whole unit's (a drug of one unit given a loose unit),
        // and a later change of the ratio would multiply it. One statement, each row matched by
        // its name before the edit, so that units trading names are never renamed twice.
        QStringList cases, matches;
        QVariantList caseValues, matchValues;
        if (carryWhole) {
            cases << QStringLiteral("WHEN \"单位\" = ? COLLATE BINARY THEN ?");
            caseValues << formerWhole << whole;
            matches << QStringLiteral("\"单位\" = ? COLLATE BINARY");
            matchValues << formerWhole;
        }
        if (loose != formerLoose) {
            // Where the loose unit was empty, the rows with an empty or Null 单位 count in it.
            const QString inFormer = formerLoose.isEmpty() ? QStringLiteral("coalesce(\"单位\", '') = ''")
                                                           : QStringLiteral("\"单位\" = ? COLLATE BINARY");
            cases << QStringLiteral("WHEN ") + inFormer + QStringLiteral(" THEN ?");
            matches << inFormer;
            if (!formerLoose.isEmpty()) {
                caseValues << formerLoose;
                matchValues << formerLoose;
            }
            caseValues << loose;
        }
        if (!cases.isEmpty()) {
            db.execute(QStringLiteral("UPDATE \"FCKC\" SET \"单位\" = CASE ") + cases.join(QLatin1Char(' '))
                           + QStringLiteral(" END WHERE \"编号\" = ? AND (") + matches.join(QStringLiteral(" OR "))
                           + QLatin1Char(')'),
                       caseValues + QVariantList{edit.oldCode} + matchValues);
            result.renamedRows = int(db.recordsAffected());
        }
    }

    QStringList names = edit.columns.keys();
    std::sort(names.begin(), names.end());
    if (!edit.atEdit.table.isEmpty())
        names.clear(); // stored below, each only over the value it had when the edit began
    QStringList sets;
    QVariantList values;
    for (const QString& name : names) {
        sets << dao::quoteIdentifier(name) + QStringLiteral(" = ?");
        values << edit.columns.value(name);
    }
    values << edit.oldCode;
    if (!sets.isEmpty()) {
        db.execute(QStringLiteral("UPDATE \"药品名录\" SET ") + sets.join(QStringLiteral(", "))
                       + QStringLiteral(" WHERE \"编号\" = ?"),
                   values);
    }
    if (!edit.atEdit.table.isEmpty())
        dao::WriteChangedColumns(db, edit.atEdit, dao::ChangedColumns(db, edit.atEdit, edit.columns));

    if (newCode != edit.oldCode) {
        // The data file carries the new code into FCKC and the lines; the keys are ours to write.
        // A key keeps its price text, so rows stay apart as they were, and the lines that
        // posted to a row follow its key.
        auto rows = db.openRecordset(
            QStringLiteral("SELECT rowid, \"库房\", \"批号\", \"进价\", \"Index\" FROM \"FCKC\" WHERE \"编号\" IN (?, ?)"),
            dao::RecordsetType::Snapshot, {newCode, edit.oldCode});
        struct Key {
            qint64 rowid;
            QString batch, from, index;
        };
        QList<Key> keys;
        for (; !rows->eof(); rows->moveNext()) {
            const QString room = rows->field(1).value().toString();
            const QString batch = rows->field(2).value().toString();
            const QString from = rows->field(4).value().toString();
            QString index = data::StockBatchKey(room, newCode, batch, rows->field(3).value().toDouble());
            for (const QString& code : {edit.oldCode, newCode}) {
                if (data::KeyIsOfBatch(from, room, code, batch)) {
                    index = data::StockBatchKeyWithoutPrice(room, newCode, batch)
                        + from.mid(data::StockBatchKeyWithoutPrice(room, code, batch).size());
                    break;
                }
            }
            keys.append({rows->field(0).value().toLongLong(), batch, from, index});
        }
        rows->close();
        for (const Key& k : keys) {
            db.execute(QStringLiteral("UPDATE \"FCKC\" SET \"Index\" = ?, \"编号\" = ? WHERE rowid = ?"),
                       {k.index, newCode, k.rowid});
            data::ReKeyBatchLines(db, {newCode, edit.oldCode}, k.batch, k.from, k.index);
        }
        result.reKeyedRows = int(keys.size());
        for (const QString& table : DrugLineTables())
            db.execute(QStringLiteral("UPDATE ") + dao::quoteIdentifier(table)
                           + QStringLiteral(" SET \"编号\" = ? WHERE \"编号\" = ?"),
                       {newCode, edit.oldCode});
    }
    transaction.commit();
    return result;
}

DrugDeleteResult DeleteDrug(dao::Database& db, const QString& code)
{
    try {
        db.execute(QStringLiteral("DELETE FROM \"药品名录\" WHERE \"编号\" = ?"), {code});
    } catch (const dao::EngineError& e) {
        if (e.number() == dao::ErrorNumber::RelatedRecords)
            return DrugDeleteResult::Referenced;
        throw;
    }
    return db.recordsAffected() > 0 ? DrugDeleteResult::Deleted : DrugDeleteResult::Missing;
}

} // namespace qz::masterdata
