#include "data/documentversion.h"

#include <QDataStream>
#include <QDateTime>
#include <QIODevice>

#include <type_traits>

namespace qz::data {

namespace {

// Appends values to a version as plain bytes, each value behind its type, so that two versions
// are equal exactly when every key and value is: 1 and 1.0, "" and Null, a time and its text all
// differ. No digest: hashing a hundred lines cost more than an edit's own statements, and the
// bytes themselves compare exactly.
class VersionWriter {
public:
    explicit VersionWriter(QByteArray& out) : m_out(out) {}

    template <typename T>
    void raw(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        m_out.append(reinterpret_cast<const char*>(&value), qsizetype(sizeof value));
    }

    void text(QStringView s)
    {
        raw(qint64(s.size()));
        m_out.append(reinterpret_cast<const char*>(s.utf16()), s.size() * qsizetype(sizeof(char16_t)));
    }

    void bytes(const QByteArray& b)
    {
        raw(qint64(b.size()));
        m_out.append(b);
    }

    void value(const QVariant& v)
    {
        const int type = v.typeId();
        raw(qint32(type));
        switch (type) {
        case QMetaType::UnknownType:
            return;
        case QMetaType::QString:
            text(v.toString());
            return;
        case QMetaType::Double:
            raw(v.toDouble()); // every bit: -0.0 is not 0.0
            return;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Bool:
            raw(v.toLongLong());
            return;
        case QMetaType::QDateTime: {
            const QDateTime t = v.toDateTime();
            raw(qint8(t.isValid()));
            raw(t.isValid() ? t.toMSecsSinceEpoch() : qint64(0));
            return;
        }
        case QMetaType::QDate:
            raw(v.toDate().toJulianDay());
            return;
        case QMetaType::QByteArray:
            bytes(v.toByteArray());
            return;
        default: {
            // No stored column reads as any other type; should one, it is still compared whole.
            QByteArray other;
            QDataStream out(&other, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_6_4);
            out << v;
            bytes(other);
            return;
        }
        }
    }

    void map(const QVariantMap& values)
    {
        raw(qint64(values.size()));
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            text(it.key());
            value(it.value());
        }
    }

private:
    QByteArray& m_out;
};

} // namespace

QByteArray DocumentVersion(const Document& doc)
{
    QByteArray bytes;
    VersionWriter out(bytes);
    out.raw(qint32(doc.kind));
    out.map(doc.header);
    out.raw(qint64(doc.lines.size()));
    for (const DocumentLine& line : doc.lines) {
        out.raw(qint32(line.dindex));
        out.map(line.cells);
    }
    return bytes;
}

QByteArray StoredDocumentVersion(dao::Database& db, DocumentKind kind, const QString& number)
{
    const std::optional<Document> stored = ReadStoredDocument(db, kind, number);
    return stored ? DocumentVersion(*stored) : QByteArray();
}

} // namespace qz::data
