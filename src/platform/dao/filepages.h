// The pages of an encrypted data file read by the program itself, page by page, beside the
// engine: which pages of a table's or an index's tree decrypt and pass their checksum, the row
// ids each leaf of a table holds or would hold, the entries every readable page of an index
// holds, and the table leaves no readable tree reaches any more. The engine stops at the first
// page that fails and leaves its connection failing; this tells a rebuild where the damage lies
// before it reads, so that it reads every page that reads and nothing else. Use it only for a
// file the engine found damaged. It decrypts; what the pages say is read by TreePages, which
// trusts no number a page holds.
#pragma once

#include "fieldinfo.h"
#include "treepages.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace qz::dao {

// A value as a page holds it (IndexEntry) as a connection reads it for a column of that type.
QVariant StoredAsColumn(const QVariant& stored, FieldType type);

class FilePages {
public:
    // The file at path read with key as the engine writes this program's files (the key of its
    // earlier format, 1 or 4 KiB pages); nullptr when its first page does not read that way.
    static std::unique_ptr<FilePages> open(const QString& path, const QString& key);
    ~FilePages();
    FilePages(const FilePages&) = delete;
    FilePages& operator=(const FilePages&) = delete;

    int pageSize() const { return m_pageSize; }
    // The pages the file holds whole, and the pages its header says it has: fewer held than said
    // is a file cut short.
    qint64 pagesHeld() const { return m_pagesHeld; }
    qint64 pagesSaid() const { return m_tree->pagesSaid(); }

    // The page's content as the engine sees it (page 1 begins with the file header); empty when
    // the page is not in the file or fails its checksum.
    QByteArray page(qint64 number) const;

    // The leaves of the table whose tree starts at root, in row id order; with shape, a cell
    // that does not hold a record of that shape is a row that does not read (TreePages).
    QList<TableLeaf> tableLeaves(qint64 root, const RecordShape* shape = nullptr) const;
    // Every entry on the pages of the index whose tree starts at root that read, of the rows
    // wanted (all when empty); *whole is false when some page of the tree, or of an entry too long
    // for its page, does not.
    QList<IndexEntry> indexEntries(qint64 root, bool* whole, const std::function<bool(qint64 rowid)>& wanted = {}) const;
    // The first page of the table's tree at root (in the order the tree is walked) that does not
    // read, or the leaf of a long row whose further pages do not; 0 when every one reads.
    qint64 firstUnreadable(qint64 root) const;
    // The pages of the tree at root (TreePages::pagesOf).
    QSet<qint64> pagesOf(qint64 root) const;
    // The table leaves no readable tree of trees reaches that fit one or more of tables
    // (TreePages::looseLeaves).
    QList<LooseLeaf> looseLeaves(const QList<qint64>& trees, const QList<LooseTable>& tables) const;

private:
    FilePages() = default;
    QByteArray raw(qint64 number) const;

    QString m_path;
    int m_pageSize = 0;
    qint64 m_pagesHeld = 0;
    QByteArray m_key;
    QByteArray m_hmacKey;
    // What the decrypted pages say, read by the program's own reader of them.
    std::unique_ptr<TreePages> m_tree;
};

} // namespace qz::dao
