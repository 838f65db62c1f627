/*
 * Reads single pages of an encrypted SQLite file and writes them back changed. The constructor
 * takes the salt from the file and derives the cipher key and the checksum key, which the later
 * calls share. An edit decrypts a page with read, patches bytes of the SQLite page layout, and
 * hands it to write, which encrypts it again with a matching checksum. The page therefore still
 * passes the checksum, and the change shows only in the b-tree or record it holds. Nothing is
 * cached: a page is fetched from the file anew by each call that needs it.
 */
#include "support/pagecodec.h"

#include <QFile>

#include <cstring>

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace qz::test {

namespace {

constexpr int SaltSize = 16;   // the file's first bytes, in the clear
constexpr int KeySize = 32;
constexpr int IvSize = 16;
constexpr int HmacSize = 20;
// 16 + 20 = 36 bytes, and the next multiple of 16 is 48.
constexpr int Reserve = 48;    // IV and HMAC at the end of each page, rounded up to whole AES blocks
// The two round counts must be those the file was written with, or the keys differ and read
// rejects the pages.
constexpr int KdfRounds = 64000;
constexpr int HmacKdfRounds = 2;
constexpr unsigned char HmacSaltMask = 0x3a;
// The length is given so that the closing zero byte counts as the sixteenth.
const QByteArray FileHeader("SQLite format 3\0", 16);

QByteArray pbkdf2(const QByteArray& pass, const QByteArray& salt, int rounds)
{
    QByteArray out(KeySize, '\0');
    PKCS5_PBKDF2_HMAC_SHA1(pass.constData(), int(pass.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                           int(salt.size()), rounds, KeySize, reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

QByteArray aes(const QByteArray& in, const QByteArray& key, const QByteArray& iv, bool encrypt)
{
    // The spare 32 bytes leave the cipher room to write; the resize below cuts the result to what
    // it produced.
    QByteArray out(in.size() + 32, '\0');
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                      reinterpret_cast<const unsigned char*>(iv.constData()), encrypt ? 1 : 0);
    // With padding off the output is as long as the input, as a page needs, but the input must be
    // whole 16-byte blocks.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    int n = 0, tail = 0;
    EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                     reinterpret_cast<const unsigned char*>(in.constData()), int(in.size()));
    EVP_CipherFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n, &tail);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(n + tail);
    return out;
}

// Big-endian, as SQLite stores its numbers. The casts to quint8 keep a byte above 0x7f from
// spreading its sign over the higher bits.
quint32 big32(const QByteArray& b, int at)
{
    return (quint32(quint8(b[at])) << 24) | (quint32(quint8(b[at + 1])) << 16) | (quint32(quint8(b[at + 2])) << 8)
           | quint32(quint8(b[at + 3]));
}

int big16(const QByteArray& b, int at)
{
    return (int(quint8(b[at])) << 8) | int(quint8(b[at + 1]));
}

// A varint of the file format at *at, which moves past it.
qint64 varint(const QByteArray& b, int* at)
{
    quint64 v = 0;
    for (int i = 0; i < 9 && *at < b.size(); ++i) {
        const quint8 c = quint8(b[(*at)++]);
        // The ninth byte gives all its eight bits and has no continuation flag.
        if (i == 8)
            return qint64((v << 8) | c);
        // Seven bits from each byte, highest first: 0x82 0x2c gives 2, then 2 * 128 + 44 = 300.
        v = (v << 7) | (c & 0x7f);
        if (!(c & 0x80))
            break;
    }
    return qint64(v);
}

// The bytes a value of a serial type takes.
int lengthOf(qint64 type)
{
    // Types 8 and 9 take no bytes because the type itself is the value. From 12 on, even types are
    // blobs and odd ones texts, so 17 is a text of (17 - 12) / 2 = 2 bytes.
    static const int fixed[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
    return type < 10 ? fixed[type] : int((type - 12) / 2);
}

// Where the b-tree header starts: page 1 carries the file header before it.
int headerOffset(qint64 page)
{
    return page == 1 ? 100 : 0;
}

} // namespace

PageCodec::PageCodec(const QString& path, const QString& passphrase, int pageSize)
    : m_path(path)
    , m_pageSize(pageSize)
{
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        m_salt = f.read(SaltSize);
    m_key = pbkdf2(passphrase.toUtf8(), m_salt, KdfRounds);
    // The checksum key has its own salt, the file's salt with each byte masked, and is derived
    // from the cipher key, not from the passphrase; so m_key must be ready first.
    QByteArray hmacSalt = m_salt;
    for (char& c : hmacSalt)
        c = char(quint8(c) ^ HmacSaltMask);
    m_hmacKey = pbkdf2(m_key, hmacSalt, HmacKdfRounds);
}

QByteArray PageCodec::raw(qint64 page) const
{
    // Pages count from 1, so page 3 starts at 2 * m_pageSize. A page cut short by the end of the
    // file counts as unreadable and gives an empty array.
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek((page - 1) * m_pageSize))
        return {};
    const QByteArray bytes = f.read(m_pageSize);
    return bytes.size() == m_pageSize ? bytes : QByteArray();
}

QByteArray PageCodec::checksum(const QByteArray& encrypted, const QByteArray& iv, qint64 page) const
{
    // The page number goes in lowest byte first, unlike the numbers inside a page. It ties the
    // checksum to the position: a page copied to another number fails it.
    const unsigned char pgno[4] = {quint8(page), quint8(page >> 8), quint8(page >> 16), quint8(page >> 24)};
    QByteArray in = encrypted + iv + QByteArray(reinterpret_cast<const char*>(pgno), 4);
    QByteArray out(HmacSize, '\0');
    unsigned int n = 0;
    HMAC(EVP_sha1(), m_hmacKey.constData(), int(m_hmacKey.size()), reinterpret_cast<const unsigned char*>(in.constData()),
         std::size_t(in.size()), reinterpret_cast<unsigned char*>(out.data()), &n);
    return out;
}

QByteArray PageCodec::read(qint64 page) const
{
    // Returns a full page, or an empty array when the page is missing or its checksum does not
    // match, which a wrong passphrase also causes.
    const QByteArray bytes = raw(page);
    if (bytes.isEmpty())
        return {};
    const int offset = page == 1 ? SaltSize : 0;
    const int size = m_pageSize - offset - Reserve;
    const QByteArray encrypted = bytes.mid(offset, size);
    const QByteArray iv = bytes.mid(m_pageSize - Reserve, IvSize);
    if (checksum(encrypted, iv, page) != bytes.mid(m_pageSize - Reserve + IvSize, HmacSize))
        return {};
    // On page 1 the standard header takes the place of the salt, so offsets in the result are
    // those of a plain SQLite page. The last 48 bytes are passed on as they lie in the file.
    return (page == 1 ? FileHeader : QByteArray()) + aes(encrypted, m_key, iv, false) + bytes.right(Reserve);
}

void PageCodec::write(qint64 page, const QByteArray& plain) const
{
    // Starts from the bytes in the file, so the salt of page 1 and the IV stay as they are; the
    // first 16 bytes of plain on page 1 and its last 48 on any page are not used.
    QByteArray bytes = raw(page);
    const int offset = page == 1 ? SaltSize : 0;
    const int size = m_pageSize - offset - Reserve;
    const QByteArray iv = bytes.mid(m_pageSize - Reserve, IvSize);
    const QByteArray encrypted = aes(plain.mid(offset, size), m_key, iv, true);
    bytes.replace(offset, size, encrypted);
    // Made from the new ciphertext, so it has to follow the encryption.
    bytes.replace(m_pageSize - Reserve + IvSize, HmacSize, checksum(encrypted, iv, page));
    QFile f(m_path);
    if (f.open(QIODevice::ReadWrite) && f.seek((page - 1) * m_pageSize))
        f.write(bytes);
}

QList<qint64> PageCodec::leaves(qint64 page, quint8 leafKind, quint8 interiorKind) const
{
    // Walks the tree downwards and returns the leaves from left to right. A page that cannot be
    // read, or is of neither kind, adds nothing, so a broken branch leaves a gap in the list
    // without any sign.
    const QByteArray p = read(page);
    if (p.isEmpty())
        return {};
    const int h = headerOffset(page);
    if (quint8(p[h]) == leafKind)
        return {page};
    if (quint8(p[h]) != interiorKind)
        return {};
    // Every cell of an interior page, of a table or an index, starts with its left child.
    QList<qint64> found;
    const int cells = big16(p, h + 3);
    for (int i = 0; i < cells; ++i)
        found << leaves(big32(p, big16(p, h + 12 + 2 * i)), leafKind, interiorKind);
    // The rightmost child stands in the page header, not in a cell, and comes last in key order.
    found << leaves(big32(p, h + 8), leafKind, interiorKind);
    return found;
}

QList<qint64> PageCodec::tableLeaves(qint64 rootPage) const
{
    return leaves(rootPage, 0x0d, 0x05);
}

QList<qint64> PageCodec::indexLeaves(qint64 rootPage) const
{
    return leaves(rootPage, 0x0a, 0x02);
}

QList<qint64> PageCodec::children(qint64 page) const
{
    const QByteArray p = read(page);
    const int h = headerOffset(page);
    if (p.isEmpty() || (quint8(p[h]) != 0x05 && quint8(p[h]) != 0x02))
        return {};
    // The positions in this list are the child numbers setChild takes, with the rightmost child
    // last.
    QList<qint64> out;
    for (int i = 0, cells = big16(p, h + 3); i < cells; ++i)
        out << big32(p, big16(p, h + 12 + 2 * i));
    out << big32(p, h + 8);
    return out;
}

qint64 PageCodec::firstFreeTrunk() const
{
    const QByteArray p = read(1);
    // 0 stands both for an empty free list and for an unreadable page 1.
    return p.isEmpty() ? 0 : big32(p, 32);
}

int PageCodec::cellCount(qint64 page) const
{
    const QByteArray p = read(page);
    return p.isEmpty() ? -1 : big16(p, headerOffset(page) + 3);
}

void PageCodec::setCellCount(qint64 page, int count) const
{
    QByteArray p = read(page);
    const int h = headerOffset(page);
    // Only the count in the header changes. The pointers and cells beyond it stay on the page,
    // merely no longer counted.
    p[h + 3] = char(quint8(count >> 8));
    p[h + 4] = char(quint8(count));
    write(page, p);
}

int PageCodec::keepFirstCell(qint64 rootPage, int leaf) const
{
    // A root of an index gives no table leaves, since its kind byte matches neither table kind;
    // only then is it walked as an index.
    QList<qint64> leaves = tableLeaves(rootPage);
    if (leaves.isEmpty())
        leaves = indexLeaves(rootPage);
    if (leaf < 0 || leaf >= leaves.size())
        return -1;
    const int cells = cellCount(leaves.at(leaf));
    setCellCount(leaves.at(leaf), 1);
    // The number of cells dropped: a leaf of 12 cells returns 11.
    return cells - 1;
}

bool PageCodec::moveFirstCellPointer(qint64 page, int by) const
{
    QByteArray p = read(page);
    const int h = headerOffset(page);
    if (p.isEmpty() || big16(p, h + 3) == 0)
        return false;
    // Bit 0x08 is set in both leaf kinds, 0x0d and 0x0a, and clear in the interior kinds 0x05 and
    // 0x02.
    const int pointer = h + (quint8(p[h]) & 0x08 ? 8 : 12); // leaves have the shorter header
    const int at = big16(p, pointer) + by;
    p[pointer] = char(quint8(at >> 8));
    p[pointer + 1] = char(quint8(at));
    write(page, p);
    return true;
}

bool PageCodec::pointCellAt(qint64 page, int cell, int other) const
{
    QByteArray p = read(page);
    const int h = headerOffset(page);
    if (p.isEmpty() || quint8(p[h]) != 0x0d || cell >= big16(p, h + 3) || other >= big16(p, h + 3))
        return false;
    // Both pointers now lead to the same cell: the row of other appears twice, and the former row
    // of cell is no longer reached, while the cell count stays the same.
    p[h + 8 + 2 * cell] = p[h + 8 + 2 * other];
    p[h + 8 + 2 * cell + 1] = p[h + 8 + 2 * other + 1];
    write(page, p);
    return true;
}

qint64 PageCodec::rowidOf(qint64 page, int cell) const
{
    const QByteArray p = read(page);
    const int h = headerOffset(page);
    if (p.isEmpty() || quint8(p[h]) != 0x0d || cell >= big16(p, h + 3))
        return -1;
    // A cell of a table leaf starts with two varints, the payload's size and the row id; the first
    // is read only to step over it.
    int at = big16(p, h + 8 + 2 * cell);
    varint(p, &at); // the payload's size
    return varint(p, &at);
}

bool PageCodec::locate(const QByteArray& p, qint64 page, int cell, int field, int* typeAt, int* valueAt) const
{
    // Finds where a field's type and value start in a row of a table leaf. The outputs are set
    // only on true. False also marks the end of the fields, which values and pointAtOverlongValue
    // use to stop their loops.
    const int h = headerOffset(page);
    if (p.isEmpty() || quint8(p[h]) != 0x0d || cell >= big16(p, h + 3))
        return false;
    int at = big16(p, h + 8 + 2 * cell);
    const qint64 size = varint(p, &at);
    varint(p, &at); // the row id
    const int record = at;
    const qint64 headerSize = varint(p, &at);
    if (size > m_pageSize / 4 || headerSize > size)
        return false; // a long row continues on other pages
    // Values follow the header in the order of their types, so each start is the sum of the
    // lengths before it. With a record at 3000 and a header of 4 bytes, field 0 starts at 3004; if
    // its type is 1, field 1 starts at 3005, and if that is type 17, field 2 starts at 3007.
    int value = record + int(headerSize);
    for (int i = 0; at < record + headerSize; ++i) {
        const int here = at;
        const qint64 type = varint(p, &at);
        if (i == field) {
            *typeAt = here;
            *valueAt = value;
            return true;
        }
        value += lengthOf(type);
    }
    return false;
}

bool PageCodec::nullValue(qint64 page, int cell, int field) const
{
    QByteArray p = read(page);
    int typeAt = 0, valueAt = 0;
    // Only types that take no value bytes are accepted: NULL and the constants 0 and 1. Turning
    // another type into NULL would shift every value after it.
    if (!locate(p, page, cell, field, &typeAt, &valueAt) || (p[typeAt] != 0 && p[typeAt] != 8 && p[typeAt] != 9))
        return false;
    p[typeAt] = 0;
    write(page, p);
    return true;
}

bool PageCodec::flipTextBit(qint64 page, int cell, int field) const
{
    QByteArray p = read(page);
    int typeAt = 0, valueAt = 0;
    // Type 13 is the empty text, which has no byte to flip, so 15 is the smallest accepted.
    if (!locate(p, page, cell, field, &typeAt, &valueAt) || quint8(p[typeAt]) < 15 || quint8(p[typeAt]) % 2 == 0)
        return false;
    // The lowest bit of the first character: "a" (0x61) becomes "`" (0x60).
    p[valueAt] = char(quint8(p[valueAt]) ^ 1);
    write(page, p);
    return true;
}

bool PageCodec::flipNumberBit(qint64 page, int cell, int field, int bit) const
{
    QByteArray p = read(page);
    int typeAt = 0, valueAt = 0;
    if (!locate(p, page, cell, field, &typeAt, &valueAt))
        return false;
    const int type = quint8(p[typeAt]);
    // Types 1 to 6 are stored integers. The constants 0 and 1 have no bytes, and type 7 is a
    // floating-point number.
    if (type < 1 || type > 6)
        return false;
    // Integers are stored highest byte first, so the last byte holds bits 0 to 7: flipping bit 3
    // of 1200 gives 1208.
    const int last = valueAt + lengthOf(type) - 1;
    p[last] = char(quint8(p[last]) ^ (1u << bit));
    write(page, p);
    return true;
}

namespace {

QByteArray asVarint(quint64 v)
{
    // The reverse of varint, built from the last byte forwards: 300 gives 0x2c, then 0x82 before
    // it.
    QByteArray out;
    // Above 56 bits eight groups of seven are not enough, so the nine-byte form is used, with
    // eight full bits in its last byte.
    if (v > 0x00ffffffffffffffULL) {
        out.prepend(char(quint8(v)));
        v >>= 8;
        for (int i = 0; i < 8; ++i) {
            out.prepend(char(quint8((v & 0x7f) | 0x80)));
            v >>= 7;
        }
        return out;
    }
    out.prepend(char(quint8(v & 0x7f)));
    for (v >>= 7; v; v >>= 7)
        out.prepend(char(quint8((v & 0x7f) | 0x80)));
    return out;
}

} // namespace

bool PageCodec::pointAtOverlongValue(qint64 page, int cell, int field) const
{
    QByteArray p = read(page);
    const int h = headerOffset(page);
    if (p.isEmpty() || quint8(p[h]) != 0x0d || cell >= big16(p, h + 3))
        return false;
    int at = big16(p, h + 8 + 2 * cell);
    varint(p, &at);
    const qint64 rowid = varint(p, &at);
    // As many fields as the row has, each NULL, but field: a text one byte longer than the engine
    // gives any value.
    int fields = 0;
    {
        int typeAt = 0, valueAt = 0;
        while (locate(p, page, cell, fields, &typeAt, &valueAt))
            ++fields;
    }
    // Also the way out for a long row, where locate finds no field and the count stays 0.
    if (field >= fields)
        return false;
    const qint64 length = 1000000001;
    QByteArray types;
    // An odd type, so a text; lengthOf gives back (2 * length + 13 - 12) / 2 = length.
    for (int i = 0; i < fields; ++i)
        types += i == field ? asVarint(quint64(2 * length + 13)) : QByteArray(1, '\0');
    // The header's size includes its own varint, counted here as one byte, which holds for headers
    // of up to 127 bytes.
    const QByteArray header = asVarint(quint64(types.size() + 1)) + types;
    // A payload whose part on the page is the least the file format keeps there, so that it fits.
    const int usable = m_pageSize - Reserve;
    // For pages of 4096 bytes: usable is 4048, 4036 * 32 / 255 is 506, and least is 483.
    const qint64 least = (qint64(usable - 12) * 32 / 255) - 23;
    qint64 payload = header.size() + length;
    // A payload too long for the page keeps least + (payload - least) % (usable - 4) bytes there
    // if that fits. Rounding up until the remainder is 0 makes that exactly least, the size local
    // is filled to.
    payload += (usable - 4) - (payload - least) % (usable - 4);
    const QByteArray local = header + QByteArray(int(least) - int(header.size()), 'x');
    // The row id is kept, so the row stays in its place in the key order. The last four bytes are
    // where the number of the first overflow page goes; here it is 0.
    const QByteArray newCell = asVarint(quint64(payload)) + asVarint(quint64(rowid)) + local + QByteArray(4, '\0') ;
    // The free room lies between the pointers and the first cell.
    const int pointersEnd = h + 8 + 2 * big16(p, h + 3);
    const int contentStart = big16(p, h + 5);
    const int start = contentStart - int(newCell.size());
    // Checked before anything is changed: the new cell must not run over the pointer array, so a
    // page that is too full is left as it was.
    if (start < pointersEnd)
        return false;
    p.replace(start, newCell.size(), newCell);
    // The start of the cell content moves down with the new cell, so that its bytes no longer
    // count as free room. The old cell stays on the page without a pointer.
    p[h + 5] = char(quint8(start >> 8));
    p[h + 6] = char(quint8(start));
    p[h + 8 + 2 * cell] = char(quint8(start >> 8));
    p[h + 8 + 2 * cell + 1] = char(quint8(start));
    write(page, p);
    return true;
}

bool PageCodec::pointIntoCell(qint64 page, int cell, int other, int by) const
{
    QByteArray p = read(page);
    const int h = headerOffset(page);
    if (p.isEmpty() || (quint8(p[h]) != 0x0d && quint8(p[h]) != 0x0a))
        return false;
    const int cells = big16(p, h + 3);
    if (cell < 0 || other < 0 || cell >= cells || other >= cells || by <= 0)
        return false;
    const int start = big16(p, h + 8 + 2 * other);
    int at = start;
    const qint64 size = varint(p, &at);
    if (quint8(p[h]) == 0x0d)
        varint(p, &at); // the row id
    // Only a cell whose payload lies on the page whole: its length is known without its further pages.
    if (size > m_pageSize / 4 || by >= at - start + size)
        return false;
    const int to = start + by;
    p[h + 8 + 2 * cell] = char(quint8(to >> 8));
    p[h + 8 + 2 * cell + 1] = char(quint8(to));
    write(page, p);
    return true;
}

bool PageCodec::setChild(qint64 page, int child, qint64 to) const
{
    QByteArray p = read(page);
    const int h = headerOffset(page);
    if (p.isEmpty() || (quint8(p[h]) != 0x05 && quint8(p[h]) != 0x02))
        return false;
    const int cells = big16(p, h + 3);
    if (child < 0 || child > cells)
        return false;
    // A left child is the first four bytes of its cell, so the cell's pointer leads straight to
    // it.
    const int at = child == cells ? h + 8 : big16(p, h + 12 + 2 * child);
    for (int i = 0; i < 4; ++i)
        p[at + i] = char(quint8(to >> (24 - 8 * i)));
    write(page, p);
    return true;
}

QList<QVariant> PageCodec::values(qint64 page, int cell) const
{
    const QByteArray p = read(page);
    QList<QVariant> out;
    int typeAt = 0, valueAt = 0;
    // An unreadable page, another kind of page or a long row gives an empty list, as locate fails
    // at field 0.
    for (int field = 0; locate(p, page, cell, field, &typeAt, &valueAt); ++field) {
        int t = typeAt;
        const qint64 type = varint(p, &t);
        const int n = lengthOf(type);
        if (type == 0) {
            out << QVariant();
        } else if (type == 8 || type == 9) {
            out << qint64(type - 8);
        } else if (type <= 6) {
            // Starting from -1 fills the higher bits with ones for a negative number: the single
            // byte 0xfe gives -2, not 254.
            qint64 v = (quint8(p[valueAt]) & 0x80) ? -1 : 0;
            for (int i = 0; i < n; ++i)
                v = (v << 8) | quint8(p[valueAt + i]);
            out << v;
        } else if (type == 7) {
            quint64 bits = 0;
            for (int i = 0; i < 8; ++i)
                bits = (bits << 8) | quint8(p[valueAt + i]);
            double d = 0;
            // The bits were gathered highest byte first into a number, so copying them gives the
            // right double whatever the machine's byte order.
            std::memcpy(&d, &bits, sizeof d);
            out << d;
        } else {
            out << QString::fromUtf8(p.constData() + valueAt, n);
        }
    }
    return out;
}

} // namespace qz::test
