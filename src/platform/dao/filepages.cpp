/*
 * Decrypts the pages of a data file one at a time and hands them to a TreePages, which answers the
 * questions about trees and leaves. open() derives the two keys from the salt and the passphrase,
 * finds the page size by trial, and gives the tree reader a callback to page(). From then on each
 * page wanted is read from the file, checked against its HMAC and decrypted, with nothing cached
 * here. A page that fails at any step comes back empty rather than as an error, so a reader can go
 * on past it.
 */
#include "filepages.h"

#include "connection_p.h"
#include "presence.h"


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
// The length is given so that the closing zero byte counts as the sixteenth.
const QByteArray FileHeader("SQLite format 3\0", 16);

// An empty result means the derivation failed; open() tests for it after both keys are made.
QByteArray pbkdf2(const QByteArray& pass, const QByteArray& salt, int rounds)
{
    QByteArray out(KeySize, '\0');
    if (PKCS5_PBKDF2_HMAC_SHA1(pass.constData(), int(pass.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                               int(salt.size()), rounds, KeySize, reinterpret_cast<unsigned char*>(out.data()))
        != 1)
        return {};
    return out;
}

} // namespace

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
    // The HMAC key comes from the page key, not from the passphrase, so the page key has to be
    // derived first.
    pages->m_hmacKey = pbkdf2(pages->m_key, hmacSalt, HmacRounds);
    if (pages->m_key.isEmpty() || pages->m_hmacKey.isEmpty())
        return nullptr;
    for (const int size : {4096, 1024}) {
        pages->m_pageSize = size;
        // page() refuses numbers above m_pagesHeld, so one page is allowed until the size is
        // known. With a wrong size the HMAC covers the wrong bytes and page 1 comes back empty.
        pages->m_pagesHeld = 1;
        const QByteArray first = pages->page(1);
        // Byte 20 of the database header holds the number of bytes reserved at the end of each
        // page.
        if (first.isEmpty() || quint8(first[20]) != Reserve)
            continue;
        // The division drops a partial last page: 10000 bytes at 4096 make 2 pages. It must be set
        // before the tree reader asks for later pages.
        pages->m_pagesHeld = start.size / size;
        const FilePages* self = pages.get();
        // The callback keeps a plain pointer. It stays valid when the unique_ptr is moved, and the
        // object owns the tree that holds it.
        pages->m_tree = TreePages::fromHeader(first, size, pages->m_pagesHeld,
                                              [self](qint64 number) { return self->page(number); });
        if (pages->m_tree)
            return pages;
    }
    return nullptr;
}

FilePages::~FilePages()
{
    // Unlike a plain memset, this is not optimized away before the memory is freed. It also runs
    // when open() gives up after deriving the keys.
    OPENSSL_cleanse(m_key.data(), size_t(m_key.size()));
    OPENSSL_cleanse(m_hmacKey.data(), size_t(m_hmacKey.size()));
}

QByteArray FilePages::raw(qint64 number) const
{
    // Pages count from 1, so page 3 of 4096 bytes starts at 8192. A short read counts as no page.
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
    // At 4096 bytes this is 4032 on page 1, after the salt, and 4048 on the others, both whole
    // numbers of 16-byte AES blocks.
    const int size = m_pageSize - offset - Reserve;
    const QByteArray encrypted = bytes.mid(offset, size);
    const QByteArray iv = bytes.mid(m_pageSize - Reserve, IvSize);
    const unsigned char pgno[4] = {quint8(number), quint8(number >> 8), quint8(number >> 16), quint8(number >> 24)};
    // The page number goes in low byte first, 258 as 02 01 00 00. With it under the HMAC, a page
    // copied to another place in the file fails the check.
    const QByteArray signedPart = encrypted + iv + QByteArray(reinterpret_cast<const char*>(pgno), sizeof pgno);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macSize = 0;
    if (!HMAC(EVP_sha1(), m_hmacKey.constData(), int(m_hmacKey.size()),
              reinterpret_cast<const unsigned char*>(signedPart.constData()), size_t(signedPart.size()), mac, &macSize)
        || macSize != HmacSize || CRYPTO_memcmp(mac, bytes.constData() + m_pageSize - Reserve + IvSize, HmacSize) != 0)
        return {};
    // The spare room is there because EVP_DecryptUpdate may write up to a block more than its
    // input; the excess is cut off below.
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
    // Page 1 gets the header text where the salt stood, and the reserve is put back as it was: 16
    // + 4032 + 48 = 4096. Offsets counted from the page's start therefore hold.
    return (number == 1 ? FileHeader : QByteArray()) + plain + bytes.right(Reserve);
}

// m_tree needs no null check here or in the calls below, since open() returns an object only once
// the tree is set.
QList<TableLeaf> FilePages::tableLeaves(qint64 root, const RecordShape* shape) const
{
    return m_tree->tableLeaves(root, shape);
}

QVariant StoredAsColumn(const QVariant& stored, FieldType type)
{
    // The value passes through a cell and back out under the column's type, which leaves the
    // conversion rules to the two detail functions.
    detail::Cell c;
    detail::variantToCell(stored, c);
    return detail::cellToVariant(c, type, true);
}

QList<IndexEntry> FilePages::indexEntries(qint64 root, bool* whole, const std::function<bool(qint64)>& wanted) const
{
    return m_tree->indexEntries(root, whole, wanted);
}

qint64 FilePages::firstUnreadable(qint64 root) const
{
    return m_tree->firstUnreadable(root);
}

QSet<qint64> FilePages::pagesOf(qint64 root) const
{
    return m_tree->pagesOf(root);
}

QList<LooseLeaf> FilePages::looseLeaves(const QList<qint64>& trees, const QList<LooseTable>& tables) const
{
    return m_tree->looseLeaves(trees, tables);
}

} // namespace qz::dao
