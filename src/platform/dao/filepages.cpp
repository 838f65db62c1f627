#include "filepages.h"

#include "connection_p.h"
#include "presence.h"

#include <QSet>

#include <cstring>
#include <limits>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace qz::dao {

namespace {

// The engine's earlier file format, which every file of this program keeps (engineinit.c): the
// salt in the clear at the file's start, each page AES-256-CBC under an IV of its own, followed
// by an HMAC-SHA1 over the encrypted page, the IV and the page number, the two in a reserve of
// 48 bytes at the page's end; the HMAC's key derived from the page key over the salt masked.
constexpr int SaltSize = 16;
constexpr int KeySize = 32;
constexpr int IvSize = 16;
constexpr int HmacSize = 20;
constexpr int Reserve = 48;
constexpr int HmacRounds = 2;
constexpr unsigned char HmacSaltMask = 0x3a;
constexpr int MaxDepth = 40; // far deeper than any tree of a file of a few gigabytes
constexpr qint64 MaxPayload = qint64(1) << 30;
const QByteArray FileHeader("SQLite format 3\0", 16);

// b-tree page kinds
constexpr quint8 IndexInterior = 0x02;
constexpr quint8 TableInterior = 0x05;
constexpr quint8 IndexLeaf = 0x0a;
constexpr quint8 TableLeafPage = 0x0d;

QByteArray pbkdf2(const QByteArray& pass, const QByteArray& salt, int rounds)
{
    QByteArray out(KeySize, '\0');
    if (PKCS5_PBKDF2_HMAC_SHA1(pass.constData(), int(pass.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                               int(salt.size()), rounds, KeySize, reinterpret_cast<unsigned char*>(out.data()))
        != 1)
        return {};
    return out;
}

quint32 big32(const QByteArray& b, qsizetype at)
{
    return (quint32(quint8(b[at])) << 24) | (quint32(quint8(b[at + 1])) << 16) | (quint32(quint8(b[at + 2])) << 8)
           | quint32(quint8(b[at + 3]));
}

int big16(const QByteArray& b, qsizetype at)
{
    return (int(quint8(b[at])) << 8) | int(quint8(b[at + 1]));
}

// A varint of the file format at at, not reading past end; false when it does not fit.
bool varint(const QByteArray& b, qsizetype* at, qsizetype end, qint64* value)
{
    quint64 v = 0;
    for (int i = 0; i < 9; ++i) {
        if (*at >= end)
            return false;
        const quint8 c = quint8(b[(*at)++]);
        if (i == 8) {
            v = (v << 8) | c;
            break;
        }
        v = (v << 7) | (c & 0x7f);
        if (!(c & 0x80))
            break;
    }
    *value = qint64(v);
    return true;
}

int headerOffset(qint64 page)
{
    return page == 1 ? 100 : 0;
}

// The values of one record (an index entry); false when it is malformed.
bool record(const QByteArray& r, QVariantList* values)
{
    qsizetype at = 0;
    qint64 headerSize = 0;
    if (!varint(r, &at, r.size(), &headerSize) || headerSize < at || headerSize > r.size())
        return false;
    qsizetype data = headerSize;
    while (at < headerSize) {
        qint64 type = 0;
        if (!varint(r, &at, headerSize, &type) || type < 0)
            return false;
        qint64 length = 0;
        switch (type) {
        case 0: case 8: case 9: length = 0; break;
        case 1: length = 1; break;
        case 2: length = 2; break;
        case 3: length = 3; break;
        case 4: length = 4; break;
        case 5: length = 6; break;
        case 6: case 7: length = 8; break;
        case 10: case 11: return false;
        default: length = (type - 12) / 2; break;
        }
        if (length < 0 || data + length > r.size())
            return false;
        if (type == 0) {
            values->append(QVariant());
        } else if (type == 8 || type == 9) {
            values->append(qint64(type - 8));
        } else if (type <= 6) {
            qint64 v = (quint8(r[data]) & 0x80) ? -1 : 0; // sign-extended, big-endian
            for (qint64 i = 0; i < length; ++i)
                v = qint64((quint64(v) << 8) | quint8(r[data + i]));
            values->append(v);
        } else if (type == 7) {
            quint64 bits = 0;
            for (int i = 0; i < 8; ++i)
                bits = (bits << 8) | quint8(r[data + i]);
            double d = 0;
            std::memcpy(&d, &bits, sizeof d);
            values->append(d);
        } else if (type % 2 == 0) {
            values->append(r.mid(data, length));
        } else {
            values->append(QString::fromUtf8(r.constData() + data, length));
        }
        data += length;
    }
    return true;
}

// The last value of a record, the row id of an index entry; false when it is malformed.
bool lastInteger(const QByteArray& r, qint64* value)
{
    qsizetype at = 0;
    qint64 headerSize = 0;
    if (!varint(r, &at, r.size(), &headerSize) || headerSize < at || headerSize > r.size())
        return false;
    qint64 data = headerSize, type = 0, length = 0;
    while (at < headerSize) {
        data += length;
        if (!varint(r, &at, headerSize, &type) || type < 0 || type == 10 || type == 11)
            return false;
        static const int fixed[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
        length = type < 10 ? fixed[type] : (type - 12) / 2;
    }
    if (type > 9 || type == 7 || data + length > r.size())
        return false;
    qint64 v = type >= 8 ? type - 8 : (length && (quint8(r[data]) & 0x80)) ? -1 : 0;
    for (qint64 i = 0; i < length; ++i)
        v = qint64((quint64(v) << 8) | quint8(r[data + i]));
    *value = v;
    return true;
}

} // namespace

struct FilePages::Walk {
    const FilePages& pages;
    QSet<qint64> seen;
    qint64 firstBad = 0;

    void bad(qint64 page)
    {
        if (!firstBad)
            firstBad = page;
    }
    // The page as a tree page of one of the kinds asked for: empty when it does not read, is
    // another kind, was met before (a loop), or lies too deep.
    QByteArray treePage(qint64 number, int depth, quint8 interior, quint8 leaf)
    {
        if (depth > MaxDepth || seen.contains(number))
            return {};
        seen.insert(number);
        QByteArray p = pages.page(number);
        if (p.isEmpty())
            return {};
        const int h = headerOffset(number);
        const quint8 kind = quint8(p[h]);
        if (kind != interior && kind != leaf)
            return {};
        const int cells = big16(p, h + 3);
        const int pointers = h + (kind == leaf ? 8 : 12);
        if (pointers + 2 * cells > pages.m_usable)
            return {};
        return p;
    }
    // Where cell i of page p starts, or -1 when outside the page.
    int cellAt(const QByteArray& p, qint64 number, int i, bool interior) const
    {
        const int at = big16(p, headerOffset(number) + (interior ? 12 : 8) + 2 * i);
        return at >= headerOffset(number) && at < pages.m_usable ? at : -1;
    }

    void table(qint64 number, qint64 first, qint64 last, int depth, QList<TableLeaf>* out)
    {
        if (first > last)
            return;
        const QByteArray p = treePage(number, depth, TableInterior, TableLeafPage);
        if (p.isEmpty()) {
            bad(number);
            out->append({number, first, last, false, {}});
            return;
        }
        const int h = headerOffset(number);
        const int cells = big16(p, h + 3);
        if (quint8(p[h]) == TableLeafPage) {
            TableLeaf leaf{number, first, last, true, {}};
            for (int i = 0; i < cells; ++i) {
                qsizetype at = cellAt(p, number, i, false);
                qint64 size = 0, rowid = 0;
                if (at < 0 || !varint(p, &at, pages.m_usable, &size) || !varint(p, &at, pages.m_usable, &rowid))
                    continue; // the engine's own check of the cell decides
                if (rowid < first || rowid > last)
                    continue;
                QByteArray ignored;
                const bool whole = pages.payload(p, int(at), size, true, &ignored);
                if (!whole)
                    bad(number);
                leaf.rows.append({rowid, whole});
            }
            out->append(leaf);
            return;
        }
        qint64 from = first;
        for (int i = 0; i < cells; ++i) {
            qsizetype at = cellAt(p, number, i, true);
            qint64 key = 0;
            if (at < 0 || at + 4 > pages.m_usable) {
                continue;
            }
            const qint64 child = big32(p, at);
            at += 4;
            if (!varint(p, &at, pages.m_usable, &key))
                continue;
            if (key < from)
                continue; // keys out of order: the part between goes to the next child
            table(child, from, std::min(key, last), depth + 1, out);
            if (key >= last)
                return;
            from = key + 1;
        }
        table(big32(p, h + 8), from, last, depth + 1, out);
    }

    std::function<bool(qint64)> wanted;

    void index(qint64 number, int depth, QList<IndexEntry>* out)
    {
        const QByteArray p = treePage(number, depth, IndexInterior, IndexLeaf);
        if (p.isEmpty()) {
            bad(number);
            return;
        }
        const int h = headerOffset(number);
        const bool interior = quint8(p[h]) == IndexInterior;
        const int cells = big16(p, h + 3);
        for (int i = 0; i < cells; ++i) {
            qsizetype at = cellAt(p, number, i, interior);
            if (at < 0)
                continue;
            if (interior) {
                if (at + 4 > pages.m_usable)
                    continue;
                index(big32(p, at), depth + 1, out);
                at += 4;
            }
            qint64 size = 0;
            QByteArray payload;
            if (!varint(p, &at, pages.m_usable, &size))
                continue;
            if (!pages.payload(p, int(at), size, false, &payload)) {
                bad(number);
                continue;
            }
            qint64 rowid = 0;
            if (wanted && (!lastInteger(payload, &rowid) || !wanted(rowid)))
                continue;
            IndexEntry entry;
            if (!record(payload, &entry.values) || entry.values.isEmpty())
                continue;
            entry.rowid = entry.values.takeLast().toLongLong();
            out->append(entry);
        }
        if (interior)
            index(big32(p, h + 8), depth + 1, out);
    }
};

std::unique_ptr<FilePages> FilePages::open(const QString& path, const QString& key)
{
    const int rounds = detail::DefaultKdfRounds();
    const FileStart start = ReadFileStart(path, SaltSize);
    if (rounds <= 0 || start.bytes.size() != SaltSize || key.isEmpty())
        return nullptr;
    std::unique_ptr<FilePages> pages(new FilePages);
    pages->m_path = path;
    const QByteArray salt = start.bytes;
    pages->m_key = pbkdf2(key.toUtf8(), salt, rounds);
    QByteArray hmacSalt = salt;
    for (char& c : hmacSalt)
        c = char(quint8(c) ^ HmacSaltMask);
    pages->m_hmacKey = pbkdf2(pages->m_key, hmacSalt, HmacRounds);
    if (pages->m_key.isEmpty() || pages->m_hmacKey.isEmpty())
        return nullptr;
    for (const int size : {4096, 1024}) {
        pages->m_pageSize = size;
        pages->m_usable = size - Reserve;
        pages->m_pagesHeld = 1;
        const QByteArray first = pages->page(1);
        if (first.isEmpty())
            continue;
        const int said = big16(first, 16) == 1 ? 65536 : big16(first, 16);
        if (said != size || quint8(first[20]) != Reserve)
            continue;
        pages->m_pagesHeld = start.size / size;
        // The header's count holds only while the change counter beside it agrees.
        pages->m_pagesSaid = big32(first, 24) == big32(first, 92) && big32(first, 28) > 0 ? big32(first, 28)
                                                                                         : pages->m_pagesHeld;
        return pages;
    }
    return nullptr;
}

FilePages::~FilePages()
{
    OPENSSL_cleanse(m_key.data(), size_t(m_key.size()));
    OPENSSL_cleanse(m_hmacKey.data(), size_t(m_hmacKey.size()));
}

QByteArray FilePages::raw(qint64 number) const
{
    const FileStart r = ReadFileBytes(m_path, (number - 1) * m_pageSize, m_pageSize);
    return r.bytes.size() == m_pageSize ? r.bytes : QByteArray();
}

QByteArray FilePages::page(qint64 number) const
{
    if (number < 1 || number > m_pagesHeld)
        return {};
    const QByteArray bytes = raw(number);
    if (bytes.isEmpty())
        return {};
    const int offset = number == 1 ? SaltSize : 0;
    const int size = m_pageSize - offset - Reserve;
    const QByteArray encrypted = bytes.mid(offset, size);
    const QByteArray iv = bytes.mid(m_pageSize - Reserve, IvSize);
    const unsigned char pgno[4] = {quint8(number), quint8(number >> 8), quint8(number >> 16), quint8(number >> 24)};
    const QByteArray signedPart = encrypted + iv + QByteArray(reinterpret_cast<const char*>(pgno), sizeof pgno);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macSize = 0;
    if (!HMAC(EVP_sha1(), m_hmacKey.constData(), int(m_hmacKey.size()),
              reinterpret_cast<const unsigned char*>(signedPart.constData()), size_t(signedPart.size()), mac, &macSize)
        || macSize != HmacSize || CRYPTO_memcmp(mac, bytes.constData() + m_pageSize - Reserve + IvSize, HmacSize) != 0)
        return {};
    QByteArray plain(size + 32, '\0');
    int n = 0, tail = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    const bool ok = ctx
                    && EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr,
                                          reinterpret_cast<const unsigned char*>(m_key.constData()),
                                          reinterpret_cast<const unsigned char*>(iv.constData()))
                           == 1
                    && EVP_CIPHER_CTX_set_padding(ctx, 0) == 1
                    && EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &n,
                                         reinterpret_cast<const unsigned char*>(encrypted.constData()), size)
                           == 1
                    && EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + n, &tail) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok || n + tail != size)
        return {};
    plain.truncate(size);
    return (number == 1 ? FileHeader : QByteArray()) + plain + bytes.right(Reserve);
}

