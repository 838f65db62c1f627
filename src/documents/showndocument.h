// The stored document a window shows, as the window read it from the data file, and the edit or
// void made from it. Made when a document is shown and replaced when one is shown again (a window
// without one shows no stored document and can neither edit nor void); the document being edited
// is the copy taken at the first press of 修改. Its edit and void hand the store its number and
// its version (documentversion.h), which is never empty, so that the store refuses when another
// seat changed or voided the document since it was shown.
#pragma once

#include "data/document.h"
#include "data/documentstore.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace qz::dao { class Database; }

namespace qz::documents {

class ShownDocument {
public:
    // stored: the document as ReadStoredDocument read it whole.
    explicit ShownDocument(data::Document stored);

    const data::Document& document() const { return m_doc; }
    QString number() const { return m_doc.number(); }
    data::DocumentKind kind() const { return m_doc.kind; }
    const QByteArray& version() const { return m_version; }

    // Whether another seat changed or voided it since it was shown: the words the clerk is told
    // about action (DocumentChangedText), or none while the file holds it as shown. Engine errors
    // throw.
    std::optional<QString> ChangedSince(dao::Database& db, data::StoreAction action) const;

    // Stores edited in its place, under its number, refused when it changed meanwhile.
    data::StoreOutcome Replace(dao::Database& db, data::Document edited) const;
    // The void (冲销); Delete: the plan's delete (删除), which holds no stock.
    data::StoreOutcome Void(dao::Database& db) const;
    data::StoreOutcome Delete(dao::Database& db) const;

private:
    data::Document m_doc;
    QByteArray m_version;
};

} // namespace qz::documents
