// The b-tree pages of a data file read as plain pages: the trees of its tables and indexes, the
// records their cells hold, and the table pages no readable tree reaches any more. FilePages
// gives it the pages, decrypted; it reads nothing else, so that it can be tried on any bytes.
// Every length, offset, count and page number a page holds is checked against what is left
// before it is used, and every loop over them is bounded by what they can mean: a page that
// fails a check is a page that does not read, never a crash or a walk without end.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSet>
#include <QVariant>

#include <functional>
#include <memory>

namespace qz::dao {

// One leaf of a table's tree, or a part of the tree that does not read: every row id of the table
// from first to last lies on it (the tree's own bounds, so the rows a damaged part held lie within
// them too).
struct TableLeaf {
    qint64 page = 0;
    qint64 first = 0;
    qint64 last = 0;
    bool reads = false;
    // For a leaf that reads: the row ids of its cells in order, each with whether the whole row
    // reads (a long row continues on pages of its own, which may not; with a RecordShape, a
    // cell that does not hold a record of that shape does not read either). A cell that lies
    // outside the page or over another (a pointer changed behind a valid checksum) does not
    // read, and is listed only where its row id reads within the leaf's bounds; a second pointer
    // to one cell gives its row once. The rest of such a leaf reads.
    QList<QPair<qint64, bool>> rows;
    // How far below the tree's first page it lies (0: the first page itself).
    int depth = 0;
    // For a part that does not read: its page lies within the file and does not read as a page of
    // a tree itself (it fails its checksum, or its bytes are no such page), so what it held went
    // with it. False where the page reads whole but is no child here (a page another tree or
    // another part of this one holds, a page of an index) or lies past the file's end.
    bool failsItself = false;
    // For a leaf that reads: its cells lie apart and hold no row of the table within its bounds
    // (with a RecordShape, none of the table's shape): a leaf of another table, or one of
    // another part, that the pointer above now leads to.
    bool foreign = false;
};

// One entry of an index as its page holds it: the values of the index's columns, then the row id.
struct IndexEntry {
    QVariantList values;
    qint64 rowid = 0;
};

// The kinds of value a record holds, as the file stores them.
enum StoredKind : quint8 {
    StoredNull = 1,
    StoredInteger = 2,
    StoredReal = 4,
    StoredText = 8,
    StoredBlob = 16,
    StoredAny = 31,
};

// What a record of one table can be: what tells a cell of that table from a cell of another, or
// from bytes that are no record at all.
struct RecordShape {
    int fewest = 0; // fields: a row written before later columns were added has fewer
    int most = 0;   // the table's columns now
    int rowidColumn = -1; // the column that is the row id, stored as NULL; -1 when none is
    QList<quint8> holds;  // for each column, the StoredKind values it can hold
};

// A row of a table leaf no readable tree reaches, its values as the page stores them (fewer than
// the table's columns for a row written before later columns were added).
struct LooseRow {
    qint64 rowid = 0;
    QVariantList values;
    // Another page that no readable tree reaches offers a row of this row id to the same table.
    bool contested = false;
};

// A table the leaves no readable tree reaches may belong to: its tree's first page and the shape
// of its records.
struct LooseTable {
    qint64 root = 0;
    RecordShape shape;
};

// A table leaf no readable tree reaches that fits one or more of the tables asked about: every
// cell of it holds a record of the table's shape, every row id lies within the row ids of one
// part of the table's tree that does not read (and within those the inner pages above it give,
// where no readable tree reaches them either), and none lies on a page of the table that reads.
struct LooseLeaf {
    qint64 page = 0;
    QList<int> fits; // positions in the tables asked about
    QList<LooseRow> rows;
};

class TreePages {
public:
    // The page of that number as plain bytes, or empty when it does not read.
    using PageSource = std::function<QByteArray(qint64 number)>;

    // The pages of a file whose first page (plain, pageSize bytes, the file header first) is
    // first and which holds pagesHeld whole pages; nullptr when its header does not hold: a page
    // size other than pageSize, less room on a page than a tree page needs, a text encoding the
    // file format does not know.
    static std::unique_ptr<TreePages> fromHeader(const QByteArray& first, int pageSize, qint64 pagesHeld,
                                                 PageSource source);

    int pageSize() const { return m_pageSize; }
    // The bytes of a page its trees use: the rest is the reserve at its end.
    int usable() const { return m_usable; }
    qint64 pagesHeld() const { return m_pagesHeld; }
    // The pages the header says the file has, where its change counters agree; else pagesHeld().
    qint64 pagesSaid() const { return m_pagesSaid; }
    // The page as source gives it, or empty when it does not read or is not in the file.
    QByteArray page(qint64 number) const;

    // The leaves of the table whose tree starts at root, in row id order; with shape, a cell
    // that does not hold a record of that shape is a row that does not read.
    QList<TableLeaf> tableLeaves(qint64 root, const RecordShape* shape = nullptr) const;
    // Every entry on the pages of the index whose tree starts at root that read, of the rows
    // wanted (all when empty); *whole is false when some page of the tree, or of an entry too
    // long for its page, does not.
    QList<IndexEntry> indexEntries(qint64 root, bool* whole, const std::function<bool(qint64 rowid)>& wanted = {}) const;
    // The first page of the table's tree at root (in the order the tree is walked) that does not
    // read, or the leaf of a long row whose further pages do not; 0 when every one reads.
    qint64 firstUnreadable(qint64 root) const;
    // The pages of the tree at root, of a table or an index, as far as its inner pages read (a
    // page that does not read among them), and the further pages of its long rows.
    QSet<qint64> pagesOf(qint64 root) const;

    // The table leaves that lie on no readable tree of trees (the first pages of every table and
    // index of the file, page 1's own among them), on no page of the list of free pages as far
    // as it reads, on no further page of a long row of those trees, and within the pages the
    // header says the file has, that fit one or more of tables. Inner pages that no readable
    // tree reaches either give the leaves below them the row ids they may hold. A leaf fits only
    // where its table's tree left rows unreached: below an inner page that does not read, or
    // where a pointer of a readable page leads to a page that reads whole but is no child of it
    // (TableLeaf::failsItself, TableLeaf::foreign). A leaf of the table whose own page fails
    // (its parent reads, and the tree's leaves lie at its depth) takes none: a page no tree
    // reaches that holds its rows is an older copy, freed.
    QList<LooseLeaf> looseLeaves(const QList<qint64>& trees, const QList<LooseTable>& tables) const;

    // The values of a record as the file stores it (an integer, a real, a text, a blob, a NULL),
    // texts in the file's encoding; false when it is malformed: its header, or a value's length,
    // reaches past its end, or (exact) its header and values do not add up to the whole record.
    bool record(const QByteArray& r, QVariantList* values, bool exact = false) const;

private:
    TreePages() = default;
    struct Walk;
    friend struct Walk;

    int m_pageSize = 0;
    int m_usable = 0;
    qint64 m_pagesHeld = 0;
    qint64 m_pagesSaid = 0;
    int m_encoding = 1; // 1 UTF-8, 2 UTF-16 little-endian, 3 UTF-16 big-endian
    qint64 m_firstTrunk = 0;
    bool m_pointerMaps = false; // pages that map the others, in a file that moves pages to its end
    PageSource m_source;
};

} // namespace qz::dao
