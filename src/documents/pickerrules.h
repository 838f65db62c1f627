// The rules of the item pickers and the batch chooser without their windows: the look-up while
// typing, the search cascade behind Enter (every typed text a bound value, LIKE patterns
// escaped so the text matches literally), the zero-stock filter, the Enter walks of the
// stock-in and the shared picker as "where does this Enter stop", the cells a picked line
// writes, and the chooser's confirm decision with its same-batch sum in loose units.
//
// Search cascade (Enter in the search box, text t as typed):
//   1. t reads as a number        -> 编号 begins with t
//      t begins with a letter A-Z -> 拼音码 begins with t ("a+" too: the letter wins)
//      t ends with "+"            -> 名称 begins with t without its "+"
//      otherwise                  -> 名称 contains t
//   2. no row                     -> 产地 contains t
//   3. still no row               -> 拼音码 begins with t, whatever it yields
// Full-width digits and letters (Ｂ, １０) count as their ASCII forms for the choice of rule and
// for codes and pinyin initials; names and origins are matched as typed. A code or initials
// stored in full-width forms are found by the look-up while typing (TypingChain), not by these
// prefixes.
#pragma once

#include "data/druglookup.h"

#include <QDate>
#include <QList>
#include <QStringList>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

namespace qz::dao { class Database; }

namespace qz::documents {

// One catalogue row as the pickers show and write it (Null texts read as "", Null numbers 0).
struct CatalogDrug {
    QString code;        // 编号
    QString name;        // 名称
    QString pinyin;      // 拼音码
    QString guiGe;       // 规格
    QString origin;      // 产地
    QString maker;       // 生产企业
    QString approval;    // 批准文号
    QString wholeUnit;   // 整量单位
    QString looseUnit;   // 散量单位
    QString packing;     // 包装规格
    QString form;        // 剂型
    double ratio = 1;    // 整散比 as data::PackRatio reads it (1 where it is not set)
    bool ratioSet = true; // false: a drug of two units whose 整散比 is no ratio (data::PackRatio)
    double midPack = 0;  // 中包装
    double cost = 0;     // 进价, per loose unit
    double sale = 0;     // 售价
    double sale2 = 0;    // 售价2
    double retail = 0;   // 零售价
    bool noBatch = false; // 无批号

    // The price per unit: for the whole unit (exact text) the price the loose one was divided
    // from (data::WholeUnitPrice), as stored otherwise.
    double inUnit(double loosePrice, const QString& unit) const;

    // The units a line of the drug may carry, as the pickers offer them (data::DrugUnitChoices).
    QStringList units() const;

