// The rules of the drug catalogue `药品名录`, without widgets: the code proposal and the
// seven-character test, the unit and pack-ratio rules, the stock limits, the dosage-form
// proposal, and the two writes that reach beyond the catalogue row: an edit that changes the
// pack ratio, a unit's name or the code (batch stock converted, its units renamed or re-keyed,
// document lines given the new code or whole unit) and the delete that the data file refuses while anything names the
// drug.
//
// An edit is one transaction: the conversion of the batch rows (read with the units and the
// ratio as stored before the edit) or the new names of their units, the new name of the whole
// unit in the drug's document lines, the catalogue row, the re-key of the batch rows and the
// eight line tables are stored together or not at all. Questions are asked before it starts.
#pragma once

#include "platform/dao/recordset.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace qz::dao { class Database; }

namespace qz::masterdata {

extern const QString DrugCodeLengthText;   // the seven-digit message
extern const QString DrugLimitsText;       // 下限 above 上限
extern const QString DrugDuplicateText;    // a new drug's code taken
extern const QString DrugReferencedText;   // delete refused
extern const QString DrugRatioQuestion;    // "更改此药品的整散比将影响库存数！" & line & "是否继续？"
extern const QString DrugCodeQuestion;     // "药品编号已改变，确认修改吗？" & line & the hint
extern const QString DrugUnitsNote;        // the text of cmdTip

// The line tables whose 编号 names a drug, in the order a code change rewrites them.
const QStringList& DrugLineTables();

// Every blank removed ("123 456" -> "123456").
QString WithoutBlanks(const QString& text);
// A drug code has at least seven characters once its blanks are gone.
bool DrugCodeLongEnough(const QString& code);
// The numeric value of a code box as the window keeps it (`LastCode`): the leading number,
// whole; none when it does not fit a 32-bit integer.
std::optional<qint32> DrugCodeValue(const QString& text);
// lastCode + 1 written with seven digits at least: 101009 -> "0101010".
QString ProposedDrugCode(qint32 lastCode);

// A number box's value: its leading number ("12abc" -> 12, "" -> 0).
double BoxValue(const QString& text);
// A limit box rewritten with its value in shortest decimal form ("" -> "0", "2000.0" -> "2000").
QString LimitText(const QString& text);
// 上限 below 下限 is refused; equal limits pass.
bool LimitsInverted(double upper, double lower);

// The unit and ratio rules, in their order: ratio 1 needs the same unit twice, any other ratio
// two different units, and no ratio is below 1. Units compare exactly; an empty 散量单位 is the
// whole unit again (data::PackRatio), so only ratio 1 takes it.
enum class RatioRule { Ok, OneNeedsSameUnits, OtherNeedsDifferentUnits, AtLeastOne };
RatioRule CheckRatio(double ratio, const QString& wholeUnit, const QString& looseUnit);
QString RatioRuleText(RatioRule rule); // empty for Ok

// The ratio as the window compares it with the one at the start of an edit: single precision.
inline bool RatioChanged(double now, float atEdit) { return static_cast<float>(now) != atEdit; }

// The name of the 中类 whose Dept_No is the code's first character and whose 编号 its second;
// empty when there is none or the code is shorter.
QString DosageFormProposal(dao::Database& db, const QString& code);
// 产地 proposed from 生产企业: its first six characters.
QString PlaceProposal(const QString& maker);

// One edit of a catalogue row as the window hands it over, the questions answered.
struct DrugEdit {
    QString oldCode;                  // the code when the edit began (the row's key)
    QHash<QString, QVariant> columns; // the values to store (the window: the boxes changed); 编号 holds the new code
    bool convertRatio = false;        // the ratio changed and the operator said Yes
    // The row the edit started from (the window: the row it showed): only columns that differ
    // from it are stored, and a column another seat changed since, or a row that is no longer
    // that drug, refuses the edit (3197). Without a table every column is stored as given.
    dao::RowAtEdit atEdit;
};
struct DrugEditResult {
    int convertedRows = 0; // batch rows converted to the new loose unit
    int renamedRows = 0;   // batch rows given the new name of the unit they count in (the ratio kept)
    int renamedLines = 0;  // document lines in the former whole unit given its new name
    int reKeyedRows = 0;   // batch rows keyed afresh under the new code
    QString refused;       // not empty: the edit was refused for this reason, nothing written
};
// Stores the edit in one transaction (see the top of this header); any failure rolls all of
// it back and is thrown (EngineError: 3022 for a code or batch key already taken, 3021 when
// the row is gone). The conversion reads the drug through the shared DrugCatalogRs
// (ToLooseQty), so db must be the shared data file.
//
// The units are renamed from their names as stored before the edit, each row once: a new
// 整量单位 of a drug of two units goes into its lines in the eight line tables, and into its
// batch rows where the ratio stays, wherever they name the former one (exact text); a new
// 散量单位 goes into the batch rows named by the former one (the empty 单位 where it was empty).
// A new 整量单位 that a batch row or line of the drug already names (its loose unit, a unit it
// lacks) is refused (WholeUnitTakenText in the result) while the drug stays of two units: those
// rows would count whole from then on.
DrugEditResult SaveDrugEdit(dao::Database& db, const DrugEdit& edit);

// The refusal of a new 整量单位 that stored rows of the drug already name as another unit.
QString WholeUnitTakenText(const QString& drugName, const QString& unit);

enum class DrugDeleteResult { Deleted, Referenced, Missing };
// Deletes the drug; the data file refuses while a batch row or a document line names it.
// Other failures are thrown.
DrugDeleteResult DeleteDrug(dao::Database& db, const QString& code);

} // namespace qz::masterdata
