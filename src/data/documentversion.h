// What a document window keeps of the stored document it shows, so that an edit or a void made
// from it can tell whether another seat changed or voided the document since it was shown: every
// stored value with its type in one byte string, compared by the document store under its write
// lock.
#pragma once

#include "data/document.h"

#include <QByteArray>
#include <QString>

namespace qz::dao { class Database; }

namespace qz::data {

// The version of a document as ReadStoredDocument read it whole (every header and line column,
// the lines in their stored order). Equal versions hold equal values.
QByteArray DocumentVersion(const Document& doc);
// The version of the document of that kind and number as it is stored now; empty when none is.
QByteArray StoredDocumentVersion(dao::Database& db, DocumentKind kind, const QString& number);

} // namespace qz::data
