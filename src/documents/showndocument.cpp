/*
 * Pairs a stored document with the version computed from it on construction, and hands that
 * version to the store with each replace, void and delete.
 */
#include "documents/showndocument.h"

#include "data/documentversion.h"

namespace qz::documents {

// The version is computed from m_doc because stored has been moved from by then, so m_doc must
// stay declared before m_version.
ShownDocument::ShownDocument(data::Document stored)
    : m_doc(std::move(stored))
    , m_version(data::DocumentVersion(m_doc))
{
}

std::optional<QString> ShownDocument::ChangedSince(dao::Database& db, data::StoreAction action) const
{
    const QByteArray now = data::StoredDocumentVersion(db, kind(), number());
    if (now == m_version)
        return std::nullopt;
    return data::DocumentChangedText(action, now.isEmpty(), kind());
}

data::StoreOutcome ShownDocument::Replace(dao::Database& db, data::Document edited) const
{
    // Kind and number come from the shown document, whatever the edited copy carries.
    edited.kind = kind();
    edited.header.insert(QStringLiteral("单号"), number());
    return data::ReplaceDocument(db, std::move(edited), m_version);
}

data::StoreOutcome ShownDocument::Void(dao::Database& db) const
{
    return data::VoidDocument(db, kind(), number(), m_version);
}

data::StoreOutcome ShownDocument::Delete(dao::Database& db) const
{
    return data::DeletePlan(db, number(), m_version);
}

} // namespace qz::documents
