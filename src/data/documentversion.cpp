#include "data/documentversion.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QIODevice>

namespace qz::data {

QByteArray DocumentVersion(const Document& doc)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << int(doc.kind) << doc.header << qint64(doc.lines.size());
        for (const DocumentLine& line : doc.lines)
            out << line.dindex << line.cells;
    }
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

QByteArray StoredDocumentVersion(dao::Database& db, DocumentKind kind, const QString& number)
{
    const std::optional<Document> stored = ReadStoredDocument(db, kind, number);
    return stored ? DocumentVersion(*stored) : QByteArray();
}

} // namespace qz::data