    // Whether a quantity in unit has no figure in the loose unit: the whole unit of a drug
    // whose pack ratio nobody set (data::DrugUnits::ratioMissingFor).
    bool ratioMissingFor(const QString& unit) const { return !ratioSet && data::IsWholeUnit(unit, wholeUnit); }
    // The name a message gives the drug: its 名称, or its code where it has none.
    QString shownName() const { return name.isEmpty() ? code : name; }
};

// The drug's unit that a text typed into a picker's unit box names: the unit it is exactly,
// else the one unit it matches with the blanks at either end of both removed (an input method
// leaves "盒 "; a drug stored "盒 " takes "盒"), the unit as the drug stores it. None for any
// other text: a line never carries a unit the drug lacks, which posting would count as loose (a
// 箱 received as one 片). Units stay apart that differ only by a blank: typed "盒 " is the unit
// "盒 " of a drug that has both, typed " 盒" its "盒".
std::optional<QString> TypedUnit(const CatalogDrug& drug, const QString& typed);

// The refusal of a typed unit TypedUnit does not take, naming the drug and the units it has.
QString UnitRefusalText(const CatalogDrug& drug, const QString& typed);

// A catalogue price per loose unit as a picker offers it in unit: with every digit it keeps, at
// least minDecimals, so that a line taking it unretyped states the catalogue's very price (a
// receipt at the offered loose cost keys the row its first receipt made, not a row of the price
// cut to eight decimals); in the whole unit the price it was divided from.
QString OfferedPriceText(const CatalogDrug& drug, double loosePrice, const QString& unit, int minDecimals = 3);

// The drug whose column field ("编号", "拼音码" or "名称") equals text (without regard to ASCII
// case), the first in that index's order; none for an empty text or no match. A code or
// initials typed in full-width forms that match nothing as typed are sought half-width too
// (data::LookUpTexts): one index seek each.
std::optional<CatalogDrug> FindDrugBy(dao::Database& db, const QString& field, const QString& text);

// The look-up while typing as the seeks it makes, until seek(field, key) finds: text in
// 拼音码, then 编号, then 名称; then, when none found, the initials and codes the catalogue
// holds in full-width forms, wholly or in part, that text is but for those forms
// (data::StoredLookAlikes). True when a seek found.
bool TypingChain(dao::Database& db, const QString& text,
                 const std::function<bool(const QString& field, const QString& key)>& seek);

// The look-up while typing (TypingChain), the first hit wins.
std::optional<CatalogDrug> TypingLookUp(dao::Database& db, const QString& text);

enum class SearchRule { CodePrefix, PinyinPrefix, NamePrefix, NameContains, OriginContains };

// The first rule for a search text (step 1 of the cascade).
SearchRule FirstSearchRule(const QString& text);

// A statement with its bound values.
struct BoundQuery {
    QString sql;
    QVariantList values;
};

// The catalogue rows one rule finds for text: 编号, 名称, 产地 of each. With zeroStockRoom set
// only drugs with a batch of 数量 <> 0 in that room. limit > 0 adds a LIMIT.
BoundQuery CandidateQuery(SearchRule rule, const QString& text, const std::optional<QString>& zeroStockRoom,
                          int limit = 0);

struct Candidate {
    QString code;   // "" for a Null 编号
    QString name;
    QString origin;
};

struct SearchResult {
    QList<Candidate> rows;
    SearchRule rule = SearchRule::NameContains; // the rule whose rows are listed
};

// The whole cascade. The fall-backs go by whether a rule's query has rows at all, so the
// zero-stock filter (zeroStockRoom set) never turns a search into one of its fall-backs; it
// only leaves out drugs without stock. An empty text finds nothing. Engine errors throw.
SearchResult SearchCatalogue(dao::Database& db, const QString& text,
                             const std::optional<QString>& zeroStockRoom = std::nullopt);

// A candidate's list text: 名称, " [" (the stock-in picker) or "[" (the shared picker), the first
// six characters of 产地, "]".
QString CandidateText(const Candidate& candidate, bool blankBeforeBracket);

// The stock text of the detail panel: "12.5盒(库房:01)".
QString StockText(double quantity, const QString& unit, const QString& room);

// A box or cell text read as a number: its leading number, 0 for none or beyond range.
double BoxValue(const QString& text);

// The stock-in picker's 数量 cell: 1 or more in plain number form (12, 2.5), below 1 with
// "0.####" and never a bare point (0.5, 0.3333, -2).
QString StockInQuantityText(double quantity);

// The expiry the stock-in walk proposes: the last day of this month two years on.
QDate ExpiryProposal(const QDate& today);

// The day stored for an expiry given as a month (the box shows year and month only): the
// last day of that month, so a drug is good through the month its label names.
QDate ExpiryMonthEnd(const QDate& date);

// The expiry of a drug without one, shown blank.
QDate NoExpiryDate();

// --- The Enter walks ----------------------------------------------------------------------

// The unit step every walk takes first: a drug whose two units are the same passes it, any other
// stops there once per pick (an empty unit text every time). True when this Enter stops at the
// unit box; unitChecked follows as the walk keeps it.
bool UnitStops(bool unitsEqual, const QString& unitText, bool& unitChecked);

// What the unit step of the stock-in, shared and stock-taking walks reads.
struct UnitWalk {
    bool unitsEqual = false;  // 整量单位 = 散量单位: no unit stop
    QString unitText;
    bool unitChecked = false; // bUnitChecked; passing or stopping at the unit marks it checked
};

// The price boxes of the stock-in and the shared walk: each is visited once, and the walk stays
// at it while it holds 0. None once both are done.
template <class Stop>
std::optional<Stop> PriceStop(bool visitedCost, double cost, bool visitedSale, double sale)
{
    if (!visitedCost)
        return Stop::CostVisit;
    if (cost == 0)
        return Stop::CostZero;
    if (!visitedSale)
        return Stop::SaleVisit;
    if (sale == 0)
        return Stop::SaleZero;
    return std::nullopt;
}

// The stock-in picker's walk.
struct StockInWalk : UnitWalk {
    bool visitedCost = false, visitedSale = false, visitedSale2 = false, visitedRetail = false;
    bool visitedBatch = false, visitedExpiry = false, visitedPacking = false, visitedForm = false;
    double cost = 0, sale = 0, quantity = 0;
    bool expiryEnabled = true;
    QDate expiry;
};

enum class StockInStop {
    Unit,          // the unit step (4) or stop a
    CostVisit,     // b
    CostZero,      // c
    SaleVisit,     // d
    SaleZero,      // e
    Sale2Visit,    // f
    RetailVisit,   // g
    Quantity,      // h
    BatchVisit,    // i
    ExpiryVisit,   // j
    PackingVisit,  // k
    FormVisit,     // l
    WriteLine,
};

// Where this Enter stops, once a drug is loaded and the search is done. Updates walk.unitChecked
// as the walk does (equal units pass the unit step; stopping at it marks it passed).
StockInStop NextStockInStop(StockInWalk& walk);

// --- The shared picker's modes and Enter walk ------------------------------------------------

enum class PickerMode {
    Plan,      // "采购计划": no stock checks, no batch
    Return,    // "库存退货": no stock checks, every batch offered
    StockOut,  // any other caption: stock checks, batches with stock only
    ShowOnly,  // the picker is itself the active document (the drug search): writes nothing
};

// The mode by the active window's caption; ownCaption is the picker's.
PickerMode ModeOfCaption(const QString& activeCaption, const QString& ownCaption, bool activeIsPicker);

struct SharedWalk : UnitWalk {
    PickerMode mode = PickerMode::StockOut;
    double stock = 0;        // the leading number of the stock text
    double quantity = 0;
    bool batchDone = false;  // the batch marker
    bool visitedCost = false, visitedSale = false;
    double cost = 0, sale = 0;
};

enum class SharedStop {
    ShowOnly,    // the drug search: nothing more
    NoStock,     // "没有库存,不能继续！", the search box
    Unit,
    TooMuch,     // "库存数小于您输入的数量,不能继续！", the quantity box
    BatchStep,   // open the batch chooser
    Quantity,    // a: quantity 0, the box gets "1"
    CostVisit,   // b
    CostZero,    // c
    SaleVisit,   // d
    SaleZero,    // e
    WriteLine,
};

SharedStop NextSharedStop(SharedWalk& walk);

// Whether the mode takes a batch, and which batches it offers (all or 数量 <> 0 only).
bool ModeTakesBatch(PickerMode mode);

// The chooser's batch list of a drug in a room: the sixteen fields in the chooser's order, then
// the row's key (`Index`, BatchKeyField), which the chooser keeps out of sight and hands back so
// that the line posts to the very row chosen. The batch that expires first comes first.
BoundQuery BatchQuery(const QString& code, const QString& room, bool withStockOnly);
inline constexpr int BatchKeyField = 16;

// --- The batch chooser -------------------------------------------------------------------

// One line of the target grid as the same-batch sum reads it.
struct GridLine {
    QString code;
    QString batch;
    QString unit;     // the column before the quantity
    double quantity = 0;
    QString rowKey;   // the batch row the line takes (its `Index`); empty when none is known
};

// Turns a quantity in a unit into the drug's loose unit.
using LooseConverter = std::function<double(const QString& code, const QString& unit, double quantity)>;

// `CheckSameValue`: the sum, in loose units, of the lines that take the batch row rowKey (keys
// compared without regard to ASCII case, as the file compares them). One batch number may
// have a row per price: a line of another row of the same batch number is another batch here.
double CheckSameValue(const QList<GridLine>& lines, const QString& rowKey, const LooseConverter& toLoose);

enum class ChooserStep {
    RefuseInGrid,  // "表格中已有该批号药品！"
    AskShortage,   // the shortage question
    Arm,           // focus the quantity box, text selected
    WriteBack,     // write the caller's boxes and close
};

// The confirm of the chooser. iOpration 8 refuses a batch already in the grid and asks nothing;
// any other kind asks when wanted exceeds what is left (left = batch stock - same). Both sides
// are single precision, as the comparison always was. An empty quantity box is never written
// back: the confirm stays at the box (one Enter too many would otherwise close the chooser
// with nothing taken, and what the clerk typed next would land in the picker).
ChooserStep ChooserConfirm(int iOpration, float same, float left, float wanted, bool armed, bool quantityEmpty);

// The shortage question's text.
QString ShortageQuestion(float same);

// The return hint: whether the partner took (销售退货) or supplied the batch, from the first
// stored line. found false gives the red text.
struct ReturnHint {
    bool found = false;
    QString text;
};
ReturnHint FindReturnHint(dao::Database& db, bool saleReturn, const QString& partner, const QString& code,
                          const QString& batch);

} // namespace qz::documents
