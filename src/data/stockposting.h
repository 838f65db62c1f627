// Posting one document line into the batch stock (FCKC): PostStockLine finds the batch row of a
// store room, drug, batch number and purchase price and adds the line's loose quantity to it,
// takes it away or sets it; a missing batch is built from the line, rebuilt from a stored
// document line after asking, or reported. The stock document windows call it once per line
// when they save, void or edit a document, inside the save's transaction.
//
// The stock ledger keeps these rules:
//  1. A batch row is keyed by StockBatchKey (room, drug, batch, price text) and holds one price:
//     two prices never share a row. Rows this module builds get today's key; rows of older
//     files keep theirs and take a line without a named row only when their 进价 is its price.
//  2. A key names one batch. A row reached under a key that belongs to another batch (the
//     parts are joined without a separator) is never posted to: the posting is refused with a
//     message.
//  8. A line that names its row (the key the clerk chose, or the one its document stored) posts
//     to that row and no other; no row is found by guessing a nearby price. A new line whose
//     chosen row is gone is refused (ChosenRowRefusal), never rebuilt.
//  3. A batch's 数量 equals the sum of the postings into it since a stock-taking last set it.
//     A posting may leave it negative; that is allowed and not reported.
//  4. A document is stored whole or not at all: every failure of a posting, down to one
//     column that cannot be written, returns something other than Posted, and the caller's
//     transaction rolls back all of the document.
//  5. A void or an edit takes back exactly what was stored: its callers pass the stored
//     lines' room, quantity and price; a batch rebuilt for it takes the quantity being
//     posted and the key's price, only the batch data come from the document's own line.
//  7. Quantities change by the engine's own arithmetic (数量 = 数量 + ?), never by writing back
//     a value read earlier, so two seats posting into one batch never lose a posting.
//  6. No question waits while the write lock is held: inside a transaction a question without
//     a known answer stops the posting with NeedsAnswer (see PostingAnswers).
#pragma once

#include "data/postinganswers.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

namespace qz::dao { class Database; }

namespace qz::data {

// The cells of a document grid line that the posting reads, as the grid shows them (texts;
// numbers are read by their leading number), with the layout they came from. The transfer
// layout fills only name, guiGe, unit, quantity, costPrice, salePrice and batch.
struct StockLineRecord {
    enum class Layout {
        StockIn,  // the stock-in window's line grid
        Transfer, // the transfer window's line grid
    };
    Layout layout = Layout::StockIn;
    QString name;           // 名称
    QString guiGe;          // 规格
    QString origin;         // 产地
    QString unit;           // the unit of the quantity, whole or loose
    QString quantity;
    QString costPrice;      // 进价
    QString salePrice;      // 售价
    QString salePrice2;     // 售价2
    QString retailPrice;    // 零售价
    QString batch;          // 批号
    QString expiry;         // 效期 as typed
    QString approvalNumber; // 批准文号
    QString maker;          // 生产企业
    QString dosageForm;     // 剂型
    QString packing;        // 包装规格
    QString sourceIndex;    // transfer: the key of the source row the stock left, whose batch data a built row copies

    // Reads the cells of one grid row by column number in the columns of the layout
    // (stock-in: 2 名称 … 17 包装规格; transfer: 2 名称, 3 规格, 4 unit, 5 quantity, 6 进价,
    // 7 售价, 11 批号).
    static StockLineRecord fromGridRow(Layout layout, const std::function<QString(int column)>& cell);
};

// iLineKind: which grid layout a build or refresh may read and which stored lines a rebuild.
namespace LineKind {
constexpr qint16 Plain = 0;          // requisition, loss, return, stock-taking, transfer source
constexpr qint16 StockIn = 1;        // stock-in: grid in the stock-in layout, rebuild from 入库药品
constexpr qint16 Sales = 2;          // sales: rebuild from 销售药品
constexpr qint16 TransferTarget = 3; // transfer into the target room: grid in the transfer layout
} // namespace LineKind

// iPostMode: -1 adds, 0 subtracts, any other value sets (callers use 3).
namespace PostMode {
constexpr qint16 Add = -1;
constexpr qint16 Subtract = 0;
constexpr qint16 Set = 3;
} // namespace PostMode

enum class PostResult {
    Posted,      // the line is in the batch stock
    NotPosted,   // nothing was posted for this line; the user has been told why
    NeedsAnswer, // a question waits in the answers: roll back, ask, run the save again
};

// Posts one line on Shared().MainDatabase.
//  sKuFang, sBianHao, sPiHao: room, drug and batch; dblShuLiang: the quantity in the loose unit.
//  bCreate: a missing batch may be built from `line` (stock-in save and void, transfer target).
//  line: the grid line, or nullptr when the caller has none (voids of other kinds, edits); its
//  prices per loose unit, as a batch row keeps them (the caller converts, see batchprice.h).
//  dtDate: the document date, written to 进货日期 of rows built or refreshed.
//  dblJinJia: the purchase price per loose unit of the batch; without sIndex the row of that
//  price is posted to (or built under its key). Left as it is.
//  answers: the answers of this save's questions (剂型 and 包装规格 changed, rebuild a batch).
//  sSourceRoom: for a transfer target, the source room whose batch data a built row copies.
// Failures are reported (alert) and give NotPosted. Never throws.
PostResult PostStockLine(qint16 iPostMode, const QString& sKuFang, const QString& sBianHao, const QString& sPiHao,
                         double dblShuLiang, bool bCreate, const StockLineRecord* line, const QDate& dtDate,
                         qint16 iLineKind, double& dblJinJia, PostingAnswers& answers,
                         const QString& sSourceRoom = QString());

// The same on a given data file. takenBackDocument: the number of the stored document a void or
// edit takes back; a batch rebuilt for it copies that document's own line of the batch.
// sIndex: the key of the row the line names; the posting goes there (a missing row is built or
// rebuilt under it where the kind allows, else reported), never to a row of a nearby price.
// postedIndex receives the key of the row posted to (or that would have been).
PostResult PostStockLine(dao::Database& db, qint16 iPostMode, const QString& sKuFang, const QString& sBianHao,
                         const QString& sPiHao, double dblShuLiang, bool bCreate, const StockLineRecord* line,
                         const QDate& dtDate, qint16 iLineKind, double& dblJinJia, PostingAnswers& answers,
                         const QString& sSourceRoom = QString(), const QString& takenBackDocument = QString(),
                         const QString& sIndex = QString(), QString* postedIndex = nullptr);

// A line of a new or edited document that names its row (the batch the clerk chose): the refusal
// when the file no longer holds that row, as another seat renamed or deleted the batch since
// it was chosen; none while it is there. Such a line is never posted to another row, nor does
// it rebuild the one it named: the clerk chooses again. Engine errors are thrown.
std::optional<QString> ChosenRowRefusal(dao::Database& db, const QString& index, const QString& drug,
                                        const QString& batch);
QString ChosenRowGoneText(const QString& drug, const QString& batch);

// The key of the row of a batch at a price per loose unit, for a line that names no row:
// today's key when that row is there, else an older row's key whose 进价 is the price; none when
// the room holds no row of the price. Engine errors are thrown.
std::optional<QString> FindBatchRowOfPrice(dao::Database& db, const QString& room, const QString& drug,
                                           const QString& batch, double price);

// The row a line of a document stored before lines kept their row took from, found as the
// postings of then found it: the older keys of the price rounded to three decimals (posting
// style, no price text, formatted style), whatever 进价 the row holds; none when none is there.
std::optional<QString> FindOlderBatchRow(dao::Database& db, const QString& room, const QString& drug,
                                         const QString& batch, double price);

} // namespace qz::data