bool FilePages::payload(const QByteArray& page, int at, qint64 size, bool table, QByteArray* out) const
{
    const qint64 u = m_usable;
    if (size < 0 || size > MaxPayload)
        return false;
    const qint64 most = table ? u - 35 : ((u - 12) * 64 / 255) - 23;
    qint64 local = size;
    if (size > most) {
        const qint64 least = ((u - 12) * 32 / 255) - 23;
        const qint64 k = least + ((size - least) % (u - 4));
        local = k <= most ? k : least;
    }
    const bool continues = local < size;
    if (at + local + (continues ? 4 : 0) > u)
        return false;
    *out = page.mid(at, local);
    if (!continues)
        return true;
    qint64 next = big32(page, at + local);
    qint64 left = size - local;
    for (qint64 hops = 0; left > 0; ++hops) {
        if (hops > m_pagesHeld)
            return false; // a loop
        const QByteArray p = this->page(next);
        if (p.isEmpty())
            return false;
        const qint64 take = std::min<qint64>(left, u - 4);
        out->append(p.mid(4, take));
        left -= take;
        next = big32(p, 0);
    }
    return true;
}

QList<TableLeaf> FilePages::tableLeaves(qint64 root) const
{
    Walk walk{*this, {}, 0, {}};
    QList<TableLeaf> out;
    walk.table(root, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), 0, &out);
    return out;
}

QVariant StoredAsColumn(const QVariant& stored, FieldType type)
{
    detail::Cell c;
    detail::variantToCell(stored, c);
    return detail::cellToVariant(c, type, true);
}

QList<IndexEntry> FilePages::indexEntries(qint64 root, bool* whole, const std::function<bool(qint64)>& wanted) const
{
    Walk walk{*this, {}, 0, wanted};
    QList<IndexEntry> out;
    walk.index(root, 0, &out);
    if (whole)
        *whole = walk.firstBad == 0;
    return out;
}

qint64 FilePages::firstUnreadable(qint64 root) const
{
    Walk walk{*this, {}, 0, {}};
    QList<TableLeaf> leaves;
    walk.table(root, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), 0, &leaves);
    return walk.firstBad;
}

} // namespace qz::dao
