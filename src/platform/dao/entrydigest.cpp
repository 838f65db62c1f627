/*
 * Hashes a list of values to 32 bits by two routes, one for the arguments of an SQL function and
 * one for QVariants. Both sort each value into null, number, text or blob and feed it to the same
 * Digest. The two switches must stay in step: a value sorted differently in one would make sums
 * disagree over entries that match. The SQL route works on a connection once registerEntryDigest()
 * has run on it.
 */
#include "entrydigest.h"

#include "connection_p.h"

#include <cmath>
#include <limits>
#include <cstring>

namespace qz::dao {

namespace {

// FNV-1a over the values, each opened by its kind: the same bytes never read as two values.
class Digest {
public:
    void null() { byte(0); }
    void number(double v)
    {
        // Stored as an integer or a real, 2 and 2.0 are one value to the index; so are 0 and -0.
        if (v == 0)
            v = 0;
        // NaN has many bit patterns; one stands for them all.
        if (std::isnan(v))
            v = std::numeric_limits<double>::quiet_NaN();
        byte(1);
        quint64 bits = 0;
        // The bits go in low byte first whatever the machine: 2 is 0x4000000000000000, so seven
        // zero bytes and then 0x40.
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 8; ++i)
            byte(quint8(bits >> (8 * i)));
    }
    void bytes(quint8 kind, const char* data, qint64 size)
    {
        byte(kind);
        // The length goes ahead of the content, so that "ab", "c" and "a", "bc" feed different
        // bytes.
        for (int i = 0; i < 8; ++i)
            byte(quint8(quint64(size) >> (8 * i)));
        for (qint64 i = 0; i < size; ++i)
            byte(quint8(data[i]));
    }
    quint32 value() const { return quint32(m_hash ^ (m_hash >> 32)); }

private:
    void byte(quint8 b)
    {
        m_hash ^= b;
        m_hash *= 0x100000001b3ULL;
    }
    quint64 m_hash = 0xcbf29ce484222325ULL;
};

void entryFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    Digest d;
    for (int i = 0; i < argc; ++i) {
        sqlite3_value* v = argv[i];
        switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            d.number(double(sqlite3_value_int64(v)));
            break;
        case SQLITE_FLOAT:
            d.number(sqlite3_value_double(v));
            break;
        case SQLITE_TEXT: {
            // The text is fetched before its length: the fetch may convert it to UTF-8, and the
            // length must count the converted bytes.
            const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
            d.bytes(2, text, sqlite3_value_bytes(v));
            break;
        }
        case SQLITE_BLOB: {
            // The pointer is null for an empty blob; with a size of 0, bytes() does not read it.
            const auto* blob = static_cast<const char*>(sqlite3_value_blob(v));
            d.bytes(3, blob, sqlite3_value_bytes(v));
            break;
        }
        default:
            d.null();
            break;
        }
    }
    sqlite3_result_int64(ctx, qint64(d.value()));
}

} // namespace

quint32 EntryDigest(const QVariantList& values)
{
    Digest d;
    for (const QVariant& v : values) {
        switch (v.typeId()) {
        case QMetaType::UnknownType:
            d.null();
            break;
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::Bool:
            d.number(double(v.toLongLong()));
            break;
        case QMetaType::Double:
            d.number(v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            d.bytes(3, b.constData(), b.size());
            break;
        }
        default: {
            // A null QString counts as Null, an empty one as a text of length 0.
            if (v.isNull()) {
                d.null();
                break;
            }
            const QByteArray text = v.toString().toUtf8();
            d.bytes(2, text.constData(), text.size());
            break;
        }
        }
    }
    return d.value();
}

namespace detail {

void registerEntryDigest(sqlite3* db)
{
    // -1 accepts any number of arguments, since indexes differ in their number of columns.
    const int rc = sqlite3_create_function_v2(db, "qz_entry", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                              entryFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throwEngine(db, rc, nullptr);
}

} // namespace detail

} // namespace qz::dao
