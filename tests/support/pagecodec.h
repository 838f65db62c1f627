// Reads and rewrites single pages of an encrypted data file the way the engine writes files of
// its earlier format (the key derived with PBKDF2-HMAC-SHA1, 64,000 rounds over the file's salt;
// each page AES-256-CBC under its own IV, then HMAC-SHA1 over the encrypted page, the IV and
// the page number). Tests use it to damage what a page holds behind a valid checksum, which
// the engine itself never writes and cannot be asked to.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

namespace qz::test {

class PageCodec {
public:
    PageCodec(const QString& path, const QString& passphrase, int pageSize);

    // The page's plaintext, pageSize bytes (page 1 starts with the engine's file header, as the
    // engine sees it); empty when the page fails its checksum or lies past the end of the file.
    QByteArray read(qint64 page) const;
    // Encrypts plain (pageSize bytes, as read() gave it) under the page's IV and writes it with
    // a checksum that passes.
    void write(qint64 page, const QByteArray& plain) const;

    // The leaf pages of the table whose tree starts at rootPage, left to right.
    QList<qint64> tableLeaves(qint64 rootPage) const;
    // The same for an index (its tree's pages are of other kinds).
    QList<qint64> indexLeaves(qint64 rootPage) const;
    // The pages an inner page of a tree leads to, left to right; empty for any other page.
    QList<qint64> children(qint64 page) const;
    // The first page of the list of free pages, as the file's header names it; 0 when none.
    qint64 firstFreeTrunk() const;
    // The number of cells on a b-tree page.
    int cellCount(qint64 page) const;
    // Writes a smaller cell count into a page's header and nothing else: the cells past it are
    // still on the page, but no reader of the table finds them.
    void setCellCount(qint64 page, int count) const;
    // Lowers to one the cell count of the leaf at position leaf (from the left; an empty page
    // beside others would read as damaged) of the table or index whose tree starts at rootPage.
    // Returns how many rows (entries) a read of it no longer finds, -1 when it has no such leaf.
    int keepFirstCell(qint64 rootPage, int leaf) const;
    // Moves the pointer to the first cell of a b-tree page on by bytes, leaving the cells where
    // they lie: a reader takes whatever it then points at for the cell. False when the page does
    // not read or holds no cell.
    bool moveFirstCellPointer(qint64 page, int by) const;
    // Points the pointer of cell at the cell other lies at: the page then holds one cell twice.
    bool pointCellAt(qint64 page, int cell, int other) const;
    // The row id of a cell of a table leaf; -1 when the page or the cell does not read.
    qint64 rowidOf(qint64 page, int cell) const;
    // Writes NULL for value field (from 0) of a cell of a table leaf whose value takes no bytes
    // (0, 1 or NULL), so that nothing else on the page moves. False when it takes bytes.
    bool nullValue(qint64 page, int cell, int field) const;
    // Flips the lowest bit of the first byte of text value field of a cell of a table leaf.
    bool flipTextBit(qint64 page, int cell, int field) const;
    // Flips bit (0 the lowest) of the last byte of the whole number held as value field of a cell
    // of a table leaf: its lowest byte. False when the value is no whole number taking bytes.
    bool flipNumberBit(qint64 page, int cell, int field, int bit) const;
    // Points cell of a table leaf at a new cell written into the page's free room, of the same
    // row id, whose value field claims a text longer than any the engine gives (its payload said
    // to go on over pages that are not there). False when the page has no room for it.
    bool pointAtOverlongValue(qint64 page, int cell, int field) const;
    // Points the pointer of cell of a leaf (of a table or an index) by bytes into the cell other
    // lies at: a reader takes what it then points at, the middle of another entry, for the cell.
    // False when the page does not read, is no leaf, either cell is not on it, or by does not
    // fall within other.
    bool pointIntoCell(qint64 page, int cell, int other, int by) const;
    // Sets the page child (from 0, left to right, the right-most pointer last) of an inner page
    // leads to.
    bool setChild(qint64 page, int child, qint64 to) const;
    // The value fields of a cell of a table leaf, as the page holds them (whole numbers, reals,
    // texts); empty when the cell does not lie on the page whole.
    QList<QVariant> values(qint64 page, int cell) const;

private:
    // Where the serial type and the bytes of value field of cell lie on the page p; false when
    // the cell is not a table leaf's cell held on the page.
    bool locate(const QByteArray& p, qint64 page, int cell, int field, int* typeAt, int* valueAt) const;
    QList<qint64> leaves(qint64 page, quint8 leafKind, quint8 interiorKind) const;
    QByteArray raw(qint64 page) const;
    QByteArray checksum(const QByteArray& encrypted, const QByteArray& iv, qint64 page) const;

    QString m_path;
    int m_pageSize;
    QByteArray m_salt;
    QByteArray m_key;
    QByteArray m_hmacKey;
};

} // namespace qz::test
