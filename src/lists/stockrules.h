// The rules of the stock window, without a widget: the statement that loads its rows, the
// correction of a batch row (re-keying, renaming the batch everywhere it stands), the purge of
// zero-stock rows, and the statements of its lists. The window reads its controls, calls these
// and shows what they answer; tests call them on a data file.
#pragma once

#include "platform/dao/recordset.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>

namespace qz::dao { class Database; }

namespace qz::lists {

// A statement with its bound values: what a window loaded, or what a list shows.
struct BoundQuery {
    QString sql;
    QVariantList values;
    // A bare table name ("FCKC") rather than a statement.
    bool isTable() const { return !sql.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive); }
};

// `LoadData`'s statement. sBy names the column the drug text is looked for in: only "编号"
// or "名称" (anything else, empty included, becomes "名称", also in the caller's variable),
// so no caller's text ever becomes SQL text. The text matches literally anywhere in the
// column. hideZero (全部 answered No) drops the rows without stock; with a drug text it also
// keeps the room sKF alone. Ordered by 进货日期, then 数量: the last row is the latest receipt.
BoundQuery StockLoadQuery(const QString& sSelYP, const QString& sKF, QString& sBy, bool hideZero);

// The 0库存 proposal: the same day one year back, 29 February becoming 1 March.
QDate ZeroStockDefaultDate(const QDate& today);
// A date as typed into 0库存: four-digit year, month and day separated by "-", "/" or ".",
// the day existing; anything else gives nothing.
std::optional<QDate> ReadTypedDate(const QString& text);

// Zero-stock rows received strictly before day, in every store room.
int CountZeroStock(dao::Database& db, const QDate& day);
// Deletes them in one transaction; the number deleted.
int PurgeZeroStock(dao::Database& db, const QDate& day);

// A correction of one batch row as the window's boxes hold it.
struct StockRowEdit {
    QString index;       // the row's Index when it was loaded: names the row
    QString room;        // 库房, not editable
    QString drug;        // 编号, not editable
    QString batchAtEdit; // `BatchAtEdit`: the batch shown when editing began
    QString batch;       // 批号 as typed
    double price = 0;    // 进价, the leading number of its box
    // The other columns the user changed (名称, 备注, 售价, 效期 …), typed for their column;
    // a column left out keeps what the data file holds (a sale's 数量 stays).
    QHash<QString, QVariant> columns;
    // The row as the window's edit() read it. Without a table the row is found by index and
    // every column given is written unchecked (a caller with no window).
    dao::RowAtEdit atEdit;
};

struct StockCorrectionResult {
    enum Outcome {
        Saved,
        Duplicate, // another row of the same room, drug, batch and price: nothing written
        NoDay,     // the batch changed but the row has no 进货日期 to rename lines from
        Missing,   // the row is gone (another seat deleted it)
    };
    Outcome outcome = Saved;
    QString duplicateRoom;  // Duplicate: the room where the batch already stands
    QString duplicateBatch;
    bool renamed = false;   // the batch number changed: lines and other rows follow
    QList<int> lineCounts;  // lines renamed per line table (RenameBatchInDocuments' order)
    int otherRows = 0;      // other batch rows of the drug renamed with it
};

// Saves the correction in one transaction: the row with its key rebuilt (today's form) when its
// batch or price changed; when the batch number changed, every other row of the drug under the
// old batch (all rooms, all prices) takes the new one, its key keeping its price text, and the
// document lines of the drug dated from the row's 进货日期 on are renamed. The lines that posted
// to a re-keyed row and carry its batch take its new key. A row of the same room, drug, batch
// and price (its key's price, or its 进价) refuses the whole correction, as does the engine's
// duplicate key; nothing is then written. Only the columns that differ from the row at edit
// are written; one another seat changed since is error 3197. Other engine failures are
// thrown, nothing written.
StockCorrectionResult SaveStockCorrection(dao::Database& db, const StockRowEdit& edit);

// The alert of a refused duplicate: "<drug>在库房'<room>'已有批号'<batch>'!".
QString DuplicateBatchText(const QString& drug, const QString& room, const QString& batch);

// 过期: every batch whose expiry lies before today.
BoundQuery ExpiredStockQuery(const QDate& today);
// 记录: the receipts (purchases true) or sales of a drug under a batch number.
BoundQuery StockRecordQuery(bool purchases, const QString& drug, const QString& batch);
// 列表 as a stock value list over the rows the window loaded.
BoundQuery StockValueListQuery(const BoundQuery& source);

// 定位 in one statement over the rows of source: the Index of the first row whose key is
// sFind, else the first whose 编号 is sFind, else the first whose 名称 contains it; empty
// when none. Rows are taken in the source's order.
QString LocateStockRow(dao::Database& db, const BoundQuery& source, const QString& sFind);

} // namespace qz::lists
