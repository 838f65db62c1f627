// The one place where documents of every kind are stored, replaced (edited) and voided. A window
// turns its controls into a Document and hands it here; it never writes a header, a line or a
// posting itself. Each operation is one transaction (BEGIN IMMEDIATE) holding the header, the
// lines, every stock posting, the partner's running amount and the counter; no question waits
// while it holds the write lock (questions are asked between runs, see postinganswers.h); a file
// locked by another seat is waited for and the whole operation run again.
//
// The rules it keeps:
//  1. A document is stored whole or not at all; a refused operation changes nothing.
//  2. A void or an edit takes back what is stored (the stored header, lines, rooms and return
//     type), never what a window shows.
//  3. A stored document keeps its number through an edit; the counter moves only for a new one.
//  4. Partner amounts are summed as four-decimal currency.
//  5. A void or an edit moves the partner's amount by exactly what the save moved it: a
//     document the read-in stored (readinmarks.h) moved none, so its void and its edit move none.
#pragma once

#include "data/document.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qz::dao { class Database; }

namespace qz::data {

struct StoreOutcome {
    bool stored = false;
    QString number;     // the number the document is stored under (or was, for a void)
    QStringList alerts; // what the user was told during the operation, in order
    // Refused because another seat changed or voided the document since the window showed it.
    bool changedMeanwhile = false;

    // The last thing the user was told: the reason of a refusal.
    QString message() const { return alerts.isEmpty() ? QString() : alerts.last(); }
};

// Stores a new document. Its number is doc's `单号` when set, else the kind's next number; a
// number another seat took meanwhile is rebuilt from the counter silently.
StoreOutcome SaveNewDocument(dao::Database& db, Document doc);

// The edit: takes the stored document of doc's number back, deletes it and stores doc under
// the same number. A take-back that fails refuses the edit with "更新库房 '…' 库存失败".
// shownVersion (documentversion.h): the document as the window showed it; when the stored one
// differs or is gone, another seat changed or voided it meanwhile, and the edit is refused
// with DocumentChangedText, nothing written. Without a version nobody can say what the clerk
// saw: the edit is refused (UnshownDocumentText).
StoreOutcome ReplaceDocument(dao::Database& db, Document doc, const QByteArray& shownVersion);

// The void (冲销): takes the stored document back and deletes it; shownVersion as for the edit.
StoreOutcome VoidDocument(dao::Database& db, DocumentKind kind, const QString& number, const QByteArray& shownVersion);

// Deletes a purchase plan, which holds no stock; shownVersion as for the edit.
StoreOutcome DeletePlan(dao::Database& db, const QString& number, const QByteArray& shownVersion);

// The alert texts the store shows, for windows and tests.
QString EditStockFailedText(const QString& room, const QString& drugName);
QString VoidRefusedText(DocumentKind kind);
QString PartnerMissingText(DocumentKind kind, const QString& name);
// What the clerk was doing when the store found the document changed: saving an edit, voiding,
// deleting (the plan), or the first press of 修改, before anything was typed; printing it (预览,
// 打印); looking at it (明细, 列表, the navigator, 取消 back to it).
enum class StoreAction { Edit, Void, Delete, BeginEdit, Print, Look };
// The refusal when another seat changed the document (gone: voided, or deleted for the plan)
// since the window showed it.
QString DocumentChangedText(StoreAction action, bool gone, DocumentKind kind = DocumentKind::StockIn);
// The refusal of an edit, void or delete handed no version of the document as shown.
QString UnshownDocumentText(StoreAction action);
inline const QString DuplicateBatchText = QStringLiteral("表格中已有该批号药品！");

} // namespace qz::data
